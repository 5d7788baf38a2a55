#include "Forms.h"

#include "Accessible.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QShowEvent>
#include <QWindow>

TForm::TForm(QWidget* parent) : QDialog(parent)
{
    InstallAccessibleInterfaces();
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm()
{
    if (filterInstalled_)
        qApp->removeEventFilter(this);
}

TModalResult TForm::ShowModal()
{
    modalResult_ = mrNone;
    showingModal_ = true;
    QPointer<TForm> self(this);
    exec();
    if (!self)
        return mrCancel;
    showingModal_ = false;
    return modalResult_;
}

void TForm::Show()
{
    show();
    raise();
    activateWindow();
}

void TForm::Hide()
{
    hide();
}

void TForm::Close()
{
    if (showingModal_) {
        SetModalResult(mrCancel);
        return;
    }
    if (!isVisible())
        return;
    if (RunCloseHandler())
        hide();
}

void TForm::Update()
{
    // A window shown a moment ago is not on screen until the window system
    // has mapped it, and the loops that call this process no events; so a
    // shown but not yet exposed window first waits for that, briefly and
    // taking no user input, or it would never be seen at all.
    QWindow* handle = windowHandle();
    if (isVisible() && handle && !handle->isExposed()) {
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        } while (isVisible() && !handle->isExposed() && waited.elapsed() < ExposeWaitMs);
    }
    repaint();
}

void TForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    if (!showingModal_ || result == mrNone || checkQueued_)
        return;
    // The showing ends once the handler that set the result has returned,
    // so a later setter in the same handler still decides the result.
    checkQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { CheckModalEnd(); }, Qt::QueuedConnection);
}

void TForm::BindModalResult(QAbstractButton* button, TModalResult result)
{
    connect(button, &QAbstractButton::clicked, this, [this, result] { SetModalResult(result); });
}

void TForm::CheckModalEnd()
{
    checkQueued_ = false;
    if (!showingModal_ || modalResult_ == mrNone)
        return;
    if (!RunCloseHandler()) {
        modalResult_ = mrNone;
        return;
    }
    finishing_ = true;
    QDialog::done(modalResult_);
    finishing_ = false;
}

bool TForm::RunCloseHandler()
{
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(action);
    return action != caNone;
}

void TForm::done(int result)
{
    if (finishing_) {
        QDialog::done(result);
        return;
    }
    // Qt's own ways of ending a dialog (Esc, the close box, a button box)
    // take the same path as the class library's.
    if (showingModal_)
        SetModalResult(result == QDialog::Rejected ? mrCancel : result);
    else
        Close();
}

void TForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!filterInstalled_) {
        qApp->installEventFilter(this);
        filterInstalled_ = true;
    }
    if (OnShow)
        OnShow();
}

void TForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (filterInstalled_ && !isVisible()) {
        qApp->removeEventFilter(this);
        filterInstalled_ = false;
    }
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        lastKeyReceiver_ = nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !OnShortCut)
        return false;
    QWidget* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    // Qt hands an unconsumed key on to each parent in turn; the handler
    // hears it once, at its first receiver.
    if (lastKeyReceiver_ && lastKeyReceiver_ != widget && widget->isAncestorOf(lastKeyReceiver_))
        return false;
    lastKeyReceiver_ = widget;
    const auto* key = static_cast<QKeyEvent*>(event);
    TWMKey msg;
    msg.QtKey = key->key();
    msg.CharCode = VirtualKeyFromQt(key->key(), key->modifiers());
    msg.Modifiers = key->modifiers();
    bool handled = false;
    OnShortCut(msg, handled);
    return handled;
}

namespace {

int KeypadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return VK_NUMPAD0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Comma: return VK_SEPARATOR;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    default: return 0;
    }
}

}  // namespace

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        if (const int key = KeypadKey(qtKey))
            return key;
    }
    switch (qtKey) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // the same codes as the virtual keys
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    return 0;
}

TCheckBox::TCheckBox(QWidget* parent) : TCheckBox(QString(), parent)
{}

TCheckBox::TCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    // toggled fires for clicks and for setChecked alike, and only on a change.
    connect(this, &QCheckBox::toggled, this, [this] {
        if (OnClick)
            OnClick();
        emit Click();
    });
}
