// The file picker: its form, collecting files across folders, removing
// them, the count texts and closing.
#include "Picker.h"

#include "Dialogs.h"
#include "Main.h"
#include "Screen.h"
#include "TestFiles.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable has to point at the scratch folder before the forms are created, so that
        // configuration looked up through it while they are built is not the user's own.
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        // Answers every dialog request with its own dismissed value, so no test waits for a
        // person.
        previousHandler_ = SetDialogHandler([](const DialogRequest& request) { return request.dismissed; });
        CreateApplicationForms();
        // Chosen() cuts root.size() characters off each stored folder, so root must be spelled as
        // the picker stores it, with links resolved.
        root = QDir(QString::fromStdString(dir.Path())).canonicalPath();
        for (const char* folder : {"/x", "/y"})
            ::mkdir((dir.Path() + folder).c_str(), 0755);
        // b.MP3 tests that the mask ignores case, d.txt lies outside "*.MP?", and a.mp3 is in both
        // folders to show that a name alone does not identify a file.
        for (const char* name : {"/x/a.mp3", "/x/b.MP3", "/x/c.mp2", "/x/d.txt", "/y/a.mp3"})
            WriteFile(dir.Path() + name, B("x"));
    }
    void TearDown() override
    {
        DestroyApplicationForms();
        SetDialogHandler(previousHandler_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // Goes to a folder of the scratch tree and selects the named files there.
    void Choose(const char* folder, QStringList names)
    {
        TPickerForm* p = PickerForm;
        ASSERT_TRUE(p->DirList->SetDirectory(root + QLatin1String(folder)));
        p->FileList->clearSelection();
        for (int i = 0; i < p->FileList->count(); ++i)
            p->FileList->item(i)->setSelected(names.contains(p->FileList->item(i)->text()));
    }
    // The chosen entries as "folder|name", the folder relative to the scratch folder.
    QStringList Chosen() const
    {
        QStringList entries;
        EXPECT_EQ(PickerForm->Selected->count(), PickerForm->SelectedDirs->size());
        for (int i = 0; i < PickerForm->Selected->count(); ++i)
            entries << PickerForm->SelectedDirs->at(i).mid(root.size()) + QLatin1Char('|') +
                           PickerForm->Selected->item(i)->text();
        return entries;
    }

    ScratchDir dir;
    QString root;

private:
    ScratchDir config_;
    QByteArray savedConfig_;
    DialogHandler previousHandler_;
};

TEST_F(PickerTest, WindowHasItsFiltersListsAndCaptions)
{
    TPickerForm* p = PickerForm;
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Select Files"));
    EXPECT_EQ(p->size(), QSize(770, 565));
    EXPECT_FALSE(p->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(p->windowFlags() & Qt::WindowMaximizeButtonHint);
    ASSERT_EQ(p->Filter->count(), 4);
    const QStringList descriptions = {"MP? Files", "MP2 Files", "MP3 Files", "All Files (*.*)"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p->Filter->itemText(i), descriptions[i]);
    EXPECT_EQ(p->FileList->Mask(), QStringLiteral("*.MP?"));
    EXPECT_EQ(p->FileList->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(p->Selected->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(p->Selected->isSortingEnabled());
    EXPECT_EQ(p->ShownLbl->text(), QStringLiteral("0 files"));
    EXPECT_EQ(p->SelectedLbl->text(), QStringLiteral("0 files"));
    EXPECT_TRUE(p->SelectedLbl->font().bold());
    EXPECT_EQ(p->SelectedLbl->font().pixelSize(), 15);
    EXPECT_EQ(p->Add1->toolTip(), QStringLiteral("Add selected MP3(s)"));
    EXPECT_EQ(p->AddAll->toolTip(), QStringLiteral("Add ALL MP3(s) shown"));
    EXPECT_EQ(p->Remove1->toolTip(), QStringLiteral("Remove selected MP3(s)"));
    EXPECT_EQ(p->RemoveAll->toolTip(), QStringLiteral("Remove ALL MP3(s)"));
    EXPECT_EQ(p->Done->text(), QStringLiteral("&Done"));
    EXPECT_EQ(p->CancelBtn->text(), QStringLiteral("&Cancel"));
    ASSERT_NE(p->SelectedDirs, nullptr);
    EXPECT_TRUE(p->SelectedDirs->isEmpty());
    // The folder tree starts at the working folder.
    EXPECT_EQ(p->DirList->Directory(), QDir::current().absolutePath());
}

TEST_F(PickerTest, CollectsFilesAcrossFoldersOnceEach)
{
    TPickerForm* p = PickerForm;
    Choose("/x", {"a.mp3", "c.mp2"});
    p->Add1->click();
    EXPECT_EQ(p->SelectedLbl->text(), QStringLiteral("2 files"));
    p->Add1->click();  // the same selection again adds nothing
    Choose("/y", {"a.mp3"});
    p->Add1->click();  // the same name from another folder is another file
    EXPECT_EQ(Chosen(), (QStringList{"/x/|a.mp3", "/x/|c.mp2", "/y/|a.mp3"}));
    EXPECT_EQ(p->SelectedLbl->text(), QStringLiteral("3 files"));
    EXPECT_TRUE(p->IsSelected(root + "/y/", QStringLiteral("a.mp3")));
    EXPECT_FALSE(p->IsSelected(root + "/y/", QStringLiteral("A.mp3")));
    EXPECT_FALSE(p->IsSelected(root + "/y", QStringLiteral("a.mp3")));

    // Everything shown, selected or not, under the hourglass.
    Screen->SetCursor(crDefault);
    Choose("/x", {});
    p->AddAll->click();
    EXPECT_EQ(Chosen(), (QStringList{"/x/|a.mp3", "/x/|c.mp2", "/y/|a.mp3", "/x/|b.MP3"}));
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // Any type of file under "All Files".
    p->Filter->setCurrentIndex(3);
    Choose("/x", {"d.txt"});
    p->Add1->click();
    EXPECT_EQ(Chosen().last(), QStringLiteral("/x/|d.txt"));
}

TEST_F(PickerTest, RemovingKeepsEachNameWithItsFolder)
{
    TPickerForm* p = PickerForm;
    Choose("/x", {"a.mp3", "b.MP3", "c.mp2"});
    p->Add1->click();
    Choose("/y", {"a.mp3"});
    p->Add1->click();
    // The list now holds a, b and c from /x, then a from /y. Taking out rows 0 and 2 must leave
    // old rows 1 and 3; a removal that ignored how later rows move up would drop the wrong file or
    // part a name from its folder.
    p->Selected->item(0)->setSelected(true);
    p->Selected->item(2)->setSelected(true);
    p->Remove1->click();
    EXPECT_EQ(Chosen(), (QStringList{"/x/|b.MP3", "/y/|a.mp3"}));
    EXPECT_EQ(p->SelectedLbl->text(), QStringLiteral("2 files"));

    // Row 1 is now a.mp3 from /y. One file is left, which also checks the singular "1 file".
    p->Selected->item(1)->setSelected(true);
    p->Remove1->click();
    EXPECT_EQ(p->SelectedLbl->text(), QStringLiteral("1 file"));

    // Nothing has to be selected for this button. Chosen() also checks that the folder list was
    // emptied along with the names.
    p->RemoveAll->click();
    EXPECT_TRUE(Chosen().isEmpty());
    EXPECT_EQ(p->SelectedLbl->text(), QStringLiteral("0 files"));
}

TEST_F(PickerTest, ShownCountFollowsFolderChangesOnly)
{
    TPickerForm* p = PickerForm;
    Choose("/x", {});
    EXPECT_EQ(p->ShownLbl->text(), QStringLiteral("3 files"));
    Choose("/y", {});
    EXPECT_EQ(p->ShownLbl->text(), QStringLiteral("1 file"));
    // A new filter refreshes the list but not the count.
    Choose("/x", {});
    // The list grows from three to four because d.txt now passes the filter, while the label keeps
    // the 3 it got on entering /x.
    p->Filter->setCurrentIndex(3);
    EXPECT_EQ(p->FileList->count(), 4);
    EXPECT_EQ(p->ShownLbl->text(), QStringLiteral("3 files"));
}

TEST_F(PickerTest, DoneAndCancelEndTheShowingWithTheirResults)
{
    struct Way {
        const char* name;
        std::function<void()> close;
        TModalResult result;
    };
    // The lambdas capture nothing and read PickerForm only when called. The same form is shown
    // four times, so each way of closing must leave it ready to be shown again.
    const Way ways[] = {
        {"Done", [] { PickerForm->Done->click(); }, mrOk},
        {"Cancel", [] { PickerForm->CancelBtn->click(); }, mrCancel},
        {"Esc", [] { QTest::keyClick(PickerForm->FileList, Qt::Key_Escape); }, mrCancel},
        {"close box", [] { PickerForm->close(); }, mrCancel},
    };
    for (const Way& way : ways) {
        // ShowModal returns only once the form is closed, so the closing action is queued
        // beforehand and runs from the event loop inside it.
        QTimer::singleShot(0, way.close);
        EXPECT_EQ(PickerForm->ShowModal(), way.result) << way.name;
        EXPECT_FALSE(PickerForm->isVisible()) << way.name;
    }
}

}  // namespace
