// Times the two ways an ID3v2 save reaches the disk, each beside a reference
// measured in the same run:
//
//   1. in place: a changed title written into N files (default 500) whose
//      2,048-byte tag area has room for it (256 kB of audio each: TagLib
//      keeps padding only up to 1 % of the file), by the engine (Reset,
//      SetFileName, ReadV2, SetV2Title, WriteV2) and by the reference tag
//      library (TagLib, Debian's libtag1-dev: MPEG::File opened without audio
//      properties, setTitle, save of the ID3v2 tag alone as version 2.3, the
//      other tags kept). Both write in place (checked: same inode, same
//      size); the engine flushes each write (fdatasync), TagLib does not.
//      Microseconds per file, whole cycle; beside them the cost of that
//      flush alone: a plain 2 kB pwrite per file, without and with
//      fdatasync.
//   2. growing: a tag that outgrows its area in one 50 MB file, which the
//      engine rewrites whole beside the file, flushes and renames into
//      place; beside it the copy the rewrite cannot do without, flushed:
//      copy_file_range plus fsync, read/write through a 1 MiB buffer plus
//      fsync, and the programs cp plus sync -f (process starts included).
//      The engine's save returns before the replaced file's blocks are freed
//      (a thread of the file layer lets go of it); the time that takes is
//      printed beside it and kept out of the other sides' timings.
//   3. attributes: growing writes of 100 files of 256 kB, plain and with two
//      user.* extended attributes and an ACL (setfacl), which the rewrite
//      copies onto the new file: the difference is what copying them costs.
//
//   bench_write [FILES] [MEGABYTES] [ROUNDS]     (default 500 50 7)
//
// Each figure is the median of ROUNDS rounds, the order of the sides
// alternating. Everything happens in a fresh folder under $TMPDIR (or /tmp),
// removed at the end.
#include "FileReplace.h"
#include "ID3_Tag.h"
#include "ScratchDir.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/taglib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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

// The copy a whole-file rewrite cannot do without, flushed to disk. By the
// kernel's copy_file_range, or read and written through a large buffer.
bool PlainCopy(const std::string& from, const std::string& to, bool inKernel)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    std::vector<unsigned char> buffer(inKernel ? 0 : 1 << 20);
    while (ok) {
        const ssize_t n = inKernel ? ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0)
                                   : ::read(in, buffer.data(), buffer.size());
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!inKernel)
            ok = WriteAll(out, buffer.data(), static_cast<size_t>(n));
    }
    ok = ok && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

// Runs a program found on PATH with these arguments, no shell between.
bool Run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool CpAndSync(const std::string& from, const std::string& to)
{
    return Run({"cp", from, to}) && Run({"sync", "-f", to});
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

struct Files {
    std::vector<std::string> paths;
    std::vector<ino_t> inodes;
    std::vector<off_t> sizes;
};

bool MakeSet(const std::string& folder, const char* prefix, int files, Files& set)
{
    for (int i = 0; i < files; ++i) {
        set.paths.push_back(folder + "/" + prefix + std::to_string(i) + ".mp3");
        if (!MakeFile(set.paths.back(), TagArea("Title " + std::to_string(i)), 256 * 1024, false))
            return false;
        set.inodes.push_back(InodeOf(set.paths.back()));
        set.sizes.push_back(SizeOf(set.paths.back()));
    }
    return true;
}

// How many files of the set were replaced or changed size.
int Moved(const Files& set)
{
    int moved = 0;
    for (size_t i = 0; i < set.paths.size(); ++i) {
        if (InodeOf(set.paths[i]) != set.inodes[i] || SizeOf(set.paths[i]) != set.sizes[i])
            ++moved;
    }
    return moved;
}

std::string NewTitle(int round, size_t i)
{
    return "Changed title " + std::to_string(round) + "/" + std::to_string(i);
}

// The whole cycle per file, and the write alone (the engine's).
bool EngineRound(const Files& set, int round, double& total, double& writing)
{
    ID3_Tag tag;
    writing = 0;
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < set.paths.size(); ++i) {
        tag.Reset();
        tag.SetFileName(set.paths[i].c_str());
        tag.ReadV2();
        tag.SetV2Title(NewTitle(round, i).c_str());
        const Clock::time_point before = Clock::now();
        const bool ok = tag.WriteV2();
        writing += Seconds(before, Clock::now());
        if (!ok)
            return false;
    }
    total = Seconds(start, Clock::now());
    tag.Reset();
    return true;
}

bool TagLibRound(const Files& set, int round, double& total)
{
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < set.paths.size(); ++i) {
        TagLib::MPEG::File file(set.paths[i].c_str(), false);
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
        if (!tag)
            return false;
        tag->setTitle(NewTitle(round, i));
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                       TagLib::File::DoNotDuplicate))
            return false;
    }
    total = Seconds(start, Clock::now());
    return true;
}

