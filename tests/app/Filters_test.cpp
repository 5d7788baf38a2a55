// The character filters window: adding, removing and greying entries in
// both columns, and the lists' round trip through the registry.
#include "Filters.h"

#include "Dialogs.h"
#include "Main.h"
#include "Options.h"
#include "Registry.h"
#include "TestFiles.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString FiltersKey = SettingsKeyPath + QStringLiteral("\\Filters");

// Copies the texts in row order, so comparing the result checks the order of the entries as well
// as their content.
QStringList Entries(const QListWidget* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->item(i)->text();
    return out;
}

// One column of the window, so that each case runs on both twins.
struct Column {
    // Only labels failure messages, since the same assertions run for both columns.
    const char* name;
    QLineEdit* source;
    QLineEdit* replacement;
    QListWidget* box;
    QPushButton* add;
    QPushButton* remove;
    TCheckBox* enabled;
};

// Reads FiltersForm at the time of the call, so it must run after CreateApplicationForms(), and
// the pointers are good only until the forms are destroyed. The initializers follow the field
// order of Column. Import comes first, and the greying test relies on that by indexing 0 and 1.
QList<Column> Columns()
{
    TFiltersForm* f = FiltersForm;
    return {{"import", f->ImpFilter1, f->ImpFilter2, f->ImportFilterBox, f->ImpAddBtn, f->ImpDelBtn, f->ImpFilters},
            {"rename", f->RenFilter1, f->RenFilter2, f->RenameFilterBox, f->RenAddBtn, f->RenDelBtn, f->RenFilters}};
}

// Gives each test its own configuration directory and a dialog handler that records message texts.
// The forms are not created in SetUp because several tests must first put values in the registry,
// which the window reads while it is being created. The usual order is therefore Store(),
// CreateApplicationForms(), work on the window, then StoredNames() or a TRegistry to see what
// closing wrote.
class FiltersFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        // Answers each dialog at once with the request's own dismissed value, so no message box
        // waits for a user. The lambda captures this, so it must not stay installed after the
        // fixture is gone.
        previousHandler_ = SetDialogHandler([this](const DialogRequest& request) {
            boxes << request.text;
            return request.dismissed;
        });
    }

    void TearDown() override
    {
        // The forms go first, while the recording handler and the scratch directory are still in
        // place for anything they do on the way out.
        DestroyApplicationForms();
        SetDialogHandler(previousHandler_);
        // A variable that was unset before comes back as an empty one, which the XDG base
        // directory rules treat the same way.
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // Creates the key if it is missing. ASSERT_TRUE needs a void function and leaves only this
    // helper when it fails; the calling test carries on.
    static void Store(const QString& key, const std::function<void(TRegistry&)>& write)
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(key, true));
        write(registry);
    }

    // Opens without creating, so looking does not change the store. A missing key and a key
    // without values both give an empty list.
    static QStringList StoredNames(const QString& key)
    {
        TRegistry registry;
        QStringList names;
        if (registry.OpenKey(key, false))
            registry.GetValueNames(names);
        return names;
    }

    // Shows the window modally, runs `step` inside, and returns the result.
    static TModalResult WhileShown(const std::function<void()>& step)
    {
        // The step has to be queued beforehand, because ShowModal() blocks until the window
        // closes; the timer fires once the modal event loop runs. The step must itself close the
        // window, or the call never returns.
        QTimer::singleShot(0, step);
        return FiltersForm->ShowModal();
    }

    // Texts of the dialogs in the order they were asked for. It keeps growing during a test unless
    // the test clears it.
    QStringList boxes;

private:
    ScratchDir config_;
    QByteArray savedConfig_;
    DialogHandler previousHandler_;
};

