// The options window: its stored values, OK and the three ways of
// cancelling, the folders it hands on, its tree and Esc.
#include "Options.h"

#include "Bffolder.h"
#include "Dialogs.h"
#include "Main.h"
#include "Picker.h"
#include "Registry.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

// The six switches in their stored order, with their default states.
struct Switch {
    const char* name;
    TCheckBox* Ui::TOptionsForm::*box;
    bool byDefault;
};
// ShowGridLines is the one switch designed off. Flipping the whole table therefore turns the grid
// lines on and everything else off, which the OK test relies on.
const Switch Switches[] = {
    {"AutoAdvanceSave", &Ui::TOptionsForm::AutoAdvanceSave, true},
    {"AutoAdvanceDelete", &Ui::TOptionsForm::AutoAdvanceDelete, true},
    {"AutoAdvanceRename", &Ui::TOptionsForm::AutoAdvanceRename, true},
    {"EndBeep", &Ui::TOptionsForm::EndBeep, true},
    {"SaveWindowPos", &Ui::TOptionsForm::SaveWindowPos, true},
    {"ShowGridLines", &Ui::TOptionsForm::ShowGridLines, false},
};

// Looks the box up in the current OptionsForm on each call, so the forms must have been created
// first.
TCheckBox* Box(const Switch& s)
{
    return OptionsForm->*s.box;
}

class OptionsFormTest : public ::testing::Test {
protected:
    // The forms are not created here: loading happens as they are created, so a test can store its
    // values first. The configuration directory has to be redirected before that, or the test
    // would read and write the user's own settings.
    void SetUp() override
    {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        // Answers each dialog request with its own dismissed result, so no message box waits for a
        // user.
        previousHandler_ = SetDialogHandler([](const DialogRequest& request) { return request.dismissed; });
        // Stands in for the user in the folder dialog: it notes the selection the dialog opened
        // with, then returns the answer the test has set.
        previousBrowse_ = SetBrowseHandler([this](BrowseDialog& dialog) {
            dialog.Open();
            browseStartedAt = dialog.Selection();
            return browseAnswer;
        });
        // Both folders are really created, because a stored folder that does not exist is ignored
        // on load.
        folderA = QString::fromStdString(folders_.Path()) + QStringLiteral("/a");
        folderB = QString::fromStdString(folders_.Path()) + QStringLiteral("/b");
        QDir().mkpath(folderA);
        QDir().mkpath(folderB);
    }

    // The forms go first, while the handlers and the redirected configuration are still in place.
    // The browse handler captures this fixture, so it must be replaced before the fixture dies. A
    // test may already have destroyed the forms itself, so DestroyApplicationForms has to cope
    // with being called again.
    void TearDown() override
    {
        DestroyApplicationForms();
        SetBrowseHandler(previousBrowse_);
        SetDialogHandler(previousHandler_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // Opens the key with creation allowed, since the scratch configuration starts without one. A
    // failed ASSERT_TRUE leaves only this helper, not the calling test.
    static void Store(const std::function<void(TRegistry&)>& write)
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(SettingsKeyPath, true));
        write(registry);
    }

