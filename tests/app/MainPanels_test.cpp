// The two tag panels: the transfers between TagFile and the panels, genres,
// genre references, limits, trimming, the copies between the panels, the
// key filters and the two enabling boxes.
#include "MainTestSupport.h"

#include "ID3_Tag.h"

#include <cstring>
#include <utility>

namespace {

using maintest::MainWindowTest;

// Works on MainForm->TagFile in memory, with no file opened. A test fills the ID3v1 block or the
// ID3v2 fields, calls TagToV1Panel or TagToV2Panel and reads the controls; for the other direction
// it fills the controls, calls V1PanelToTag and reads the bytes of the block.
class PanelsTest : public MainWindowTest {
protected:
    ID3_Tag* tag() { return MainForm->TagFile; }

    // The block TagToV1Panel reads, without a file.
    void PutBlock(const Bytes& block)
    {
        // Guards the copy of 128 bytes below against a shorter source. A failed ASSERT leaves only
        // this helper, so the calling test goes on with the old block.
        ASSERT_EQ(block.size(), 128u);
        std::memcpy(tag()->V1Block, block.data(), 128);
    }

    void ShowGenreText(const char* tcon)
    {
        // Cleared first so that nothing of the previous case is left in the tag when the panel is
        // filled.
        tag()->ClearV2();
        tag()->SetV2Genre(tcon);
        MainForm->TagToV2Panel();
    }
};

TEST_F(PanelsTest, GenreByteSelectsItsNameOrNothing)
{
    // An index of -2 means that the position is not checked, and a null shown means that the name
    // is taken from GenreTable.
    struct Case {
        int byte;
        const char* shown;
        int index;       // -1: no selection
        int blockAfter;  // the in-memory genre byte afterwards
    };
    // Genre 28 sits at item 148, so items do not follow the genre numbers and an index cannot be
    // used as a byte. The table ends at 147: 148 and 200 select nothing, and their byte in the
    // block becomes 255.
    const Case cases[] = {
        {0, "Blues", -2, 0},  {28, "Vocal", 148, 28},   // the last item
        {17, "Rock", -2, 17}, {147, nullptr, -2, 147},  // every number of the table finds its item
        {200, "", -1, 255},   {148, "", -1, 255},      {255, "", -1, 255},
    };
    for (const Case& c : cases) {
        PutBlock(maintest::V1Block("t", "", "", "", "", 0, c.byte));
        MainForm->TagToV1Panel();
        SCOPED_TRACE(c.byte);
        // GenreTable is read only when shown is null, so the numbers beyond its end, such as 200,
        // are never used as an index.
        const QString name = QString::fromLatin1(c.shown ? c.shown : GenreTable[c.byte]);
        EXPECT_EQ(MainForm->Genre->currentText(), name);
        if (c.index != -2) {
            EXPECT_EQ(MainForm->Genre->currentIndex(), c.index);
        }
        EXPECT_EQ(tag()->V1Block[127], c.blockAfter);
        EXPECT_EQ(MainForm->GetV1GenreIndex(), c.blockAfter);
    }
    // Item 0 is a real selection, yet it gives the same NoGenre as no selection at all.
    MainForm->Genre->setCurrentIndex(0);
    EXPECT_EQ(MainForm->GetV1GenreIndex(), NoGenre);
}

TEST_F(PanelsTest, V1TrackAndCommentFromTheBlock)
{
    struct Case {
        int track;
        bool pad;
        const char* shown;
    };
    // Padding turns 7 into "07" only with PadTrack on. The third digit of 123 is lost to
    // ClipV1Panel, which cuts the text to two characters.
    const Case cases[] = {{7, true, "07"}, {7, false, "7"}, {12, true, "12"}, {123, false, "12"}};
    for (const Case& c : cases) {
        MainForm->PadTrack->setChecked(c.pad);
        PutBlock(maintest::V1Block("t", "", "", "", "note", c.track));
        MainForm->TagToV1Panel();
        MainForm->ClipV1Panel();
        EXPECT_EQ(MainForm->Track->text(), QString::fromLatin1(c.shown)) << c.track;
        EXPECT_EQ(MainForm->Comment->text(), QStringLiteral("note"));
    }
    // An ID3v1.0 block: byte 125 belongs to the comment, so there is no track.
    const std::string thirty(30, 'c');
    // Thirty characters fill bytes 97 to 126, so the last two stand where a track would otherwise
    // be.
    PutBlock(maintest::V1Block("t", "", "", "", thirty, 0));
    MainForm->TagToV1Panel();
    EXPECT_EQ(MainForm->Track->text(), QString());
    EXPECT_EQ(MainForm->Comment->text(), QString::fromStdString(thirty));
}

TEST_F(PanelsTest, V1FieldsAreTrimmedAndTheirTextIsLatin1)
{
    // Spaces on both sides must go, and the single byte 0xE9 must become é; read as UTF-8 it would
    // be an invalid sequence.
    PutBlock(maintest::V1Block("  Song  ", "Caf\xE9", "Album", "1999", "x"));
    MainForm->TagToV1Panel();
    EXPECT_EQ(MainForm->Title->text(), QStringLiteral("Song"));
    EXPECT_EQ(MainForm->Artist->text(), QString::fromUtf8("Café"));
    EXPECT_EQ(MainForm->Year->currentText(), QStringLiteral("1999"));
}

TEST_F(PanelsTest, V1PanelToTagGivesTheCommentRoomByTheTrack)
{
    // A trackByte of 'k' means that byte 126 still holds the comment's last letter, since without
    // a track the comment keeps all 30 bytes.
    const QString comment(30, QLatin1Char('k'));
    struct Case {
        const char* track;
        int commentBytes;
        int trackByte;
    };
    // A track the block's byte cannot hold (an imported "300") is no track,
    // not its low eight bits.
    const Case cases[] = {{"", 30, 'k'}, {"0", 30, 'k'},   {"5", 28, 5},
                          {" 9", 28, 9}, {"255", 28, 255}, {"300", 30, 'k'}};
    // Keeping only the low eight bits of 300 would store track 44. 255 is the largest number that
    // fits, and " 9" shows that a leading space is accepted.
    for (const Case& c : cases) {
        tag()->ClearV1();
        MainForm->Title->setText(QString::fromUtf8("Für \u20AC"));
        MainForm->Comment->setText(comment);
        MainForm->Track->setText(QString::fromLatin1(c.track));
        MainForm->Genre->setCurrentIndex(-1);
        MainForm->V1PanelToTag();
        const unsigned char* block = tag()->V1Block;
        SCOPED_TRACE(c.track);
        EXPECT_EQ(std::memcmp(block, "TAG", 3), 0);
        // Six bytes are compared for five characters: the sixth is the literal's closing zero, so
        // the byte after the title must be zero too.
        EXPECT_EQ(std::memcmp(block + 3, "F\xFCr ?", 6), 0);  // the euro sign has no 8-bit form
        int written = 0;
        // Counts the comment's letters from byte 97. With track 5 they end after byte 124, and
        // byte 126 holds the number, which makes 28.
        while (written < 30 && block[97 + written] == 'k')
            ++written;
        EXPECT_EQ(written, c.commentBytes);
        EXPECT_EQ(block[126], c.trackByte);
        EXPECT_EQ(block[127], NoGenre);
    }
}

TEST_F(PanelsTest, GenreReferencesOfTcon)
{
    struct Case {
        const char* tcon;
        const char* shown;
    };
    // A number known to the table wins over the text after it, so "(17)Hard" shows Rock. Otherwise
    // the text after the bracket is shown, which for "(200)" is empty. Without a closing bracket,
    // as in "(12", nothing counts as a reference and the text stays whole.
    const Case cases[] = {
        {"(17)", "Rock"},   {"(17)Hard", "Rock"},    {"(0)", "Blues"},     {"(RX)Remix", "Remix"},
        {"(200)", ""},      {"(abc)", ""},           {"Trance", "Trance"}, {"(12", "(12"},
        {"(-3)Odd", "Odd"}, {"(1234567890)x", ")x"},  // nine digits read, the eleventh character passed over
    };
    for (const Case& c : cases) {
        ShowGenreText(c.tcon);
        EXPECT_EQ(MainForm->GenreV2->currentText(), QString::fromLatin1(c.shown)) << c.tcon;
    }

    QString text = QStringLiteral("(-3)Odd");
    // The number comes back as the result, and the reference is cut from the text passed in, so
    // the caller is left with the rest.
    EXPECT_EQ(MainForm->ParseGenreReference(text, int(text.size())), -3);
    EXPECT_EQ(text, QStringLiteral("Odd"));
    text = QStringLiteral(" (5)");
    // The bracket must be the very first character: after a space there is no reference, and the
    // text comes back unchanged.
    EXPECT_EQ(MainForm->ParseGenreReference(text, int(text.size())), NoGenre);
    EXPECT_EQ(text, QStringLiteral(" (5)"));
    // Spaces and tabs may stand before the number; other white space ends it.
    const std::pair<const char*, int> spaced[] = {{"( 7)x", 7},        {"(\t+7)x", 7},       {"( -7)x", -7},
                                                  {"(\n7)x", NoGenre}, {"( \r7)x", NoGenre}, {"(7 )x", 7}};
    // The reference is removed even where no number could be read, so "x" remains in each case.
    for (const auto& [reference, number] : spaced) {
        text = QString::fromLatin1(reference);
        EXPECT_EQ(MainForm->ParseGenreReference(text, int(text.size())), number) << reference;
        EXPECT_EQ(text, QStringLiteral("x")) << reference;
    }
}

TEST_F(PanelsTest, V2FieldsAreCutToTheirLimitsAndCommentsGetMemoLineBreaks)
{
    tag()->ClearV2();
    // Both inputs are longer than the limits checked below: 1500 against 1024 for the title and
    // 3000 against 2048 for the comment.
    tag()->SetV2Title(std::string(1500, 't').c_str());
    tag()->SetV2Comment((std::string(3000, 'c')).c_str());
    MainForm->TagToV2Panel();
    EXPECT_EQ(MainForm->TitleV2->text().size(), 1024);
    EXPECT_EQ(MainForm->CommentV2Text().size(), 2048);

    // Mixes both kinds of line end. Each must become one break, so an existing "\r\n" may not gain
    // a second "\r" when a lone "\n" is turned into "\r\n".
    tag()->SetV2Comment("one\ntwo\r\nthree");
    MainForm->TagToV2Panel();
    EXPECT_EQ(MainForm->CommentV2->toPlainText(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(MainForm->CommentV2Text(), QStringLiteral("one\r\ntwo\r\nthree"));

    MainForm->v2tov1BtnClick(MainForm->v2tov1Btn);
    // The ID3v1 comment is one line, so each break becomes a single space, not one for each of its
    // two characters.
    EXPECT_EQ(MainForm->Comment->text(), QStringLiteral("one two three"));
}

TEST_F(PanelsTest, V2TrackPaddingAndUtf8Frames)
{
    struct Case {
        const char* trck;
        const char* shown;
    };
    // Only a one-digit number from 1 up gets a zero in front, and in "5/9" only the part before
    // the slash; "0" stays as it is.
    const Case cases[] = {{"5", "05"}, {"0", "0"}, {"5/9", "05/9"}, {"12", "12"}};
    MainForm->PadTrack->setChecked(true);
    for (const Case& c : cases) {
        tag()->ClearV2();
        tag()->SetV2Track(c.trck);
        MainForm->TagToV2Panel();
        EXPECT_EQ(MainForm->TrackV2->text(), QString::fromLatin1(c.shown)) << c.trck;
    }
    // A frame that says it is UTF-8 shows as such.
    tag()->ClearV2();
    // The leading 3 is the ID3v2 encoding byte for UTF-8. The literal is split because a hex
    // escape takes in every hex digit that follows, and the B of the name is one.
    const unsigned char utf8[] =
        "\x03"
        "Bj\xC3\xB6rk";
    // The literal's closing zero is left out, so the body is 7 bytes: the encoding byte and 6
    // bytes of text.
    tag()->SetFrameBody("TPE1", nullptr, utf8, sizeof utf8 - 1);
    MainForm->TagToV2Panel();
    EXPECT_EQ(MainForm->ArtistV2->text(), QString::fromUtf8("Björk"));
}

TEST_F(PanelsTest, CopyingToTheV1PanelClipsAndMapsTheGenre)
{
    MainForm->TitleV2->setText(QString(40, QLatin1Char('x')));
    MainForm->TrackV2->setText(QStringLiteral("5/12"));
    MainForm->YearV2->setEditText(QStringLiteral("1999"));
    struct Case {
        const char* genre;
        const char* selected;
    };
    // The name is matched without regard to case. An unknown or empty genre selects an item with
    // an empty text, not -1, which is why the index is checked as well.
    const Case cases[] = {{"rock", "Rock"}, {"No Such Genre", ""}, {"", ""}};
    for (const Case& c : cases) {
        MainForm->GenreV2->setEditText(QString::fromLatin1(c.genre));
        MainForm->v2tov1BtnClick(MainForm->v2tov1Btn);
        EXPECT_EQ(MainForm->Genre->currentText(), QString::fromLatin1(c.selected)) << c.genre;
        EXPECT_GE(MainForm->Genre->currentIndex(), 0);
    }
    EXPECT_EQ(MainForm->Title->text(), QString(30, QLatin1Char('x')));
    EXPECT_EQ(MainForm->Track->text(), QStringLiteral("05"));  // PadTrack is on
    EXPECT_EQ(MainForm->Year->currentText(), QStringLiteral("1999"));

    tag()->ClearV1();
    MainForm->V1PanelToTag();
    // The "/12" was dropped on the way to the ID3v1 panel, and "05" is stored as the number 5, not
    // as digits.
    EXPECT_EQ(tag()->V1Block[126], 5);
}

TEST_F(PanelsTest, CopyingToTheV2PanelKeepsTheOtherFields)
{
    MainForm->Title->setText(QStringLiteral("T"));
    MainForm->Artist->setText(QStringLiteral("A"));
    MainForm->Track->setText(QStringLiteral("3"));
    MainForm->Comment->setText(QStringLiteral("c"));
    MainForm->SelectV1Genre(17);
    // ID3v1 has no composer field, so the copy has nothing to put here and must not clear it.
    MainForm->ComposerV2->setText(QStringLiteral("kept"));
    MainForm->v1tov2BtnClick(MainForm->v1tov2Btn);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("T"));
    EXPECT_EQ(MainForm->ArtistV2->text(), QStringLiteral("A"));
    EXPECT_EQ(MainForm->TrackV2->text(), QStringLiteral("3"));
    EXPECT_EQ(MainForm->GenreV2->currentText(), QStringLiteral("Rock"));
    EXPECT_EQ(MainForm->CommentV2Text(), QStringLiteral("c"));
    EXPECT_EQ(MainForm->ComposerV2->text(), QStringLiteral("kept"));

    MainForm->Genre->setCurrentIndex(-1);
    MainForm->v1tov2BtnClick(MainForm->v1tov2Btn);
    // No ID3v1 genre empties the ID3v2 one: the "Rock" from the first copy must not stay behind.
    EXPECT_EQ(MainForm->GenreV2->currentText(), QString());
}

TEST_F(PanelsTest, TrimmingAndClearing)
{
    MainForm->Title->setText(QStringLiteral("  Song  "));
    MainForm->Year->setEditText(QStringLiteral(" 99 "));
    // The outer line breaks count as white space and go, while the one between the two lines has
    // to survive.
    MainForm->SetCommentV2Text(QStringLiteral("\r\nline one\r\nline two\r\n"));
    MainForm->GenreV2->setEditText(QStringLiteral("\tRock "));
    MainForm->TrimPanels();
    EXPECT_EQ(MainForm->Title->text(), QStringLiteral("Song"));
    EXPECT_EQ(MainForm->Year->currentText(), QStringLiteral("99"));
    EXPECT_EQ(MainForm->CommentV2Text(), QStringLiteral("line one\r\nline two"));
    EXPECT_EQ(MainForm->GenreV2->currentText(), QStringLiteral("Rock"));

    MainForm->SelectV1Genre(3);
    // The picture and the V1Present flag are first set to the opposite of what clearing should
    // leave, so that the checks cannot pass on the starting state.
    MainForm->hasID3v1Bmp->setPixmap(MainForm->TagBitmaps[0]);
    tag()->V1Present = true;
    MainForm->ClearPanels();
    EXPECT_EQ(MainForm->Title->text(), QString());
    EXPECT_EQ(MainForm->Genre->currentIndex(), -1);
    EXPECT_EQ(MainForm->CommentV2Text(), QString());
    EXPECT_EQ(MainForm->GenreV2->currentText(), QString());
    EXPECT_FALSE(tag()->V1Present);
    EXPECT_EQ(tag()->V1Block[127], NoGenre);
    // Compared as images, because QPixmap offers no comparison of its pixels.
    EXPECT_EQ(MainForm->hasID3v1Bmp->pixmap().toImage(), MainForm->TagBitmaps[1].toImage());
}

TEST_F(PanelsTest, TrackKeyFilters)
{
    struct Case {
        QChar key;
        bool v1;
        bool v2;
    };
    // '.' and ':' are the characters just before '/' and just after '9', so they catch a range
    // that is one too wide. Codes 13 and 8 are control keys that both edits must let through, and
    // '/' is only for the ID3v2 track, as in "5/12".
    const Case cases[] = {
        {QLatin1Char('0'), true, true},   {QLatin1Char('9'), true, true},   {QLatin1Char('/'), false, true},
        {QLatin1Char('a'), false, false}, {QChar(13), true, true},          {QChar(8), true, true},
        {QChar(0xE9), false, false},      {QLatin1Char(':'), false, false}, {QLatin1Char('.'), false, false},
    };
    for (const Case& c : cases) {
        // Each handler takes the key by reference and refuses it by setting it to null, so each
        // needs a copy of its own.
        QChar v1 = c.key;
        QChar v2 = c.key;
        MainForm->TrackKeyPress(MainForm->Track, v1);
        MainForm->TrackV2KeyPress(MainForm->TrackV2, v2);
        EXPECT_EQ(!v1.isNull(), c.v1) << c.key.unicode();
        EXPECT_EQ(!v2.isNull(), c.v2) << c.key.unicode();
    }
    // Typed into the edits themselves.
    MainForm->Track->clear();
    MainForm->TrackV2->clear();
    // Shows that the filters are really connected to the edits: the refused characters are dropped
    // one by one, and the accepted ones still arrive.
    QTest::keyClicks(MainForm->Track, QStringLiteral("a/1"));
    QTest::keyClicks(MainForm->TrackV2, QStringLiteral("a1/2"));
    EXPECT_EQ(MainForm->Track->text(), QStringLiteral("1"));
    EXPECT_EQ(MainForm->TrackV2->text(), QStringLiteral("1/2"));
}

TEST_F(PanelsTest, CheckBoxesEnableTheirPanelsOnly)
{
    MainForm->ID3v1CB->setChecked(false);
    EXPECT_FALSE(MainForm->Title->isEnabled());
    EXPECT_FALSE(MainForm->Genre->isEnabled());
    EXPECT_FALSE(MainForm->GenreATA->isEnabled());
    EXPECT_TRUE(MainForm->TitleV2->isEnabled());
    // The copy button stays on although the panel it fills is off; the box governs the fields, not
    // the transfer.
    EXPECT_TRUE(MainForm->v2tov1Btn->isEnabled());
    MainForm->ID3v2CB->setChecked(false);
    EXPECT_FALSE(MainForm->CommentV2->isEnabled());
    EXPECT_FALSE(MainForm->GenreV2ATA->isEnabled());
    EXPECT_TRUE(MainForm->hasID3v2Bmp->isEnabled());
    // Both boxes go back on to show that enabling works as well, checked on one field of each
    // panel.
    MainForm->ID3v1CB->setChecked(true);
    MainForm->ID3v2CB->setChecked(true);
    EXPECT_TRUE(MainForm->Title->isEnabled());
    EXPECT_TRUE(MainForm->EncodedByV2->isEnabled());
}

}  // namespace
