// The main window's three ways of adding: Add Files through the picker,
// Add Directory through the folder browser, and drops on the window.
#include "Main.h"

#include "Bffolder.h"
#include "Dialogs.h"
#include "Loading.h"
#include "Picker.h"
#include "ShellBrowse.h"
#include "TestFiles.h"

#include "ID3_Tag.h"

#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <optional>

namespace {

// Runs the real forms on a scratch tree, with the folder browser's user played by a handler: it
// notes what the dialog shows in `browsed` and returns `answer`. Four of the five files have a
// wanted type; x/notes.txt is there to be passed over, and `empty` has nothing to find.
class MainAddingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings folder must be redirected before the forms are created and stay so until
        // TearDown has destroyed them, or a test would work with the settings of whoever runs it.
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        previousHandler_ = SetDialogHandler([](const DialogRequest& request) { return request.dismissed; });
        previousBrowse_ = SetBrowseHandler([this](BrowseDialog& dialog) {
            dialog.Open();
            // Noted before the answer goes back, so Selection() is still the folder the dialog
            // started at and not yet the user's choice.
            browsed << dialog.WindowText() + QLatin1Char('|') + dialog.Info().lpszTitle + QLatin1Char('|') +
                           dialog.Selection();
            return answer;
        });
        // Symbolic links are resolved and a "/" added because Rows() cuts root.size() characters
        // off each directory: with a root of "/tmp/s/", "/tmp/s/x/" becomes "x/".
        root = QDir(QString::fromStdString(dir.Path())).canonicalPath() + QLatin1Char('/');
        // mkdir makes one level at a time, so "x" has to come before "x/sub".
        for (const char* folder : {"x", "x/sub", "y", "empty"})
            ::mkdir((root.toStdString() + folder).c_str(), 0755);
        for (const char* name : {"x/a.mp3", "x/b.MP3", "x/notes.txt", "x/sub/c.mp2", "y/a.mp3"})
            WriteFile(root.toStdString() + name, Zeros(200));
        CreateApplicationForms();
        MainForm->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    }
    void TearDown() override
    {
        // The forms go while the handlers and the scratch settings are still in place. The browse
        // handler captures this fixture, so it must be replaced before the fixture ends.
        DestroyApplicationForms();
        SetBrowseHandler(previousBrowse_);
        SetDialogHandler(previousHandler_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < MainForm->FileList->Count(); ++i)
            rows << MainForm->GetItemDirectory(i).mid(root.size()) + QLatin1Char('|') + MainForm->FileList->Caption(i);
        return rows;
    }

    // Runs `step` inside the modal loop that the next call opens.
    static void WhenModal(std::function<void()> step) { QTimer::singleShot(0, step); }

    ScratchDir dir;
    QString root;
    std::optional<ShellItem> answer;  // what the folder browser's user picks
    QStringList browsed;              // caption|title|starting folder of each browse

private:
    ScratchDir config_;
    QByteArray savedConfig_;
    DialogHandler previousHandler_;
    BrowseHandler previousBrowse_;
};

