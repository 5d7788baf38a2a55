// The first audio frame: the search, the decoded header and the numbers the
// file list and the file information window show.
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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

// A frame header: version id (0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1), layer (1 III,
// 2 II, 3 I), bit-rate and sample-rate index, padding bit and channel mode;
// no CRC.
Bytes Header(int version, int layer, int bitrateIndex, int rateIndex, int padding = 0, int mode = 0)
{
    return B({0xFF, 0xE1 | version << 3 | layer << 1, bitrateIndex << 4 | rateIndex << 2 | padding << 1, mode << 6});
}

TEST_F(MpegTest, FrameSizeAndPlayLengthByVersionAndLayer)
{
    struct Case {
        Bytes header;
        const char* type;
        int bitrate;
        int sampleRate;
        int frameSize;       // with the padding slot: 4 bytes in Layer I, 1 in II and III
        const char* length;  // of 1000 frames, rounded up
    };
    // Sizes: Layer I (12 x bit rate / rate + padding) x 4, Layer II 144 x
    // bit rate / rate, Layer III 144 in MPEG-1 and 72 below; 384 samples a
    // Layer I frame, 1152 Layer II and MPEG-1 Layer III, 576 MPEG-2/2.5 III.
    const Case cases[] = {
        {Header(3, 3, 4, 1), "MPEG-1 Layer I", 128, 48000, 128, "0:08"},
        {Header(3, 3, 12, 0, 1), "MPEG-1 Layer I", 384, 44100, 420, "0:09"},
        {Header(3, 2, 10, 0), "MPEG-1 Layer II", 192, 44100, 626, "0:27"},
        {Header(3, 2, 10, 0, 1), "MPEG-1 Layer II", 192, 44100, 627, "0:27"},
        {Header(3, 2, 8, 2), "MPEG-1 Layer II", 128, 32000, 576, "0:36"},
        {Header(3, 1, 9, 0), "MPEG-1 Layer III", 128, 44100, 417, "0:27"},
        {Header(3, 1, 9, 0, 1), "MPEG-1 Layer III", 128, 44100, 418, "0:27"},
        {Header(3, 1, 9, 1), "MPEG-1 Layer III", 128, 48000, 384, "0:24"},
        {Header(3, 1, 14, 2), "MPEG-1 Layer III", 320, 32000, 1440, "0:36"},
        // MPEG-2 and 2.5 have a row of their own for Layer I and one for
        // Layers II and III.
        {Header(2, 3, 4, 0), "MPEG-2 Layer I", 64, 22050, 136, "0:18"},
        {Header(2, 3, 4, 0, 1), "MPEG-2 Layer I", 64, 22050, 140, "0:18"},
        {Header(2, 3, 14, 1), "MPEG-2 Layer I", 256, 24000, 512, "0:16"},
        {Header(2, 2, 8, 0), "MPEG-2 Layer II", 64, 22050, 417, "0:53"},
        {Header(2, 2, 14, 2), "MPEG-2 Layer II", 160, 16000, 1440, "1:12"},
        {Header(2, 1, 8, 0), "MPEG-2 Layer III", 64, 22050, 208, "0:27"},
        {Header(2, 1, 8, 0, 1), "MPEG-2 Layer III", 64, 22050, 209, "0:27"},
        {Header(2, 1, 1, 2), "MPEG-2 Layer III", 8, 16000, 36, "0:36"},
        {Header(0, 1, 8, 0), "MPEG-2.5 Layer III", 64, 11025, 417, "0:53"},
        {Header(0, 1, 4, 2, 1), "MPEG-2.5 Layer III", 32, 8000, 289, "1:12"},
        {Header(0, 2, 4, 0), "MPEG-2.5 Layer II", 32, 11025, 417, "1:45"},
        {Header(0, 3, 2, 1), "MPEG-2.5 Layer I", 48, 12000, 192, "0:32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.frameSize));
        tag.Reset();
        // 1000 frames' worth of bytes; only the first two headers are read.
        WriteLongFile(path, Frames(c.header, 2, c.frameSize), static_cast<off_t>(c.frameSize) * 1000);
        tag.SetFileName(path.c_str());
        EXPECT_EQ(Text(tag.GetMpegType()), c.type);
        EXPECT_EQ(tag.GetBitrate(), c.bitrate);
        EXPECT_EQ(tag.GetFrameBitrate(), c.bitrate);
        EXPECT_EQ(tag.GetSampleRate(), c.sampleRate);
        EXPECT_EQ(tag.GetAudioFrameSize(), c.frameSize);
        EXPECT_EQ(tag.GetAudioFrameCount(), 1000);
        EXPECT_EQ(Text(tag.GetLengthText()), c.length);
        EXPECT_EQ(tag.GetVbrHeader(), ID3_Tag::VbrHeader::None);
        EXPECT_FALSE(tag.IsVariableBitrate());
    }
}

Bytes BigEndian(uint32_t value)
{
    return B({static_cast<int>(value >> 24), static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
              static_cast<int>(value & 0xFF)});
}

// A first frame of `size` bytes that holds `body` at `at` (from the frame's
// first byte), zero elsewhere.
Bytes FrameWith(const Bytes& header, int size, int at, const Bytes& body)
{
    Bytes frame = header + Zeros(static_cast<size_t>(size) - header.size());
    std::copy(body.begin(), body.end(), frame.begin() + at);
    return frame;
}

Bytes XingBody(const char* id, uint32_t flags, uint32_t frames, uint32_t bytes)
{
    return B(id) + BigEndian(flags) + BigEndian(frames) + BigEndian(bytes);
}

// VBRI: id, version, delay, quality, byte count, frame count.
Bytes VbriBody(int version, uint32_t frames)
{
    return B("VBRI") + B({0, version, 0, 0, 0, 75}) + BigEndian(0) + BigEndian(frames);
}

TEST_F(MpegTest, VbrHeaderGivesTheFrameCountAndTheAverageRate)
{
    // MPEG-1 Layer III, 128 kbps, 44100 Hz, joint stereo: its side
    // information ends 36 bytes into the frame. 1000 frames of 1152 samples
    // last 26.12 s; the 689,000 audio bytes after the header's own frame
    // (which holds no audio and is not counted) average 211 kbps.
    const Bytes stereo = B({0xFF, 0xFB, 0x90, 0x64});
    struct Case {
        const char* what;
        Bytes firstFrame;
        ID3_Tag::VbrHeader header;
        bool variable;
    };
    const Case cases[] = {
        {"Xing", FrameWith(stereo, 417, 36, XingBody("Xing", 0x0F, 1000, 689417)), ID3_Tag::VbrHeader::Xing, true},
        // Info is the constant-rate form: the average, but no mark.
        {"Info", FrameWith(stereo, 417, 36, XingBody("Info", 0x01, 1000, 0)), ID3_Tag::VbrHeader::Info, false},
        {"VBRI", FrameWith(stereo, 417, 36, VbriBody(1, 1000)), ID3_Tag::VbrHeader::Vbri, true},
    };
    const Bytes area = B("ID3") + B({3, 0, 0, 0x00, 0x00, 0x0F, 0x76}) + Zeros(2038);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag.Reset();
        Open(area + c.firstFrame + stereo + Zeros(689000 - 4) + V1Block());
        ASSERT_TRUE(tag.ReadTags());
        EXPECT_EQ(tag.GetVbrHeader(), c.header);
        EXPECT_EQ(tag.GetAudioFrameCount(), 1000);
        EXPECT_EQ(Text(tag.GetLengthText()), "0:27");
        EXPECT_EQ(tag.GetFrameBitrate(), 128);
        EXPECT_EQ(tag.GetBitrate(), 211);
        EXPECT_EQ(tag.IsVariableBitrate(), c.variable);
        EXPECT_EQ(tag.GetAudioFrameSize(), 417);
    }
}

