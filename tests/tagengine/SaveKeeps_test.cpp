// What a save leaves of the file besides its tag: extended attributes, ACLs,
// mode and owner, hard links, symbolic links, the audio; and what it leaves
// when it fails (a full disk, a kill half way, another program that changed
// the file since it was read): the file as it was and nothing beside it.
#include "FileReplace.h"
#include "ID3_Tag.h"
#include "ReplaceFaults.h"
#include "TagSlots.h"
#include "TestFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- tag bytes

Bytes Syncsafe(uint32_t v)
{
    // Four bytes of seven bits, high bit clear, highest first. A 2,048-byte area passes 2038 and
    // gets 0, 0, 15, 118, since 15 * 128 + 118 = 2038.
    return B({int((v >> 21) & 0x7F), int((v >> 14) & 0x7F), int((v >> 7) & 0x7F), int(v & 0x7F)});
}

// The size written is that of the body alone, without the ten header bytes, and uses all eight
// bits of each byte, unlike the area's size. A body of 5,001 bytes gives 0, 0, 19, 137.
Bytes Frame(const std::string& id, const Bytes& body)
{
    const auto n = static_cast<uint32_t>(body.size());
    return B(id) + B({int(n >> 24), int((n >> 16) & 0xFF), int((n >> 8) & 0xFF), int(n & 0xFF)}) + B({0, 0}) + body;
}

Bytes TextFrame(const std::string& id, const std::string& text)
{
    // The leading zero is the text encoding byte (Latin-1), so it counts towards the body. "Old"
    // makes a body of 4 bytes and a frame of 14.
    return Frame(id, B({0}) + B(text));
}

// `area` is the whole length, ten-byte header included, while the size field leaves the header
// out. It must be at least 10, or the unsigned subtraction wraps.
Bytes Area(const Bytes& frames, size_t area)
{
    Bytes out = B("ID3") + B({3, 0, 0}) + Syncsafe(static_cast<uint32_t>(area - 10)) + frames;
    // The zeros are the tag's padding. A resize also cuts, so the frames must fit: the 900-letter
    // title takes 10 + 10 + 901 = 921 bytes of its 1,000.
    out.resize(area, 0);
    return out;
}

// 20,452 bytes of audio: with a 128-byte block to come, the grid's first
// area is 1,948 bytes, larger than the off-grid area of 1,000 other programs
// leave, so writing into that area is the area rule's own choice.
constexpr size_t AudioSize = 20452;

// ---------------------------------------------------------------- file system

