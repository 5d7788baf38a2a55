// Play length, bit rate and frame count of files made by Debian's encoders,
// against what ffprobe reads in them: every MPEG version, Layers II and III,
// constant rates with and without an Info header, and variable rates with
// their Xing header.
#include "EncodedAudio.h"
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <cmath>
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
    // GTEST_SKIP returns from the test, so nothing below runs without the tools.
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
        {"lame CBR 64 at 22.05 kHz", true, {"-b", "64", "--resample", "22.05"}, "MPEG-2 Layer III", 22050,
         V::Info},
        {"lame VBR -V5 at 24 kHz", true, {"-V5", "--resample", "24"}, "MPEG-2 Layer III", 24000, V::Xing},
        {"lame CBR 32 at 11.025 kHz", true, {"-b", "32", "--resample", "11.025"}, "MPEG-2.5 Layer III", 11025,
         V::Info},
        {"ffmpeg mp2 192k", false, {"-c:a", "mp2", "-b:a", "192k"}, "MPEG-1 Layer II", 44100, V::None},
        {"ffmpeg mp2 64k at 22.05 kHz", false, {"-ar", "22050", "-c:a", "mp2", "-b:a", "64k"}, "MPEG-2 Layer II",
         22050, V::None},
    };
    // Numbers the output files, so no row can read what another row encoded.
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
            // ffmpeg applies options to the next file named: after the input, "-ar 22050"
            // resamples the output instead of describing the source.
            command.insert(command.end(), c.options.begin(), c.options.end());
            command.push_back(file);
        }
        ASSERT_TRUE(encoded::Run(command));
        const encoded::Probe probe = encoded::ProbeFile(tools.ffprobe, file);
        ASSERT_TRUE(probe.ok);

        ID3_Tag tag;
        tag.SetFileName(file.c_str());
        ASSERT_TRUE(tag.ReadTags());
        // The caller owns the returned array; the unique_ptr releases it with delete[].
        std::unique_ptr<char[]> type(tag.GetMpegType());
        EXPECT_STREQ(type.get(), c.type);
        EXPECT_EQ(tag.GetSampleRate(), c.sampleRate);
        EXPECT_EQ(tag.GetVbrHeader(), c.header);

        const double seconds = tag.GetMinutes() * 60.0 + tag.GetSeconds();
        // The tag's length is in whole seconds, rounded up, so short files need a full second of
        // slack; beyond 100 s the 1% takes over, 2 s at 200 s.
        EXPECT_LE(std::fabs(seconds - probe.duration), std::max(1.0, probe.duration / 100))
            << seconds << " s against " << probe.duration;
        // Kilobits against bits per second: a probed 128000 allows 3840 either way.
        EXPECT_LE(std::fabs(tag.GetBitrate() * 1000.0 - probe.bitRate), probe.bitRate * 3 / 100)
            << tag.GetBitrate() << " kbps against " << probe.bitRate;
        // Integer division: 1150 probed frames allow 11, and fewer than 200 allow 1.
        EXPECT_LE(std::abs(tag.GetAudioFrameCount() - probe.frames), std::max(1L, probe.frames / 100))
            << tag.GetAudioFrameCount() << " frames against " << probe.frames;
        // Info is also a header that was found, but it marks a constant rate, so only Xing rows
        // expect true.
        EXPECT_EQ(tag.IsVariableBitrate(), c.header == V::Xing);
    }
}

}  // namespace
