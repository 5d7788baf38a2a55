// The tag object's life cycle, its file handle and length, the read-only
// dance around a write, and the file routines underneath where they do more
// than the POSIX call they wrap.
#include "FileIO.h"
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Audio stand-in: a byte pattern, so any overwritten byte shows.
Bytes Audio(size_t n)
{
    Bytes out(n);
    // Values run from 1 to 251 and then start over, so byte 250 holds 251 and byte 251 holds 1. No
    // byte is zero, which makes stray zero padding visible, and the period of 251 does not line up
    // with 128-byte tag blocks, so audio shifted by one block would not compare equal.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(i % 251 + 1);
    return out;
}

// Builds the 128-byte ID3v1 block expected on disk: the "TAG" marker, the title from offset 3,
// zeros, and 255 in the last byte, the genre. The copy has no bounds check, so titles must stay
// within the format's 30-byte title field; a longer one would spill into the fields behind it.
Bytes V1WithTitle(const std::string& title)
{
    Bytes block = B("TAG") + Zeros(125);
    std::memcpy(block.data() + 3, title.data(), title.size());
    block[127] = 255;
    return block;
}

// The mask drops the file type but keeps setuid, setgid and sticky beside the permission bits,
// which the 04455 case below relies on. A failed stat gives 0, the same as a file with no
// permissions.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// F_GETFD fails on a closed descriptor without disturbing an open one. Descriptor numbers are
// reused, so ask right after the close, before anything else is opened.
bool HandleIsOpen(int fd)
{
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

// GetV1Title hands over an array that the caller must free with delete[], which the unique_ptr
// does. The string returned is a copy made before that happens.
std::string Title(const ID3_Tag& tag)
{
    std::unique_ptr<char[]> text(tag.GetV1Title());
    return text.get();
}

}  // namespace

TEST(TagObject, NewObjectHasNoFileAndEmptyTags)
{
    ID3_Tag tag;
    EXPECT_STREQ(tag.FileName, "");
    EXPECT_FALSE(tag.IsOpen);
    EXPECT_EQ(tag.GetFileHandle(), -1);
    // A length of -1 means not measured yet, as distinct from the 0 that a failed open leaves
    // behind.
    EXPECT_EQ(tag.GetFileLength(), -1);
    EXPECT_EQ(tag.SyncOffset, -1);
    EXPECT_FALSE(tag.V1Present);
    EXPECT_FALSE(tag.V1Loaded);
    EXPECT_FALSE(tag.V2Present);
    // The block of a new object is already well formed, with marker and genre 255 in place, rather
    // than 128 zeros.
    EXPECT_EQ(Bytes(tag.V1Block, tag.V1Block + 128), V1WithTitle(""));
}

TEST(TagObject, OpenMeasuresTheFileAndCloseForgetsTheHandle)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(300));

    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    ASSERT_TRUE(tag.OpenRead());
    // The number has to be kept here, because after CloseFile the getter gives -1 and the
    // descriptor could no longer be checked.
    const int fd = tag.GetFileHandle();
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(tag.IsOpen);
    EXPECT_EQ(tag.GetFileLength(), 300);

    tag.CloseFile();
    EXPECT_EQ(tag.GetFileHandle(), -1);
    EXPECT_FALSE(tag.IsOpen);
    EXPECT_FALSE(HandleIsOpen(fd));
    tag.CloseFile();  // harmless when nothing is open
    EXPECT_EQ(tag.GetFileHandle(), -1);
    // The measured length outlives the handle; Reset is what sets it back to -1.
    EXPECT_EQ(tag.GetFileLength(), 300);
}

TEST(TagObject, FailedOpenEndsClosedWithLengthZero)
{
    ScratchDir dir;
    const std::string good = dir.File("good.mp3");
    WriteFile(good, Audio(300));
    const std::string missing = dir.File("missing.mp3");

    const struct {
        const char* what;
        std::string path;
        int cause;  // what the object records as the failure's errno
    } cases[] = {
        {"missing file", missing, ENOENT},
        {"folder", dir.Path(), EISDIR},
        {"empty name", "", ENOENT},
        {"name too long to keep", "/" + std::string(PATH_MAX, 'a'), ENAMETOOLONG},
        {"file in place of a folder", good + "/x.mp3", ENOTDIR},
    };
    // The empty and the overlong name must be told apart by errno: the latter has PATH_MAX + 1
    // characters and is too long to store, yet the failure reported is ENAMETOOLONG and not the
    // ENOENT of an empty name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both modes matter for the folder: POSIX lets a folder be opened for reading, so there
        // EISDIR has to come from a check made after the open, while for read-write the system
        // itself refuses.
        for (bool readWrite : {false, true}) {
            ID3_Tag tag;
            tag.SetFileName(good.c_str());
            ASSERT_TRUE(tag.OpenRead());
            const int earlier = tag.GetFileHandle();

            // A failed open still passes through closed: the earlier handle goes.
            tag.SetFileName(c.path.c_str());
            EXPECT_FALSE(readWrite ? tag.OpenReadWrite() : tag.OpenRead());
            EXPECT_EQ(tag.GetFileHandle(), -1);
            EXPECT_FALSE(tag.IsOpen);
            // Neither the 300 of the earlier open nor the initial -1 may remain.
            EXPECT_EQ(tag.GetFileLength(), 0);
            EXPECT_FALSE(HandleIsOpen(earlier));
            EXPECT_EQ(tag.GetFailureErrno(), c.cause);
            EXPECT_STREQ(tag.GetFailureText(), std::strerror(c.cause));
        }
    }
    // Opening read-write must not create the file.
    EXPECT_FALSE(PathExists(missing));
}

