#include "Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A secondary window as the program builds them: an edit, OK and Cancel
// buttons with their modal results, and a short-cut handler that closes on Esc.
class SampleForm : public TForm {
public:
    SampleForm()
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("&OK"), this);
        cancel = new QPushButton(QStringLiteral("&Cancel"), this);
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        BindModalResult(ok, mrOk);
        BindModalResult(cancel, mrCancel);
        OnShow = [this] { ++shows; };
        OnClose = [this](TCloseAction& action) {
            closeResults << ModalResult();
            if (refuseClose) {
                refuseClose = false;
                action = caNone;
            }
        };
        OnShortCut = [this](TWMKey& msg, bool& handled) {
            keys << msg.CharCode;
            if (msg.CharCode == VK_ESCAPE)
                Close();
            handled = consumeKeys;
        };
    }

    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;
    int shows = 0;
    QList<int> closeResults;
    QList<int> keys;
    bool refuseClose = false;
    bool consumeKeys = false;
};

// Runs `step` once the modal loop has started.
void WhenShown(std::function<void()> step)
{
    QTimer::singleShot(0, step);
}

}  // namespace

TEST(Form, ButtonsEndTheModalShowingWithTheirResult)
{
    SampleForm form;
    WhenShown([&] { form.ok->click(); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.closeResults, QList<int>{mrOk});  // the result is known at close

    form.edit->setText(QStringLiteral("kept"));
    WhenShown([&] { form.cancel->click(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(form.shows, 2);
    EXPECT_EQ(form.edit->text(), QStringLiteral("kept"));  // hidden, not destroyed
}

TEST(Form, EscReachesTheShortCutHandlerAndCancels)
{
    SampleForm form;
    WhenShown([&] {
        QTest::keyClick(form.edit, Qt::Key_A);
        QTest::keyClick(form.edit, Qt::Key_Escape);
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    // Each key reaches the handler once, though Qt hands it on to the parents.
    EXPECT_EQ(form.keys, (QList<int>{'A', VK_ESCAPE}));
    EXPECT_EQ(form.edit->text(), QStringLiteral("a"));  // unhandled keys go on to the control
    EXPECT_EQ(form.closeResults, QList<int>{mrCancel});
}

TEST(Form, HandledKeysStopAndCloseCanBeRefused)
{
    SampleForm form;
    form.refuseClose = true;
    WhenShown([&] {
        form.consumeKeys = true;
        QTest::keyClick(form.edit, Qt::Key_B);
        EXPECT_EQ(form.edit->text(), QString());  // a handled key goes no further
        form.consumeKeys = false;
        form.close();  // the title-bar close box; refused
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.ModalResult(), mrNone);
            form.close();
        });
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(form.closeResults, (QList<int>{mrCancel, mrCancel}));
}

TEST(Form, LastResultSetInOneHandlerWins)
{
    SampleForm form;
    WhenShown([&] {
        form.Close();
        form.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.closeResults.size(), 1);
}

TEST(Form, ModelessCloseRunsTheCloseHandlerAndHides)
{
    SampleForm form;
    form.Show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.shows, 1);
    form.Close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.closeResults, QList<int>{mrNone});
    form.Close();  // already hidden: nothing more
    EXPECT_EQ(form.closeResults.size(), 1);
}

TEST(Form, KeypadKeysReachTheShortCutHandlerWithTheirOwnCodes)
{
    SampleForm form;
    WhenShown([&] {
        QTest::keyClick(form.edit, Qt::Key_5, Qt::KeypadModifier);
        QTest::keyClick(form.edit, Qt::Key_5);
        QTest::keyClick(form.edit, Qt::Key_Escape);
    });
    form.ShowModal();
    EXPECT_EQ(form.keys, (QList<int>{VK_NUMPAD0 + 5, '5', VK_ESCAPE}));
}

TEST(VirtualKey, QtKeysTranslateToTheCodesTheHandlersCompare)
{
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Case cases[] = {
        // 0x20 to 0x28, from the main keyboard and from the keypad with Num Lock off
        {Qt::Key_Space, none, 0x20},
        {Qt::Key_PageUp, none, 0x21},
        {Qt::Key_PageDown, none, 0x22},
        {Qt::Key_End, none, 0x23},
        {Qt::Key_Home, none, 0x24},
        {Qt::Key_Left, none, 0x25},
        {Qt::Key_Up, none, 0x26},
        {Qt::Key_Right, none, 0x27},
        {Qt::Key_Down, none, 0x28},
        {Qt::Key_Home, keypad, 0x24},
        {Qt::Key_Down, keypad, 0x28},
        {Qt::Key_Insert, keypad, 0x2D},
        {Qt::Key_Delete, keypad, 0x2E},
        {Qt::Key_Clear, keypad, 0x0C},  // keypad 5
        // the keypad with Num Lock on: 0x60 to 0x6F
        {Qt::Key_0, keypad, 0x60},
        {Qt::Key_1, keypad, 0x61},
        {Qt::Key_9, keypad, 0x69},
        {Qt::Key_Asterisk, keypad, 0x6A},
        {Qt::Key_Plus, keypad, 0x6B},
        {Qt::Key_Comma, keypad, 0x6C},
        {Qt::Key_Minus, keypad, 0x6D},
        {Qt::Key_Period, keypad, 0x6E},
        {Qt::Key_Slash, keypad, 0x6F},
        {Qt::Key_Enter, keypad, VK_RETURN},
        // the same keys on the main keyboard: digits are their ASCII codes,
        // the punctuation has no code here
        {Qt::Key_0, none, '0'},
        {Qt::Key_9, none, '9'},
        {Qt::Key_Asterisk, none, 0},
        {Qt::Key_Minus, none, 0},
        // letters whatever the modifiers, function keys, editing keys
        {Qt::Key_A, none, 'A'},
        {Qt::Key_A, Qt::ControlModifier, 'A'},
        {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_F1, none, 0x70},
        {Qt::Key_F10, none, 0x79},
        {Qt::Key_F12, none, 0x7B},
        {Qt::Key_Escape, none, VK_ESCAPE},
        {Qt::Key_Return, none, VK_RETURN},
        {Qt::Key_Backspace, none, VK_BACK},
        {Qt::Key_Tab, none, VK_TAB},
        {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB},
        {Qt::Key_Delete, none, VK_DELETE},
        {Qt::Key_Shift, Qt::ShiftModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromQt(c.qtKey, c.modifiers), c.expected)
            << std::hex << "Qt key 0x" << c.qtKey << " modifiers 0x" << c.modifiers.toInt();
    // Callers that have only the key get the main keyboard's codes.
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Down), VK_DOWN);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_7), '7');
}

TEST(Form, UpdateWaitsOnlyForAWindowJustShown)
{
    SampleForm form;
    bool posted = false;
    const auto post = [&] {
        posted = false;
        QTimer::singleShot(0, [&] { posted = true; });
    };
    QElapsedTimer timer;
    timer.start();

    // Shown a moment ago: on screen once Update returns.
    form.Show();
    form.Update();
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_TRUE(form.windowHandle()->isExposed());

    // Already on screen, or hidden again: it only paints and takes no events.
    post();
    form.Update();
    EXPECT_FALSE(posted);
    form.Close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(form.windowHandle()->isExposed());
    post();
    form.Update();
    EXPECT_FALSE(posted);
    EXPECT_LT(timer.elapsed(), TForm::ExposeWaitMs);
}

TEST(CheckBox, SettingTheStateInCodeRunsTheClickHandlerOnChange)
{
    TCheckBox box(QStringLiteral("Enabled"));
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box.SetChecked(false);
    EXPECT_EQ(clicks, 2);
    box.click();  // a click by the user as well
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(box.Checked());
}
