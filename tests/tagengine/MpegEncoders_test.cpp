// Play length, bit rate and frame count of files made by Debian's encoders,
// against what ffprobe reads in them: every MPEG version, Layers II and III,
// constant rates with and without an Info header, and variable rates with
// their Xing header.
#include "EncodedAudio.h"
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Encodes one shared noise source once per table row, then reads each result twice, through
// ffprobe and through ID3_Tag, and compares the two. The MPEG type, sample rate and header kind
// must equal the row's own values, while length, bit rate and frame count only have to come close
// to the probe's. The source has to exist before the loop, since each command takes it as input.
struct EncoderCase {
    const char* what;
    bool lame;  // else ffmpeg
    std::vector<std::string> options;
    const char* type;
    int sampleRate;
    ID3_Tag::VbrHeader header;
};

TEST(MpegEncodersTest, LengthRateAndFramesAgreeWithFfprobe)
{
    const encoded::Tools tools;
    if (!tools.All())
        GTEST_SKIP() << encoded::Tools::Missing();
    ScratchDir dir;
    const std::string wav = dir.File("noise.wav");
    ASSERT_TRUE(encoded::MakeSource(tools, wav));

    using V = ID3_Tag::VbrHeader;
    const EncoderCase cases[] = {
        {"lame CBR 128 at 44.1 kHz", true, {"-b", "128"}, "MPEG-1 Layer III", 44100, V::Info},
        {"lame CBR 96 at 32 kHz", true, {"-b", "96", "--resample", "32"}, "MPEG-1 Layer III", 32000, V::Info},
        {"lame CBR 160 at 48 kHz", true, {"-b", "160", "--resample", "48"}, "MPEG-1 Layer III", 48000, V::Info},
        {"lame CBR 128 without Info header", true, {"-t", "-b", "128"}, "MPEG-1 Layer III", 44100, V::None},
        {"lame VBR -V2", true, {"-V2"}, "MPEG-1 Layer III", 44100, V::Xing},
        {"lame VBR -V6 mono", true, {"-V6", "-m", "m"}, "MPEG-1 Layer III", 44100, V::Xing},
        {"lame CBR 64 at 22.05 kHz", true, {"-b", "64", "--resample", "22.05"}, "MPEG-2 Layer III", 22050, V::Info},
        {"lame VBR -V5 at 24 kHz", true, {"-V5", "--resample", "24"}, "MPEG-2 Layer III", 24000, V::Xing},
        {"lame CBR 32 at 11.025 kHz", true, {"-b", "32", "--resample", "11.025"}, "MPEG-2.5 Layer III", 11025, V::Info},
        {"ffmpeg mp2 192k", false, {"-c:a", "mp2", "-b:a", "192k"}, "MPEG-1 Layer II", 44100, V::None},
        {"ffmpeg mp2 64k at 22.05 kHz",
         false,
         {"-ar", "22050", "-c:a", "mp2", "-b:a", "64k"},
         "MPEG-2 Layer II",
         22050,
         V::None},
    };
    int index = 0;
    for (const EncoderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File("encoded" + std::to_string(index++) + (c.lame ? ".mp3" : ".mp2"));
        std::vector<std::string> command;
        if (c.lame) {
            command = {tools.lame, "--quiet"};
            command.insert(command.end(), c.options.begin(), c.options.end());
            command.insert(command.end(), {wav, file});
        } else {
            command = {tools.ffmpeg, "-nostdin", "-v", "error", "-y", "-i", wav};
            command.insert(command.end(), c.options.begin(), c.options.end());
            command.push_back(file);
        }
        ASSERT_TRUE(encoded::Run(command));
        const encoded::Probe probe = encoded::ProbeFile(tools.ffprobe, file);
        ASSERT_TRUE(probe.ok);

        ID3_Tag tag;
        tag.SetFileName(file.c_str());
        ASSERT_TRUE(tag.ReadTags());
        std::unique_ptr<char[]> type(tag.GetMpegType());
        EXPECT_STREQ(type.get(), c.type);
        EXPECT_EQ(tag.GetSampleRate(), c.sampleRate);
        EXPECT_EQ(tag.GetVbrHeader(), c.header);

        const double seconds = tag.GetMinutes() * 60.0 + tag.GetSeconds();
        EXPECT_LE(std::fabs(seconds - probe.duration), std::max(1.0, probe.duration / 100))
            << seconds << " s against " << probe.duration;
        EXPECT_LE(std::fabs(tag.GetBitrate() * 1000.0 - probe.bitRate), probe.bitRate * 3 / 100)
            << tag.GetBitrate() << " kbps against " << probe.bitRate;
        EXPECT_LE(std::abs(tag.GetAudioFrameCount() - probe.frames), std::max(1L, probe.frames / 100))
            << tag.GetAudioFrameCount() << " frames against " << probe.frames;
        EXPECT_EQ(tag.IsVariableBitrate(), c.header == V::Xing);
    }
}

}  // namespace

