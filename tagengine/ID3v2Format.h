// The fixed sizes and flag bits of the ID3v2 tag layout, shared by the
// reader and the writer so that both mean the same bytes.
#ifndef QUILLIN_ID3V2FORMAT_H
#define QUILLIN_ID3V2FORMAT_H

#include <cstdint>

namespace id3v2 {

constexpr int32_t HeaderSize = 10;       // "ID3", version, revision, flags, syncsafe size
constexpr int32_t FooterSize = 10;       // "3DI" and the header's other bytes
constexpr int32_t FrameHeaderSize = 10;  // versions 2.3 and 2.4
constexpr int32_t ExtLeadSize = 5;       // the extended header's size field and the byte after it

// Bits of the header's flag byte.
constexpr unsigned char UnsyncBit = 0x80;
constexpr unsigned char ExtHeaderBit = 0x40;
constexpr unsigned char FooterBit = 0x10;

}  // namespace id3v2

#endif
