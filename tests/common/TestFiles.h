// Fixture helpers shared by the test suites: a scratch folder per test and
// whole-file reads and writes.
#ifndef QUILLIN_TESTFILES_H
#define QUILLIN_TESTFILES_H

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchDir.h"

using Bytes = std::vector<unsigned char>;

inline Bytes B(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<unsigned char>(v));
    return out;
}

inline Bytes B(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Zeros(size_t n, unsigned char fill = 0)
{
    return Bytes(n, fill);
}

// n bytes of b from `from` on, or what there is of them.
inline Bytes Slice(const Bytes& b, size_t from, size_t n = std::string::npos)
{
    if (from >= b.size())
        return {};
    const size_t end = n == std::string::npos || from + n > b.size() ? b.size() : from + n;
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(end));
}

// Audio stand-in: never zero, never "ID3" or "TAG", different at every offset
// that matters, so a shifted or cut copy shows.
inline Bytes MarkedAudio(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(1 + (i * 131 + i / 251) % 250);
    return out;
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool PathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The names in a folder but "." and "..", sorted.
inline std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline bool IsRoot()
{
    return ::geteuid() == 0;
}

// Every extended attribute of the file, the ACL's system.posix_acl_access
// among them, name to value.
inline std::map<std::string, Bytes> Xattrs(const std::string& path)
{
    std::map<std::string, Bytes> out;
    char names[4096];
    const ssize_t n = ::listxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; n > 0 && at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        unsigned char value[4096];
        const ssize_t size = ::getxattr(path.c_str(), names + at, value, sizeof value);
        out[names + at] = size >= 0 ? Bytes(value, value + size) : Bytes{};
    }
    return out;
}

#endif
