// File helpers the fuzz targets share: writing an input whole, beside the
// scratch folder of ScratchDir.h.
#ifndef QUILLIN_FUZZFILES_H
#define QUILLIN_FUZZFILES_H

#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchDir.h"

// The process's scratch folder, named after the target and removed when the
// process ends; the process ends at once when none can be made, since no run
// could be checked without one. Called once, from LLVMFuzzerInitialize.
inline std::string MakeFuzzFolder(const char* target)
{
    static std::string folder;
    folder = MakeScratchFolder(target);
    if (folder.empty())
        std::exit(1);
    std::atexit([] { RemoveScratchFolder(folder); });
    return folder;
}

inline bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && done == size;
}

#endif
