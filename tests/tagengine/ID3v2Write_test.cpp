// Writing, exporting and deleting the ID3v2 tag: the 2048-byte area rule, the
// layout of the tag area, and the whole-file rewrite that must never leave a
// music file damaged, whatever fails and wherever the file lives.
#include "FileReplace.h"
#include "ID3_Tag.h"
#include "ReplaceFaults.h"
#include "TestFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- tag bytes

Bytes Syncsafe(uint32_t v)
{
    return B({int((v >> 21) & 0x7F), int((v >> 14) & 0x7F), int((v >> 7) & 0x7F), int(v & 0x7F)});
}

Bytes BigEndian(uint32_t v)
{
    return B({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

Bytes Frame(const std::string& id, const Bytes& body, bool syncsafe = false)
{
    const auto n = static_cast<uint32_t>(body.size());
    return B(id) + (syncsafe ? Syncsafe(n) : BigEndian(n)) + B({0, 0}) + body;
}

// A text frame body: encoding 0 and the text.
Bytes Text(const std::string& text)
{
    return B({0}) + B(text);
}

// A whole tag area as this program lays it out: header, content (extended
// header and frames), the footer when the flags say so, zero padding.
Bytes Area(int version, int flags, const Bytes& content, size_t area)
{
    const bool footer = (flags & 0x10) != 0;
    const auto declared = static_cast<uint32_t>(area - 10 - (footer ? 10 : 0));
    Bytes out = B("ID3") + B({version, 0, flags}) + Syncsafe(declared) + content;
    if (footer)
        out = out + B("3DI") + B({version, 0, flags}) + Syncsafe(declared);
    out.resize(area, 0);
    return out;
}

Bytes V1Block()
{
    Bytes block = B("TAG") + B("Old title");
    block.resize(128, 0);
    block[127] = 17;
    return block;
}

uint32_t SyncsafeAt(const Bytes& b, size_t at)
{
    return (uint32_t(b[at]) << 21) | (uint32_t(b[at + 1]) << 14) | (uint32_t(b[at + 2]) << 7) | b[at + 3];
}

// The frames of a written tag area, id to whole frame (header and body), read
// independently of the engine's reader.
std::map<std::string, Bytes> FramesOf(const Bytes& file)
{
    std::map<std::string, Bytes> frames;
    const bool v4 = file[3] == 4;
    size_t at = 10;
    if (file[5] & 0x40)
        at += v4 ? SyncsafeAt(file, 10)
                 : 4 + ((size_t(file[10]) << 24) | (file[11] << 16) | (file[12] << 8) | file[13]);
    const size_t end = 10 + SyncsafeAt(file, 6);
    while (at + 10 <= end && file[at] != 0) {
        const size_t size = v4 ? SyncsafeAt(file, at + 4)
                               : (size_t(file[at + 4]) << 24) | (file[at + 5] << 16) | (file[at + 6] << 8) |
                                     file[at + 7];
        frames[std::string(file.begin() + long(at), file.begin() + long(at) + 4)] = Slice(file, at, 10 + size);
        at += 10 + size;
    }
    return frames;
}

// ---------------------------------------------------------------- file system

ino_t Inode(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t Mode(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// ---------------------------------------------------------------- fault seam

// ---------------------------------------------------------------- fixture

class WriteV2Test : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string mp3 = dir.File("song.mp3");
    ID3_Tag tag;

    // The calling protocol of the editor: reset, path, read.
    void Load(const std::string& path)
    {
        tag.Reset();
        tag.SetFileName(path.c_str());
        ASSERT_TRUE(tag.ReadV2());
    }

    // A 3.0 tag of `area` bytes holding a title, then audio.
    Bytes TaggedFile(size_t area, size_t audio, bool v1 = false)
    {
        Bytes file = Area(3, 0, Frame("TIT2", Text("Old")), area) + MarkedAudio(audio);
        if (v1)
            file = file + V1Block();
        return file;
    }
};

// ---------------------------------------------------------------- area rule

struct AreaCase {
    const char* name;
    size_t fileLength;
    size_t oldArea;  // 0: no tag
    bool v1;
    size_t titleLength;  // the tag needs 10 + 10 + 1 + titleLength bytes
    int32_t firstArea;
    int32_t area;
};

void PrintTo(const AreaCase& c, std::ostream* os)
{
    *os << c.name;
}

class AreaRule : public WriteV2Test, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(AreaRule, GrowsToTheGridAndKeepsTheAudio)
{
    const AreaCase& c = GetParam();
    Bytes original;
    if (c.oldArea == 0)
        original = MarkedAudio(c.fileLength);
    else
        original = TaggedFile(c.oldArea, c.fileLength - c.oldArea - (c.v1 ? 128 : 0), c.v1);
    ASSERT_EQ(original.size(), c.fileLength);
    WriteFile(mp3, original);

    Load(mp3);
    tag.SetV2Title(std::string(c.titleLength, 'x').c_str());
    EXPECT_EQ(tag.NeededV2Size(), int32_t(21 + c.titleLength));
    EXPECT_EQ(tag.FirstAreaSize(), c.firstArea);
    ASSERT_TRUE(tag.WriteV2());

    const Bytes file = ReadFile(mp3);
    const size_t rest = c.fileLength - c.oldArea;
    ASSERT_EQ(file.size(), c.area + rest);
    EXPECT_EQ((file.size() + (c.v1 ? 0 : 128)) % 2048, 0u);
    EXPECT_EQ(Slice(file, 0, c.area), Area(3, 0, Frame("TIT2", Text(std::string(c.titleLength, 'x'))), size_t(c.area)));
    EXPECT_EQ(Slice(file, c.area), Slice(original, c.oldArea));
    EXPECT_EQ(tag.GetV2TagSize(), c.area);
    EXPECT_EQ(tag.GetFileLength(), int32_t(file.size()));
    EXPECT_EQ(tag.GetFileHandle(), -1);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, AreaRule,
                         ::testing::Values(
                             // rest 1,000,128: first area 1,344, the header declares 1,334
                             AreaCase{"NoTags51Bytes", 1000000, 0, false, 30, 1344, 1344},
                             AreaCase{"NoTags1400Bytes", 1000000, 0, false, 1379, 1344, 3392},
                             // rest 4,995,904: first area 1,216; 4,200 needed bytes, more than the
                             // 4,096 there are, give 5,312
                             AreaCase{"V1And4096Area", 5000000, 4096, true, 4179, 1216, 5312}),
                         [](const ::testing::TestParamInfo<AreaCase>& c) { return std::string(c.param.name); });

TEST_F(WriteV2Test, AnAreaOffTheGridThatHoldsTheTagIsWrittenInPlace)
{
    // Other programs leave areas of any size. A tag that fits is written
    // into the area as it is, shorter or longer than before, whatever the
    // grid says; the grid decides only the size of an area that must grow,
    // and there the ID3v1 block moves it by 128 bytes.
    const struct {
        const char* name;
        size_t rest;  // the bytes after the area, the block included
        bool v1;
        size_t titleLength;
        int32_t area;
    } cases[] = {
        {"block, shorter title", 5096, true, 1, 1024},      {"no block, longer title", 5096, false, 900, 1024},
        {"block, area grows", 5096, true, 1079, 3096},      {"no block, area grows", 5096, false, 1079, 2968},
        {"block, area grows once", 6096, true, 1079, 2096}, {"no block, area grows once", 6096, false, 1079, 1968},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes original = TaggedFile(1024, c.rest - (c.v1 ? 128 : 0), c.v1);
        WriteFile(mp3, original);
        const ino_t inode = Inode(mp3);
        Load(mp3);
        const std::string title(c.titleLength, 'n');
        tag.SetV2Title(title.c_str());
        ASSERT_TRUE(tag.WriteV2());

        const Bytes file = ReadFile(mp3);
        ASSERT_EQ(file.size(), c.area + c.rest);
        EXPECT_EQ(Slice(file, 0, c.area), Area(3, 0, Frame("TIT2", Text(title)), size_t(c.area)));
        EXPECT_EQ(Slice(file, c.area), Slice(original, 1024));
        EXPECT_EQ(Inode(mp3) == inode, c.area == 1024);
        if (c.area != 1024) {
            EXPECT_EQ((file.size() + (c.v1 ? 0 : 128)) % 2048, 0u);
        }
        EXPECT_EQ(tag.GetV2TagSize(), c.area);
        EXPECT_EQ(tag.GetFileLength(), int32_t(file.size()));
    }
}

TEST_F(WriteV2Test, WritingAgainChangesNothingAndCopiesNothing)
{
    WriteFile(mp3, MarkedAudio(100000));
    Load(mp3);
    tag.SetV2Title("Title");
    tag.SetV2Artist("Artist");
    ASSERT_TRUE(tag.WriteV2());
    const Bytes first = ReadFile(mp3);
    const ino_t inode = Inode(mp3);

    // The same object again, then a fresh read of the file written back.
    ASSERT_TRUE(tag.WriteV2());
    EXPECT_EQ(ReadFile(mp3), first);
    Load(mp3);
    ASSERT_TRUE(tag.WriteV2());
    EXPECT_EQ(ReadFile(mp3), first);
    EXPECT_EQ(Inode(mp3), inode) << "an unchanged tag must be written in place";
}

TEST_F(WriteV2Test, ShrunkenTagKeepsTheOldAreaWhole)
{
    // 6,144 bytes of area for a long comment; without it the tag would fit
    // into 2,048, but the file is not copied for that.
    const Bytes comment = Frame("COMM", B({0}) + B("eng") + B({0}) + B(std::string(5000, 'c')));
    const Bytes original = Area(3, 0, comment + Frame("TIT2", Text("Old")), 6144) + MarkedAudio(4000);
    WriteFile(mp3, original);
    const ino_t inode = Inode(mp3);

    Load(mp3);
    tag.SetV2Comment("");
    ASSERT_TRUE(tag.WriteV2());

    const Bytes file = ReadFile(mp3);
    EXPECT_EQ(Inode(mp3), inode);
    ASSERT_EQ(file.size(), original.size());
    EXPECT_EQ(Slice(file, 0, 6144), Area(3, 0, Frame("TIT2", Text("Old")), 6144));
    EXPECT_EQ(Slice(file, 6144), Slice(original, 6144));
    EXPECT_EQ(tag.GetV2TagSize(), 6144);
}

// ---------------------------------------------------------------- layout

TEST_F(WriteV2Test, NewTagIsVersion23WithFramesInSlotOrder)
{
    WriteFile(mp3, MarkedAudio(5000));
    Load(mp3);
    tag.SetV2Title("Song");
    tag.SetV2Comment("Note");
    tag.SetV2Album("Disc");
    ASSERT_TRUE(tag.WriteV2());

    const Bytes expected = Area(3, 0,
                                Frame("COMM", B({0}) + B("eng") + B({0}) + B("Note")) + Frame("TALB", Text("Disc")) +
                                    Frame("TIT2", Text("Song")),
                                1016);  // 1,016 + 5,000 + 128 = 3 × 2,048
    EXPECT_EQ(ReadFile(mp3), expected + MarkedAudio(5000));
}

TEST_F(WriteV2Test, Version4KeepsSyncsafeFrameSizes)
{
    // 200 is 00 00 00 C8 big-endian but 00 00 01 48 syncsafe. The 1,000-byte
    // area is large enough and is written in place; the frame read keeps its
    // place and the new one follows it.
    const std::string album(199, 'a');
    WriteFile(mp3, Area(4, 0, Frame("TIT2", Text(std::string(150, 't')), true), 1000) + MarkedAudio(3000));
    Load(mp3);
    tag.SetV2Album(album.c_str());
    ASSERT_TRUE(tag.WriteV2());

    const Bytes file = ReadFile(mp3);
    const Bytes expected =
        Area(4, 0, Frame("TIT2", Text(std::string(150, 't')), true) + Frame("TALB", Text(album), true), 1000);
    EXPECT_EQ(file, expected + MarkedAudio(3000));
}

TEST_F(WriteV2Test, FooterEndsTheTagAndTheExtendedHeaderIsNotWrittenBack)
{
    // Version 4, flags 0x50: a 6-byte extended header and a footer. A tag
    // with padding has no footer, and the extended header (its CRC and
    // padding size would be stale) goes with its flag.
    const Bytes ext = B({0, 0, 0, 6, 1, 0x20});
    const Bytes original = Area(4, 0x50, ext + Frame("TIT2", Text("Old"), true), 2048) + MarkedAudio(1920);
    WriteFile(mp3, original);
    Load(mp3);
    tag.SetV2Title("New");
    ASSERT_TRUE(tag.WriteV2());

    Bytes file = ReadFile(mp3);
    EXPECT_EQ(Slice(file, 0, 2048), Area(4, 0, Frame("TIT2", Text("New"), true), 2048));
    EXPECT_EQ(SyncsafeAt(file, 6), 2038u);
    EXPECT_EQ(Slice(file, 2048), MarkedAudio(1920));

    // A tag whose frames fill its area to the footer keeps the footer at
    // its end, and the export writes the same bytes. (The audio is cut so
    // that the area needs no padding for the grid either.)
    const Bytes frames = Frame("TIT2", Text("Old"), true) + Frame("TPE1", Text("Artist"), true);
    const Bytes head = B({4, 0, 0x10}) + Syncsafe(static_cast<uint32_t>(frames.size()));
    const Bytes tight = B("ID3") + head + frames + B("3DI") + head;
    const size_t audio = 2048 - 128 - tight.size();
    WriteFile(mp3, tight + MarkedAudio(audio));
    Load(mp3);
    tag.SetV2Title("New");
    ASSERT_TRUE(tag.WriteV2());
    const Bytes newFrames = Frame("TIT2", Text("New"), true) + Frame("TPE1", Text("Artist"), true);
    file = ReadFile(mp3);
    EXPECT_EQ(Slice(file, 0, tight.size()), B("ID3") + head + newFrames + B("3DI") + head);
    EXPECT_EQ(Slice(file, tight.size()), MarkedAudio(audio));
    Load(mp3);
    ASSERT_TRUE(tag.ExportV2(dir.File("side.id2").c_str()));
    EXPECT_EQ(ReadFile(dir.File("side.id2")), Slice(file, 0, tight.size()));
}

TEST_F(WriteV2Test, FlagsAnnounceOnlyWhatIsWritten)
{
    // An extended-header flag whose header could not be read: writing the
    // flag without the header would make every reader misparse the frames.
    WriteFile(mp3, TaggedFile(2048, 1920));
    Load(mp3);
    tag.ExtHeaderFlag = true;
    tag.V2Header[5] = 0x40;
    ASSERT_TRUE(tag.WriteV2());
    EXPECT_EQ(Slice(ReadFile(mp3), 0, 2048), Area(3, 0, Frame("TIT2", Text("Old")), 2048));
}

TEST_F(WriteV2Test, UnshownFramesSurviveUnchanged)
{
    Bytes picture = B({0}) + B("image/png") + B({0, 3, 0}) + B({0x89, 'P', 'N', 'G', 0, 0, 0, 0x0D});
    picture = picture + MarkedAudio(3000);  // binary, larger than the area: forces a rewrite
    const Bytes apic = Frame("APIC", picture, false);
    const Bytes uslt = Frame("USLT", B({1}) + B("eng") + B({0xFF, 0xFE, 0, 0, 'L', 0, 'a', 0}));
    const Bytes txxx = Frame("TXXX", B({0}) + B("REPLAYGAIN") + B({0}) + B("-6.5 dB"));
    WriteFile(mp3, Area(3, 0, apic + Frame("TIT2", Text("Old")) + txxx + uslt, 2048 + 2048) + MarkedAudio(2000));

    Load(mp3);
    tag.SetV2Title("New");
    ASSERT_TRUE(tag.WriteV2());

    const auto frames = FramesOf(ReadFile(mp3));
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames.at("APIC"), apic);
    EXPECT_EQ(frames.at("USLT"), uslt);
    EXPECT_EQ(frames.at("TXXX"), txxx);
    EXPECT_EQ(frames.at("TIT2"), Frame("TIT2", Text("New")));
}

struct OldVersionCase {
    const char* name;
    Bytes area;  // the tag area as another program left it
    Bytes kept;  // the frames after the title a write keeps, as version 2.3 frames
};

void PrintTo(const OldVersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class OldVersion : public WriteV2Test, public ::testing::WithParamInterface<OldVersionCase> {};

TEST_P(OldVersion, IsWrittenAsPlainVersion23)
{
    // Four-character frames under a version-2 (or unknown) header are
    // unreadable, so the tag becomes a new 2.3 tag: no extended header, no
    // footer, the frames it held as version 2.3 frames, and nothing else of
    // the old area left before the audio.
    const Bytes& old = GetParam().area;
    WriteFile(mp3, old + MarkedAudio(3000));
    Load(mp3);
    EXPECT_NE(tag.GetV2Version(), 3);
    EXPECT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
    tag.SetV2Title("New");
    ASSERT_TRUE(tag.WriteV2());

    const Bytes file = ReadFile(mp3);
    ASSERT_EQ(file.size(), old.size() + 3000);  // the old area is big enough: kept
    EXPECT_EQ(Slice(file, 0, old.size()), Area(3, 0, Frame("TIT2", Text("New")) + GetParam().kept, old.size()));
    EXPECT_EQ(Slice(file, old.size()), MarkedAudio(3000));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, OldVersion,
    ::testing::Values(
        OldVersionCase{"Version22",
                       Area(2, 0, B("TT2") + B({0, 0, 4, 0}) + B("Old") + B("TP1") + B({0, 0, 2, 0, 'A'}), 2048),
                       Frame("TPE1", B({0, 'A'}))},
        OldVersionCase{"UnknownVersionWithExtHeaderAndFooter",
                       Area(5, 0x50, B({0, 0, 0, 10, 0, 0, 0, 0, 0, 0}) + Frame("TIT2", Text("Old")), 2048),
                       {}}),
    [](const ::testing::TestParamInfo<OldVersionCase>& c) { return std::string(c.param.name); });

// ---------------------------------------------------------------- export

TEST_F(WriteV2Test, ExportIsByteForByteWhatTheFileGets)
{
    const std::string side = dir.File("song.id2");
    for (const size_t titleLength : {10u, 3000u}) {  // in place, then with a rewrite
        SCOPED_TRACE(titleLength);
        WriteFile(mp3, TaggedFile(2048, 1920, true));
        Load(mp3);
        tag.SetV2Title(std::string(titleLength, 'e').c_str());
        ASSERT_TRUE(tag.ExportV2(side.c_str()));
        ASSERT_TRUE(tag.WriteV2());
        const Bytes file = ReadFile(mp3);
        const Bytes exported = ReadFile(side);
        EXPECT_EQ(exported.size(), size_t(tag.GetV2TagSize()));
        EXPECT_EQ(exported, Slice(file, 0, exported.size()));
    }
}

TEST_F(WriteV2Test, ExportRefusesWhatItCannotExport)
{
    // No tag: an empty side file and false.
    WriteFile(mp3, MarkedAudio(3000));
    Load(mp3);
    const std::string side = dir.File("song.id2");
    EXPECT_FALSE(tag.ExportV2(side.c_str()));
    EXPECT_EQ(ReadFile(side).size(), 0u);

    // A music file named like its own side file, exported into its own
    // folder: creating the side file would empty the music file.
    const std::string same = dir.File("track.id2");
    const Bytes original = TaggedFile(2048, 3000);
    WriteFile(same, original);
    Load(same);
    EXPECT_FALSE(tag.ExportV2(same.c_str()));
    EXPECT_EQ(ReadFile(same), original);
}

// ---------------------------------------------------------------- delete

TEST_F(WriteV2Test, DeleteLeavesTheAudioFirst)
{
    WriteFile(mp3, TaggedFile(2048, 5000, true));
    Load(mp3);
    ASSERT_TRUE(tag.DeleteV2());
    EXPECT_EQ(ReadFile(mp3), MarkedAudio(5000) + V1Block());
    EXPECT_EQ(tag.GetFileHandle(), -1);
    EXPECT_EQ(tag.GetV2TagSize(), 0);
    EXPECT_EQ(tag.GetFileLength(), 5128);

    ID3_Tag fresh;
    fresh.SetFileName(mp3.c_str());
    EXPECT_FALSE(fresh.HasV2());
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});
}

TEST_F(WriteV2Test, TagDeclaredPastTheEndIsLeftAlone)
{
    // The header declares 8,192 bytes; the file holds 3,000.
    Bytes original = Area(3, 0, Frame("TIT2", Text("Old")), 8192);
    original.resize(3000);
    WriteFile(mp3, original);

    Load(mp3);
    ASSERT_EQ(tag.GetV2TagSize(), 8192);
    tag.SetV2Title("New");
    EXPECT_FALSE(tag.WriteV2());
    EXPECT_EQ(ReadFile(mp3), original);
    Load(mp3);
    EXPECT_FALSE(tag.DeleteV2());
    EXPECT_EQ(ReadFile(mp3), original);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});
}

