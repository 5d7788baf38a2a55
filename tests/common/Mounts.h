// File systems a test can make for itself, as root: a small tmpfs, a
// read-only bind of a folder, an exFAT image mounted through FUSE. Each is
// undone when the object goes; a test asks Ok() and skips with Why() when
// the machine does not allow it.
#ifndef QUILLIN_MOUNTS_H
#define QUILLIN_MOUNTS_H

#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mounts {

inline bool Run(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    const int status = ::pclose(pipe);
    if (output)
        *output = text;
    return status == 0;
}

class Mounted {
public:
    Mounted() = default;
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    ~Mounted() { Undo(); }

    bool Ok() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::string& Where() const { return where_; }

    // A tmpfs of `size` ("64k") at `where`, a folder that exists.
    bool Tmpfs(const std::string& where, const std::string& size)
    {
        where_ = where;
        if (::geteuid() != 0)
            return Fail("mounting needs root");
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            return Fail(std::string("mount of a tmpfs failed: ") + std::strerror(errno));
        mounted_ = true;
        return true;
    }

    // `where` shows the folder `source` read-only.
    bool ReadOnlyBind(const std::string& source, const std::string& where)
    {
        where_ = where;
        if (::geteuid() != 0)
            return Fail("mounting needs root");
        if (::mount(source.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return Fail(std::string("bind mount failed: ") + std::strerror(errno));
        mounted_ = true;
        if (::mount(nullptr, where.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return Fail(std::string("read-only remount failed: ") + std::strerror(errno));
        return true;
    }

    // A fresh exFAT file system of 64 MiB in the image file `image`, mounted
    // at `where` by Debian's exfat-fuse through a loop device.
    bool Exfat(const std::string& image, const std::string& where)
    {
        where_ = where;
        if (::geteuid() != 0)
            return Fail("mounting needs root");
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return Fail("FUSE is not available (/dev/fuse)");
        std::string out;
        if (!Run("command -v mount.exfat-fuse && command -v mkfs.exfat && command -v losetup", &out))
            return Fail("exfat-fuse, exfatprogs or losetup is not installed");
        if (!Run("truncate -s 64M '" + image + "' && mkfs.exfat '" + image + "'", &out))
            return Fail("mkfs.exfat failed: " + out);
        if (!Run("losetup -f --show '" + image + "'", &out))
            return Fail("no loop device: " + out);
        loop_ = out.substr(0, out.find('\n'));
        if (!Run("mount.exfat-fuse '" + loop_ + "' '" + where + "'", &out))
            return Fail("mount.exfat-fuse failed: " + out);
        mounted_ = true;
        return true;
    }

    void Undo()
    {
        if (mounted_) {
            if (::umount(where_.c_str()) != 0)
                ::umount2(where_.c_str(), MNT_DETACH);
            mounted_ = false;
        }
        if (!loop_.empty()) {
            Run("losetup -d '" + loop_ + "'");
            loop_.clear();
        }
    }

private:
    bool Fail(const std::string& why)
    {
        why_ = why;
        Undo();
        return false;
    }

    std::string where_;
    std::string loop_;
    std::string why_;
    bool mounted_ = false;
};

// While it lives, this thread reaches files as the unprivileged user and
// group 65534: root's file-system capabilities go with the file-system ids
// and come back with them.
class AsNobody {
public:
    AsNobody()
    {
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    ~AsNobody()
    {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
};

}  // namespace mounts

#endif
