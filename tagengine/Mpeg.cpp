// The first MPEG audio frame's header and what it tells: version, layer,
// bit rate, sample rate, frame size, frame count and play length, and the
// frame count an encoder's VBR header (Xing, Info or VBRI) gives.
//
// One search serves every query for as long as the handle it was made on
// stays open: a list row asks a dozen questions of the same file, and each
// look at the file again would cost a seek and a read. Closing or reopening
// the file (every write does) forgets the result.
#include "ID3_Tag.h"

#include "FileIO.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Where the tag ends the audio nearly always starts, so the first read is
// one page (a larger one made a cold list row slower); a file whose audio
// lies further on is read in larger pieces.
constexpr int32_t FirstReadSize = 4096;
constexpr int32_t LaterReadSize = 65536;
constexpr int32_t HeaderSize = 4;
constexpr int32_t V1BlockSize = 128;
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

bool IsMpeg1(const MpegHeaderInfo& h) { return h.VersionId == 3; }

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

// The Xing or Info header sits right after the Layer III side information,
// the VBRI header 32 bytes after it; `frame` holds `available` bytes of the
// frame. Only a header with a frame count is of use.
ID3_Tag::VbrHeader FindVbrHeader(const unsigned char* frame, int32_t available, uint32_t* frames)
{
    MpegHeaderInfo h{};
    std::memcpy(h.RawHeader, frame, HeaderSize);
    ID3_Tag::DecodeMpegHeader(&h);
    *frames = 0;
    if (h.Layer != 1)
        return ID3_Tag::VbrHeader::None;
    const bool mono = h.ChannelMode == 3;
    const int32_t xingAt = HeaderSize + (IsMpeg1(h) ? (mono ? 17 : 32) : (mono ? 9 : 17));
    constexpr uint32_t FramesFlag = 0x01;
    if (available >= xingAt + 12) {
        const unsigned char* p = frame + xingAt;
        const bool xing = std::memcmp(p, "Xing", 4) == 0;
        if ((xing || std::memcmp(p, "Info", 4) == 0) && (BigEndian32(p + 4) & FramesFlag)) {
            *frames = BigEndian32(p + 8);
            if (*frames > 0)
                return xing ? ID3_Tag::VbrHeader::Xing : ID3_Tag::VbrHeader::Info;
        }
    }
    // VBRI: tag, version 1, delay, quality, byte count, frame count.
    if (available >= VbriAt + 18 && std::memcmp(frame + VbriAt, "VBRI", 4) == 0 && frame[VbriAt + 4] == 0 &&
        frame[VbriAt + 5] == 1) {
        *frames = BigEndian32(frame + VbriAt + 14);
        if (*frames > 0)
            return ID3_Tag::VbrHeader::Vbri;
    }
    *frames = 0;
    return ID3_Tag::VbrHeader::None;
}

int32_t FirstHeaderAt(const unsigned char* buffer, int32_t count)
{
    for (int32_t i = 0; i <= count - 5; ++i) {
        if (buffer[i] == 0xFF && buffer[i + 1] >= 0xE0 && ID3_Tag::IsValidMpegHeader(buffer, i))
            return i;
    }
    return -1;
}

// Looks for the first valid header at or after `start`: every position up
// to the file's last 5 bytes is examined (a header in the last 4 is not
// taken), in pieces that overlap by 4 bytes so that a header spanning two
// reads is seen whole. A short or failed read ends the search.
void ScanForFirstFrame(int handle, int32_t start, int32_t length, ID3_Tag::AudioScanRecord& scan)
{
    scan = ID3_Tag::AudioScanRecord();
    scan.Valid = true;
    scan.Start = start;
    scan.Length = length;
    if (start < 0 || start >= length)
        return;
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
    for (;;) {
        // Asking no further than the measured end spares the call that
        // would only report the end.
        const int64_t left = length - (at + kept);
        const int32_t ask = left < want ? static_cast<int32_t>(left) : want;
        const int32_t n = ask > 0 ? crt::ReadAt(handle, bytes + kept, ask, at + kept) : 0;
        total = kept + (n > 0 ? n : 0);
        found = FirstHeaderAt(bytes, total);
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

    if (at + total == length && length - V1BlockSize >= at) {
        scan.SawEnd = true;
        scan.EndIsV1 = std::memcmp(bytes + (length - V1BlockSize - at), "TAG", 3) == 0;
    }
    if (found < 0)
        return;
    if (total - found < VbrHeaderReach && at + total < length) {
        const int32_t more = crt::ReadAt(handle, bytes + total, VbrHeaderReach, at + total);
        if (more > 0)
            total += more;
    }
    // at + found is a position inside the file, and the file's length fits
    // 32 bits (the open refuses any other), so this narrowing is exact.
    scan.Offset = static_cast<int32_t>(at + found);
    std::memcpy(scan.RawHeader, bytes + found, HeaderSize);
    scan.Vbr = FindVbrHeader(bytes + found, total - found, &scan.VbrFrames);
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
    return info.VersionId != 1 && info.Layer != 0 && info.SampleRateIndex != 3
           && info.EmphasisCode != 2 && info.BitrateIndex != 15;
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
        ScanForFirstFrame(FileHandle, V2TagSize, FileLength, AudioScan);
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
        std::snprintf(result, 20, "%s %s", MpegVersionNames[MpegHeader->VersionId],
                      MpegLayerNames[MpegHeader->Layer]);
    return result;
}

int32_t ID3_Tag::GetFrameBitrate()
{
    if (!FindFirstAudioFrame())
        return 0;
    return BitrateTable[MpegHeader->BitrateIndex][MpegHeader->VersionId * 3 + MpegHeader->Layer];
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
    const int64_t end = static_cast<int64_t>(tag.FileLength) - (tag.HasV1() ? V1BlockSize : 0);
    const int64_t audio = end - tag.GetSyncOffset() - FrameBytes(*tag.MpegHeader, tag.GetFrameBitrate(), rate);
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
    const int32_t size = FrameBytes(*MpegHeader, GetFrameBitrate(), GetSampleRate());
    return size > 0 ? size : NoFrameSize;
}

int32_t ID3_Tag::GetAudioFrameCount()
{
    if (!FindFirstAudioFrame())
        return 0;
    if (AudioScan.Vbr != VbrHeader::None)
        return AudioScan.VbrFrames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(AudioScan.VbrFrames);
    int64_t audio = FileLength;
    if (HasV1())
        audio -= V1BlockSize;
    if (HasV2())
        audio -= V2TagSize;
    // A tag area that claims the bytes of the ID3v1 block leaves no audio,
    // not a negative amount of it.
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
