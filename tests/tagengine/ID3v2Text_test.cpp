// The twelve ID3v2 text fields: what the setters put into the frame slots and
// what the getters make of frames as other programs wrote them.
#include "ID3_Tag.h"
#include "TagSlots.h"
#include "TestFiles.h"

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Takes ownership of an engine text and hands back a copy.
std::string Take(char* text)
{
    EXPECT_NE(text, nullptr);
    // EXPECT_NE records the failure but lets the test run on, and building a std::string from a
    // null pointer is undefined, so null has to leave here.
    if (!text)
        return {};
    std::string copy(text);
    // The text is an array owned by the caller, so it goes back with delete[], and only after the
    // copy is made.
    delete[] text;
    return copy;
}

using Setter = void (ID3_Tag::*)(const char*);
using Getter = char* (ID3_Tag::*)() const;

// One row drives a setter and a getter through member pointers, so a single loop covers the whole
// table. Both pointers must belong to the frame named by id.
struct FieldCase {
    const char* name;
    Setter set;
    Getter get;
    const char* id;
    // The bytes the setter puts before the text: the encoding byte 0, then for COMM the language
    // and the zero ending an empty description, for WXXX just that zero.
    Bytes prefix;
};

const FieldCase Fields[] = {
    {"Title", &ID3_Tag::SetV2Title, &ID3_Tag::GetV2Title, "TIT2", B({0})},
    {"Artist", &ID3_Tag::SetV2Artist, &ID3_Tag::GetV2Artist, "TPE1", B({0})},
    {"Album", &ID3_Tag::SetV2Album, &ID3_Tag::GetV2Album, "TALB", B({0})},
    {"Comment", &ID3_Tag::SetV2Comment, &ID3_Tag::GetV2Comment, "COMM", B({0, 'e', 'n', 'g', 0})},
    {"Track", &ID3_Tag::SetV2Track, &ID3_Tag::GetV2Track, "TRCK", B({0})},
    {"Year", &ID3_Tag::SetV2Year, &ID3_Tag::GetV2Year, "TYER", B({0})},
    {"Genre", &ID3_Tag::SetV2Genre, &ID3_Tag::GetV2Genre, "TCON", B({0})},
    {"Composer", &ID3_Tag::SetV2Composer, &ID3_Tag::GetV2Composer, "TCOM", B({0})},
    {"OrgArtist", &ID3_Tag::SetV2OrgArtist, &ID3_Tag::GetV2OrgArtist, "TOPE", B({0})},
    {"Copyright", &ID3_Tag::SetV2Copyright, &ID3_Tag::GetV2Copyright, "TCOP", B({0})},
    {"EncodedBy", &ID3_Tag::SetV2EncodedBy, &ID3_Tag::GetV2EncodedBy, "TENC", B({0})},
    {"Url", &ID3_Tag::SetV2Url, &ID3_Tag::GetV2Url, "WXXX", B({0, 0})},
};

// Each field gets a fresh tag, so a frame count of 1 after the set and 0 after clearing shows that
// no other slot was involved.
TEST(V2TextSetters, EachFieldFillsItsOwnFrameAndReadsBack)
{
    for (const FieldCase& field : Fields) {
        SCOPED_TRACE(field.name);
        ID3_Tag tag;
        // A genre such as "(17)" is stored as given; 8-bit text goes in byte for byte.
        const std::string text = "Ab(17)\xE9z";
        (tag.*field.set)(text.c_str());

        // This pointer is used only until the field is set again, since clearing the text takes
        // the frame out of its slot.
        const TagFrame* frame = tag.SlotFrame(ID3_Tag::FrameIndex(field.id));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame->Header), 4), field.id);
        // No terminating zero is stored. The text has 8 bytes, so the body is 1 + 8 = 9 for TIT2,
        // 5 + 8 = 13 for COMM and 2 + 8 = 10 for WXXX.
        EXPECT_EQ(frame->Body.size(), field.prefix.size() + text.size());
        EXPECT_EQ(SlotBody(tag, field.id), field.prefix + B(text));
        // Bytes 8 and 9 of the frame header are its flags, which the text setters leave at zero.
        EXPECT_EQ(frame->Header[8], 0);
        EXPECT_EQ(frame->Header[9], 0);
        EXPECT_EQ(Take((tag.*field.get)()), text);

        EXPECT_EQ(tag.FrameCount(), 1u) << "a setter touched another slot";

        (tag.*field.set)("");
        // An empty text removes the frame instead of leaving a body that holds only the prefix.
        EXPECT_FALSE(tag.HasFrame(field.id));
        EXPECT_EQ(tag.FrameCount(), 0u);
        EXPECT_EQ(Take((tag.*field.get)()), "");
    }
}

