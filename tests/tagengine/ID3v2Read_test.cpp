// Reading the ID3v2 tag: the number routines, the header and extended
// header, and the frames that land in their slots.
#include "FileIO.h"
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <climits>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

// Plain size bytes, highest first: 1334 becomes 00 00 05 36.
Bytes BigEndian(uint32_t n)
{
    return B({static_cast<int>(n >> 24), static_cast<int>((n >> 16) & 0xFF), static_cast<int>((n >> 8) & 0xFF),
              static_cast<int>(n & 0xFF)});
}

// Seven bits a byte: 1334 becomes 00 00 0A 36, as 10 * 128 + 54. Values of 2^28 and above lose
// their upper bits.
Bytes Syncsafe(uint32_t n)
{
    return B({static_cast<int>((n >> 21) & 0x7F), static_cast<int>((n >> 14) & 0x7F), static_cast<int>((n >> 7) & 0x7F),
              static_cast<int>(n & 0x7F)});
}

// The size is taken as finished bytes instead of a number, so a test can store fields that
// Syncsafe would never produce, such as four times 0xFF.
Bytes Header(int version, int flags, const Bytes& size)
{
    return B("ID3") + B({version, 0, flags}) + size;
}

// Nothing ties `size` to the length of `body`. The tests for broken sizes need that freedom;
// V3Frame is the form whose size is right.
Bytes Frame(const std::string& id, const Bytes& size, const Bytes& body, const Bytes& flags = B({0, 0}))
{
    return B(id) + size + flags + body;
}

Bytes V3Frame(const std::string& id, const Bytes& body)
{
    return Frame(id, BigEndian(static_cast<uint32_t>(body.size())), body);
}

// A tag whose header declares exactly the bytes given, plus `padding` zeros.
Bytes Tag(int version, const Bytes& afterHeader, size_t padding = 0, int flags = 0)
{
    // The ten header bytes are not counted in the size. The flags only go into the header: 0x40
    // adds no extended header and 0x10 no footer, so a test that wants either must supply the
    // bytes.
    return Header(version, flags, Syncsafe(static_cast<uint32_t>(afterHeader.size() + padding))) + afterHeader +
           Zeros(padding);
}

// An absent slot and an empty body look the same here. Where the difference matters, the tests use
// PresentSlots.
Bytes Body(const ID3_Tag& tag, const char* id)
{
    const TagFrame* frame = tag.SlotFrame(ID3_Tag::FrameIndex(id));
    return frame ? frame->Body : Bytes();
}

// Gathers the filled slots into one map, so a single comparison catches missing, extra and wrong
// frames alike.
std::map<std::string, Bytes> PresentSlots(const ID3_Tag& tag)
{
    std::map<std::string, Bytes> slots;
    for (int i = 0; i < FrameSlotCount; ++i) {
        // The key is the id in the frame's own header and not the slot's number, so a frame stored
        // with the wrong id shows up in the comparison.
        if (const TagFrame* frame = tag.SlotFrame(static_cast<unsigned char>(i)))
            slots[std::string(reinterpret_cast<const char*>(frame->Header), 4)] = frame->Body;
    }
    return slots;
}

// Holds one tag object and one file path for a test. Table tests call Use again for each case, so
// the same object goes through many files in turn.
class V2ReadTest : public testing::Test {
protected:
    // Writes the bytes as the file under test and points the tag at it.
    void Use(const Bytes& bytes)
    {
        // The file is in place before the tag is pointed at it, and Reset comes before the new
        // name so that a case does not start with the state of the one before.
        WriteFile(path, bytes);
        tag.Reset();
        tag.SetFileName(path.c_str());
    }

    // Declared first because `path` is initialised from it.
    ScratchDir dir;
    std::string path = dir.File("song.mp3");
    ID3_Tag tag;
};

// ---------------------------------------------------------------- numbers

