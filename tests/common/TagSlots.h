// The frames of a tag object from the engine tests' side: the body it holds
// for an id, and a body put there whole, as the reader would put it.
#ifndef QUILLIN_TAGSLOTS_H
#define QUILLIN_TAGSLOTS_H

#include "ID3_Tag.h"
#include "TestFiles.h"

inline Bytes SlotBody(const ID3_Tag& tag, const char* id)
{
    const TagFrame* frame = tag.SlotFrame(ID3_Tag::FrameIndex(id));
    return frame ? Bytes(frame->Body.begin(), frame->Body.end()) : Bytes();
}

inline void PutSlot(ID3_Tag& tag, const char* id, const Bytes& body)
{
    tag.SetFrameBody(id, nullptr, body.data(), body.size());
}

#endif