TEST(TagObject, OpenReadAfterReadWriteReopensForReadingOnly)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(300));

    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    ASSERT_TRUE(tag.OpenReadWrite());
    // The handle from OpenReadWrite could serve reads too, but OpenRead must not keep it; the
    // failing write below proves the new one is read-only.
    ASSERT_TRUE(tag.OpenRead());
    const unsigned char byte = 0;
    EXPECT_EQ(crt::Write(tag.GetFileHandle(), &byte, 1), -1);
    EXPECT_EQ(ReadFile(path), Audio(300));
}

TEST(TagObject, ResetClosesAndEmptiesButKeepsTheFileName)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(300) + V1WithTitle("Song"));

    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    ASSERT_TRUE(tag.ReadV1());
    ASSERT_TRUE(tag.V1Loaded);
    const int fd = tag.GetFileHandle();
    // Set by hand to a value other than -1, so that the reset to -1 can be seen.
    tag.SyncOffset = 40;

    tag.Reset();
    EXPECT_EQ(tag.GetFileHandle(), -1);
    EXPECT_FALSE(HandleIsOpen(fd));
    EXPECT_EQ(tag.GetFileLength(), -1);
    EXPECT_EQ(tag.SyncOffset, -1);
    EXPECT_FALSE(tag.V1Loaded);
    EXPECT_EQ(Title(tag), "");
    EXPECT_EQ(std::string(tag.FileName), path);

    // The kept name lets ReadV1 open the file again by itself. The length is then 300 audio bytes
    // plus the 128-byte tag.
    ASSERT_TRUE(tag.ReadV1());
    EXPECT_EQ(Title(tag), "Song");
    EXPECT_EQ(tag.GetFileLength(), 428);
}

TEST(TagObject, ClearTagsLeavesTheFileAndItsFiguresAlone)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(300) + V1WithTitle("Song"));

    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    ASSERT_TRUE(tag.ReadV1());
    const int fd = tag.GetFileHandle();
    tag.SyncOffset = 40;

    // Unlike Reset, this drops only the tag data: handle, length, SyncOffset and name all stay.
    tag.ClearTags();
    EXPECT_EQ(tag.GetFileHandle(), fd);
    EXPECT_TRUE(HandleIsOpen(fd));
    EXPECT_EQ(tag.GetFileLength(), 428);
    EXPECT_EQ(tag.SyncOffset, 40);
    EXPECT_EQ(std::string(tag.FileName), path);
    EXPECT_FALSE(tag.V1Loaded);
    EXPECT_EQ(Title(tag), "");
}

TEST(TagObject, NewFileNameTakesEffectOnlyOnceTheHandleCloses)
{
    ScratchDir dir;
    const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
    WriteFile(a, Audio(300) + V1WithTitle("From A"));
    WriteFile(b, Audio(200) + V1WithTitle("From B"));

    ID3_Tag tag;
    tag.SetFileName(a.c_str());
    ASSERT_TRUE(tag.ReadV1());
    tag.SetFileName(b.c_str());
    // ReadV1 uses a handle that is already open, so it still reads the first file although
    // FileName names the second.
    ASSERT_TRUE(tag.ReadV1());
    EXPECT_EQ(Title(tag), "From A");

    tag.CloseFile();
    ASSERT_TRUE(tag.ReadV1());
    EXPECT_EQ(Title(tag), "From B");
}

