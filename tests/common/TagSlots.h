// The frames of a tag object from the engine tests' side: the body it holds
// for an id, a body put there whole, as the reader would put it, and the
// title a file's ID3v2 tag holds.
#ifndef QUILLIN_TAGSLOTS_H
#define QUILLIN_TAGSLOTS_H

#include "ID3_Tag.h"
#include "TestFiles.h"

#include <memory>
#include <string>

inline Bytes SlotBody(const ID3_Tag& tag, const char* id)
{
    const TagFrame* frame = tag.SlotFrame(ID3_Tag::FrameIndex(id));
    return frame ? Bytes(frame->Body.begin(), frame->Body.end()) : Bytes();
}

inline void PutSlot(ID3_Tag& tag, const char* id, const Bytes& body)
{
    tag.SetFrameBody(id, nullptr, body.data(), body.size());
}

// The ID3v2 title of the file as the engine reads it, "" without a tag.
inline std::string TitleOf(const std::string& path)
{
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    if (!tag.ReadV2() || !tag.HasV2())
        return "";
    std::unique_ptr<char[]> title(tag.GetV2Title());
    return title.get();
}

#endif
