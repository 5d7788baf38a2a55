// The run-time library's handle-based file I/O in binary mode, on POSIX.
//
// Handles are file descriptors: 0 or more, -1 on failure. Nothing here
// creates a file except Create. The "attribute word" of a path is its
// permission bits (st_mode & 07777); a file is read-only when its owner may
// not write it.
#ifndef QUILLIN_FILEIO_H
#define QUILLIN_FILEIO_H

#include <cstdint>

namespace crt {

enum OpenMode { ReadOnly, ReadWrite };
enum SeekOrigin { FromStart, FromCurrent, FromEnd };

int Open(const char* path, OpenMode mode);  // never creates
// The same, giving the file's length and last-write time (seconds since
// the epoch) at the open as well: the check that the file is a regular one
// has measured it already. Either pointer may be null.
int Open(const char* path, OpenMode mode, int64_t* length, int64_t* modified = nullptr);
int Create(const char* path);  // create or empty, read-write, mode 0666 & ~umask
int Close(int handle);
// Bytes read or written (short counts are possible), -1 on error. Interrupted
// calls are retried, so a short count means end of file or a real failure.
int32_t Read(int handle, void* buffer, int32_t count);
int32_t Write(int handle, const void* buffer, int32_t count);
// The same at a given offset, leaving the file position where it was: one
// call where a seek and a read (or write) would take two.
int32_t ReadAt(int handle, void* buffer, int32_t count, int64_t offset);
int32_t WriteAt(int handle, const void* buffer, int32_t count, int64_t offset);
int64_t Seek(int handle, int64_t offset, SeekOrigin origin);  // new position or -1
int64_t Tell(int handle);
int64_t FileLength(int handle);            // -1 on error
int ChangeSize(int handle, int64_t size);  // chsize: 0 on success, -1 on error
// Puts what was written through the handle on disk, with the length but
// without the times (fdatasync): 0 on success, -1 on error.
int Flush(int handle);

// Attribute word of a path (the permission bits), or -1 when it cannot be read.
int32_t GetAttributes(const char* path);
// 0 on success, -1 on error.
int SetAttributes(const char* path, int32_t attributes);
bool IsReadOnly(int32_t attributes);
int32_t WithoutReadOnly(int32_t attributes);

// Which file a path names: its device and inode numbers, which no other file
// shares while it exists. With followLinks false a last symbolic link names
// itself. False, and both numbers 0, when the path cannot be examined.
bool FileIdentity(const char* path, uint64_t& device, uint64_t& inode, bool followLinks = true);
// True when both paths name the same existing file (after following links).
bool SameFile(const char* a, const char* b);

int Unlink(const char* path);
// Renames without ever replacing an existing file: -1 when `to` exists.
int RenameNoReplace(const char* from, const char* to);

}  // namespace crt

#endif