TEST(V2Numbers, ReadingFourBytes)
{
    // Both readings of the same four bytes stand side by side: 00 00 02 01 is 2 * 256 + 1 = 513 as
    // a plain number and 2 * 128 + 1 = 257 as a syncsafe one. The syncsafe reading does not mask
    // the top bits but ORs whole bytes together, so 00 00 01 80 stays at 128.
    const struct {
        Bytes bytes;
        int32_t bigEndian;
        int32_t syncsafe;
    } cases[] = {
        {B({0, 0, 2, 1}), 513, 257},
        {B({0, 0, 1, 0x80}), 384, 128},  // the 0x80 coincides with the shifted 1
        {B({0, 0, 1, 0}), 256, 128},
        {B({0x7F, 0x7F, 0x7F, 0x7F}), 0x7F7F7F7F, 0x0FFFFFFF},
        {B({0xFF, 0xFF, 0xFF, 0xFF}), -1, 0x1FFFFFFF},  // bytes used whole: the largest syncsafe value
        {B({0x80, 0, 0, 0}), INT32_MIN, 0x10000000},
        {B({0, 0, 0, 0}), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(ID3_Tag::ReadBigEndian32(c.bytes.data()), c.bigEndian);
        EXPECT_EQ(ID3_Tag::ReadSyncsafe32(c.bytes.data()), c.syncsafe);
    }
}

// The opposite direction, which does mask: the syncsafe form keeps 28 bits, so reading back a
// larger or negative value does not give the number that went in.
TEST(V2Numbers, EncodingFourBytes)
{
    const struct {
        int32_t value;
        Bytes bigEndian;
        Bytes syncsafe;
    } cases[] = {
        {1334, B({0, 0, 5, 0x36}), B({0, 0, 0x0A, 0x36})},
        {0x0FFFFFFF, B({0x0F, 0xFF, 0xFF, 0xFF}), B({0x7F, 0x7F, 0x7F, 0x7F})},
        {0x10000005, B({0x10, 0, 0, 5}), B({0, 0, 0, 5})},  // bit 28 and above dropped
        {-1, B({0xFF, 0xFF, 0xFF, 0xFF}), B({0x7F, 0x7F, 0x7F, 0x7F})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The encoders return arrays that the caller owns and has to release with delete[].
        unsigned char* be = ID3_Tag::EncodeBigEndian32(c.value);
        unsigned char* ss = ID3_Tag::EncodeSyncsafe32(c.value);
        EXPECT_EQ(Bytes(be, be + 4), c.bigEndian);
        EXPECT_EQ(Bytes(ss, ss + 4), c.syncsafe);
        delete[] be;
        delete[] ss;
    }
}

// Of the versions tried, only 4 uses syncsafe sizes; the unset 0 and the unknown 5 are treated
// like 3. For 200 the bytes are 00 00 01 48, 128 + 72, against 00 00 00 C8.
TEST(V2Numbers, FrameSizesFollowTheVersion)
{
    const Bytes stored = B({0, 0, 1, 0});
    for (int version : {0, 2, 3, 4, 5}) {
        SCOPED_TRACE(version);
        ID3_Tag tag;
        // Setting the field directly is enough, since the size routines look at the version and
        // need no file.
        tag.V2Version = static_cast<uint8_t>(version);
        EXPECT_EQ(tag.ReadFrameSize(stored.data()), version == 4 ? 128 : 256);
        unsigned char* encoded = tag.EncodeFrameSize(200);
        EXPECT_EQ(Bytes(encoded, encoded + 4), version == 4 ? B({0, 0, 1, 0x48}) : B({0, 0, 0, 0xC8}));
        delete[] encoded;
    }
}

TEST_F(V2ReadTest, AWriteGivesEveryFrameTheSizeFieldOfTheVersionWritten)
{
    // A frame of an unknown id, a read slot frame and one set since.
    const Bytes raw = V3Frame("XYZ1", Bytes(200, 'r'));
    // The two long bodies have 200 bytes each because sizes under 128 look the same in both
    // codings and would prove nothing.
    const Bytes title = V3Frame("TIT2", B({0}) + Bytes(199, 'a'));
    Use(Tag(3, raw + title, 100) + MarkedAudio(64));
    ASSERT_TRUE(tag.ReadV2());
    tag.SetV2Artist("b");
    // Reads the file anew on each call. The first frame starts at 10, right after the tag header;
    // with 10 bytes of header and 200 of body the next ones start at 220 and 430. The size field
    // sits four bytes into a frame.
    const auto sizeFields = [this] {
        const Bytes file = ReadFile(path);
        const auto field = [&file](size_t at) { return Bytes(file.begin() + at + 4, file.begin() + at + 8); };
        EXPECT_EQ(Bytes(file.begin() + 10, file.begin() + 14), B("XYZ1"));
        EXPECT_EQ(Bytes(file.begin() + 220, file.begin() + 224), B("TIT2"));
        EXPECT_EQ(Bytes(file.begin() + 430, file.begin() + 434), B("TPE1"));
        return std::vector<Bytes>{field(10), field(220), field(430)};
    };
    // Only the version changes between read and write, so the sizes as stored in the file are no
    // longer right. The frame of unknown id must be given a new size field as well, not copied
    // byte for byte.
    tag.V2Version = 4;
    ASSERT_TRUE(tag.WriteV2());
    EXPECT_EQ(sizeFields(), (std::vector<Bytes>{B({0, 0, 1, 0x48}), B({0, 0, 1, 0x48}), B({0, 0, 0, 2})}));
    // Writing as 3 again shows that the sizes are worked out anew from the body lengths and not
    // from what the last write left.
    tag.V2Version = 3;
    ASSERT_TRUE(tag.WriteV2());
    EXPECT_EQ(sizeFields(), (std::vector<Bytes>{B({0, 0, 0, 0xC8}), B({0, 0, 0, 0xC8}), B({0, 0, 0, 2})}));
}

// 255 is the answer for an id that is not in the table, so it can never serve as a slot number.
// Case matters, and text after the fourth character is ignored.
TEST(V2Numbers, FrameIndexLooksUpTheTable)
{
    const struct {
        const char* id;
        int index;
    } cases[] = {
        {"AENC", 0},   {"PRIV", 14},  {"PCNT", 15}, {"TIT2", 41},
        {"WXXX", 82},  {"EQUA", 83},  {"TYER", 91}, {"TIT2 and more", 41},  // four characters at most
        {"TXX", 255},                                                       // stops at the zero: no partial match
        {"tit2", 255}, {"XXXX", 255}, {"", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ID3_Tag::FrameIndex(c.id), c.index);
    }
}

// ---------------------------------------------------------------- header

TEST_F(V2ReadTest, HeaderSizeAndFlags)
{
    // The expected size is the syncsafe field plus 10 for the header, and 10 more when flag 0x10
    // announces a footer: 257 gives 267 or 277. The field is reported as declared, even when it is
    // far larger than the file.
    const struct {
        const char* name;
        int version;
        int flags;
        Bytes size;
        int32_t tagSize;
    } cases[] = {
        {"plain", 3, 0, B({0, 0, 2, 1}), 267},
        {"footer", 4, 0x10, B({0, 0, 2, 1}), 277},
        {"top bit of the last byte", 3, 0, B({0, 0, 1, 0x80}), 138},
        {"largest syncsafe field", 3, 0, B({0x7F, 0x7F, 0x7F, 0x7F}), 0x0FFFFFFF + 10},
        {"every size byte 0xFF", 3, 0, B({0xFF, 0xFF, 0xFF, 0xFF}), 0x1FFFFFFF + 10},
        {"every size byte 0xFF and a footer", 4, 0x10, B({0xFF, 0xFF, 0xFF, 0xFF}), 0x1FFFFFFF + 20},
        {"other flags carried", 3, 0xAF, B({0, 0, 0, 0}), 10},
        {"any version byte", 0xEE, 0, B({0, 0, 0, 5}), 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes header = Header(c.version, c.flags, c.size);
        // The 40 zeros behind the header read as padding, so the frame read must succeed and fill
        // no slot. The flags 0xAF set every bit but the extended header's 0x40 and the footer's
        // 0x10, which would change how the rest is read.
        Use(header + Zeros(40));
        ASSERT_TRUE(tag.ReadV2Header());
        EXPECT_TRUE(tag.V2Present);
        EXPECT_TRUE(tag.V2HeaderLoaded);
        EXPECT_EQ(tag.GetV2Version(), c.version);
        EXPECT_EQ(tag.GetV2TagSize(), c.tagSize);
        EXPECT_EQ(tag.FooterFlag, (c.flags & 0x10) != 0);
        // The ten bytes are kept exactly as stored, odd flags and size bytes included.
        EXPECT_EQ(Bytes(tag.V2Header, tag.V2Header + 10), header);
        EXPECT_TRUE(tag.ReadV2Frames());
        EXPECT_TRUE(PresentSlots(tag).empty());
    }
}

// No tag is not an error: the read returns true and leaves everything empty. The next test shows
// the other side, where a file that cannot be opened makes it return false.
TEST_F(V2ReadTest, FilesWithoutATagReadAsEmptySuccess)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty file", Bytes{}},
        {"lower-case marker", B("id3") + B({3, 0, 0, 0, 0, 0, 10}) + Zeros(20)},
        {"audio only", Zeros(500, 0xFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.bytes);
        // A value set beforehand shows that the read clears the slots even when it finds no tag to
        // fill them from.
        tag.SetV2Title("left from before");
        EXPECT_TRUE(tag.ReadV2());
        EXPECT_FALSE(tag.V2Present);
        EXPECT_FALSE(tag.V2HeaderLoaded);
        EXPECT_FALSE(tag.HasV2());
        EXPECT_EQ(tag.GetV2Version(), 0);
        EXPECT_EQ(tag.GetV2TagSize(), 0);
        EXPECT_TRUE(PresentSlots(tag).empty());
        // The header prepared for a new tag stays in place.
        EXPECT_EQ(Bytes(tag.V2Header, tag.V2Header + 6), B("ID3") + B({3, 0, 0}));
    }
}

// Besides failing, the calls must leave the object as if nothing had been tried: no tag present,
// size 0 and the handle still -1.
TEST_F(V2ReadTest, MissingFileFailsEveryRead)
{
    tag.SetFileName(dir.File("absent.mp3").c_str());
    EXPECT_FALSE(tag.ReadV2());
    EXPECT_FALSE(tag.ReadTags());
    EXPECT_FALSE(tag.ReadV2Header());
    EXPECT_FALSE(tag.ReadV2Frames());
    EXPECT_FALSE(tag.HasV2());
    EXPECT_FALSE(tag.ProbeV2());
    EXPECT_FALSE(tag.V2Present);
    EXPECT_EQ(tag.GetFileHandle(), -1);
    EXPECT_EQ(tag.GetV2TagSize(), 0);
}

// ---------------------------------------------------------------- extended header

TEST_F(V2ReadTest, ExtendedHeaderIsHeldWholeAndFramesFollowIt)
{
    // Size is the full stored length. Version 3 leaves out its own four size bytes, so a field of
    // 6 means 10 bytes in all, while in version 4 the 6 is already the total.
    const struct {
        const char* name;
        int version;
        Bytes ext;     // the extended header as stored
        int32_t size;  // ExtHeaderRecord::Size
    } cases[] = {
        {"version 3 counts the size field apart", 3, B({0, 0, 0, 6, 0xA1, 1, 2, 3, 4, 5}), 10},
        {"version 4 counts it in", 4, B({0, 0, 0, 6, 0xA1, 9}), 6},
        {"version 4, lead bytes only", 4, B({0, 0, 0, 5, 0xA1}), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes title = B({0, 'T'});
        const Bytes frame = Frame("TIT2", c.version == 4 ? Syncsafe(2) : BigEndian(2), title);
        Use(Tag(c.version, c.ext + frame, 30, 0x40));
        ASSERT_TRUE(tag.ReadV2());
        EXPECT_TRUE(tag.ExtHeaderFlag);
        EXPECT_TRUE(tag.ExtHeaderOwned);
        EXPECT_EQ(tag.ExtHeader->Size, c.size);
        // The record is split in two: the first five bytes go to LeadBytes and the remaining Size
        // - 5 to Body. In the third case Body is therefore empty.
        EXPECT_EQ(Bytes(tag.ExtHeader->LeadBytes, tag.ExtHeader->LeadBytes + 5),
                  Bytes(c.ext.begin(), c.ext.begin() + 5));
        EXPECT_EQ(Bytes(tag.ExtHeader->Body, tag.ExtHeader->Body + (c.size - 5)),
                  Bytes(c.ext.begin() + 5, c.ext.end()));
        EXPECT_EQ(tag.V2Header[5], 0x40);
        // The title is found only if the frame walk starts right behind the extended header, so
        // this also checks the length worked out above.
        EXPECT_EQ(Body(tag, "TIT2"), title);
    }
}

// A bad extended header does not fail the read. It is forgotten together with its flag, and the
// tag still counts as present.
TEST_F(V2ReadTest, UnusableExtendedHeaderIsDroppedWithItsFlag)
{
    // A usable size is at least 5, the length of the lead bytes. In version 3 a field of 0 gives 4
    // and one of -1 gives 3, both too small, and 7F FF FF FE leaves the range of 32 bits when 4 is
    // added. In the case past the tag area, 30 + 4 = 34 does not fit into the 20 bytes declared.
    // The flags start as 0xC0, that is 0x80 and 0x40.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"file ends inside the lead bytes", Header(3, 0xC0, Syncsafe(100)) + B({0, 0, 0})},
        {"version 3 size below 5", Tag(3, B({0, 0, 0, 0, 0}) + Zeros(20), 0, 0xC0)},
        {"version 4 size below 5", Tag(4, B({0, 0, 0, 4, 0}) + Zeros(20), 0, 0xC0)},
        {"version 3 negative size", Tag(3, B({0xFF, 0xFF, 0xFF, 0xFF, 0}) + Zeros(20), 0, 0xC0)},
        {"version 3 size near the top", Tag(3, B({0x7F, 0xFF, 0xFF, 0xFE, 0}) + Zeros(20), 0, 0xC0)},
        {"past the tag area", Header(3, 0xC0, Syncsafe(20)) + B({0, 0, 0, 30}) + Zeros(100)},
        {"past the end of the file", Header(4, 0xC0, Syncsafe(5000)) + B({0, 0, 1, 0}) + Zeros(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.file);
        ASSERT_TRUE(tag.ReadV2());
        EXPECT_TRUE(tag.V2Present);
        EXPECT_FALSE(tag.ExtHeaderFlag);
        EXPECT_FALSE(tag.ExtHeaderOwned);
        EXPECT_EQ(tag.ExtHeader->Size, 0);
        // Only bit 6 goes: a later write carries the other flags as read.
        EXPECT_EQ(tag.V2Header[5], 0x80);
    }
}

// ---------------------------------------------------------------- frames

struct FramesCase {
    // The name goes into the trace, so a failure tells its case.
    const char* name;
    Bytes file;
    std::map<std::string, Bytes> slots;  // every slot expected present, with its body
};

// Covers where the frame walk starts, steps and stops. PresentSlots must equal the listed map
// exactly, so a frame read by mistake fails a case just as a lost one does.
TEST_F(V2ReadTest, FramesLandInTheirSlots)
{
    const Bytes a = B({0, 'A'});
    const Bytes b = B({0, 'B', 'b'});
    // These two lengths match the two readings of the size bytes 00 00 01 00. With the wrong
    // reading the walk would land inside or beyond the body and miss TALB behind it.
    const Bytes big(256, 'x');
    const Bytes half(128, 'y');
    // In the last case the tag area ends at byte 24, but TIT2 runs from 10 to 28. Its eight bytes
    // are still read whole, and TALB, starting behind the area, is not.
    const FramesCase cases[] = {
        {"one frame and padding", Tag(3, V3Frame("TIT2", a), 100), {{"TIT2", a}}},
        {"version 3 size 00 00 01 00 is 256",
         Tag(3, Frame("TIT2", B({0, 0, 1, 0}), big) + V3Frame("TALB", b), 10),
         {{"TIT2", big}, {"TALB", b}}},
        {"version 4 size 00 00 01 00 is 128",
         Tag(4, Frame("TIT2", B({0, 0, 1, 0}), half) + Frame("TALB", Syncsafe(3), b), 10),
         {{"TIT2", half}, {"TALB", b}}},
        {"unknown id skipped whole",
         Tag(3, V3Frame("TIT2", a) + V3Frame("ZZZZ", Zeros(20, 'z')) + V3Frame("TALB", b)),
         {{"TIT2", a}, {"TALB", b}}},
        {"zero size skipped, next header 10 bytes on",
         Tag(3, Frame("TIT2", BigEndian(0), {}) + V3Frame("TALB", b)),
         {{"TALB", b}}},
        {"the first of an id takes the slot", Tag(3, V3Frame("TIT2", a) + V3Frame("TIT2", b), 5), {{"TIT2", a}}},
        {"padding ends the list", Tag(3, V3Frame("TIT2", a) + Zeros(10) + V3Frame("TALB", b)), {{"TIT2", a}}},
        {"frames beyond the tag area are not read", Tag(3, V3Frame("TIT2", a)) + V3Frame("TALB", b), {{"TIT2", a}}},
        {"header cut off by the end of the file",
         Header(3, 0, Syncsafe(500)) + V3Frame("TIT2", a) + B("TALB"),
         {{"TIT2", a}}},
        {"version 2 frames go to the slots of their version 3 ids",
         Tag(2, B("TT2") + B({0, 0, 5}) + B({0, 'a', 'b', 'c', 'd'}) + B("TP1") + B({0, 0, 2}) + B({0, 'x'}), 20),
         {{"TIT2", B({0, 'a', 'b', 'c', 'd'})}, {"TPE1", B({0, 'x'})}}},
        // A frame whose size runs past the tag area keeps its declared size;
        // the list ends after it.
        {"frame running past the tag area",
         Header(3, 0, Syncsafe(14)) + V3Frame("TIT2", B({0, 1, 2, 3, 4, 5, 6, 7})) + V3Frame("TALB", b),
         {{"TIT2", B({0, 1, 2, 3, 4, 5, 6, 7})}}},
    };
    for (const FramesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.file);
        ASSERT_TRUE(tag.ReadV2());
        EXPECT_EQ(PresentSlots(tag), c.slots);
    }
}

// In version 2.4 the second flag byte, 0x0D, marks the data as compressed and encrypted and as
// carrying a length indicator. The reader does not act on that: header and body come out as they
// stand in the file.
TEST_F(V2ReadTest, FrameHeaderIsKeptAsStored)
{
    const Bytes body = B({0, 'x', 'y'});
    Use(Tag(4, Frame("TIT2", B({0, 0, 0, 3}), body, B({0x60, 0x0D})), 20));
    ASSERT_TRUE(tag.ReadV2());
    const TagFrame* frame = tag.SlotFrame(ID3_Tag::FrameIndex("TIT2"));
    // ASSERT instead of EXPECT, because the next lines follow the pointer.
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Body, body);
    EXPECT_EQ(Bytes(frame->Header, frame->Header + 10), B("TIT2") + B({0, 0, 0, 3, 0x60, 0x0D}));
}

// Sizes a broken or hostile file may declare: the list ends and nothing
// is allocated beyond what the file could hold.
TEST_F(V2ReadTest, ImpossibleFrameSizes)
{
    // A size with the top bit set is negative as a signed number and ends the list for known and
    // unknown ids alike. 7F FF FF F0 is positive but runs past the largest 32-bit number when
    // added to the position 32 behind the frame's header, so a bound worked out in 32 bits would
    // wrap.
    const Bytes a = B({0, 'A'});
    const Bytes b = B({0, 'B'});
    const FramesCase cases[] = {
        {"negative size ends the list",
         Tag(3, V3Frame("TALB", a) + Frame("TIT2", B({0x80, 0, 0, 0}), {}) + V3Frame("TPE1", b)),
         {{"TALB", a}}},
        {"negative size of an unknown id ends the list too",
         Tag(3, Frame("ZZZZ", B({0xFF, 0xFF, 0xFF, 0xF0}), {}) + V3Frame("TPE1", b)),
         {}},
        {"body larger than the file ends the list",
         Tag(3, V3Frame("TALB", a) + Frame("TIT2", BigEndian(0x7FFFFFF0), {}) + V3Frame("TPE1", b), 50),
         {{"TALB", a}}},
        {"version 4 body larger than the file",
         Tag(4, Frame("TALB", Syncsafe(2), a) + Frame("TIT2", B({0x7F, 0x7F, 0x7F, 0x7F}), {}), 50),
         {{"TALB", a}}},
        {"unknown id larger than the file is skipped",
         Header(3, 0, B({0x7F, 0x7F, 0x7F, 0x7F})) + V3Frame("TALB", a) + Frame("ZZZZ", BigEndian(0x7FFFFFF0), {}),
         {{"TALB", a}}},
        {"an earlier frame of the id stays",
         Tag(3, V3Frame("TIT2", a) + Frame("TIT2", BigEndian(0x40000000), {}), 30),
         {{"TIT2", a}}},
    };
    for (const FramesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.file);
        ASSERT_TRUE(tag.ReadV2());
        EXPECT_EQ(PresentSlots(tag), c.slots);
    }
}

