// Loading one row's file into the panels and saving the panels back,
// checked on the file's bytes.
#include "MainTestSupport.h"

#include "ID3_Tag.h"

#include <QApplication>
#include <QPalette>

#include <sys/stat.h>

namespace {

using namespace maintest;

// Colour that a version label takes when the loaded file has no tag of that version. The label for
// the version that was found is compared with the normal text colour instead.
const QColor Gray(128, 128, 128);

class FileTest : public MainWindowTest {
protected:
    // Reads the Active colour group explicitly, so the answer doesn't depend on whether the window
    // has the focus while the test runs.
    QColor LabelColour(QLabel* label) { return label->palette().color(QPalette::Active, QPalette::WindowText); }

    // LoadCurrentItem takes no argument and works on CurrentItem, so the row has to be set first.
    void Load(int row)
    {
        MainForm->CurrentItem = row;
        MainForm->LoadCurrentItem();
    }

    // True when the label shows the "no such tag" picture. Pixmaps have no equality operator, so
    // both are turned into images and compared by their pixels.
    bool Absent(QLabel* picture) { return picture->pixmap().toImage() == MainForm->TagBitmaps[1].toImage(); }
};

TEST_F(FileTest, V1OnlyFileFillsTheV1PanelAndImportsTheV2OneFromItsName)
{
    // The file is three frames of 417 bytes and a 128-byte block, 1379 bytes in all, which is the
    // size checked at the end. Genre number 17 is "Rock" in the ID3v1 list, and track 7 is
    // expected as "07".
    const int row = AddFile("Artist-Song.mp3", MpegFrames(3) + V1Block("Title", "Band", "Disc", "1999", "Note", 7, 17));
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST-$TITLE"));
    // The same row is loaded twice. Without import the ID3v2 fields must be empty; with it the
    // scheme splits "Artist-Song" at the dash. The ID3v1 fields must come out the same both times.
    for (bool import : {false, true}) {
        MainForm->UseImport->setChecked(import);
        Load(row);
        SCOPED_TRACE(import);
        EXPECT_EQ(MainForm->Title->text(), QStringLiteral("Title"));
        EXPECT_EQ(MainForm->Artist->text(), QStringLiteral("Band"));
        EXPECT_EQ(MainForm->Track->text(), QStringLiteral("07"));
        EXPECT_EQ(MainForm->Genre->currentText(), QStringLiteral("Rock"));
        EXPECT_EQ(MainForm->TitleV2->text(), import ? QStringLiteral("Song") : QString());
        EXPECT_EQ(MainForm->ArtistV2->text(), import ? QStringLiteral("Artist") : QString());
        EXPECT_TRUE(MainForm->DeleteBtn->isEnabled());
        EXPECT_TRUE(MainForm->DeleteID3v1Btn->isEnabled());
        // This also holds on the pass where the import has filled the ID3v2 fields: the button and
        // the pictures below follow the tags in the file, not the text in the panel.
        EXPECT_FALSE(MainForm->DeleteID3v2Btn->isEnabled());
        EXPECT_FALSE(Absent(MainForm->hasID3v1Bmp));
        EXPECT_TRUE(Absent(MainForm->hasID3v2Bmp));
        for (QLabel* label : {MainForm->v22Lbl, MainForm->v23Lbl, MainForm->v24Lbl})
            EXPECT_EQ(LabelColour(label), Gray);
        EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("Artist-Song.mp3"));
    }
    // The import filled the panel and the tag object only: the file is as it was.
    EXPECT_EQ(ReadFile(dir.File("Artist-Song.mp3")).size(), 3 * 417u + 128u);
}

