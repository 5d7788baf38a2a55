// The scratch folder of the tests, the benchmarks and the fuzz targets: a
// fresh folder under $TMPDIR (or /tmp), removed with everything in it.
// Plain C++17 and POSIX, so that a program without GoogleTest or Qt can use it.
#ifndef QUILLIN_SCRATCHDIR_H
#define QUILLIN_SCRATCHDIR_H

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A new folder named `prefix` plus six random characters, or an empty text
// (and the reason on stderr) when none could be made.
inline std::string MakeScratchFolder(const char* prefix)
{
    const char* base = std::getenv("TMPDIR");
    const std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        std::perror((std::string(prefix) + ": mkdtemp").c_str());
        return std::string();
    }
    return name.data();
}

// Gives the owner every right on a folder and the folders below it (links
// are not followed), so that a test that took them away leaves nothing
// behind that cannot be removed.
inline void MakeRemovable(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (fs::is_directory(it->symlink_status(statusError)))
            MakeRemovable(it->path());
    }
}

// Removes the folder and everything in it, whatever its permission bits.
inline void RemoveScratchFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    MakeRemovable(folder);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// A scratch folder for the lifetime of the object.
class ScratchDir {
public:
    ScratchDir() : path_(MakeScratchFolder("quillin-test")) {}
    ~ScratchDir() { RemoveScratchFolder(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

#endif