TEST(TagObject, EveryPathTheSystemOpensFitsAndALongerOneIsDroppedWhole)
{
    // Folders of long names down to a file whose path takes the last byte
    // the system allows (PATH_MAX counts the NUL).
    ScratchDir dir;
    std::string longest = dir.Path();
    const std::string folder(200, 'd');
    // Each pass adds 201 characters. With a PATH_MAX of 4096 the loop ends at 3873 to 4073
    // characters, which leaves 21 to 221 for the file name with its ".mp3": never empty, and below
    // the usual limit of 255 for one name.
    while (longest.size() + 1 + folder.size() + 1 + 20 < PATH_MAX - 1) {
        longest += "/" + folder;
        ASSERT_EQ(::mkdir(longest.c_str(), 0700), 0) << std::strerror(errno);
    }
    longest += "/";
    longest += std::string(PATH_MAX - 1 - longest.size() - 4, 'n') + ".mp3";
    ASSERT_EQ(longest.size(), static_cast<size_t>(PATH_MAX - 1));
    WriteFile(longest, Audio(300));
    ASSERT_EQ(ReadFile(longest), Audio(300));

    ID3_Tag tag;
    tag.SetFileName(longest.c_str());
    EXPECT_EQ(std::string(tag.FileName), longest);
    EXPECT_TRUE(tag.OpenRead());
    tag.CloseFile();
    // Writing goes through the full-length path as well, and appends 128 bytes since the file has
    // no tag yet.
    tag.SetV1Title("Deep");
    EXPECT_TRUE(tag.WriteV1());
    EXPECT_EQ(ReadFile(longest).size(), 300u + 128u);

    // One byte more does not fit: the path is dropped, never shortened to
    // the existing file its first bytes name.
    const Bytes before = ReadFile(longest);
    tag.SetFileName((longest + "x").c_str());
    EXPECT_STREQ(tag.FileName, "");
    EXPECT_FALSE(tag.OpenRead());
    EXPECT_FALSE(tag.OpenReadWrite());
    EXPECT_FALSE(tag.WriteV1());
    EXPECT_EQ(ReadFile(longest), before);
}

TEST(TagObject, RefreshFileLengthKeepsTheOpenState)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(100));

    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    // With no handle open the length is still measured, and no handle is left behind.
    tag.RefreshFileLength();
    EXPECT_EQ(tag.GetFileLength(), 100);
    EXPECT_EQ(tag.GetFileHandle(), -1);

    ASSERT_TRUE(tag.OpenRead());
    const int fd = tag.GetFileHandle();
    WriteFile(path, Audio(150));
    tag.RefreshFileLength();
    EXPECT_EQ(tag.GetFileLength(), 150);
    EXPECT_EQ(tag.GetFileHandle(), fd);
    EXPECT_TRUE(HandleIsOpen(fd));

    // Closes the handle first, so that the new name is the one measured.
    tag.Reset();
    tag.SetFileName(dir.File("missing.mp3").c_str());
    tag.RefreshFileLength();
    EXPECT_EQ(tag.GetFileLength(), 0);
    EXPECT_EQ(tag.GetFileHandle(), -1);
}

TEST(TagObject, ReadOnlyIsLiftedAndPutBackExactly)
{
    // Only the owner's write bit, 0200, is added: 0444 becomes 0644, and 04455 becomes 04655 with
    // setuid kept. The saved value is the full old mode, or -1 when the owner could already write
    // and there is nothing to put back.
    const struct {
        mode_t mode;
        int32_t saved;     // what ClearReadOnly returns
        mode_t whileOpen;  // the mode between the two calls
    } cases[] = {
        {0444, 0444, 0644},    {0400, 0400, 0600}, {0550, 0550, 0750},
        {04455, 04455, 04655}, {0644, -1, 0644},  // writable files are not touched at all
        {0600, -1, 0600},      {0200, -1, 0200},
    };
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(10));
    for (const auto& c : cases) {
        // The trace prints the mode in decimal, so 0444 shows up as 292.
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        ID3_Tag tag;
        tag.SetFileName(path.c_str());
        const int32_t saved = tag.ClearReadOnly();
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(ModeOf(path), c.whileOpen);
        tag.RestoreAttributes(saved);
        EXPECT_EQ(ModeOf(path), c.mode);
    }

    ID3_Tag tag;
    tag.SetFileName(dir.File("missing.mp3").c_str());
    EXPECT_EQ(tag.ClearReadOnly(), -1);
    // The -1 from ClearReadOnly can be passed on unchecked; it means nothing to restore.
    tag.RestoreAttributes(-1);
}

TEST(TagObject, ReadOnlyFileIsWrittenAndReadOnlyAgain)
{
    // Tests may run as root, which writes read-only files anyway: what shows
    // here is that the mode comes back as it was, and that the write happened.
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(300));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    tag.SetV1Title("Written");
    ASSERT_TRUE(tag.WriteV1());
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_EQ(ReadFile(path), Audio(300) + V1WithTitle("Written"));

    // Drops the tag and handle left from writing, so DeleteV1 has to start from the file itself,
    // which is read-only again.
    tag.Reset();
    ASSERT_TRUE(tag.DeleteV1());
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_EQ(ReadFile(path), Audio(300));
}

