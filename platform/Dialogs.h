// The message boxes, the confirmation dialog and the beep.
//
// Every one of them goes through one replaceable function, so that a test
// can answer the questions and read what would have been shown. With no
// handler installed a real QMessageBox is shown and waited for.
#ifndef QUILLIN_DIALOGS_H
#define QUILLIN_DIALOGS_H

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The application's title: the caption of ShowMessage. main() sets it once.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of MessageDlg, combined with |.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

// MessageBoxA's type bits and answers, as the callers pass and compare them.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// One box about to be shown. Buttons are the captions in their order, with
// their accelerator marks ("&Yes"); Results are the values their presses
// return, in the same order. Answering anything else (closing the box)
// returns Dismissed.
struct DialogRequest {
    enum Kind { Message, Question, WindowsBox };
    Kind kind = Message;
    QString caption;
    QString text;
    QStringList buttons;
    QList<int> results;
    int dismissed = 0;
    TMsgDlgType type = mtInformation;  // Message and Question
    unsigned boxType = MB_OK;          // WindowsBox
    QWidget* owner = nullptr;
};

// Returns the value of the button pressed (one of request.results) or
// request.dismissed.
using DialogHandler = std::function<int(const DialogRequest& request)>;

// Installs the function that answers every box; an empty one brings the real
// boxes back. Returns the one installed before.
DialogHandler SetDialogHandler(DialogHandler handler);

// The class library's message box: the text, the application's title as the
// caption, one OK button.
void ShowMessage(const QString& text);

// The class library's modal message dialog. Of the confirmation type its
// caption is "Confirm" (the other types: "Warning", "Error", "Information",
// the application's title for mtCustom); buttons come in the fixed order
// Yes, No, OK, Cancel, Abort, Retry, Ignore, captioned "&Yes", "&No", "OK",
// "Cancel", "&Abort", "&Retry", "&Ignore". Returns mrYes, mrNo, mrOk...,
// and mrCancel when the box is closed without a button.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

// The plain Windows message box. No owner is the usual call; a null caption
// gives the default caption "Error". Returns IDOK, IDCANCEL, IDYES or IDNO;
// closing a box without a button gives IDOK for a lone OK button, IDCANCEL
// for OK/Cancel and IDNO for Yes/No.
int MessageBoxA(QWidget* owner, const QString& text, const QString& caption = QString(), unsigned type = MB_OK);

// The default sound (the class library's Beep, MessageBeep(0)). Tests may
// replace it to count beeps; an empty function brings the real one back.
void Beep();
std::function<void()> SetBeepHandler(std::function<void()> handler);

#endif