struct FileState {
    ino_t inode = 0;
    nlink_t links = 0;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Follows symbolic links, so it describes the target. A failed stat leaves the zeros of a fresh
// FileState instead of reporting an error.
FileState StateOf(const std::string& path)
{
    struct stat st;
    FileState s;
    if (::stat(path.c_str(), &st) == 0)
        s = {st.st_ino, st.st_nlink, st.st_mode & 07777, st.st_uid, st.st_gid};
    return s;
}

bool RunShell(const std::string& command)
{
    // True only when the shell itself ends with 0. A program that is not installed gives a
    // non-zero status, which is how the tests find out that a tool is missing and skip.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// ---------------------------------------------------------------- the save paths

enum class Save { InPlace, InPlaceOffGrid, Growing, DeleteTag, V1Save };

// These texts become part of the parameterised test names, where googletest takes letters, digits
// and underscores only.
const char* NameOf(Save s)
{
    switch (s) {
    case Save::InPlace: return "InPlace";
    case Save::InPlaceOffGrid: return "InPlaceOffGrid";
    case Save::Growing: return "Growing";
    case Save::DeleteTag: return "DeleteTag";
    case Save::V1Save: return "V1Save";
    }
    return "";
}

// One text frame with this title takes 10 + 5,001 bytes, so it cannot fit a 2,048-byte area and
// the save has to make a larger one.
const std::string LongTitle(5000, 'g');

// The file each save starts from: a tag of 2,048 bytes, or the off-grid
// area of 1,000 holding a long title that the save shortens.
Bytes Original(Save s)
{
    if (s == Save::InPlaceOffGrid)
        return Area(TextFrame("TIT2", std::string(900, 'o')), 1000) + MarkedAudio(AudioSize);
    return Area(TextFrame("TIT2", "Old") + TextFrame("TPE1", "Band"), 2048) + MarkedAudio(AudioSize);
}

// Must agree with the sizes in Original: ExpectSaved uses this as the offset where the audio
// starts.
size_t OriginalArea(Save s)
{
    return s == Save::InPlaceOffGrid ? 1000 : 2048;
}

// Runs one save the way the editor does (a fresh object, read, set, write)
// and gives its result and, when it failed, why.
bool RunSave(Save s, const std::string& path, std::string* why)
{
    // The object is local to the call, so nothing it learned about the file carries over to the
    // next save.
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    bool ok = false;
    switch (s) {
    case Save::InPlace:
    // The comma operator drops whatever the setter gives and makes the write's result the value. A
    // failed read stops at the &&, so nothing is written and the read's failure is what gets
    // reported.
    case Save::InPlaceOffGrid: ok = tag.ReadV2() && (tag.SetV2Title("New"), tag.WriteV2()); break;
    case Save::Growing: ok = tag.ReadV2() && (tag.SetV2Title(LongTitle.c_str()), tag.WriteV2()); break;
    case Save::DeleteTag: ok = tag.ReadV2() && tag.DeleteV2(); break;
    // The files from Original end in audio with no 128-byte block, so ReadV1 has to succeed on a
    // file without one for this save to reach its write.
    case Save::V1Save: ok = tag.ReadV1() && (tag.SetV1Title("New v1"), tag.WriteV1()); break;
    }
    // Filled after a success too, so the result decides, not the text. Callers with no use for the
    // text pass null.
    if (why)
        *why = tag.GetFailureText();
    return ok;
}

// Whether the file holds what the save should have made of `original`.
void ExpectSaved(Save s, const std::string& path, const Bytes& original)
{
    const Bytes file = ReadFile(path);
    const Bytes audio = Slice(original, OriginalArea(s));
    switch (s) {
    case Save::InPlace:
    case Save::InPlaceOffGrid:
        // An equal length shows that the new title went into the old area: 1,000 + 20,452 bytes
        // before and after in the off-grid case.
        EXPECT_EQ(file.size(), original.size()) << "written in place";
        EXPECT_EQ(TitleOf(path), "New");
        EXPECT_EQ(Slice(file, OriginalArea(s)), audio);
        break;
    case Save::Growing:
        EXPECT_EQ(TitleOf(path), LongTitle);
        // Measured from the end, because the size of the grown area is not fixed here; the audio
        // has to be the last thing in the file.
        EXPECT_EQ(Slice(file, file.size() - audio.size()), audio);
        break;
    case Save::DeleteTag: EXPECT_EQ(file, audio); break;
    case Save::V1Save: {
        // The expected ID3v1 block: marker, title from offset 3, zeros, and in the last byte the
        // genre, 255 for none. It is appended, so the bytes before it must equal the whole
        // original, ID3v2 area included.
        Bytes block = B("TAG") + B("New v1");
        block.resize(128, 0);
        block[127] = 255;
        EXPECT_EQ(file, original + block);
        break;
    }
    }
}

// ---------------------------------------------------------------- the table

enum class Kind { Plain, Xattrs, Acl, HardLink, Symlink, ReadOnlyFolder };

const char* NameOf(Kind k)
{
    switch (k) {
    case Kind::Plain: return "Plain";
    case Kind::Xattrs: return "Xattrs";
    case Kind::Acl: return "Acl";
    case Kind::HardLink: return "HardLink";
    case Kind::Symlink: return "Symlink";
    case Kind::ReadOnlyFolder: return "ReadOnlyFolder";
    }
    return "";
}

struct KeepCase {
    Kind kind;
    Save save;
};

// googletest finds this by argument-dependent lookup, so it has to stay in KeepCase's namespace.
// Without it a failing case is printed as raw bytes.
void PrintTo(const KeepCase& c, std::ostream* os)
{
    *os << NameOf(c.kind) << "/" << NameOf(c.save);
}

class SaveKeeps : public ::testing::TestWithParam<KeepCase> {
protected:
    ScratchDir dir;
    // Holds the symbolic link of the Symlink cases, away from the song's folder, so that the two
    // folder listings can be checked separately.
    ScratchDir elsewhere;
};

// Runs the save as the unprivileged user 65534 in a child process.
bool RunSaveAsNobody(Save s, const std::string& path, std::string* why)
{
    // Comes before the fork because a child gets the calling thread only; work still going on in
    // another thread would never finish there.
    crt::WaitForReleases();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // The group goes first: once the user id is no longer root's, the process may not change
        // its group ids. If either call fails the child leaves with 2 and sends no text, which the
        // parent sees as a failed save with an empty reason.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        std::string text;
        // The result comes back as the exit code and the reason through the pipe. Leaving by _exit
        // keeps the child from running the destructors and exit handlers it inherited from the
        // test process.
        const bool ok = RunSave(s, path, &text);
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipeFds[1]);
    char buffer[512];
    why->clear();
    // Read returns 0 once no write end is open, hence the parent closes its own copy first.
    // Draining the pipe before waitpid means that a child with a long text cannot block on a full
    // pipe while the parent waits for it.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        why->append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and counts as a failed save.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Records mode, owner, attributes and folder listing after the case is set up, runs one save, and
// compares them again. Refused saves go through the same comparisons as successful ones.
TEST_P(SaveKeeps, TheFileStaysWhatItWasButForItsTag)
{
    const KeepCase c = GetParam();
    const std::string file = dir.File("song.mp3");
    const Bytes original = Original(c.save);
    WriteFile(file, original);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    // The path given to the save. It differs from `file` only for Symlink, while the checks of
    // content and state go on looking at the real file.
    std::string opened = file;
    const std::string other = dir.File("other name.mp3");

    switch (c.kind) {
    case Kind::Plain: break;
    case Kind::Xattrs:
        // The lengths are passed explicitly; the binary value starts with a zero byte and would
        // count as empty if it were measured as a string.
        if (::setxattr(file.c_str(), "user.origin", "ripped", 6, 0) != 0 ||
            ::setxattr(file.c_str(), "user.binary", "\x00\x01\xff", 3, 0) != 0)
            GTEST_SKIP() << "this file system takes no user.* extended attributes";
        break;
    case Kind::Acl:
        // With an ACL the group bits that stat shows are the mask, which setfacl recomputes as the
        // union of the group and named-user entries: 0644 becomes 0664 here. The comparison
        // therefore needs the mode read after this step.
        if (!RunShell("setfacl -m u:4321:rw,g::r-- '" + file + "'"))
            GTEST_SKIP() << "setfacl is missing or this file system has no ACLs (package acl)";
        break;
    case Kind::HardLink: ASSERT_EQ(::link(file.c_str(), other.c_str()), 0); break;
    case Kind::Symlink:
        opened = elsewhere.File("link.mp3");
        ASSERT_EQ(::symlink(file.c_str(), opened.c_str()), 0);
        break;
    case Kind::ReadOnlyFolder:
        if (!IsRoot())
            GTEST_SKIP() << "needs root to give the file to another user";
        // The file belongs to user 65534 but its folder does not: with 0755 that user can reach
        // and write the file, yet cannot create, rename or remove names beside it.
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        break;
    }
    // Taken after the switch, so that the second link, the new owner and the ACL count as the
    // state to keep.
    const FileState before = StateOf(file);
    const auto attributes = Xattrs(file);
    const std::vector<std::string> names = Names(dir.Path());

    std::string why;
    const bool ok = c.kind == Kind::ReadOnlyFolder ? RunSaveAsNobody(c.save, opened, &why)
                                                   : RunSave(c.save, opened, &why);
    crt::WaitForReleases();

    // Without a file of its own beside the old one a copy cannot keep the
    // file whole at every instant: it is refused and says why.
    const bool copies = c.save == Save::Growing || c.save == Save::DeleteTag;
    if (c.kind == Kind::ReadOnlyFolder && copies) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(why, "no temporary file can be made in the file's folder");
        EXPECT_EQ(ReadFile(file), original);
    } else {
        ASSERT_TRUE(ok) << why;
        ExpectSaved(c.save, file, original);
    }

    const FileState after = StateOf(file);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.uid, before.uid);
    EXPECT_EQ(after.gid, before.gid);
    EXPECT_EQ(Xattrs(file), attributes);
    EXPECT_EQ(Names(dir.Path()), names) << "nothing left beside the file";
    // Only here must the inode stay the same. A new file renamed over one name would leave the
    // other name on the old content, with a link count of 1.
    if (c.kind == Kind::HardLink) {
        EXPECT_EQ(after.inode, before.inode);
        EXPECT_EQ(after.links, 2u);
        EXPECT_EQ(ReadFile(other), ReadFile(file));
    }
    if (c.kind == Kind::Symlink) {
        struct stat st;
        // lstat looks at the link itself; stat would follow it and could not tell whether the save
        // had put a regular file in its place.
        ASSERT_EQ(::lstat(opened.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(Names(elsewhere.Path()), std::vector<std::string>{"link.mp3"});
    }
}

// Six kinds times five saves give 30 tests.
std::vector<KeepCase> AllCases()
{
    std::vector<KeepCase> cases;
    for (Kind k : {Kind::Plain, Kind::Xattrs, Kind::Acl, Kind::HardLink, Kind::Symlink, Kind::ReadOnlyFolder})
        for (Save s : {Save::InPlace, Save::InPlaceOffGrid, Save::Growing, Save::DeleteTag, Save::V1Save})
            cases.push_back({k, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, SaveKeeps, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<KeepCase>& c) {
                             return std::string(NameOf(c.param.kind)) + "_" + NameOf(c.param.save);
                         });

// ---------------------------------------------------------------- refusals

TEST(SaveRefused, AttributesThatCannotBeCopiedKeepTheOldFile)
{
    ScratchDir dir;
    const std::string file = dir.File("song.mp3");
    const Bytes original = Original(Save::Growing);
    WriteFile(file, original);
    if (::setxattr(file.c_str(), "user.origin", "ripped", 6, 0) != 0)
        GTEST_SKIP() << "this file system takes no user.* extended attributes";
    // Set after the attribute is in place and active until the end of the test, so the copy meets
    // the error with an attribute to carry over.
    const FailingStep fail(crt::ReplaceStep::CopyAttributes, EIO);
    std::string why;
    EXPECT_FALSE(RunSave(Save::Growing, file, &why));
    EXPECT_EQ(why, "the file's extended attributes could not be copied onto the new file");
    EXPECT_EQ(ReadFile(file), original);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});
}

TEST(SaveRefused, AWriteBackThatFailsKeepsTheCompleteCopyAndSaysWhere)
{
    ScratchDir dir;
    const std::string file = dir.File("song.mp3");
    const Bytes original = Original(Save::Growing);
    WriteFile(file, original);
    // The second name makes the save keep the inode, so the finished copy has to be written back
    // into the old file. That is the step made to fail below.
    ASSERT_EQ(::link(file.c_str(), dir.File("second.mp3").c_str()), 0);
    std::string why;
    {
        const FailingStep fail(crt::ReplaceStep::WriteBack, EIO);
        EXPECT_FALSE(RunSave(Save::Growing, file, &why));
    }
    EXPECT_EQ(ReadFile(file), original);
    const std::vector<std::string> names = Names(dir.Path());
    // The song, its second link and the copy that was kept.
    ASSERT_EQ(names.size(), 3u);
    const std::string kept = dir.File(names[0]);  // the hidden name sorts first
    EXPECT_NE(why.find("kept as " + kept), std::string::npos) << why;
    EXPECT_EQ(TitleOf(kept), LongTitle);
    const Bytes copy = ReadFile(kept);
    EXPECT_EQ(Slice(copy, copy.size() - AudioSize), MarkedAudio(AudioSize));
}

// Another program rewrites the tag between the save's read and its write.
TEST(SaveRefused, AFileChangedSinceItWasReadIsNotWritten)
{
    ScratchDir dir;
    const std::string file = dir.File("song.mp3");
    // As long as Original(Save::InPlace), 2,048 + 20,452 = 22,500 bytes, so comparing lengths
    // alone would not reveal this change.
    const Bytes theirs =
        Area(TextFrame("TIT2", "Theirs") + Frame("COMM", B({0}) + B("eng") + B({0}) + B("keep")), 2048) +
        MarkedAudio(AudioSize);
    // The opposite case: the tag's bytes are the ones that were read, and only the 3 + 125 = 128
    // bytes at the end are new.
    Bytes longer = Original(Save::InPlace) + B("TAG");
    longer.resize(longer.size() + 125, 0);
    const struct {
        const char* name;
        Bytes other;  // what the other program leaves
        Save save;
    } cases[] = {
        {"same length, in place", theirs, Save::InPlace},
        {"same length, growing", theirs, Save::Growing},
        {"same length, delete", theirs, Save::DeleteTag},
        {"block appended, in place", longer, Save::InPlace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, Original(Save::InPlace));
        ID3_Tag tag;
        tag.SetFileName(file.c_str());
        ASSERT_TRUE(tag.ReadV2());
        // The object still holds what it read from the earlier content; the write or delete below
        // has to compare that with the file and refuse.
        WriteFile(file, c.other);
        bool ok;
        if (c.save == Save::DeleteTag) {
            ok = tag.DeleteV2();
        } else {
            tag.SetV2Title(c.save == Save::Growing ? LongTitle.c_str() : "New");
            ok = tag.WriteV2();
        }
        EXPECT_FALSE(ok);
        EXPECT_STREQ(tag.GetFailureText(), "the file was changed by another program");
        EXPECT_EQ(ReadFile(file), c.other);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});
    }
}

