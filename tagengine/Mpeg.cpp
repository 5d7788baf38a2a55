// The first MPEG audio frame's header and what it tells: version, layer,
// bit rate, sample rate, frame size, frame count and play length, and the
// frame count an encoder's VBR header (Xing, Info or VBRI) gives.
//
// A header counts as the first frame only when the next frame's header
// follows it where its length says (bytes before the audio often hold a
// pattern that passes for a header), and the audio ends before the ID3v1
// block and the APE and Lyrics3 tags that players append.
//
// One search serves every query for as long as the handle it was made on
// stays open: a list row asks a dozen questions of the same file, and each
// look at the file again would cost a seek and a read. Closing or reopening
// the file (every write does) forgets the result.
#include "ID3_Tag.h"

#include "FileIO.h"
#include "HeldBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Where the tag ends the audio nearly always starts, so the first read is
// one page (a larger one made a cold list row slower); a file whose audio
// lies further on is read in larger pieces.
constexpr int32_t FirstReadSize = 4096;
constexpr int32_t LaterReadSize = 65536;
constexpr int32_t HeaderSize = 4;
// The VBR headers lie within the first bytes of the frame: VBRI's frame
// count ends at byte 54.
constexpr int32_t VbrHeaderReach = 54;
constexpr int32_t VbriAt = 36;

// Frame size and count when there is no frame: a size of 1 keeps the count's
// division harmless, a count of 0 gives a length of 0:00.
constexpr int32_t NoFrameSize = 1;

char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* result = new char[length + 1];
    std::memcpy(result, text, length + 1);
    return result;
}

// The VBR headers' fields are unsigned; the engine's reader gives their bits.
uint32_t BigEndian32(const unsigned char* p)
{
    return static_cast<uint32_t>(ID3_Tag::ReadBigEndian32(p));
}

bool IsMpeg1(const MpegHeaderInfo& h)
{
    return h.VersionId == 3;
}

// Layer I frames hold 384 samples, Layer II 1152, Layer III 1152 in MPEG-1
// and 576 at the lower sample rates of MPEG-2 and 2.5.
int32_t SamplesPerFrame(const MpegHeaderInfo& h)
{
    if (h.Layer == 3)
        return 384;
    if (h.Layer == 2 || IsMpeg1(h))
        return 1152;
    return 576;
}

// The frame's length in bytes, its padding slot included (4 bytes in Layer
// I, 1 in the others); 0 without a rate (free format).
int32_t FrameBytes(const MpegHeaderInfo& h, int32_t kbps, int32_t rate)
{
    if (kbps <= 0 || rate <= 0)
        return 0;
    // At most 448000 bit/s: 144 times that still fits 32 bits.
    const int32_t bitsPerSecond = kbps * 1000;
    if (h.Layer == 3)
        return (12 * bitsPerSecond / rate + h.PaddingBit) * 4;
    const int32_t bytesPerRate = (h.Layer == 1 && !IsMpeg1(h)) ? 72 : 144;
    return bytesPerRate * bitsPerSecond / rate + h.PaddingBit;
}

MpegHeaderInfo Decoded(const unsigned char* bytes)
{
    MpegHeaderInfo h{};
    std::memcpy(h.RawHeader, bytes, HeaderSize);
    ID3_Tag::DecodeMpegHeader(&h);
    return h;
}

int32_t TableRate(const MpegHeaderInfo& h, int index)
{
    return BitrateTable[index][h.VersionId * 3 + h.Layer];
}

int32_t SampleRateOf(const MpegHeaderInfo& h)
{
    return SampleRateTable[h.VersionId][h.SampleRateIndex];
}

// Bytes a frame of 1 kbit/s would take per second of sample rate: the
// factor between a frame's length and its rate.
int32_t BytesPerRate(const MpegHeaderInfo& h)
{
    if (h.Layer == 3)
        return 48;
    return (h.Layer == 1 && !IsMpeg1(h)) ? 72 : 144;
}

