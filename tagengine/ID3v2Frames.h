// The frame read's side of the frame list (see ID3v2Frames.cpp): what the
// reader hands over once a frame's bytes are in memory.
#ifndef QUILLIN_ID3V2FRAMES_H
#define QUILLIN_ID3V2FRAMES_H

#include "ID3_Tag.h"

#include <vector>

namespace id3v2 {

// Sets the size field of the frame's header to its body's length, in the
// form of the tag's version.
void SetSizeField(const ID3_Tag& tag, TagFrame& frame);

// Begins a frame read: the frames an earlier read found are dropped, and
// those the setters added since are handed back to wait for EndFrameRead.
std::vector<TagFrame> BeginFrameRead(ID3_Tag& tag);

// Takes the next frame in file order.
void PlaceReadFrame(ID3_Tag& tag, TagFrame&& frame);

// Ends a frame read: the frames set before it follow the frames read,
// except those whose slot the read has filled.
void EndFrameRead(ID3_Tag& tag, std::vector<TagFrame>&& setBefore);

}  // namespace id3v2

#endif