TEST(SaveRefused, TheObjectsOwnWritesAreNoChangeByAnotherProgram)
{
    // Delete ID3 cuts the block, then drops the tag with the same object;
    // a save writes twice with one object.
    ScratchDir dir;
    const std::string file = dir.File("song.mp3");
    Bytes block = B("TAG");
    block.resize(128, 0);
    WriteFile(file, Original(Save::InPlace) + block);
    ID3_Tag tag;
    tag.SetFileName(file.c_str());
    // Both tags are read before the first change and not again. DeleteV2 therefore succeeds only
    // if the object has taken its own cut of 128 bytes into account.
    ASSERT_TRUE(tag.ReadV1());
    ASSERT_TRUE(tag.ReadV2());
    ASSERT_TRUE(tag.DeleteV1());
    EXPECT_TRUE(tag.DeleteV2()) << tag.GetFailureText();
    EXPECT_EQ(ReadFile(file), MarkedAudio(AudioSize));

    WriteFile(file, Original(Save::InPlace));
    // Reset must keep the file name, since ReadV2 follows without another SetFileName.
    tag.Reset();
    ASSERT_TRUE(tag.ReadV2());
    tag.SetV2Title(LongTitle.c_str());
    ASSERT_TRUE(tag.WriteV2());
    // No read comes between these writes. Growing the area and appending the block both change the
    // file's length, and the next write has to accept the file in that state.
    tag.SetV2Title("Short");
    EXPECT_TRUE(tag.WriteV2()) << tag.GetFailureText();
    ASSERT_TRUE(tag.WriteV1());
    tag.SetV2Title("Shorter");
    EXPECT_TRUE(tag.WriteV2()) << tag.GetFailureText();
    EXPECT_EQ(TitleOf(file), "Shorter");
}