TEST(V2TextSetters, SizesFromTheExamples)
{
    ID3_Tag tag;
    tag.SetV2Title("Song");
    tag.SetV2Comment("Text");
    tag.SetV2Url("http://example.org/a");  // 20 characters
    // Prefix plus text: 1 + 4 = 5, 5 + 4 = 9 and 2 + 20 = 22.
    EXPECT_EQ(SlotBody(tag, "TIT2").size(), 5u);
    EXPECT_EQ(SlotBody(tag, "COMM").size(), 9u);
    EXPECT_EQ(SlotBody(tag, "WXXX").size(), 22u);
}

TEST(V2TextSetters, StoredSizeFollowsTheVersionHeld)
{
    // The body must exceed 127 bytes, because below that the plain and the syncsafe size have the
    // same bytes and the test could not tell them apart.
    const std::string text(200, 'x');  // body of 201 bytes: 0xC9
    ID3_Tag v3;
    v3.SetV2Title(text.c_str());
    const TagFrame* s3 = v3.SlotFrame(ID3_Tag::FrameIndex("TIT2"));
    ASSERT_NE(s3, nullptr);
    EXPECT_EQ(Bytes(s3->Header + 4, s3->Header + 8), B({0, 0, 0, 0xC9}));

    ID3_Tag v4;
    // The version has to be in place before the setter runs, as the size bytes in the slot are
    // checked right after it.
    v4.V2Version = 4;
    v4.SetV2Title(text.c_str());
    const TagFrame* s4 = v4.SlotFrame(ID3_Tag::FrameIndex("TIT2"));
    ASSERT_NE(s4, nullptr);
    // A syncsafe byte carries 7 bits: 201 = 1 × 128 + 73, which gives 01 49 instead of C9.
    EXPECT_EQ(Bytes(s4->Header + 4, s4->Header + 8), B({0, 0, 1, 0x49}));
}