    // A file that cannot be opened gives an empty array, the same as an empty file.
    static QByteArray StoredFile()
    {
        QFile file(RegistryFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // ShowModal blocks until the form closes, so the step is queued beforehand and runs once the
    // modal event loop turns. The step must end the showing itself, or this call does not return.
    // It runs before the return, so it may capture the caller's locals by reference.
    static TModalResult WhileShown(const std::function<void()>& step)
    {
        QTimer::singleShot(0, step);
        return OptionsForm->ShowModal();
    }

    QString folderA, folderB;
    // No value means the user cancelled the folder dialog.
    std::optional<ShellItem> browseAnswer;
    QString browseStartedAt;

private:
    ScratchDir config_;
    ScratchDir folders_;
    QByteArray savedConfig_;
    DialogHandler previousHandler_;
    BrowseHandler previousBrowse_;
};

TEST_F(OptionsFormTest, NothingStoredLeavesTheDefaultStatesAndHandsNothingOn)
{
    CreateApplicationForms();
    EXPECT_EQ(OptionsForm->windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(OptionsForm->size(), QSize(592, 416));
    for (const Switch& s : Switches)
        EXPECT_EQ(Box(s)->isChecked(), s.byDefault) << s.name;
    const std::pair<QCheckBox*, const char*> captions[] = {
        {OptionsForm->AutoAdvanceSave, "Saving"},
        {OptionsForm->AutoAdvanceDelete, "Deleting"},
        {OptionsForm->AutoAdvanceRename, "Renaming"},
        {OptionsForm->EndBeep, "Beep after long operations"},
        {OptionsForm->SaveWindowPos, "Save window position on exit"},
        {OptionsForm->ShowGridLines, "Show grid lines in file list"},
    };
    for (const auto& [box, caption] : captions)
        EXPECT_EQ(box->text(), QString::fromLatin1(caption));
    EXPECT_TRUE(OptionsForm->DefaultPicker->text().isEmpty());
    EXPECT_TRUE(OptionsForm->DefaultBrowse->text().isEmpty());
    EXPECT_TRUE(MainForm->FolderBrowser->SelectedDir().isEmpty());
    EXPECT_EQ(OptionsForm->DirBrowser->Title(), QStringLiteral("Choose a directory"));
    // Enter means OK, never a folder dialog.
    EXPECT_TRUE(OptionsForm->OKBtn->isDefault());
    EXPECT_FALSE(OptionsForm->PickPickerBtn->autoDefault() || OptionsForm->PickBrowseBtn->autoDefault());
    EXPECT_EQ(OptionsForm->Notebook->currentWidget(), OptionsForm->GeneralPage);
    EXPECT_FALSE(QFileInfo::exists(RegistryFilePath()));
}

TEST_F(OptionsFormTest, OkStoresEveryValueAndTheNextStartReadsThemBack)
{
    CreateApplicationForms();
    MainForm->Show();
    const TModalResult result = WhileShown([this] {
        for (const Switch& s : Switches)
            Box(s)->click();
        OptionsForm->DefaultPicker->setText(folderA);
        OptionsForm->DefaultBrowse->setText(folderB);
        OptionsForm->OKBtn->click();
    });
    EXPECT_EQ(result, mrOk);
    // Applied at once: the grid lines and the folder browser's start.
    EXPECT_TRUE(FileListGridLines(MainForm->FileList));
    EXPECT_EQ(MainForm->FolderBrowser->SelectedDir(), folderB);
    EXPECT_EQ(PickerForm->DirList->Directory(), folderA);

    TRegistry stored;
    ASSERT_TRUE(stored.OpenKey(SettingsKeyPath, false));
    QStringList names;
    stored.GetValueNames(names);
    EXPECT_EQ(names, QStringList({"AutoAdvanceSave", "AutoAdvanceDelete", "AutoAdvanceRename", "EndBeep",
                                  "SaveWindowPos", "ShowGridLines", "DefaultPicker", "DefaultBrowse"}));
    for (const Switch& s : Switches) {
        EXPECT_EQ(stored.GetDataType(QString::fromLatin1(s.name)), rdInteger) << s.name;
        EXPECT_EQ(stored.ReadBool(QString::fromLatin1(s.name)), !s.byDefault) << s.name;
    }
    EXPECT_EQ(stored.ReadString(QStringLiteral("DefaultPicker")), folderA);
    EXPECT_EQ(stored.ReadString(QStringLiteral("DefaultBrowse")), folderB);

    DestroyApplicationForms();
    CreateApplicationForms();
    for (const Switch& s : Switches)
        EXPECT_EQ(Box(s)->isChecked(), !s.byDefault) << s.name;
    EXPECT_EQ(OptionsForm->DefaultPicker->text(), folderA);
    EXPECT_EQ(OptionsForm->DefaultBrowse->text(), folderB);
    EXPECT_EQ(MainForm->FolderBrowser->SelectedDir(), folderB);
    EXPECT_EQ(PickerForm->DirList->Directory(), folderA);
}

TEST_F(OptionsFormTest, StoredFoldersAreTakenOnlyWhenTheyExist)
{
    struct Case {
        const char* name;
        std::optional<QString> picker, browse;  // stored values; nothing: absent
        QString pickerShown, browseShown;
    };
    const QString gone = folderA + QStringLiteral("/gone");
    const Case cases[] = {
        {"picker only", folderA, std::nullopt, folderA, QString()},
        {"browse gone", folderA, gone, folderA, QString()},
        {"both", folderA, folderB, folderA, folderB},
        {"empty texts", QString(), QString(), QString(), QString()},
    };
    const QString startFolder = [] {
        TPickerForm fresh;
        return fresh.DirList->Directory();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(RegistryFilePath());
        Store([&c](TRegistry& r) {
            if (c.picker)
                r.WriteString(QStringLiteral("DefaultPicker"), *c.picker);
            if (c.browse)
                r.WriteString(QStringLiteral("DefaultBrowse"), *c.browse);
        });
        CreateApplicationForms();
        EXPECT_EQ(OptionsForm->DefaultPicker->text(), c.pickerShown);
        EXPECT_EQ(OptionsForm->DefaultBrowse->text(), c.browseShown);
        // Only an existing folder reaches the folder browser or the picker.
        EXPECT_EQ(MainForm->FolderBrowser->SelectedDir(), c.browseShown);
        EXPECT_EQ(PickerForm->DirList->Directory(), c.pickerShown.isEmpty() ? startFolder : c.pickerShown);
        DestroyApplicationForms();
    }
}

TEST_F(OptionsFormTest, CancelEscAndTheCloseBoxPutBackWhatTheShowingStartedWith)
{
    struct Way {
        const char* name;
        std::function<void()> cancel;
    };
    const Way ways[] = {
        {"Cancel", [] { OptionsForm->CancelBtn->click(); }},
        {"Esc", [] { QTest::keyClick(OptionsForm->DefaultPicker, Qt::Key_Escape); }},
        {"close box", [] { OptionsForm->windowHandle()->close(); }},
    };
    Store([this](TRegistry& r) {
        r.WriteBool(QStringLiteral("ShowGridLines"), true);
        r.WriteString(QStringLiteral("DefaultBrowse"), folderB);
    });
    const QByteArray before = StoredFile();
    CreateApplicationForms();
    MainForm->Show();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SetFileListGridLines(MainForm->FileList, false);
        const TModalResult result = WhileShown([this, &way] {
            for (const Switch& s : Switches)
                Box(s)->click();
            OptionsForm->DefaultPicker->setText(folderA);
            OptionsForm->DefaultBrowse->setText(folderA);
            way.cancel();
        });
        EXPECT_EQ(result, mrCancel);
        EXPECT_FALSE(OptionsForm->isVisible());
        for (const Switch& s : Switches)
            EXPECT_EQ(Box(s)->isChecked(), std::string(s.name) == "ShowGridLines" ? true : s.byDefault) << s.name;
        EXPECT_TRUE(OptionsForm->DefaultPicker->text().isEmpty());
        EXPECT_EQ(OptionsForm->DefaultBrowse->text(), folderB);
        EXPECT_EQ(StoredFile(), before);
        EXPECT_EQ(MainForm->FolderBrowser->SelectedDir(), folderB);
        // The grid lines follow the restored option in any case.
        EXPECT_TRUE(FileListGridLines(MainForm->FileList));
    }
}

// The values load in stored order and AutoAdvanceRename holds a text where an integer belongs. The
// two before it arrive as false; it keeps its designed true, so "0" is not converted. EndBeep and
// DefaultBrowse come later and are never taken, although their stored values are good.
TEST_F(OptionsFormTest, ABadValueEndsTheLoadWithTheEarlierValuesKept)
{
    Store([this](TRegistry& r) {
        r.WriteBool(QStringLiteral("AutoAdvanceSave"), false);
        r.WriteBool(QStringLiteral("AutoAdvanceDelete"), false);
        r.WriteString(QStringLiteral("AutoAdvanceRename"), QStringLiteral("0"));
        r.WriteBool(QStringLiteral("EndBeep"), false);
        r.WriteString(QStringLiteral("DefaultBrowse"), folderB);
    });
    CreateApplicationForms();
    EXPECT_FALSE(OptionsForm->AutoAdvanceSave->isChecked());
    EXPECT_FALSE(OptionsForm->AutoAdvanceDelete->isChecked());
    EXPECT_TRUE(OptionsForm->AutoAdvanceRename->isChecked());
    EXPECT_TRUE(OptionsForm->EndBeep->isChecked());
    EXPECT_TRUE(OptionsForm->DefaultBrowse->text().isEmpty());
    EXPECT_TRUE(MainForm->FolderBrowser->SelectedDir().isEmpty());
}

TEST_F(OptionsFormTest, TheFolderButtonsBrowseFromTheEditAndCancelLeavesIt)
{
    CreateApplicationForms();
    const std::pair<QPushButton*, QLineEdit*> pairs[] = {
        {OptionsForm->PickPickerBtn, OptionsForm->DefaultPicker},
        {OptionsForm->PickBrowseBtn, OptionsForm->DefaultBrowse},
    };
    for (const auto& [button, edit] : pairs) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setText(folderA);
        browseAnswer = std::nullopt;  // Cancel
        button->click();
        EXPECT_EQ(browseStartedAt, folderA);
        EXPECT_EQ(edit->text(), folderA);
        browseAnswer = ShellItem{folderB};
        button->click();
        EXPECT_EQ(edit->text(), folderB);
    }
}

TEST_F(OptionsFormTest, TheTreeShowsTheGeneralPageAndNothingShowsTheOther)
{
    CreateApplicationForms();
    ASSERT_EQ(OptionsForm->OptionTree->topLevelItemCount(), 1);
    QTreeWidgetItem* general = OptionsForm->OptionTree->topLevelItem(0);
    EXPECT_EQ(general->text(0), QStringLiteral("General"));
    EXPECT_EQ(OptionsForm->NoOptionsLbl->text(), QStringLiteral("No options yet!"));

    // General is the page shown at the start, so the notebook is moved away first to make the
    // switch back visible.
    OptionsForm->Notebook->setCurrentWidget(OptionsForm->ID3v2Page);
    OptionsForm->OptionTreeChange(OptionsForm->OptionTree, general);
    EXPECT_EQ(OptionsForm->Notebook->currentWidget(), OptionsForm->GeneralPage);
    // Page names match without regard to case; a name of no page changes nothing.
    QTreeWidgetItem other(QStringList{QStringLiteral("id3V2")});
    OptionsForm->OptionTreeChange(OptionsForm->OptionTree, &other);
    EXPECT_EQ(OptionsForm->Notebook->currentWidget(), OptionsForm->ID3v2Page);
    // ID3v2 stays in front here, which shows that an unknown name does not fall back to General.
    QTreeWidgetItem none(QStringList{QStringLiteral("Tags")});
    OptionsForm->OptionTreeChange(OptionsForm->OptionTree, &none);
    EXPECT_EQ(OptionsForm->Notebook->currentWidget(), OptionsForm->ID3v2Page);

    bool treeHasFocus = false;
    // focusWidget gives the form's own focus child, which does not depend on the window being
    // active on the desktop. It is read during the showing and checked after the form has closed.
    WhileShown([&treeHasFocus] {
        treeHasFocus = OptionsForm->focusWidget() == OptionsForm->OptionTree;
        OptionsForm->Close();
    });
    EXPECT_TRUE(treeHasFocus);
}

}  // namespace