// ---------------------------------------------------------------- side files

TEST(SideFile, NeverWrittenThroughALinkOrIntoAnythingButARegularFile)
{
    ScratchDir dir;
    const std::string mp3 = dir.File("song.mp3");
    const std::string victim = dir.File("other.mp3");
    Bytes block = B("TAG") + B("Title");
    block.resize(128, 0);
    WriteFile(mp3, Original(Save::InPlace) + block);
    const Bytes victimBytes = Original(Save::Growing);
    WriteFile(victim, victimBytes);

    const std::string id1 = dir.File("song.id1");
    const std::string id2 = dir.File("song.id2");
    const std::string dangling = dir.File("gone.id2");
    const std::string fifo = dir.File("fifo.id2");
    ASSERT_EQ(::symlink(victim.c_str(), id1.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), id2.c_str()), 0);
    // Creating a file through this link would make nowhere.mp3, so its absence is checked below as
    // well as the failed export.
    ASSERT_EQ(::symlink(dir.File("nowhere.mp3").c_str(), dangling.c_str()), 0);
    // Opening a FIFO for writing normally waits for a reader, and there is none here, so an export
    // that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    ID3_Tag tag;
    tag.SetFileName(mp3.c_str());
    ASSERT_TRUE(tag.ReadV1());
    ASSERT_TRUE(tag.ReadV2());
    EXPECT_FALSE(tag.ExportV1(id1.c_str()));
    EXPECT_STREQ(tag.GetFailureText(), "the side file is a symbolic link");
    EXPECT_FALSE(tag.ExportV2(id2.c_str()));
    EXPECT_STREQ(tag.GetFailureText(), "the side file is a symbolic link");
    EXPECT_FALSE(tag.ExportV2(dangling.c_str()));
    EXPECT_FALSE(tag.ExportV2(fifo.c_str()));
    EXPECT_STREQ(tag.GetFailureText(), "the side file is not a regular file");
    EXPECT_EQ(ReadFile(victim), victimBytes);
    EXPECT_FALSE(PathExists(dir.File("nowhere.mp3")));

    // A regular side file is emptied and written: longer old content goes.
    const std::string side = dir.File("plain.id2");
    // Longer than both exports (2,048 and 128 bytes), so leftover old content would show in the
    // comparisons. The second export likewise has to shorten the first one's file.
    WriteFile(side, Bytes(10000, 'x'));
    ASSERT_TRUE(tag.ExportV2(side.c_str()));
    EXPECT_EQ(ReadFile(side), Slice(ReadFile(mp3), 0, 2048));
    ASSERT_TRUE(tag.ExportV1(side.c_str()));
    EXPECT_EQ(ReadFile(side), block);
}

