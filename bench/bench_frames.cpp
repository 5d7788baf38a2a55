// Saves a new title into every MP3 file of a folder (each copied to a scratch
// file first, the folder itself is only read) and prints which saves keep the
// whole tag and which the engine refuses, and why.
//
//   bench_frames DIR          the share of DIR's *.mp3 files that save
//   bench_frames --row FILE   reads FILE as a file-list row does, once: run it
//                             under `strace -c` to count the system calls
//   bench_frames --save FILE  saves a title into FILE, once, for the same
//
// bench/frames_set.py makes a mixed set of files for DIR: byte-by-byte shapes
// and files tagged by lame, ffmpeg and mutagen.
#include "ID3_Tag.h"
#include "ScratchDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

bool WriteAll(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string Taken(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return text ? text : "";
}

int RowRead(const char* path)
{
    ID3_Tag tag;
    tag.Reset();
    tag.SetFileName(path);
    tag.ReadTags();
    const std::string title = tag.HasV2() ? Taken(tag.GetV2Title()) : Taken(tag.GetV1Title());
    const int bitrate = tag.GetBitrate();
    const std::string length = Taken(tag.GetLengthText());
    tag.CloseFile();
    std::printf("%s | %d kbit/s | %s\n", title.c_str(), bitrate, length.c_str());
    return 0;
}

int SaveOnce(const char* path)
{
    ID3_Tag tag;
    tag.Reset();
    tag.SetFileName(path);
    tag.ReadV2();
    tag.SetV2Title("Saved by bench_frames");
    const bool ok = tag.WriteV2();
    std::printf("%s\n", ok ? "saved" : "refused");
    return ok ? 0 : 1;
}

struct Outcome {
    bool saved;
    std::string why;
};

Outcome SaveCopy(const std::string& source, const std::string& scratch)
{
    if (!WriteAll(scratch, ReadAll(source)))
        return {false, "copy failed"};
    ID3_Tag tag;
    tag.Reset();
    tag.SetFileName(scratch.c_str());
    if (!tag.ReadTags())
        return {false, "cannot be read"};
    if (!tag.CanWriteV2())
        return {false, tag.GetV2Refusal()};
    const size_t frames = tag.FrameCount() + (tag.HasFrame("TIT2") ? 0 : 1);
    tag.SetV2Title("Bench Title");
    if (!tag.WriteV2())
        return {false, "the write failed"};
    tag.CloseFile();

    ID3_Tag again;
    again.Reset();
    again.SetFileName(scratch.c_str());
    again.ReadTags();
    if (Taken(again.GetV2Title()) != "Bench Title" || !again.CanWriteV2())
        return {false, "saved, but does not read back"};
    if (again.FrameCount() != frames)
        return {false, "saved, but the frame count changed"};
    return {true, ""};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--row") == 0)
        return RowRead(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--save") == 0)
        return SaveOnce(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_frames DIR | --row FILE | --save FILE\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0)
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        std::fprintf(stderr, "no .mp3 files in %s\n", folder.c_str());
        return 1;
    }

    const std::string scratchFolder = MakeScratchFolder("bench_frames");
    if (scratchFolder.empty())
        return 1;
    const std::string scratch = scratchFolder + "/copy.mp3";

    int saved = 0;
    std::map<std::string, std::vector<std::string>> refused;
    for (const std::string& name : names) {
        const Outcome outcome = SaveCopy(folder + "/" + name, scratch);
        if (outcome.saved)
            ++saved;
        else
            refused[outcome.why].push_back(name);
        ::unlink(scratch.c_str());
    }
    ::rmdir(scratchFolder.c_str());

    const auto total = static_cast<double>(names.size());
    std::printf("files: %zu  saved with every frame kept: %d (%.1f %%)  not saved: %zu\n", names.size(), saved,
                100.0 * saved / total, names.size() - static_cast<size_t>(saved));
    for (const auto& reason : refused) {
        std::printf("  %zu: %s:", reason.second.size(), reason.first.c_str());
        for (const std::string& name : reason.second)
            std::printf(" %s", name.c_str());
        std::printf("\n");
    }
    return 0;
}
