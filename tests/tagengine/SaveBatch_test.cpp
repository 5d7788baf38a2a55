// Writes of many files gathered in one batch of the file layer: nothing
// changes before the batch commits, everything after; a file that cannot be
// changed is named and left whole; a batch killed at any point leaves every
// file old or new, whole.
#include "FileReplace.h"
#include "ID3_Tag.h"
#include "ReplaceFaults.h"
#include "TagSlots.h"
#include "TestFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

Bytes Syncsafe(uint32_t v)
{
    return B({int((v >> 21) & 0x7F), int((v >> 14) & 0x7F), int((v >> 7) & 0x7F), int(v & 0x7F)});
}

Bytes Tagged(const std::string& title, size_t audio)
{
    const auto n = static_cast<uint32_t>(title.size() + 1);
    Bytes frame = B("TIT2") + B({int(n >> 24), int((n >> 16) & 0xFF), int((n >> 8) & 0xFF), int(n & 0xFF)}) +
                  B({0, 0, 0}) + B(title);
    Bytes area = B("ID3") + B({3, 0, 0}) + Syncsafe(2048 - 10) + frame;
    area.resize(2048, 0);
    return area + MarkedAudio(audio);
}

const std::string Grown(3000, 'g');  // more than the 2,048-byte area holds
constexpr size_t AudioSize = 60 * 1024;

std::string FileName(int i)
{
    return "song" + std::to_string(1000 + i) + ".mp3";
}

void MakeFiles(const ScratchDir& dir, int count)
{
    for (int i = 0; i < count; ++i)
        WriteFile(dir.File(FileName(i)), Tagged("Old " + std::to_string(i), AudioSize));
}

// The growing title written into every file through one batch.
bool WriteAll(const ScratchDir& dir, int count, crt::ReplaceBatch& batch)
{
    ID3_Tag tag;
    tag.Batch = &batch;
    for (int i = 0; i < count; ++i) {
        tag.Reset();
        tag.SetFileName(dir.File(FileName(i)).c_str());
        if (!tag.ReadV2())
            return false;
        tag.SetV2Title(Grown.c_str());
        if (!tag.WriteV2())
            return false;
    }
    return true;
}

// The file is the old one byte for byte, or the new one whole: the grown
// title and the same audio after it.
bool OldOrNew(const std::string& path, int i)
{
    const Bytes file = ReadFile(path);
    if (file == Tagged("Old " + std::to_string(i), AudioSize))
        return true;
    return file.size() > AudioSize && TitleOf(path) == Grown &&
           Bytes(file.end() - static_cast<long>(AudioSize), file.end()) == MarkedAudio(AudioSize);
}

TEST(SaveBatch, NothingChangesBeforeTheCommitAndEverythingAfter)
{
    ScratchDir dir;
    constexpr int Count = 30;
    MakeFiles(dir, Count);
    // One file hard-linked: it keeps its inode through the batch too.
    const std::string alias = dir.File("alias.mp3");
    ASSERT_EQ(::link(dir.File(FileName(3)).c_str(), alias.c_str()), 0);
    struct stat before;
    ASSERT_EQ(::stat(alias.c_str(), &before), 0);
    {
        crt::ReplaceBatch batch;
        ASSERT_TRUE(WriteAll(dir, Count, batch));
        // An in-place write in the same batch: its flush waits for the commit.
        ID3_Tag tag;
        tag.Batch = &batch;
        tag.SetFileName(dir.File(FileName(0)).c_str());
        tag.SetV1Title("Block");
        for (int i = 1; i < Count; ++i)
            EXPECT_EQ(ReadFile(dir.File(FileName(i))), Tagged("Old " + std::to_string(i), AudioSize)) << i;
        // A second write of a file whose copy waits puts that copy in place
        // first, so the block goes onto the new file.
        ASSERT_TRUE(tag.WriteV1());
        EXPECT_EQ(TitleOf(dir.File(FileName(0))), Grown);
        ASSERT_TRUE(batch.Commit());
        EXPECT_TRUE(batch.Failures().empty());
    }
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TitleOf(dir.File(FileName(i))), Grown);
        const Bytes file = ReadFile(dir.File(FileName(i)));
        const size_t tail = AudioSize + (i == 0 ? 128 : 0);
        EXPECT_EQ(Bytes(file.end() - static_cast<long>(tail), file.end() - static_cast<long>(tail - AudioSize)),
                  MarkedAudio(AudioSize));
    }
    struct stat after;
    ASSERT_EQ(::stat(alias.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(alias), ReadFile(dir.File(FileName(3))));
    EXPECT_EQ(Names(dir.Path()).size(), size_t(Count) + 1) << "no temporary file left";
}