// The declared length wins over what is there: the body keeps its 40 bytes, and the 15 that the
// file lacks are zeros.
TEST_F(V2ReadTest, BodyCutShortByTheEndOfTheFileKeepsItsSizeWithZeros)
{
    // 45 bytes of file, a body of 40 declared and 25 there.
    const Bytes stored = B({0, 'a', 'b', 'c'}) + Zeros(21, 'z');
    // The area is declared as 1000 bytes, so the frame is inside the tag and only the end of the
    // file cuts it short.
    Use(Header(3, 0, Syncsafe(1000)) + Frame("TIT2", BigEndian(40), stored));
    ASSERT_TRUE(tag.ReadV2());
    EXPECT_EQ(Body(tag, "TIT2"), stored + Zeros(15));
    // Text ends at the first zero, so the filled-up bytes do not show in the title. The returned
    // array belongs to the caller.
    char* title = tag.GetV2Title();
    EXPECT_EQ(std::string(title), "abc" + std::string(21, 'z'));
    delete[] title;
}

TEST_F(V2ReadTest, TagsEndingAnywhereAroundTheFirstReadComeOutWhole)
{
    // The header is read together with the first few kilobytes of the area;
    // a picture ending before, at or after the end of that read, the frame
    // behind it and the padding are read as they stand in the file.
    const Bytes title = V3Frame("TIT2", B({0}) + B("Title"));
    // This frame lies behind the picture, so it is found only if the picture's end was worked out
    // correctly.
    const Bytes album = V3Frame("TALB", B({0}) + B("Album"));
    // The picture's body starts at byte 36, after the tag header, the 16-byte title frame and its
    // own frame header. It therefore ends between byte 3936 and 4230, in steps of 7.
    for (size_t picture = 3900; picture <= 4200; picture += 7) {
        for (size_t padding : {size_t{0}, size_t{25}}) {
            SCOPED_TRACE(std::to_string(picture) + " picture bytes, " + std::to_string(padding) + " padding");
            // These 13 bytes are the encoding, the MIME type with its closing zero, picture type 3
            // and an empty description; the rest up to `picture` is filler.
            Bytes image = B({0}) + B("image/png") + B({0, 3, 0});
            // The filler runs through 1 to 253 and starts over. As 253 does not divide the usual
            // block sizes, a block read twice or from the wrong offset changes the bytes and fails
            // the comparison.
            for (size_t i = image.size(); i < picture; ++i)
                image.push_back(static_cast<unsigned char>(1 + i % 253));
            Use(Tag(3, title + V3Frame("APIC", image) + album, padding) + Zeros(300, 0xFF));
            // One pass makes a tag with no padding, the other one with 25 bytes, so the end of the
            // area is tried both directly behind a frame and behind zeros.
            ASSERT_TRUE(tag.ReadV2());
            EXPECT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
            EXPECT_EQ(Body(tag, "APIC"), image);
            EXPECT_EQ(Body(tag, "TALB"), B({0}) + B("Album"));
            EXPECT_EQ(Body(tag, "TIT2"), B({0}) + B("Title"));
        }
    }
}

