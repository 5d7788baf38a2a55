// Reads a file-list row's worth of N tagged 3 MB MP3 files, the way the
// loading window fills a row, beside the reference tag library (TagLib,
// Debian's libtag1-dev) reading the same files, and prints both and their
// ratio.
//
//   bench_read [N] [ROUNDS]      (default 100 files, 11 rounds)
//
// engine   ReadTags, FindFirstAudioFrame, then HasV1, HasV2, the title,
//          GetBitrate, GetFileLength and GetLengthText, as a row needs;
// TagLib   TagLib::MPEG::File with its tags and audio properties read in
//          the Fast style (the first frame and the file size, as the engine
//          does; in TagLib 1.x Average reads MPEG files the same way), then
//          the title, bit rate and length.
//
// The files are made here, in a fresh folder under $TMPDIR (or /tmp), and the
// folder is removed at the end. Each holds an ID3v2.3 tag padded to the
// 2048-byte grid, 3 MB of MPEG-1 Layer III frames and an ID3v1 block; the
// tag bytes are put together here, so the figures do not depend on either
// writer. The files are in the page cache (warm); each round reads all of
// them once with each reader, the order of the two alternating, and the
// median round is printed in microseconds per file.
#include "ID3_Tag.h"
#include "ScratchDir.h"

#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/tag.h>
#include <taglib/taglib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr int FrameSize = 417;       // MPEG-1 Layer III, 128 kbit/s, 44100 Hz
constexpr int FramesPerFile = 7544;  // 3 MB, 197.1 s

// 7,544 frames of 1,152 samples at 44,100 Hz, rounded up to whole seconds;
// counted at 26 ms a frame they make one second less.
bool LengthIsRight(const char* text)
{
    return std::strcmp(text, "3:18") == 0 || std::strcmp(text, "3:17") == 0;
}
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

// Frame data that looks like coded audio: no run of zeros, and no 0xFF that
// could start another sync pattern. The same for every file.
Bytes MakeAudio()
{
    Bytes audio;
    audio.reserve(static_cast<size_t>(FrameSize) * FramesPerFile);
    uint32_t noise = 12345;
    for (int f = 0; f < FramesPerFile; ++f) {
        Append(audio, FrameHeader, 4);
        for (int i = 4; i < FrameSize; ++i) {
            noise = noise * 1664525u + 1013904223u;
            audio.push_back(static_cast<unsigned char>((noise >> 24) % 255));
        }
    }
    return audio;
}

// Tag area, audio and ID3v1 block; the whole file is a multiple of 2048
// bytes, as the editor itself lays tags out.
Bytes MakeFile(int index, const Bytes& audio)
{
    Bytes frames;
    AppendFrame(frames, "TIT2", TextBody(TitleOf(index)));
    AppendFrame(frames, "TPE1", TextBody("The Benchmark Ensemble"));
    AppendFrame(frames, "TALB", TextBody("Timing Sessions, Vol. " + std::to_string(index % 50)));
    AppendFrame(frames, "TYER", TextBody("2003"));
    AppendFrame(frames, "TRCK", TextBody(std::to_string(index % 20 + 1)));
    AppendFrame(frames, "TCON", TextBody("(17)"));
    AppendFrame(frames, "COMM", TextBody("made by bench_read", std::string("eng\0", 4)));

    const size_t audioAndV1 = audio.size() + 128;
    size_t area = 2048 - audioAndV1 % 2048;
    while (area < 10 + frames.size())
        area += 2048;

    Bytes file;
    file.reserve(area + audioAndV1);
    Append(file, "ID3\x03\x00\x00", 6);
    AppendSyncsafe(file, static_cast<uint32_t>(area - 10));
    Append(file, frames.data(), frames.size());
    file.resize(area, 0);
    Append(file, audio.data(), audio.size());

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

struct Checks {
    long long wrong = 0;     // rows read wrongly
    long long checksum = 0;  // keeps every answer in use
};

// What the loading window asks of a temporary tag object for one new row.
void EngineRow(const std::string& path, int index, Checks& checks)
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

    if (!v1 || !v2 || bitrate != 128 || TitleOf(index) != title.get() || !LengthIsRight(length.get())) {
        if (checks.wrong++ == 0)
            std::fprintf(stderr, "engine, %s: v1 %d, v2 %d, bit rate %d, title \"%s\", length %s\n", path.c_str(), v1,
                         v2, bitrate, title.get(), length.get());
    }
    checks.checksum += bitrate + size + static_cast<long long>(std::strlen(length.get()));
}

