// The main window's keys as a user types them (key events on the focused
// widget): Enter writes nothing, a button's mnemonic works on what the panels
// show, Tab leaves the track fields, and a row whose file has gone offers
// nothing to save. Checked on the files' bytes.
#include "MainTestSupport.h"

#include "ID3_Tag.h"
#include "Options.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using namespace maintest;

class KeysTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        MainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
        OptionsForm->AutoAdvanceSave->setChecked(false);
        OptionsForm->AutoAdvanceRename->setChecked(false);
    }

    static QWidget* Focused() { return QApplication::focusWidget(); }

    // Gives the control the focus the way a click or Tab does.
    static void Focus(QWidget* control)
    {
        control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(control->hasFocus() || (control->focusProxy() && control->focusProxy()->hasFocus()))
            << control->objectName().toStdString();
    }

    // Alt+S as a real keyboard gives it at typing speed: the press, then the
    // release of S at once, to whatever has the focus by then.
    static void AltS()
    {
        QTest::keyPress(Focused(), Qt::Key_S, Qt::AltModifier);
        QTest::keyRelease(Focused(), Qt::Key_S, Qt::AltModifier);
        QTest::qWait(250);  // longer than the animation of a mnemonic's click
    }

    QStringList FilesOnDisk() const { return QDir(Folder()).entryList(QDir::Files, QDir::Name); }

    Bytes V1BlockOf(const std::string& name)
    {
        const Bytes file = ReadFile(dir.File(name));
        return Bytes(file.end() - 128, file.end());
    }

    static Bytes Song(const std::string& v2Title, const std::string& v1Title, const std::string& trck = "1/3")
    {
        return V2Tag(V2Frame("TIT2", TextBody(v2Title)) + V2Frame("TPE1", TextBody("Band")) +
                     V2Frame("TRCK", TextBody(trck))) +
               MpegFrames(2) + V1Block(v1Title, "Band", "", "", "", 7);
    }
};

// Enter ends a typed value; it never presses Save or Rename, not even the
// one clicked last, in the list or in any field of the panels.
TEST_F(KeysTest, EnterInTheListAndInEveryFieldWritesNothing)
{
    const int row = AddFile("a.mp3", Song("Old", "Old"));
    AddFile("b.mp3", Song("Other", "Other"));
    Select({row});
    // A rename clicked with the mouse (the scheme gives "Band-Old.mp3").
    QTest::mouseClick(MainForm->RenameBtn, Qt::LeftButton);
    const QStringList names = FilesOnDisk();
    ASSERT_EQ(names, QStringList({"Band-Old.mp3", "b.mp3"}));
    const Bytes before = ReadFile(dir.File("Band-Old.mp3"));
    const Bytes other = ReadFile(dir.File("b.mp3"));
    boxes.clear();

    const auto unchanged = [&](const std::string& where) {
        EXPECT_EQ(FilesOnDisk(), names) << where;
        EXPECT_EQ(ReadFile(dir.File("Band-Old.mp3")), before) << where;
        EXPECT_EQ(ReadFile(dir.File("b.mp3")), other) << where;
        EXPECT_TRUE(boxes.isEmpty()) << where;
    };

    Focus(MainForm->FileList);
    QTest::keyClick(Focused(), Qt::Key_Return);
    QTest::keyClick(Focused(), Qt::Key_Enter, Qt::KeypadModifier);
    unchanged("list");

    TMainForm* f = MainForm;
    const QList<QWidget*> fields = {
        f->Title,   f->Artist,      f->Album,     f->Track,   f->Comment,    f->Year,        f->Genre,
        f->TitleV2, f->ArtistV2,    f->AlbumV2,   f->TrackV2, f->ComposerV2, f->OrgArtistV2, f->CopyrightV2,
        f->URLV2,   f->EncodedByV2, f->CommentV2, f->YearV2,  f->GenreV2,    f->ID3v1CB,     f->UseImport};
    for (QWidget* field : fields) {
        const std::string name = field->objectName().toStdString();
        Focus(field);
        QTest::keyClick(Focused(), Qt::Key_1);  // an edit that a save would write
        QTest::keyClick(Focused(), Qt::Key_Return);
        QTest::keyClick(Focused(), Qt::Key_Enter, Qt::KeypadModifier);
        unchanged(name);
    }
    // No push button of the window is a default button any more.
    for (QPushButton* button : MainForm->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().toStdString();
}

// The copy arrows put their values in the panels; Alt+S typed at once
// afterwards, with the list or a field focused, saves those values. The
// release of S on the list used to reload the panels from the file first.
TEST_F(KeysTest, AltSAfterEitherCopyArrowSavesTheCopiedValues)
{
    struct Case {
        bool toV1;
        bool fromList;
    };
    const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "song" + std::to_string(n++) + ".mp3";
        SCOPED_TRACE(name);
        const int row = AddFile(name, Song("From V2", "From V1"));
        Select({row});
        Focus(c.fromList ? static_cast<QWidget*>(MainForm->FileList) : MainForm->AlbumV2);
        QTest::mouseClick(c.toV1 ? MainForm->v2tov1Btn : MainForm->v1tov2Btn, Qt::LeftButton);
        AltS();

        ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
        const Bytes file = ReadFile(dir.File(name));
        const Bytes block(file.end() - 128, file.end());
        if (c.toV1) {
            EXPECT_EQ(block, V1Block("From V2", "Band", "", "", "", 1));  // "1/3" is track 1
            EXPECT_NE(FindBytes(file, V2Frame("TRCK", TextBody("1/3"))), std::string::npos);
        } else {
            EXPECT_NE(FindBytes(file, V2Frame("TIT2", TextBody("From V1"))), std::string::npos);
            EXPECT_EQ(block, V1Block("From V1", "Band", "", "", "", 7));
        }
        // The panels still show what was saved.
        EXPECT_EQ(c.toV1 ? MainForm->Title->text() : MainForm->TitleV2->text(),
                  c.toV1 ? QStringLiteral("From V2") : QStringLiteral("From V1"));
    }
}