// The click on Add Files does not return until the picker closes, so the user's part is queued
// with WhenModal beforehand and runs inside the picker's own loop. What it sees is carried out in
// captured locals and checked afterwards.
TEST_F(MainAddingTest, AddFilesHandsThePickersFreshChoiceToTheList)
{
    // Left over from an earlier showing: emptied before the picker opens.
    PickerForm->Selected->addItem(QStringLiteral("a.mp3"));
    PickerForm->SelectedDirs->append(root + "y/");
    PickerForm->SelectedLbl->setText(QStringLiteral("1 file"));

    bool emptyWhenShown = false;
    QString shownLabel;
    // The picker already stands at x, so the stale label can be replaced only by a count made at
    // the showing. That count is 2: a.mp3 and b.MP3, without notes.txt or the subfolder.
    PickerForm->DirList->SetDirectory(root + "x");
    PickerForm->ShownLbl->setText(QStringLiteral("stale"));
    WhenModal([&] {
        emptyWhenShown = PickerForm->Selected->count() == 0 && PickerForm->SelectedDirs->isEmpty() &&
                         PickerForm->SelectedLbl->text() == QLatin1String("0 files");
        shownLabel = PickerForm->ShownLbl->text();
        PickerForm->DirList->SetDirectory(root + "x");
        PickerForm->AddAll->click();
        PickerForm->DirList->SetDirectory(root + "x/sub");
        PickerForm->AddAll->click();
        PickerForm->Done->click();
    });
    MainForm->AddFileBtn->click();
    EXPECT_TRUE(emptyWhenShown);
    EXPECT_EQ(shownLabel, QStringLiteral("2 files"));  // counted afresh at the showing
    EXPECT_EQ(Rows(), (QStringList{"x/|a.mp3", "x/|b.MP3", "x/sub/|c.mp2"}));
    EXPECT_TRUE(MainForm->FileList->isVisible());
    EXPECT_FALSE(LoadingForm->isVisible());
    EXPECT_TRUE(LoadingForm->ProgressBar->ShowText());

    // A choice closed with Cancel adds nothing.
    WhenModal([&] {
        PickerForm->DirList->SetDirectory(root + "y");
        PickerForm->AddAll->click();
        PickerForm->CancelBtn->click();
    });
    MainForm->AddFilesMI->trigger();
    EXPECT_EQ(Rows().size(), 3);

    // The folder tree reads the disk again at each showing.
    WriteFile(root.toStdString() + "y/new.mp3", Zeros(10));
    // A start of -1 makes the test fail if the step never ran. The expected 2 are y/a.mp3 and
    // y/new.mp3, since the cancelled showing left the picker at y.
    int shown = -1;
    WhenModal([&] {
        shown = PickerForm->FileList->count();
        PickerForm->Done->click();  // with nothing chosen
    });
    MainForm->AddFilesMI->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Rows().size(), 3);
}

TEST_F(MainAddingTest, AddDirectoryScansTheChosenFolderAndRemembersIt)
{
    // The cases build on one another: rows pile up in `rows`, and `start` is where the case before
    // left the browser. Cancel and a missing folder leave it at x, while the empty folder moves it
    // although it adds nothing.
    struct Case {
        const char* name;
        std::optional<QString> chosen;  // nothing: Cancel
        QStringList addedRows;
        QString startsNextAt;
    };
    const QString x = root + "x";
    const Case cases[] = {
        {"a folder with files", x, {"x/|a.mp3", "x/|b.MP3", "x/sub/|c.mp2"}, x},
        {"cancelled", std::nullopt, {}, x},
        {"a folder that does not exist", root + "gone", {}, x},
        {"a folder without matching files", root + "empty", {}, root + "empty"},
        {"the same folder again", x, {}, x},
    };
    QStringList rows;
    QString start;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.chosen ? std::optional<ShellItem>(ShellItem{*c.chosen}) : std::nullopt;
        browsed.clear();
        MainForm->AddDirectoryBtn->click();
        ASSERT_EQ(browsed.size(), 1);
        EXPECT_EQ(browsed[0], "Choose MP3 Folder|Select Your MP3 Folder Below|" + start);
        rows += c.addedRows;
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(MainForm->FolderBrowser->SelectedDir(), c.startsNextAt);
        EXPECT_FALSE(LoadingForm->isVisible());
        start = c.startsNextAt;
    }
}

TEST_F(MainAddingTest, DroppedFilesAndFoldersAreAppendedOnce)
{
    // Sends the enter and the drop that Qt would deliver for a real drag. sendEvent returns after
    // the event is handled, so the mime data may live on the stack.
    auto drop = [](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        const QPoint at = MainForm->FileList->mapTo(MainForm, QPoint(20, 20));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(MainForm, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(MainForm, &dropped);
    };
    drop({root + "y/a.mp3"});
    EXPECT_EQ(Rows(), QStringList{"y/|a.mp3"});
    // The text file is refused and y/a.mp3 is listed already, so this drop adds just the three
    // files found by scanning x.
    drop({root + "x/notes.txt", root + "y/a.mp3", root + "x"});
    EXPECT_EQ(Rows(), (QStringList{"y/|a.mp3", "x/|a.mp3", "x/|b.MP3", "x/sub/|c.mp2"}));
    EXPECT_TRUE(MainForm->FileList->isVisible());
    EXPECT_FALSE(LoadingForm->isVisible());
}

}  // namespace