void TagLibRow(const std::string& path, int index, Checks& checks)
{
    TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
    const TagLib::Tag* tag = file.tag();
    const TagLib::MPEG::Properties* audio = file.audioProperties();
    const bool v1 = file.hasID3v1Tag();
    const bool v2 = file.hasID3v2Tag();
    const std::string title = tag ? tag->title().to8Bit() : std::string();
    const int bitrate = audio ? audio->bitrate() : 0;
    const int seconds = audio ? audio->lengthInSeconds() : 0;
    const long size = file.length();
    if (!v1 || !v2 || bitrate != 128 || title != TitleOf(index) || seconds / 60 != 3)
        ++checks.wrong;
    checks.checksum += bitrate + size + seconds;
}

template <typename Row>
double TimePass(const std::vector<std::string>& paths, Row row, Checks& checks)
{
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < paths.size(); ++i)
        row(paths[i], static_cast<int>(i), checks);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void RemoveAll(const std::string& dir, const std::vector<std::string>& paths)
{
    for (const std::string& p : paths)
        ::unlink(p.c_str());
    ::rmdir(dir.c_str());
}

long Argument(const char* text, long low, long high)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == '\0' && value >= low && value <= high ? value : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? Argument(argv[1], 1, 100000) : 100;
    const long rounds = argc > 2 ? Argument(argv[2], 1, 1000) : 11;
    if (argc > 3 || count < 0 || rounds < 0) {
        std::fprintf(stderr, "usage: %s [N] [ROUNDS]   (default 100 files, 11 rounds)\n", argv[0]);
        return 2;
    }

    const std::string dir = MakeScratchFolder("bench_read");
    if (dir.empty())
        return 1;

    const Bytes audio = MakeAudio();
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(count));
    long long bytes = 0;
    for (long i = 0; i < count; ++i) {
        const std::string path = dir + "/track" + std::to_string(i) + ".mp3";
        const Bytes file = MakeFile(static_cast<int>(i), audio);
        if (!WriteAll(path, file)) {
            std::perror(path.c_str());
            RemoveAll(dir, paths);
            return 1;
        }
        paths.push_back(path);
        bytes += static_cast<long long>(file.size());
    }

    Checks engine, reference;
    std::vector<double> engineTimes, referenceTimes;
    // One unmeasured pass of each, so both find the same warm cache.
    TimePass(paths, EngineRow, engine);
    TimePass(paths, TagLibRow, reference);
    for (long round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            engineTimes.push_back(TimePass(paths, EngineRow, engine));
            referenceTimes.push_back(TimePass(paths, TagLibRow, reference));
        } else {
            referenceTimes.push_back(TimePass(paths, TagLibRow, reference));
            engineTimes.push_back(TimePass(paths, EngineRow, engine));
        }
    }
    RemoveAll(dir, paths);

    const double perFile = 1e6 / static_cast<double>(count);
    const double e = Median(engineTimes) * perFile;
    const double r = Median(referenceTimes) * perFile;
    std::printf("row read of %ld files of %lld bytes, warm, median of %ld rounds:\n", count, bytes / count, rounds);
    std::printf("  engine (tags + first audio frame)         %8.1f us/file\n", e);
    std::printf("  TagLib %d.%d (tags + properties, Fast)    %8.1f us/file\n", TAGLIB_MAJOR_VERSION,
                TAGLIB_MINOR_VERSION, r);
    std::printf("  ratio engine / TagLib                     %8.2f\n", e / r);
    if (engine.wrong || reference.wrong) {
        std::fprintf(stderr, "rows read wrongly: %lld by the engine, %lld by TagLib\n", engine.wrong, reference.wrong);
        return 1;
    }
    return 0;
}