TEST(SaveBatch, AFileThatCannotBeReplacedIsNamedAndStaysWhole)
{
    ScratchDir dir;
    constexpr int Count = 6;
    MakeFiles(dir, Count);
    crt::ReplaceBatch batch;
    ASSERT_TRUE(WriteAll(dir, Count, batch));
    bool committed;
    {
        const FailingStep fail(crt::ReplaceStep::Rename, EXDEV, 3);
        committed = batch.Commit();
    }
    EXPECT_FALSE(committed);
    ASSERT_EQ(batch.Failures().size(), 1u);
    EXPECT_EQ(batch.Failures()[0].path, dir.File(FileName(2)));
    EXPECT_EQ(batch.Failures()[0].error, EXDEV);
    EXPECT_EQ(batch.Replaced().size(), size_t(Count - 1));
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ(TitleOf(dir.File(FileName(i))), i == 2 ? "Old 2" : Grown) << i;
    EXPECT_EQ(ReadFile(dir.File(FileName(2))), Tagged("Old 2", AudioSize));
    EXPECT_EQ(Names(dir.Path()).size(), size_t(Count));
}

// A growing batch of 200 files killed at random points: every file is old
// or new, whole, whatever the moment.
TEST(SaveBatch, KilledAtAnyPointEveryFileIsOldOrNewWhole)
{
    constexpr int Count = 200;
    // How long a whole batch takes here, to spread the kills over it.
    double seconds = 0;
    {
        ScratchDir dir;
        MakeFiles(dir, Count);
        const auto start = std::chrono::steady_clock::now();
        crt::ReplaceBatch batch;
        ASSERT_TRUE(WriteAll(dir, Count, batch));
        ASSERT_TRUE(batch.Commit());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::mt19937 random(20251231);
    std::uniform_real_distribution<double> when(0.0, seconds * 1.1);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ScratchDir dir;
        MakeFiles(dir, Count);
        crt::WaitForReleases();
        const pid_t pid = ::fork();
        if (pid == 0) {
            crt::ReplaceBatch batch;
            const bool ok = WriteAll(dir, Count, batch) && batch.Commit();
            ::_exit(ok ? 0 : 1);
        }
        ::usleep(static_cast<useconds_t>(when(random) * 1e6));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        int changed = 0;
        for (int i = 0; i < Count; ++i) {
            const std::string path = dir.File(FileName(i));
            EXPECT_TRUE(OldOrNew(path, i)) << path;
            changed += TitleOf(path) == Grown;
        }
        // Killed between naming a copy and its rename, one hidden copy may
        // be left; never more, and never in the list's view (hidden).
        const std::vector<std::string> names = Names(dir.Path());
        EXPECT_LE(names.size(), size_t(Count) + 1);
        for (const std::string& name : names)
            EXPECT_TRUE(name.rfind("song", 0) == 0 || name.rfind(".quillin-", 0) == 0) << name;
        std::printf("    round %d: killed %s, %d of %d files new\n", round,
                    WIFSIGNALED(status) ? "during the batch" : "after it", changed, Count);
    }
}

}  // namespace
