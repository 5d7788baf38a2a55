// Reading the ID3v2 tag: header, extended header and the known frames into
// their slots.
#include "ID3_Tag.h"

#include "FileIO.h"

#include <cstdint>
#include <cstring>
#include <new>

void ID3_Tag::ClearV2()
{
    std::memcpy(V2Header, "ID3\x03\x00\x00", 6);
    std::memcpy(V2Footer, "3DI\x03\x00\x00", 6);
    V2TagSize = 0;
    ExtHeader->Size = 0;
    V2Version = 0;
    if (ExtHeaderOwned)
        delete[] ExtHeader->Body;
    ExtHeader->Body = nullptr;
    FreeFrames();
    V2HeaderLoaded = false;
    ExtHeaderOwned = false;
    ExtHeaderFlag = false;
    FooterFlag = false;
    V2Present = false;
}

void ID3_Tag::FreeFrames()
{
    for (int i = 0; i < FrameSlotCount; ++i) {
        FrameSlot& slot = Frames[i];
        delete[] slot.Body;
        slot.Body = nullptr;
        slot.Present = false;
        slot.DataSize = 0;
        std::memcpy(slot.FrameId, FrameIdTable[i], 4);
    }
}

namespace {

constexpr int HeaderSize = 10;
constexpr int FooterSize = 10;
constexpr int ExtLeadSize = 5;
constexpr unsigned char ExtHeaderBit = 0x40;
constexpr unsigned char FooterBit = 0x10;

bool ReadExactly(int handle, int64_t offset, unsigned char* buffer, int32_t count)
{
    return crt::Seek(handle, offset, crt::FromStart) == offset && crt::Read(handle, buffer, count) == count;
}

// The length of the file behind the handle now; what the object measured at
// open time when the handle cannot tell.
int64_t CurrentLength(const ID3_Tag& tag)
{
    const int64_t length = crt::FileLength(tag.FileHandle);
    return length >= 0 ? length : tag.FileLength;
}

}  // namespace

bool ID3_Tag::ReadV2()
{
    return ReadV2Header() && ReadV2Frames();
}

bool ID3_Tag::ReadTags()
{
    return ReadV1() && ReadV2();
}

bool ID3_Tag::ReadV2Header()
{
    ClearV2();
    if (!IsOpen)
        OpenRead();
    if (!IsOpen)
        return false;

    if (!ReadExactly(FileHandle, 0, V2Header, HeaderSize) || std::memcmp(V2Header, "ID3", 3) != 0) {
        ClearV2();
        return true;
    }
    V2Present = true;
    V2HeaderLoaded = true;
    V2Version = V2Header[3];
    ExtHeaderFlag = (V2Header[5] & ExtHeaderBit) != 0;
    FooterFlag = (V2Header[5] & FooterBit) != 0;
    // At most 0x1FFFFFFF + 20: the sum always fits a signed 32-bit number.
    V2TagSize = ReadSyncsafe32(V2Header + 6) + HeaderSize + (FooterFlag ? FooterSize : 0);

    ExtHeader->Size = 0;
    ExtHeaderOwned = false;
    if (!ExtHeaderFlag)
        return true;

    // An extended header is kept only whole; one we cannot take whole is
    // dropped together with its flag, so that a later write never announces
    // extended-header bytes it does not have.
    const int64_t fileLength = CurrentLength(*this);
    int64_t size = -1;
    if (crt::Read(FileHandle, ExtHeader->LeadBytes, ExtLeadSize) == ExtLeadSize) {
        size = ReadFrameSize(ExtHeader->LeadBytes);
        if (V2Version < 4)
            size += 4;
    }
    const bool usable = size >= ExtLeadSize && HeaderSize + size <= V2TagSize && HeaderSize + size <= fileLength;
    unsigned char* body = nullptr;
    if (usable) {
        const int32_t bodySize = static_cast<int32_t>(size - ExtLeadSize);
        body = new (std::nothrow) unsigned char[static_cast<size_t>(bodySize) + 1];
        if (body && crt::Read(FileHandle, body, bodySize) != bodySize) {
            delete[] body;
            body = nullptr;
        }
    }
    if (!body) {
        ExtHeaderFlag = false;
        V2Header[5] = static_cast<unsigned char>(V2Header[5] & ~ExtHeaderBit);
        return true;
    }
    ExtHeader->Size = static_cast<int32_t>(size);
    ExtHeader->Body = body;
    ExtHeaderOwned = true;
    return true;
}

bool ID3_Tag::ReadV2Frames()
{
    if (!IsOpen)
        OpenRead();
    if (!V2HeaderLoaded)
        ReadV2Header();
    if (!IsOpen || !HasV2())
        return IsOpen;

    // No frame body can be longer than the file it comes from: a larger
    // declared size is garbage, and allocating it would let any file claim
    // hundreds of megabytes per frame.
    const int64_t fileLength = CurrentLength(*this);
    // 64-bit positions: a frame size near 2^31 must not wrap the sum around.
    int64_t pos = int64_t{ExtHeader->Size} + HeaderSize;
    while (pos < V2TagSize) {
        unsigned char header[HeaderSize];
        if (!ReadExactly(FileHandle, pos, header, HeaderSize) || header[0] == 0)
            break;
        const unsigned char index = FrameIndex(reinterpret_cast<const char*>(header));
        const int32_t size = ReadFrameSize(header + 4);
        // A negative size leaves nowhere sensible to look for the next
        // frame, so the list ends there.
        if (size < 0)
            break;
        if (index != NoFrameIndex && size > 0) {
            if (size > fileLength)
                break;
            // Zero-filled, so that a body cut short by the end of the file
            // keeps its declared size with zeros in the missing part.
            unsigned char* body = new (std::nothrow) unsigned char[static_cast<size_t>(size)]();
            if (!body)
                break;
            if (crt::Read(FileHandle, body, size) < 0)
                std::memset(body, 0, static_cast<size_t>(size));
            FrameSlot& slot = Frames[index];
            delete[] slot.Body;
            std::memcpy(slot.FrameId, header, 4);
            std::memcpy(slot.StoredSize, header + 4, 4);
            std::memcpy(slot.FlagBytes, header + 8, 2);
            slot.DataSize = size;
            slot.Body = body;
            slot.Present = true;
        }
        pos += int64_t{size} + HeaderSize;
    }
    return IsOpen;
}

bool ID3_Tag::HasV2()
{
    if (!V2HeaderLoaded)
        ProbeV2();
    return V2Present;
}

bool ID3_Tag::ProbeV2()
{
    V2Present = false;
    if (!IsOpen)
        OpenRead();
    if (!IsOpen)
        return false;
    const int64_t position = crt::Tell(FileHandle);
    unsigned char magic[3];
    V2Present = ReadExactly(FileHandle, 0, magic, 3) && std::memcmp(magic, "ID3", 3) == 0;
    if (position >= 0)
        crt::Seek(FileHandle, position, crt::FromStart);
    return V2Present;
}

uint8_t ID3_Tag::GetV2Version() const
{
    return V2Version;
}

int32_t ID3_Tag::GetV2TagSize() const
{
    return V2TagSize;
}