TEST_F(V2ReadTest, HandleOpenedBeforeTheFileGrewReadsTheTagAsTheFileIsNow)
{
    // A file still being written when it was opened: its tag ran past the
    // end then, and has all its frames by the time it is read.
    const Bytes full = Tag(3,
                           V3Frame("TIT2", B({0, 'T'})) + V3Frame("TPE1", B({0}) + B(std::string(6000, 'a'))) +
                               V3Frame("TALB", B({0, 'L'})),
                           20) +
                       Zeros(500, 0xAA);
    // The first 3000 bytes end in the middle of TPE1, which has a body of 6001.
    Use(Bytes(full.begin(), full.begin() + 3000));
    // Opening here fixes what the object knows of the file's length at 3000.
    ASSERT_TRUE(tag.OpenRead());
    EXPECT_EQ(tag.GetFileLength(), 3000);
    // The file grows behind the open handle. If the read trusted the length noted at opening, the
    // artist would be filled up with zeros and the album lost.
    WriteFile(path, full);
    ASSERT_TRUE(tag.ReadV2());
    EXPECT_EQ(Body(tag, "TPE1"), B({0}) + B(std::string(6000, 'a')));
    EXPECT_EQ(Body(tag, "TALB"), B({0, 'L'}));
    EXPECT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
}

