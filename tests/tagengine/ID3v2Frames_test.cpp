// Every frame of a real-world tag survives a save: repeated ids, ids outside
// the table, and the odd shapes other programs write (plain sizes in a
// version-4 tag, a footer with no padding, unsynchronisation, version 2.2).
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// Spreads the low 28 bits over four bytes of seven bits each, so no byte reaches 0x80. 256 becomes
// 00 00 02 00, where BigEndian gives 00 00 01 00. Up to 127 the two forms have the same bytes.
Bytes Syncsafe(uint32_t v)
{
    return B({int((v >> 21) & 0x7F), int((v >> 14) & 0x7F), int((v >> 7) & 0x7F), int(v & 0x7F)});
}

Bytes BigEndian(uint32_t v)
{
    return B({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

// Version 3 and version 4 frames; flags default to none.
Bytes F3(const std::string& id, const Bytes& body, const Bytes& flags = B({0, 0}))
{
    // The size counts the body alone, not the ten bytes of id, size and flags before it.
    return B(id) + BigEndian(static_cast<uint32_t>(body.size())) + flags + body;
}

Bytes F4(const std::string& id, const Bytes& body, const Bytes& flags = B({0, 0}))
{
    return B(id) + Syncsafe(static_cast<uint32_t>(body.size())) + flags + body;
}

// A version 2.2 frame has a six-byte header: three characters of id, three bytes of plain size,
// and no flags. The top size byte is not masked, so a body has to stay below 16 MiB.
Bytes F2(const std::string& id, const Bytes& body)
{
    const auto n = static_cast<uint32_t>(body.size());
    return B(id) + B({int(n >> 16), int((n >> 8) & 0xFF), int(n & 0xFF)}) + body;
}

Bytes Text(const std::string& text)
{
    // The leading zero is the encoding byte for Latin-1. The text runs to the end of the frame
    // without a terminator.
    return B({0}) + B(text);
}

Bytes Comment(const std::string& language, const std::string& description, const std::string& text)
{
    // The language has a fixed width of three characters and needs no terminator. The description
    // does, so an empty one still leaves its zero byte.
    return B({0}) + B(language) + B(description) + B({0}) + B(text);
}

Bytes Picture(int type, unsigned char fill)
{
    return B({0}) + B("image/jpeg") + B({0, type}) + B("cover") + B({0}) + B({0xFF, 0xD8, 0xFF, 0xE0}) +
           Zeros(40, fill);
}

// A tag of `version` with `flags`: header, frames, then `padding` zeros.
Bytes Tag(int version, int flags, const Bytes& frames, size_t padding)
{
    return B("ID3") + B({version, 0, flags}) + Syncsafe(static_cast<uint32_t>(frames.size() + padding)) + frames +
           Zeros(padding);
}

Bytes V1Block()
{
    // A version 1 block is 128 bytes long, starts with TAG and ends with the genre byte. Setting
    // that last byte to a nonzero value makes a block that was cut short or refilled with zeros
    // compare unequal.
    Bytes block = B("TAG") + B("Version one title");
    block.resize(128, 0);
    block[127] = 12;
    return block;
}

// Inserts FF 00 after every FF that could be taken for a sync pattern, as
// unsynchronisation does.
Bytes Unsynchronise(const Bytes& in)
{
    Bytes out;
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        // An FF at the end of the input counts too, because what follows it is not known here. So
        // the result can depend on whether one frame or a run of frames is passed in.
        if (in[i] == 0xFF && (i + 1 == in.size() || in[i + 1] >= 0xE0 || in[i + 1] == 0))
            out.push_back(0);
    }
    return out;
}

size_t Find(const Bytes& hay, const Bytes& needle)
{
    // Gives the offset of the first match, or npos when there is none. The tests compare it with
    // 10, the length of the tag header, to show that the match starts at the very first frame.
    const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

std::string Taken(char* text)
{
    // Takes over the buffer that the getter allocated and frees it with delete[] on return. Null
    // becomes an empty string, so a field that is absent is expected as "".
    std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string();
}

struct Shape {
    const char* name;
    Bytes tag;
    // What a save of the title puts where the old title was: the new title
    // frame and every other frame in their order, as written back.
    Bytes titleAndKept;
    // What the artist and comment getters have to return both before and after the save; empty
    // where the tag has no such frame.
    std::string artist;
    std::string comment;
};

// Both titles are nine characters long, so the title frame takes 10 + 1 + 9 = 20 bytes before and
// after the save, and the frames behind it need not move for its sake.
const Bytes OldTitle3 = F3("TIT2", Text("Old Title"));
const Bytes NewTitle3 = F3("TIT2", Text("New Title"));
const Bytes OldTitle4 = F4("TIT2", Text("Old Title"));
const Bytes NewTitle4 = F4("TIT2", Text("New Title"));

Bytes Kept3(const Bytes& frames)
{
    // The new title goes first because each shape that uses this has its old title as the first
    // frame.
    return NewTitle3 + frames;
}

std::vector<Shape> Shapes()
{
    const Bytes txxx = F3("TXXX", Text("replaygain_track_gain") + B({0}) + B("-6.5 dB")) +
                       F3("TXXX", Text("replaygain_track_peak") + B({0}) + B("0.98")) +
                       F3("TXXX", Text("MusicBrainz Album Id") + B({0}) + B("abc-123"));
    const Bytes comms = F3("COMM", Comment("eng", "iTunNORM", " 0000031C 00000328")) +
                        F3("COMM", Comment("eng", "", "Mine")) + F3("COMM", Comment("deu", "", "Meins")) +
                        F3("COMM", Comment("eng", "Songs-DB_Custom1", "x"));
    const Bytes apics = F3("APIC", Picture(3, 0x11)) + F3("APIC", Picture(4, 0x22));
    const Bytes privs = F3("PRIV", B("WM/MediaClassPrimaryID") + B({0}) + Zeros(16, 0xBC)) +
                        F3("PRIV", B("WM/MediaClassSecondaryID") + B({0}) + Zeros(16, 0)) +
                        F3("PRIV", B("AverageLevel") + B({0}) + B({0x10, 0x20, 0, 0}));
    const Bytes popms = F3("POPM", B("a@b.c") + B({0, 196, 0, 0, 0, 7})) +
                        F3("POPM", B("Windows Media Player 9 Series") + B({0, 255}));
    const Bytes ufidGeob =
        F3("UFID", B("http://musicbrainz.org") + B({0}) + B("0a1b2c")) +
        F3("GEOB", B({0}) + B("text/plain") + B({0}) + B("a.txt") + B({0}) + B("d") + B({0}) + B("hello"));
    const Bytes unknown = F3("TCMP", Text("1")) + F3("TSO2", Text("Artist, The")) + F3("PCST", Zeros(4)) +
                          F3("XYZ1", B("made up"));
    const Bytes artist3 = F3("TPE1", Text("Artist"));

    std::vector<Shape> shapes = {
        {"several TXXX", Tag(3, 0, OldTitle3 + txxx + artist3, 64), Kept3(txxx + artist3), "Artist", ""},
        {"several COMM", Tag(3, 0, OldTitle3 + comms, 64), Kept3(comms), "", "Mine"},
        {"front and back APIC", Tag(3, 0, OldTitle3 + apics, 64), Kept3(apics), "", ""},
        {"three PRIV", Tag(3, 0, OldTitle3 + privs, 64), Kept3(privs), "", ""},
        {"two POPM", Tag(3, 0, OldTitle3 + popms, 64), Kept3(popms), "", ""},
        {"UFID and GEOB", Tag(3, 0, OldTitle3 + ufidGeob, 64), Kept3(ufidGeob), "", ""},
        {"ids outside the table", Tag(3, 0, OldTitle3 + unknown + artist3, 64), Kept3(unknown + artist3), "Artist", ""},
    };

    {
        // Plain sizes in a version-4 tag. The picture's 256 bytes read as
        // syncsafe are 128, and byte 128 of the body is zero: a syncsafe walk
        // would take the rest for padding and lose the picture's end and
        // every frame after it.
        Bytes picture = B({0}) + B("image/png") + B({0, 3, 0});
        picture.resize(256, 0x5A);
        picture[128] = 0;
        const Bytes rest = F3("TPE1", Text("Plain Artist")) + F3("TALB", Text("Plain Album")) +
                           F3("COMM", Comment("eng", "", "Plain comment"));
        const Bytes rest4 = F4("TPE1", Text("Plain Artist")) + F4("TALB", Text("Plain Album")) +
                            F4("COMM", Comment("eng", "", "Plain comment"));
        shapes.push_back({"version 4 with plain sizes", Tag(4, 0, OldTitle4 + F3("APIC", picture) + rest, 30),
                          NewTitle4 + F4("APIC", picture) + rest4, "Plain Artist", "Plain comment"});
    }
    {
        // A footer straight after the frames, as the standard wants it.
        const Bytes frames = OldTitle4 + F4("TPE1", Text("Footer Artist"));
        const Bytes head = B({4, 0, 0x10}) + Syncsafe(static_cast<uint32_t>(frames.size()));
        shapes.push_back({"version 4 footer without padding", B("ID3") + head + frames + B("3DI") + head,
                          NewTitle4 + F4("TPE1", Text("Footer Artist")), "Footer Artist", ""});
    }
    {
        // Unsynchronised version 3 tag: the JPEG marker FF E0 in the picture
        // is stored FF 00 E0, and the frame sizes count the bytes before.
        const Bytes frames = OldTitle3 + F3("APIC", Picture(3, 0xFF)) + F3("TPE1", Text("Unsync Artist"));
        shapes.push_back({"unsynchronised version 3", Tag(3, 0x80, Unsynchronise(frames), 20),
                          NewTitle3 + F3("APIC", Picture(3, 0xFF)) + F3("TPE1", Text("Unsync Artist")), "Unsync Artist",
                          ""});
    }
    {
        // Version 4 unsynchronises frame by frame; the sizes count the
        // stored bytes, and the flag goes with the undoing.
        const Bytes stored = Unsynchronise(Picture(4, 0xFF));
        shapes.push_back({"unsynchronised version 4 frame",
                          Tag(4, 0, OldTitle4 + F4("APIC", stored, B({0, 0x02})) + F4("TPE1", Text("A4")), 20),
                          NewTitle4 + F4("APIC", Picture(4, 0xFF)) + F4("TPE1", Text("A4")), "A4", ""});
    }
    {
        // Version 2.2: three-character ids and sizes, image formats for MIME
        // types; saved as a version 2.3 tag.
        const Bytes pic = B({0}) + B("JPG") + B({3}) + B("front") + B({0}) + B({0xFF, 0xD8, 0xFF, 0xE0}) + Zeros(30, 7);
        const Bytes apic = B({0}) + B("image/jpeg") + B({0}) + B({3}) + B("front") + B({0}) +
                           B({0xFF, 0xD8, 0xFF, 0xE0}) + Zeros(30, 7);
        const Bytes frames = F2("TT2", Text("Old Title")) + F2("TP1", Text("Old Artist")) + F2("TAL", Text("Album 2")) +
                             F2("TYE", Text("1999")) + F2("TRK", Text("3/9")) + F2("TCO", Text("(17)")) +
                             F2("COM", Comment("eng", "", "Two point two")) + F2("PIC", pic) +
                             F2("TXX", Text("key") + B({0}) + B("value"));
        shapes.push_back({"version 2.2", Tag(2, 0, frames, 40),
                          Kept3(F3("TPE1", Text("Old Artist")) + F3("TALB", Text("Album 2")) +
                                F3("TYER", Text("1999")) + F3("TRCK", Text("3/9")) + F3("TCON", Text("(17)")) +
                                F3("COMM", Comment("eng", "", "Two point two")) + F3("APIC", apic) +
                                F3("TXXX", Text("key") + B({0}) + B("value"))),
                          "Old Artist", "Two point two"});
    }
    return shapes;
}

class FramesTest : public testing::Test {
protected:
    // Keep dir first: the initialiser of mp3 uses it, and members are destroyed in reverse order,
    // so the tag goes before the directory.
    ScratchDir dir;
    std::string mp3 = dir.File("song.mp3");
    ID3_Tag tag;

    // Can be called repeatedly in one test, since Reset comes before each read. A failed assertion
    // here returns from Load alone; the calling test goes on.
    void Load(const Bytes& bytes)
    {
        WriteFile(mp3, bytes);
        tag.Reset();
        tag.SetFileName(mp3.c_str());
        ASSERT_TRUE(tag.ReadTags());
    }
};

TEST_F(FramesTest, ATitleSaveKeepsEveryOtherFrame)
{
    const Bytes tail = MarkedAudio(4000) + V1Block();
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        Load(shape.tag + tail);
        EXPECT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
        EXPECT_EQ(Taken(tag.GetV2Title()), "Old Title");
        EXPECT_EQ(Taken(tag.GetV2Artist()), shape.artist);
        EXPECT_EQ(Taken(tag.GetV2Comment()), shape.comment);

        tag.SetV2Title("New Title");
        ASSERT_TRUE(tag.WriteV2());
        const Bytes file = ReadFile(mp3);
        ASSERT_GE(file.size(), tail.size());
        // Compared from the end of the file, because the tag in front may have changed its length.
        // The assertion before it keeps the iterator inside the file.
        EXPECT_EQ(Bytes(file.end() - static_cast<std::ptrdiff_t>(tail.size()), file.end()), tail);
        EXPECT_EQ(Find(file, shape.titleAndKept), size_t{10}) << "every frame kept, in file order";
        // Byte 5 of the header holds the tag flags, and 0x80 marks the whole tag as
        // unsynchronised.
        EXPECT_EQ(file[5] & 0x80, 0) << "written without unsynchronisation";

        // And the file reads back as it was, with only the title changed.
        Load(file);
        EXPECT_TRUE(tag.CanWriteV2());
        EXPECT_EQ(Taken(tag.GetV2Title()), "New Title");
        EXPECT_EQ(Taken(tag.GetV2Artist()), shape.artist);
        EXPECT_EQ(Taken(tag.GetV2Comment()), shape.comment);
    }
}

TEST_F(FramesTest, ACommentSaveReplacesOnlyTheUsersComment)
{
    const Bytes norm = F3("COMM", Comment("eng", "iTunNORM", " 0000031C"));
    const Bytes other = F3("COMM", Comment("deu", "", "Meins"));
    Load(Tag(3, 0, norm + F3("COMM", Comment("eng", "", "Mine")) + other, 200) + MarkedAudio(500));
    tag.SetV2Comment("Changed");
    ASSERT_TRUE(tag.WriteV2());
    // The changed comment has to stand between the same neighbours, which shows that it was
    // replaced in place and not appended.
    EXPECT_EQ(Find(ReadFile(mp3), norm + F3("COMM", Comment("eng", "", "Changed")) + other), size_t{10});

    // Cleared, it goes and the others stay.
    Load(ReadFile(mp3));
    tag.SetV2Comment("");
    ASSERT_TRUE(tag.WriteV2());
    // Clearing removes the frame instead of leaving an empty one. The German comment has an empty
    // description as well and must not be taken along.
    EXPECT_EQ(Find(ReadFile(mp3), norm + other), size_t{10});
}

TEST_F(FramesTest, ACommentSaveKeepsTheLanguageOfTheCommentShown)
{
    // The comment shown is the German one; written back as "eng" it would
    // be a second English comment without a description beside the one
    // the tag has, and readers that hold one comment per language and
    // description merge the two into one.
    const Bytes norm = F3("COMM", Comment("eng", "iTunNORM", " 0000031C"));
    const Bytes english = F3("COMM", Comment("eng", "", "Mine"));
    for (const bool fullText : {false, true}) {
        for (const int version : {3, 4}) {
            SCOPED_TRACE(std::string(fullText ? "full text" : "bytes") + ", version " + std::to_string(version));
            const Bytes german = F3("COMM", Comment("deu", "", "Meins"));
            Load(Tag(version, 0, norm + german + english, 200) + MarkedAudio(500));
            ASSERT_EQ(Taken(tag.GetV2Comment()), "Meins");
            if (fullText)
                tag.SetV2FullText(ID3_Tag::PanelField::Comment, "Neu \xE2\x98\x83");
            else
                tag.SetV2Comment("Neu");
            ASSERT_TRUE(tag.WriteV2());
            const Bytes file = ReadFile(mp3);
            Bytes changed = B({0}) + B("deu") + B({0}) + B("Neu");
            if (fullText)
                changed = version == 3
                              ? B({1}) + B("deu") +
                                    B({0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'N', 0, 'e', 0, 'u', 0, ' ', 0, 0x03, 0x26})
                              : B({3}) + B("deu") + B({0}) + B("Neu \xE2\x98\x83");
            EXPECT_EQ(Find(file, norm + F3("COMM", changed) + english), size_t{10});
        }
    }
}

// The bytes that a frame's format flags put in front of its content (a
// group byte, a data length indicator) are no text; a compressed or
// encrypted body shows nothing rather than its stored bytes. Every one of
// these frames is kept as it was.
TEST_F(FramesTest, FormatFlagBytesAreNotReadAsText)
{
    const Bytes title4 = F4("TIT2", Syncsafe(10) + Text("Old Title"), B({0, 0x01}));
    const Bytes artist4 = F4("TPE1", B({0x05}) + Text("Grouped"), B({0, 0x40}));
    const Bytes album4 = F4("TALB", B({0x05}) + Syncsafe(6) + Text("Album"), B({0, 0x41}));
    const Bytes composer4 = F4("TCOM", Syncsafe(40) + B({0x78, 0x9C, 1, 2, 3}), B({0, 0x09}));
    const Bytes date4 = F4("TDRC", Syncsafe(11) + Text("2003-04-05"), B({0, 0x01}));
    const Bytes comment4 = F4("COMM", Syncsafe(10) + Comment("deu", "", "Meins"), B({0, 0x01}));
    const Bytes album3 = F3("TALB", B({0x07}) + Text("Album"), B({0, 0x20}));
    const Bytes composer3 = F3("TCOM", BigEndian(0x01020304) + B({0x78, 0x9C, 1, 2, 3}), B({0, 0x80}));
    const Bytes encoded3 = F3("TENC", B({0x01}) + B({0, 'x', 'y'}), B({0, 0x40}));
    struct Case {
        const char* name;
        Bytes tag;
        std::string title, artist, album, composer, year, comment;
    };
    const Case cases[] = {
        {"version 4", Tag(4, 0, title4 + artist4 + album4 + composer4 + date4 + comment4, 50), "Old Title", "Grouped",
         "Album", "", "2003", "Meins"},
        {"version 3", Tag(3, 0, OldTitle3 + album3 + composer3 + encoded3, 50), "Old Title", "", "Album", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.tag + MarkedAudio(3000));
        EXPECT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
        EXPECT_EQ(Taken(tag.GetV2Title()), c.title);
        EXPECT_EQ(Taken(tag.GetV2FullText(ID3_Tag::PanelField::Title)), c.title);
        EXPECT_EQ(Taken(tag.GetV2FullText(ID3_Tag::PanelField::Artist)), c.artist);
        EXPECT_EQ(Taken(tag.GetV2Album()), c.album);
        EXPECT_EQ(Taken(tag.GetV2FullText(ID3_Tag::PanelField::Album)), c.album);
        EXPECT_EQ(Taken(tag.GetV2FullText(ID3_Tag::PanelField::Composer)), c.composer);
        EXPECT_EQ(Taken(tag.GetV2FullText(ID3_Tag::PanelField::EncodedBy)), "");
        EXPECT_EQ(Taken(tag.GetV2FullText(ID3_Tag::PanelField::Year)), c.year);
        EXPECT_EQ(Taken(tag.GetV2Comment()), c.comment);
    }
    // A year typed into the flagged date keeps its month and day; the other
    // flagged frames stay as they were.
    Load(cases[0].tag + MarkedAudio(3000));
    tag.SetV2FullText(ID3_Tag::PanelField::Year, "1999");
    ASSERT_TRUE(tag.WriteV2());
    EXPECT_EQ(Find(ReadFile(mp3), title4 + artist4 + album4 + composer4 + F4("TDRC", Text("1999-04-05")) + comment4),
              size_t{10});
}

TEST_F(FramesTest, ATagDeclaredLargerThanTheFileIsRefusedWithItsReason)
{
    const Bytes frames = OldTitle3 + F3("TPE1", Text("Artist"));
    const Bytes original = B("ID3") + B({3, 0, 0}) + Syncsafe(200000) + frames + Zeros(100) + MarkedAudio(3000);
    Load(original);
    EXPECT_FALSE(tag.CanWriteV2());
    ASSERT_NE(tag.GetV2Refusal(), nullptr);
    EXPECT_EQ(std::string(tag.GetV2Refusal()).rfind("its ", 0), 0u);
    EXPECT_EQ(Taken(tag.GetV2Title()), "Old Title");
    tag.SetV2Title("New Title");
    EXPECT_FALSE(tag.WriteV2());
    EXPECT_FALSE(tag.ExportV2(dir.File("side.id2").c_str()));
    EXPECT_FALSE(PathExists(dir.File("side.id2")));
    EXPECT_EQ(ReadFile(mp3), original);
}

TEST_F(FramesTest, WithoutAnEmptyDescriptionTheFirstCommentAndLinkAreShown)
{
    const auto link = [](const std::string& description, const std::string& url) {
        return F3("WXXX", B({0}) + B(description) + B({0}) + B(url));
    };
    Load(Tag(3, 0,
             F3("COMM", Comment("eng", "first", "One")) + F3("COMM", Comment("eng", "second", "Two")) +
                 link("shop", "http://a.example") + link("", "http://mine.example") + link("", "http://b.example"),
             20) +
         MarkedAudio(500));
    EXPECT_EQ(Taken(tag.GetV2Comment()), "One");
    EXPECT_EQ(Taken(tag.GetV2Url()), "http://mine.example");
}

// The two faults of the old walk, each on its own.
TEST_F(FramesTest, PlainSizedVersion4TagIsNotCutWhereTheSyncsafeWalkMeetsAZero)
{
    const Shape shape = Shapes()[7];
    ASSERT_EQ(std::string(shape.name), "version 4 with plain sizes");
    Load(shape.tag + MarkedAudio(3000));
    EXPECT_EQ(Taken(tag.GetV2Album()), "Plain Album");
    const TagFrame* apic = tag.SlotFrame(ID3_Tag::FrameIndex("APIC"));
    ASSERT_NE(apic, nullptr);
    EXPECT_EQ(apic->Body.size(), 256u);
    tag.SetV2Title("New Title");
    ASSERT_TRUE(tag.WriteV2());
    EXPECT_NE(Find(ReadFile(mp3), shape.titleAndKept), std::string::npos);
}

TEST_F(FramesTest, AFooterWithoutPaddingIsNotAFrame)
{
    const Shape shape = Shapes()[8];
    ASSERT_EQ(std::string(shape.name), "version 4 footer without padding");
    Load(shape.tag + MarkedAudio(3000));
    EXPECT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
    ASSERT_EQ(tag.FrameCount(), 2u);
    for (const TagFrame& frame : tag.FrameOrder)
        EXPECT_EQ(tag.SlotFrame(frame.Slot), &frame);
}

TEST_F(FramesTest, OddIdsBesideAFrameASaveRemovesStayReadable)
{
    // Two frames of ids outside the rules, each leading to the frame after
    // it; clearing the comment between them leaves one leading to the
    // other, and the saved tag reads (and saves) as before.
    const Bytes odd1 = F3("Date", B("0506"));
    const Bytes odd2 = F3("ineC", B("x"));
    Load(Tag(3, 0, F3("TIT2", Text("Old Title")) + odd1 + F3("COMM", Comment("eng", "", "Note")) + odd2, 30) +
         MarkedAudio(500));
    ASSERT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
    tag.SetV2Comment("");
    ASSERT_TRUE(tag.WriteV2());
    const Bytes file = ReadFile(mp3);
    EXPECT_NE(Find(file, odd1 + odd2), std::string::npos);
    Load(file);
    EXPECT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
    EXPECT_EQ(tag.FrameCount(), 3u);
}

TEST_F(FramesTest, WhatCannotBeAccountedForIsRefusedAndLeftAlone)
{
    const Bytes title = F3("TIT2", Text("Old Title"));
    struct Case {
        const char* name;
        Bytes tag;
    };
    const Case cases[] = {
        {"bytes after the frames", Tag(3, 0, title + B("junk") + B({1, 2, 3, 4, 5, 6}) + Zeros(30), 0)},
        {"an id that is no id, its size leading nowhere",
         Tag(3, 0, title + F3("ti t", Text("x")) + B("junk") + B({1, 2, 3, 4, 5, 6}), 30)},
        {"an id of control bytes", Tag(3, 0, title + F3("\x01\x02\x03\x04", Text("x")), 30)},
        {"a frame larger than the tag", Tag(3, 0, title + B("TALB") + BigEndian(100) + B({0, 0}) + Text("short"), 0)},
        {"version 2.2 frame without a 2.3 frame", Tag(2, 0, F2("TT2", Text("Old Title")) + F2("CRM", B("abc")), 20)},
        {"compressed version 2.2 tag", Tag(2, 0x40, F2("TT2", Text("Old Title")), 20)},
        // Neither walk of this version-4 tag ends cleanly.
        {"version 4 walked neither way", Tag(4, 0, title + B("TALB") + B({0, 0, 0x01, 0x7F, 0, 0}) + Zeros(50, 1), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes original = c.tag + MarkedAudio(3000) + V1Block();
        Load(original);
        EXPECT_FALSE(tag.CanWriteV2());
        ASSERT_NE(tag.GetV2Refusal(), nullptr);
        EXPECT_EQ(std::string(tag.GetV2Refusal()).rfind("its ", 0), 0u);
        tag.SetV2Title("New Title");
        EXPECT_FALSE(tag.WriteV2());
        EXPECT_FALSE(tag.ExportV2(dir.File("side.id2").c_str()));
        EXPECT_FALSE(PathExists(dir.File("side.id2")));
        EXPECT_EQ(ReadFile(mp3), original);
        // Deleting the tag and the version 1 block still work.
        EXPECT_TRUE(tag.WriteV1());
        EXPECT_TRUE(tag.DeleteV2());
    }
}

}  // namespace
