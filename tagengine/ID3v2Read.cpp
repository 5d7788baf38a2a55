// Reading the ID3v2 tag: header, extended header and every frame, handed in
// file order to the frame list (ID3v2Frames.cpp), from one read of the tag
// area.
#include "ID3_Tag.h"

#include "FileIO.h"
#include "HeldBytes.h"
#include "ID3v2Format.h"
#include "ID3v2Frames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace id3v2;

constexpr int V22HeaderSize = 6;
constexpr unsigned char V22CompressionBit = 0x40;
constexpr unsigned char FrameUnsyncBit = 0x02;  // version 4, second flag byte

// Why a tag cannot be written back whole; the window puts these into its
// message, so they read as the reason a save was refused.
const char* const NotFrames = "its ID3v2 tag holds bytes that are neither a frame nor padding";
const char* const FrameTooLarge = "its ID3v2 tag holds a frame larger than the tag";
const char* const NoV23Frame = "its version-2.2 tag holds a frame that version 2.3 has no frame for";
const char* const Compressed22 = "its version-2.2 tag is compressed";
const char* const NotReadWhole = "its ID3v2 tag could not be read whole";
const char* const PastTheEnd = "its ID3v2 tag is declared larger than the file";

// The length of the file behind the handle now; what the object measured at
// open time when the handle cannot tell.
int64_t CurrentLength(const ID3_Tag& tag)
{
    const int64_t length = crt::FileLength(tag.FileHandle);
    return length >= 0 ? length : tag.FileLength;
}

// Undoes unsynchronisation from `from` on: every FF 00 goes back to FF.
void Resynchronise(std::vector<unsigned char>& bytes, size_t from)
{
    size_t out = from;
    for (size_t in = from; in < bytes.size(); ++in) {
        bytes[out++] = bytes[in];
        if (bytes[in] == 0xFF && in + 1 < bytes.size() && bytes[in + 1] == 0)
            ++in;
    }
    bytes.resize(out);
}

bool TagUnsynchronised(const ID3_Tag& tag)
{
    return (tag.V2Header[5] & UnsyncBit) != 0;
}

// Versions before 4 unsynchronise the tag as a whole, so it is undone over
// the whole area before anything in it is looked at; version 4 does it per
// frame.
bool WholeAreaResynchronised(const ID3_Tag& tag)
{
    return tag.V2Version < 4 && TagUnsynchronised(tag);
}

// The bytes the header is read with: the whole tag area of most tags
// without pictures comes along, so that it needs no read of its own.
constexpr int32_t FirstRead = 4096;

// Reads the tag area: the header, and everything up to the footer or the end
// of the file (`fileLength` long), whichever comes first. The `held` bytes
// the file begins with, read with the header, are not read again.
bool LoadArea(ID3_Tag& tag, int64_t fileLength, const unsigned char* start = nullptr, size_t held = 0)
{
    std::vector<unsigned char>& area = tag.V2Area;
    area.clear();
    const int64_t have = std::max<int64_t>(HeaderSize, std::min<int64_t>(tag.V2TagSize, fileLength));
    try {
        area.resize(static_cast<size_t>(have));
    } catch (const std::bad_alloc&) {
        return false;
    }
    tag.V2AreaFileLength = fileLength;
    held = std::min(held, area.size());
    if (held > size_t{HeaderSize})
        std::memcpy(area.data() + HeaderSize, start + HeaderSize, held - HeaderSize);
    std::memcpy(area.data(), tag.V2Header, HeaderSize);
    const size_t from = std::max(held, size_t{HeaderSize});
    const int32_t wanted = static_cast<int32_t>(have - static_cast<int64_t>(from));
    const int32_t got = wanted > 0 ? heldbytes::ReadAt(tag, area.data() + from, wanted, static_cast<int64_t>(from)) : 0;
    area.resize(from + static_cast<size_t>(std::max<int32_t>(got, 0)));
    tag.NoteV2AreaRead(area.data(), area.size());  // for the writer's check that nobody changed it since
    if (tag.FooterFlag && tag.V2TagSize <= fileLength && area.size() >= size_t{HeaderSize + FooterSize})
        area.resize(area.size() - FooterSize);
    if (WholeAreaResynchronised(tag))
        Resynchronise(area, HeaderSize);
    return true;
}

