// The tag object as a whole: construction, reset, the file handle, the file
// length and the read-only attribute around a write.
#include "ID3_Tag.h"

#include "FileIO.h"
#include "FileReplace.h"
#include "HeldBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

ID3_Tag::ID3_Tag()
    : IsOpen(false),
      FileHandle(-1),
      V1Present(false),
      V2Present(false),
      V1Loaded(false),
      V2HeaderLoaded(false),
      ExtHeaderOwned(false),
      ExtHeaderFlag(false),
      FooterFlag(false),
      V2Version(0),
      V2TagSize(0),
      FileLength(-1),
      FileModified(-1),
      SyncOffset(-1),
      MpegHeader(new MpegHeaderInfo()),
      V1Block(new unsigned char[V1BlockSize]()),
      V2Header(new unsigned char[10]()),
      ExtHeader(new ExtHeaderRecord()),
      V2Footer(new unsigned char[10]()),
      FramesRead(0),
      V2Refusal(nullptr),
      V2AreaFileLength(-1),
      FailureErrno(0),
      V2ReadBytes(0),
      V2ReadDigest(0),
      Batch(nullptr)
{
    FileName[0] = '\0';
    ExtHeader->Size = 0;
    ExtHeader->Body = nullptr;
    ClearMpegInfo();
    ClearTags();
}

ID3_Tag::~ID3_Tag()
{
    CloseFile();
    FreeFrames();
    if (ExtHeaderOwned)
        delete[] ExtHeader->Body;
    delete MpegHeader;
    delete[] V1Block;
    delete[] V2Header;
    delete ExtHeader;
    delete[] V2Footer;
}

void ID3_Tag::Reset()
{
    CloseFile();
    FileLength = -1;
    FileModified = -1;
    SyncOffset = -1;
    ClearFailure();
    ClearTags();
}

void ID3_Tag::ClearTags()
{
    ClearV1();
    ClearV2();
}

void ID3_Tag::SetFileName(const char* path)
{
    // A path that does not fit is dropped whole: opening a shortened name
    // could read or write some other file.
    const size_t length = path ? std::strlen(path) : 0;
    if (length >= sizeof FileName) {
        FileName[0] = '\0';
        NoteFailure(ENAMETOOLONG);
        return;
    }
    // memmove: callers may hand back FileName itself.
    std::memmove(FileName, path ? path : "", length + 1);
}

namespace {

// The object describes lengths and offsets as signed 32-bit numbers; a file
// it cannot describe is treated as one it cannot open, so nothing is ever
// written into it from a wrapped-around offset.
bool LengthFits(int64_t n, int32_t* length)
{
    if (n < 0 || n > INT32_MAX)
        return false;
    *length = static_cast<int32_t>(n);
    return true;
}

}  // namespace

static bool OpenWith(ID3_Tag& tag, crt::OpenMode mode)
{
    tag.CloseFile();
    int64_t measured = -1;
    int64_t modified = -1;
    int handle = -1;
    if (!tag.FileName[0]) {
        if (tag.GetFailureErrno() == 0)  // SetFileName has noted a name too long to keep
            tag.NoteFailure(ENOENT);
    } else if ((handle = crt::Open(tag.FileName, mode, &measured, &modified)) < 0)
        tag.NoteFailure(errno);
    int32_t length = 0;
    if (handle >= 0 && !LengthFits(measured, &length)) {
        crt::Close(handle);
        handle = -1;
        length = 0;
        tag.NoteFailure(EFBIG);
    }
    tag.FileHandle = handle;
    tag.IsOpen = handle >= 0;
    tag.FileLength = tag.IsOpen ? length : 0;
    tag.FileModified = tag.IsOpen ? modified : -1;
    return tag.IsOpen;
}

bool ID3_Tag::OpenRead()
{
    return OpenWith(*this, crt::ReadOnly);
}

bool ID3_Tag::OpenReadWrite()
{
    return OpenWith(*this, crt::ReadWrite);
}

void ID3_Tag::CloseFile()
{
    if (FileHandle != -1)
        crt::Close(FileHandle);
    FileHandle = -1;
    IsOpen = false;
    // What a search found, and the bytes read for it, belong to the file as
    // it was on that handle.
    AudioScan.Valid = false;
    heldbytes::Forget(*this);
}

int32_t ID3_Tag::GetFileHandle() const
{
    return FileHandle;
}

int32_t ID3_Tag::GetFileLength() const
{
    return FileLength;
}

int64_t ID3_Tag::GetFileModified() const
{
    return FileModified;
}

void ID3_Tag::RefreshFileLength()
{
    if (IsOpen) {
        int32_t length = 0;
        FileLength = LengthFits(crt::FileLength(FileHandle), &length) ? length : 0;
        return;
    }
    OpenRead();
    CloseFile();
}

int32_t ID3_Tag::ClearReadOnly()
{
    const int32_t attributes = crt::GetAttributes(FileName);
    if (!crt::IsReadOnly(attributes))
        return -1;
    crt::SetAttributes(FileName, crt::WithoutReadOnly(attributes));
    return attributes;
}