// ---------------------------------------------------------------- read protocol

TEST_F(V2ReadTest, HeaderReadEmptiesTheSlotsAndFrameReadAddsToThem)
{
    Use(Tag(3, V3Frame("TIT2", B({0, 'T'})), 20));
    // Set before the header read, so it must be gone afterwards.
    tag.SetV2Album("set before");
    ASSERT_TRUE(tag.ReadV2Header());
    EXPECT_TRUE(PresentSlots(tag).empty());

    // A value set between the two reads stays, because the frame read only adds and the file has
    // no TPE1 to compete for the slot. Calling the two reads separately therefore differs from
    // setting a value before ReadV2, which clears it.
    tag.SetV2Artist("set after the header");
    ASSERT_TRUE(tag.ReadV2Frames());
    EXPECT_EQ(PresentSlots(tag).size(), 2u);
    EXPECT_EQ(Body(tag, "TIT2"), B({0, 'T'}));
    EXPECT_EQ(Body(tag, "TPE1"), B({0}) + B("set after the header"));
}

// ReadV2Frames loads the header itself when none has been read, so callers need not keep to an
// order.
TEST_F(V2ReadTest, FramesAloneReadTheHeaderFirst)
{
    Use(Tag(4, Frame("TIT2", Syncsafe(2), B({0, 'T'})), 20, 0x10));
    ASSERT_TRUE(tag.ReadV2Frames());
    EXPECT_TRUE(tag.V2HeaderLoaded);
    // Header, frame, padding and footer. The footer is counted from its flag alone, since the file
    // made here has none.
    EXPECT_EQ(tag.GetV2TagSize(), 10 + 12 + 20 + 10);
    EXPECT_EQ(Body(tag, "TIT2"), B({0, 'T'}));
}

