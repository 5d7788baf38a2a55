// Writing the ID3v2 tag: the size of the tag area, the tag area itself, the
// whole-file rewrite when the area must change size, the side-file export and
// the removal of the tag.
//
// One routine lays out the finished tag area (header, every frame in the
// order it was read with the frames set since after them, then padding or,
// when the frames fill the area, the footer). The in-place write, the copy made by a
// rewrite and the export all take their bytes from it, so a side file is
// exactly what the MP3 file gets, and a rewritten file never holds a zeroed
// tag in front of its audio.
#include "ID3_Tag.h"

#include "FileIO.h"
#include "FileReplace.h"
#include "ID3v2Format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using namespace id3v2;

constexpr int32_t Grid = 2048;
constexpr int32_t ZeroBufferSize = 65536;
// The largest number a syncsafe size field can hold: a bigger area or a
// bigger version-4 frame would be declared with its top bits cut off, and
// every reader would then take part of the tag for audio or the reverse.
constexpr int64_t MaxSyncsafe = 0x0FFFFFFF;

const char* const ChangedText = "the file was changed by another program";
const char* const PastEndText = "the tag declares more bytes than the file holds";
const char* const TooLargeText = "the tag is too large to be written";
const char* const TooLongText = "the file would grow to 2 GiB or more";

// What the tag area will hold around the frames.
struct Layout {
    unsigned char head[6];  // "ID3", version, revision, flags
    bool ext;
    bool footer;
};

// Calls `visit` for each frame that goes into the tag, in the order they are
// written: the list's order, without the frames a setter emptied.
template <typename Visit>
void ForEachFrame(const ID3_Tag& tag, Visit visit)
{
    for (const TagFrame& frame : tag.FrameOrder) {
        if (!frame.Body.empty())
            visit(frame);
    }
}

Layout LayoutOf(const ID3_Tag& tag)
{
    Layout layout;
    std::memcpy(layout.head, "ID3", 3);
    if (tag.V2Version == 3 || tag.V2Version == 4) {
        layout.head[3] = tag.V2Version;
        layout.head[4] = tag.V2Header[4];
        // The extended header read is not written back: its CRC and its
        // padding size describe the tag it came with, and readers that check
        // them refuse a tag whose frames or padding have changed since.
        layout.ext = false;
        layout.footer = tag.FooterFlag;
        // The flags must announce exactly what follows: a set extended-header
        // bit without the header would make readers take the first frame
        // for it.
        // Unsynchronisation was undone when the tag was read, and nothing
        // is written unsynchronised.
        unsigned char flags = static_cast<unsigned char>(tag.V2Header[5] & ~UnsyncBit);
        flags = static_cast<unsigned char>(layout.ext ? flags | ExtHeaderBit : flags & ~ExtHeaderBit);
        flags = static_cast<unsigned char>(layout.footer ? flags | FooterBit : flags & ~FooterBit);
        layout.head[5] = flags;
    } else {
        // Frames are always written with four-character ids; under a version-2
        // header (or one of a version nobody knows) no reader could parse
        // them, so such a tag becomes a plain new version-2.3 tag.
        layout.head[3] = 3;
        layout.head[4] = 0;
        layout.head[5] = 0;
        layout.ext = false;
        layout.footer = false;
    }
    return layout;
}

int64_t NeededBytes(const ID3_Tag& tag, const Layout& layout)
{
    int64_t needed = HeaderSize;
    if (layout.ext)
        needed += tag.ExtHeader->Size;
    if (layout.footer)
        needed += FooterSize;
    ForEachFrame(
        tag, [&needed](const TagFrame& frame) { needed += FrameHeaderSize + static_cast<int64_t>(frame.Body.size()); });
    return needed;
}

// The first size the grid rule offers (see FirstAreaSize), for a file with
// or without an ID3v1 block.
int64_t FirstArea(const ID3_Tag& tag, bool hasV1)
{
    int64_t rest = static_cast<int64_t>(tag.FileLength) - tag.V2TagSize;
    if (!hasV1)
        rest += V1BlockSize;
    int64_t over = rest % Grid;
    if (over < 0)
        over += Grid;
    return Grid - over;
}

// The smallest size on the grid from `first` on that holds `needed` bytes.
int64_t AreaOnGrid(int64_t first, int64_t needed)
{
    return first < needed ? first + (needed - first + Grid - 1) / Grid * Grid : first;
}

// The tag area's size and whether the file must be copied to get it.
struct AreaPlan {
    int32_t area;
    bool rewrite;
};