// A plain 2 kB write at offset 0 of every file, flushed or not: the
// reference for what the engine's flush of an in-place write costs.
bool PlainWriteRound(const Files& set, bool flush, double& total)
{
    const Bytes area = TagArea("Plain");
    const Clock::time_point start = Clock::now();
    for (const std::string& path : set.paths) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = ::pwrite(fd, area.data(), area.size(), 0) == static_cast<ssize_t>(area.size()) &&
                        (!flush || ::fdatasync(fd) == 0);
        ::close(fd);
        if (!ok)
            return false;
    }
    total = Seconds(start, Clock::now());
    return true;
}

int InPlace(const std::string& folder, int files, int rounds)
{
    Files engine, reference;
    if (!MakeSet(folder, "engine", files, engine) || !MakeSet(folder, "taglib", files, reference)) {
        std::fprintf(stderr, "bench_write: cannot create the files\n");
        return 1;
    }
    std::vector<double> engineTimes, writeTimes, referenceTimes, plainTimes, flushedTimes;
    for (int round = 0; round < rounds; ++round) {
        double total = 0, writing = 0, other = 0, plain = 0, flushed = 0;
        const bool engineFirst = round % 2 == 0;
        bool ok = engineFirst ? EngineRound(engine, round, total, writing) && TagLibRound(reference, round, other)
                              : TagLibRound(reference, round, other) && EngineRound(engine, round, total, writing);
        // On the TagLib set, which is rewritten by TagLib in the next round.
        ok = ok && PlainWriteRound(reference, !engineFirst, engineFirst ? plain : flushed) &&
             PlainWriteRound(reference, engineFirst, engineFirst ? flushed : plain);
        if (!ok) {
            std::fprintf(stderr, "bench_write: an in-place write failed\n");
            return 1;
        }
        engineTimes.push_back(total);
        writeTimes.push_back(writing);
        referenceTimes.push_back(other);
        plainTimes.push_back(plain);
        flushedTimes.push_back(flushed);
    }
    const int movedEngine = Moved(engine), movedReference = Moved(reference);
    for (const Files* set : {&engine, &reference}) {
        for (const std::string& p : set->paths)
            ::unlink(p.c_str());
    }
    const double perFile = 1e6 / files;
    const double e = Median(engineTimes) * perFile, r = Median(referenceTimes) * perFile;
    std::printf("in-place title write, %d files, median of %d rounds:\n", files, rounds);
    std::printf("  engine (read, set, write)                 %8.1f us/file (the write alone %.1f)\n", e,
                Median(writeTimes) * perFile);
    std::printf("  TagLib %d.%d (open, setTitle, save)         %8.1f us/file\n", TAGLIB_MAJOR_VERSION,
                TAGLIB_MINOR_VERSION, r);
    std::printf("  ratio engine / TagLib                     %8.2f\n", e / r);
    const double plain = Median(plainTimes) * perFile, flushed = Median(flushedTimes) * perFile;
    std::printf("  plain 2 kB pwrite                         %8.1f us/file\n", plain);
    std::printf("  plain 2 kB pwrite + fdatasync             %8.1f us/file (the flush: %.1f)\n", flushed,
                flushed - plain);
    if (movedEngine != 0 || movedReference != 0) {
        std::fprintf(stderr, "bench_write: not in place: %d files by the engine, %d by TagLib\n", movedEngine,
                     movedReference);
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
    // The sides: 0 the engine's growing write, 1 copy_file_range, 2 the
    // buffered copy, 3 cp and sync.
    constexpr int Sides = 4;
    std::vector<double> times[Sides], releases;
    ID3_Tag tag;
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step < Sides; ++step) {
            const int side = (step + round) % Sides;
            bool ok = true;
            Clock::time_point start = Clock::now();
            if (side == 0) {
                tag.Reset();
                tag.SetFileName(path.c_str());
                tag.ReadV2();
                const int32_t before = tag.GetV2TagSize();
                // A comment larger than the whole area, so the area must grow.
                const std::string comment(static_cast<size_t>(before) + 100, 'c');
                tag.SetV2Comment(comment.c_str());
                start = Clock::now();
                ok = tag.WriteV2() && tag.GetV2TagSize() > before;
                // The save returns before the old file's blocks are freed;
                // that is waited for outside the timing, so it cannot slow
                // the next side down, and shown beside it.
                const Clock::time_point saved = Clock::now();
                times[side].push_back(Seconds(start, saved));
                crt::WaitForReleases();
                releases.push_back(Seconds(saved, Clock::now()));
            } else if (side == 3) {
                ok = CpAndSync(path, copy);
            } else {
                ok = PlainCopy(path, copy, side == 1);
            }
            if (side != 0)
                times[side].push_back(Seconds(start, Clock::now()));
            ::unlink(copy.c_str());
            if (!ok) {
                std::fprintf(stderr, "bench_write: %s failed\n", side == 0 ? "the growing write" : "a copy");
                return 1;
            }
        }
    }
    tag.Reset();
    const off_t size = SizeOf(path);
    ::unlink(path.c_str());
    const double rewrite = Median(times[0]) * 1e3;
    std::printf("growing write of one %d MB file (%lld bytes at the end), median of %d rounds:\n", megabytes,
                static_cast<long long>(size), rounds);
    std::printf(
        "  engine (whole-file rewrite)               %8.1f ms   (then %.1f ms in the background freeing the old "
        "file)\n",
        rewrite, Median(releases) * 1e3);
    const char* names[Sides] = {"", "copy_file_range + fsync", "read/write 1 MiB + fsync", "cp + sync -f"};
    for (int side = 1; side < Sides; ++side) {
        const double t = Median(times[side]) * 1e3;
        // The ratio of each round's pair too: the two sides of a round met
        // the same load of the machine.
        std::vector<double> pairs;
        for (int round = 0; round < rounds; ++round)
            pairs.push_back(times[0][static_cast<size_t>(round)] / times[side][static_cast<size_t>(round)]);
        std::printf("  %-26s                %8.1f ms   ratio engine / this %.2f (median of pairs %.2f)\n", names[side],
                    t, rewrite / t, Median(pairs));
    }
    return 0;
}