// ---------------------------------------------------------------- a full disk

// A tmpfs of its own, filled to the last page once the file is in it.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsRoot())
            GTEST_SKIP() << "mounting a small file system needs root";
        if (::mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "this machine does not allow a tmpfs mount: " << std::strerror(errno);
        // Set only once the mount exists. TearDown runs after a skipped SetUp too and must not
        // unmount anything then.
        mounted = true;
    }

    void TearDown() override
    {
        if (mounted)
            ::umount2(mountPoint.Path().c_str(), MNT_DETACH);
    }

    void Fill()
    {
        const int fd = ::open(mountPoint.File("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::vector<char> page(4096, 'f');
        // Whole pages until a write fails, then single bytes for whatever room a whole page could
        // not use. The song has to be in place before this runs.
        while (::write(fd, page.data(), page.size()) > 0) {
        }
        while (::write(fd, page.data(), 1) > 0) {
        }
        ::close(fd);
    }

    ScratchDir mountPoint;
    bool mounted = false;
};

TEST_F(FullDisk, EverySaveThatCannotFinishLeavesTheFileAsItWas)
{
    // 84 bytes short of a page boundary: a block appended gets its first 84
    // bytes into the last page and no page for the rest.
    const std::string file = mountPoint.File("song.mp3");
    // 8 * 4,096 - 84 = 32,684 bytes in all, of which 30,636 are audio. Of a 128-byte block 84
    // bytes fit and 44 do not, so the failed append has to take back what it already wrote.
    Bytes original = Area(TextFrame("TIT2", "Old"), 2048) + MarkedAudio(8 * 4096 - 84 - 2048);
    WriteFile(file, original);
    Fill();
    // InPlace comes last because it succeeds and changes the file; the three before it are each
    // checked against the untouched original.
    for (Save s : {Save::V1Save, Save::Growing, Save::DeleteTag, Save::InPlace}) {
        SCOPED_TRACE(NameOf(s));
        std::string why;
        const bool ok = RunSave(s, file, &why);
        if (s == Save::InPlace) {
            // Written into blocks the file has: no space needed.
            ASSERT_TRUE(ok) << why;
            EXPECT_EQ(TitleOf(file), "New");
            EXPECT_EQ(Slice(ReadFile(file), 2048), Slice(original, 2048));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(why, std::strerror(ENOSPC));
            EXPECT_EQ(ReadFile(file), original);
        }
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // comma inside the braces.
        EXPECT_EQ(Names(mountPoint.Path()), (std::vector<std::string>{"filler", "song.mp3"}));
    }
}

// ---------------------------------------------------------------- FUSE exFAT

// No unnamed temporary files, no ACLs, no extended attributes, no owners:
// the copy takes a hidden name and nothing of it is left.
TEST(ExfatMount, EverySavePathWorksAndLeavesNothingBeside)
{
    if (!IsRoot())
        GTEST_SKIP() << "mounting an exFAT image needs root";
    ScratchDir work;
    const std::string image = work.File("image");
    const std::string mountPoint = work.File("mnt");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    if (!RunShell("truncate -s 16M '" + image + "' && mkfs.exfat '" + image + "'"))
        GTEST_SKIP() << "mkfs.exfat is missing (package exfatprogs)";
    std::string loop;
    // popen instead of RunShell, because the name of the loop device is read from the command's
    // output.
    if (FILE* out = ::popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, out))
            loop = line;
        ::pclose(out);
    }
    // The name goes between quotes in later commands, so a trailing newline would become part of
    // the path.
    while (!loop.empty() && (loop.back() == '\n' || loop.back() == ' '))
        loop.pop_back();
    if (loop.empty())
        GTEST_SKIP() << "no loop device on this machine";
    if (!RunShell("mount.exfat-fuse '" + loop + "' '" + mountPoint + "'")) {
        // GTEST_SKIP returns from the test at once, so the loop device is detached first.
        RunShell("losetup -d '" + loop + "'");
        GTEST_SKIP() << "mount.exfat-fuse is missing or FUSE is not allowed here (package exfat-fuse)";
    }
    const std::string file = mountPoint + "/song.mp3";
    for (Save s : {Save::InPlace, Save::InPlaceOffGrid, Save::Growing, Save::DeleteTag, Save::V1Save}) {
        SCOPED_TRACE(NameOf(s));
        const Bytes original = Original(s);
        WriteFile(file, original);
        std::string why;
        // A failure here does not end the test, so the loop goes on and the unmount below is still
        // reached.
        EXPECT_TRUE(RunSave(s, file, &why)) << why;
        ExpectSaved(s, file, original);
        // FUSE keeps a replaced file that is still open under a hidden name
        // of its own until it is let go of.
        crt::WaitForReleases();
        EXPECT_EQ(Names(mountPoint), std::vector<std::string>{"song.mp3"});
    }
    // Unmounted before the loop device is let go, as the mount still uses it.
    RunShell("umount '" + mountPoint + "'");
    RunShell("losetup -d '" + loop + "'");
}