bool PlanArea(ID3_Tag& tag, const Layout& layout, AreaPlan* plan)
{
    // A tag that claims more bytes than the file holds: the audio would be
    // looked for behind the end of the file, and a rewrite from there would
    // keep none of it.
    if (tag.V2TagSize < 0 || tag.V2TagSize > tag.FileLength) {
        tag.NoteFailure(0, PastEndText);
        return false;
    }
    const int64_t needed = NeededBytes(tag, layout);
    // A tag that fits the area it has is written into it, and the area keeps
    // its size (the header declares it, the padding fills it), wherever the
    // grid lies: shrinking a tag never costs a copy of the file. The grid
    // decides the size only of an area that is made or must grow; where it
    // lies depends on whether the file ends in an ID3v1 block.
    plan->rewrite = tag.V2TagSize < needed;
    const int64_t area = plan->rewrite ? AreaOnGrid(FirstArea(tag, tag.HasV1()), needed) : tag.V2TagSize;

    const int64_t declared = area - HeaderSize - (layout.footer ? FooterSize : 0);
    if (declared > MaxSyncsafe) {
        tag.NoteFailure(0, TooLargeText);
        return false;
    }
    if (tag.V2Version == 4) {
        bool fits = true;
        ForEachFrame(tag, [&fits](const TagFrame& frame) {
            fits = fits && static_cast<int64_t>(frame.Body.size()) <= MaxSyncsafe;
        });
        if (!fits) {
            tag.NoteFailure(0, TooLargeText);
            return false;
        }
    }
    // The object describes files in signed 32-bit lengths; one it could not
    // open again is not made.
    if (plan->rewrite && area + (static_cast<int64_t>(tag.FileLength) - tag.V2TagSize) > INT32_MAX) {
        tag.NoteFailure(0, TooLongText);
        return false;
    }
    plan->area = static_cast<int32_t>(area);
    return true;
}

void Put(std::vector<unsigned char>& out, size_t& at, const unsigned char* bytes, size_t count)
{
    if (count > 0)
        std::memcpy(out.data() + at, bytes, count);
    at += count;
}

// The finished tag area of `area` bytes, as the file and a side file get it.
bool BuildArea(const ID3_Tag& tag, const Layout& planned, int32_t area, std::vector<unsigned char>& out)
{
    // A footer ends the tag: a tag with padding has none, so an area that
    // keeps padding is written without the footer and its flag.
    Layout layout = planned;
    if (layout.footer && NeededBytes(tag, layout) != area) {
        layout.footer = false;
        layout.head[5] = static_cast<unsigned char>(layout.head[5] & ~FooterBit);
    }
    try {
        out.assign(static_cast<size_t>(area), 0);
    } catch (const std::bad_alloc&) {
        return false;  // noted by the caller
    }
    unsigned char header[HeaderSize];
    std::memcpy(header, layout.head, 6);
    const int32_t declared = area - HeaderSize - (layout.footer ? FooterSize : 0);
    unsigned char* size = ID3_Tag::EncodeSyncsafe32(declared);
    std::memcpy(header + 6, size, 4);
    delete[] size;

    size_t at = 0;
    Put(out, at, header, HeaderSize);
    if (layout.ext) {
        Put(out, at, tag.ExtHeader->LeadBytes, ExtLeadSize);
        Put(out, at, tag.ExtHeader->Body, static_cast<size_t>(tag.ExtHeader->Size - ExtLeadSize));
    }
    ForEachFrame(tag, [&](const TagFrame& frame) {
        Put(out, at, frame.Header, FrameHeaderSize);
        Put(out, at, frame.Body.data(), frame.Body.size());
    });
    if (layout.footer) {
        unsigned char footer[FooterSize];
        std::memcpy(footer, "3DI", 3);
        std::memcpy(footer + 3, header + 3, 7);
        Put(out, at, footer, FooterSize);
    }
    return true;
}

// The object keeps the header and footer it last wrote.
void KeepHeader(ID3_Tag& tag, const std::vector<unsigned char>& area)
{
    std::memcpy(tag.V2Header + 6, area.data() + 6, 4);
    std::memcpy(tag.V2Footer, "3DI", 3);
    std::memcpy(tag.V2Footer + 3, area.data() + 3, 7);
}

// Lays out the tag area for the file as it stands now.
bool PrepareArea(ID3_Tag& tag, AreaPlan* plan, std::vector<unsigned char>& bytes)
{
    if (!tag.CanWriteV2()) {
        tag.NoteFailure(0, tag.GetV2Refusal());
        return false;
    }
    const Layout layout = LayoutOf(tag);
    if (!PlanArea(tag, layout, plan))
        return false;
    tag.EncodeFrameSizes();
    if (!BuildArea(tag, layout, plan->area, bytes)) {
        tag.NoteFailure(ENOMEM);
        return false;
    }
    return true;
}

