// Reads the tags and audio properties of N tagged MP3 files the way the
// loading window fills a file-list row, and prints how fast that goes.
//
//   bench_read [N]      (N files, default 2000)
//
// The files are made here, in a fresh folder under $TMPDIR (or /tmp), and the
// folder is removed at the end. Each holds an ID3v2.3 tag padded to the
// 2048-byte grid, a few hundred kilobytes of MPEG-1 Layer III frames and an
// ID3v1 block. The tag bytes are put together here, so the figures do not
// depend on the engine's own writer.
//
// Two passes are timed over the same files: the first right after the files'
// pages were dropped from the page cache (cold, as far as the file system
// honours the request), the second straight after it (warm).
#include "ID3_Tag.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int FrameSize = 417;    // MPEG-1 Layer III, 128 kbit/s, 44100 Hz
constexpr int FramesPerFile = 720; // about 300 kB, 19 seconds
const unsigned char FrameHeader[4] = {0xFF, 0xFB, 0x90, 0x64};

void Append(Bytes& out, const void* data, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    out.insert(out.end(), p, p + n);
}

void AppendBigEndian(Bytes& out, uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    Append(out, b, 4);
}

void AppendSyncsafe(Bytes& out, uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>((v >> 21) & 0x7F),
                                static_cast<unsigned char>((v >> 14) & 0x7F),
                                static_cast<unsigned char>((v >> 7) & 0x7F), static_cast<unsigned char>(v & 0x7F)};
    Append(out, b, 4);
}

// A version-2.3 frame: id, big-endian size, no flags, then the body.
void AppendFrame(Bytes& out, const char* id, const Bytes& body)
{
    Append(out, id, 4);
    AppendBigEndian(out, static_cast<uint32_t>(body.size()));
    const unsigned char flags[2] = {0, 0};
    Append(out, flags, 2);
    Append(out, body.data(), body.size());
}

// Encoding byte 0 (8-bit text), the prefix, then the text.
Bytes TextBody(const std::string& text, const std::string& prefix = std::string())
{
    const std::string body = std::string(1, '\0') + prefix + text;
    return Bytes(body.begin(), body.end());
}

std::string TitleOf(int index)
{
    return "Song number " + std::to_string(index);
}

// Tag area, audio and ID3v1 block; the file (plus nothing: the block is
// there) is a multiple of 2048 bytes, as the editor itself lays tags out.
Bytes MakeFile(int index, uint32_t& noise)
{
    Bytes frames;
    AppendFrame(frames, "TIT2", TextBody(TitleOf(index)));
    AppendFrame(frames, "TPE1", TextBody("The Benchmark Ensemble"));
    AppendFrame(frames, "TALB", TextBody("Timing Sessions, Vol. " + std::to_string(index % 50)));
    AppendFrame(frames, "TYER", TextBody("2003"));
    AppendFrame(frames, "TRCK", TextBody(std::to_string(index % 20 + 1)));
    AppendFrame(frames, "TCON", TextBody("(17)"));
    AppendFrame(frames, "COMM", TextBody("made by bench_read", std::string("eng\0", 4)));

    const size_t audioAndV1 = static_cast<size_t>(FrameSize) * FramesPerFile + 128;
    size_t area = 2048 - audioAndV1 % 2048;
    while (area < 10 + frames.size())
        area += 2048;

    Bytes file;
    file.reserve(area + audioAndV1);
    Append(file, "ID3\x03\x00\x00", 6);
    AppendSyncsafe(file, static_cast<uint32_t>(area - 10));
    Append(file, frames.data(), frames.size());
    file.resize(area, 0);

    for (int f = 0; f < FramesPerFile; ++f) {
        Append(file, FrameHeader, 4);
        // Frame data that looks like coded audio: no run of zeros, and no
        // 0xFF that could start another sync pattern.
        for (int i = 4; i < FrameSize; ++i) {
            noise = noise * 1664525u + 1013904223u;
            file.push_back(static_cast<unsigned char>((noise >> 24) % 255));
        }
    }

    unsigned char v1[128] = {};
    std::memcpy(v1, "TAG", 3);
    const std::string title = TitleOf(index);
    std::memcpy(v1 + 3, title.data(), title.size() < 30 ? title.size() : 30);
    v1[126] = static_cast<unsigned char>(index % 20 + 1);
    v1[127] = 17;
    Append(file, v1, sizeof v1);
    return file;
}

