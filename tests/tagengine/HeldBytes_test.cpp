// ReadTags reads each end of the file once (a small file whole) and the
// reads after it take their bytes from there: every figure must come out as
// the reads made one by one from the file give it, whatever the file's
// length against the sizes of those reads.
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <memory>
#include <string>

namespace {

std::string Text(char* owned)
{
    std::unique_ptr<char[]> hold(owned);
    return std::string(owned);
}

// `length` bytes: an ID3v2.3 title, MPEG-1 Layer III frames of 417 bytes
// and an ID3v1 block, as far as the length leaves room for each.
Bytes Song(size_t length)
{
    Bytes out = B("ID3") + B({3, 0, 0, 0, 0, 0, 26}) + B("TIT2") + B({0, 0, 0, 16, 0, 0, 0}) + B("Song of a length");
    const Bytes v1 = B("TAGTitle of the block") + Zeros(107, 0);
    const size_t audioEnd = length >= out.size() + v1.size() ? length - v1.size() : length;
    while (out.size() < audioEnd) {
        const Bytes frame = B({0xFF, 0xFB, 0x90, 0x64}) + Zeros(413);
        out = out + frame;
    }
    out.resize(audioEnd);
    if (audioEnd < length)
        out = out + v1;
    out.resize(length);
    return out;
}

struct Figures {
    bool v1 = false, v2 = false;
    Bytes block;
    int32_t tagSize = 0, sync = 0, frames = 0, audioEnd = 0, bitrate = 0;
    std::string title, length;
};

Figures Of(ID3_Tag& tag)
{
    Figures f;
    f.v1 = tag.HasV1();
    f.v2 = tag.HasV2();
    f.block.assign(tag.V1Block, tag.V1Block + 128);
    f.tagSize = tag.GetV2TagSize();
    f.title = f.v2 ? Text(tag.GetV2Title()) : Text(tag.GetV1Title());
    f.sync = tag.GetSyncOffset();
    f.frames = tag.GetAudioFrameCount();
    f.audioEnd = tag.AudioScan.AudioEnd;
    f.bitrate = tag.GetBitrate();
    f.length = Text(tag.GetLengthText());
    return f;
}

void ExpectSame(const Figures& a, const Figures& b)
{
    EXPECT_EQ(a.v1, b.v1);
    EXPECT_EQ(a.v2, b.v2);
    EXPECT_EQ(a.block, b.block);
    EXPECT_EQ(a.tagSize, b.tagSize);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.sync, b.sync);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.audioEnd, b.audioEnd);
    EXPECT_EQ(a.bitrate, b.bitrate);
    EXPECT_EQ(a.length, b.length);
}

// The reads one by one: the block, the tag, then the search, each from the
// file.
Figures ReadOneByOne(const std::string& path)
{
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    tag.ReadV1();
    tag.ReadV2();
    return Of(tag);
}

TEST(HeldBytes, EveryLengthReadsAsTheReadsOneByOne)
{
    ScratchDir dir;
    const std::string path = dir.File("song.mp3");
    // Around the block (128), the tail read (512), the head read (4096),
    // head and tail meeting (4608) and the whole-file read (8192).
    for (size_t length : {0,   2,   3,    10,   36,   100,  127,  128,  129,  163,  164,  300,  511,  512,
                          513, 700, 4095, 4096, 4097, 4300, 4607, 4608, 4609, 8191, 8192, 8193, 20000}) {
        SCOPED_TRACE(length);
        WriteFile(path, Song(length));
        ID3_Tag tag;
        tag.SetFileName(path.c_str());
        ASSERT_TRUE(tag.ReadTags());
        tag.FindFirstAudioFrame();
        ExpectSame(Of(tag), ReadOneByOne(path));
    }
}

TEST(HeldBytes, ReadsOnTheirOwnAndOtherObjectsSeeTheFileAsItIs)
{
    ScratchDir dir;
    const std::string path = dir.File("song.mp3");
    const std::string other = dir.File("other.mp3");
    WriteFile(path, Song(3000));
    WriteFile(other, Song(9000));

    // Another object's read in between: the first one's search still finds
    // the frames of its own file.
    ID3_Tag tag, second;
    tag.SetFileName(path.c_str());
    second.SetFileName(other.c_str());
    ASSERT_TRUE(tag.ReadTags());
    ASSERT_TRUE(second.ReadTags());
    EXPECT_EQ(tag.GetAudioFrameCount(), ReadOneByOne(path).frames);
    EXPECT_EQ(second.GetAudioFrameCount(), ReadOneByOne(other).frames);

    // The file changed in place while the handle stays open: ReadV1 on its
    // own reads the block as it is now, and ReadTags again reads it afresh.
    ID3_Tag kept;
    kept.SetFileName(path.c_str());
    ASSERT_TRUE(kept.ReadTags());
    Bytes changed = Song(3000);
    changed[3000 - 128 + 3] = 'X';
    WriteFile(path, changed);
    ASSERT_TRUE(kept.IsOpen);
    kept.ReadV1();
    EXPECT_EQ(Text(kept.GetV1Title()), "Xitle of the block");
    changed[3000 - 128 + 3] = 'Y';
    WriteFile(path, changed);
    ASSERT_TRUE(kept.ReadTags());
    EXPECT_EQ(Text(kept.GetV1Title()), "Yitle of the block");
}

}  // namespace