TEST_F(FileTest, VersionLabelFollowsTheLoadedTag)
{
    const int v3 = AddFile("three.mp3", V2Tag(V2Frame("TIT2", TextBody("Three"))) + MpegFrames(2));
    const int v4 = AddFile("four.mp3", V2Tag(V2Frame("TIT2", TextBody("Four"), 4), 4) + MpegFrames(2));
    const int none = AddFile("none.mp3", MpegFrames(2));
    // With import on, a file name could fill the ID3v2 panel, and the empty fields expected for
    // the untagged file would prove nothing.
    MainForm->UseImport->setChecked(false);
    // Taken from the application's palette rather than written as a fixed colour, so the test
    // holds under any theme.
    const QColor text = QApplication::palette().color(QPalette::WindowText);

    Load(v3);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Three"));
    EXPECT_EQ(LabelColour(MainForm->v23Lbl), text);
    EXPECT_EQ(LabelColour(MainForm->v22Lbl), Gray);
    EXPECT_EQ(LabelColour(MainForm->v24Lbl), Gray);
    EXPECT_TRUE(MainForm->DeleteID3v2Btn->isEnabled());
    EXPECT_FALSE(MainForm->DeleteID3v1Btn->isEnabled());

    // Loaded straight after the version 2.3 file, so the label lit before has to go back to gray.
    Load(v4);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Four"));
    EXPECT_EQ(LabelColour(MainForm->v24Lbl), text);
    EXPECT_EQ(LabelColour(MainForm->v23Lbl), Gray);

    // The untagged file comes last on purpose: whatever the two earlier loads left behind in
    // fields, labels, pictures or buttons would show up here.
    Load(none);
    for (QLabel* label : {MainForm->v22Lbl, MainForm->v23Lbl, MainForm->v24Lbl})
        EXPECT_EQ(LabelColour(label), Gray);
    EXPECT_EQ(MainForm->TitleV2->text(), QString());
    EXPECT_EQ(MainForm->Title->text(), QString());
    EXPECT_TRUE(Absent(MainForm->hasID3v1Bmp));
    EXPECT_TRUE(Absent(MainForm->hasID3v2Bmp));
    EXPECT_FALSE(MainForm->DeleteBtn->isEnabled());
    EXPECT_FALSE(MainForm->DeleteID3v1Btn->isEnabled());
    EXPECT_FALSE(MainForm->DeleteID3v2Btn->isEnabled());
    // A file without any tag is an ordinary case and raises no message box.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FileTest, VanishedFileIsReportedAndLeavesThePanelsEmpty)
{
    // Both tags hold a title, so each panel has something that must disappear when the second load
    // fails.
    const int row = AddFile("gone.mp3", V2Tag(V2Frame("TIT2", TextBody("Old"))) + MpegFrames(1) + V1Block("Old"));
    MainForm->UseImport->setChecked(false);
    Load(row);
    ASSERT_EQ(MainForm->Title->text(), QStringLiteral("Old"));
    // Only the file goes; its row stays in the list, so the next load has a valid row but nothing
    // to open.
    std::remove(dir.File("gone.mp3").c_str());

    Load(row);
    // An ASSERT, because the next line reads boxes[0].
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Error opening MP3 File (file no longer exists?)\n\n") + PathOf("gone.mp3"));
    EXPECT_EQ(MainForm->Title->text(), QString());
    EXPECT_EQ(MainForm->TitleV2->text(), QString());
    EXPECT_FALSE(MainForm->DeleteBtn->isEnabled());
    EXPECT_FALSE(MainForm->DeleteID3v1Btn->isEnabled());
    EXPECT_FALSE(MainForm->DeleteID3v2Btn->isEnabled());
    EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("No File Loaded!"));

    // Saving it fails with its own box, once per enabled version.
    boxes.clear();
    // The check boxes are left as they were and both versions are enabled, so two identical boxes
    // are expected: the first failure does not stop the second version from being tried. Nor may
    // either attempt create the file anew.
    EXPECT_FALSE(MainForm->SaveItem(row));
    const QString saveBox = QStringLiteral("Error saving MP3 File (file no longer exists?)\n\n") + PathOf("gone.mp3");
    EXPECT_EQ(boxes, QStringList({saveBox, saveBox}));
    EXPECT_FALSE(PathExists(dir.File("gone.mp3")));
}

TEST_F(FileTest, LoadEndsWithTheV1PanelClipped)
{
    // The track is a single byte in the block, so 123 is a value a file can hold, but the panel
    // keeps two characters: "123" is cut to "12".
    const int row = AddFile("t.mp3", MpegFrames(1) + V1Block("x", "", "", "", "", 123));
    Load(row);
    EXPECT_EQ(MainForm->Track->text(), QStringLiteral("12"));
}

