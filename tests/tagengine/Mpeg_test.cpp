// The first audio frame: the search, the decoded header and the numbers the
// file list and the file information window show.
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A run of frames of one header, each padded with zero bytes to its size
// (zero bytes hold no sync pattern, so only the headers can be found).
Bytes Frames(const Bytes& header, int count, int frameSize)
{
    Bytes out;
    for (int i = 0; i < count; ++i) {
        Bytes frame = header + Zeros(static_cast<size_t>(frameSize) - header.size());
        out = out + frame;
    }
    return out;
}

Bytes V1Block()
{
    Bytes block = B("TAG") + Zeros(125);
    block[127] = 255;
    return block;
}

std::string Text(char* owned)
{
    std::unique_ptr<char[]> hold(owned);
    return std::string(owned);
}

// A file of `length` bytes that begins with `head` and is zero (and sparse)
// after it: long play lengths without writing hundreds of megabytes.
void WriteLongFile(const std::string& path, const Bytes& head, off_t length)
{
    WriteFile(path, head);
    ASSERT_EQ(::truncate(path.c_str(), length), 0);
}

class MpegTest : public ::testing::Test {
protected:
    void Open(const Bytes& content)
    {
        WriteFile(path, content);
        tag.SetFileName(path.c_str());
    }

    ScratchDir dir;
    std::string path = dir.File("song.mp3");
    ID3_Tag tag;
};

TEST_F(MpegTest, DecodesMpeg1Layer3At128k)
{
    Open(Frames(B({0xFF, 0xFB, 0x90, 0x64}), 10, 417));

    ASSERT_TRUE(tag.FindFirstAudioFrame());
    EXPECT_EQ(tag.GetSyncOffset(), 0);
    const MpegHeaderInfo& h = *tag.MpegHeader;
    EXPECT_EQ(Bytes(h.RawHeader, h.RawHeader + 4), B({0xFF, 0xFB, 0x90, 0x64}));
    EXPECT_EQ(h.VersionId, 3);
    EXPECT_EQ(h.Layer, 1);
    EXPECT_EQ(h.ProtectionBit, 1);
    EXPECT_EQ(h.BitrateIndex, 9);
    EXPECT_EQ(h.SampleRateIndex, 0);
    EXPECT_EQ(h.PaddingBit, 0);
    EXPECT_EQ(h.PrivateBit, 0);
    EXPECT_EQ(h.ModeExtension, 2);
    EXPECT_EQ(h.CopyrightBit, 0);
    EXPECT_EQ(h.OriginalBit, 1);
    EXPECT_EQ(h.EmphasisCode, 0);
    EXPECT_STREQ(ChannelModeNames[h.ChannelMode], "Joint Stereo");
    EXPECT_STREQ(EmphasisNames[h.EmphasisCode], "None");

    EXPECT_EQ(Text(tag.GetMpegType()), "MPEG-1 Layer III");
    EXPECT_EQ(tag.GetBitrate(), 128);
    EXPECT_EQ(tag.GetSampleRate(), 44100);
    EXPECT_EQ(tag.GetAudioFrameSize(), 417);
    EXPECT_EQ(tag.GetAudioFrameCount(), 10);
    EXPECT_EQ(Text(tag.GetLengthText()), "0:01");
    // The search opens the file and leaves it open for the next reader.
    EXPECT_GE(tag.GetFileHandle(), 0);
}

struct HeaderCase {
    Bytes header;
    const char* type;
    int bitrate;
    int sampleRate;
    int frameSize;
};

