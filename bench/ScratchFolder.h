// The benchmarks' scratch folder: a fresh folder under $TMPDIR (or /tmp).
#ifndef QUILLIN_BENCH_SCRATCHFOLDER_H
#define QUILLIN_BENCH_SCRATCHFOLDER_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// The new folder's path, or an empty text (and the reason on stderr) when
// none could be made.
inline std::string MakeScratchFolder(const char* program)
{
    const char* base = std::getenv("TMPDIR");
    const std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + program + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        std::perror((std::string(program) + ": mkdtemp").c_str());
        return std::string();
    }
    return name.data();
}

#endif