TEST_F(FiltersFormTest, WindowStartsWithItsCaptionsAndTwoEmptyEnabledColumns)
{
    CreateApplicationForms();
    EXPECT_EQ(FiltersForm->windowTitle(), QStringLiteral("Filter Setup"));
    EXPECT_EQ(FiltersForm->size(), QSize(441, 250));
    // Equal minimum and maximum pin the width at 441; for the height only the lower limit is
    // checked.
    EXPECT_EQ(FiltersForm->minimumWidth(), 441);
    EXPECT_EQ(FiltersForm->maximumWidth(), 441);
    EXPECT_EQ(FiltersForm->minimumHeight(), 250);
    EXPECT_EQ(FiltersForm->ImportLbl->text(), QStringLiteral("Import Filters:"));
    EXPECT_EQ(FiltersForm->Label1->text(), QStringLiteral("Rename Filters:"));
    EXPECT_TRUE(FiltersForm->CloseBtn->isDefault());
    EXPECT_EQ(FiltersForm->CloseBtn->text(), QStringLiteral("Close"));
    for (const Column& c : Columns()) {
        EXPECT_EQ(c.source->maxLength(), 1) << c.name;
        EXPECT_EQ(c.replacement->maxLength(), 1) << c.name;
        EXPECT_EQ(c.box->selectionMode(), QAbstractItemView::ExtendedSelection) << c.name;
        EXPECT_EQ(c.box->count(), 0) << c.name;
        EXPECT_EQ(c.add->toolTip(), QStringLiteral("Add Filter")) << c.name;
        EXPECT_EQ(c.remove->toolTip(), QStringLiteral("Remove Filter")) << c.name;
        EXPECT_EQ(c.add->minimumSize(), QSize(25, 25)) << c.name;
        EXPECT_EQ(c.remove->maximumSize(), QSize(25, 25)) << c.name;
        EXPECT_EQ(c.enabled->text(), QStringLiteral("Enabled")) << c.name;
        // Nothing is stored in the fresh directory, so this is the default: without a saved value
        // a column counts as enabled.
        EXPECT_TRUE(c.enabled->isChecked()) << c.name;
        EXPECT_TRUE(c.box->isEnabled()) << c.name;
    }
}

TEST_F(FiltersFormTest, AddBuildsTheEntryOrSaysWhyNot)
{
    CreateApplicationForms();
    struct Case {
        const char* source;
        const char* replacement;
        QStringList entriesAfter;  // the whole list after the click
        const char* message;       // nullptr: nothing shown, edits emptied
    };
    // The cases build on each other, because the list is not emptied between them: each
    // entriesAfter holds the additions of all earlier rows. Moving or removing a row changes the
    // expectations below it. The "A" row shows that the duplicate check respects case.
    const Case cases[] = {
        {"a", "", {"a -> "}, nullptr},  // five characters: delete every a
        {"a", "b", {"a -> ", "a -> b"}, nullptr},
        {"a", "b", {"a -> ", "a -> b"}, nullptr},  // already there: nothing added, nothing said
        {"A", "b", {"a -> ", "a -> b", "A -> b"}, nullptr},
        {"a", "c", {"a -> ", "a -> b", "A -> b", "a -> c"}, nullptr},
        {"\xc3\xa9", "e", {"a -> ", "a -> b", "A -> b", "a -> c", "\xc3\xa9 -> e"}, nullptr},
        {"a", "a", {"a -> ", "a -> b", "A -> b", "a -> c", "\xc3\xa9 -> e"}, "That would be a useless filter!"},
        {"",
         "x",
         {"a -> ", "a -> b", "A -> b", "a -> c", "\xc3\xa9 -> e"},
         "You must have at least a 'source character' entered!"},
    };
    for (const Column& column : Columns()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(column.name) + " " + c.source + "/" + c.replacement);
            // Drops the message of the previous case, so that the comparison below sees only what
            // this click caused.
            boxes.clear();
            column.source->setText(QString::fromUtf8(c.source));
            column.replacement->setText(QString::fromUtf8(c.replacement));
            column.add->click();
            EXPECT_EQ(Entries(column.box), c.entriesAfter);
            if (c.message) {
                // A refused entry gives exactly one message and leaves both edits as typed.
                EXPECT_EQ(boxes, QStringList{QString::fromLatin1(c.message)});
                EXPECT_EQ(column.source->text(), QString::fromUtf8(c.source));
                EXPECT_EQ(column.replacement->text(), QString::fromUtf8(c.replacement));
            } else {
                // The repeated "a -> b" also ends here: a duplicate leaves the list alone but
                // still empties the edits.
                EXPECT_TRUE(boxes.isEmpty());
                EXPECT_TRUE(column.source->text().isEmpty());
                EXPECT_TRUE(column.replacement->text().isEmpty());
            }
        }
    }
    // One source character plus the four of " -> " makes five, so the trailing space is kept even
    // without a replacement.
    EXPECT_EQ(FiltersForm->ImportFilterBox->item(0)->text().size(), 5);
}