// ---------------------------------------------------------------- killed half way

int KillAtFlush(crt::ReplaceStep step)
{
    if (step == crt::ReplaceStep::SyncTemp)
        ::kill(::getpid(), SIGKILL);
    return 0;
}

TEST(KilledSave, LeavesTheFileWholeAndNoTemporaryFile)
{
    // Killed with the whole copy made and not yet flushed: the most a killed
    // rewrite can leave behind.
    ScratchDir dir;
    const std::string file = dir.File("song.mp3");
    const Bytes original = Area(TextFrame("TIT2", "Old"), 2048) + MarkedAudio(4 * 1024 * 1024);
    WriteFile(file, original);
    crt::WaitForReleases();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Set in the child only, so the parent's own hook is unchanged. If the save never reaches
        // the flush, the child exits normally and the WIFSIGNALED check fails.
        crt::SetReplaceFaultHook(KillAtFlush);
        RunSave(Save::Growing, file, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(file), original);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.mp3"});
}

// ---------------------------------------------------------------- flushed in place

// Run by the test below under strace only.
TEST(SaveFlush, DISABLED_InPlaceWrites)
{
    // The file comes in through the environment from the test that starts this one. The three
    // changes run in a fixed order, overwrite, append, cut, which the expected list of calls
    // mirrors.
    const char* path = std::getenv("QUILLIN_FLUSH_FILE");
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(RunSave(Save::InPlace, path, nullptr));
    ASSERT_TRUE(RunSave(Save::V1Save, path, nullptr));
    ID3_Tag tag;
    tag.SetFileName(path);
    ASSERT_TRUE(tag.DeleteV1());
}