TEST_F(MpegTest, VbrHeaderOnlyWhereTheFrameLayoutPutsIt)
{
    // 100 frames of 522 bytes: 160 kbps at 44.1 kHz in MPEG-1, at 22.05 kHz
    // in MPEG-2 Layer III.
    const Bytes m1stereo = B({0xFF, 0xFB, 0xA0, 0x44});
    const Bytes m1mono = B({0xFF, 0xFB, 0xA0, 0xC4});
    const Bytes m2stereo = B({0xFF, 0xF3, 0xE0, 0x44});
    const Bytes m2mono = B({0xFF, 0xF3, 0xE0, 0xC4});
    struct Case {
        const char* what;
        Bytes firstFrame;
        int32_t frames;
    };
    // A header that counts 99 frames is used; without one the 100 frames'
    // bytes count.
    const Case cases[] = {
        {"MPEG-1 stereo at 36", FrameWith(m1stereo, 522, 36, XingBody("Xing", 1, 99, 0)), 99},
        {"MPEG-1 mono at 21", FrameWith(m1mono, 522, 21, XingBody("Xing", 1, 99, 0)), 99},
        {"MPEG-2 stereo at 21", FrameWith(m2stereo, 522, 21, XingBody("Xing", 1, 99, 0)), 99},
        {"MPEG-2 mono at 13", FrameWith(m2mono, 522, 13, XingBody("Xing", 1, 99, 0)), 99},
        {"VBRI at 36 in MPEG-2", FrameWith(m2stereo, 522, 36, VbriBody(1, 99)), 99},
        // Not where this frame's side information ends: the bytes count.
        {"MPEG-1 stereo at 21", FrameWith(m1stereo, 522, 21, XingBody("Xing", 1, 99, 0)), 100},
        {"MPEG-1 mono at 36", FrameWith(m1mono, 522, 36, XingBody("Xing", 1, 99, 0)), 100},
        // No frame count in it, or a count of none, or an unknown VBRI version.
        {"Xing without its frames flag", FrameWith(m1stereo, 522, 36, XingBody("Xing", 0x0E, 99, 0)), 100},
        {"Xing of 0 frames", FrameWith(m1stereo, 522, 36, XingBody("Xing", 1, 0, 0)), 100},
        {"VBRI version 2", FrameWith(m1stereo, 522, 36, VbriBody(2, 99)), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag.Reset();
        Open(c.firstFrame + Frames(Bytes(c.firstFrame.begin(), c.firstFrame.begin() + 4), 99, 522));
        EXPECT_EQ(tag.GetAudioFrameCount(), c.frames);
    }
    // A Layer II frame has no side information to follow: 100 frames of 417.
    const Bytes layer2 = B({0xFF, 0xFD, 0x80, 0x44});
    tag.Reset();
    Open(FrameWith(layer2, 417, 36, XingBody("Xing", 1, 99, 0)) + Frames(layer2, 99, 417));
    EXPECT_EQ(tag.GetAudioFrameCount(), 100);
}

TEST_F(MpegTest, VbrHeaderBeyondTheFirstRead)
{
    // The frame starts 14 bytes before the first read's end; its Xing
    // header lies in the bytes after it.
    const Bytes frame = FrameWith(B({0xFF, 0xFB, 0x90, 0x64}), 417, 36, XingBody("Xing", 1, 11, 0));
    Open(Zeros(4082) + frame + Frames(B({0xFF, 0xFB, 0x90, 0x64}), 12, 417));
    EXPECT_EQ(tag.GetSyncOffset(), 4082);
    EXPECT_EQ(tag.GetVbrHeader(), ID3_Tag::VbrHeader::Xing);
    EXPECT_EQ(tag.GetAudioFrameCount(), 11);
}

TEST_F(MpegTest, HeadersAcrossTheReadBoundaries)
{
    struct Case {
        size_t at;         // offset of the header
        size_t after;      // bytes that follow it
        int32_t expected;  // SyncOffset
    };
    const Case cases[] = {
        {4095, 100, 4095},  // first byte is the last byte of the first read
        {4093, 100, 4093},  // header split 3 + 1 over two reads
        {4092, 100, 4092},  // the 4 bytes that begin the second read
        {100, 0, -1},       // the file's last 4 bytes are never examined
        {4092, 0, -1},      // ... also when they end a full read
        {8184, 0, -1},      // ... or the third read
        // The same at the edges of the larger reads that follow the first:
        // 65536 bytes from 4 bytes before the end of the last one.
        {69631, 100, 69631},
        {69629, 100, 69629},
        {69628, 100, 69628},
        {69628, 0, -1},
        {135160, 0, -1},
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
        Open(c.bytes + Zeros(413) + Frames(good, 1, 417));
        EXPECT_EQ(tag.GetSyncOffset(), c.expected);
        EXPECT_EQ(tag.GetBitrate(), 128);
    }
}

TEST_F(MpegTest, PlayLength)
{
    const Bytes m1 = B({0xFF, 0xFB, 0x90, 0x64});
    // MPEG-1 Layer III, 32 kbit/s at 48 kHz: frames of 96 bytes.
    const Bytes small = Header(3, 1, 1, 1);
    struct Case {
        Bytes head;
        off_t length;
        int32_t frames;
        int32_t rate;
        const char* text;
    };
    const Case cases[] = {
        {m1, 417, 1, 44100, "0:01"},
        {m1, 416, 0, 44100, "0:00"},  // shorter than one frame
        // 20,000,000 frames of 1152 samples: past 32 bits before the division.
        {Frames(small, 2, 96), 1920000000, 20000000, 48000, "8000:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tag.Reset();
        WriteLongFile(path, c.head, c.length);
        tag.SetFileName(path.c_str());
        EXPECT_EQ(tag.GetAudioFrameCount(), c.frames);
        EXPECT_EQ(Text(tag.GetLengthText()), c.text);
        const long long seconds = (static_cast<long long>(c.frames) * 1152 + c.rate - 1) / c.rate;
        EXPECT_EQ(tag.GetMinutes(), seconds / 60);
        EXPECT_EQ(tag.GetSeconds(), seconds % 60);
    }
}

TEST_F(MpegTest, FreeFormatFramesAreAsLongAsTheDistanceToTheNextHeader)
{
    // Bit-rate index 0: frames of 1000 bytes at 44.1 kHz (306 kbit/s), the
    // second one padded; 7000 frames last 3:03.
    const Bytes plain = B({0xFF, 0xFB, 0x00, 0x64});
    const Bytes padded = B({0xFF, 0xFB, 0x02, 0x64});
    Bytes head = plain + Zeros(996);
    head = head + padded + Zeros(997) + plain + Zeros(996);
    WriteLongFile(path, head, 7000 * 1000);
    tag.SetFileName(path.c_str());
    EXPECT_EQ(tag.GetSyncOffset(), 0);
    EXPECT_EQ(tag.GetAudioFrameSize(), 1000);
    EXPECT_EQ(tag.GetBitrate(), 306);
    EXPECT_EQ(tag.GetAudioFrameCount(), 7000);
    EXPECT_EQ(Text(tag.GetLengthText()), "3:03");

    // A free-format header that no header of its stream follows is no frame.
    tag.Reset();
    WriteLongFile(path, plain, 7000);
    tag.SetFileName(path.c_str());
    EXPECT_EQ(tag.GetSyncOffset(), -1);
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

Bytes Le32(uint32_t n)
{
    return B({static_cast<int>(n & 0xFF), static_cast<int>(n >> 8 & 0xFF), static_cast<int>(n >> 16 & 0xFF),
              static_cast<int>(n >> 24 & 0xFF)});
}

// An APE tag of one 1000-byte item: version 1 (footer only) or 2 (with its header).
Bytes Ape(int version)
{
    const Bytes item = Le32(1000) + Le32(0) + B("Lyrics") + B({0}) + Zeros(1000, 'w');
    const uint32_t size = static_cast<uint32_t>(item.size()) + 32;
    const auto frame = [&](uint32_t flags) {
        return B("APETAGEX") + Le32(version == 1 ? 1000 : 2000) + Le32(size) + Le32(1) + Le32(flags) + Zeros(8);
    };
    return version == 1 ? item + frame(0) : frame(0xA0000000u) + item + frame(0x80000000u);
}

Bytes Lyrics3(int version)
{
    const Bytes text = Zeros(900, 'l');
    if (version == 1)
        return B("LYRICSBEGIN") + text + B("LYRICSEND");
    const Bytes fields = B("LYRICSBEGIN") + B("LYR00900") + text;
    char digits[7];
    std::snprintf(digits, sizeof digits, "%06zu", fields.size());
    return fields + B(digits) + B("LYRICS200");
}

TEST_F(MpegTest, TagsAfterTheAudioAreNotAudio)
{
    // 20 frames of 417 bytes; whatever ends the file after them is no audio.
    const Bytes audio = Frames(B({0xFF, 0xFB, 0x90, 0x64}), 20, 417);
    Bytes fakeApe = Ape(2);
    fakeApe[fakeApe.size() - 17] = 0x7F;  // a footer whose size reaches before the file
    struct Case {
        const char* what;
        Bytes after;
        int32_t frames;
    };
    const Case cases[] = {
        {"ID3v1 block", V1Block(), 20},
        {"APE version 1 at the end", Ape(1), 20},
        {"APE version 2 before the ID3v1 block", Ape(2) + V1Block(), 20},
        {"Lyrics3 version 2 before the ID3v1 block", Lyrics3(2) + V1Block(), 20},
        {"Lyrics3 version 1 before the ID3v1 block", Lyrics3(1) + V1Block(), 20},
        {"APE and Lyrics3 before the ID3v1 block", Ape(2) + Lyrics3(2) + V1Block(), 20},
        {"Lyrics3 and APE before the ID3v1 block", Lyrics3(2) + Ape(2) + V1Block(), 20},
        // Not what it claims: the bytes count as audio.
        {"Lyrics3 version 1 without an ID3v1 block", Lyrics3(1), 22},
        {"APE footer reaching before the file", fakeApe, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag.Reset();
        Open(audio + c.after);
        ASSERT_TRUE(tag.ReadTags());
        EXPECT_EQ(tag.GetAudioFrameCount(), c.frames);
    }
}

TEST_F(MpegTest, LargeFileWithoutAudio)
{
    // Just under 2 GiB of zeros (sparse) under an MP3 name: the search for
    // the first frame gives up after its reach instead of reading it all.
    WriteLongFile(path, Bytes(), 0x7FFFFFFF);
    tag.SetFileName(path.c_str());
    ASSERT_TRUE(tag.ReadTags());
    EXPECT_FALSE(tag.HasV2());
    EXPECT_FALSE(tag.HasV1());
    EXPECT_EQ(tag.GetSyncOffset(), -1);
    EXPECT_EQ(tag.GetBitrate(), 0);
    EXPECT_EQ(Text(tag.GetLengthText()), "0:00");
    // Audio that starts within the reach is found.
    tag.Reset();
    WriteLongFile(path, Zeros(1000000) + Frames(B({0xFF, 0xFB, 0x90, 0x64}), 2, 417), 0x7FFFFFFF);
    tag.SetFileName(path.c_str());
    EXPECT_EQ(tag.GetSyncOffset(), 1000000);
}

// An ID3v2 tag area of 2048 bytes whose padding holds a byte pattern that
// passes for a frame header, then ten frames and an ID3v1 block.
Bytes TaggedFile()
{
    Bytes area = B("ID3") + B({3, 0, 0, 0x00, 0x00, 0x0F, 0x76}) + Zeros(2038);
    const Bytes lookalike = B({0xFF, 0xFB, 0x90, 0x64});
    std::copy(lookalike.begin(), lookalike.end(), area.begin() + 100);
    std::copy(lookalike.begin(), lookalike.end(), area.begin() + 517);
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

    // A header inside the ID3v1 block is not audio.
    EXPECT_EQ(tag.GetSyncOffset(), -1);
    EXPECT_EQ(tag.GetAudioFrameCount(), 0);
    EXPECT_EQ(Text(tag.GetLengthText()), "0:00");
}

TEST_F(MpegTest, OneSearchServesTheOpenFileAndAReopenLooksAgain)
{
    Open(Frames(B({0xFF, 0xFB, 0x90, 0x64}), 10, 417));
    EXPECT_EQ(tag.GetBitrate(), 128);
    // Rewritten under the open handle: the answers still describe the file
    // the handle was searched on ...
    WriteFile(path, Frames(B({0xFF, 0xFB, 0xA0, 0x64}), 10, 522));
    EXPECT_EQ(tag.GetBitrate(), 128);
    // ... until the file is closed (every write closes it) and read again.
    tag.CloseFile();
    EXPECT_EQ(tag.GetBitrate(), 160);
    EXPECT_EQ(tag.GetAudioFrameSize(), 522);
    EXPECT_EQ(tag.GetSyncOffset(), 0);

    // A tag size learnt after the search moves the search's start.
    tag.Reset();
    Open(TaggedFile());
    EXPECT_EQ(tag.GetSyncOffset(), 100);
    ASSERT_TRUE(tag.ReadV2Header());
    EXPECT_EQ(tag.GetSyncOffset(), 2048);
}

TEST_F(MpegTest, ID3v1ProbeAfterTheSearchAgreesWithTheFile)
{
    // Short files are read to their end by the search, whose bytes then
    // answer the probe; longer ones are probed on their own. Either way the
    // answer is the file's.
    struct Case {
        const char* what;
        Bytes content;
        int32_t frames;
    };
    const Bytes frames = Frames(B({0xFF, 0xFB, 0x90, 0x64}), 5, 417);
    const Case cases[] = {
        {"short", frames, 5},
        {"audio after 70,000 bytes", Zeros(70000) + frames, 5},
        {"long", frames + Zeros(20000), 52},
        // The file's last 128 bytes begin before the read that ends the file.
        {"end over two reads", Zeros(4094) + B({0xFF, 0xFB, 0x90, 0x64}) + Zeros(20), 0},
    };
    for (const Case& c : cases) {
        for (const bool withBlock : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (withBlock ? " with a block" : " without"));
            tag.Reset();
            Open(withBlock ? c.content + V1Block() : c.content);
            ASSERT_TRUE(tag.FindFirstAudioFrame());
            EXPECT_EQ(tag.HasV1(), withBlock);
            EXPECT_EQ(tag.GetAudioFrameCount(), c.frames);
        }
    }
}

}  // namespace
