// The main window's settings: what a close stores, what the next start
// shows, and where a bad or missing value ends the load.
#include "Main.h"

#include "Dialogs.h"
#include "Filters.h"
#include "Options.h"
#include "Registry.h"
#include "SettingsFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <climits>
#include <functional>
#include <optional>

namespace {

// The names under which the switches are stored, in the order the load reads them. DefaultOptions
// and OptionItem use the same index, so the three must be changed together; the test of bad values
// also counts on the order, with LowercaseAll at index 3.
const char* const OptionNames[] = {"PadTrack",
                                   "CapitalizeFirst",
                                   "CollapseRepeatedImport",
                                   "LowercaseAll",
                                   "CollapseRepeatedRename",
                                   "ConfirmOnRename",
                                   "SaveOnRen",
                                   "IgnoreID3"};
const bool DefaultOptions[] = {true, true, true, false, true, false, true, false};

// Takes an index from 0 to 7. The pointers are fetched from MainForm at each call, because every
// Start makes new windows and an action kept from an earlier run would no longer exist.
QAction* OptionItem(int i)
{
    QAction* const items[] = {MainForm->PadTrack,
                              MainForm->CapitalizeFirst,
                              MainForm->CollapseRepeatedImport,
                              MainForm->LowercaseAll,
                              MainForm->CollapseRepeatedRename,
                              MainForm->ConfirmOnRename,
                              MainForm->SaveOnRen,
                              MainForm->IgnoreID3};
    return items[i];
}

// Runs the program's start and close against a settings file in a scratch folder. SetUp creates no
// windows: a test first stores what it needs, then calls Start, which loads it, and Quit, which
// saves. A further Start in the same test then sees what that close left behind.
class MainSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        previousHandler_ = SetDialogHandler([](const DialogRequest& request) { return request.dismissed; });
    }

    // Also cleans up after a test that stopped early with its windows open. After Quit the windows
    // are already gone, so DestroyApplicationForms has to put up with a second call.
    void TearDown() override
    {
        DestroyApplicationForms();
        SetDialogHandler(previousHandler_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // One run of the program: the seven windows, the main one shown.
    void Start()
    {
        CreateApplicationForms();
        MainForm->Show();
        // Position and size are compared right after Start, so the window has to be up on the
        // screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    }

    // Leaves through the menu item because it is the window's close that stores the settings. The
    // windows are destroyed only after that.
    void Quit()
    {
        MainForm->ExitMI->trigger();
        DestroyApplicationForms();
    }

    // Values stored under the program's key before a run.
    static void Store(const std::function<void(TRegistry&)>& write)
    {
        // The registry object ends with this call, so it is gone before Start creates the windows
        // that read the values.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(SettingsKeyPath, true));
        write(registry);
    }

    // Apart from the three switches that are off by default, these values differ from what a first
    // start shows: 900 x 600 against 770 x 565, "$ALBUM" against "$ARTIST-$TITLE", grid lines on
    // against off. A test can so tell a value that was loaded from one that was not reached.
    static void StoreAllValid(TRegistry& r)
    {
        for (const char* name : OptionNames)
            r.WriteBool(QString::fromLatin1(name), false);
        r.WriteBool(QStringLiteral("UseImport"), false);
        r.WriteString(QStringLiteral("ImportCB"), QStringLiteral("$TITLE"));
        r.WriteString(QStringLiteral("RenScheme"), QStringLiteral("$ALBUM"));
        r.WriteInteger(QStringLiteral("WinLeft"), 40);
        r.WriteInteger(QStringLiteral("WinTop"), 30);
        r.WriteInteger(QStringLiteral("WinWidth"), 900);
        r.WriteInteger(QStringLiteral("WinHeight"), 600);
        r.WriteBool(QStringLiteral("ShowGridLines"), true);
    }

private:
    ScratchDir config_;
    QByteArray savedConfig_;
    DialogHandler previousHandler_;
};

TEST_F(MainSettingsTest, EveryValueSurvivesACloseAndTheNextStart)
{
    Start();
    for (int i = 0; i < 8; ++i)
        OptionItem(i)->trigger();  // every switch turned over, as a click does
    // Nothing reaches the registry before the window closes.
    EXPECT_FALSE(QFileInfo::exists(RegistryFilePath()));
    MainForm->UseImport->click();
    MainForm->ImportCB->setEditText(QStringLiteral("$TRACK. $TITLE (typed)"));
    MainForm->RenScheme->setCurrentIndex(3);
    // The text is remembered from the box, so the test does not depend on what the fourth item of
    // the list says.
    const QString renScheme = MainForm->RenScheme->currentText();
    // Moved and resized within the test screen (800 x 600), so that the
    // next start takes the rectangle as it stands.
    MainForm->move(23, 17);
    MainForm->resize(770, 550);
    Quit();

    TRegistry stored;
    ASSERT_TRUE(stored.OpenKey(SettingsKeyPath, false));
    for (int i = 0; i < 8; ++i) {
        const QString name = QString::fromLatin1(OptionNames[i]);
        // The type matters as much as the value: a switch stored as text ends the load at the next
        // start.
        EXPECT_EQ(stored.GetDataType(name), rdInteger) << OptionNames[i];
        // Each switch was turned over once, so one that is on by default must be stored as 0 and
        // one that is off as 1.
        EXPECT_EQ(stored.ReadInteger(name), DefaultOptions[i] ? 0 : 1) << OptionNames[i];
    }
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("UseImport")), 0);
    EXPECT_EQ(stored.ReadString(QStringLiteral("ImportCB")), QStringLiteral("$TRACK. $TITLE (typed)"));
    EXPECT_EQ(stored.ReadString(QStringLiteral("RenScheme")), renScheme);
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("WinLeft")), 23);
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("WinTop")), 17);
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("WinWidth")), 770);
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("WinHeight")), 550);

    Start();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(OptionItem(i)->isChecked(), !DefaultOptions[i]) << OptionNames[i];
    EXPECT_FALSE(MainForm->UseImport->isChecked());
    EXPECT_FALSE(MainForm->ImportCB->isEnabled());  // as unchecking by hand leaves it
    EXPECT_EQ(MainForm->ImportCB->currentText(), QStringLiteral("$TRACK. $TITLE (typed)"));
    EXPECT_EQ(MainForm->RenScheme->currentText(), renScheme);
    // The save-position option is on by design: the stored rectangle is back.
    EXPECT_EQ(MainForm->pos(), QPoint(23, 17));
    EXPECT_EQ(MainForm->size(), QSize(770, 550));
    EXPECT_FALSE(FileListGridLines(MainForm->FileList));
}