TEST(SaveFlush, EveryInPlaceWriteIsOnDiskBeforeItReportsSuccess)
{
    if (!RunShell("strace -V"))
        GTEST_SKIP() << "strace is missing (package strace)";
    ScratchDir dir;
    const std::string file = dir.File("song.mp3");
    WriteFile(file, Original(Save::InPlace));
    char self[4096];
    // readlink adds no terminating zero, so one byte is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    const std::string log = dir.File("trace");
    // Runs this same test program again with the disabled test alone. strace passes on the exit
    // code of the program it runs, so a failure inside that test fails this assertion too.
    ASSERT_TRUE(RunShell("ASAN_OPTIONS=detect_leaks=0 QUILLIN_FLUSH_FILE='" + file +
                         "' strace -f -qq -e trace=pwrite64,ftruncate,fdatasync,fsync -o '" + log + "' '" + self +
                         "' --gtest_filter=SaveFlush.DISABLED_InPlaceWrites --gtest_also_run_disabled_tests"));
    // Each change of the file (two writes and a cut) is followed by a flush.
    // (LeakSanitizer cannot run under strace, hence its option above.)
    std::vector<std::string> calls;
    const Bytes text = ReadFile(log);
    std::string line;
    for (unsigned char ch : text) {
        if (ch != '\n') {
            line += static_cast<char>(ch);
            continue;
        }
        // The bracket is part of the search so that a line where strace reports a call as resumed,
        // with no bracket after the name, is not counted a second time. It is cut off again before
        // the name is stored.
        for (const char* name : {"pwrite64(", "ftruncate(", "fdatasync(", "fsync("})
            if (line.find(name) != std::string::npos)
                calls.push_back(std::string(name, std::strlen(name) - 1));
        line.clear();
    }
    // The whole sequence has to match, so a missing flush, a flush that comes before its write and
    // an additional write all fail.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"pwrite64", "fdatasync", "pwrite64", "fdatasync", "ftruncate", "fdatasync"}));
}

}  // namespace
