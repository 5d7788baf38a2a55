// Times a file-list row's read of a large file that holds no audio (just
// under 2 GiB of zeros, sparse, named .mp3), beside the same read of a 3 MB
// file of audio and beside reading the large file whole, which is what a
// search for the first frame without a bound costs.
//
//   bench_nonaudio [ROUNDS]      (default 7 rounds)
//
// row      ReadTags, FindFirstAudioFrame, HasV1, HasV2, the title, GetBitrate
//          and GetLengthText on a fresh object, then CloseFile;
// whole    read(2) of the large file in 64 KiB pieces to its end.
//
// The files are made in a fresh folder under $TMPDIR (or /tmp) and removed
// at the end; the large one takes no disk space. Medians in milliseconds.
#include "ID3_Tag.h"
#include "ScratchDir.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Fn>
double MillisecondsOf(Fn fn)
{
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A row's read; returns the play length's text so that nothing is left out.
std::string ReadRow(const std::string& path)
{
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    tag.ReadTags();
    tag.FindFirstAudioFrame();
    tag.HasV1();
    tag.HasV2();
    std::unique_ptr<char[]> title(tag.GetV2Title());
    tag.GetBitrate();
    std::unique_ptr<char[]> length(tag.GetLengthText());
    tag.CloseFile();
    return length.get();
}

bool ReadWhole(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    std::vector<char> buffer(65536);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string folder = MakeScratchFolder("bench_nonaudio");
    if (folder.empty())
        return 1;
    const std::string large = folder + "/large.mp3";
    const std::string audio = folder + "/audio.mp3";
    const int fd = ::open(large.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, 0x7FFFFFFF) == 0;
    if (fd >= 0)
        ::close(fd);
    // 7,544 frames of MPEG-1 Layer III at 128 kbit/s: 3 MB.
    std::vector<unsigned char> frames(417 * 7544, 0);
    for (size_t at = 0; at < frames.size(); at += 417) {
        frames[at] = 0xFF;
        frames[at + 1] = 0xFB;
        frames[at + 2] = 0x90;
        frames[at + 3] = 0x64;
    }
    FILE* out = std::fopen(audio.c_str(), "wb");
    const bool written = out && std::fwrite(frames.data(), 1, frames.size(), out) == frames.size();
    if (out)
        std::fclose(out);
    if (!made || !written) {
        std::fprintf(stderr, "bench_nonaudio: cannot make the files in %s\n", folder.c_str());
        return 1;
    }

    std::vector<double> row, reference, whole;
    std::string largeLength, audioLength;
    for (int i = 0; i < rounds; ++i) {
        row.push_back(MillisecondsOf([&] { largeLength = ReadRow(large); }));
        reference.push_back(MillisecondsOf([&] { audioLength = ReadRow(audio); }));
        whole.push_back(MillisecondsOf([&] { ReadWhole(large); }));
    }
    std::printf("row of the 2 GiB file without audio: %8.3f ms (length %s)\n", Median(row), largeLength.c_str());
    std::printf("row of a 3 MB file of audio:         %8.3f ms (length %s)\n", Median(reference), audioLength.c_str());
    std::printf("reading the 2 GiB file whole:        %8.3f ms\n", Median(whole));
    ::unlink(large.c_str());
    ::unlink(audio.c_str());
    ::rmdir(folder.c_str());
    return 0;
}