// The length of the frame `h` heads, its padding slot included; a
// free-format frame's comes from the stream (`freeSize`), 0 when unknown.
int32_t FrameLength(const MpegHeaderInfo& h, int32_t freeSize)
{
    if (h.BitrateIndex != 0)
        return FrameBytes(h, TableRate(h, h.BitrateIndex), SampleRateOf(h));
    if (freeSize <= 0)
        return 0;
    return freeSize + h.PaddingBit * (h.Layer == 3 ? 4 : 1);
}

// What an encoder's VBR header says: its kind, the frames it counts and,
// when it gives one, the stream's length in bytes.
struct VbrCounts {
    ID3_Tag::VbrHeader kind = ID3_Tag::VbrHeader::None;
    uint32_t frames = 0;
    uint32_t bytes = 0;
};

// The Xing or Info header sits right after the Layer III side information,
// the VBRI header 32 bytes after it; `frame` holds `available` bytes of the
// frame. Only a header with a frame count is of use.
VbrCounts FindVbrHeader(const unsigned char* frame, int32_t available)
{
    const MpegHeaderInfo h = Decoded(frame);
    VbrCounts found;
    if (h.Layer != 1)
        return found;
    const bool mono = h.ChannelMode == 3;
    const int32_t xingAt = HeaderSize + (IsMpeg1(h) ? (mono ? 17 : 32) : (mono ? 9 : 17));
    constexpr uint32_t FramesFlag = 0x01;
    constexpr uint32_t BytesFlag = 0x02;
    if (available >= xingAt + 12) {
        const unsigned char* p = frame + xingAt;
        const bool xing = std::memcmp(p, "Xing", 4) == 0;
        const uint32_t flags = BigEndian32(p + 4);
        if ((xing || std::memcmp(p, "Info", 4) == 0) && (flags & FramesFlag) && BigEndian32(p + 8) > 0) {
            found.kind = xing ? ID3_Tag::VbrHeader::Xing : ID3_Tag::VbrHeader::Info;
            found.frames = BigEndian32(p + 8);
            if ((flags & BytesFlag) && available >= xingAt + 16)
                found.bytes = BigEndian32(p + 12);
            return found;
        }
    }
    // VBRI: tag, version 1, delay, quality, byte count, frame count.
    if (available >= VbriAt + 18 && std::memcmp(frame + VbriAt, "VBRI", 4) == 0 && frame[VbriAt + 4] == 0 &&
        frame[VbriAt + 5] == 1 && BigEndian32(frame + VbriAt + 14) > 0) {
        found.kind = ID3_Tag::VbrHeader::Vbri;
        found.frames = BigEndian32(frame + VbriAt + 14);
        found.bytes = BigEndian32(frame + VbriAt + 10);
    }
    return found;
}

// Whether a VBR header's counts can be true of the `stream` bytes from its
// frame to the end of the file: no more bytes than there are, no more
// frames than the smallest frames of the stream's version and layer could
// fill, and no average above the top rate of that version and layer. A
// header copied from a longer file (a cut-short download) or joined onto
// more audio fails one of them.
bool VbrCountsHold(const MpegHeaderInfo& h, const VbrCounts& counts, int64_t stream, int64_t audio)
{
    const int32_t rate = SampleRateOf(h);
    const int32_t slack = FrameBytes(h, TableRate(h, 14), rate) + 1;
    if (counts.bytes > 0 && counts.bytes > stream + slack)
        return false;
    MpegHeaderInfo smallest = h;
    smallest.PaddingBit = 0;
    const int64_t minFrame = FrameBytes(smallest, TableRate(h, 1), rate);
    if (static_cast<int64_t>(counts.frames) * minFrame > stream + slack)
        return false;
    const int64_t samples = static_cast<int64_t>(counts.frames) * SamplesPerFrame(h);
    return audio * 8 * rate <= samples * 1000 * TableRate(h, 14) + samples * 1000;
}

// ---------------------------------------------------------------- the end of the audio