// ---------------------------------------------------------------- read-only

enum class Op { WriteInPlace, WriteGrowing, Delete };

const char* NameOf(Op op)
{
    return op == Op::WriteInPlace ? "WriteInPlace" : op == Op::WriteGrowing ? "WriteGrowing" : "Delete";
}

void PrintTo(Op op, std::ostream* os)
{
    *os << NameOf(op);
}

class ReadOnlyFile : public WriteV2Test, public ::testing::WithParamInterface<Op> {};

TEST_P(ReadOnlyFile, IsWrittenAndStaysReadOnly)
{
    const Bytes original = TaggedFile(2048, 3000);
    WriteFile(mp3, original);
    ASSERT_EQ(::chmod(mp3.c_str(), 0444), 0);

    Load(mp3);
    bool ok = false;
    switch (GetParam()) {
    case Op::WriteInPlace:
        tag.SetV2Title("New");
        ok = tag.WriteV2();
        break;
    case Op::WriteGrowing:
        tag.SetV2Title(std::string(4000, 'g').c_str());
        ok = tag.WriteV2();
        break;
    case Op::Delete: ok = tag.DeleteV2(); break;
    }
    EXPECT_TRUE(ok);
    EXPECT_NE(ReadFile(mp3), original);
    EXPECT_EQ(Mode(mp3), 0444u);
}