// A leftover comment or title from the first file would show up as an extra entry in the map.
TEST_F(V2ReadTest, ObjectReusedForAnotherFileKeepsNothingOfTheFirst)
{
    // The flag 0x40 stands without an extended header behind it. The letters TIT2 are then taken
    // for its size, 0x54495432, which lies far outside the tag, so the header is dropped and the
    // read succeeds.
    Use(Tag(3, V3Frame("TIT2", B({0, 'T'})) + V3Frame("COMM", B({0}) + B("eng") + B({0, 'c'})), 20, 0x40));
    ASSERT_TRUE(tag.ReadV2());
    const std::string second = dir.File("second.mp3");
    WriteFile(second, Tag(3, V3Frame("TALB", B({0, 'L'})), 20));
    tag.Reset();
    tag.SetFileName(second.c_str());
    ASSERT_TRUE(tag.ReadV2());
    EXPECT_EQ(PresentSlots(tag), (std::map<std::string, Bytes>{{"TALB", B({0, 'L'})}}));
}

// The probe may open the file and keep the handle, but it must not load anything: size, slots and
// the loaded mark stay as they were.
TEST_F(V2ReadTest, HasV2ProbesWithoutLoadingAndKeepsThePosition)
{
    Use(Tag(3, V3Frame("TIT2", B({0, 'T'})), 20));
    EXPECT_TRUE(tag.HasV2());
    EXPECT_NE(tag.GetFileHandle(), -1);
    EXPECT_FALSE(tag.V2HeaderLoaded);
    EXPECT_EQ(tag.GetV2TagSize(), 0);
    EXPECT_TRUE(PresentSlots(tag).empty());

    // An odd position is set first, so that a probe which simply went back to the start would be
    // noticed.
    ASSERT_EQ(crt::Seek(tag.GetFileHandle(), 7, crt::FromStart), 7);
    EXPECT_TRUE(tag.ProbeV2());
    EXPECT_EQ(crt::Tell(tag.GetFileHandle()), 7);

    // Until a header is read, every call looks at the file again.
    WriteFile(path, Zeros(40));
    EXPECT_FALSE(tag.HasV2());
}

