// The bytes of a file's head and tail, read once when a tag object reads
// its tags, for the reads that follow on the same handle.
//
// A list row reads the ID3v1 block and the end blocks from the file's last
// bytes, the ID3v2 tag and the first audio frame from its first ones: one
// read of each end (one of the whole file when it is small) serves them
// all, where separate reads would cost a system call each.
//
// ReadTags reads them afresh each time; the reads that come after it on the
// same handle (the tags' own, the first-frame search) take their bytes from
// what it read, as if made at that moment. Closing the handle forgets them,
// as every write reopens the file; a read of bytes outside them goes to the
// file. Each tag object holds its own (ID3_Tag::Held).
#ifndef QUILLIN_HELDBYTES_H
#define QUILLIN_HELDBYTES_H

#include <cstdint>

class ID3_Tag;

// The head is the bytes ReadV2Header asks for first (a tag without
// pictures and the audio's start mostly lie within them); a file not
// longer than twice that is read whole. The tail holds the ID3v1 block and
// the APE and Lyrics3 footers in front of it.
struct HeldFileBytes {
    static constexpr int32_t HeadSize = 4096;
    static constexpr int32_t WholeUpTo = 2 * HeadSize;
    static constexpr int32_t TailSize = 512;

    bool valid = false;
    int handle = -1;
    int64_t length = -1;
    int32_t headCount = 0;
    int64_t tailFrom = 0;
    int32_t tailCount = 0;
    unsigned char head[WholeUpTo];
    unsigned char tail[TailSize];
};

namespace heldbytes {

// Reads the head and the tail of the file behind the tag's open handle,
// `length` bytes long now.
void Take(ID3_Tag& tag, int64_t length);
// Forgets the bytes held for this object, if any.
void Forget(const ID3_Tag& tag);
// The file's length when its bytes were taken on this object's current
// handle, or -1 when none are held for it.
int64_t HeldLength(const ID3_Tag& tag);
// As crt::ReadAt on the tag's handle: from the held bytes when they hold
// the whole range (cut at the held length, as a read is at the end of the
// file), else from the file.
int32_t ReadAt(const ID3_Tag& tag, void* buffer, int32_t count, int64_t offset);

}  // namespace heldbytes

// The tag reads ReadTags makes, taking the held bytes where there are.
namespace tagread {

bool V1Block(ID3_Tag& tag);   // ReadV1
bool V2Header(ID3_Tag& tag);  // ReadV2Header

}  // namespace tagread

#endif