INSTANTIATE_TEST_SUITE_P(Ops, ReadOnlyFile, ::testing::Values(Op::WriteInPlace, Op::WriteGrowing, Op::Delete),
                         [](const ::testing::TestParamInfo<Op>& c) { return std::string(NameOf(c.param)); });

// ---------------------------------------------------------------- the rewrite

struct FailureCase {
    const char* name;
    crt::ReplaceStep step;
    int error;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedRewrite : public WriteV2Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedRewrite, LeavesTheFileAsItWasAndNoTemporaryFile)
{
    const Bytes original = TaggedFile(2048, 3000);
    WriteFile(mp3, original);
    ASSERT_EQ(::chmod(mp3.c_str(), 0444), 0);
    const FailingStep fail(GetParam().step, GetParam().error);

    Load(mp3);
    tag.SetV2Title(std::string(4000, 'g').c_str());
    EXPECT_FALSE(tag.WriteV2());
    EXPECT_EQ(tag.GetV2TagSize(), 2048);
    EXPECT_EQ(ReadFile(mp3), original);

    Load(mp3);
    EXPECT_FALSE(tag.DeleteV2());
    EXPECT_EQ(ReadFile(mp3), original);

    EXPECT_EQ(Mode(mp3), 0444u);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedRewrite,
                         ::testing::Values(FailureCase{"NoTemporaryFile", crt::ReplaceStep::CreateTemp, EACCES},
                                           FailureCase{"DiskFull", crt::ReplaceStep::WriteTemp, ENOSPC},
                                           FailureCase{"FlushFails", crt::ReplaceStep::SyncTemp, EIO},
                                           FailureCase{"RenameFails", crt::ReplaceStep::Rename, EXDEV}),
                         [](const ::testing::TestParamInfo<FailureCase>& c) { return std::string(c.param.name); });

