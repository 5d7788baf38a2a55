// File helpers the fuzz targets share: a private scratch folder per process
// and writing an input whole.
#ifndef QUILLIN_FUZZFILES_H
#define QUILLIN_FUZZFILES_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// A new folder under $TMPDIR (or /tmp) named after the target; the process
// ends when none can be made, since no run could be checked without one.
inline std::string MakeScratchFolder(const char* target)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + target + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return buffer.data();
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
