// The tag object as a whole: construction, reset, the file handle, the file
// length and the read-only attribute around a write.
#include "ID3_Tag.h"

#include "FileIO.h"
#include "FileReplace.h"
#include "HeldBytes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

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
      SyncOffset(-1),
      MpegHeader(new MpegHeaderInfo()),
      V1Block(new unsigned char[128]()),
      V2Header(new unsigned char[10]()),
      ExtHeader(new ExtHeaderRecord()),
      V2Footer(new unsigned char[10]()),
      V2Refusal(nullptr),
      V2AreaFileLength(-1),
      FailureErrno(0),
      FailureText(nullptr)
{
    FileName[0] = '\0';
    ExtHeader->Size = 0;
    ExtHeader->Body = nullptr;
    for (FrameSlot& slot : Frames) {
        std::memset(&slot, 0, sizeof slot);
        slot.Present = false;
        slot.Body = nullptr;
    }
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
    int handle = -1;
    if (!tag.FileName[0]) {
        if (tag.GetFailureErrno() == 0)   // SetFileName has noted a name too long to keep
            tag.NoteFailure(ENOENT);
    }
    else if ((handle = crt::Open(tag.FileName, mode, &measured)) < 0)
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

int ID3_Tag::CreateSideFile(const char* path) const
{
    // Creating the side file empties it first; were it the file being read
    // (a listed ".id1" or ".id2" file exported into its own folder), its
    // content would be gone before a byte of the export was written.
    if (!path || !*path || crt::SameFile(path, FileName))
        return -1;
    return crt::Create(path);
}

int ID3_Tag::GetFailureErrno() const
{
    return FailureErrno;
}

const char* ID3_Tag::GetFailureText() const
{
    if (FailureText)
        return FailureText;
    return FailureErrno ? std::strerror(FailureErrno) : "";
}

void ID3_Tag::ClearFailure()
{
    FailureErrno = 0;
    FailureText = nullptr;
}

void ID3_Tag::NoteFailure(int errnoValue, const char* text)
{
    FailureErrno = errnoValue;
    FailureText = text;
}