namespace {

Bytes Le32(uint32_t n)
{
    return B({static_cast<int>(n & 0xFF), static_cast<int>(n >> 8 & 0xFF), static_cast<int>(n >> 16 & 0xFF),
              static_cast<int>(n >> 24 & 0xFF)});
}

// An APE version 2 tag with its header: a cover of 40,000 bytes (binary
// items are what make such tags large), then the footer.
Bytes ApeTag()
{
    const Bytes cover = Bytes(40000, 0x5A);
    const Bytes item = Le32(static_cast<uint32_t>(cover.size())) + Le32(2) + B("Cover Art (Front)") + B({0}) + cover;
    const uint32_t size = static_cast<uint32_t>(item.size()) + 32;
    const auto frame = [&](uint32_t flags) {
        return B("APETAGEX") + Le32(2000) + Le32(size) + Le32(1) + Le32(flags) + Zeros(8);
    };
    return frame(0xA0000000u) + item + frame(0x80000000u);
}

// A Lyrics3 version 2 block: its fields, their length in six digits, "LYRICS200".
Bytes Lyrics3v2()
{
    const Bytes lyrics = Bytes(5000, 'l');
    const Bytes fields = B("LYRICSBEGIN") + B("IND00003") + B("110") + B("LYR05000") + lyrics;
    char digits[7];
    std::snprintf(digits, sizeof digits, "%06zu", fields.size());
    return fields + B(digits) + B("LYRICS200");
}

Bytes V1Tag()
{
    Bytes block = B("TAG") + B("Title") + Zeros(120);
    block[127] = 17;
    return block;
}

size_t FindBytes(const Bytes& hay, const Bytes& needle)
{
    const auto at = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return at == hay.end() ? std::string::npos : static_cast<size_t>(at - hay.begin());
}

void PutBigEndian(Bytes& bytes, size_t at, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<unsigned char>(n >> (24 - 8 * i));
}

// The length lame's own decoder gives the file, from the WAV it writes
// (a 44-byte header, 16-bit stereo); -1 when it cannot decode it.
double DecodedSeconds(const encoded::Tools& tools, const std::string& mp3, const std::string& wav)
{
    if (!encoded::Run({tools.lame, "--quiet", "--decode", mp3, wav}))
        return -1;
    const Bytes pcm = ReadFile(wav);
    return pcm.size() > 44 ? static_cast<double>(pcm.size() - 44) / 4 / 44100 : -1;
}

struct ImperfectCase {
    const char* what;
    Bytes file;
    int kbps;            // the rate the audio was encoded at
    bool ffprobeLength;  // ffprobe's own length is right for this shape (it counts APE tags as audio)
};

// Files of six seconds as players leave them, and what the list shows of
// them against what ffprobe decodes (frames, length) or, where ffprobe
// cannot decode the stream, what lame's decoder gives.
TEST(MpegEncodersTest, ImperfectFilesAgreeWithTheDecodedLength)
{
    const encoded::Tools tools;
    if (!tools.All())
        GTEST_SKIP() << encoded::Tools::Missing();
    ScratchDir dir;
    const std::string wav = dir.File("noise.wav");
    ASSERT_TRUE(encoded::MakeSource(tools, wav, "6.1"));
    const auto encode = [&](const std::string& name, std::vector<std::string> options) {
        const std::string file = dir.File(name);
        std::vector<std::string> command = {tools.lame, "--quiet"};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {wav, file});
        EXPECT_TRUE(encoded::Run(command));
        return ReadFile(file);
    };
    const Bytes cbr64 = encode("cbr64.mp3", {"-t", "-b", "64"});
    const Bytes cbr128 = encode("cbr128.mp3", {"-b", "128"});
    const Bytes free400 = encode("free.mp3", {"-t", "--freeformat", "-b", "400"});
    ASSERT_FALSE(cbr64.empty() || cbr128.empty() || free400.empty());