TEST_F(FileTest, SavingV1WritesTheTrimmedPanelAndRefreshesTheRow)
{
    const Bytes audio = MpegFrames(2);
    // Genre 200 has no entry in the genre list, so the load selects nothing (index -1). Saving
    // then writes 255, the usual "no genre" value, and the 200 is not carried over.
    const int row = AddFile("a.mp3", audio + V1Block("Old", "", "", "", "", 0, 200));
    MainForm->UseImport->setChecked(false);
    Load(row);
    EXPECT_EQ(MainForm->Genre->currentIndex(), -1);
    // The outer spaces must be gone from the file, and from the panel and the row as well.
    MainForm->Title->setText(QStringLiteral("  New  "));
    MainForm->Artist->setText(QStringLiteral("Who"));
    MainForm->Track->setText(QStringLiteral("5"));
    // An ID3v1 comment has 30 bytes, but a track number takes the last two, a zero byte and the
    // track itself. With track 5 set, 28 of the 30 letters are left.
    MainForm->Comment->setText(QString(30, QLatin1Char('c')));

    ASSERT_TRUE(MainForm->SaveItemV1(row));
    const Bytes expected = audio + V1Block("New", "Who", "", "", std::string(28, 'c'), 5, 255);
    // Comparing the whole file shows that the old block was replaced; a second one appended after
    // it would make the file 128 bytes longer.
    EXPECT_EQ(ReadFile(dir.File("a.mp3")), expected);
    EXPECT_EQ(MainForm->Title->text(), QStringLiteral("New"));
    // There is no load between the save and these checks, so SaveItemV1 itself has to bring the
    // row up to date.
    EXPECT_EQ(MainForm->FileList->SubItem(row, fcTitle), QStringLiteral("New"));
    EXPECT_EQ(MainForm->FileList->SubItem(row, fcV1), QStringLiteral("Y"));
    EXPECT_EQ(MainForm->FileList->ImageIndex(row), tgV1Only);
}

TEST_F(FileTest, SavingV2KeepsEveryFrameThePanelDoesNotShow)
{
    // The body is a text encoding byte, the MIME type with its closing zero, picture type 3, an
    // empty description and 40 bytes of picture data.
    const Bytes apic = V2Frame("APIC", B({0}) + B("image/png") + B({0, 3, 0}) + Zeros(40, 0x89));
    const Bytes txxx = V2Frame("TXXX", TextBody("MOOD") + B({0}) + B("calm"));
    const Bytes uslt = V2Frame("USLT", B({0}) + B("eng") + B({0}) + B("la la"));
    // A UTF-16 artist with a character 8-bit text cannot hold, and a flagged
    // comment with its own language and description.
    const Bytes tpe1 = V2Frame("TPE1", Utf16Body(u"Sigur R\u00F3s \u2605"));
    const Bytes comm = V2Frame("COMM", B({0}) + B("deu") + B("desc") + B({0}) + B("Kommentar"), 3, B({0x20, 0}));
    const Bytes tit2 = V2Frame("TIT2", TextBody("Old Title"));
    // The version 2.3 way of naming a genre by its ID3v1 number. The panel shows "Rock", yet the
    // frame must stay "(17)" in the file, because the user did not edit the field.
    const Bytes tcon = V2Frame("TCON", TextBody("(17)"));
    const Bytes audio = MpegFrames(2);
    const int row = AddFile("v2.mp3", V2Tag(tit2 + tpe1 + comm + tcon + apic + txxx + uslt, 3, 2000) + audio);
    MainForm->UseImport->setChecked(false);
    Load(row);
    ASSERT_EQ(MainForm->TitleV2->text(), QStringLiteral("Old Title"));
    EXPECT_EQ(MainForm->GenreV2->currentText(), QStringLiteral("Rock"));
    // The panel shows only the comment's text. Language "deu" and description "desc" have no
    // field, so a frame rebuilt from the panel would lose them.
    EXPECT_EQ(MainForm->CommentV2Text(), QStringLiteral("Kommentar"));

    // One field is changed and one that was empty is filled. Every other field still shows what
    // was loaded, and its frame must survive byte for byte.
    MainForm->TitleV2->setText(QStringLiteral("New Title"));
    MainForm->ComposerV2->setText(QStringLiteral("Someone"));
    ASSERT_TRUE(MainForm->SaveItemV2(row));

    const Bytes file = ReadFile(dir.File("v2.mp3"));
    // Each frame is searched for whole, header and body, wherever it now stands in the tag. On
    // failure the message gives its four-letter ID.
    for (const Bytes* kept : {&apic, &txxx, &uslt, &tpe1, &comm, &tcon})
        EXPECT_NE(FindBytes(file, *kept), std::string::npos) << std::string(kept->begin(), kept->begin() + 4);
    EXPECT_NE(FindBytes(file, V2Frame("TIT2", TextBody("New Title"))), std::string::npos);
    EXPECT_NE(FindBytes(file, V2Frame("TCOM", TextBody("Someone"))), std::string::npos);
    // The search covers the whole file, so the old text may not linger in unused space of the tag
    // either.
    EXPECT_EQ(FindBytes(file, B("Old Title")), std::string::npos);
    // Counted from the end of the file, since the tag in front of the audio may have changed its
    // length.
    EXPECT_EQ(Bytes(file.end() - static_cast<std::ptrdiff_t>(audio.size()), file.end()), audio);
    EXPECT_EQ(MainForm->FileList->SubItem(row, fcTitle), QStringLiteral("New Title"));

    // Clearing a field removes its frame; the others still stay.
    MainForm->ComposerV2->clear();
    MainForm->CommentV2->clear();
    ASSERT_TRUE(MainForm->SaveItemV2(row));
    const Bytes after = ReadFile(dir.File("v2.mp3"));
    // Searching for the bare ID also rules out an empty frame left in place of the cleared field.
    EXPECT_EQ(FindBytes(after, B("TCOM")), std::string::npos);
    EXPECT_EQ(FindBytes(after, B("COMM")), std::string::npos);
    EXPECT_NE(FindBytes(after, apic), std::string::npos);
    EXPECT_NE(FindBytes(after, tpe1), std::string::npos);
}