// As many as ReadTags holds of the end, so that they come from those.
constexpr int32_t TailReadSize = HeldFileBytes::TailSize;
constexpr int32_t ApeFooterSize = 32;
constexpr int32_t Lyrics3v2TailSize = 15;  // six digits of size, "LYRICS200"
constexpr int32_t Lyrics3v1Reach = 5100 + 11;

uint32_t LittleEndian32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The file's last bytes, read once; bytes further back are read when asked.
class FileTail {
public:
    FileTail(const ID3_Tag& tag, int64_t length) : tag_(tag)
    {
        from_ = length > TailReadSize ? length - TailReadSize : 0;
        const int32_t want = static_cast<int32_t>(length - from_);
        const int32_t got = heldbytes::ReadAt(tag, bytes_, want, from_);
        ok_ = got == want;
    }
    bool ok() const { return ok_; }
    // `count` bytes at `offset` into `out`; false when they cannot be read.
    bool Get(int64_t offset, unsigned char* out, int32_t count) const
    {
        if (offset < 0 || count < 0)
            return false;
        if (ok_ && offset >= from_ && offset + count <= from_ + TailReadSize) {
            std::memcpy(out, bytes_ + (offset - from_), static_cast<size_t>(count));
            return true;
        }
        return heldbytes::ReadAt(tag_, out, count, offset) == count;
    }
    bool Is(int64_t offset, const char* text) const
    {
        unsigned char got[16];
        const int32_t n = static_cast<int32_t>(std::strlen(text));
        return Get(offset, got, n) && std::memcmp(got, text, static_cast<size_t>(n)) == 0;
    }

private:
    const ID3_Tag& tag_;
    int64_t from_;
    bool ok_;
    unsigned char bytes_[TailReadSize];
};

// The start of an APE tag (with or without its header) whose footer ends at
// `end`, or -1.
int64_t ApeTagStart(const FileTail& tail, int64_t end)
{
    unsigned char footer[ApeFooterSize];
    if (!tail.Get(end - ApeFooterSize, footer, ApeFooterSize) || std::memcmp(footer, "APETAGEX", 8) != 0)
        return -1;
    const uint32_t size = LittleEndian32(footer + 12);  // items and footer
    const uint32_t flags = LittleEndian32(footer + 20);
    constexpr uint32_t HasHeader = 0x80000000u;
    constexpr uint32_t IsHeader = 0x20000000u;
    if ((flags & IsHeader) || size < static_cast<uint32_t>(ApeFooterSize))
        return -1;
    return end - static_cast<int64_t>(size) - ((flags & HasHeader) ? ApeFooterSize : 0);
}

// The start of a Lyrics3 version 2 block ending at `end`, or -1.
int64_t Lyrics3v2Start(const FileTail& tail, int64_t end)
{
    unsigned char last[Lyrics3v2TailSize];
    if (!tail.Get(end - Lyrics3v2TailSize, last, Lyrics3v2TailSize) || std::memcmp(last + 6, "LYRICS200", 9) != 0)
        return -1;
    int64_t size = 0;
    for (int i = 0; i < 6; ++i) {
        if (last[i] < '0' || last[i] > '9')
            return -1;
        size = size * 10 + (last[i] - '0');
    }
    const int64_t start = end - Lyrics3v2TailSize - size;
    return tail.Is(start, "LYRICSBEGIN") ? start : -1;
}

// The start of a Lyrics3 version 1 block ending at `end`: its lyrics hold
// at most 5100 bytes between "LYRICSBEGIN" and "LYRICSEND"; -1 when none.
int64_t Lyrics3v1Start(const FileTail& tail, int64_t end)
{
    if (!tail.Is(end - 9, "LYRICSEND"))
        return -1;
    const int64_t textEnd = end - 9;
    const int64_t from = std::max<int64_t>(0, textEnd - Lyrics3v1Reach);
    std::vector<unsigned char> window(static_cast<size_t>(textEnd - from));
    if (!tail.Get(from, window.data(), static_cast<int32_t>(window.size())))
        return -1;
    static const char Begin[] = "LYRICSBEGIN";
    for (size_t at = window.size() >= 11 ? window.size() - 11 + 1 : 0; at-- > 0;) {
        if (std::memcmp(window.data() + at, Begin, 11) == 0)
            return from + static_cast<int64_t>(at);
    }
    return -1;
}