TEST_F(MainSettingsTest, FirstStartShowsTheDefaultOptionsAndNoGridLines)
{
    Start();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(OptionItem(i)->isChecked(), DefaultOptions[i]) << OptionNames[i];
    EXPECT_TRUE(MainForm->UseImport->isChecked());
    EXPECT_TRUE(MainForm->ImportCB->isEnabled());
    EXPECT_EQ(MainForm->ImportCB->currentText(), QStringLiteral("$ARTIST-$TITLE"));
    EXPECT_EQ(MainForm->RenScheme->currentText(), QStringLiteral("$ARTIST-$TITLE"));
    // The size of a window that took no stored rectangle. Other tests compare with it to show that
    // the rectangle was not applied.
    EXPECT_EQ(MainForm->size(), QSize(770, 565));
    EXPECT_FALSE(FileListGridLines(MainForm->FileList));
}

TEST_F(MainSettingsTest, TheRectangleIsAlwaysStoredButRestoredOnlyWithTheSavePositionOption)
{
    // The stored rectangle is a valid one, so only the switched-off option can keep the window
    // from taking it.
    Store([](TRegistry& r) {
        StoreAllValid(r);
        r.WriteBool(QStringLiteral("SaveWindowPos"), false);
    });
    Start();
    EXPECT_EQ(MainForm->size(), QSize(770, 565));
    EXPECT_NE(MainForm->pos(), QPoint(40, 30));
    // The rest of the load still runs to its end.
    EXPECT_EQ(MainForm->RenScheme->currentText(), QStringLiteral("$ALBUM"));
    EXPECT_TRUE(FileListGridLines(MainForm->FileList));

    // Even with the option off, the close replaces the stored 40, 30 and 900 x 600 with the
    // rectangle the window has now.
    MainForm->move(200, 150);
    MainForm->resize(780, 570);
    Quit();
    TRegistry stored;
    ASSERT_TRUE(stored.OpenKey(SettingsKeyPath, false));
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("WinLeft")), 200);
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("WinTop")), 150);
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("WinWidth")), 780);
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("WinHeight")), 570);
}