// The counterpart of the test above: once a header is loaded, the answer is the loaded state, and
// a file changed since then is not looked at again.
TEST_F(V2ReadTest, HasV2AfterAHeaderReadAnswersFromMemory)
{
    // A tag of padding alone is enough, as only its header matters here.
    Use(Tag(3, {}, 20));
    ASSERT_TRUE(tag.ReadV2Header());
    WriteFile(path, Zeros(40));
    EXPECT_TRUE(tag.HasV2());
}

TEST_F(V2ReadTest, ReadTagsReadsBothVersionsAndTextComesOut)
{
    // A UTF-16 comment as another tagger would write it, and an ID3v1 block.
    const Bytes comment = B({1}) + B("eng") + B({0xFF, 0xFE, 'd', 0, 0, 0, 0xFF, 0xFE, 'H', 0, 'i', 0});
    // The ID3v1 block is 128 bytes long and counts only as the last 128 of the file, so it is
    // appended behind everything else. One title byte is set so that the block is not blank.
    Bytes v1 = B("TAG") + Zeros(125);
    v1[3] = 'v';
    // The 1000 bytes in between keep the two tags apart, so each must be found from its own end of
    // the file.
    Use(Tag(3, V3Frame("COMM", comment) + V3Frame("TIT2", B({0}) + B("Title")), 100) + Zeros(1000, 0xAA) + v1);
    ASSERT_TRUE(tag.ReadTags());
    EXPECT_TRUE(tag.V1Present);
    char* title = tag.GetV2Title();
    char* text = tag.GetV2Comment();
    EXPECT_STREQ(title, "Title");
    // Only the text is returned: the language, the description "d" with its two-byte zero and both
    // byte order marks are left out.
    EXPECT_STREQ(text, "Hi");
    delete[] title;
    delete[] text;
}

}  // namespace