// Where the audio of the file ends: before the ID3v1 block, and before the
// APE tags and Lyrics3 blocks that stand in front of it or, without it, at
// the end of the file. Nothing before `start` (the end of the ID3v2 tag)
// is taken.
int64_t AudioEndOf(const ID3_Tag& tag, int64_t start, int64_t length, ID3_Tag::AudioScanRecord& scan)
{
    const FileTail tail(tag, length);
    int64_t end = length;
    if (tail.ok() && length >= V1BlockSize) {
        scan.SawEnd = true;
        scan.EndIsV1 = tail.Is(length - V1BlockSize, "TAG");
        if (scan.EndIsV1)
            end -= V1BlockSize;
    }
    // Each block found moves the end back; a block reaching before the
    // tag, or one that would not move it, ends the peeling.
    for (int blocks = 0; blocks < 8; ++blocks) {
        int64_t before = ApeTagStart(tail, end);
        if (before < 0)
            before = Lyrics3v2Start(tail, end);
        if (before < 0 && scan.EndIsV1 && end == length - V1BlockSize)
            before = Lyrics3v1Start(tail, end);
        if (before < start || before >= end)
            break;
        end = before;
    }
    return std::max(end, start);
}

// ---------------------------------------------------------------- the first frame

// The first frame is looked for this far after the tag: audio lies right
// behind it in nearly every file, and a large file without audio would
// otherwise be read to its end.
constexpr int32_t SearchReach = 1 << 20;
// The longest free-format frame looked for: 640 kbit/s of MPEG-1 Layer III
// at 32 kHz is 2881 bytes, MPEG-2.5 at 8 kHz twice that.
constexpr int32_t MaxFreeFrame = 8192;
// The shortest: a header and the side information.
constexpr int32_t MinFreeFrame = 21;