TEST(TagObject, DestroyingTheObjectClosesItsFile)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(300));

    auto tag = std::make_unique<ID3_Tag>();
    tag->SetFileName(path.c_str());
    ASSERT_TRUE(tag->OpenRead());
    const int fd = tag->GetFileHandle();
    ASSERT_TRUE(HandleIsOpen(fd));
    tag.reset();
    EXPECT_FALSE(HandleIsOpen(fd));
}

TEST(TagObject, FileOfTwoGibibytesOrMoreIsNotOpened)
{
    ScratchDir dir;
    const std::string path = dir.File("big.mp3");
    // truncate does not create files, so an empty one must exist first.
    WriteFile(path, {});
    // Sparse files: no data blocks are written.
    if (::truncate(path.c_str(), INT64_C(0x7fffffff)) != 0)
        GTEST_SKIP() << "no sparse files here";

    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    // 0x7fffffff is 2147483647, the largest length a signed 32-bit integer holds. One byte more,
    // below, must be refused instead of wrapping to a negative length.
    ASSERT_TRUE(tag.OpenRead());
    EXPECT_EQ(tag.GetFileLength(), INT32_MAX);
    tag.CloseFile();

    ASSERT_EQ(::truncate(path.c_str(), INT64_C(0x80000000)), 0);
    EXPECT_FALSE(tag.OpenRead());
    EXPECT_EQ(tag.GetFileLength(), 0);
    EXPECT_STREQ(tag.GetFailureText(), "File too large");
    EXPECT_FALSE(tag.ReadV1());
    // Wipes the failure recorded by the opens above, so the EFBIG checked next can only come from
    // WriteV1.
    tag.ClearFailure();
    EXPECT_FALSE(tag.WriteV1());
    EXPECT_EQ(tag.GetFailureErrno(), EFBIG);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, INT64_C(0x80000000));
}

// ---------------------------------------------------------------- file routines

TEST(FileIO, OpenTakesOnlyExistingRegularFiles)
{
    ScratchDir dir;
    const std::string regular = dir.File("a.mp3");
    WriteFile(regular, Audio(10));
    // A plain read-only open of a pipe waits until a writer appears, and there is none here, so a
    // blocking open would hang the test.
    const std::string fifo = dir.File("pipe.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string missing = dir.File("missing.mp3");

    const struct {
        const char* what;
        std::string path;
        bool opens;
    } cases[] = {
        {"regular file", regular, true},
        {"folder", dir.Path(), false},
        {"named pipe (must not hang)", fifo, false},
        {"missing file", missing, false},
    };
    for (const auto& c : cases) {
        for (crt::OpenMode mode : {crt::ReadOnly, crt::ReadWrite}) {
            SCOPED_TRACE(std::string(c.what) + (mode == crt::ReadOnly ? " read" : " read-write"));
            const int fd = crt::Open(c.path.c_str(), mode);
            EXPECT_EQ(fd >= 0, c.opens);
            if (fd >= 0) {
                // The handle blocks normally again: reads see the data.
                EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
                crt::Close(fd);
            }
        }
    }
    EXPECT_FALSE(PathExists(missing));
}

TEST(FileIO, OpenGivesTheLengthOfTheFileItOpened)
{
    ScratchDir dir;
    const std::string regular = dir.File("a.mp3");
    WriteFile(regular, Audio(1234));
    for (crt::OpenMode mode : {crt::ReadOnly, crt::ReadWrite}) {
        SCOPED_TRACE(mode == crt::ReadOnly ? "read" : "read-write");
        // Starts at a value no file can have, so the check fails if Open leaves it unset.
        int64_t length = -1;
        const int fd = crt::Open(regular.c_str(), mode, &length);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(length, 1234);
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        // The write shows that the handle has the requested access: one byte goes through
        // read-write, none read-only.
        EXPECT_EQ(crt::Write(fd, "x", 1), mode == crt::ReadWrite ? 1 : -1);
        crt::Close(fd);
        EXPECT_EQ(crt::Open(dir.Path().c_str(), mode, &length), -1);
    }
}

TEST(FileIO, RenameNoReplaceNeverReplacesATarget)
{
    ScratchDir dir;
    const std::string from = dir.File("from.mp3"), taken = dir.File("taken.mp3"), vacant = dir.File("vacant.mp3");
    WriteFile(from, B("from"));
    WriteFile(taken, B("taken"));

    // POSIX rename would silently replace the target here; this call must fail and leave both
    // files as they were.
    EXPECT_EQ(crt::RenameNoReplace(from.c_str(), taken.c_str()), -1);
    EXPECT_EQ(ReadFile(from), B("from"));
    EXPECT_EQ(ReadFile(taken), B("taken"));

    EXPECT_EQ(crt::RenameNoReplace(from.c_str(), vacant.c_str()), 0);
    EXPECT_FALSE(PathExists(from));
    EXPECT_EQ(ReadFile(vacant), B("from"));
}
