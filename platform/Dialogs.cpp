/*
 * Builds a DialogRequest for each kind of message box and turns the answer into the caller's
 * result code. ShowMessage, MessageDlg and MessageBoxA differ only in how they fill the request;
 * all end in Ask, which passes it to the installed handler or else shows a QMessageBox and waits.
 * The title, the dialog handler and the beep handler are shared by the whole program and live in
 * function-local statics.
 */
#include "Dialogs.h"

#include "Forms.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A local static is built on first use, so the title can be set or read even while other globals
// are still being initialised. The two handlers below work the same way.
QString& Title()
{
    static QString title;
    return title;
}

DialogHandler& Handler()
{
    static DialogHandler handler;
    return handler;
}

std::function<void()>& BeepHandler()
{
    static std::function<void()> handler;
    return handler;
}

QMessageBox::Icon IconOf(const DialogRequest& request)
{
    if (request.kind == DialogRequest::WindowsBox) {
        // The icon bits form one number, not separate flags: warning (0x30) contains the bits of
        // both error (0x10) and question (0x20), so the whole group is compared. A type of 0x34
        // gives 0x30, a warning.
        switch (request.boxType & 0xF0) {
        case MB_ICONERROR: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONWARNING: return QMessageBox::Warning;
        case MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
        }
    }
    switch (request.type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

// The real box: our own buttons with their exact captions, so that "&Yes"
// shows as the class library's does, whatever the Qt translation says.
int ShowRealBox(const DialogRequest& request)
{
    QMessageBox box(IconOf(request), request.caption, request.text, QMessageBox::NoButton, request.owner);
    QList<QPushButton*> pushButtons;
    for (const QString& caption : request.buttons)
        pushButtons << box.addButton(caption, QMessageBox::AcceptRole);
    if (!pushButtons.isEmpty())
        box.setDefaultButton(pushButtons.first());
    box.exec();
    // The button's position leads to its result: with results {IDYES, IDNO}, pressing "&No" is
    // index 1 and returns 7. This needs buttons and results to have equal length and order. The
    // cast pointer is only compared, so a null one simply gives -1.
    const qsizetype index = pushButtons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
    return index >= 0 ? request.results.at(index) : request.dismissed;
}

int Ask(const DialogRequest& request)
{
    // The handler's answer goes to the caller unchecked, so it has to be one of the request's
    // results or its dismissed value.
    if (Handler())
        return Handler()(request);
    return ShowRealBox(request);
}

}  // namespace

void SetApplicationTitle(const QString& title)
{
    Title() = title;
}

QString ApplicationTitle()
{
    if (!Title().isEmpty())
        return Title();
    return QCoreApplication::applicationName();
}

DialogHandler SetDialogHandler(DialogHandler handler)
{
    // A moved-from function has an unspecified state, so the new handler must be assigned straight
    // afterwards. The returned one lets a caller put things back.
    DialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void ShowMessage(const QString& text)
{
    DialogRequest request;
    request.kind = DialogRequest::Message;
    request.caption = ApplicationTitle();
    request.text = text;
    request.buttons = {QStringLiteral("OK")};
    request.results = {mrOk};
    request.dismissed = mrOk;
    request.type = mtCustom;
    Ask(request);
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/)
{
    struct ButtonInfo {
        unsigned bit;
        const char* caption;
        int result;
    };
    // The order of this table is the order of the buttons, and the first one present becomes the
    // default: mbCancel | mbYes shows Yes, then Cancel, with Yes as default.
    static const ButtonInfo kButtons[] = {
        {mbYes, "&Yes", mrYes},          {mbNo, "&No", mrNo},          {mbOK, "OK", mrOk},
        {mbCancel, "Cancel", mrCancel},  {mbAbort, "&Abort", mrAbort}, {mbRetry, "&Retry", mrRetry},
        {mbIgnore, "&Ignore", mrIgnore},
    };
    DialogRequest request;
    request.kind = DialogRequest::Question;
    switch (type) {
    case mtWarning: request.caption = QStringLiteral("Warning"); break;
    case mtError: request.caption = QStringLiteral("Error"); break;
    case mtInformation: request.caption = QStringLiteral("Information"); break;
    case mtConfirmation: request.caption = QStringLiteral("Confirm"); break;
    case mtCustom: request.caption = ApplicationTitle(); break;
    }
    request.text = text;
    request.type = type;
    for (const ButtonInfo& b : kButtons) {
        if (buttons & b.bit) {
            request.buttons << QString::fromLatin1(b.caption);
            request.results << b.result;
        }
    }
    request.dismissed = mrCancel;
    return Ask(request);
}

int MessageBoxA(QWidget* owner, const QString& text, const QString& caption, unsigned type)
{
    DialogRequest request;
    request.kind = DialogRequest::WindowsBox;
    // Only a null caption is replaced; an empty but non-null one is kept.
    request.caption = caption.isNull() ? QStringLiteral("Error") : caption;
    request.text = text;
    request.boxType = type;
    request.owner = owner;
    // The low four bits choose the buttons and leave the icon to IconOf: 0x31 gives OK and Cancel
    // with the warning icon. Any set not listed gets a lone OK.
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        request.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
        request.results = {IDOK, IDCANCEL};
        request.dismissed = IDCANCEL;
        break;
    case MB_YESNO:
        // A Yes/No box cannot be closed without an answer on Windows; closing
        // ours anyway counts as No.
        request.buttons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
        request.results = {IDYES, IDNO};
        request.dismissed = IDNO;
        break;
    default:
        request.buttons = {QStringLiteral("OK")};
        request.results = {IDOK};
        request.dismissed = IDOK;
        break;
    }
    return Ask(request);
}

void Beep()
{
    if (BeepHandler())
        BeepHandler()();
    else
        QApplication::beep();
}

std::function<void()> SetBeepHandler(std::function<void()> handler)
{
    std::function<void()> previous = std::move(BeepHandler());
    BeepHandler() = std::move(handler);
    return previous;
}