bool WriteAll(const std::string& path, const Bytes& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

// Asks the kernel to forget the file's cached pages, so that the first pass
// reads from the disk. Dirty pages must reach the disk first, or they stay.
void DropFromCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

struct RowFigures {
    long long rowMismatches = 0;
    long long checksum = 0;  // keeps every answer in use
};

// What the loading window does for one new row: a temporary tag object, the
// tags, the presence marks, the title, bit rate, size and length columns.
void FillRow(const std::string& path, int index, RowFigures& figures)
{
    std::unique_ptr<ID3_Tag> tag(new ID3_Tag());
    tag->SetFileName(path.c_str());
    tag->ReadTags();
    tag->FindFirstAudioFrame();
    const bool v1 = tag->HasV1();
    const bool v2 = tag->HasV2();
    std::unique_ptr<char[]> title(tag->GetV2Title());
    const int32_t bitrate = tag->GetBitrate();
    const int32_t size = tag->GetFileLength();
    std::unique_ptr<char[]> length(tag->GetLengthText());

    if (!v1 || !v2 || bitrate != 128 || TitleOf(index) != title.get() || std::strcmp(length.get(), "0:19") != 0)
        ++figures.rowMismatches;
    figures.checksum += bitrate + size + static_cast<long long>(std::strlen(length.get()));
}

double TimePass(const std::vector<std::string>& paths, RowFigures& figures)
{
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < paths.size(); ++i)
        FillRow(paths[i], static_cast<int>(i), figures);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void Report(const char* name, double seconds, size_t files)
{
    std::printf("%-5s pass: %zu files in %.3f s: %.0f files/s, %.1f us/file\n", name, files, seconds,
                static_cast<double>(files) / seconds, seconds * 1e6 / static_cast<double>(files));
}

void RemoveAll(const std::string& dir, const std::vector<std::string>& paths)
{
    for (const std::string& p : paths)
        ::unlink(p.c_str());
    ::rmdir(dir.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    long count = 2000;
    if (argc > 1) {
        char* end = nullptr;
        count = std::strtol(argv[1], &end, 10);
        if (!end || *end != '\0' || count <= 0 || count > 1000000) {
            std::fprintf(stderr, "usage: %s [N]   (N files, 1 to 1000000, default 2000)\n", argv[0]);
            return 2;
        }
    }

    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench_read-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir(buffer.data());

    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(count));
    uint32_t noise = 12345;
    long long bytes = 0;
    for (long i = 0; i < count; ++i) {
        const std::string path = dir + "/track" + std::to_string(i) + ".mp3";
        const Bytes file = MakeFile(static_cast<int>(i), noise);
        if (!WriteAll(path, file)) {
            std::perror(path.c_str());
            RemoveAll(dir, paths);
            return 1;
        }
        paths.push_back(path);
        bytes += static_cast<long long>(file.size());
    }
    for (const std::string& p : paths)
        DropFromCache(p);
    std::printf("%ld files of %lld bytes each in %s\n", count, bytes / count, dir.c_str());

    RowFigures cold, warm;
    const double coldSeconds = TimePass(paths, cold);
    const double warmSeconds = TimePass(paths, warm);
    RemoveAll(dir, paths);

    Report("cold", coldSeconds, paths.size());
    Report("warm", warmSeconds, paths.size());
    if (cold.rowMismatches || warm.rowMismatches || cold.checksum != warm.checksum) {
        std::fprintf(stderr, "rows read wrongly: %lld cold, %lld warm\n", cold.rowMismatches,
                     warm.rowMismatches);
        return 1;
    }
    return 0;
}
