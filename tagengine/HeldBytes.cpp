/*
 * Take fills two buffers per tag object from the open handle, and ReadAt then copies out of
 * whichever one holds the whole requested range, or reads the file. Both lookups go through
 * HeldFor, which ignores a record that is invalid or was made on another handle.
 */
#include "HeldBytes.h"

#include "FileIO.h"
#include "ID3_Tag.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t HeadSize = HeldFileBytes::HeadSize;
constexpr int32_t WholeUpTo = HeldFileBytes::WholeUpTo;
constexpr int32_t TailSize = HeldFileBytes::TailSize;

const HeldFileBytes* HeldFor(const ID3_Tag& tag)
{
    const HeldFileBytes* held = tag.Held.get();
    // The number alone cannot identify an open, since the system reuses descriptors; that is why
    // CloseFile also calls Forget.
    return held && held->valid && held->handle == tag.FileHandle && tag.FileHandle >= 0 ? held : nullptr;
}

}  // namespace

namespace heldbytes {

void Take(ID3_Tag& tag, int64_t length)
{
    // Cleared before anything can fail, because the reads below overwrite the buffers while the
    // old counts still stand.
    if (tag.Held)
        tag.Held->valid = false;
    if (tag.FileHandle < 0 || length < 0)
        return;
    if (!tag.Held)
        tag.Held = std::make_unique<HeldFileBytes>();
    HeldFileBytes& held = *tag.Held;
    const int32_t headWant = static_cast<int32_t>(length <= WholeUpTo ? length : HeadSize);
    if (crt::ReadAt(tag.FileHandle, held.head, headWant, 0) != headWant)
        return;
    // Never starts inside the head: 5000 bytes give a head of 5000 and no tail, 10000 a head of
    // 4096 and a tail from 9488.
    const int64_t tailFrom = std::max<int64_t>(headWant, length - TailSize);
    const int32_t tailWant = static_cast<int32_t>(length - tailFrom);
    if (tailWant > 0 && crt::ReadAt(tag.FileHandle, held.tail, tailWant, tailFrom) != tailWant)
        return;
    held.valid = true;
    held.handle = tag.FileHandle;
    held.length = length;
    held.headCount = headWant;
    held.tailFrom = tailFrom;
    held.tailCount = tailWant;
}

void Forget(const ID3_Tag& tag)
{
    if (tag.Held)
        tag.Held->valid = false;
}

int64_t HeldLength(const ID3_Tag& tag)
{
    const HeldFileBytes* held = HeldFor(tag);
    return held ? held->length : -1;
}

int32_t ReadAt(const ID3_Tag& tag, void* buffer, int32_t count, int64_t offset)
{
    const HeldFileBytes* held = HeldFor(tag);
    if (held && offset >= 0 && count >= 0) {
        // With 10000 bytes held, 200 asked at 9900 become 100.
        const int64_t n = offset >= held->length ? 0 : std::min<int64_t>(count, held->length - offset);
        if (offset + n <= held->headCount) {
            if (n > 0)
                std::memcpy(buffer, held->head + offset, static_cast<size_t>(n));
            return static_cast<int32_t>(n);
        }
        // A range reaching into the gap between head and tail fails both tests and is read from
        // the file whole.
        if (offset >= held->tailFrom && offset + n <= held->tailFrom + held->tailCount) {
            std::memcpy(buffer, held->tail + (offset - held->tailFrom), static_cast<size_t>(n));
            return static_cast<int32_t>(n);
        }
    }
    return crt::ReadAt(tag.FileHandle, buffer, count, offset);
}

}  // namespace heldbytes