TEST_F(WriteV2Test, FolderThatCannotTakeANewFile)
{
    if (IsRoot())
        GTEST_SKIP() << "root writes into any folder; the fault seam covers this case";
    const Bytes original = TaggedFile(2048, 3000);
    WriteFile(mp3, original);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);

    Load(mp3);
    tag.SetV2Title(std::string(4000, 'g').c_str());
    EXPECT_FALSE(tag.WriteV2());
    Load(mp3);
    EXPECT_FALSE(tag.DeleteV2());
    EXPECT_EQ(ReadFile(mp3), original);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});
}

// What the folder held when the copy was about to take the file's place.
std::string g_folder;
std::string g_mp3;
Bytes g_mp3AtRename;
std::vector<std::string> g_namesAtRename;
Bytes g_tempAtRename;

int Snapshot(crt::ReplaceStep step)
{
    if (step != crt::ReplaceStep::Rename)
        return 0;
    g_mp3AtRename = ReadFile(g_mp3);
    g_namesAtRename = Names(g_folder);
    for (const std::string& name : g_namesAtRename) {
        if (name != "song.mp3")
            g_tempAtRename = ReadFile(g_folder + "/" + name);
    }
    return 0;
}

TEST_F(WriteV2Test, CopyIsMadeBesideTheFileAndCarriesTheFinishedTag)
{
    // The current folder is elsewhere: the copy must not go there.
    ScratchDir elsewhere;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(elsewhere.Path().c_str()), 0);

    const Bytes original = TaggedFile(2048, 3000);
    WriteFile(mp3, original);
    g_folder = dir.Path();
    g_mp3 = mp3;
    bool ok;
    {
        FaultHook hook(Snapshot);
        Load(mp3);
        tag.SetV2Title(std::string(4000, 'g').c_str());
        ok = tag.WriteV2();
    }
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_TRUE(ok);

    // Up to the rename the file was the old one, and the copy beside it
    // already held the new tag: there was never a zeroed tag under the name.
    EXPECT_EQ(g_mp3AtRename, original);
    ASSERT_EQ(g_namesAtRename.size(), 2u);
    EXPECT_EQ(g_tempAtRename, ReadFile(mp3));
    EXPECT_EQ(Slice(g_tempAtRename, 0, 3), B("ID3"));
    EXPECT_TRUE(Names(elsewhere.Path()).empty());
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});
}