TEST_F(MpegTest, FrameSizeByVersionAndLayer)
{
    const HeaderCase cases[] = {
        {B({0xFF, 0xFB, 0x90, 0x64}), "MPEG-1 Layer III", 128, 44100, 417},
        {B({0xFF, 0xFD, 0xA0, 0x00}), "MPEG-1 Layer II", 192, 44100, 626},
        {B({0xFF, 0xFF, 0x44, 0x00}), "MPEG-1 Layer I", 128, 48000, 128},
        // MPEG-2 frames are half as long; MPEG-2.5 ones are not halved.
        {B({0xFF, 0xF3, 0x80, 0xC4}), "MPEG-2 Layer III", 64, 22050, 208},
        {B({0xFF, 0xE3, 0x80, 0xC4}), "MPEG-2.5 Layer III", 64, 11025, 835},
        // Layer II of MPEG-2 takes its rate from the MPEG-1 column.
        {B({0xFF, 0xF5, 0x80, 0x00}), "MPEG-2 Layer II", 128, 22050, 417},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.type);
        tag.Reset();
        Open(c.header + Zeros(2000));
        EXPECT_EQ(Text(tag.GetMpegType()), c.type);
        EXPECT_EQ(tag.GetBitrate(), c.bitrate);
        EXPECT_EQ(tag.GetSampleRate(), c.sampleRate);
        EXPECT_EQ(tag.GetAudioFrameSize(), c.frameSize);
        EXPECT_EQ(tag.GetAudioFrameCount(), 2004 / c.frameSize);
    }
}

TEST_F(MpegTest, HeadersAcrossTheReadBoundaries)
{
    struct Case {
        size_t at;        // offset of the header
        size_t after;     // bytes that follow it
        int32_t expected; // SyncOffset
    };
    const Case cases[] = {
        {4095, 100, 4095},  // first byte is the last byte of the first read
        {4093, 100, 4093},  // header split 3 + 1 over two reads
        {4092, 100, 4092},  // the 4 bytes that begin the second read
        {100, 0, -1},       // the file's last 4 bytes are never examined
        {4092, 0, -1},      // ... also when they end a full read
        {8184, 0, -1},      // ... or the third read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        tag.Reset();
        Open(Zeros(c.at) + B({0xFF, 0xFB, 0x90, 0x64}) + Zeros(c.after));
        EXPECT_EQ(tag.FindFirstAudioFrame(), c.expected >= 0);
        EXPECT_EQ(tag.GetSyncOffset(), c.expected);
    }
}

TEST_F(MpegTest, InvalidHeadersAreSkipped)
{
    const Bytes good = B({0xFF, 0xFB, 0x90, 0x64});
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t expected;
    };
    const Case cases[] = {
        {"version id 1", B({0xFF, 0xEB, 0x90, 0x64}) + good, 4},
        {"layer 0", B({0xFF, 0xF9, 0x90, 0x64}) + good, 4},
        {"sample-rate index 3", B({0xFF, 0xFB, 0x9C, 0x64}) + good, 4},
        {"emphasis 2", B({0xFF, 0xFB, 0x90, 0x66}) + good, 4},
        {"bit-rate index 15", B({0xFF, 0xFB, 0xF0, 0x64}) + good, 4},
        {"broken sync", B({0xFF, 0xDB, 0x90, 0x64}) + good, 4},
        // FF FF FB 90 is Layer I at bit-rate index 15; the search goes on
        // at the next byte, where the good header starts.
        {"next byte", B({0xFF}) + good, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag.Reset();
        Open(c.bytes + Zeros(500));
        EXPECT_EQ(tag.GetSyncOffset(), c.expected);
        EXPECT_EQ(tag.GetBitrate(), 128);
    }
}

