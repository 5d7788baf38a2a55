#include "FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace {

// Moves count bytes through step(at, left, done), which is one read or write
// call, until all are through, the file ends, or an error that is not an
// interrupted call; what moved before an error still counts.
template <typename Byte, typename Step>
int32_t Transfer(Byte* buffer, int32_t count, Step step)
{
    if (count < 0)
        return -1;
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = step(buffer + done, static_cast<size_t>(count - done), done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

}  // namespace

namespace crt {

int Open(const char* path, OpenMode mode)
{
    return Open(path, mode, nullptr);
}

int Open(const char* path, OpenMode mode, int64_t* length, int64_t* modified)
{
    // O_NONBLOCK keeps a FIFO given by name from hanging the open; it is
    // cleared again once the file is known to be a regular one.
    const int flags = (mode == ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // Only regular files are MP3 files; a folder or a device opened by name
    // would give nonsense lengths and reads.
    struct stat st;
    const bool measured = ::fstat(fd, &st) == 0;
    if (!measured || !S_ISREG(st.st_mode)) {
        const int cause = !measured ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = cause;
        return -1;
    }
    // F_SETFL replaces the file status flags as a whole, and O_NONBLOCK is
    // the only one the open set (the access mode and O_CLOEXEC are not among
    // them): setting none clears exactly it, without asking for them first.
    ::fcntl(fd, F_SETFL, 0);
    if (length)
        *length = st.st_size;
    if (modified)
        *modified = st.st_mtime;
    return fd;
}

int Create(const char* path)
{
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int Close(int handle)
{
    return ::close(handle);
}

int32_t Read(int handle, void* buffer, int32_t count)
{
    return Transfer(static_cast<char*>(buffer), count,
                    [handle](char* at, size_t n, int32_t) { return ::read(handle, at, n); });
}

int32_t Write(int handle, const void* buffer, int32_t count)
{
    return Transfer(static_cast<const char*>(buffer), count,
                    [handle](const char* at, size_t n, int32_t) { return ::write(handle, at, n); });
}

int32_t ReadAt(int handle, void* buffer, int32_t count, int64_t offset)
{
    if (offset < 0)
        return -1;
    return Transfer(static_cast<char*>(buffer), count, [handle, offset](char* at, size_t n, int32_t done) {
        return ::pread(handle, at, n, static_cast<off_t>(offset + done));
    });
}

int32_t WriteAt(int handle, const void* buffer, int32_t count, int64_t offset)
{
    if (offset < 0)
        return -1;
    return Transfer(static_cast<const char*>(buffer), count, [handle, offset](const char* at, size_t n, int32_t done) {
        return ::pwrite(handle, at, n, static_cast<off_t>(offset + done));
    });
}

int64_t Seek(int handle, int64_t offset, SeekOrigin origin)
{
    const int whence = origin == FromStart ? SEEK_SET : origin == FromCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(handle, static_cast<off_t>(offset), whence);
}

int64_t Tell(int handle)
{
    return ::lseek(handle, 0, SEEK_CUR);
}

int64_t FileLength(int handle)
{
    struct stat st;
    if (::fstat(handle, &st) != 0)
        return -1;
    return st.st_size;
}

int ChangeSize(int handle, int64_t size)
{
    if (size < 0)
        return -1;
    int rc;
    do {
        rc = ::ftruncate(handle, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

int Flush(int handle)
{
    int rc;
    do {
        rc = ::fdatasync(handle);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

int32_t GetAttributes(const char* path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return -1;
    return static_cast<int32_t>(st.st_mode & 07777);
}

int SetAttributes(const char* path, int32_t attributes)
{
    if (attributes < 0)
        return -1;
    return ::chmod(path, static_cast<mode_t>(attributes & 07777)) == 0 ? 0 : -1;
}

bool IsReadOnly(int32_t attributes)
{
    return attributes >= 0 && (attributes & S_IWUSR) == 0;
}

int32_t WithoutReadOnly(int32_t attributes)
{
    return attributes | S_IWUSR;
}

int Unlink(const char* path)
{
    return ::unlink(path) == 0 ? 0 : -1;
}

bool FileIdentity(const char* path, uint64_t& device, uint64_t& inode, bool followLinks)
{
    struct stat st {};
    if (!path || !*path || (followLinks ? ::stat(path, &st) : ::lstat(path, &st)) != 0) {
        device = inode = 0;
        return false;
    }
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool SameFile(const char* a, const char* b)
{
    uint64_t deviceA, inodeA, deviceB, inodeB;
    return FileIdentity(a, deviceA, inodeA) && FileIdentity(b, deviceB, inodeB) && deviceA == deviceB &&
           inodeA == inodeB;
}

int RenameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without renameat2: a hard link fails when the target
    // exists, which keeps the no-replace promise.
    if (::link(from, to) != 0)
        return -1;
    if (::unlink(from) != 0) {
        ::unlink(to);
        return -1;
    }
    return 0;
}

}  // namespace crt
