// What the secondary windows rely on of the class library's form, on QDialog,
// and the check box whose state set in code runs its click handler.
//
// A TForm is created once and lives for the whole run: closing it hides it
// (the title-bar close button included), so its controls keep their contents
// between showings.
//
// Modal showing works as the class library's does: ShowModal() clears the
// modal result and waits; any non-zero modal result set while it waits (by
// SetModalResult, a button bound with BindModalResult, or Close(), which sets
// mrCancel) ends the showing once the running handler has returned. The
// OnClose event then runs with ModalResult() already known, and may keep the
// window open by setting Action to caNone.
//
// Keys: every key pressed in the window or any of its controls reaches
// OnShortCut first. When the handler leaves Handled false the key goes on to
// the focused control and the window as usual; an Esc that nobody consumed
// closes the window, so a modal showing ends with mrCancel.
#ifndef QUILLIN_FORMS_H
#define QUILLIN_FORMS_H

#include <QCheckBox>
#include <QDialog>
#include <QPointer>

#include <functional>

class QAbstractButton;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Key codes as the windows' key handlers compare them (Esc is 27): the
// virtual-key codes of the platform the program was written for. Letters
// and digits of the main keyboard are their upper-case ASCII codes.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;  // the keypad digits follow in order
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;  // .. VK_F24 = 0x87
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;

// The key message handed to OnShortCut.
struct TWMKey {
    int CharCode = 0;  // VirtualKeyFromQt of the key and its modifiers
    int QtKey = 0;     // the Qt key, for keys without a code above
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Shows the window modally and returns the modal result that ended it.
    TModalResult ShowModal();
    // Shows the window without modality (OnShow runs), returns at once.
    void Show();
    // Hides without closing: OnClose does not run.
    void Hide();
    // Modal showing: sets mrCancel, which ends it. Otherwise: OnClose with
    // caHide, then hides unless the handler chose caNone.
    void Close();
    // Paints the window now, for loops that process no messages. A window
    // just shown is first given up to ExposeWaitMs to come on screen.
    void Update();
    static constexpr int ExposeWaitMs = 500;

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);
    bool IsShowingModal() const { return showingModal_; }

    // A button with a modal result: clicking it sets the window's result.
    void BindModalResult(QAbstractButton* button, TModalResult result);

    // The window's events; unassigned ones do nothing.
    std::function<void()> OnShow;
    std::function<void(TCloseAction& Action)> OnClose;
    std::function<void(TWMKey& Msg, bool& Handled)> OnShortCut;

    // Qt's ways of ending a dialog (the close box, Esc, accept, reject) end
    // it as the class library's form would: Rejected is mrCancel.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CheckModalEnd();
    bool RunCloseHandler();

    TModalResult modalResult_ = mrNone;
    bool showingModal_ = false;
    bool checkQueued_ = false;
    bool finishing_ = false;
    bool filterInstalled_ = false;
    QPointer<QWidget> lastKeyReceiver_;
};

// Translates a Qt key to the code the key handlers compare; 0 for a key
// without one. The keypad's digits and operators have codes of their own,
// told apart by the keypad flag among the modifiers; without the flag they
// count as the main keyboard's. The keypad's navigation keys (Num Lock
// off) are the plain navigation keys, as there.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A check box whose click handler runs whenever its state changes, whether
// the user clicked it or code set Checked; setting the state it already has
// runs nothing.
class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(QWidget* parent = nullptr);
    explicit TCheckBox(const QString& caption, QWidget* parent = nullptr);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }

    std::function<void()> OnClick;

signals:
    // Emitted right after OnClick, for handlers connected the Qt way.
    void Click();
};

#endif