TEST_F(MpegTest, PlayLength)
{
    const Bytes freeFormat = B({0xFF, 0xFB, 0x00, 0x64});
    struct Case {
        Bytes head;
        off_t length;
        int32_t frames;
        const char* text;
    };
    const Case cases[] = {
        {B({0xFF, 0xFB, 0x90, 0x64}), 417, 1, "0:01"},
        {B({0xFF, 0xFB, 0x90, 0x64}), 416, 0, "0:00"},  // shorter than one frame
        // Free format: frame size 1, so every byte counts 26 ms.
        {freeFormat, 7000, 7000, "3:02"},
        // 100,000,000 frames take 2,600,000,000 ms, past 32 bits.
        {freeFormat, 100000000, 100000000, "43333:20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tag.Reset();
        WriteLongFile(path, c.head, c.length);
        tag.SetFileName(path.c_str());
        EXPECT_EQ(tag.GetAudioFrameCount(), c.frames);
        EXPECT_EQ(Text(tag.GetLengthText()), c.text);
        const int seconds = static_cast<int>((static_cast<long long>(c.frames) * 26 + 999) / 1000);
        EXPECT_EQ(tag.GetMinutes(), seconds / 60);
        EXPECT_EQ(tag.GetSeconds(), seconds % 60);
    }
    tag.Reset();
    WriteLongFile(path, freeFormat, 7000);
    EXPECT_EQ(tag.GetBitrate(), 0);
    EXPECT_EQ(tag.GetAudioFrameSize(), 1);
}

TEST_F(MpegTest, NoFrameGivesTheEmptyValues)
{
    struct Case {
        const char* what;
        bool create;
        int32_t tagSize;
    };
    const Case cases[] = {
        {"missing file", false, 0},
        {"no audio", true, 0},
        {"tag area past the end", true, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag.Reset();
        const std::string file = dir.File(std::string(c.what) + ".mp3");
        if (c.create)
            WriteFile(file, c.tagSize ? Frames(B({0xFF, 0xFB, 0x90, 0x64}), 10, 417) : Zeros(10000, 0x20));
        tag.SetFileName(file.c_str());
        tag.V2TagSize = c.tagSize;

        EXPECT_FALSE(tag.FindFirstAudioFrame());
        EXPECT_EQ(tag.GetSyncOffset(), -1);
        EXPECT_EQ(Text(tag.GetMpegType()), "");
        EXPECT_EQ(tag.GetBitrate(), 0);
        EXPECT_EQ(tag.GetSampleRate(), 0);
        EXPECT_EQ(tag.GetAudioFrameSize(), 1);
        EXPECT_EQ(tag.GetAudioFrameCount(), 0);
        EXPECT_EQ(tag.GetMinutes(), 0);
        EXPECT_EQ(tag.GetSeconds(), 0);
        EXPECT_EQ(Text(tag.GetLengthText()), "0:00");
    }
}

// An ID3v2 tag area of 2048 bytes whose padding holds a byte pattern that
// passes for a frame header, then ten frames and an ID3v1 block.
Bytes TaggedFile()
{
    Bytes area = B("ID3") + B({3, 0, 0, 0x00, 0x00, 0x0F, 0x76}) + Zeros(2038);
    const Bytes lookalike = B({0xFF, 0xFB, 0x90, 0x64});
    std::copy(lookalike.begin(), lookalike.end(), area.begin() + 100);
    return area + Frames(B({0xFF, 0xFB, 0x90, 0x64}), 10, 417) + V1Block();
}

TEST_F(MpegTest, SearchStartsAfterTheTagArea)
{
    Open(TaggedFile());
    // Before the ID3v2 header is known the search starts at the beginning
    // and takes the pattern inside the tag.
    EXPECT_EQ(tag.GetSyncOffset(), 100);

    tag.Reset();
    ASSERT_TRUE(tag.ReadV2Header());
    ASSERT_EQ(tag.GetV2TagSize(), 2048);
    EXPECT_EQ(tag.GetSyncOffset(), 2048);
    // The tag area and the ID3v1 block are not audio.
    EXPECT_EQ(tag.GetAudioFrameCount(), 10);
}

TEST_F(MpegTest, TagAreaOverTheV1BlockLeavesNoAudio)
{
    // A tag area that claims bytes of the ID3v1 block, whose title holds a
    // free-format header: there is a frame, but no audio bytes at all.
    Bytes v1 = V1Block();
    const Bytes header = B({0xFF, 0xFB, 0x00, 0x64});
    std::copy(header.begin(), header.end(), v1.begin() + 10);
    Open(B("ID3") + B({3, 0, 0, 0, 0, 0, 0}) + Zeros(3958) + v1);
    tag.V2TagSize = 3970;

    EXPECT_EQ(tag.GetSyncOffset(), 3978);
    EXPECT_EQ(tag.GetAudioFrameCount(), 0);
    EXPECT_EQ(Text(tag.GetLengthText()), "0:00");
}

TEST_F(MpegTest, EveryQueryLooksAtTheFileAgain)
{
    Open(Frames(B({0xFF, 0xFB, 0x90, 0x64}), 10, 417));
    EXPECT_EQ(tag.GetBitrate(), 128);
    // Rewritten under the open handle: the next query sees the new header.
    WriteFile(path, Frames(B({0xFF, 0xFB, 0xA0, 0x64}), 10, 522));
    EXPECT_EQ(tag.GetBitrate(), 160);
    EXPECT_EQ(tag.GetSyncOffset(), 0);
}

}  // namespace