// An extended header is kept only whole; one we cannot take whole is dropped
// together with its flag, so that a later write never announces
// extended-header bytes it does not have.
void TakeExtHeader(ID3_Tag& tag)
{
    const std::vector<unsigned char>& area = tag.V2Area;
    int64_t size = -1;
    if (area.size() >= size_t{HeaderSize + ExtLeadSize}) {
        std::memcpy(tag.ExtHeader->LeadBytes, area.data() + HeaderSize, ExtLeadSize);
        size = tag.ReadFrameSize(tag.ExtHeader->LeadBytes);
        if (tag.V2Version < 4)
            size += 4;
    }
    const bool usable = size >= ExtLeadSize && HeaderSize + size <= tag.V2TagSize &&
                        HeaderSize + size <= static_cast<int64_t>(area.size());
    unsigned char* body = nullptr;
    if (usable) {
        const size_t bodySize = static_cast<size_t>(size - ExtLeadSize);
        body = new (std::nothrow) unsigned char[bodySize + 1];
        if (body && bodySize > 0)
            std::memcpy(body, area.data() + HeaderSize + ExtLeadSize, bodySize);
    }
    if (!body) {
        tag.ExtHeaderFlag = false;
        tag.V2Header[5] = static_cast<unsigned char>(tag.V2Header[5] & ~ExtHeaderBit);
        return;
    }
    tag.ExtHeader->Size = static_cast<int32_t>(size);
    tag.ExtHeader->Body = body;
    tag.ExtHeaderOwned = true;
}

// ---------------------------------------------------------------- the walk

// One frame found by a walk: its header at `at`, `size` body bytes after it.
struct Span {
    size_t at;
    int64_t size;
};

struct Walk {
    std::vector<Span> frames;
    const char* fault = nullptr;  // why the walk could not account for every byte
    bool junkInPadding = false;   // the padding holds bytes other than zero
};

bool IsIdChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool AllZero(const std::vector<unsigned char>& bytes, size_t from, size_t to)
{
    // Padding is most of a typical tag area: the first byte zero and every
    // byte equal to the one before it, which memcmp checks many at a time.
    if (from >= to)
        return true;
    const unsigned char* p = bytes.data() + from;
    return p[0] == 0 && std::memcmp(p, p + 1, to - from - 1) == 0;
}