TEST_F(FileTest, TagsTheEngineCannotAccountForAreLeftAlone)
{
    const Bytes tit2 = V2Frame("TIT2", TextBody("Old"));
    // One tag that must be refused, with the reason the message box has to give for it.
    struct Case {
        const char* what;
        Bytes tag;
        const char* reason;
    };
    // In the first case "junk" stands where a frame ID or zero padding should. In the second, TALB
    // announces 256 bytes (0, 0, 1, 0) although far fewer follow. In the third, the size is 70:
    // TT2 and CRM take 6 header bytes and 4 body bytes each, 10 + 10, plus 50 zeros; CRM has no
    // counterpart in version 2.3.
    const Case cases[] = {
        {"bytes after the frames", V2Tag(tit2 + B("junk") + B({1, 2, 3, 4, 5, 6}), 3, 100),
         "its ID3v2 tag holds bytes that are neither a frame nor padding"},
        {"frame larger than the tag", V2Tag(tit2 + B("TALB") + B({0, 0, 1, 0, 0, 0}) + TextBody("Album"), 3, 20),
         "its ID3v2 tag holds a frame larger than the tag"},
        {"version 2.2 frame without a 2.3 frame",
         B({'I', 'D', '3', 2, 0, 0}) + Syncsafe(10 + 10 + 50) + B("TT2") + B({0, 0, 4}) + TextBody("Old") + B("CRM") +
             B({0, 0, 4}) + B("abcd") + Zeros(50),
         "its version-2.2 tag holds a frame that version 2.3 has no frame for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what) + ".mp3";
        const Bytes original = c.tag + MpegFrames(1);
        const int row = AddFile(name, original);
        Load(row);
        // Gives the save a real change to write, so the untouched file is due to the refusal and
        // not to there being nothing to do.
        MainForm->TitleV2->setText(QStringLiteral("New"));
        // Drops whatever loading may have reported; only the boxes of the save are compared.
        boxes.clear();
        EXPECT_FALSE(MainForm->SaveItemV2(row));
        EXPECT_EQ(boxes, QStringList({QStringLiteral("Error saving MP3 File (") + QString::fromLatin1(c.reason) +
                                      QStringLiteral("; deleting the ID3v2 tag or saving only ID3v1 still works)\n\n") +
                                      PathOf(name)}));
        // Refusing has to happen before anything is written: the file must be identical down to
        // the last byte.
        EXPECT_EQ(ReadFile(dir.File(name)), original);
    }
}

TEST_F(FileTest, RepeatedUnknownAndOldFramesAreSavedAndKept)
{
    // Two frames with the same ID, told apart only by their descriptions "A" and "B". Code that
    // keeps one frame per ID would lose one of them.
    const Bytes txxx = V2Frame("TXXX", TextBody("A") + B({0}) + B("1")) +
                       V2Frame("TXXX", TextBody("B") + B({0}) + B("2"));
    // Picture types 3 and 4 with different data, so that neither can pass for the other.
    const Bytes pictures = V2Frame("APIC", B({0}) + B("image/png") + B({0, 3, 0}) + Zeros(20, 1)) +
                           V2Frame("APIC", B({0}) + B("image/png") + B({0, 4, 0}) + Zeros(20, 2));
    const Bytes unknown = V2Frame("XSOP", TextBody("Sort"));
    struct Case {
        const char* what;
        Bytes tag;
        Bytes kept;
    };
    // The version 2.2 tag has size 68: TT2 is 6 + 4 bytes, TP1 is 6 + 2, and 50 zeros follow. Its
    // artist is expected as a TPE1 frame, because saving turns the three-letter frames into their
    // version 2.3 form.
    const Case cases[] = {
        {"two TXXX", V2Tag(V2Frame("TIT2", TextBody("Old")) + txxx, 3, 100), txxx},
        {"two pictures", V2Tag(V2Frame("TIT2", TextBody("Old")) + pictures, 3, 100), pictures},
        {"unknown id", V2Tag(V2Frame("TIT2", TextBody("Old")) + unknown, 3, 100), unknown},
        {"version 2.2",
         B({'I', 'D', '3', 2, 0, 0}) + Syncsafe(10 + 8 + 50) + B("TT2") + B({0, 0, 4}) + TextBody("Old") + B("TP1") +
             B({0, 0, 2}) + TextBody("P") + Zeros(50),
         V2Frame("TPE1", TextBody("P"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what) + ".mp3";
        const Bytes audio = MpegFrames(1);
        const int row = AddFile(name, c.tag + audio);
        Load(row);
        MainForm->TitleV2->setText(QStringLiteral("New"));
        boxes.clear();
        EXPECT_TRUE(MainForm->SaveItemV2(row));
        EXPECT_TRUE(boxes.isEmpty());
        const Bytes file = ReadFile(dir.File(name));
        // The new title and the kept frames are searched for as one run of bytes, so their order
        // and their place directly after the title are checked too.
        EXPECT_NE(FindBytes(file, V2Frame("TIT2", TextBody("New")) + c.kept), std::string::npos);
        EXPECT_EQ(Bytes(file.end() - static_cast<std::ptrdiff_t>(audio.size()), file.end()), audio);
    }
}

TEST_F(FileTest, AFieldEditedBackAfterASaveIsWrittenAgain)
{
    const int row = AddFile("back.mp3", V2Tag(V2Frame("TIT2", TextBody("A")), 3, 500) + MpegFrames(1));
    MainForm->UseImport->setChecked(false);
    Load(row);
    MainForm->TitleV2->setText(QStringLiteral("B"));
    ASSERT_TRUE(MainForm->SaveItemV2(row));
    // "A" is what the file held when it was loaded. If the save before had not made "B" the value
    // to compare with, this edit would look like no change and the file would keep "B".
    MainForm->TitleV2->setText(QStringLiteral("A"));
    ASSERT_TRUE(MainForm->SaveItemV2(row));
    const Bytes file = ReadFile(dir.File("back.mp3"));
    EXPECT_NE(FindBytes(file, V2Frame("TIT2", TextBody("A"))), std::string::npos);
    EXPECT_EQ(FindBytes(file, V2Frame("TIT2", TextBody("B"))), std::string::npos);
}

TEST_F(FileTest, ARenamedFileIsStillTheOneThePanelsShow)
{
    // Rename with save writes the panels into the file under its new name.
    const Bytes tpe1 = V2Frame("TPE1", Utf16Body(u"Caf\u00E9"));
    // "Café" would also fit into 8-bit text, so an artist frame rewritten from the panel could
    // come out with other bytes. Finding the UTF-16 frame unchanged shows that the renamed file
    // was still recognised as the loaded one.
    const int row = AddFile("old.mp3", V2Tag(V2Frame("TIT2", TextBody("T")) + tpe1, 3, 500) + MpegFrames(1));
    Load(row);
    ASSERT_EQ(std::rename(dir.File("old.mp3").c_str(), dir.File("new.mp3").c_str()), 0);
    // The row has to carry the new name before the save. The panels are not loaded again, which is
    // the point of the test.
    MainForm->FileList->SetCaption(row, QStringLiteral("new.mp3"));
    MainForm->TitleV2->setText(QStringLiteral("Renamed"));
    ASSERT_TRUE(MainForm->SaveItemV2(row));
    const Bytes file = ReadFile(dir.File("new.mp3"));
    EXPECT_NE(FindBytes(file, tpe1), std::string::npos);
    EXPECT_NE(FindBytes(file, V2Frame("TIT2", TextBody("Renamed"))), std::string::npos);

    // And what it holds now is what counts as shown: editing back is a change.
    MainForm->TitleV2->setText(QStringLiteral("T"));
    ASSERT_TRUE(MainForm->SaveItemV2(row));
    EXPECT_NE(FindBytes(ReadFile(dir.File("new.mp3")), V2Frame("TIT2", TextBody("T"))), std::string::npos);
}

TEST_F(FileTest, PanelsOfAnotherFileAreWrittenWhole)
{
    // The fields shown for one file say nothing about another one's frames.
    const int first = AddFile("one.mp3", V2Tag(V2Frame("TIT2", TextBody("Same")), 3, 500) + MpegFrames(1));
    const int second = AddFile("two.mp3", V2Tag(V2Frame("TIT2", TextBody("Other")), 3, 500) + MpegFrames(1));
    MainForm->UseImport->setChecked(false);
    Load(first);
    // The panels belong to the first row, the save goes to the second. "Same" is unedited since
    // the load, but it differs from what this file holds, so it has to be written all the same.
    ASSERT_TRUE(MainForm->SaveItemV2(second));
    const Bytes file = ReadFile(dir.File("two.mp3"));
    EXPECT_NE(FindBytes(file, V2Frame("TIT2", TextBody("Same"))), std::string::npos);
    EXPECT_EQ(FindBytes(file, B("Other")), std::string::npos);
}

TEST_F(FileTest, SaveItemWritesOnlyTheCheckedVersions)
{
    const Bytes original = V2Tag(V2Frame("TIT2", TextBody("Tagged")), 3, 300) + MpegFrames(1);
    const int row = AddFile("s.mp3", original);
    MainForm->UseImport->setChecked(false);
    Load(row);
    MainForm->Title->setText(QStringLiteral("One"));
    MainForm->TitleV2->setText(QStringLiteral("  Spaced  "));

    // With only ID3v1 checked, the edited ID3v2 title must stay out of the file: the original
    // bytes are kept and the 128-byte block is added behind them.
    MainForm->ID3v2CB->setChecked(false);
    ASSERT_TRUE(MainForm->SaveItem(row));
    EXPECT_EQ(ReadFile(dir.File("s.mp3")), original + V1Block("One"));
    EXPECT_EQ(MainForm->FileList->SubItem(row, fcV2), QStringLiteral("Y"));
    // The file now has both titles, "Tagged" and "One"; the row shows the one from the ID3v2 tag.
    EXPECT_EQ(MainForm->FileList->SubItem(row, fcTitle), QStringLiteral("Tagged"));
    EXPECT_EQ(MainForm->FileList->ImageIndex(row), tgBothTags);

    // SaveItemV2 alone does not trim.
    MainForm->ID3v2CB->setChecked(true);
    MainForm->ID3v1CB->setChecked(false);
    ASSERT_TRUE(MainForm->SaveItem(row));
    EXPECT_NE(FindBytes(ReadFile(dir.File("s.mp3")), V2Frame("TIT2", TextBody("  Spaced  "))), std::string::npos);

    // With neither version checked, SaveItem has nothing to do. That counts as success, without a
    // box and without a changed byte.
    MainForm->ID3v2CB->setChecked(false);
    const Bytes before = ReadFile(dir.File("s.mp3"));
    EXPECT_TRUE(MainForm->SaveItem(row));
    EXPECT_EQ(ReadFile(dir.File("s.mp3")), before);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FileTest, ReadOnlyFileIsSavedAndStaysReadOnly)
{
    const int row = AddFile("ro.mp3", MpegFrames(1));
    ::chmod(dir.File("ro.mp3").c_str(), 0444);
    MainForm->UseImport->setChecked(false);
    Load(row);
    // Both panels are filled, so that each of the two tag writers has to cope with the read-only
    // file.
    MainForm->Title->setText(QStringLiteral("Locked"));
    MainForm->TitleV2->setText(QStringLiteral("Locked"));
    EXPECT_TRUE(MainForm->SaveItem(row));
    const Bytes file = ReadFile(dir.File("ro.mp3"));
    // The ID3v1 block is by definition the last 128 bytes of a file.
    EXPECT_EQ(Bytes(file.end() - 128, file.end()), V1Block("Locked"));
    EXPECT_NE(FindBytes(file, V2Frame("TIT2", TextBody("Locked"))), std::string::npos);
    struct stat st;
    ASSERT_EQ(::stat(dir.File("ro.mp3").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions. Both saves are done
    // by now, so the mode must have outlasted them: 0444, readable by everyone and writable by no
    // one.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

}  // namespace