// The release of a short-cut's key (Ctrl+P plays the file) reaches the list
// but is no key typed there: the panels keep what they show.
TEST_F(KeysTest, AShortcutsReleaseOnTheListLeavesThePanelsAlone)
{
    const int row = AddFile("a.mp3", Song("From V2", "From V1"));
    Select({row});
    Focus(MainForm->FileList);
    QTest::mouseClick(MainForm->v2tov1Btn, Qt::LeftButton);
    QTest::keyPress(Focused(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyRelease(Focused(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(MainForm->Title->text(), QStringLiteral("From V2"));

    // A key typed on the list itself still loads the row.
    QTest::keyClick(Focused(), Qt::Key_Space);
    EXPECT_EQ(MainForm->Title->text(), QStringLiteral("From V1"));
}

// Alt+S held down saves once, however long the keyboard repeats the press;
// a menu command's key held down runs the command once.
TEST_F(KeysTest, KeysHeldDownRunTheirCommandOnce)
{
    const int row = AddFile("a.mp3", Song("Title", "Title"));
    Select({row});
    int clicks = 0;
    QObject::connect(MainForm->SaveBtn, &QPushButton::clicked, [&clicks] { ++clicks; });
    for (QWidget* start : {static_cast<QWidget*>(MainForm->FileList), static_cast<QWidget*>(MainForm->TitleV2)}) {
        clicks = 0;
        Focus(start);
        QTest::keyPress(Focused(), Qt::Key_S, Qt::AltModifier);
        for (int repeat = 0; repeat < 5; ++repeat) {
            QTest::simulateEvent(Focused(), false, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), true);
            QTest::simulateEvent(Focused(), true, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), true);
        }
        QTest::keyRelease(Focused(), Qt::Key_S, Qt::AltModifier);
        QTest::qWait(250);
        EXPECT_EQ(clicks, 1) << start->objectName().toStdString();
    }
    EXPECT_TRUE(boxes.isEmpty());

    // Ctrl+P held plays the file once.
    Focus(MainForm->FileList);
    QTest::keyPress(Focused(), Qt::Key_P, Qt::ControlModifier);
    for (int repeat = 0; repeat < 5; ++repeat) {
        QTest::simulateEvent(Focused(), false, Qt::Key_P, Qt::ControlModifier, QStringLiteral("\x10"), true);
        QTest::simulateEvent(Focused(), true, Qt::Key_P, Qt::ControlModifier, QStringLiteral("\x10"), true);
    }
    QTest::keyRelease(Focused(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(opened.size(), 1);
}

// Rename's save takes the panels as they are when Alt+R is typed.
TEST_F(KeysTest, AltRSavesThePanelsAsShown)
{
    const int row = AddFile("a.mp3", Song("Title", "Title"));
    Select({row});
    Focus(MainForm->FileList);
    QTest::mouseClick(MainForm->v1tov2Btn, Qt::LeftButton);
    MainForm->TitleV2->setText(QStringLiteral("Typed"));
    QTest::keyPress(Focused(), Qt::Key_R, Qt::AltModifier);
    QTest::keyRelease(Focused(), Qt::Key_R, Qt::AltModifier);
    QTest::qWait(250);
    ASSERT_EQ(FilesOnDisk(), QStringList({"Band-Typed.mp3"}));
    EXPECT_NE(FindBytes(ReadFile(dir.File("Band-Typed.mp3")), V2Frame("TIT2", TextBody("Typed"))), std::string::npos);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Typed"));
}

// Tab and Shift+Tab leave the track fields as they leave every other one;
// the fields still take only what a track may hold.
TEST_F(KeysTest, TabLeavesBothTrackFields)
{
    for (QLineEdit* track : {MainForm->Track, MainForm->TrackV2}) {
        const std::string name = track->objectName().toStdString();
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            Focus(track);
            QTest::keyClick(track, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_FALSE(track->hasFocus()) << name << " " << key;
        }
        track->clear();
        Focus(track);
        QTest::keyClicks(track, QStringLiteral("a1\t"));
        EXPECT_EQ(track->text(), QStringLiteral("1")) << name;
        EXPECT_FALSE(track->hasFocus()) << name;
    }
}

// A row whose file has gone: the one box, then empty panels that say so,
// and neither Save nor Delete nor Rename to press, by mouse or by key.
TEST_F(KeysTest, ARowWhoseFileHasGoneOffersNothingToSave)
{
    MainForm->UseImport->setChecked(true);
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST-$TITLE"));
    const int row = AddFile("Band-Song.mp3", Song("Old", "Old"));
    const int other = AddFile("Other-Song.mp3", Song("Other", "Other"));
    Select({other});
    std::remove(dir.File("Band-Song.mp3").c_str());
    boxes.clear();

    Select({row});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Error opening MP3 File"))) << boxes[0].toStdString();
    TMainForm* f = MainForm;
    for (QLineEdit* field : {f->Title, f->Artist, f->Album, f->Track, f->Comment, f->TitleV2, f->ArtistV2, f->AlbumV2,
                             f->TrackV2, f->ComposerV2, f->OrgArtistV2, f->CopyrightV2, f->URLV2, f->EncodedByV2})
        EXPECT_EQ(field->text(), QString()) << field->objectName().toStdString();
    EXPECT_EQ(f->CommentV2->toPlainText(), QString());
    EXPECT_EQ(f->GenreV2->currentText(), QString());
    EXPECT_EQ(f->FileLoaded->text(), QStringLiteral("No File Loaded!"));
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{f->SaveBtn, f->DeleteBtn, f->RenameBtn,
                                                                           f->DeleteID3v1Btn, f->DeleteID3v2Btn})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_EQ(f->TagFile->HasV1() || f->TagFile->HasV2(), false);

    // Their mnemonics do nothing either: no second box, no file made.
    Focus(f->FileList);
    for (const Qt::Key key : {Qt::Key_S, Qt::Key_R, Qt::Key_D}) {
        QTest::keyPress(Focused(), key, Qt::AltModifier);
        QTest::keyRelease(Focused(), key, Qt::AltModifier);
    }
    QTest::qWait(250);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(FilesOnDisk(), QStringList({"Other-Song.mp3"}));

    // The next row with a file loads as usual.
    Select({other});
    EXPECT_EQ(f->TitleV2->text(), QStringLiteral("Other"));
    EXPECT_TRUE(f->SaveBtn->isEnabled());
    EXPECT_EQ(f->FileLoaded->text(), QStringLiteral("Other-Song.mp3"));
}

// Where a track text meets a number, the number is what stands before "/";
// the total stays in the ID3v2 frame. The ID3v1 track of the file is 7.
TEST_F(KeysTest, TrackTextsMeetNumbersByThePartBeforeTheSlash)
{
    struct Case {
        const char* trck;  // nullptr: no TRCK frame
        bool pad;
        const char* shown;   // TrackV2 after loading
        const char* macro;   // $TRACK
        const char* copied;  // Track after the copy to ID3v1
        int saved;           // the ID3v1 track byte after saving
    };
    const Case cases[] = {
        {"1", true, "01", "01", "01", 1},
        {"1", false, "1", "1", "1", 1},
        {"1/3", true, "01/3", "01", "01", 1},
        {"1/3", false, "1/3", "1", "1", 1},
        {"01/12", true, "01/12", "01", "01", 1},
        {"01/12", false, "01/12", "01", "1", 1},
        {"/3", true, "/3", "07", "07", 7},
        {"/3", false, "/3", "7", "7", 7},
        {"x/3", true, "x/3", "x", "07", 7},
        {"x/3", false, "x/3", "x", "7", 7},
        {"", true, "", "07", "", 0},
        {nullptr, false, "", "7", "", 0},
        {"12/15", true, "12/15", "12", "12", 12},
        {"150", false, "150", "150", "7", 7},
    };
    MainForm->RenScheme->setEditText(QStringLiteral("$TRACK"));
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "t" + std::to_string(n++) + ".mp3";
        SCOPED_TRACE(std::string(c.trck ? c.trck : "(none)") + (c.pad ? " padded" : ""));
        MainForm->PadTrack->setChecked(c.pad);
        const Bytes trck = c.trck ? V2Frame("TRCK", TextBody(c.trck)) : Bytes();
        const Bytes tag = V2Tag(V2Frame("TIT2", TextBody("Song")) + trck);
        const int row = AddFile(name, tag + MpegFrames(2) + V1Block("Song", "", "", "", "", 7));
        Select({row});
        EXPECT_EQ(MainForm->TrackV2->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(MainForm->ExpandRenameScheme(), QString::fromLatin1(c.macro));

        MainForm->v2tov1BtnClick(MainForm->v2tov1Btn);
        EXPECT_EQ(MainForm->Track->text(), QString::fromLatin1(c.copied));
        MainForm->SaveBtnClick(MainForm->SaveBtn);
        ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
        const Bytes file = ReadFile(dir.File(name));
        EXPECT_EQ(Bytes(file.end() - 128, file.end()), V1Block("Song", "", "", "", "", c.saved));
        // The ID3v2 frames, the total included, are the ones the file had.
        const Bytes frames(tag.begin() + 10, tag.end());
        EXPECT_EQ(Bytes(file.begin() + 10, file.begin() + 10 + static_cast<std::ptrdiff_t>(frames.size())), frames);
        EXPECT_EQ(FindBytes(file, B("TRCK")) != std::string::npos, c.trck != nullptr);
    }

    // A track pasted into the ID3v1 field with its total is saved as its number.
    const int row = AddFile("pasted.mp3", MpegFrames(2) + V1Block("Song", "", "", "", "", 7));
    Select({row});
    MainForm->Track->setText(QStringLiteral("4/9"));
    ASSERT_TRUE(MainForm->SaveItemV1(row));
    EXPECT_EQ(V1BlockOf("pasted.mp3"), V1Block("Song", "", "", "", "", 4));
}

// A rename by "$TRACK - $TITLE" of a file whose TRCK is "1/3", as rippers
// write it, names the file by the track number.
TEST_F(KeysTest, RenameByTrackUsesTheTrackNumber)
{
    MainForm->RenScheme->setEditText(QStringLiteral("$TRACK - $TITLE"));
    MainForm->PadTrack->setChecked(true);
    const Bytes song = Song("Song", "Song");
    const int row = AddFile("a.mp3", song);
    Select({row});
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(FilesOnDisk(), QStringList({"01 - Song.mp3"}));
    EXPECT_NE(FindBytes(ReadFile(dir.File("01 - Song.mp3")), V2Frame("TRCK", TextBody("1/3"))), std::string::npos);
}

}  // namespace