// Growing writes over a set; the comment outgrows the area every time.
bool GrowingRound(const Files& set, int round, double& total)
{
    ID3_Tag tag;
    const Clock::time_point start = Clock::now();
    for (const std::string& path : set.paths) {
        tag.Reset();
        tag.SetFileName(path.c_str());
        tag.ReadV2();
        const std::string comment(static_cast<size_t>(tag.GetV2TagSize()) + 100 + static_cast<size_t>(round), 'c');
        tag.SetV2Comment(comment.c_str());
        if (!tag.WriteV2())
            return false;
    }
    total = Seconds(start, Clock::now());
    tag.Reset();
    crt::WaitForReleases();
    return true;
}

int Attributes(const std::string& folder, int rounds)
{
    constexpr int Count = 100;
    Files plain, rich;
    if (!MakeSet(folder, "plain", Count, plain) || !MakeSet(folder, "rich", Count, rich)) {
        std::fprintf(stderr, "bench_write: cannot create the files\n");
        return 1;
    }
    for (const std::string& path : rich.paths) {
        if (::setxattr(path.c_str(), "user.origin", "ripped from CD", 14, 0) != 0 ||
            ::setxattr(path.c_str(), "user.checksum", "0123456789abcdef", 16, 0) != 0 ||
            !Run({"setfacl", "-m", "u:4321:rw,g::r--", path})) {
            std::printf("attributes: skipped (no user.* attributes or no setfacl here)\n");
            return 0;
        }
    }
    std::vector<double> plainTimes, richTimes;
    for (int round = 0; round < rounds; ++round) {
        double a = 0, b = 0;
        const bool ok = round % 2 == 0 ? GrowingRound(plain, round, a) && GrowingRound(rich, round, b)
                                       : GrowingRound(rich, round, b) && GrowingRound(plain, round, a);
        if (!ok) {
            std::fprintf(stderr, "bench_write: a growing write failed\n");
            return 1;
        }
        plainTimes.push_back(a);
        richTimes.push_back(b);
    }
    for (const Files* set : {&plain, &rich}) {
        for (const std::string& p : set->paths)
            ::unlink(p.c_str());
    }
    const double perFile = 1e6 / Count;
    const double a = Median(plainTimes) * perFile, b = Median(richTimes) * perFile;
    std::printf("growing write of %d files of 256 kB, median of %d rounds:\n", Count, rounds);
    std::printf("  plain files                               %8.1f us/file\n", a);
    std::printf("  with 2 user.* attributes and an ACL       %8.1f us/file (copying them: %.1f)\n", b, b - a);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 500;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 50;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
    if (argc > 4 || files < 1 || megabytes < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_write [FILES] [MEGABYTES] [ROUNDS]   (default 500 50 7)\n");
        return 2;
    }
    const std::string folder = MakeScratchFolder("bench_write");
    if (folder.empty())
        return 1;

    int status = InPlace(folder, files, rounds);
    if (status == 0)
        status = Growing(folder, megabytes, rounds);
    if (status == 0)
        status = Attributes(folder, rounds);

    // Whatever a failure left: the folder must go.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) {
        std::fprintf(stderr, "bench_write: could not remove %s\n", folder.c_str());
        return 1;
    }
    return status;
}
