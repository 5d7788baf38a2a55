// The first MPEG audio frame's header and what it tells: version, layer,
// bit rate, sample rate, frame size, frame count and play length.
#include "ID3_Tag.h"

#include "FileIO.h"

#include <cstring>

void ID3_Tag::ClearMpegInfo()
{
    SyncOffset = -1;
    std::memset(MpegHeader->RawHeader, 0, sizeof MpegHeader->RawHeader);
}