// An id outside the rules that a frame may still carry: printable ASCII.
bool PrintableId(const unsigned char* id, size_t idLength)
{
    return std::all_of(id, id + idLength, [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

int64_t SizeField(const unsigned char* header, int headerSize, bool syncsafe)
{
    if (headerSize == V22HeaderSize)
        return (int64_t{header[3]} << 16) | (int64_t{header[4]} << 8) | header[5];
    return syncsafe ? ID3_Tag::ReadSyncsafe32(header + 4) : ID3_Tag::ReadBigEndian32(header + 4);
}

bool FooterAt(const std::vector<unsigned char>& area, size_t pos, size_t have)
{
    return pos + FooterSize <= have && std::memcmp(area.data() + pos, "3DI", 3) == 0;
}

const char* V23IdOf(const unsigned char* header);

// An id as the version's frames have it: four capitals or digits, or in a
// version-2.3 or 2.4 tag a version-2.2 id padded with a zero byte, as some
// players write their frames.
bool WellFormedId(const unsigned char* id, size_t idLength)
{
    if (std::all_of(id, id + idLength, IsIdChar))
        return true;
    return idLength == 4 && id[3] == 0 && std::all_of(id, id + 3, IsIdChar) && V23IdOf(id) != nullptr;
}

// Walks the frames from `start` to `end`. The walk is clean when it reaches
// `end` exactly or meets padding: a zero byte where a frame would begin
// starts it, and whatever follows in the area is padding too (readers stop
// there as well, and a write fills it with zeros). In a tag with a footer
// the footer may stand right after the frames, with the padding behind it.
// A frame whose id breaks the rules but is printable is taken when its size
// leads exactly to a frame of a well-formed id, to padding, to the footer or
// to the end, possibly through more such frames: a save that removes a
// frame between two of them still leaves a tag that reads the same.
Walk WalkFrames(const std::vector<unsigned char>& area, size_t start, size_t end, int headerSize, bool syncsafe,
                bool footer, int64_t fileLength)
{
    Walk walk;
    const size_t have = std::min(end, area.size());
    const size_t idLength = headerSize == V22HeaderSize ? 3 : 4;
    // Where the run of odd frames starting at `from` ends cleanly, or 0
    // when it does not.
    const auto cleanEndOfOddRun = [&](size_t from) -> size_t {
        size_t at = from;
        for (;;) {
            if (at == end || at == have)
                return at;
            if (at > have)
                return 0;
            if (area[at] == 0 || (footer && FooterAt(area, at, have)))
                return at;
            if (at + static_cast<size_t>(headerSize) > have)
                return 0;
            if (WellFormedId(area.data() + at, idLength))
                return at;
            if (!PrintableId(area.data() + at, idLength))
                return 0;
            const int64_t size = SizeField(area.data() + at, headerSize, syncsafe);
            if (size < 0 || size > fileLength)
                return 0;
            at += static_cast<size_t>(headerSize) + static_cast<size_t>(size);
        }
    };
    // The run checked last: the walk follows the same sizes, so every odd
    // frame before its end is known to lead there.
    size_t checkedUntil = 0;
    size_t pos = start;
    while (pos < end) {
        if (pos + static_cast<size_t>(headerSize) > have || area[pos] == 0) {
            if (pos < have && area[pos] != 0)
                walk.fault = NotFrames;
            walk.junkInPadding = !AllZero(area, pos, have);
            break;
        }
        if (footer && FooterAt(area, pos, have)) {
            walk.junkInPadding = !AllZero(area, pos + FooterSize, have);
            break;
        }
        const bool wellFormed = WellFormedId(area.data() + pos, idLength);
        // No frame body can be longer than the file it comes from: a larger
        // declared size is garbage, and allocating it would let any file
        // claim hundreds of megabytes per frame.
        const int64_t size = SizeField(area.data() + pos, headerSize, syncsafe);
        if (!wellFormed && pos >= checkedUntil) {
            checkedUntil = cleanEndOfOddRun(pos);
            if (checkedUntil == 0) {
                walk.fault = NotFrames;
                break;
            }
        }
        if (size < 0 || size > fileLength) {
            walk.fault = FrameTooLarge;
            break;
        }
        // A frame running past the end of the tag keeps its declared size;
        // the list ends after it.
        walk.frames.push_back({pos, size});
        const int64_t next = static_cast<int64_t>(pos) + headerSize + size;
        if (next > static_cast<int64_t>(end)) {
            walk.fault = FrameTooLarge;
            break;
        }
        pos = static_cast<size_t>(next);
    }
    return walk;
}

// ---------------------------------------------------------------- version 2.2

struct IdPair {
    char v22[4];
    char v23[5];
};

// Version 2.2 ids and the version 2.3 frames that carry the same body; CRM
// (encrypted meta frame) and LNK (whose body names a three-character id) have
// no such counterpart. The last row holds the ids that players wrote into 2.2
// tags for their own fields.
const IdPair V22Ids[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"},
    {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"}, {"POP", "POPM"},
    {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"},
    {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"},
    {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"},
    {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"},
    {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"},
    {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"},
    {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"},
    {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
    {"WXX", "WXXX"}, {"TCP", "TCMP"}, {"TS2", "TSO2"}, {"TSA", "TSOA"}, {"TSC", "TSOC"}, {"TSP", "TSOP"},
    {"TST", "TSOT"}, {"PCS", "PCST"}, {"TCT", "TCAT"}, {"TDS", "TDES"}, {"TID", "TGID"}, {"TKW", "TKWD"},
    {"GP1", "GRP1"},
};

const char* V23IdOf(const unsigned char* header)
{
    for (const IdPair& pair : V22Ids) {
        if (std::memcmp(header, pair.v22, 3) == 0)
            return pair.v23;
    }
    return nullptr;
}

// A version 2.2 picture names its image format in three characters where
// version 2.3 has a MIME type.
bool PictureToV23(std::vector<unsigned char>& body)
{
    if (body.size() < 5)
        return false;
    const std::string format(body.begin() + 1, body.begin() + 4);
    std::string mime;
    if (format == "JPG")
        mime = "image/jpeg";
    else if (format == "PNG")
        mime = "image/png";
    else if (format == "-->")
        mime = format;  // a link to the picture: the same marker in both versions
    else {
        mime = "image/";
        for (char c : format) {
            if (c != '\0' && c != ' ')
                mime.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    std::vector<unsigned char> out;
    out.reserve(body.size() + mime.size());
    out.push_back(body[0]);
    out.insert(out.end(), mime.begin(), mime.end());
    out.push_back(0);
    out.insert(out.end(), body.begin() + 4, body.end());
    body.swap(out);
    return true;
}

// ---------------------------------------------------------------- frames

// The body of the frame whose header is at `at`, declared `size` bytes long.
// A body cut short by the end of the file keeps its declared size with zeros
// in the missing part; one running past the tag area takes the bytes that
// follow the area in the file, as the frame says.
std::vector<unsigned char> BodyAt(const ID3_Tag& tag, size_t from, int64_t size)
{
    std::vector<unsigned char> body(static_cast<size_t>(size), 0);
    const std::vector<unsigned char>& area = tag.V2Area;
    const size_t inArea = from < area.size() ? std::min(body.size(), area.size() - from) : 0;
    if (inArea > 0)
        std::memcpy(body.data(), area.data() + from, inArea);
    if (inArea < body.size() && !WholeAreaResynchronised(tag)) {
        const int64_t offset = static_cast<int64_t>(from + inArea);
        const int32_t rest = static_cast<int32_t>(body.size() - inArea);
        if (crt::ReadAt(tag.FileHandle, body.data() + inArea, rest, offset) < 0)
            std::fill(body.begin() + static_cast<std::ptrdiff_t>(inArea), body.end(), 0);
    }
    return body;
}

// The frame found at `span`, as it is held and written back: version 2.2
// frames under their version 2.3 id and header, bodies resynchronised, and
// the size field in the form a write uses when it differs from the file's.
bool MakeFrame(const ID3_Tag& tag, const Span& span, int headerSize, bool bigEndianSizes, TagFrame& frame,
               const char** fault)
{
    const unsigned char* header = tag.V2Area.data() + span.at;
    frame.Slot = NoFrameIndex;
    bool resize = bigEndianSizes;
    if (headerSize == V22HeaderSize) {
        const char* id = V23IdOf(header);
        if (!id) {
            *fault = NoV23Frame;
            return false;
        }
        std::memcpy(frame.Header, id, 4);
        frame.Header[8] = 0;
        frame.Header[9] = 0;
        resize = true;
    } else {
        std::memcpy(frame.Header, header, FrameHeaderSize);
    }
    // A version-2.2 id padded with a zero byte goes under the id of its
    // version; the body is already of that version (readers take it so).
    const char* padded = headerSize != V22HeaderSize && header[3] == 0 ? V23IdOf(header) : nullptr;
    if (padded)
        std::memcpy(frame.Header, padded, 4);
    frame.Body = BodyAt(tag, span.at + static_cast<size_t>(headerSize), span.size);
    if (headerSize == V22HeaderSize && std::memcmp(frame.Header, "APIC", 4) == 0 && !PictureToV23(frame.Body)) {
        *fault = NotFrames;
        return false;
    }
    if (tag.V2Version == 4 && ((frame.Header[9] & FrameUnsyncBit) || TagUnsynchronised(tag))) {
        Resynchronise(frame.Body, 0);
        frame.Header[9] = static_cast<unsigned char>(frame.Header[9] & ~FrameUnsyncBit);
        resize = true;
    }
    if (resize)
        SetSizeField(tag, frame);
    return true;
}

void ParseFrames(ID3_Tag& tag)
{
    const bool v22 = tag.V2Version == 2;
    if (v22 && (tag.V2Header[5] & V22CompressionBit)) {
        tag.V2Refusal = Compressed22;
        return;
    }
    const int64_t fileLength = tag.V2AreaFileLength;
    // A tag declared past the end of the file is never written (the audio
    // would be looked for behind the end): the writer refuses it, and the
    // refusal says so, whatever the frames that are there look like.
    const bool cutShort = tag.V2TagSize > fileLength;
    const size_t end = cutShort ? static_cast<size_t>(tag.V2TagSize - (tag.FooterFlag ? FooterSize : 0))
                                : tag.V2Area.size();
    const size_t start = static_cast<size_t>(HeaderSize + tag.ExtHeader->Size);
    const int headerSize = v22 ? V22HeaderSize : FrameHeaderSize;
    Walk walk = WalkFrames(tag.V2Area, start, end, headerSize, tag.V2Version == 4, tag.FooterFlag, fileLength);
    // Some players write version 4 tags with the plain sizes of version 3.
    // Walked as syncsafe such a tag soon lands inside a frame, or on a zero
    // byte inside one with the rest of the frames taken for padding; walked
    // as plain it then ends cleanly.
    bool bigEndianSizes = false;
    if (tag.V2Version == 4 && (walk.fault || walk.junkInPadding)) {
        Walk plain = WalkFrames(tag.V2Area, start, end, headerSize, false, tag.FooterFlag, fileLength);
        if (!plain.fault && (walk.fault || !plain.junkInPadding)) {
            walk = std::move(plain);
            bigEndianSizes = true;
        }
    }
    const char* fault = walk.fault;
    for (const Span& span : walk.frames) {
        TagFrame frame;
        if (MakeFrame(tag, span, headerSize, bigEndianSizes, frame, &fault))
            PlaceReadFrame(tag, std::move(frame));
    }
    tag.V2Refusal = cutShort ? PastTheEnd : fault;
}

}  // namespace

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
    V2Refusal = nullptr;
    V2Area.clear();
    V2Area.shrink_to_fit();
    V2AreaFileLength = -1;
}

namespace {

bool ReadV2Using(ID3_Tag& tag)
{
    if (!tagread::V2Header(tag))
        return false;
    // A file without a tag has been looked at once; looking again for the
    // frames would only read its first bytes twice more.
    return !tag.V2Present || tag.ReadV2Frames();
}

}  // namespace

bool ID3_Tag::ReadV2()
{
    // Read on its own, the tag comes from the file as it is now.
    heldbytes::Forget(*this);
    return ReadV2Using(*this);
}

bool ID3_Tag::ReadTags()
{
    // One read of each end of the file (of all of it when it is small)
    // serves both tags and the first-frame search that follows on this
    // handle. A handle opened here has just been measured; one opened
    // earlier may have seen the file grow or shrink since.
    const bool opened = !IsOpen;
    if (!IsOpen)
        OpenRead();
    if (!IsOpen) {
        ClearV1();
        return false;
    }
    heldbytes::Take(*this, opened ? FileLength : CurrentLength(*this));
    return tagread::V1Block(*this) && ReadV2Using(*this);
}

bool ID3_Tag::ReadV2Header()
{
    heldbytes::Forget(*this);
    return tagread::V2Header(*this);
}

bool tagread::V2Header(ID3_Tag& tag)
{
    tag.ClearV2();
    const bool opened = !tag.IsOpen;
    if (!tag.IsOpen)
        tag.OpenRead();
    if (!tag.IsOpen)
        return false;
    // The length the held bytes were read at; else the handle's length.
    const int64_t held = heldbytes::HeldLength(tag);
    const int64_t fileLength = held >= 0 ? held : opened ? tag.FileLength : CurrentLength(tag);

    unsigned char first[FirstRead];
    // Never more than the file holds: asking past its end costs a read that
    // returns nothing.
    const int32_t ask = static_cast<int32_t>(std::clamp<int64_t>(fileLength, 0, FirstRead));
    const int32_t got = heldbytes::ReadAt(tag, first, ask, 0);
    if (got > 0)
        std::memcpy(tag.V2Header, first, static_cast<size_t>(std::min<int32_t>(got, HeaderSize)));
    if (got < HeaderSize || std::memcmp(tag.V2Header, "ID3", 3) != 0) {
        tag.ClearV2();
        return true;
    }
    tag.V2Present = true;
    tag.V2HeaderLoaded = true;
    tag.V2Version = tag.V2Header[3];
    // In version 2.2 the bit of the extended header means compression.
    tag.ExtHeaderFlag = tag.V2Version != 2 && (tag.V2Header[5] & ExtHeaderBit) != 0;
    tag.FooterFlag = (tag.V2Header[5] & FooterBit) != 0;
    // At most 0x1FFFFFFF + 20: the sum always fits a signed 32-bit number.
    tag.V2TagSize = ID3_Tag::ReadSyncsafe32(tag.V2Header + 6) + HeaderSize + (tag.FooterFlag ? FooterSize : 0);

    tag.ExtHeader->Size = 0;
    tag.ExtHeaderOwned = false;
    const bool loaded = LoadArea(tag, fileLength, first, static_cast<size_t>(got));
    if (tag.ExtHeaderFlag) {
        if (loaded)
            TakeExtHeader(tag);
        else {
            tag.ExtHeaderFlag = false;
            tag.V2Header[5] = static_cast<unsigned char>(tag.V2Header[5] & ~ExtHeaderBit);
        }
    }
    return true;
}

bool ID3_Tag::ReadV2Frames()
{
    if (!IsOpen)
        OpenRead();
    if (!V2HeaderLoaded)
        ReadV2Header();
    if (!IsOpen || !HasV2())
        return IsOpen;

    std::vector<TagFrame> setBefore = BeginFrameRead(*this);
    V2Refusal = nullptr;
    try {
        if (V2Area.size() < size_t{HeaderSize} && !LoadArea(*this, CurrentLength(*this)))
            V2Refusal = NotReadWhole;
        else
            ParseFrames(*this);
    } catch (const std::bad_alloc&) {
        V2Refusal = NotReadWhole;
    }
    EndFrameRead(*this, std::move(setBefore));
    V2Area.clear();
    V2Area.shrink_to_fit();
    return IsOpen;
}

bool ID3_Tag::HasV2()
{
    if (!V2HeaderLoaded)
        ProbeV2();
    return V2Present;
}

bool ID3_Tag::ProbeV2()
{
    V2Present = false;
    if (!IsOpen)
        OpenRead();
    if (!IsOpen)
        return false;
    unsigned char magic[3];
    V2Present = crt::ReadAt(FileHandle, magic, 3, 0) == 3 && std::memcmp(magic, "ID3", 3) == 0;
    return V2Present;
}

uint8_t ID3_Tag::GetV2Version() const
{
    return V2Version;
}

int32_t ID3_Tag::GetV2TagSize() const
{
    return V2TagSize;
}

bool ID3_Tag::CanWriteV2() const
{
    return V2Refusal == nullptr;
}

const char* ID3_Tag::GetV2Refusal() const
{
    return V2Refusal;
}
