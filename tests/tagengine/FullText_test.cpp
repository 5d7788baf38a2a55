// The whole text of the panel frames: decoded from every encoding other
// programs write, written in the encoding the tag's version calls for, and
// the year of a version-4 tag, which lives in TDRC.
#include "ID3_Tag.h"
#include "TagSlots.h"
#include "TestFiles.h"
#include "TestTexts.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

using Field = ID3_Tag::PanelField;

std::string Take(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("(null)");
}

// A one-letter description in the text's encoding, with its terminator.
Bytes Description(const TestEncoding& encoding)
{
    if (encoding.byte == 1 || encoding.byte == 2)
        return encoding.mark + (encoding.bigEndian ? B({0, 'd', 0, 0}) : B({'d', 0, 0, 0}));
    return B({'d', 0});
}

TEST(FullText, EveryEncodingGivesTheWholeText)
{
    for (const TestText& text : TestTexts) {
        for (const TestEncoding& encoding : TestEncodings) {
            Bytes encoded;
            if (!EncodeTestText(text, encoding, encoded))
                continue;
            SCOPED_TRACE(std::string(text.name) + " in " + encoding.name);
            const Bytes lead = B({encoding.byte});
            ID3_Tag tag;
            PutSlot(tag, "TIT2", lead + encoded);
            PutSlot(tag, "COMM", lead + B("eng") + Description(encoding) + encoded);
            PutSlot(
                tag, "TCOM",
                lead + encoded + (encoding.byte == 1 || encoding.byte == 2 ? B({0, 0}) : B({0})) + B("second value"));
            EXPECT_EQ(Take(tag.GetV2FullText(Field::Title)), text.utf8);
            EXPECT_EQ(Take(tag.GetV2FullText(Field::Comment)), text.utf8);
            EXPECT_EQ(Take(tag.GetV2FullText(Field::Composer)), text.utf8);
        }
    }
}

