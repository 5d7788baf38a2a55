// The first MPEG audio frame's header and what it tells: version, layer,
// bit rate, sample rate, frame size, frame count and play length.
//
// Nothing found here is remembered between queries: every query searches the
// file again, so the answer always describes the file as it is now.
#include "ID3_Tag.h"

#include "FileIO.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t ReadSize = 4096;
constexpr int32_t HeaderSize = 4;
constexpr int32_t V1BlockSize = 128;
constexpr int64_t MillisecondsPerFrame = 26;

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

// Play length in whole seconds, rounded up. The frame count is at most
// INT32_MAX, so count * 26 needs 64 bits, but the seconds fit 32 bits again.
int64_t TotalSeconds(int32_t frames)
{
    if (frames <= 0)
        return 0;
    return (static_cast<int64_t>(frames) * MillisecondsPerFrame + 999) / 1000;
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

    SyncOffset = -1;
    // A tag size that cannot be a file position (or one past the end, where
    // the read below gets nothing) means there is no audio to find; reading
    // on from wherever the handle happened to stand would report a frame
    // from the wrong place.
    if (V2TagSize < 0 || crt::Seek(FileHandle, V2TagSize, crt::FromStart) != V2TagSize) {
        ClearMpegInfo();
        return false;
    }

    unsigned char buffer[ReadSize];
    int64_t base = V2TagSize;
    int32_t found = -1;
    int32_t n = ReadSize;
    while (found < 0 && n == ReadSize) {
        n = crt::Read(FileHandle, buffer, ReadSize);
        if (n >= HeaderSize) {
            for (int32_t i = 0; i <= n - 5; ++i) {
                if (buffer[i] == 0xFF && buffer[i + 1] >= 0xE0 && IsValidMpegHeader(buffer, i)) {
                    found = i;
                    break;
                }
            }
            if (found >= 0)
                break;
            // The last 4 bytes start the next read, so a header that spans
            // two reads is still seen whole.
            if (crt::Seek(FileHandle, -HeaderSize, crt::FromCurrent) < 0)
                break;
            base -= HeaderSize;
        }
        if (n > 0)
            base += n;
    }

    if (found < 0) {
        ClearMpegInfo();
        return false;
    }
    // base + found is a position inside the file, and the file's length fits
    // 32 bits (the open refuses any other), so this narrowing is exact.
    SyncOffset = static_cast<int32_t>(base + found);
    std::memcpy(MpegHeader->RawHeader, buffer + found, HeaderSize);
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

int32_t ID3_Tag::GetBitrate()
{
    if (!FindFirstAudioFrame())
        return 0;
    return BitrateTable[MpegHeader->BitrateIndex][MpegHeader->VersionId * 3 + MpegHeader->Layer];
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
    if (GetSampleRate() <= 0)
        return NoFrameSize;
    const int32_t bitrate = GetBitrate();
    // Each query looks at the file afresh, so the rate divided by is checked
    // again: a file changed in between must not bring a division by zero.
    const int32_t rate = GetSampleRate();
    if (rate <= 0)
        return NoFrameSize;
    // The largest rate (448 kbit/s) times 144000 still fits 32 bits. The
    // padding bit is not counted: this is the size of an unpadded frame.
    int32_t size = MpegHeader->Layer == 3 ? (bitrate * 12000 / rate) * 4 : bitrate * 144000 / rate;
    if (MpegHeader->VersionId == 2)
        size /= 2;
    return size == 0 ? NoFrameSize : size;
}

int32_t ID3_Tag::GetAudioFrameCount()
{
    if (!FindFirstAudioFrame())
        return 0;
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
    return static_cast<int32_t>(TotalSeconds(GetAudioFrameCount()) / 60);
}

int32_t ID3_Tag::GetSeconds()
{
    return static_cast<int32_t>(TotalSeconds(GetAudioFrameCount()) % 60);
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