TEST_F(WriteV2Test, TemporaryNamesThatExistAreNeverOpened)
{
    // A file and a planted link at the first two names: neither may be
    // written through, and both stay as they were.
    ScratchDir other;
    const std::string victim = other.File("victim");
    WriteFile(victim, B("keep me"));
    const std::string first = crt::TempCandidate(dir.Path(), 1);
    const std::string second = crt::TempCandidate(dir.Path(), 2);
    WriteFile(first, B("someone else's"));
    ASSERT_EQ(::symlink(victim.c_str(), second.c_str()), 0);

    WriteFile(mp3, TaggedFile(2048, 3000));
    Load(mp3);
    tag.SetV2Title(std::string(4000, 'g').c_str());
    ASSERT_TRUE(tag.WriteV2());

    EXPECT_EQ(ReadFile(first), B("someone else's"));
    EXPECT_EQ(ReadFile(victim), B("keep me"));
    struct stat st;
    ASSERT_EQ(::lstat(second.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Names(dir.Path()).size(), 3u);
    EXPECT_EQ(FramesOf(ReadFile(mp3)).at("TIT2"), Frame("TIT2", Text(std::string(4000, 'g'))));
}

TEST_F(WriteV2Test, SymbolicLinkIsRewrittenAtItsTarget)
{
    ScratchDir links;
    const std::string link = links.File("link.mp3");
    WriteFile(mp3, TaggedFile(2048, 3000));
    ASSERT_EQ(::symlink(mp3.c_str(), link.c_str()), 0);

    Load(link);
    tag.SetV2Title(std::string(4000, 'g').c_str());
    ASSERT_TRUE(tag.WriteV2());

    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const Bytes file = ReadFile(mp3);
    EXPECT_EQ(FramesOf(file).at("TIT2"), Frame("TIT2", Text(std::string(4000, 'g'))));
    EXPECT_EQ(Slice(file, size_t(tag.GetV2TagSize())), MarkedAudio(3000));
    EXPECT_EQ(Names(links.Path()), std::vector<std::string>{"link.mp3"});
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});

    Load(link);
    ASSERT_TRUE(tag.DeleteV2());
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(mp3), MarkedAudio(3000));
}