TEST_F(FiltersFormTest, RemoveTakesExactlyTheSelectedEntries)
{
    CreateApplicationForms();
    for (const Column& c : Columns()) {
        c.box->addItems({"1 -> ", "2 -> ", "3 -> ", "4 -> ", "5 -> "});
        c.remove->click();  // nothing selected: nothing happens
        EXPECT_EQ(c.box->count(), 5) << c.name;
        // Rows count from 0, so these are "2 -> " and "4 -> ". The gap matters: once row 1 is
        // gone, "4 -> " moves from row 3 to row 2, and a removal working from stale row numbers
        // would take "5 -> " instead.
        c.box->item(1)->setSelected(true);
        c.box->item(3)->setSelected(true);
        c.remove->click();
        EXPECT_EQ(Entries(c.box), QStringList({"1 -> ", "3 -> ", "5 -> "})) << c.name;
    }
}

TEST_F(FiltersFormTest, TheEnabledBoxGreysItsColumnButNotItsButtons)
{
    // The check box states are values of the settings key itself, while the lists live in its
    // Filters subkey.
    Store(SettingsKeyPath, [](TRegistry& r) { r.WriteBool(QStringLiteral("ImpFilters"), false); });
    CreateApplicationForms();
    // Greyed from the start by the stored false; the rename column stays enabled.
    const QList<Column> columns = Columns();
    const Column& import = columns[0];
    const Column& rename = columns[1];
    EXPECT_FALSE(import.enabled->isChecked());
    // The casts give the braced list a single element type, which the range loop needs for
    // deduction.
    for (QWidget* w : {static_cast<QWidget*>(import.source), static_cast<QWidget*>(import.replacement),
                       static_cast<QWidget*>(import.box)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_NE(import.box->palette().color(QPalette::Base), rename.box->palette().color(QPalette::Base));
    EXPECT_TRUE(rename.box->isEnabled());
    import.source->setText(QStringLiteral("x"));
    import.add->click();  // the buttons still work
    // Being disabled stops only user input; setText() still fills the edit, and the add button
    // reads it from there.
    EXPECT_EQ(Entries(import.box), QStringList{"x -> "});

    for (const Column& c : columns) {
        // Import starts unchecked and rename checked, so the one click per column covers both
        // switching on and switching off.
        c.enabled->click();
        EXPECT_EQ(c.box->isEnabled(), c.enabled->isChecked()) << c.name;
        EXPECT_EQ(c.source->isEnabled(), c.enabled->isChecked()) << c.name;
        EXPECT_TRUE(c.add->isEnabled() && c.remove->isEnabled()) << c.name;
    }
}

TEST_F(FiltersFormTest, ClosingRewritesTheListsUnderNumberedNames)
{
    // This value sits beside the check box states, outside the lists' subkey, and must survive the
    // save.
    Store(SettingsKeyPath, [](TRegistry& r) { r.WriteString(QStringLiteral("Other"), QStringLiteral("kept")); });
    Store(FiltersKey, [](TRegistry& r) {
        for (int i = 1; i <= 6; ++i)
            r.WriteString(QStringLiteral("Rename%1").arg(i), QStringLiteral("old"));
        r.WriteString(QStringLiteral("Stray"), QStringLiteral("x"));
        r.WriteInteger(QStringLiteral("Number"), 4);
    });
    CreateApplicationForms();
    // Loading put the six stored "old" entries here. With the list empty, none of the Rename names
    // may remain after the save.
    FiltersForm->RenameFilterBox->clear();
    // The first entry turns an underscore into a space, so it ends in two spaces: one from the
    // arrow and one as the replacement. Trimming anywhere on the way would lose it.
    FiltersForm->ImportFilterBox->addItems({"_ ->  ", "a -> b", "\xc3\xa9 -> e"});
    FiltersForm->RenFilters->setChecked(false);

    EXPECT_EQ(WhileShown([] { FiltersForm->CloseBtn->click(); }), mrOk);

    // The exact comparison proves two things: numbering starts at 1, and the old Rename names,
    // Stray and Number are gone, so the save clears the key rather than only overwriting.
    EXPECT_EQ(StoredNames(FiltersKey), QStringList({"Import1", "Import2", "Import3"}));
    TRegistry stored;
    ASSERT_TRUE(stored.OpenKey(FiltersKey, false));
    EXPECT_EQ(stored.ReadString(QStringLiteral("Import1")), QStringLiteral("_ ->  "));
    EXPECT_EQ(stored.ReadString(QStringLiteral("Import3")), QString::fromUtf8("\xc3\xa9 -> e"));
    // The same object moves to the settings key here; the reads below no longer refer to the
    // lists.
    ASSERT_TRUE(stored.OpenKey(SettingsKeyPath, false));
    EXPECT_EQ(stored.GetDataType(QStringLiteral("ImpFilters")), rdInteger);
    EXPECT_TRUE(stored.ReadBool(QStringLiteral("ImpFilters")));
    EXPECT_FALSE(stored.ReadBool(QStringLiteral("RenFilters")));
    EXPECT_EQ(stored.ReadString(QStringLiteral("Other")), QStringLiteral("kept"));

    // The next start shows the same lists and boxes.
    DestroyApplicationForms();
    // This is a new window object, so what it shows can only have come from the registry.
    CreateApplicationForms();
    EXPECT_EQ(Entries(FiltersForm->ImportFilterBox), QStringList({"_ ->  ", "a -> b", "\xc3\xa9 -> e"}));
    EXPECT_EQ(FiltersForm->RenameFilterBox->count(), 0);
    EXPECT_TRUE(FiltersForm->ImpFilters->isChecked());
    EXPECT_FALSE(FiltersForm->RenFilters->isChecked());
    EXPECT_FALSE(FiltersForm->RenameFilterBox->isEnabled());
}

TEST_F(FiltersFormTest, LoadTakesNamesByPrefixInStoredOrderAndStopsAtABadValue)
{
    // The order of these writes is the point of the test, since values are loaded in stored order
    // and not sorted by number: Import2 comes before Import1.
    Store(FiltersKey, [](TRegistry& r) {
        r.WriteString(QStringLiteral("Import2"), QStringLiteral("b -> "));
        r.WriteString(QStringLiteral("Rename1"), QStringLiteral("r -> s"));
        r.WriteString(QStringLiteral("ImportFoo"), QStringLiteral("anything"));  // taken as it is
        r.WriteString(QStringLiteral("import3"), QStringLiteral("lower case"));  // no prefix: ignored
        r.WriteString(QStringLiteral("Import1"), QStringLiteral("b -> "));       // duplicates too
        r.WriteString(QStringLiteral("Misc"), QStringLiteral("ignored"));
        r.WriteInteger(QStringLiteral("Rename2"), 7);  // ends the load
        r.WriteString(QStringLiteral("Import9"), QStringLiteral("never read"));
    });
    CreateApplicationForms();
    EXPECT_EQ(Entries(FiltersForm->ImportFilterBox), QStringList({"b -> ", "anything", "b -> "}));
    // Rename1 was read before the integer value ended the load, and entries already taken stay in
    // the list.
    EXPECT_EQ(Entries(FiltersForm->RenameFilterBox), QStringList({"r -> s"}));
}

TEST_F(FiltersFormTest, EscClosesAndSavesAsTheCloseButtonDoes)
{
    CreateApplicationForms();
    FiltersForm->RenameFilterBox->addItem(QStringLiteral("? -> "));
    // Starts false, so the check below also fails if the step never ran.
    bool focusOnClose = false;
    const TModalResult result = WhileShown([&focusOnClose] {
        focusOnClose = FiltersForm->focusWidget() == FiltersForm->CloseBtn;
        // The key goes to the list and not to the window, so the window must catch Esc even when a
        // child control receives it.
        QTest::keyClick(FiltersForm->RenameFilterBox, Qt::Key_Escape);
    });
    // Esc differs from the Close button only in the result, mrCancel instead of mrOk; the lists
    // are saved either way.
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(focusOnClose);
    EXPECT_FALSE(FiltersForm->isVisible());
    EXPECT_EQ(StoredNames(FiltersKey), QStringList{"Rename1"});
    EXPECT_EQ(Entries(FiltersForm->RenameFilterBox), QStringList{"? -> "});  // the window keeps them

    // Any other key goes on to the control as usual.
    WhileShown([] {
        // This shows the same window object a second time, which works because closing only hid
        // it.
        QTest::keyClicks(FiltersForm->ImpFilter1, QStringLiteral("q"));
        FiltersForm->Close();
    });
    EXPECT_EQ(FiltersForm->ImpFilter1->text(), QStringLiteral("q"));
}

}  // namespace
