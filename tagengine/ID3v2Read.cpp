// Reading the ID3v2 tag: header, extended header and the known frames into
// their slots.
#include "ID3_Tag.h"

#include "FileIO.h"

#include <cstring>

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