// A rectangle stored on another screen or written by hand: the window comes
// up on the screen there is, no larger than it, its title bar in view.
TEST_F(MainSettingsTest, AStoredRectangleThatDoesNotFitTheScreenIsBroughtOntoIt)
{
    struct Case {
        const char* name;
        int left, top, width, height;
    };
    const int big = 0x7fffffff;
    // Sizes too small must come up to the window's minimum and sizes too large down to the screen.
    // With left and width both 0x7fffffff, their sum does not fit an int, so a right edge cannot
    // simply be added up. A top of 590 on a screen 600 high would leave 10 pixels of the title
    // bar, less than the 20 checked below.
    const Case cases[] = {
        {"all 0", 0, 0, 0, 0},
        {"all -1", -1, -1, -1, -1},
        {"minimised elsewhere (-32000)", -32000, -32000, 800, 500},
        {"all 32767", 32767, 32767, 32767, 32767},
        {"32767 x 32767 in the corner", 0, 0, 32767, 32767},
        {"all 0x7fffffff", big, big, big, big},
        {"all 0x80000000", INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {"beyond the right edge", 5000, 40, 770, 500},
        {"title bar below the bottom edge", 10, 590, 770, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SaveWindowPos is not stored, so the option has its default, on. The switches and schemes
        // are missing too, yet the load gets as far as the grid lines: their absence alone does
        // not end it.
        Store([&c](TRegistry& r) {
            r.WriteInteger(QStringLiteral("WinLeft"), c.left);
            r.WriteInteger(QStringLiteral("WinTop"), c.top);
            r.WriteInteger(QStringLiteral("WinWidth"), c.width);
            r.WriteInteger(QStringLiteral("WinHeight"), c.height);
            r.WriteBool(QStringLiteral("ShowGridLines"), true);
        });
        Start();
        const QRect screen = MainForm->screen()->availableGeometry();
        const QRect frame = MainForm->frameGeometry();
        EXPECT_LE(MainForm->width(), screen.width());
        EXPECT_LE(MainForm->height(), screen.height());
        EXPECT_GE(MainForm->width(), MainForm->minimumWidth());
        EXPECT_GE(MainForm->height(), MainForm->minimumHeight());
        // A title bar's height at the frame's top, across its width, lies on
        // the screen.
        EXPECT_TRUE(screen.contains(QRect(frame.topLeft(), QSize(frame.width(), 20))))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // The rest of the load ran on: the grid lines come after the rectangle.
        EXPECT_TRUE(FileListGridLines(MainForm->FileList));
        Quit();
        // The close has just stored the corrected rectangle. Removing the file lets the next case
        // start from its own values alone.
        QFile::remove(RegistryFilePath());
    }
}

// However many filters are stored, the start opens the settings file once,
// and each window's close replaces it once.
TEST_F(MainSettingsTest, TheStartReadsTheFileOnceAndEachCloseWritesItOnce)
{
    const std::string path = RegistryFilePath().toStdString();
    const std::string folder = QFileInfo(RegistryFilePath()).path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // The file is written by hand in the registry's own text form: a section for each key, dword:
    // before a number and sz: before a text.
    std::string text =
        "[Software\\Orvel Software\\Quillin MP3]\n\"LowercaseAll\"=dword:00000001\n"
        "[Software\\Orvel Software\\Quillin MP3\\Filters]\n";
    // Odd numbers become import filters and even ones rename filters, 200 of each. Number 7, for
    // example, gives "Import7" with the value "7 -> _".
    for (int i = 1; i <= 400; ++i)
        text += "\"" + std::string(i % 2 ? "Import" : "Rename") + std::to_string(i) + "\"=sz:\"" +
                std::to_string(i % 10) + " -> _\"\n";
    WriteFile(path, B(text));
    // Watching begins after the file is written, so the test's own write is not counted.
    FileEvents events(folder, QFileInfo(RegistryFilePath()).fileName().toStdString());
    if (!events.Watching())
        GTEST_SKIP() << "inotify is not available here";

    Start();
    EXPECT_TRUE(MainForm->LowercaseAll->isChecked());
    EXPECT_EQ(FiltersForm->ImportFilterBox->count(), 200);
    EXPECT_EQ(FiltersForm->RenameFilterBox->count(), 200);
    EXPECT_EQ(events.Opens(), 1);
    EXPECT_EQ(events.Replacements(), 0);

    // The filters window stores its list when it closes, which makes the first replacement; the
    // main window's close makes the second. The count of opens stays at 1, so neither save reads
    // the file again.
    FiltersForm->Show();
    FiltersForm->Close();
    EXPECT_EQ(events.Replacements(), 1);
    Quit();
    EXPECT_EQ(events.Replacements(), 2);
    EXPECT_EQ(events.Opens(), 1);
    Start();
    // Shows that the two saves lost no filter, though the main window's close did not itself deal
    // with the list.
    EXPECT_EQ(FiltersForm->ImportFilterBox->count() + FiltersForm->RenameFilterBox->count(), 400);
}

// A settings path the program cannot use: the windows start in their
// default states and the close leaves the path exactly as it was.
TEST_F(MainSettingsTest, AnUnusableSettingsPathGivesTheDefaultsAndIsLeftAlone)
{
    const std::string path = RegistryFilePath().toStdString();
    const QString folder = QFileInfo(RegistryFilePath()).path();
    struct Case {
        const char* name;
        std::function<void()> make;
        bool fifo = false;
    };
    // The last file has the right section but its value is neither quoted nor typed, unlike the
    // form the registry writes, so it must be taken as foreign and not be overwritten.
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, true},
        {"folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
        {"a file written by something else",
         [&] { WriteFile(path, B("[Software\\Orvel Software\\Quillin MP3]\nLowercaseAll=1\n")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        // Only a regular file is read here; reading the FIFO would wait for a writer.
        const Bytes bytes = S_ISREG(before.st_mode) ? ReadFile(path) : Bytes();
        {
            // Opening a FIFO for reading normally waits until something opens it for writing, so a
            // start that did this would hang. The guard exists for the FIFO case alone and ends
            // with this block, before the path is examined again.
            std::optional<FifoGuard> guard;
            if (c.fifo)
                guard.emplace(path);
            Start();
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(OptionItem(i)->isChecked(), DefaultOptions[i]) << OptionNames[i];
            EXPECT_EQ(MainForm->size(), QSize(770, 565));
            // Changes a switch so that the close has something new to store; the filters window is
            // closed as well because it saves on its own.
            MainForm->LowercaseAll->trigger();
            FiltersForm->Show();
            FiltersForm->Close();
            Quit();
            if (guard) {
                EXPECT_FALSE(guard->ReaderWaited()) << "the start waited on the FIFO";
            }
        }
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // A save that put a new file in the old one's place would leave a different inode, even if
        // the content were the same.
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(ReadFile(path), bytes);
        }
        // Hidden and System bring in dot files and the FIFO itself, so a temporary file or a
        // backup left beside the path would show up.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(RegistryFilePath()).fileName()});
    }
}

TEST_F(MainSettingsTest, ABadOrMissingValueEndsTheLoadWhereItStands)
{
    struct Case {
        const char* name;
        std::function<void(TRegistry&)> spoil;
        int optionsApplied;  // switches before the fault, in load order
        bool useImportApplied;
        bool schemesApplied;
    };
    // The faults lie ever later in the load. LowercaseAll as text stops it after three switches; a
    // numeric ImportCB stops it before RenScheme is read; a bad width or a missing height comes
    // after both schemes and costs only the rectangle and the grid lines.
    const Case cases[] = {
        {"switch stored as text",
         [](TRegistry& r) { r.WriteString(QStringLiteral("LowercaseAll"), QStringLiteral("1")); }, 3, false, false},
        {"scheme stored as number", [](TRegistry& r) { r.WriteInteger(QStringLiteral("ImportCB"), 2); }, 8, true,
         false},
        {"width stored as text", [](TRegistry& r) { r.WriteString(QStringLiteral("WinWidth"), QStringLiteral("900")); },
         8, true, true},
        {"height missing", [](TRegistry& r) { r.DeleteValue(QStringLiteral("WinHeight")); }, 8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store([&c](TRegistry& r) {
            StoreAllValid(r);
            // Runs after the valid values are stored, so that it replaces or deletes exactly one
            // of them.
            c.spoil(r);
        });
        Start();
        // The stored switches are false, so one that was reached is off and the others show their
        // defaults. In the first case this tells from index 4 on, where the default is on;
        // LowercaseAll itself is off either way.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(OptionItem(i)->isChecked(), i < c.optionsApplied ? false : DefaultOptions[i]) << OptionNames[i];
        EXPECT_EQ(MainForm->UseImport->isChecked(), !c.useImportApplied);
        EXPECT_EQ(MainForm->RenScheme->currentText(),
                  c.schemesApplied ? QStringLiteral("$ALBUM") : QStringLiteral("$ARTIST-$TITLE"));
        // The rectangle is applied only once all four values are read, and
        // the grid lines come after it.
        EXPECT_EQ(MainForm->size(), QSize(770, 565));
        EXPECT_FALSE(FileListGridLines(MainForm->FileList));
        DestroyApplicationForms();
        // Without this, values from this case would still be in the file when the next one starts.
        QFile::remove(RegistryFilePath());
    }
}

}  // namespace
