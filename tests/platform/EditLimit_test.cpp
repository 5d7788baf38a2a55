// The typing limit: what the user adds is bounded, what the program sets is not.
#include "EditLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Both samples take two UTF-16 units, so QString::size() gives 2 where the tests expect a visible
// length of 1.
const QString Acute = QString::fromUtf8("e\u0301");    // e and a combining acute: one letter seen
const QString Clef = QString::fromUtf8("\U0001D11E");  // outside the basic plane: one letter seen

// Gives each test a new window with a plain edit and an editable combo box. Both are children of
// window_, which deletes them when the fixture goes, so the raw pointers own nothing.
class EditLimitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_.resize(300, 80);
        edit = new QLineEdit(&window_);
        box = new QComboBox(&window_);
        box->setEditable(true);
        box->move(0, 40);
        window_.show();
        // A fatal failure here keeps the test body from running. The tests send focus, keys and a
        // context menu to widgets that have to be on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QWidget window_;
    QLineEdit* edit = nullptr;
    QComboBox* box = nullptr;
};

TEST(VisibleLengthTest, CountsLettersAsSeen)
{
    EXPECT_EQ(VisibleLength(QString()), 0);
    EXPECT_EQ(VisibleLength(QStringLiteral("abc")), 3);
    EXPECT_EQ(VisibleLength(Acute + Acute), 2);
    EXPECT_EQ(VisibleLength(Clef + QStringLiteral("x")), 2);
    // Two visible letters are three units here: e, its accent and x. A cut by units would stop
    // before the x.
    EXPECT_EQ(LeftVisible(Acute + QStringLiteral("xy"), 2), Acute + QStringLiteral("x"));
    EXPECT_EQ(LeftVisible(Clef + Clef, 1), Clef);  // never half a character
    EXPECT_EQ(LeftVisible(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(LeftVisible(QStringLiteral("ab"), 0), QString());
    // A negative count gives an empty text, as zero does.
    EXPECT_EQ(LeftVisible(QStringLiteral("ab"), -1), QString());
}

// The fault the limit exists for: Qt's own maxLength cuts setText.
TEST_F(EditLimitTest, TextSetByTheProgramStaysWhole)
{
    SetTypingLimit(edit, 2);
    EXPECT_EQ(TypingLimit(edit), 2);
    // 32767 is Qt's default maximum. The limit must leave it there, as a lower one would also cut
    // setText.
    EXPECT_EQ(edit->maxLength(), 32767);
    edit->setText(QStringLiteral(" 12 "));
    EXPECT_EQ(edit->text(), QStringLiteral(" 12 "));
    // setText leaves the cursor at the end, so the insert appends and the text grows to six
    // characters against a limit of 2.
    edit->insert(QStringLiteral("34"));  // the program's insert is the program's too
    EXPECT_EQ(edit->text(), QStringLiteral(" 12 34"));

    // The limit belongs to the combo box's inner edit; setEditText passes through that edit and
    // must stay whole as well.
    SetTypingLimit(box->lineEdit(), 4);
    box->setEditText(QStringLiteral("1999 live"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1999 live"));
}

TEST_F(EditLimitTest, TypingStopsAtTheLimit)
{
    struct Case {
        const char* name;
        QString start;
        int selectFrom, selectLength;  // -1: cursor at the end, nothing selected
        QString typed;
        QString expected;
    };
    // For the selection row, x replaces "bc" and gives "axd", y fills it up to "axyd", and z finds
    // no room. In the middle row, a selection of length 0 just puts the cursor after the a.
    const Case cases[] = {
        {"fills up to the limit", "", -1, 0, "abcdef", "abcd"},
        {"a full field takes nothing", "abcd", -1, 0, "x", "abcd"},
        {"typing over a selection replaces it", "abcd", 1, 2, "xyz", "axyd"},
        {"inserted in the middle", "ab", 1, 0, "xyz", "axyb"},
        {"letters with marks count once", Acute + Acute + Acute, -1, 0, "xy", Acute + Acute + Acute + "x"},
    };
    for (const Case& c : cases) {
        SetTypingLimit(edit, 4);
        // Every case shares one edit, so this clears what the last one left and puts the cursor at
        // the end.
        edit->setText(c.start);
        if (c.selectFrom >= 0)
            edit->setSelection(c.selectFrom, c.selectLength);
        edit->setFocus();
        // keyClicks sends one key at a time, so the limit is checked anew for each letter and not
        // for the whole string.
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.expected) << c.name;
    }
}

TEST_F(EditLimitTest, ATextOverTheLimitCanOnlyBeShortened)
{
    SetTypingLimit(edit, 4);
    edit->setText(QStringLiteral("abcdefg"));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(edit->text(), QStringLiteral("abcdefg"));
    // Seven letters become five, still one over the limit: deleting has to work even when the
    // result remains too long.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("abcde"));
    // Selected letters don't count as used, since typing removes them: "abcde" without "abc"
    // leaves two letters and room for two.
    edit->setSelection(0, 3);
    QTest::keyClicks(edit, QStringLiteral("xy"));  // leaves 2 + 2: fits
    EXPECT_EQ(edit->text(), QStringLiteral("xyde"));
    QTest::keyClick(edit, Qt::Key_Home);  // keys that add no text still work
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("yde"));
}

TEST_F(EditLimitTest, PasteDropAndInputMethodAreCutToFit)
{
    SetTypingLimit(edit, 5);
    edit->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("123456789"));

    edit->setText(QStringLiteral("ab"));
    // "ab" uses two of five, so the first three of the nine pasted characters go in.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("ab123"));
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);  // full: nothing pasted
    EXPECT_EQ(edit->text(), QStringLiteral("ab123"));
    // A single undo must bring back "ab". It would not if the cut were made by a second edit after
    // the paste, or if the refused paste had left a step of its own.
    edit->undo();  // the cut paste is one step
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));

    // the context menu's Paste
    edit->setText(QStringLiteral("abc"));
    // The edit opens its menu without waiting for it to close, so control comes back here and the
    // menu can be found as the active popup.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // Compares the beginning only, because Qt may add the shortcut after the label.
        if (action->text().startsWith(QStringLiteral("&Paste")))
            paste = action;
    }
    ASSERT_NE(paste, nullptr);
    // Triggered while the menu is still open, as closing may delete the menu with its actions.
    // "abc" leaves room for two characters.
    paste->trigger();
    menu->close();
    EXPECT_EQ(edit->text(), QStringLiteral("abc12"));

    // text dropped from elsewhere
    edit->setText(QStringLiteral("abcd"));
    QMimeData dragged;
    dragged.setText(QStringLiteral("XYZ"));
    // A point near the right edge lies past the text, so the drop lands after the d.
    const QPoint end(edit->width() - 2, 5);
    // The drag enters before it drops, as in a real drag. Both events point to the same mime data,
    // which has to outlive them.
    QDragEnterEvent enter(end, Qt::CopyAction | Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QDropEvent drop(end, Qt::CopyAction | Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    EXPECT_EQ(edit->text(), QStringLiteral("abcdX"));
    // With a move the source would delete all of "XYZ", though just the X arrived, and "YZ" would
    // be lost.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);  // only part was taken: the source keeps its text

    // an input method committing a word; its preedit text counts for nothing
    edit->setText(QStringLiteral("ab"));
    QInputMethodEvent composed(QString(), {});
    composed.setCommitString(QStringLiteral("wxyz"));
    QApplication::sendEvent(edit, &composed);
    EXPECT_EQ(edit->text(), QStringLiteral("abwxy"));
    QInputMethodEvent replacing(QString(), {});
    // The cursor stands after "abwxy". Taking out two characters leaves "abw", so two of the three
    // new ones fit.
    replacing.setCommitString(QStringLiteral("PQR"), -2, 2);  // replaces the "xy" before the cursor
    QApplication::sendEvent(edit, &replacing);
    EXPECT_EQ(edit->text(), QStringLiteral("abwPQ"));
}

TEST_F(EditLimitTest, AComboBoxLimitsWhatReachesItsEdit)
{
    SetTypingLimit(box->lineEdit(), 4);
    // Focus, keys and input method events go to the box here and not to its edit, so the limit has
    // to hold on the forwarded path too.
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("198"));
    QTest::keyClicks(box, QStringLiteral("0s"));  // the box hands keys to its edit itself
    EXPECT_EQ(box->currentText(), QStringLiteral("1980"));

    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->currentText(), QStringLiteral("1980"));

    // Emptying the text from code leaves the limit in force, so the six committed letters are cut
    // to four.
    box->setEditText(QString());
    QInputMethodEvent composed(QString(), {});
    composed.setCommitString(QStringLiteral("abcdef"));
    QApplication::sendEvent(box, &composed);
    EXPECT_EQ(box->currentText(), QStringLiteral("abcd"));
}

TEST_F(EditLimitTest, ALimitCanBeChangedAndRemoved)
{
    SetTypingLimit(edit, 2);
    // The second call replaces the first limit. If both were in force, the smaller would win and
    // the text would stop at "ab".
    SetTypingLimit(edit, 3);
    EXPECT_EQ(TypingLimit(edit), 3);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abcd"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    // Zero means no limit: the text then grows from three letters to five.
    SetTypingLimit(edit, 0);
    EXPECT_EQ(TypingLimit(edit), 0);
    QTest::keyClicks(edit, QStringLiteral("de"));
    EXPECT_EQ(edit->text(), QStringLiteral("abcde"));
    // A null edit is allowed and reads as having no limit.
    EXPECT_EQ(TypingLimit(nullptr), 0);
}

}  // namespace