TEST(FullText, TextsThatOtherProgramsWroteOddlyLoseNothingReadable)
{
    const struct {
        const char* name;
        Bytes body;
        std::string expected;
    } cases[] = {
        {"bytes that are no utf-8 read as latin-1", B({3, 'c', 'a', 'f', 0xE9}), "caf\xC3\xA9"},
        {"a cut utf-8 sequence", B({3, 'a', 0xE6, 0x97}), "a\xC3\xA6\xC2\x97"},
        {"an overlong utf-8 form", B({3, 0xC0, 0xAF}), "\xC3\x80\xC2\xAF"},
        {"a utf-8 mark is no character", B({3, 0xEF, 0xBB, 0xBF, 'A'}), "A"},
        {"encoding 1 without a mark, little-endian", B({1, 'A', 0, 0x16, 0x04}), "A\xD0\x96"},
        {"encoding 1 without a mark, big-endian", B({1, 0, 'A', 0x04, 0x16}), "A\xD0\x96"},
        {"encoding 2 with a mark", B({2, 0xFF, 0xFE, 'A', 0}), "A"},
        {"a lone surrogate", B({1, 0xFF, 0xFE, 0x3D, 0xD8, 'A', 0}),
         "\xEF\xBF\xBD"
         "A"},
        {"an odd last byte", B({1, 0xFF, 0xFE, 'A', 0, 'B'}), "A"},
        {"an unknown encoding reads as latin-1", B({9, 'a', 0xE9}), "a\xC3\xA9"},
        {"encoding byte only", B({1}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ID3_Tag tag;
        PutSlot(tag, "TIT2", c.body);
        EXPECT_EQ(Take(tag.GetV2FullText(Field::Title)), c.expected);
    }
    ID3_Tag tag;
    EXPECT_EQ(Take(tag.GetV2FullText(Field::Title)), "");
}

TEST(FullText, ATextIsWrittenInTheEncodingOfItsTagVersion)
{
    for (const TestText& text : TestTexts) {
        for (const int version : {3, 4}) {
            SCOPED_TRACE(std::string(text.name) + " in version " + std::to_string(version));
            ID3_Tag tag;
            tag.V2Version = static_cast<uint8_t>(version);
            tag.SetV2FullText(Field::Title, text.utf8.c_str());
            tag.SetV2FullText(Field::Comment, text.utf8.c_str());
            Bytes title;
            Bytes comment;
            if (!text.latin1.empty()) {
                title = B({0}) + B(text.latin1);
                comment = B({0}) + B("eng") + B({0}) + B(text.latin1);
            } else if (version == 3) {
                const Bytes wide = B({0xFF, 0xFE}) + Utf16Bytes(text.utf16, false);
                title = B({1}) + wide;
                comment = B({1}) + B("eng") + B({0xFF, 0xFE, 0, 0}) + wide;
            } else {
                title = B({3}) + B(text.utf8);
                comment = B({3}) + B("eng") + B({0}) + B(text.utf8);
            }
            EXPECT_EQ(SlotBody(tag, "TIT2"), title);
            EXPECT_EQ(SlotBody(tag, "COMM"), comment);
            EXPECT_EQ(Take(tag.GetV2FullText(Field::Title)), text.utf8);
            EXPECT_EQ(Take(tag.GetV2FullText(Field::Comment)), text.utf8);
        }
    }
    ID3_Tag tag;
    tag.SetV2FullText(Field::Title, "x");
    tag.SetV2FullText(Field::Title, "");
    EXPECT_FALSE(tag.HasFrame("TIT2"));
}

TEST(FullText, AUrlStaysIso88591AndWritesOtherCharactersAsEscapes)
{
    ID3_Tag tag;
    tag.V2Version = 4;
    tag.SetV2FullText(Field::Url, "http://caf\xC3\xA9.example/\xD0\xBF\xF0\x9F\x8E\xB5");
    EXPECT_EQ(SlotBody(tag, "WXXX"), B({0, 0}) + B("http://caf\xE9.example/%D0%BF%F0%9F%8E%B5"));
    EXPECT_EQ(Take(tag.GetV2FullText(Field::Url)), "http://caf\xC3\xA9.example/%D0%BF%F0%9F%8E%B5");

    // As other programs wrote it: UTF-8 in a frame that says so, UTF-16
    // where the address carries its own mark.
    PutSlot(tag, "WXXX", B({3, 'd', 0}) + B("http://\xD0\xBF"));
    EXPECT_EQ(Take(tag.GetV2FullText(Field::Url)), "http://\xD0\xBF");
    PutSlot(tag, "WXXX", B({1, 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'h', 0, 0x3F, 0x04}));
    EXPECT_EQ(Take(tag.GetV2FullText(Field::Url)), "h\xD0\xBF");
    PutSlot(tag, "WXXX", B({1, 0xFF, 0xFE, 'd', 0, 0, 0}) + B("http://caf\xE9"));
    EXPECT_EQ(Take(tag.GetV2FullText(Field::Url)), "http://caf\xC3\xA9");
}

TEST(Year, AVersion4TagKeepsItsYearInTheRecordingTime)
{
    const Bytes date = B({0}) + B("2003-05-17");
    ID3_Tag tag;
    tag.V2Version = 4;
    PutSlot(tag, "TDRC", date);
    EXPECT_STREQ(tag.V2YearFrameId(), "TDRC");
    EXPECT_EQ(Take(tag.GetV2Year()), "2003-05-17");
    EXPECT_EQ(Take(tag.GetV2FullText(Field::Year)), "2003");

    // A new year keeps the month and day; a text that is no year replaces
    // the whole date; an empty one removes it.
    const struct {
        const char* typed;
        Bytes body;
    } cases[] = {
        {"2004", B({0}) + B("2004-05-17")},
        {"19xx", B({0}) + B("19xx")},
        {"200", B({0}) + B("200")},
        {"\xD9\xA2\xD9\xA0\xD9\xA0\xD9\xA4", B({3}) + B("\xD9\xA2\xD9\xA0\xD9\xA0\xD9\xA4")},  // Arabic-Indic digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PutSlot(tag, "TDRC", date);
        tag.SetV2FullText(Field::Year, c.typed);
        EXPECT_EQ(SlotBody(tag, "TDRC"), c.body);
        EXPECT_FALSE(tag.HasFrame("TYER"));
    }
    // A date that is no recording time is not taken apart.
    PutSlot(tag, "TDRC", B({0}) + B("2003 spring"));
    tag.SetV2FullText(Field::Year, "2004");
    EXPECT_EQ(SlotBody(tag, "TDRC"), B({0}) + B("2004"));
    // A UTF-16 recording time keeps its month too.
    PutSlot(tag, "TDRC", B({1, 0xFF, 0xFE}) + Utf16Bytes(u"2003-05", false));
    tag.SetV2FullText(Field::Year, "2004");
    EXPECT_EQ(SlotBody(tag, "TDRC"), B({0}) + B("2004-05"));

    tag.SetV2FullText(Field::Year, "");
    EXPECT_FALSE(tag.HasFrame("TDRC"));
    // The byte setter replaces the date whole, so what it sets is what it reads.
    PutSlot(tag, "TDRC", date);
    tag.SetV2Year("2004");
    EXPECT_EQ(SlotBody(tag, "TDRC"), B({0}) + B("2004"));
    EXPECT_EQ(Take(tag.GetV2Year()), "2004");
}

TEST(Year, TyerWhereTheTagHasIt)
{
    // Version 3 keeps TYER and leaves a TDRC beside it alone.
    ID3_Tag v3;
    v3.V2Version = 3;
    PutSlot(v3, "TYER", B({0}) + B("2001"));
    PutSlot(v3, "TDRC", B({0}) + B("2003-05-17"));
    EXPECT_STREQ(v3.V2YearFrameId(), "TYER");
    EXPECT_EQ(Take(v3.GetV2FullText(Field::Year)), "2001");
    v3.SetV2FullText(Field::Year, "2004");
    EXPECT_EQ(SlotBody(v3, "TYER"), B({0}) + B("2004"));
    EXPECT_EQ(SlotBody(v3, "TDRC"), B({0}) + B("2003-05-17"));

    // A version-3 tag whose year is in TDRC alone shows it, and a new year
    // goes back into it (with the month and day kept), not into a new TYER.
    ID3_Tag tdrc3;
    tdrc3.V2Version = 3;
    PutSlot(tdrc3, "TDRC", B({0}) + B("2003-05-17"));
    EXPECT_STREQ(tdrc3.V2YearFrameId(), "TDRC");
    EXPECT_EQ(Take(tdrc3.GetV2FullText(Field::Year)), "2003");
    EXPECT_EQ(Take(tdrc3.GetV2Year()), "2003-05-17");
    tdrc3.SetV2FullText(Field::Year, "2004");
    EXPECT_EQ(SlotBody(tdrc3, "TDRC"), B({0}) + B("2004-05-17"));
    EXPECT_FALSE(tdrc3.HasFrame("TYER"));
    tdrc3.SetV2Year("2005");
    EXPECT_EQ(SlotBody(tdrc3, "TDRC"), B({0}) + B("2005"));
    EXPECT_FALSE(tdrc3.HasFrame("TYER"));
    // Without either frame a version-3 year goes into TYER.
    ID3_Tag none3;
    none3.V2Version = 3;
    none3.SetV2FullText(Field::Year, "2006");
    EXPECT_EQ(SlotBody(none3, "TYER"), B({0}) + B("2006"));
    EXPECT_FALSE(none3.HasFrame("TDRC"));

    // A version-4 tag with a TYER shows it; a new year goes into both, so
    // players that read TDRC see it as well.
    ID3_Tag v4;
    v4.V2Version = 4;
    PutSlot(v4, "TYER", B({0}) + B("1999"));
    PutSlot(v4, "TDRC", B({0}) + B("2003-05"));
    EXPECT_STREQ(v4.V2YearFrameId(), "TYER");
    EXPECT_EQ(Take(v4.GetV2FullText(Field::Year)), "1999");
    v4.SetV2FullText(Field::Year, "2004");
    EXPECT_EQ(SlotBody(v4, "TYER"), B({0}) + B("2004"));
    EXPECT_EQ(SlotBody(v4, "TDRC"), B({0}) + B("2004-05"));
    EXPECT_EQ(Take(v4.GetV2Year()), "2004");
    v4.SetV2Year("");
    EXPECT_FALSE(v4.HasFrame("TYER"));
    EXPECT_FALSE(v4.HasFrame("TDRC"));
}

}  // namespace
