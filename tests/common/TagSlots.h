// Reaching into the tag object's frame slots from the engine tests: what a
// slot holds, and a body put there as the reader would put it.
#ifndef QUILLIN_TAGSLOTS_H
#define QUILLIN_TAGSLOTS_H

#include "ID3_Tag.h"
#include "TestFiles.h"

#include <cstring>

inline Bytes SlotBody(const ID3_Tag& tag, const char* id)
{
    const FrameSlot& slot = tag.Frames[ID3_Tag::FrameIndex(id)];
    if (!slot.Present)
        return {};
    return Bytes(slot.Body, slot.Body + slot.DataSize);
}

inline void PutSlot(ID3_Tag& tag, const char* id, const Bytes& body)
{
    FrameSlot& slot = tag.Frames[ID3_Tag::FrameIndex(id)];
    delete[] slot.Body;
    slot.Body = new unsigned char[body.size()];
    std::memcpy(slot.Body, body.data(), body.size());
    slot.DataSize = static_cast<int32_t>(body.size());
    std::memcpy(slot.FrameId, id, 4);
    slot.Present = true;
}

#endif