// The fields every frame of one stream shares: sync, version, layer and
// sample rate.
bool SameStream(const unsigned char* a, const unsigned char* b)
{
    return a[0] == b[0] && (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

bool FollowerAt(const unsigned char* first, const unsigned char* next)
{
    return next[0] == 0xFF && next[1] >= 0xE0 && ID3_Tag::IsValidMpegHeader(next, 0) && SameStream(first, next);
}

// The bytes a search has read: `count` of them from file offset `at`.
struct ReadPiece {
    const unsigned char* bytes;
    int64_t at;
    int32_t count;
};

// A header at `at` starts the audio when the header of the frame it implies
// follows it, or when that frame reaches the end of the audio. A free-format
// frame's length is the distance to the next header of its stream; it
// gives the unpadded length in `freeSize`.
bool StartsTheAudio(const ID3_Tag& tag, const ReadPiece& piece, int64_t at, int64_t audioEnd, int32_t* freeSize)
{
    const unsigned char* header = piece.bytes + (at - piece.at);
    const MpegHeaderInfo h = Decoded(header);
    *freeSize = 0;
    if (h.BitrateIndex != 0) {
        const int64_t next = at + FrameBytes(h, TableRate(h, h.BitrateIndex), SampleRateOf(h));
        if (next + HeaderSize > audioEnd)
            return true;
        // Mostly the next header lies in the piece already read.
        if (next + HeaderSize <= piece.at + piece.count)
            return FollowerAt(header, piece.bytes + (next - piece.at));
        unsigned char following[HeaderSize];
        return heldbytes::ReadAt(tag, following, HeaderSize, next) == HeaderSize && FollowerAt(header, following);
    }
    const int64_t reach = std::min<int64_t>(MaxFreeFrame + HeaderSize, audioEnd - at);
    if (reach < MinFreeFrame + HeaderSize)
        return false;
    std::vector<unsigned char> frame(static_cast<size_t>(reach));
    if (heldbytes::ReadAt(tag, frame.data(), static_cast<int32_t>(reach), at) != reach)
        return false;
    for (int64_t next = MinFreeFrame; next + HeaderSize <= reach; ++next) {
        const unsigned char* following = frame.data() + next;
        if (FollowerAt(header, following) && Decoded(following).BitrateIndex == 0) {
            *freeSize = static_cast<int32_t>(next) - h.PaddingBit * (h.Layer == 3 ? 4 : 1);
            return *freeSize > 0;
        }
    }
    return false;
}

int32_t NextCandidate(const unsigned char* buffer, int32_t from, int32_t count)
{
    for (int32_t i = from; i <= count - 5; ++i) {
        if (buffer[i] == 0xFF && buffer[i + 1] >= 0xE0 && ID3_Tag::IsValidMpegHeader(buffer, i))
            return i;
    }
    return -1;
}

// Looks for the first frame at or after `start`, up to SearchReach bytes on
// and never past the end of the audio: a valid header that the next frame's
// header confirms. Every position but the last 4 is examined, in pieces
// that overlap by 4 bytes so that a header spanning two reads is seen whole.
// A short or failed read ends the search.
void ScanForFirstFrame(const ID3_Tag& tag, int32_t start, int32_t length, ID3_Tag::AudioScanRecord& scan)
{
    scan = ID3_Tag::AudioScanRecord();
    scan.Valid = true;
    scan.Start = start;
    scan.Length = length;
    scan.AudioEnd = start > 0 ? start : 0;
    if (start < 0 || start >= length)
        return;
    const int64_t audioEnd = AudioEndOf(tag, start, length, scan);
    scan.AudioEnd = static_cast<int32_t>(audioEnd);
    const int64_t limit = std::min<int64_t>(audioEnd, int64_t{start} + SearchReach);
    // The first piece fits the stack; only a search that must go on gets a
    // larger buffer on the heap (a heap block for every file would cost each
    // list row a call or two to grow and shrink the heap).
    unsigned char first[FirstReadSize + VbrHeaderReach];
    std::unique_ptr<unsigned char[]> later;
    unsigned char* bytes = first;
    int64_t at = start;  // file offset of bytes[0]
    int32_t kept = 0;
    int32_t want = FirstReadSize;
    int32_t total = 0;
    int32_t found = -1;
    int32_t freeSize = 0;
    for (;;) {
        const int64_t left = limit - (at + kept);
        const int32_t ask = left < want ? static_cast<int32_t>(left) : want;
        const int32_t n = ask > 0 ? heldbytes::ReadAt(tag, bytes + kept, ask, at + kept) : 0;
        total = kept + (n > 0 ? n : 0);
        for (int32_t from = 0; (found = NextCandidate(bytes, from, total)) >= 0; from = found + 1) {
            if (StartsTheAudio(tag, ReadPiece{bytes, at, total}, at + found, audioEnd, &freeSize))
                break;
        }
        if (found >= 0 || n != want || total < HeaderSize)
            break;
        if (!later) {
            later.reset(new (std::nothrow) unsigned char[LaterReadSize + HeaderSize + VbrHeaderReach]);
            if (!later)
                break;
        }
        std::memmove(later.get(), bytes + total - HeaderSize, HeaderSize);
        bytes = later.get();
        at += total - HeaderSize;
        kept = HeaderSize;
        want = LaterReadSize;
    }
    if (found < 0)
        return;
    if (total - found < VbrHeaderReach) {
        const int32_t more = heldbytes::ReadAt(tag, bytes + total, VbrHeaderReach, at + total);
        if (more > 0)
            total += more;
    }
    // at + found is a position inside the file, and the file's length fits
    // 32 bits (the open refuses any other), so this narrowing is exact.
    scan.Offset = static_cast<int32_t>(at + found);
    scan.FreeFrameSize = freeSize;
    std::memcpy(scan.RawHeader, bytes + found, HeaderSize);
    const MpegHeaderInfo h = Decoded(bytes + found);
    const VbrCounts counts = FindVbrHeader(bytes + found, total - found);
    const int64_t stream = int64_t{length} - scan.Offset;
    const int64_t audio = audioEnd - scan.Offset - FrameLength(h, freeSize);
    if (counts.kind != ID3_Tag::VbrHeader::None && VbrCountsHold(h, counts, stream, audio)) {
        scan.Vbr = counts.kind;
        scan.VbrFrames = counts.frames;
    }
}

}  // namespace

void ID3_Tag::ClearMpegInfo()
{
    SyncOffset = -1;
    std::memset(MpegHeader->RawHeader, 0, sizeof MpegHeader->RawHeader);
}

void ID3_Tag::DecodeMpegHeader(MpegHeaderInfo* info)
{
    const unsigned char* raw = info->RawHeader;
    info->VersionId = static_cast<uint8_t>((raw[1] >> 3) & 0x03);
    info->Layer = static_cast<uint8_t>((raw[1] >> 1) & 0x03);
    info->ProtectionBit = static_cast<uint8_t>(raw[1] & 0x01);
    info->BitrateIndex = static_cast<uint8_t>((raw[2] >> 4) & 0x0F);
    info->SampleRateIndex = static_cast<uint8_t>((raw[2] >> 2) & 0x03);
    info->PaddingBit = static_cast<uint8_t>((raw[2] >> 1) & 0x01);
    info->PrivateBit = static_cast<uint8_t>(raw[2] & 0x01);
    info->ChannelMode = static_cast<uint8_t>((raw[3] >> 6) & 0x03);
    info->ModeExtension = static_cast<uint8_t>((raw[3] >> 4) & 0x03);
    info->CopyrightBit = static_cast<uint8_t>((raw[3] >> 3) & 0x01);
    info->OriginalBit = static_cast<uint8_t>((raw[3] >> 2) & 0x01);
    info->EmphasisCode = static_cast<uint8_t>(raw[3] & 0x03);
}

bool ID3_Tag::IsValidMpegHeader(const unsigned char* buffer, int position)
{
    MpegHeaderInfo info{};
    std::memcpy(info.RawHeader, buffer + position, HeaderSize);
    DecodeMpegHeader(&info);
    // Free format (bit-rate index 0) is a real stream, so it passes.
    return info.VersionId != 1 && info.Layer != 0 && info.SampleRateIndex != 3 && info.EmphasisCode != 2 &&
           info.BitrateIndex != 15;
}

bool ID3_Tag::FindFirstAudioFrame()
{
    if (!IsOpen)
        OpenRead();
    if (!IsOpen)
        return false;

    // A result made for another tag size or file length is of no use: the
    // search starts where the tag ends, and stops at the end as measured.
    if (!AudioScan.Valid || AudioScan.Start != V2TagSize || AudioScan.Length != FileLength)
        ScanForFirstFrame(*this, V2TagSize, FileLength, AudioScan);
    if (AudioScan.Offset < 0) {
        ClearMpegInfo();
        return false;
    }
    SyncOffset = AudioScan.Offset;
    std::memcpy(MpegHeader->RawHeader, AudioScan.RawHeader, HeaderSize);
    DecodeMpegHeader(MpegHeader);
    return true;
}

int32_t ID3_Tag::GetSyncOffset()
{
    return FindFirstAudioFrame() ? SyncOffset : -1;
}

char* ID3_Tag::GetMpegType()
{
    char* result = new char[20]();
    if (FindFirstAudioFrame())
        std::snprintf(result, 20, "%s %s", MpegVersionNames[MpegHeader->VersionId], MpegLayerNames[MpegHeader->Layer]);
    return result;
}

int32_t ID3_Tag::GetFrameBitrate()
{
    if (!FindFirstAudioFrame())
        return 0;
    const MpegHeaderInfo& h = *MpegHeader;
    if (h.BitrateIndex != 0 || AudioScan.FreeFrameSize <= 0)
        return TableRate(h, h.BitrateIndex);
    // A free-format stream's rate is what its frame length gives.
    const int64_t perRate = int64_t{BytesPerRate(h)} * 1000;
    return static_cast<int32_t>((int64_t{AudioScan.FreeFrameSize} * SampleRateOf(h) + perRate / 2) / perRate);
}

ID3_Tag::VbrHeader ID3_Tag::GetVbrHeader()
{
    return FindFirstAudioFrame() ? AudioScan.Vbr : VbrHeader::None;
}

namespace {

// The average over the frames a VBR header counts, in kbit/s rounded to the
// nearest; 0 without such a header. The header's own frame holds no audio
// and is not in its count, so its bytes are left out as well.
int32_t AverageBitrate(ID3_Tag& tag)
{
    const uint32_t frames = tag.GetVbrHeader() == ID3_Tag::VbrHeader::None ? 0 : tag.AudioScan.VbrFrames;
    const int32_t rate = tag.GetSampleRate();
    if (frames == 0 || rate <= 0)
        return 0;
    const int64_t audio = int64_t{tag.AudioScan.AudioEnd} - tag.GetSyncOffset() -
                          FrameLength(*tag.MpegHeader, tag.AudioScan.FreeFrameSize);
    if (audio <= 0)
        return 0;
    const int64_t samples = static_cast<int64_t>(frames) * SamplesPerFrame(*tag.MpegHeader);
    const int64_t kbps = (audio * 8 * rate + samples * 500) / (samples * 1000);
    return kbps > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kbps);
}

// Play length in whole seconds, rounded up.
int64_t TotalSeconds(ID3_Tag& tag)
{
    const int64_t frames = tag.GetAudioFrameCount();
    const int32_t rate = tag.GetSampleRate();
    if (frames <= 0 || rate <= 0)
        return 0;
    return (frames * SamplesPerFrame(*tag.MpegHeader) + rate - 1) / rate;
}

}  // namespace

