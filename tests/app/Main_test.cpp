// The main window's start-up, first showing, commands, option switches,
// dropped files and closing.
#include "Main.h"

#include "About.h"
#include "Bffolder.h"
#include "Dialogs.h"
#include "DropFiles.h"
#include "Fileinfo.h"
#include "Filters.h"
#include "Loading.h"
#include "Options.h"
#include "Picker.h"
#include "Shell.h"
#include "SysUtils.h"
#include "TestFiles.h"

#include "ID3_Tag.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Every test runs with its own settings folder, with no answer to a box it
// did not expect, and with the seven windows made as the program makes them.
class MainFormTest : public ::testing::Test {
protected:
    // Swaps the process-wide settings path, dialog handler and URL opener for ones the fixture
    // controls, keeping each old value for TearDown. No window is made here: tests call StartUp,
    // CreateApplicationForms or build their own form subclass, and whichever they choose already
    // runs under these replacements.
    void SetUp() override
    {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        // Must come before any form exists, so that code looking up the settings folder through
        // this variable finds the scratch folder instead of the user's own settings.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        SetApplicationTitle(QStringLiteral("Quillin' MP3"));
        // Answers at once with the request's own dismissed result, so a box raised by a test is
        // noted by its text and does not wait for a user. A test that expects silence checks that
        // boxes is empty.
        previousHandler_ = SetDialogHandler([this](const DialogRequest& request) {
            boxes << request.text;
            return request.dismissed;
        });
        // Returns true to report the page as opened while only noting the URL, so no browser
        // starts during a run.
        previousOpener_ = SetUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }

    // The windows go first, while the scratch settings folder and the recording handlers are still
    // in force. The handlers must then be put back, because the lambdas capture this fixture and
    // would otherwise outlive it.
    void TearDown() override
    {
        DestroyApplicationForms();
        SetDialogHandler(previousHandler_);
        SetUrlOpener(previousOpener_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // Kept apart from SetUp because some tests check the windows before they are shown or put a
    // subclass in place of MainForm. An ASSERT that fails here leaves only this method, not the
    // test that called it.
    void StartUp()
    {
        CreateApplicationForms();
        MainForm->Show();
        // Waits until the window system has really exposed the window, since sizes, positions and
        // key events are not dependable right after Show.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    }

    // Runs `step` inside the modal loop that the next call opens.
    static void WhenModal(std::function<void()> step) { QTimer::singleShot(0, step); }

    // Texts of the boxes raised so far, in order; the captions and buttons are not kept.
    QStringList boxes;
    QList<QUrl> opened;

private:
    // Owns the folder that XDG_CONFIG_HOME names during the test. As a member it lasts until after
    // TearDown, so the windows are destroyed while the folder is still there.
    ScratchDir config_;
    QByteArray savedConfig_;
    DialogHandler previousHandler_;
    UrlOpener previousOpener_;
};

// Calls CreateApplicationForms directly, without Show, because it also checks that creation alone
// leaves each of the seven windows hidden.
TEST_F(MainFormTest, StartUpMakesTheSevenWindowsInOrderWithTheirCaptionsAndSizes)
{
    QList<TForm*> order;
    // The callback receives each form as it is made, which gives the real creation order; the
    // global pointers alone could not show it.
    CreateApplicationForms([&order](TForm* form) { order << form; });

    // Read only after creation, when the globals are filled. Comparing pointers ties each step of
    // the order to its global variable.
    const QList<TForm*> expected = {MainForm,  FileInfoForm, FiltersForm, LoadingForm,
                                    AboutForm, PickerForm,   OptionsForm};
    ASSERT_EQ(order, expected);
    // The comparison above would also pass if a global and its recorded entry were both null, so
    // null is ruled out separately.
    for (TForm* form : order)
        EXPECT_NE(form, nullptr);

    struct FreshWindow {
        TForm* form;
        const char* caption;
        QSize size;
    };
    const FreshWindow windows[] = {
        {MainForm, "Quillin' MP3   by Orvel Software", QSize(770, 565)},
        {FileInfoForm, "File Info", QSize(415, 290)},
        {FiltersForm, "Filter Setup", QSize(441, 250)},
        {LoadingForm, "Please Wait...", QSize(203, 110)},
        {AboutForm, "About", QSize(430, 241)},
        {PickerForm, "Select Files", QSize(770, 565)},
        {OptionsForm, "Options", QSize(592, 416)},
    };
    for (const FreshWindow& w : windows) {
        EXPECT_EQ(w.form->windowTitle(), QString::fromUtf8(w.caption));
        EXPECT_EQ(w.form->size(), w.size) << w.caption;
        EXPECT_FALSE(w.form->isVisible()) << w.caption;
    }
    // The starting size of 770 by 565 lies above this minimum, so the window can shrink by 10
    // pixels in width and 135 in height.
    EXPECT_EQ(MainForm->minimumSize(), QSize(760, 430));
    // Down to that minimum every control keeps the room it needs.
    const QSize needed = MainForm->MainLayout->totalMinimumSize();
    EXPECT_LE(needed.width(), 760);
    EXPECT_LE(needed.height(), 430);
}

TEST_F(MainFormTest, FirstStartShowsNoFileLoadedAndTheDefaultControls)
{
    StartUp();

    EXPECT_EQ(MainForm->size(), QSize(770, 565));
    EXPECT_EQ(MainForm->RenScheme->currentText(), QStringLiteral("$ARTIST-$TITLE"));
    EXPECT_EQ(MainForm->ImportCB->currentText(), QStringLiteral("$ARTIST-$TITLE"));
    EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("No File Loaded!"));
    EXPECT_TRUE(MainForm->FileLoaded->isReadOnly());
    // The casts give the braced list one element type, which the range-based loop needs when the
    // pointers are of different widget classes.
    for (QWidget* button : {static_cast<QWidget*>(MainForm->SaveBtn), static_cast<QWidget*>(MainForm->DeleteBtn),
                            static_cast<QWidget*>(MainForm->RenameBtn), static_cast<QWidget*>(MainForm->DeleteID3v1Btn),
                            static_cast<QWidget*>(MainForm->DeleteID3v2Btn)})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    // Pixmaps have no comparison by content, so they are turned into images, which compare pixel
    // by pixel.
    const QImage absent = MainForm->ImageList[tgTagAbsent].toImage();
    ASSERT_FALSE(absent.isNull());
    // Without this difference the two checks below would prove nothing: a label showing the
    // "present" picture would pass as well.
    EXPECT_NE(absent, MainForm->ImageList[tgTagPresent].toImage());
    EXPECT_EQ(MainForm->hasID3v1Bmp->pixmap().toImage(), absent);
    EXPECT_EQ(MainForm->hasID3v2Bmp->pixmap().toImage(), absent);
    for (int image : {tgBothTags, tgNoTags, tgV1Only, tgV2Only})
        EXPECT_EQ(MainForm->ImageList[image].size(), QSize(16, 16));

    EXPECT_TRUE(MainForm->ID3v1CB->isChecked());
    EXPECT_TRUE(MainForm->ID3v2CB->isChecked());
    EXPECT_TRUE(MainForm->UseImport->isChecked());
    // An index of -1 means that no item is chosen, which differs from choosing the empty item at
    // index 0.
    EXPECT_EQ(MainForm->Genre->currentIndex(), -1);
    EXPECT_FALSE(MainForm->SaveBtn->isDefault());  // Enter saves nothing
    EXPECT_FALSE(MainForm->DebugBtn->isVisible());
    EXPECT_TRUE(MainForm->acceptDrops());

    EXPECT_NE(MainForm->TagFile, nullptr);
    EXPECT_NE(MainForm->FolderBrowser, nullptr);
    EXPECT_TRUE(MainForm->FolderBrowser->Options().Contains(bffStatusText));
    EXPECT_TRUE(MainForm->FolderBrowser->Options().Contains(bffNewDialogStyle));
    EXPECT_TRUE(MainForm->FolderBrowser->Options().Contains(bffUsageHint));
    // Rows and columns count from 0, so -1 stands for no current file and, in the next check, for
    // a list that is not sorted yet.
    EXPECT_EQ(MainForm->CurrentItem, -1);
    EXPECT_EQ(MainForm->SortColumn, -1);
    // At the start each role maps to the column of the same number: role 3 is found in column 3,
    // and so on.
    for (int role = 0; role < FileColumnCount; ++role)
        EXPECT_EQ(MainForm->ColumnMap[role], role);
    // The closing slash is a rule other code builds on: a file name is appended to AppDir
    // directly, as the next check does with the program's own name.
    EXPECT_TRUE(MainForm->AppDir.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo::exists(MainForm->AppDir + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));

    // The hidden diagnostic window stands right of the main window.
    ASSERT_NE(MainForm->DebugForm, nullptr);
    ASSERT_NE(MainForm->DebugMemo, nullptr);
    EXPECT_EQ(MainForm->DebugForm->windowTitle(), QStringLiteral("Debug Window"));
    EXPECT_FALSE(MainForm->DebugForm->isVisible());
    EXPECT_EQ(MainForm->DebugForm->width(), 500);
    const QRect frame = MainForm->frameGeometry();
    // left() plus width() is the first pixel beyond the frame, as QRect::right() is one less. With
    // a frame at x = 100 and 770 wide, the diagnostic window stands at 100 + 770 + 10 = 880. The
    // frame geometry is used so that the window borders count too.
    EXPECT_EQ(MainForm->DebugForm->x(), frame.left() + frame.width() + 10);

    // The old text shows that a click replaces the memo's contents: a handler that appended its
    // line of 30 dashes would leave "old lines" in front.
    MainForm->DebugMemo->setPlainText(QStringLiteral("old lines"));
    MainForm->DebugBtnClick(MainForm->DebugBtn);
    EXPECT_EQ(MainForm->DebugMemo->toPlainText(), QString(30, QLatin1Char('-')));
}

TEST_F(MainFormTest, FileListHasItsElevenColumnsWithTheLastFourHidden)
{
    StartUp();
    struct Column {
        const char* caption;
        Qt::Alignment alignment;
        int width;
    };
    // Rows stand in column order, and the index into this table is the column number. A width of 0
    // marks a hidden column, because the header reports a section size of 0 for a hidden section.
    const Column columns[] = {
        {"File", Qt::AlignLeft, 350},    {"v1", Qt::AlignHCenter, 25},        {"v2", Qt::AlignHCenter, 25},
        {"Title", Qt::AlignLeft, 150},   {"Bitrate", Qt::AlignLeft, 50},      {"Size", Qt::AlignRight, 75},
        {"Length", Qt::AlignRight, 50},  {"Modified", Qt::AlignLeft, 0},      {"Modified TS", Qt::AlignLeft, 0},
        {"Directory", Qt::AlignLeft, 0}, {"Original Name", Qt::AlignLeft, 0},
    };
    const QAbstractItemModel* list = MainForm->FileList->model();
    // An ASSERT, since the loop below indexes both the model and the table up to 10.
    ASSERT_EQ(list->columnCount(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(list->headerData(i, Qt::Horizontal).toString(), QString::fromLatin1(columns[i].caption));
        // Tests for a shared bit instead of equality, so a column that also carries a vertical
        // flag such as AlignVCenter still passes.
        EXPECT_TRUE(Qt::Alignment(list->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
                    columns[i].alignment)
            << columns[i].caption;
        EXPECT_EQ(MainForm->FileList->header()->sectionSize(i), columns[i].width) << columns[i].caption;
    }
    EXPECT_EQ(MainForm->FileList->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(MainForm->FileList->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(MainForm->FileList->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(MainForm->FileList->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(MainFormTest, PanelFieldsCarryTheirLimitsAndPresets)
{
    StartUp();
    struct Limit {
        QLineEdit* edit;
        int maxLength;
    };
    // The editable combo boxes have no limit of their own to check, so their inner line edits are
    // listed. That is also why the failure message names the parent object.
    const Limit limits[] = {
        {MainForm->Title, 30},
        {MainForm->Artist, 30},
        {MainForm->Album, 30},
        {MainForm->Comment, 30},
        {MainForm->Track, 2},
        {MainForm->TrackV2, 5},
        {MainForm->Year->lineEdit(), 4},
        {MainForm->YearV2->lineEdit(), 4},
        {MainForm->ImportCB->lineEdit(), 100},
    };
    for (const Limit& l : limits) {
        // The limit bounds what the user types (the program's own texts may be longer).
        l.edit->clear();
        // Types one character more than allowed through key events, since setText and typing go
        // different ways. Track, with a limit of 2, gets "111" and must hold "11".
        QTest::keyClicks(l.edit, QString(l.maxLength + 1, QLatin1Char('1')));
        EXPECT_EQ(l.edit->text().size(), l.maxLength) << l.edit->parent()->objectName().toStdString();
    }
    EXPECT_GT(MainForm->TitleV2->maxLength(), 1024);  // the ID3v2 texts are not cut by the field

    // Collects the item texts in their order, so that whole lists can be compared at once and a
    // mismatch prints both.
    auto items = [](QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    for (QComboBox* year : {MainForm->Year, MainForm->YearV2}) {
        const QStringList years = items(year);
        // 55 years from 1950 to 2004 plus 14 patterns make 69. The year 1950 + n stands at index
        // n, so 2004 is at 54 and the patterns start at 55. Adding a year shifts all three
        // numbers.
        ASSERT_EQ(years.size(), 69);
        EXPECT_EQ(years.first(), QStringLiteral("1950"));
        EXPECT_EQ(years[54], QStringLiteral("2004"));
        EXPECT_EQ(years.mid(55), (QStringList{"19__", "195_", "196_", "197_", "198_", "199_", "200_", "19xx", "195x",
                                              "196x", "197x", "198x", "199x", "200x"}));
        EXPECT_TRUE(year->isEditable());
    }
    // The genre lists hold the empty item and each name of the engine's table
    // once, so that choosing by name can always find a genre's item.
    for (QComboBox* genre : {MainForm->Genre, MainForm->GenreV2}) {
        const QStringList genres = items(genre);
        // The empty item and 148 names. The count alone would let a doubled name hide a lost one,
        // which is why the loop below looks for each table entry exactly once.
        ASSERT_EQ(genres.size(), 149);
        EXPECT_EQ(genres.first(), QString());
        EXPECT_EQ(genres[1], QStringLiteral("A Capella"));
        EXPECT_EQ(genres.last(), QStringLiteral("Vocal"));
        for (int n = 0; n < GenreCount; ++n)
            EXPECT_EQ(genres.count(QString::fromLatin1(GenreTable[n])), 1) << GenreTable[n];
    }
    // The two genre boxes differ on purpose in the check: the first takes only listed names, the
    // V2 one also accepts text the user types.
    EXPECT_FALSE(MainForm->Genre->isEditable());
    EXPECT_TRUE(MainForm->GenreV2->isEditable());

    const QStringList schemes = {"$TITLE",
                                 "$ARTIST-$TITLE",
                                 "$ALBUM-$TITLE",
                                 "$ALBUM-$TRACK-$TITLE",
                                 "$ALBUM-$TRACK-$ARTIST-$TITLE",
                                 "$ARTIST-$TRACK-$TITLE",
                                 "$ARTIST-$ALBUM-$TRACK-$TITLE",
                                 "$TRACK-$TITLE",
                                 "$TRACK-$ALBUM-$TITLE",
                                 "$TRACK-$ARTIST-$TITLE"};
    // Both boxes must offer the same schemes in the same order, so a scheme added to one has to be
    // added to the other and to this list.
    EXPECT_EQ(items(MainForm->ImportCB), schemes);
    EXPECT_EQ(items(MainForm->RenScheme), schemes);

    // The apply-to-all buttons: caption, the field they apply, and their hint.
    struct Ata {
        QPushButton* button;
        int tag;
        const char* word;
    };
    // The numbers run on without a gap, 1 to 7 for the first group and 8 to 19 for the V2 fields.
    // The same word can occur in both groups, as "Title" does for 1 and 8, so only the number
    // tells the two buttons apart.
    const Ata buttons[] = {
        {MainForm->TitleATA, 1, "Title"},
        {MainForm->ArtistATA, 2, "Artist"},
        {MainForm->AlbumATA, 3, "Album"},
        {MainForm->TrackATA, 4, "Track"},
        {MainForm->CommentATA, 5, "Comment"},
        {MainForm->YearATA, 6, "Year"},
        {MainForm->GenreATA, 7, "Genre"},
        {MainForm->TitleV2ATA, 8, "Title"},
        {MainForm->ArtistV2ATA, 9, "Artist"},
        {MainForm->AlbumV2ATA, 10, "Album"},
        {MainForm->TrackV2ATA, 11, "Track"},
        {MainForm->ComposerV2ATA, 12, "Composer"},
        {MainForm->OrgArtistV2ATA, 13, "Original Artist"},
        {MainForm->CopyrightV2ATA, 14, "Copyright"},
        {MainForm->URLV2ATA, 15, "URL"},
        {MainForm->EncodedByV2ATA, 16, "Encoded By"},
        {MainForm->CommentV2ATA, 17, "Comment"},
        {MainForm->YearV2ATA, 18, "Year"},
        {MainForm->GenreV2ATA, 19, "Genre"},
    };
    for (const Ata& a : buttons) {
        EXPECT_EQ(a.button->text(), QStringLiteral("ATA"));
        // The number is a dynamic property on the button; a misspelt or unset property would
        // convert to 0, which no row uses.
        EXPECT_EQ(a.button->property("tag").toInt(), a.tag);
        EXPECT_EQ(a.button->toolTip(),
                  QStringLiteral("Apply Current %1 to All Selected MP3s").arg(QString::fromLatin1(a.word)));
    }
    // These numbers belong to a separate series from the apply-to-all buttons: 1 and 2 here stand
    // for the ID3v1 and ID3v2 delete buttons.
    EXPECT_EQ(MainForm->DeleteID3v1Btn->property("tag").toInt(), 1);
    EXPECT_EQ(MainForm->DeleteID3v2Btn->property("tag").toInt(), 2);
}

TEST_F(MainFormTest, MenusToolBarAndContextMenuHaveTheirCaptionsShortCutsAndHints)
{
    StartUp();
    struct Item {
        QAction* item;
        const char* caption;
        const char* shortcut;
    };
    // The ampersands belong to the compared text: they mark the letter used with Alt, so moving
    // one changes the keyboard access and fails the test. PlayMP3MI and PlayMP3 share a caption
    // but are separate actions, and just the first is listed with Ctrl+P.
    const Item items[] = {
        {MainForm->AddFilesMI, "Add &Files ...", ""},
        {MainForm->AddDirectoryMI, "Add &Directory ...", "Ctrl+O"},
        {MainForm->ExitMI, "E&xit", "Ctrl+Q"},
        {MainForm->RefreshTagsMI, "Refresh tags from disk", "F5"},
        {MainForm->ClearMP3MI, "Clear MP3 List", "Ctrl+Del"},
        {MainForm->PlayMP3MI, "&Play MP3", "Ctrl+P"},
        {MainForm->FileInfoMI, "File &Info", "Ctrl+I"},
        {MainForm->UndoRenameMI, "Undo &Rename", "Ctrl+Z"},
        {MainForm->FiltersMI, "&Filter Setup", "Ctrl+F"},
        {MainForm->OptionsMI, "&Options", ""},
        {MainForm->ContentsMI, "&Contents", "F1"},
        {MainForm->AboutMI, "&About", "F10"},
        {MainForm->PlayMP3, "&Play MP3", ""},
        {MainForm->WriteID3v1, "Write ID3v&1 tags to a file", ""},
        {MainForm->WriteID3v2, "Write ID3v&2 tags to a file", ""},
        {MainForm->CreateID3v1, "Create ID3v1 from ID3v2", ""},
        {MainForm->CreateID3v2, "Create ID3v2 from ID3v1", ""},
    };
    for (const Item& i : items) {
        EXPECT_EQ(i.item->text(), QString::fromLatin1(i.caption));
        // Compares parsed key sequences, not strings, so the spelling of a shortcut in the program
        // does not matter as long as it means the same keys.
        EXPECT_EQ(i.item->shortcut(), QKeySequence(QString::fromLatin1(i.shortcut))) << i.caption;
    }
    EXPECT_EQ(MainForm->WriteID3v1->property("tag").toInt(), 1);
    EXPECT_EQ(MainForm->WriteID3v2->property("tag").toInt(), 2);
    EXPECT_EQ(MainForm->CreateID3v1->property("tag").toInt(), 1);
    EXPECT_EQ(MainForm->CreateID3v2->property("tag").toInt(), 2);

    QStringList menus;
    // The top-level entries are the menus' own actions, so their texts are the titles in the bar,
    // read from left to right.
    for (QAction* menu : MainForm->MainMenu->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Tools", "&Help"}));
    // Separators stand before Exit, Filter Setup and About.
    const QList<QAction*> tools = MainForm->ToolsMenu->actions();
    // Separators count as actions: three items, the separator at index 3, then Filter Setup at 4
    // and one more item.
    ASSERT_EQ(tools.size(), 6);
    EXPECT_TRUE(tools[3]->isSeparator());
    EXPECT_EQ(tools[4], MainForm->FiltersMI);

    // The tool bar, left to right.
    const QList<QToolButton*> toolBar = {MainForm->AddFileBtn,  MainForm->AddDirectoryBtn, MainForm->OptionsBtn,
                                         MainForm->FiltersBtn,  MainForm->ClearMP3Btn,     MainForm->PlayMP3Btn,
                                         MainForm->FileInfoBtn, MainForm->UndoRenameBtn,   MainForm->ToolButton3,
                                         MainForm->ExitBtn};
    const QStringList hints = {"Add Files ...", "Add Directory ...", "Options (click arrow for quick options)",
                               "Filter Setup",  "Clear MP3 list",    "Play MP3",
                               "File Info",     "Undo Rename",       "Help",
                               "Exit"};
    // The buttons and hints are paired by index, so both lists have to change together when a
    // button is added or moved.
    for (int i = 0; i < toolBar.size(); ++i) {
        EXPECT_EQ(toolBar[i]->toolTip(), hints[i]);
        EXPECT_FALSE(toolBar[i]->icon().isNull()) << hints[i].toStdString();
        EXPECT_GE(toolBar[i]->width(), 39);
        EXPECT_GE(toolBar[i]->height(), 38);
        // The first button has no left neighbour. For the others a strictly growing x proves the
        // order on screen, which the order of the pointers in the list would not.
        if (i > 0) {
            EXPECT_LT(toolBar[i - 1]->x(), toolBar[i]->x());
        }
    }
    // In this mode the arrow opens the menu while the button itself still gives a normal click,
    // which the hint text promises and the test of the modal windows relies on.
    EXPECT_EQ(MainForm->OptionsBtn->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(MainForm->OptionsBtn->menu(), MainForm->OptionsMenu);
}

TEST_F(MainFormTest, OptionItemsStartWithTheirDefaultsAndTurnOverOnEachClick)
{
    StartUp();
    struct Option {
        QAction* item;
        const char* caption;
        bool checked;
    };
    const Option options[] = {
        {MainForm->PadTrack, "On load, pad track number with zeros", true},
        {MainForm->CapitalizeFirst, "On import, capitalize first letter(s)", true},
        {MainForm->CollapseRepeatedImport, "On import, collapse repeated spaces/underscores to a single character",
         true},
        {MainForm->LowercaseAll, "On import, lower case all letter(s)", false},
        {MainForm->CollapseRepeatedRename, "On rename, collapse repeated spaces/underscores to a single character",
         true},
        {MainForm->ConfirmOnRename, "On rename, confirm new filename", false},
        {MainForm->SaveOnRen, "On rename, save edited ID3 tag", true},
        {MainForm->IgnoreID3, "On r&ename/save, ignore ID3 tag (use import scheme)", false},
    };
    // Separators are left out so that index i in this list meets row i of the table, wherever the
    // menu draws its lines.
    QList<QAction*> inMenu;
    for (QAction* a : MainForm->OptionsMenu->actions())
        if (!a->isSeparator())
            inMenu << a;
    // Stops the test before the loop could read past the end of a shorter menu.
    ASSERT_EQ(inMenu.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const Option& o = options[i];
        EXPECT_EQ(inMenu[i], o.item);
        EXPECT_EQ(o.item->text(), QString::fromLatin1(o.caption));
        EXPECT_EQ(o.item->isChecked(), o.checked) << o.caption;
        // trigger() acts like a click by the user. The first turns the item over and the second
        // brings it back, so each row is checked with the others in their default state.
        o.item->trigger();
        EXPECT_EQ(o.item->isChecked(), !o.checked) << o.caption;
        o.item->trigger();
        EXPECT_EQ(o.item->isChecked(), o.checked) << o.caption;
    }
    // Only this one item turned over, the others kept their state.
    MainForm->LowercaseAll->trigger();
    EXPECT_TRUE(MainForm->LowercaseAll->isChecked());
    EXPECT_TRUE(MainForm->CapitalizeFirst->isChecked());
}

TEST_F(MainFormTest, AboutShowsTheVersionAndDateOnEveryOpening)
{
    StartUp();
    // Built from the form's own fields, so a new version needs no change here. The pattern below
    // checks only the shape: "1.2.3 (March 4, 2005)" passes, while "1.2 (March 4, 2005)" lacks the
    // third number and fails.
    const QString expected = MainForm->VersionString + QStringLiteral(" (") + MainForm->VersionDate +
                             QStringLiteral(")");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+ \\([A-Z][a-z]+ \\d{1,2}, \\d{4}\\)$"))
                    .match(expected)
                    .hasMatch())
        << expected.toStdString();
    // Until the first opening the label still holds its placeholder, so the text seen later must
    // have been set by AboutMIClick.
    EXPECT_EQ(AboutForm->VersionTxt->text(), QStringLiteral("VERSIONNUM (VERSIONDATE)"));

    // The second round starts from "stale", written at the end of the first. A handler that filled
    // the label only once would show that text again and fail.
    for (int opening = 0; opening < 2; ++opening) {
        QString shown;
        bool modal = false;
        // Has to be queued before AboutMIClick, which returns only when the window closes. The
        // zero timer fires inside that window's own loop, reads what is shown and then presses the
        // button; without the press the call would not come back.
        WhenModal([&] {
            shown = AboutForm->VersionTxt->text();
            modal = AboutForm->IsShowingModal() && AboutForm->isVisible();
            AboutForm->Button1->click();
        });
        MainForm->AboutMIClick(MainForm->AboutMI);
        EXPECT_TRUE(modal);
        EXPECT_EQ(shown, expected);
        // The result can still be read after the window has closed, and shows that the button
        // ended the loop and not some other way of closing.
        EXPECT_EQ(AboutForm->ModalResult(), mrOk);
        EXPECT_FALSE(AboutForm->isVisible());
        AboutForm->VersionTxt->setText(QStringLiteral("stale"));
    }
}

TEST_F(MainFormTest, FiltersAndOptionsOpenModallyFromTheMenuAndTheToolBar)
{
    StartUp();
    struct Way {
        const char* name;
        std::function<void()> run;
        TForm* window;
    };
    // Built after StartUp, because each row copies the window pointer at that moment. The lambdas
    // read MainForm only when they run.
    const Way ways[] = {
        {"Filter Setup item", [] { MainForm->FiltersMI->trigger(); }, FiltersForm},
        {"Filter Setup button", [] { MainForm->FiltersBtn->click(); }, FiltersForm},
        {"Options item", [] { MainForm->OptionsMI->trigger(); }, OptionsForm},
        {"Options button", [] { MainForm->OptionsBtn->click(); }, OptionsForm},
    };
    for (const Way& way : ways) {
        // Starts as false in each round, so a way that opens nothing, or opens the window without
        // a modal loop, is reported by name.
        bool modal = false;
        WhenModal([&] {
            modal = way.window->IsShowingModal() && way.window->isVisible();
            // Closing the window ends its modal loop and lets way.run() return; both checks after
            // it depend on that.
            way.window->Close();
        });
        way.run();
        EXPECT_TRUE(modal) << way.name;
        EXPECT_FALSE(way.window->isVisible()) << way.name;
    }
}

TEST_F(MainFormTest, HelpOpensThePageBesideTheProgramAndSaysNothingWhenItIsMissing)
{
    StartUp();
    // An empty folder takes the program's place, so the result does not depend on whether a help
    // page lies beside the test program.
    ScratchDir program;
    MainForm->AppDir = QString::fromStdString(program.Path()) + QLatin1Char('/');

    // Covers the menu handler and the tool bar button with the page missing: neither may open a
    // URL or raise a box.
    MainForm->ContentsMIClick(MainForm->ContentsMI);  // no page yet
    MainForm->ToolButton3->click();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());

    ASSERT_EQ(::mkdir(program.File("Help").c_str(), 0755), 0);
    WriteFile(program.File("Help/index.htm"), B(std::string("<html></html>")));
    // The same button works now without a restart, so the page is looked for on each click and not
    // just once at start-up. The size of 1 also proves that the two earlier clicks left nothing
    // behind.
    MainForm->ToolButton3->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(program.File("Help/index.htm"))));
    EXPECT_TRUE(boxes.isEmpty());
}

// Records what reaches the drop handler, as the loading window will read it.
class DropRecordingMainForm : public TMainForm {
public:
    // Replaces the normal handling without calling the base class, so the made-up paths under
    // /music are only noted and never loaded.
    void WMDropFiles(TWMDropFiles& Message) override
    {
        ++drops;
        messages << Message.Msg;
        // With this special index the call returns the number of paths instead of fetching one;
        // the loop then asks for them one at a time.
        const unsigned count = DragQueryFileA(Message.Drop, DRAG_QUERY_COUNT);
        for (unsigned i = 0; i < count; ++i) {
            QString path;
            DragQueryFileA(Message.Drop, i, &path);
            paths << path;
        }
        // Releases the drop, so the paths must have been copied out before this call.
        DragFinish(Message.Drop);
    }
    int drops = 0;
    QList<unsigned> messages;
    QStringList paths;
};

TEST_F(MainFormTest, FilesDroppedOnTheWindowReachTheDropHandler)
{
    // StartUp is not used, as it would make an ordinary main form. The drop events are sent to
    // this subclass, whose override does the recording.
    auto* form = new DropRecordingMainForm;
    MainForm = form;
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    // Plays a drag in the order Qt delivers it, first the enter event and then the drop, both
    // carrying the same data. It returns whether the enter was accepted, which decides if a real
    // drag may drop here at all.
    auto drop = [form](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        // A point inside the file list, converted to window coordinates because the events are
        // sent to the form.
        const QPoint at = form->FileList->mapTo(form, QPoint(20, 20));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form, &dropped);
        return enter.isAccepted();
    };

    // Mixes files, a folder and a web address. The three local paths must arrive in their order,
    // with the folder not opened and the upper-case ending kept, while the web address drops out.
    EXPECT_TRUE(
        drop({QUrl::fromLocalFile(QStringLiteral("/music/One.mp3")), QUrl::fromLocalFile(QStringLiteral("/music/sub")),
              QUrl(QStringLiteral("https://example.org/remote.mp3")),
              QUrl::fromLocalFile(QStringLiteral("/music/Two.MP3"))}));
    // One drop gives one message, however many paths it carries.
    EXPECT_EQ(form->drops, 1);
    EXPECT_EQ(form->messages, QList<unsigned>{WM_DROPFILES});
    EXPECT_EQ(form->paths, (QStringList{"/music/One.mp3", "/music/sub", "/music/Two.MP3"}));

    // Nothing local in it: no drop reaches the handler.
    drop({QUrl(QStringLiteral("https://example.org/remote.mp3"))});
    EXPECT_EQ(form->drops, 1);
}

// Counts the settings writes, and looks at what a handler still finds when
// the settings are written.
class CloseRecordingMainForm : public TMainForm {
public:
    // Notes the state at the moment of the call and writes nothing. The checks cannot wait until
    // the close is over, because the debug window is gone by then.
    void SaveSettings() override
    {
        ++saves;
        // PickerForm may be null, and that counts as kept; if it exists, its SelectedDirs must
        // still be there.
        keptForHandlers = TagFile != nullptr && FolderBrowser != nullptr &&
                          (!PickerForm || PickerForm->SelectedDirs != nullptr);
        debugWindowStillThere = DebugForm != nullptr;
    }
    int saves = 0;
    bool keptForHandlers = false;
    bool debugWindowStillThere = false;
};

TEST_F(MainFormTest, EveryWayOfClosingRunsFormCloseOnce)
{
    struct Way {
        const char* name;
        std::function<void(TMainForm*)> close;
    };
    const Way ways[] = {
        {"Exit item", [](TMainForm* f) { f->ExitMI->trigger(); }},
        {"Exit button", [](TMainForm* f) { f->ExitBtn->click(); }},
        {"Ctrl+Q", [](TMainForm* f) { QTest::keyClick(f->FileList, Qt::Key_Q, Qt::ControlModifier); }},
        {"close box", [](TMainForm* f) { f->close(); }},
        {"system menu", [](TMainForm* f) { f->windowHandle()->close(); }},
    };
    // Made once and shared by all rounds, while each round gets a new main form. Its SelectedDirs
    // is filled again each time, so the later size of 1 shows that closing left the list alone.
    PickerForm = new TPickerForm;
    for (const Way& way : ways) {
        auto* form = new CloseRecordingMainForm;
        MainForm = form;
        *PickerForm->SelectedDirs = QStringList{QStringLiteral("/music/")};
        form->Show();
        // Waits for the active window, not merely an exposed one: Qt delivers a shortcut such as
        // Ctrl+Q only in the window that has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form)) << way.name;
        // A QPointer turns null when its object is deleted. It tells a window that was destroyed
        // from one whose pointer in the form was merely cleared.
        QPointer<TForm> debugWindow = form->DebugForm;

        // Esc closes the secondary windows, never the main one.
        QTest::keyClick(form->FileList, Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible()) << way.name;
        // Esc must not save either; a write here would spoil the count of one expected after the
        // close.
        EXPECT_EQ(form->saves, 0) << way.name;

        way.close(form);
        EXPECT_FALSE(form->isVisible()) << way.name;
        EXPECT_EQ(form->saves, 1) << way.name;
        // What a handler waiting below the close may still use stays until
        // the window is destroyed; the debug window goes now.
        EXPECT_TRUE(form->keptForHandlers) << way.name;
        // Together with the null checks below this fixes the order: the settings are written
        // first, and the debug window is destroyed afterwards.
        EXPECT_TRUE(form->debugWindowStillThere) << way.name;
        EXPECT_NE(form->TagFile, nullptr);
        EXPECT_EQ(PickerForm->SelectedDirs->size(), 1);
        EXPECT_EQ(form->DebugForm, nullptr);
        EXPECT_EQ(form->DebugMemo, nullptr);
        EXPECT_TRUE(debugWindow.isNull()) << way.name;

        // A second request to close finds nothing more to do.
        form->ExitMIClick(form->ExitMI);
        // FormClose takes the action by reference, so it needs a variable. Calling the handler
        // directly goes past any check made earlier in the close and shows that FormClose itself
        // does not save twice.
        TCloseAction action = caHide;
        form->FormClose(form, action);
        EXPECT_EQ(form->saves, 1) << way.name;

        // The global is cleared after the delete, so that neither the next round nor TearDown
        // meets a pointer to a destroyed form.
        delete form;
        MainForm = nullptr;
    }
}

TEST_F(MainFormTest, ClosingTheMainWindowEndsTheMessageLoop)
{
    StartUp();
    bool timedOut = false;
    // Queued so that it runs once exec() is turning. Exit must end a loop that is already running,
    // and exec() would start afresh after an earlier request to quit.
    QTimer::singleShot(0, [] { MainForm->ExitMI->trigger(); });
    // Ends the loop after 10 seconds if closing the window does not, so a failure shows up as
    // timedOut instead of a test that hangs.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(10000);
    QApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(MainForm->isVisible());
}

// A plain TEST without the fixture: no window is made, so the message has to work without a main
// form. It therefore sets the application title itself, which the caption check needs.
TEST(ApplicationExceptionTest, ShowsTheMessageOfTheClassLibrarysExceptionsAndNothingOfOthers)
{
    SetApplicationTitle(QStringLiteral("Quillin' MP3"));
    QList<DialogRequest> shown;
    // Keeps the whole request and not just its text, because the caption is checked too.
    const DialogHandler previous = SetDialogHandler([&shown](const DialogRequest& request) {
        shown << request;
        return request.dismissed;
    });
    ShowApplicationException(std::make_exception_ptr(Exception(QStringLiteral("Disk full"))));
    ShowApplicationException(std::make_exception_ptr(std::runtime_error("internal detail")));
    // Something thrown need not be an exception object, so a bare int must be caught as well and
    // not end the program.
    ShowApplicationException(std::make_exception_ptr(42));
    // Put back before the first ASSERT, which may leave the test early; the handler refers to the
    // local list and must not stay installed after it is gone.
    SetDialogHandler(previous);

    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].text, QStringLiteral("Disk full"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Quillin' MP3"));
    // The box still appears, which the count of 3 proves, but without text: "internal detail" must
    // not reach the user.
    EXPECT_EQ(shown[1].text, QString());
    EXPECT_EQ(shown[2].text, QString());
}

}  // namespace
