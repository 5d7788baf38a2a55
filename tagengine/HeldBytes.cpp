#include "HeldBytes.h"

#include "FileIO.h"
#include "ID3_Tag.h"

#include <algorithm>
#include <cstring>

namespace {

// The head is the bytes ReadV2Header asks for first (a tag without
// pictures and the audio's start mostly lie within them); a file not
// longer than twice that is read whole. The tail holds the ID3v1 block and
// the APE and Lyrics3 footers in front of it.
constexpr int32_t HeadSize = 4096;
constexpr int32_t WholeUpTo = 2 * HeadSize;
constexpr int32_t TailSize = 512;

struct Held {
    const ID3_Tag* owner = nullptr;
    int handle = -1;
    int64_t length = -1;
    int32_t headCount = 0;
    int64_t tailFrom = 0;
    int32_t tailCount = 0;
    unsigned char head[WholeUpTo];
    unsigned char tail[TailSize];
};

thread_local Held held;

bool HeldFor(const ID3_Tag& tag)
{
    return held.owner == &tag && held.handle == tag.FileHandle && tag.FileHandle >= 0;
}

}  // namespace

namespace heldbytes {

void Take(const ID3_Tag& tag, int64_t length)
{
    held.owner = nullptr;
    if (tag.FileHandle < 0 || length < 0)
        return;
    const int32_t headWant = static_cast<int32_t>(length <= WholeUpTo ? length : HeadSize);
    if (crt::ReadAt(tag.FileHandle, held.head, headWant, 0) != headWant)
        return;
    const int64_t tailFrom = std::max<int64_t>(headWant, length - TailSize);
    const int32_t tailWant = static_cast<int32_t>(length - tailFrom);
    if (tailWant > 0 && crt::ReadAt(tag.FileHandle, held.tail, tailWant, tailFrom) != tailWant)
        return;
    held.owner = &tag;
    held.handle = tag.FileHandle;
    held.length = length;
    held.headCount = headWant;
    held.tailFrom = tailFrom;
    held.tailCount = tailWant;
}

void Forget(const ID3_Tag& tag)
{
    if (held.owner == &tag)
        held.owner = nullptr;
}

int64_t HeldLength(const ID3_Tag& tag)
{
    return HeldFor(tag) ? held.length : -1;
}

int32_t ReadAt(const ID3_Tag& tag, void* buffer, int32_t count, int64_t offset)
{
    if (HeldFor(tag) && offset >= 0 && count >= 0) {
        const int64_t n = offset >= held.length ? 0 : std::min<int64_t>(count, held.length - offset);
        if (offset + n <= held.headCount) {
            if (n > 0)
                std::memcpy(buffer, held.head + offset, static_cast<size_t>(n));
            return static_cast<int32_t>(n);
        }
        if (offset >= held.tailFrom && offset + n <= held.tailFrom + held.tailCount) {
            std::memcpy(buffer, held.tail + (offset - held.tailFrom), static_cast<size_t>(n));
            return static_cast<int32_t>(n);
        }
    }
    return crt::ReadAt(tag.FileHandle, buffer, count, offset);
}

}  // namespace heldbytes
