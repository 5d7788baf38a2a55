// The frames of the ID3v2 tag: ID3_Tag::FrameOrder owns every frame, in the
// order a write lays them out, and ID3_Tag::Frames indexes the frames of the
// known ids, for the getters and setters. Every change to either goes
// through this file, which keeps the two in step.
#include "ID3v2Frames.h"

#include "TextCodec.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace {

using namespace id3v2;

const unsigned char NoFlags[2] = {0, 0};

// Points every slot at the frame of its id, after the list has changed shape.
void Reindex(ID3_Tag& tag)
{
    for (FrameSlot& slot : tag.Frames)
        slot.Frame = FrameSlot::NoFrame;
    for (size_t i = 0; i < tag.FrameOrder.size(); ++i) {
        const unsigned char index = tag.FrameOrder[i].Slot;
        if (index != NoFrameIndex)
            tag.Frames[index].Frame = static_cast<int32_t>(i);
    }
}

TagFrame* FrameAt(ID3_Tag& tag, unsigned char index)
{
    const int32_t at = tag.Frames[index].Frame;
    return at == FrameSlot::NoFrame ? nullptr : &tag.FrameOrder[static_cast<size_t>(at)];
}

// Whether the description that begins at `at` (after the encoding byte, and
// for a comment the language) is empty.
bool EmptyDescription(const std::vector<unsigned char>& body, size_t at)
{
    if (body.size() <= at)
        return true;
    if (body[0] != 1 && body[0] != 2)
        return body[at] == 0;
    if (TextCodec::StartsWithMark(body.data() + at, body.size() - at))
        at += 2;
    return at + 1 >= body.size() || (body[at] == 0 && body[at + 1] == 0);
}

// Comments and links: players add their own (iTunNORM and the like) beside
// the user's, which is the one without a description; without one, the
// first. Every other id: the first one, which is the one readers show.
bool TakesTheSlot(unsigned char index, const TagFrame& held, const TagFrame& frame)
{
    static const unsigned char Comm = ID3_Tag::FrameIndex("COMM");
    static const unsigned char Wxxx = ID3_Tag::FrameIndex("WXXX");
    if (index != Comm && index != Wxxx)
        return false;
    const size_t description = index == Comm ? 4 : 1;
    return !EmptyDescription(held.Body, description) && EmptyDescription(frame.Body, description);
}

}  // namespace

namespace id3v2 {

void SetSizeField(const ID3_Tag& tag, TagFrame& frame)
{
    const std::unique_ptr<unsigned char[]> stored(tag.EncodeFrameSize(static_cast<int32_t>(frame.Body.size())));
    std::memcpy(frame.Header + 4, stored.get(), 4);
}

std::vector<TagFrame> BeginFrameRead(ID3_Tag& tag)
{
    // A second frame read starts from the frames the setters added, not
    // from what an earlier frame read found (nor a setter's change to it).
    const auto setSince = tag.FrameOrder.begin() + static_cast<std::ptrdiff_t>(tag.FramesRead);
    std::vector<TagFrame> setBefore(std::make_move_iterator(setSince), std::make_move_iterator(tag.FrameOrder.end()));
    tag.FrameOrder.clear();
    tag.FramesRead = 0;
    Reindex(tag);
    return setBefore;
}

void PlaceReadFrame(ID3_Tag& tag, TagFrame&& frame)
{
    // A frame of no bytes holds nothing; it is not written back.
    if (frame.Body.empty())
        return;
    const unsigned char index = ID3_Tag::FrameIndex(reinterpret_cast<const char*>(frame.Header));
    frame.Slot = index;
    if (index != NoFrameIndex) {
        TagFrame* held = FrameAt(tag, index);
        if (held && !TakesTheSlot(index, *held, frame))
            frame.Slot = NoFrameIndex;
        else if (held)
            held->Slot = NoFrameIndex;  // it gives up the slot and stays where it was in the tag
    }
    tag.FrameOrder.push_back(std::move(frame));
    if (tag.FrameOrder.back().Slot != NoFrameIndex)
        tag.Frames[index].Frame = static_cast<int32_t>(tag.FrameOrder.size() - 1);
}

void EndFrameRead(ID3_Tag& tag, std::vector<TagFrame>&& setBefore)
{
    tag.FramesRead = tag.FrameOrder.size();
    for (TagFrame& frame : setBefore) {
        if (!frame.Body.empty() && tag.Frames[frame.Slot].Frame == FrameSlot::NoFrame)
            tag.FrameOrder.push_back(std::move(frame));
    }
    Reindex(tag);
}

}  // namespace id3v2

// ---------------------------------------------------------------- the engine's calls

void ID3_Tag::FreeFrames()
{
    FrameOrder.clear();
    FramesRead = 0;
    Reindex(*this);
}

const TagFrame* ID3_Tag::SlotFrame(unsigned char index) const
{
    if (index >= FrameSlotCount || Frames[index].Frame == FrameSlot::NoFrame)
        return nullptr;
    const TagFrame& frame = FrameOrder[static_cast<size_t>(Frames[index].Frame)];
    return frame.Body.empty() ? nullptr : &frame;
}

bool ID3_Tag::HasFrame(const char* id) const
{
    return SlotFrame(FrameIndex(id)) != nullptr;
}

size_t ID3_Tag::FrameCount() const
{
    size_t count = 0;
    for (const TagFrame& frame : FrameOrder)
        count += frame.Body.empty() ? 0 : 1;
    return count;
}

void ID3_Tag::SetFrameBody(const char* id, const unsigned char flags[2], const unsigned char* body, size_t size)
{
    const unsigned char index = FrameIndex(id);
    if (index == NoFrameIndex || size > static_cast<size_t>(INT32_MAX))
        return;
    TagFrame* frame = FrameAt(*this, index);
    if (size == 0) {
        if (frame)
            std::vector<unsigned char>().swap(frame->Body);
        return;
    }
    if (!frame) {
        // After the frames read, among the frames set since, in slot order.
        auto at = FrameOrder.begin() + static_cast<std::ptrdiff_t>(FramesRead);
        while (at != FrameOrder.end() && at->Slot < index)
            ++at;
        TagFrame added{};
        added.Slot = index;
        frame = &*FrameOrder.insert(at, std::move(added));
        Reindex(*this);
    }
    std::memcpy(frame->Header, FrameIdTable[index], 4);
    std::memcpy(frame->Header + 8, flags ? flags : NoFlags, 2);
    frame->Body.assign(body, body + size);
    SetSizeField(*this, *frame);
}

void ID3_Tag::EncodeFrameSizes()
{
    // A tag read as one version and written as another gets its frames'
    // size fields in the form of the version written.
    for (TagFrame& frame : FrameOrder) {
        if (!frame.Body.empty())
            SetSizeField(*this, frame);
    }
}
