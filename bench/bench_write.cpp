// Times the two ways an ID3v2 save reaches the disk:
//   1. a changed tag written in place into N files (default 2,000), in
//      microseconds per file;
//   2. a tag that outgrows its area in one 50 MB file, which copies the whole
//      file, timed beside a plain copy of the same file in the same folder
//      (read and write through a 32 KiB buffer, then fsync). The ratio of the
//      two is the figure: how much the rewrite costs over the copy it needs.
//
//   bench_write [FILES] [MEGABYTES] [ROUNDS]
//
// Everything happens in a fresh folder under $TMPDIR (or /tmp), removed at
// the end.
#include "ID3_Tag.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PutSyncsafe(unsigned char* at, uint32_t v)
{
    at[0] = static_cast<unsigned char>((v >> 21) & 0x7F);
    at[1] = static_cast<unsigned char>((v >> 14) & 0x7F);
    at[2] = static_cast<unsigned char>((v >> 7) & 0x7F);
    at[3] = static_cast<unsigned char>(v & 0x7F);
}

// A 2,048-byte version-2.3 tag area with a title and an artist.
Bytes TagArea(const std::string& title)
{
    Bytes area(2048, 0);
    std::memcpy(area.data(), "ID3\x03\x00\x00", 6);
    PutSyncsafe(area.data() + 6, 2048 - 10);
    size_t at = 10;
    for (const auto& [id, text] : {std::pair<const char*, std::string>{"TIT2", title}, {"TPE1", "Some Artist"}}) {
        const auto size = static_cast<uint32_t>(text.size() + 1);
        std::memcpy(area.data() + at, id, 4);
        area[at + 4] = static_cast<unsigned char>(size >> 24);
        area[at + 5] = static_cast<unsigned char>(size >> 16);
        area[at + 6] = static_cast<unsigned char>(size >> 8);
        area[at + 7] = static_cast<unsigned char>(size);
        at += 10 + 1;  // flags and the encoding byte stay 0
        std::memcpy(area.data() + at, text.data(), text.size());
        at += text.size();
    }
    return area;
}

bool WriteAll(int fd, const unsigned char* data, size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done <= 0)
            return false;
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// A music file: the tag area, `audio` bytes of stand-in audio, an ID3v1 block.
bool MakeFile(const std::string& path, const Bytes& area, size_t audio, bool sync)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, area.data(), area.size());
    Bytes chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<unsigned char>(1 + (i * 131) % 250);
    for (size_t left = audio; ok && left > 0;) {
        const size_t n = std::min(left, chunk.size());
        ok = WriteAll(fd, chunk.data(), n);
        left -= n;
    }
    Bytes v1(128, 0);
    std::memcpy(v1.data(), "TAG", 3);
    ok = ok && WriteAll(fd, v1.data(), v1.size());
    if (sync)
        ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// What a whole-file rewrite cannot do without: read the file, write it
// into a new one beside it, flush that to disk.
bool PlainCopy(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    unsigned char buffer[32768];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAll(out, buffer, static_cast<size_t>(n));
    }
    ok = ok && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

off_t SizeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

ino_t InodeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

int InPlace(const std::string& folder, int files)
{
    std::vector<std::string> paths;
    std::vector<ino_t> inodes;
    for (int i = 0; i < files; ++i) {
        paths.push_back(folder + "/song" + std::to_string(i) + ".mp3");
        if (!MakeFile(paths.back(), TagArea("Title " + std::to_string(i)), 16 * 1024, false)) {
            std::fprintf(stderr, "bench_write: cannot create %s\n", paths.back().c_str());
            return 1;
        }
        inodes.push_back(InodeOf(paths.back()));
    }

    ID3_Tag tag;
    double writing = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < files; ++i) {
        tag.Reset();
        tag.SetFileName(paths[i].c_str());
        tag.ReadV2();
        tag.SetV2Title(("Changed title " + std::to_string(i)).c_str());
        const Clock::time_point before = Clock::now();
        const bool ok = tag.WriteV2();
        writing += Seconds(before, Clock::now());
        if (!ok) {
            std::fprintf(stderr, "bench_write: writing %s failed\n", paths[i].c_str());
            return 1;
        }
    }
    const double total = Seconds(start, Clock::now());
    tag.Reset();

    int copied = 0;
    for (int i = 0; i < files; ++i) {
        if (InodeOf(paths[i]) != inodes[i])
            ++copied;
        ::unlink(paths[i].c_str());
    }
    std::printf("in-place write of a changed tag, %d files: %.1f us per file for the write "
                "(%.1f us with reading the tag and setting the title)\n",
                files, writing * 1e6 / files, total * 1e6 / files);
    if (copied != 0) {
        std::fprintf(stderr, "bench_write: %d files were copied instead of written in place\n", copied);
        return 1;
    }
    return 0;
}

int Growing(const std::string& folder, int megabytes, int rounds)
{
    const std::string path = folder + "/big.mp3";
    const std::string copy = folder + "/big-copy.mp3";
    if (!MakeFile(path, TagArea("Big"), static_cast<size_t>(megabytes) << 20, true)) {
        std::fprintf(stderr, "bench_write: cannot create %s\n", path.c_str());
        return 1;
    }
    std::vector<double> rewriteTimes, copyTimes;
    ID3_Tag tag;
    for (int round = 0; round < rounds; ++round) {
        // Alternate the order so neither side always finds the cache warmer.
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0)) {
                const Clock::time_point start = Clock::now();
                const bool ok = PlainCopy(path, copy);
                copyTimes.push_back(Seconds(start, Clock::now()));
                ::unlink(copy.c_str());
                if (!ok) {
                    std::fprintf(stderr, "bench_write: the plain copy failed\n");
                    return 1;
                }
            } else {
                tag.Reset();
                tag.SetFileName(path.c_str());
                tag.ReadV2();
                const int32_t before = tag.GetV2TagSize();
                // A comment one grid step larger than the area each round.
                const std::string comment(static_cast<size_t>(before) + 100, 'c');
                tag.SetV2Comment(comment.c_str());
                const Clock::time_point start = Clock::now();
                const bool ok = tag.WriteV2();
                rewriteTimes.push_back(Seconds(start, Clock::now()));
                if (!ok || tag.GetV2TagSize() <= before) {
                    std::fprintf(stderr, "bench_write: the growing write failed\n");
                    return 1;
                }
            }
        }
    }
    tag.Reset();
    const off_t size = SizeOf(path);
    ::unlink(path.c_str());
    const double rewrite = Median(rewriteTimes), plain = Median(copyTimes);
    std::printf("growing write of one %d MB file (%lld bytes at the end), median of %d: %.1f ms; "
                "plain copy with fsync: %.1f ms; ratio %.2f\n",
                megabytes, static_cast<long long>(size), rounds, rewrite * 1e3, plain * 1e3, rewrite / plain);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 50;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (files < 1 || megabytes < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_write [FILES] [MEGABYTES] [ROUNDS]\n");
        return 2;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench_write-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        std::perror("bench_write: mkdtemp");
        return 1;
    }
    const std::string folder = buffer.data();

    int status = InPlace(folder, files);
    if (status == 0)
        status = Growing(folder, megabytes, rounds);

    // Whatever a failure left: the folder must go.
    const std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0 || ::access(folder.c_str(), F_OK) == 0) {
        std::fprintf(stderr, "bench_write: could not remove %s\n", folder.c_str());
        return 1;
    }
    return status;
}