    // A small ID3v2 tag, then three bytes that begin a header of another
    // rate (192 kbit/s) whose fourth byte is the real first frame's first.
    const Bytes tag = B("ID3") + B({3, 0, 0, 0, 0, 0, 15}) + B("TIT2") + B({0, 0, 0, 5, 0, 0}) + B({0}) + B("Sync");
    const Bytes falseSync = tag + B({0xFF, 0xFB, 0xB0}) + cbr64;
    // The Info header of a file cut to a tenth, marked Xing: it counts ten
    // times the frames and bytes there are.
    Bytes cut(cbr128.begin(), cbr128.begin() + static_cast<std::ptrdiff_t>(cbr128.size() / 10));
    const size_t info = FindBytes(cut, B("Info"));
    ASSERT_NE(info, std::string::npos);
    std::copy_n("Xing", 4, cut.begin() + static_cast<std::ptrdiff_t>(info));
    const uint32_t frames = static_cast<uint32_t>(ID3_Tag::ReadBigEndian32(cut.data() + info + 8));
    const uint32_t bytes = static_cast<uint32_t>(ID3_Tag::ReadBigEndian32(cut.data() + info + 12));
    PutBigEndian(cut, info + 8, frames * 10);
    PutBigEndian(cut, info + 12, bytes * 10);

    const ImperfectCase cases[] = {
        {"false sync before the first frame", falseSync, 64, true},
        {"APE and Lyrics3 before the ID3v1 block", cbr128 + ApeTag() + Lyrics3v2() + V1Tag(), 128, false},
        {"APE tag at the end", cbr128 + ApeTag(), 128, false},
        {"APE tag without an Info header", cbr64 + ApeTag() + V1Tag(), 64, false},
        {"Xing header counting ten times the file", cut, 128, false},
        {"free-format stream", free400, 400, false},
    };
    int index = 0;
    for (const ImperfectCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File("imperfect" + std::to_string(index++) + ".mp3");
        WriteFile(file, c.file);
        ID3_Tag tagged;
        tagged.SetFileName(file.c_str());
        ASSERT_TRUE(tagged.ReadTags());
        const double seconds = tagged.GetMinutes() * 60.0 + tagged.GetSeconds();
        const encoded::Probe probe = encoded::ProbeFile(tools.ffprobe, file);
        double reference = -1;
        if (probe.frames > 0) {
            reference = static_cast<double>(probe.frames) * 1152 / 44100;
            EXPECT_LE(std::abs(tagged.GetAudioFrameCount() - probe.frames), std::max(2L, probe.frames / 100))
                << tagged.GetAudioFrameCount() << " frames against " << probe.frames << " decoded";
        } else {
            reference = DecodedSeconds(tools, file, dir.File("decoded.wav"));
        }
        ASSERT_GT(reference, 0) << "neither ffprobe nor lame decodes the file";
        EXPECT_LE(std::fabs(seconds - reference), 1.0) << seconds << " s against " << reference << " s decoded";
        if (c.ffprobeLength) {
            EXPECT_LE(std::fabs(seconds - probe.duration), 1.0) << seconds << " s against ffprobe's " << probe.duration;
        }
        EXPECT_LE(std::abs(tagged.GetBitrate() - c.kbps), c.kbps * 3 / 100) << tagged.GetBitrate() << " kbit/s";
        EXPECT_FALSE(tagged.IsVariableBitrate());
    }
}

}  // namespace