// The length the file had when the tag was read, which it must still have
// when a write begins (see Unchanged); -1 when nothing was read.
int64_t ReadLength(const ID3_Tag& tag)
{
    return tag.V2AreaFileLength >= 0 ? tag.V2AreaFileLength : tag.FileLength;
}

// True when the file behind the open handle is still what the tag was read
// from: the length measured then (`readLength`, -1 when nothing was read)
// and the bytes of the tag area. Another program that rewrote the tag in the
// meantime would otherwise lose it to ours, and its leftovers would sit
// where the audio starts.
bool Unchanged(ID3_Tag& tag, int64_t readLength)
{
    if (readLength < 0)
        return true;
    const int64_t length = crt::FileLength(tag.FileHandle);
    if (length < 0) {
        tag.NoteFailure(errno);
        return false;
    }
    if (length != readLength) {
        tag.NoteFailure(0, ChangedText);
        return false;
    }
    if (tag.V2AreaFileLength < 0 || tag.V2ReadBytes <= 0)
        return true;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<size_t>(tag.V2ReadBytes));
    } catch (const std::bad_alloc&) {
        tag.NoteFailure(ENOMEM);
        return false;
    }
    const int32_t got = crt::ReadAt(tag.FileHandle, bytes.data(), tag.V2ReadBytes, 0);
    if (got < 0) {
        tag.NoteFailure(errno);
        return false;
    }
    if (got != tag.V2ReadBytes || ID3_Tag::AreaDigest(bytes.data(), bytes.size()) != tag.V2ReadDigest) {
        tag.NoteFailure(0, ChangedText);
        return false;
    }
    return true;
}

// What the file holds now is the object's own doing: a later write of the
// same object compares with that.
void RememberWritten(ID3_Tag& tag, const std::vector<unsigned char>& area)
{
    // A file whose copy waits in a batch has the length the copy gives it.
    const int64_t length = tag.IsOpen ? crt::FileLength(tag.FileHandle) : tag.FileLength;
    tag.V2AreaFileLength = length;
    if (length >= 0)
        tag.NoteV2AreaRead(area.data(), area.size());
}

bool NoteCopyFailure(ID3_Tag& tag, const crt::FileReplacement& copy)
{
    tag.NoteFailure(copy.Errno(), copy.Failure().empty() ? nullptr : copy.Failure().c_str());
    return false;
}

bool CopyBehindArea(ID3_Tag& tag, const unsigned char* area, int32_t areaSize, int32_t savedAttributes)
{
    if (!tag.IsOpen)
        tag.OpenRead();
    if (!tag.IsOpen) {
        tag.NoteFailure(errno);
        return false;
    }
    const int64_t length = crt::FileLength(tag.FileHandle);
    if (length < 0) {
        tag.NoteFailure(errno);
        return false;
    }
    if (tag.V2TagSize < 0 || tag.V2TagSize > length) {
        tag.NoteFailure(0, PastEndText);
        return false;
    }
    if (areaSize + (length - tag.V2TagSize) > INT32_MAX) {
        tag.NoteFailure(0, TooLongText);
        return false;
    }

    // The copy is made beside the file and only takes its place once it is
    // whole and on disk; until then the file is not touched.
    auto held = std::make_unique<crt::FileReplacement>();
    crt::FileReplacement& copy = *held;
    if (!copy.Begin(tag.FileName))
        return NoteCopyFailure(tag, copy);
    if (area) {
        if (copy.Write(area, areaSize) != areaSize)
            return NoteCopyFailure(tag, copy);
    } else if (areaSize > 0) {
        const std::vector<unsigned char> zeros(static_cast<size_t>(std::min(areaSize, ZeroBufferSize)), 0);
        for (int32_t left = areaSize; left > 0;) {
            const int32_t n = std::min(left, ZeroBufferSize);
            if (copy.Write(zeros.data(), n) != n)
                return NoteCopyFailure(tag, copy);
            left -= n;
        }
    }
    if (copy.CopyRest(tag.FileHandle, tag.V2TagSize) < 0)
        return NoteCopyFailure(tag, copy);
    tag.CloseFile();
    if (tag.Batch) {
        // The copy takes the file's mode when it is sealed: the read-only
        // attribute lifted for the rewrite goes back first.
        tag.RestoreAttributes(savedAttributes);
        if (!copy.Seal(false))
            return NoteCopyFailure(tag, copy);
        const int64_t newLength = areaSize + (length - tag.V2TagSize);
        tag.Batch->Add(std::move(held));
        tag.V2TagSize = areaSize;
        tag.FileLength = static_cast<int32_t>(newLength);
        return true;
    }
    if (!copy.Commit())
        return NoteCopyFailure(tag, copy);
    tag.V2TagSize = areaSize;
    // The file has been replaced either way; a reopen that fails is noticed
    // by the callers through the file length they measure next.
    tag.OpenReadWrite();
    return true;
}

