#include "Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShowEvent>

TForm::TForm(QWidget* parent) : QDialog(parent)
{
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
    QMetaObject::invokeMethod(this, [this] { CheckModalEnd(); }, Qt::QueuedConnection);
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
    msg.CharCode = VirtualKeyFromQt(key->key());
    msg.Modifiers = key->modifiers();
    bool handled = false;
    OnShortCut(msg, handled);
    return handled;
}

int VirtualKeyFromQt(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Space: return ' ';
    default: break;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;   // the same codes as the virtual keys
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    return 0;
}

TCheckBox::TCheckBox(QWidget* parent) : TCheckBox(QString(), parent) {}

TCheckBox::TCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    // toggled fires for clicks and for setChecked alike, and only on a change.
    connect(this, &QCheckBox::toggled, this, [this] {
        if (OnClick)
            OnClick();
        emit Click();
    });
}
