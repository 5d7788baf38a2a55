// The positioned reads and writes and the in-kernel copy behind the tag
// engine's reads and whole-file rewrites.
#include "FileIO.h"
#include "FileReplace.h"
#include "ReplaceFaults.h"
#include "TestFiles.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Makes test bytes that show a block copied from the wrong place. The product alone repeats every
// 256 bytes, so a shift by 4096 would go unseen; the quotient adds one for each 4093 bytes. Byte 0
// is 0, while byte 4096 is 1.
Bytes Pattern(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>((i * 7919 + i / 4093) & 0xFF);
    return out;
}

TEST(FileCopy, PositionedReadsAndWritesLeaveThePositionAlone)
{
    ScratchDir dir;
    const std::string path = dir.File("f.bin");
    const Bytes original = Pattern(100);
    WriteFile(path, original);
    const int fd = crt::Open(path.c_str(), crt::ReadWrite);
    ASSERT_GE(fd, 0);
    // Sets a position away from zero, so the Tell at the end can show that neither ReadAt nor
    // WriteAt moved it.
    ASSERT_EQ(crt::Seek(fd, 5, crt::FromStart), 5);
    unsigned char buffer[20];
    // Only ten bytes lie between offset 90 and the end at 100: a short count, not an error.
    EXPECT_EQ(crt::ReadAt(fd, buffer, 20, 90), 10);  // short at the end of the file
    EXPECT_EQ(Bytes(buffer, buffer + 10), Bytes(original.begin() + 90, original.end()));
    EXPECT_EQ(crt::WriteAt(fd, "abc", 3, 0), 3);
    // A negative offset is refused with -1.
    EXPECT_EQ(crt::ReadAt(fd, buffer, 3, -1), -1);
    EXPECT_EQ(crt::Tell(fd), 5);
    crt::Close(fd);
    EXPECT_EQ(ReadFile(path), B("abc") + Bytes(original.begin() + 3, original.end()));
}

TEST(FileCopy, CopyRestTakesEverythingFromTheOffsetOrNothing)
{
    ScratchDir dir;
    const std::string path = dir.File("song.mp3");
    // Larger than one buffer of the plain copy, so no single call hides a cut.
    const Bytes original = Pattern(3 * 1024 * 1024 + 17);
    WriteFile(path, original);
    const int fd = crt::Open(path.c_str(), crt::ReadOnly);
    ASSERT_GE(fd, 0);
    {
        crt::FileReplacement copy;
        ASSERT_TRUE(copy.Begin(path.c_str()));
        ASSERT_EQ(copy.Write("NEW", 3), 3);
        // CopyRest returns the number of bytes copied: 3145745 - 1000 = 3144745.
        EXPECT_EQ(copy.CopyRest(fd, 1000), static_cast<int64_t>(original.size() - 1000));
        ASSERT_TRUE(copy.Commit());
    }
    EXPECT_EQ(ReadFile(path), B("NEW") + Bytes(original.begin() + 1000, original.end()));

    // fd was opened before the commit and still refers to the old file, while the path now names
    // the new one. The failed copy below must leave that new file as it is.
    crt::FileReplacement failing;
    std::string temp;
    {
        // The fault lasts for this block alone. Begin still succeeds under it, so the temporary
        // file exists when the copy fails.
        const FailingStep fail(crt::ReplaceStep::WriteTemp, ENOSPC);
        ASSERT_TRUE(failing.Begin(path.c_str()));
        // Kept now, so that the check after Discard still has the name to look for.
        temp = failing.TempPath();
        EXPECT_EQ(failing.CopyRest(fd, 0), -1);
    }
    failing.Discard();
    EXPECT_FALSE(PathExists(temp));
    EXPECT_EQ(ReadFile(path), B("NEW") + Bytes(original.begin() + 1000, original.end()));
    crt::Close(fd);
}

// The directory being read has a descriptor of its own, which is counted too. It adds the same to
// every call, so two results can be compared.
size_t OpenDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The replaced file is held across the rename and let go of later; a commit
// must neither keep it open for good nor lose the new content meanwhile.
TEST(FileCopy, ACommitLetsGoOfTheReplacedFile)
{
    ScratchDir dir;
    const std::string path = dir.File("song.mp3");
    const Bytes original = Pattern(256 * 1024);
    WriteFile(path, original);
    // Earlier commits may still hold files; without this wait they could raise the starting count
    // and hide a leak.
    crt::WaitForReleases();
    const size_t before = OpenDescriptors();
    for (const bool renameFails : {false, true}) {
        SCOPED_TRACE(renameFails ? "refused rename" : "rename");
        std::optional<FailingStep> fail;
        if (renameFails)
            fail.emplace(crt::ReplaceStep::Rename, ENOSPC);
        const int fd = crt::Open(path.c_str(), crt::ReadOnly);
        ASSERT_GE(fd, 0);
        // Read before the replacement starts. The second round finds the result of the first, so a
        // refused rename must leave "NEW" and the rest in place.
        const Bytes expected = renameFails ? ReadFile(path) : B("NEW") + Bytes(original.begin() + 10, original.end());
        {
            crt::FileReplacement copy;
            ASSERT_TRUE(copy.Begin(path.c_str()));
            ASSERT_EQ(copy.Write("NEW", 3), 3);
            ASSERT_GE(copy.CopyRest(fd, 10), 0);
            // The test's own descriptor is closed before the commit, so it can't add to the count
            // taken below.
            crt::Close(fd);
            EXPECT_EQ(copy.Commit(), !renameFails);
        }
        fail.reset();
        EXPECT_EQ(ReadFile(path), expected);
        crt::WaitForReleases();
        // Checked after both outcomes: a refused rename must let go of its descriptors as well.
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

}  // namespace