TEST(V2TextSetters, SetFrameKeepsFlagsAndPrefixAndIgnoresUnknownIds)
{
    ID3_Tag tag;
    const unsigned char flags[2] = {0x40, 0x01};
    // Encoding 3, the description "x" and its terminator. The zero is part of the data, which is
    // why the length 3 is passed along.
    const unsigned char prefix[3] = {3, 'x', 0};
    tag.SetFrame("TXXX", flags, "v", 3, prefix);
    const TagFrame* frame = tag.SlotFrame(ID3_Tag::FrameIndex("TXXX"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Header[8], 0x40);
    EXPECT_EQ(frame->Header[9], 0x01);
    EXPECT_EQ(SlotBody(tag, "TXXX"), B({3, 'x', 0, 'v'}));

    // One id is well formed but has no slot, the other is too short. Both calls are dropped
    // silently, so the count stays at 1, and reading an unknown id still yields an owned empty
    // text.
    tag.SetFrame("ZZZZ", flags, "v", 3, prefix);
    tag.SetFrame("TIT", flags, "v", 3, prefix);
    EXPECT_EQ(tag.FrameCount(), 1u);
    EXPECT_EQ(Take(tag.ExtractFrameText("ZZZZ", 1, false)), "");
}

TEST(V2TextSetters, ReplacingATextReplacesTheBody)
{
    ID3_Tag tag;
    tag.SetV2Title("a long first title");
    tag.SetV2Title("b");
    EXPECT_EQ(SlotBody(tag, "TIT2"), B({0, 'b'}));
}

// Only number & 0xFF survives: 263 = 256 + 7 gives "7", 256 gives "0" and -1 gives "255". Zero is
// stored as the text "0" and does not remove the frame.
TEST(V2TextSetters, TrackNumberIsTheLowByteInDecimal)
{
    const struct {
        int number;
        const char* text;
    } cases[] = {{7, "7"}, {263, "7"}, {0, "0"}, {10, "10"}, {100, "100"}, {255, "255"}, {256, "0"}, {-1, "255"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ID3_Tag tag;
        tag.SetV2TrackNumber(c.number);
        EXPECT_EQ(Take(tag.GetV2Track()), c.text);
    }
}

// Both setters write TRCK and the last call wins. The number replaces the whole text, so the "/12"
// of the earlier value is gone.
TEST(V2TextSetters, TrackTextAndTrackNumberShareOneSlot)
{
    ID3_Tag tag;
    tag.SetV2Track("3/12");
    tag.SetV2TrackNumber(5);
    EXPECT_EQ(Take(tag.GetV2Track()), "5");
    tag.SetV2Track("4/12");
    EXPECT_EQ(Take(tag.GetV2Track()), "4/12");
}

// The body is everything after the frame header, starting with the encoding byte; expected is the
// narrow text the getter must return.
struct ReadCase {
    const char* name;
    const char* id;
    Bytes body;
    std::string expected;
};

std::string GetterFor(const ID3_Tag& tag, const char* id)
{
    // Comparing the const char* values directly would compare addresses, not characters.
    const std::string which(id);
    if (which == "COMM")
        return Take(tag.GetV2Comment());
    if (which == "WXXX")
        return Take(tag.GetV2Url());
    // COMM and WXXX carry a description before the text and need their own getters; a plain text
    // frame is read by its id.
    return Take(tag.GetTextFrame(id));
}

// The bodies are put into the slots directly, because the setters write only encoding 0 and could
// not produce these shapes.
TEST(V2TextGetters, FramesAsOtherProgramsWroteThem)
{
    const Bytes eng = B("eng");
    // An even byte count is halved, an odd one divided by 3: in the odd row 5 bytes follow the
    // mark, and 5 / 3 = 1 leaves "H". A little-endian description such as 64 00 00 00 ends in
    // three zeros in a row, while an empty one after its mark, FF FE 00 00, has just two, so the
    // end must be found by whole characters. A URL is normally 8-bit even when its description is
    // UTF-16, but the last two rows hold it in UTF-16 too.
    const ReadCase cases[] = {
        {"utf16 little-endian", "TIT2", B({1, 0xFF, 0xFE, 0x48, 0, 0x69, 0}), "Hi"},
        {"utf16 big-endian mark", "TIT2", B({1, 0xFE, 0xFF, 0, 0x48, 0, 0x69}), "Hi"},
        {"utf16 without mark", "TIT2", B({2, 0, 0x48, 0, 0x69}), "Hi"},
        {"odd count is divided by 3", "TIT2", B({1, 0xFF, 0xFE, 0x48, 0, 0x69, 0, 0x78}), "H"},
        {"utf16 zero character ends it", "TIT2", B({1, 0xFF, 0xFE, 0x41, 0, 0, 0, 0x42, 0}), "A"},
        {"high byte is dropped", "TIT2", B({1, 0xFF, 0xFE, 0x41, 0x01, 0x42, 0}), "AB"},
        {"mark only", "TIT2", B({1, 0xFF, 0xFE}), ""},
        {"utf8 unchanged", "TIT2", B({3, 0xC3, 0xA9, 0x74, 0xC3, 0xA9}), "\xC3\xA9t\xC3\xA9"},
        {"unknown encoding is 8-bit", "TIT2", B({7, 'a', 'b'}), "ab"},
        {"several values give the first", "TIT2", B({0, 0x41, 0, 0x42}), "A"},
        {"encoding byte only", "TIT2", B({0}), ""},
        {"comment after a description", "COMM", B({0}) + eng + B("desc") + B({0}) + B("Text"), "Text"},
        {"comment, empty description", "COMM", B({0}) + eng + B({0}) + B("Text"), "Text"},
        {"comment, description without end", "COMM", B({0}) + eng + B("desc"), ""},
        {"comment, nothing after the description", "COMM", B({0}) + eng + B({0}), ""},
        {"comment too short for the language", "COMM", B({0, 'e'}), ""},
        {"comment utf16 le description", "COMM", B({1}) + eng + B({0xFF, 0xFE, 0x64, 0, 0, 0, 0xFF, 0xFE, 0x54, 0}),
         "T"},
        {"comment utf16 without mark", "COMM", B({2}) + eng + B({0, 0x64, 0, 0, 0, 0x54}), "T"},
        {"comment utf16 without any terminator", "COMM", B({1}) + eng + B({0xFF, 0xFE, 0x64, 0, 0x65, 0}), ""},
        // Shapes the three-zero scan cannot place: the text after the
        // description's terminator is what the panel shows.
        {"comment utf16 empty description with mark", "COMM",
         B({1}) + eng + B({0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 0x54, 0, 0x65, 0}), "Te"},
        {"comment utf16 empty description, text terminated", "COMM",
         B({1}) + eng + B({0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 0x54, 0, 0x65, 0, 0, 0}), "Te"},
        {"comment utf16 empty description without mark", "COMM", B({1}) + eng + B({0, 0, 0xFF, 0xFE, 0x54, 0}), "T"},
        {"comment utf16 big-endian description", "COMM",
         B({1}) + eng + B({0xFE, 0xFF, 0, 0x64, 0, 0, 0xFE, 0xFF, 0, 0x54}), "T"},
        {"comment utf16 description ending in a non-latin character", "COMM",
         B({1}) + eng + B({0xFF, 0xFE, 0x00, 0x4E, 0, 0, 0xFF, 0xFE, 0x54, 0}), "T"},
        {"url, empty description", "WXXX", B({0, 0}) + B("http://a.b"), "http://a.b"},
        {"url after a description", "WXXX", B({0}) + B("home") + B({0}) + B("http://a.b"), "http://a.b"},
        {"url after a utf16 le description", "WXXX", B({1, 0xFF, 0xFE, 0x64, 0, 0, 0}) + B("http://a.b"), "http://a.b"},
        {"url after a utf16 empty description", "WXXX", B({1, 0xFF, 0xFE, 0, 0}) + B("http://a.b"), "http://a.b"},
        {"url after a no-mark utf16 description", "WXXX", B({2, 0, 0x64, 0, 0}) + B("http://a.b"), "http://a.b"},
        {"url written in utf16 itself", "WXXX", B({1, 0xFF, 0xFE, 0x64, 0, 0, 0, 0xFF, 0xFE, 0x68, 0, 0x74, 0}), "ht"},
        {"url written in no-mark utf16 itself", "WXXX", B({2, 0, 0x64, 0, 0, 0, 0x68, 0, 0x74}), "ht"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ID3_Tag tag;
        PutSlot(tag, c.id, c.body);
        EXPECT_EQ(GetterFor(tag, c.id), c.expected);
    }
}

TEST(V2TextGetters, AbsentFramesGiveANewEmptyText)
{
    ID3_Tag tag;
    for (const FieldCase& field : Fields) {
        SCOPED_TRACE(field.name);
        char* text = (tag.*field.get)();
        // ASSERT, not EXPECT, because the next line reads through the pointer.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text[0], '\0');
        delete[] text;
    }
}

TEST(V2TextGetters, WideToNarrowCounts)
{
    const struct {
        Bytes text;
        // When true, the first two bytes are taken as a byte order mark: they choose the byte
        // order and yield no character. Without a mark the text is read as big-endian.
        bool mark;
        std::string expected;
    } cases[] = {
        {B({}), false, ""},
        {B({0x41}), false, ""},
        {B({0, 0x41}), false, "A"},
        {B({0, 0x41, 0}), false, "A"},           // 3 / 3 = 1
        {B({0, 0x41, 0, 0x42, 0}), false, "A"},  // 5 / 3 = 1
        {B({0xFF, 0xFE}), true, ""},
        {B({0xFF, 0xFE, 0x41}), true, ""},
        {B({0x12, 0x34, 0, 0x41, 0, 0x42}), true, "AB"},  // any mark but FF FE reads big-endian
    };
    for (const auto& c : cases) {
        // These rows have no name, so the bytes themselves identify a failing one.
        SCOPED_TRACE(testing::PrintToString(c.text));
        // The length is passed because the text contains zero bytes. For the empty row it is 0, so
        // nothing may be read through the pointer.
        EXPECT_EQ(Take(ID3_Tag::WideToNarrow(c.text.data(), static_cast<int>(c.text.size()), c.mark)), c.expected);
    }
}

}  // namespace