TEST_F(WriteV2Test, RewrittenFileKeepsPermissionsAndOwner)
{
    WriteFile(mp3, TaggedFile(2048, 3000));
    ASSERT_EQ(::chmod(mp3.c_str(), 0640), 0);
    const uid_t uid = IsRoot() ? 1234 : ::geteuid();
    const gid_t gid = IsRoot() ? 2345 : ::getegid();
    ASSERT_EQ(::chown(mp3.c_str(), uid, gid), 0);

    Load(mp3);
    tag.SetV2Title(std::string(4000, 'g').c_str());
    ASSERT_TRUE(tag.WriteV2());

    struct stat st;
    ASSERT_EQ(::stat(mp3.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(tag.GetV2TagSize(), 5064);  // rewritten: 968 + 2 × 2,048
}

TEST_F(WriteV2Test, TagsThatCannotBeDeclaredAreRefused)
{
    // A syncsafe size field holds 28 bits; a larger area would be declared
    // wrongly. The title's frame gets a body of 256 MiB.
    const Bytes original = TaggedFile(2048, 3000);
    WriteFile(mp3, original);
    Load(mp3);
    {
        const Bytes huge(0x10000000, 'x');
        tag.SetFrameBody("TIT2", nullptr, huge.data(), huge.size());
    }
    EXPECT_FALSE(tag.WriteV2());
    EXPECT_FALSE(tag.ExportV2(dir.File("song.id2").c_str()));
    tag.SetV2Title("");
    EXPECT_EQ(ReadFile(mp3), original);

    // A rewrite whose result the object could not open again (2 GiB or
    // more): 2,021 bytes of area in front of 2^31 - 101 bytes. The file is
    // sparse, so this costs no disk.
    const std::string big = dir.File("big.mp3");
    const int fd = ::open(big.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, INT32_MAX - 100), 0);
    ::close(fd);
    Load(big);
    tag.SetV2Title("Title");
    EXPECT_FALSE(tag.WriteV2());
    struct stat st;
    ASSERT_EQ(::stat(big.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, INT32_MAX - 100);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"big.mp3", "song.id2", "song.mp3"}));
}

}  // namespace
