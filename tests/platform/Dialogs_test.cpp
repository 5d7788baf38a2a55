/*
 * Checks the dialog, beep and cursor functions mostly without a user, by swapping in handlers that
 * answer or count in place of the real thing. A handler is global state: setting one returns the
 * previous one, which each test puts back so that the next starts as before. One test runs with no
 * handler of its own and clicks a button in the real message box from a timer.
 */
#include "Dialogs.h"
#include "Forms.h"
#include "Screen.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers every box with `answer` and keeps what was asked.
class RecordingHandler {
public:
    explicit RecordingHandler(int answer)
    {
        // The lambda holds this object's address, so the object has to stay where it is until the
        // destructor puts the previous handler back.
        previous_ = SetDialogHandler([this, answer](const DialogRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    ~RecordingHandler() { SetDialogHandler(previous_); }

    std::vector<DialogRequest> requests;

private:
    DialogHandler previous_;
};

}  // namespace

TEST(Dialogs, TheQuestionsReachTheHandlerWithTheirTexts)
{
    // This title is the caption expected below for ShowMessage, which is given none itself.
    SetApplicationTitle(QStringLiteral("Quillin' MP3"));
    RecordingHandler handler(mrYes);

    EXPECT_EQ(MessageDlg(QStringLiteral("ACTION:\nSave?"), mtConfirmation, mbYes | mbNo, 0), mrYes);
    ShowMessage(QStringLiteral("Rename Scheme cannot be blank!"));
    MessageBoxA(nullptr, QStringLiteral("Error saving MP3 File\n\na.mp3"));
    MessageBoxA(nullptr, QStringLiteral("Available Macros"), QStringLiteral("Macros"), MB_OK);

    // Fatal, because the checks below index into the list.
    ASSERT_EQ(handler.requests.size(), 4u);
    const DialogRequest& question = handler.requests[0];
    EXPECT_EQ(question.kind, DialogRequest::Question);
    EXPECT_EQ(question.caption, QStringLiteral("Confirm"));
    EXPECT_EQ(question.text, QStringLiteral("ACTION:\nSave?"));
    EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
    // Buttons and results run in parallel: index 0 pairs "&Yes" with mrYes, index 1 "&No" with
    // mrNo.
    EXPECT_EQ(question.results, (QList<int>{mrYes, mrNo}));

    EXPECT_EQ(handler.requests[1].caption, QStringLiteral("Quillin' MP3"));
    EXPECT_EQ(handler.requests[1].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(handler.requests[2].caption, QStringLiteral("Error"));  // the default caption
    EXPECT_EQ(handler.requests[2].owner, nullptr);
    EXPECT_EQ(handler.requests[3].caption, QStringLiteral("Macros"));
}

TEST(Dialogs, ClosingAQuestionIsNotYes)
{
    // Answers as if each box were closed without a choice. With Yes and No that must give No,
    // while a box with only OK still gives OK.
    auto previous = SetDialogHandler([](const DialogRequest& r) { return r.dismissed; });
    EXPECT_NE(MessageDlg(QStringLiteral("Sure?"), mtConfirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(MessageBoxA(nullptr, QStringLiteral("x"), QString(), MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, QStringLiteral("x")), IDOK);
    SetDialogHandler(previous);
}

TEST(Dialogs, WithoutAHandlerTheRealBoxShows)
{
    // The real box: press its "&No" button once it is up.
    QTimer::singleShot(0, [] {
        // MessageDlg blocks until the box is answered, so this is queued beforehand and runs from
        // the event loop of the open box.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == QStringLiteral("&No"))
                        b->click();
                }
            }
        }
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("Really?"), mtConfirmation, mbYes | mbNo), mrNo);
}

TEST(Dialogs, BeepAndCursorCanBeObserved)
{
    int beeps = 0;
    // The handler refers to the local counter, so it must be taken out again before the test
    // returns.
    auto previous = SetBeepHandler([&] { ++beeps; });
    Beep();
    Beep();
    SetBeepHandler(previous);
    EXPECT_EQ(beeps, 2);

    const TCursor saved = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt stacks override cursors. A second push would outlast the single restore, and the last
    // check would still find an override.
    Screen->SetCursor(crHourGlass);  // twice: still one override to remove
    Screen->SetCursor(saved);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