int32_t ID3_Tag::GetBitrate()
{
    const int32_t average = AverageBitrate(*this);
    return average > 0 ? average : GetFrameBitrate();
}

bool ID3_Tag::IsVariableBitrate()
{
    const VbrHeader header = GetVbrHeader();
    return (header == VbrHeader::Xing || header == VbrHeader::Vbri) && GetBitrate() != GetFrameBitrate();
}

int32_t ID3_Tag::GetSampleRate()
{
    if (!FindFirstAudioFrame())
        return 0;
    return SampleRateTable[MpegHeader->VersionId][MpegHeader->SampleRateIndex];
}

int32_t ID3_Tag::GetAudioFrameSize()
{
    if (!FindFirstAudioFrame())
        return NoFrameSize;
    const int32_t size = FrameLength(*MpegHeader, AudioScan.FreeFrameSize);
    return size > 0 ? size : NoFrameSize;
}

int32_t ID3_Tag::GetAudioFrameCount()
{
    if (!FindFirstAudioFrame())
        return 0;
    if (AudioScan.Vbr != VbrHeader::None)
        return AudioScan.VbrFrames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(AudioScan.VbrFrames);
    // The audio runs from the first frame to the blocks that end the file.
    const int64_t audio = int64_t{AudioScan.AudioEnd} - SyncOffset;
    if (audio <= 0)
        return 0;
    return static_cast<int32_t>(audio / GetAudioFrameSize());
}

int32_t ID3_Tag::GetMinutes()
{
    return static_cast<int32_t>(TotalSeconds(*this) / 60);
}

int32_t ID3_Tag::GetSeconds()
{
    return static_cast<int32_t>(TotalSeconds(*this) % 60);
}

char* ID3_Tag::GetLengthText()
{
    const int32_t minutes = GetMinutes();
    const int32_t seconds = GetSeconds();
    // Sized from the numbers themselves, so any count of minutes fits.
    const int length = std::snprintf(nullptr, 0, "%d:%02d", minutes, seconds);
    if (length < 0)
        return CopyText("0:00");
    char* result = new char[static_cast<size_t>(length) + 1];
    std::snprintf(result, static_cast<size_t>(length) + 1, "%d:%02d", minutes, seconds);
    return result;
}