// The rewrite with a finished tag area in front (or `areaSize` zero bytes
// when `area` is null).
bool RewriteFile(ID3_Tag& tag, const unsigned char* area, int32_t areaSize)
{
    if (areaSize < 0)
        return false;
    const int32_t saved = tag.ClearReadOnly();
    const bool ok = CopyBehindArea(tag, area, areaSize, saved);
    tag.RestoreAttributes(saved);
    return ok;
}

bool WriteIntoOpenFile(ID3_Tag& tag, int64_t readLength)
{
    AreaPlan plan;
    std::vector<unsigned char> bytes;
    if (!PrepareArea(tag, &plan, bytes))
        return false;
    if (!Unchanged(tag, readLength))
        return false;
    if (plan.rewrite) {
        if (!RewriteFile(tag, bytes.data(), plan.area))
            return false;
        KeepHeader(tag, bytes);
        RememberWritten(tag, bytes);
        return true;
    }
    if (!tag.WriteFlushedOrUndone(bytes.data(), plan.area, 0, true))
        return false;
    KeepHeader(tag, bytes);
    tag.V2TagSize = plan.area;
    RememberWritten(tag, bytes);
    return true;
}

}  // namespace

int32_t ID3_Tag::NeededV2Size() const
{
    const int64_t needed = NeededBytes(*this, LayoutOf(*this));
    return needed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(needed);
}

int32_t ID3_Tag::FirstAreaSize()
{
    return static_cast<int32_t>(FirstArea(*this, HasV1()));
}

bool ID3_Tag::WriteV2()
{
    if (!CanWriteV2()) {
        NoteFailure(0, GetV2Refusal());
        return false;
    }
    SettleBatch();
    const int64_t readLength = ReadLength(*this);
    // The attribute is lifted only for an open that it refused: most files
    // are writable, and looking at it first would cost each of them a
    // look-up of the path. A file the open takes as it is (root writes
    // read-only files) keeps its mode untouched.
    int32_t saved = -1;
    // A failed open has recorded its cause (the first one's when the
    // attribute could not be lifted).
    bool opened = OpenReadWrite();
    if (!opened) {
        saved = ClearReadOnly();
        opened = saved >= 0 && OpenReadWrite();
    }
    bool ok = false;
    if (opened) {
        ok = WriteIntoOpenFile(*this, readLength);
        // A handle still open was measured when it was opened (a rewrite
        // opens the new file again), and a write in place keeps the length;
        // a copy waiting in a batch has set the length it gives the file.
        if (!IsOpen && !ReplacementPending())
            RefreshFileLength();
        CloseFile();
    }
    RestoreAttributes(saved);
    return ok;
}

bool ID3_Tag::ExportV2(const char* path)
{
    // Refused before the side file is made, so no empty one is left.
    if (!CanWriteV2()) {
        NoteFailure(0, GetV2Refusal());
        return false;
    }
    const int side = CreateSideFile(path);
    if (side < 0)
        return false;
    if (!HasV2()) {
        NoteFailure(0, "the file has no ID3v2 tag");
        return FinishSideFile(side, nullptr, 0);
    }
    AreaPlan plan;
    std::vector<unsigned char> bytes;
    if (!PrepareArea(*this, &plan, bytes))
        return FinishSideFile(side, nullptr, 0);
    KeepHeader(*this, bytes);
    return FinishSideFile(side, bytes.data(), plan.area);
}

bool ID3_Tag::DeleteV2()
{
    SettleBatch();
    if (!IsOpen)
        OpenRead();
    if (!IsOpen) {
        NoteFailure(errno);
        return false;
    }
    const int64_t readLength = ReadLength(*this);
    RefreshFileLength();
    if (V2TagSize < 0 || V2TagSize > FileLength) {
        NoteFailure(0, PastEndText);
        return false;
    }
    if (!Unchanged(*this, readLength))
        return false;
    if (!RewriteWithTagArea(0))
        return false;
    if (!ReplacementPending())
        RefreshFileLength();
    CloseFile();
    ClearV2();
    return true;
}

bool ID3_Tag::RewriteWithTagArea(int32_t areaSize)
{
    return RewriteFile(*this, nullptr, areaSize);
}