void ID3_Tag::RestoreAttributes(int32_t saved)
{
    if (saved >= 0)
        crt::SetAttributes(FileName, saved);
}

int ID3_Tag::CreateSideFile(const char* path)
{
    if (!path || !*path) {
        NoteFailure(ENOENT);
        return -1;
    }
    // Not created with O_TRUNC: the file is emptied only once it is known
    // to be a regular file that is not the one being read (a listed ".id1"
    // or ".id2" file exported into its own folder would otherwise lose its
    // content before a byte of the export was written). O_NOFOLLOW: a side
    // file that is a link to some other file must not overwrite that file.
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Named by what stands there when that is why (a FIFO without a
        // reader refuses with ENXIO, a link with ELOOP).
        const int error = errno;
        struct stat there;
        const bool exists = ::lstat(path, &there) == 0;
        NoteFailure(error, exists && S_ISLNK(there.st_mode)    ? "the side file is a symbolic link"
                           : exists && !S_ISREG(there.st_mode) ? "the side file is not a regular file"
                                                               : nullptr);
        return -1;
    }
    struct stat side;
    uint64_t device = 0;
    uint64_t inode = 0;
    const char* refusal = nullptr;
    if (::fstat(fd, &side) != 0)
        refusal = "the side file cannot be examined";
    else if (!S_ISREG(side.st_mode))
        refusal = "the side file is not a regular file";
    else if (FileName[0] && crt::FileIdentity(FileName, device, inode) && device == uint64_t(side.st_dev) &&
             inode == uint64_t(side.st_ino))
        refusal = "the side file is the file being exported";
    if (refusal) {
        NoteFailure(0, refusal);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, 0);
    if (crt::ChangeSize(fd, 0) != 0) {
        NoteFailure(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ID3_Tag::FinishSideFile(int side, const unsigned char* bytes, int32_t count)
{
    bool ok = false;
    if (bytes) {
        errno = 0;
        ok = crt::Write(side, bytes, count) == count;
        if (!ok)
            NoteFailure(errno ? errno : ENOSPC);
    }
    if (crt::Close(side) != 0 && ok) {
        NoteFailure(errno);
        ok = false;
    }
    return ok;
}

int ID3_Tag::GetFailureErrno() const
{
    return FailureErrno;
}

const char* ID3_Tag::GetFailureText() const
{
    if (!FailureText.empty())
        return FailureText.c_str();
    return FailureErrno ? std::strerror(FailureErrno) : "";
}

void ID3_Tag::ClearFailure()
{
    FailureErrno = 0;
    FailureText.clear();
}

void ID3_Tag::NoteFailure(int errnoValue, const char* text)
{
    FailureErrno = errnoValue;
    FailureText = text ? text : "";
}

void ID3_Tag::SettleBatch()
{
    // A write to a file whose replacement is still pending would work on the
    // old file and be lost under the new one. What this object read of the
    // file before is then out of date: the writers' check that the file is
    // unchanged since the read refuses it rather than write stale data.
    if (ReplacementPending()) {
        CloseFile();
        Batch->Commit();
    }
}

int ID3_Tag::FlushWritten()
{
    if (Batch && Batch->DeferFlush(FileHandle, FileName))
        return 0;
    return crt::Flush(FileHandle);
}

bool ID3_Tag::WriteFlushedOrUndone(const unsigned char* bytes, int32_t count, int64_t at, bool overwrite)
{
    std::vector<unsigned char> old;
    if (overwrite) {
        try {
            old.resize(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            NoteFailure(ENOMEM);
            return false;
        }
        if (crt::ReadAt(FileHandle, old.data(), count, at) != count) {
            NoteFailure(errno);
            return false;
        }
    }
    const int64_t length = FileLength;
    errno = 0;
    bool ok = crt::WriteAt(FileHandle, bytes, count, at) == count;
    int error = errno ? errno : ENOSPC;
    if (ok && FlushWritten() != 0) {
        ok = false;
        error = errno;
    }
    if (ok)
        return true;
    NoteFailure(error);
    const bool restored = overwrite ? crt::WriteAt(FileHandle, old.data(), count, at) == count
                                    : crt::ChangeSize(FileHandle, length) == 0;
    if (restored)
        (void)crt::Flush(FileHandle);
    return false;
}

bool ID3_Tag::ReplacementPending() const
{
    return Batch && Batch->Pending(FileName);
}

uint64_t ID3_Tag::AreaDigest(const unsigned char* bytes, size_t count)
{
    // FNV-1a: a changed byte anywhere changes it, which is all the check needs.
    uint64_t digest = 14695981039346656037ull;
    for (size_t i = 0; i < count; ++i)
        digest = (digest ^ bytes[i]) * 1099511628211ull;
    return digest;
}

void ID3_Tag::NoteV2AreaRead(const unsigned char* bytes, size_t count)
{
    V2ReadBytes = static_cast<int32_t>(count);
    V2ReadDigest = AreaDigest(bytes, count);
}
