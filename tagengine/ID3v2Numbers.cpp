// The ID3v2 numbers: every size in a tag goes through these big-endian and
// syncsafe routines, and the frame-id table lookup that maps an id to its slot.
#include "ID3_Tag.h"

#include <cstdint>
#include <cstring>

namespace {

// Two's complement without leaning on how the compiler converts an
// out-of-range unsigned value: a size field of 0x80000000 or more is negative.
int32_t ToSigned32(uint32_t value)
{
    if (value <= static_cast<uint32_t>(INT32_MAX))
        return static_cast<int32_t>(value);
    return -static_cast<int32_t>(~value) - 1;
}

unsigned char* NewFourBytes(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3)
{
    unsigned char* bytes = new unsigned char[4];
    bytes[0] = static_cast<unsigned char>(b0);
    bytes[1] = static_cast<unsigned char>(b1);
    bytes[2] = static_cast<unsigned char>(b2);
    bytes[3] = static_cast<unsigned char>(b3);
    return bytes;
}

}  // namespace

int32_t ID3_Tag::ReadBigEndian32(const unsigned char* bytes)
{
    const uint32_t value = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
                           uint32_t{bytes[3]};
    return ToSigned32(value);
}

int32_t ID3_Tag::ReadSyncsafe32(const unsigned char* bytes)
{
    // The bytes are taken whole, top bit included, as other taggers of the
    // time did: 00 00 01 80 reads as 128. Four whole bytes reach at most
    // 0x1FFFFFFF, so the result is never negative.
    uint32_t value = bytes[0];
    for (int i = 1; i < 4; ++i)
        value = (value << 7) | bytes[i];
    return static_cast<int32_t>(value);
}

int32_t ID3_Tag::ReadFrameSize(const unsigned char* bytes) const
{
    return V2Version == 4 ? ReadSyncsafe32(bytes) : ReadBigEndian32(bytes);
}

unsigned char* ID3_Tag::EncodeBigEndian32(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    return NewFourBytes(v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

unsigned char* ID3_Tag::EncodeSyncsafe32(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    return NewFourBytes((v >> 21) & 0x7F, (v >> 14) & 0x7F, (v >> 7) & 0x7F, v & 0x7F);
}

unsigned char* ID3_Tag::EncodeFrameSize(int32_t value) const
{
    return V2Version == 4 ? EncodeSyncsafe32(value) : EncodeBigEndian32(value);
}

unsigned char ID3_Tag::FrameIndex(const char* id)
{
    // Every id of the table has four characters, so only an id of four
    // before any NUL can be one of them; those are compared as one word each.
    if (!id || strnlen(id, 4) < 4)
        return NoFrameIndex;
    uint32_t word;
    std::memcpy(&word, id, 4);
    for (int i = 0; i < FrameSlotCount; ++i) {
        uint32_t entry;
        std::memcpy(&entry, FrameIdTable[i], 4);
        if (word == entry)
            return static_cast<unsigned char>(i);
    }
    return NoFrameIndex;
}
