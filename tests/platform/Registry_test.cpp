/*
 * Runs TRegistry, which keeps registry-style keys and values in one text file, through its calls
 * and then looks at the file and its folder directly. Each test's SetUp points XDG_CONFIG_HOME at
 * a scratch folder before the body makes a TRegistry, so the tests stay off the settings of
 * whoever runs them. Many bodies put the object in an inner block, because its changes are written
 * out when it closes and the checks after the block need them on disk. PersistsAcrossProcesses
 * starts this same program again and steers the copy through environment variables.
 */
#include "Registry.h"

#include "SettingsFiles.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <functional>
#include <optional>

namespace {

const QString kKey = QStringLiteral("\\Software\\Orvel Software\\Quillin MP3");

// Points the registry at a scratch folder for the length of a test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // hadSaved_ keeps the two apart and TearDown can restore exactly the state it found.
        saved_ = qgetenv("XDG_CONFIG_HOME");
        hadSaved_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.Path()));
    }
    void TearDown() override
    {
        if (hadSaved_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // A member, so the folder exists before SetUp takes its path and is destroyed only after
    // TearDown has stopped pointing the variable at it.
    ScratchDir dir_;
    QByteArray saved_;
    bool hadSaved_ = false;
};

QStringList Names(TRegistry& reg)
{
    QStringList names;
    reg.GetValueNames(names);
    return names;
}

}  // namespace

TEST_F(RegistryTest, KeysExistOnlyOnceCreated)
{
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    // The failed open above must not have made the key as a side effect.
    EXPECT_FALSE(reg.KeyExists(kKey));
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // The leading backslash of kKey only marks the path as absolute; the reported path leaves it
    // out.
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Orvel Software\\Quillin MP3"));

    // A fresh object sees the created key, its parents and, relative to it,
    // a subkey once that is created too.
    TRegistry other;
    // reg is still open, so nothing has been flushed yet: objects in one process must see each
    // other's changes before they reach the file.
    EXPECT_TRUE(other.KeyExists(QStringLiteral("\\Software\\Orvel Software")));
    ASSERT_TRUE(other.OpenKey(kKey, false));
    EXPECT_TRUE(Names(other).isEmpty());
    EXPECT_FALSE(other.OpenKey(QStringLiteral("Filters"), false));
    // A failed open leaves the current key where it was. If it moved or cleared it, the relative
    // create on the next line would put Filters under another key.
    EXPECT_EQ(other.CurrentPath(), QStringLiteral("Software\\Orvel Software\\Quillin MP3"));
    ASSERT_TRUE(other.OpenKey(QStringLiteral("Filters"), true));
    EXPECT_TRUE(reg.KeyExists(kKey + QStringLiteral("\\Filters")));
    // Key names ignore letter case, as the registry's do.
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("\\software\\ORVEL software\\quillin mp3\\filters\\"), false));
    // The path comes back in the letter case the keys were created with, not the one just asked
    // for, and without the trailing backslash.
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Orvel Software\\Quillin MP3\\Filters"));
}

TEST_F(RegistryTest, TypedValuesRoundTrip)
{
    {
        // The writer closes at the end of this block, but the reader below may still be served
        // from what the process remembers. That values come back from the disk alone is shown by
        // PersistsAcrossProcesses.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteBool(QStringLiteral("PadTrack"), true);
        reg.WriteBool(QStringLiteral("LowercaseAll"), false);
        // A negative number has to survive an unsigned-looking dword: the 32 bits of -8 are
        // fffffff8, which must read as -8 and not as 4294967288.
        reg.WriteInteger(QStringLiteral("WinLeft"), -8);
        reg.WriteInteger(QStringLiteral("WinWidth"), 770);
        reg.WriteString(QStringLiteral("ImportCB"), QStringLiteral("$ARTIST-$TITLE"));
        // Quote, backslash and line break each have a meaning in a file of quoted names, one value
        // to a line, so they must be escaped on writing and restored on reading. The %41 would
        // come back as "A" if the text were percent-decoded.
        reg.WriteString(QStringLiteral("Odd \"name\"/\\:#%\n"), QStringLiteral("line1\nline2\t\"q\" \\ é ☃ %41"));
        reg.WriteString(QStringLiteral("Empty"), QString());
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("PadTrack")));
    EXPECT_FALSE(reg.ReadBool(QStringLiteral("LowercaseAll")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("WinLeft")), -8);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("winwidth")), 770);
    EXPECT_EQ(reg.ReadString(QStringLiteral("ImportCB")), QStringLiteral("$ARTIST-$TITLE"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Odd \"name\"/\\:#%\n")), QStringLiteral("line1\nline2\t\"q\" \\ é ☃ %41"));
    // An empty text is a value that exists, unlike a missing one, for which ReadString throws. Qt
    // compares null and empty strings as equal, so this does not tell those two apart.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Empty")), QString());
    EXPECT_EQ(reg.GetDataType(QStringLiteral("WinLeft")), rdInteger);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("ImportCB")), rdString);
    // Asking for the type of a missing value gives an answer instead of throwing, unlike the Read
    // calls.
    EXPECT_EQ(reg.GetDataType(QStringLiteral("None")), rdUnknown);

    // Any non-zero number reads as true.
    reg.WriteInteger(QStringLiteral("PadTrack"), 7);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("PadTrack")));
}

TEST_F(RegistryTest, WrongTypeAndMissingValuesThrow)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // The text looks like a number on purpose: the stored type decides, and "12" must not be
    // converted by ReadInteger or ReadBool.
    reg.WriteString(QStringLiteral("WinTop"), QStringLiteral("12"));
    reg.WriteInteger(QStringLiteral("RenScheme"), 1);
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("WinTop")), ERegistryException);
    EXPECT_THROW(reg.ReadBool(QStringLiteral("WinTop")), ERegistryException);
    EXPECT_THROW(reg.ReadString(QStringLiteral("RenScheme")), ERegistryException);
    // A missing value throws the same exception class as one of the wrong type, so a caller who
    // must tell them apart asks ValueExists first.
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("WinHeight")), ERegistryException);
    EXPECT_THROW(reg.ReadString(QStringLiteral("WinHeight")), ERegistryException);
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("WinHeight")));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("wintop")));
    // The exceptions are of the class library's family, so one handler takes them all.
    try {
        // This block checks only the base class and that the message names the value; that the
        // call throws at all is settled by the EXPECT_THROW on the same value above.
        reg.ReadInteger(QStringLiteral("WinTop"));
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("WinTop")));
    }
}

TEST_F(RegistryTest, ValuesListInWriteOrderAndDelete)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey + QStringLiteral("\\Filters"), true));
    QStringList expected;
    for (int i = 1; i <= 12; ++i) {
        reg.WriteString(QStringLiteral("Import%1").arg(i), QStringLiteral("%1 -> x").arg(i));
        expected << QStringLiteral("Import%1").arg(i);
    }
    reg.WriteString(QStringLiteral("Rename1"), QStringLiteral("_ ->  "));
    expected << QStringLiteral("Rename1");
    // Ten and more must not sort before two, and a rewrite keeps its place.
    reg.WriteString(QStringLiteral("Import2"), QStringLiteral("changed"));
    EXPECT_EQ(Names(reg), expected);

    TRegistry again;
    ASSERT_TRUE(again.OpenKey(kKey + QStringLiteral("\\Filters"), false));
    EXPECT_EQ(Names(again), expected);
    // Names returns a list of its own, so deleting values while walking it does not disturb the
    // loop.
    for (const QString& name : Names(again))
        EXPECT_TRUE(again.DeleteValue(name));
    // Deleting what is already gone is reported by the result, not by an exception.
    EXPECT_FALSE(again.DeleteValue(QStringLiteral("Import1")));
    EXPECT_TRUE(Names(again).isEmpty());
    // A key keeps existing without values; new values start the order afresh.
    EXPECT_TRUE(again.KeyExists(kKey + QStringLiteral("\\Filters")));
    again.WriteString(QStringLiteral("Import1"), QStringLiteral("a -> b"));
    EXPECT_EQ(Names(again), QStringList{QStringLiteral("Import1")});
}

TEST_F(RegistryTest, FileIsKeptUnderTheConfigFolder)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteBool(QStringLiteral("EndBeep"), true);
    }
    // The path below the config folder is a folder for the vendor and a file named after the
    // program, the last two parts of kKey.
    const QString file = QString::fromStdString(dir_.Path()) + QStringLiteral("/Orvel Software/Quillin MP3.conf");
    EXPECT_EQ(RegistryFilePath(), file);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    // A key is a line with its full path in brackets, and a number is eight hex digits after
    // dword:. Looking for a part of the text leaves room for other lines in the file.
    EXPECT_TRUE(text.contains(QStringLiteral("[Software\\Orvel Software\\Quillin MP3]\n\"EndBeep\"=dword:00000001\n")))
        << text.toStdString();
    // Written by replacing the file: nothing else is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Quillin MP3.conf")});
}

TEST_F(RegistryTest, UnwritableStoreFailsLoudly)
{
    // Where the folder should be there is a file, so nothing can be written.
    WriteFile(dir_.File("Orvel Software"), B("not a folder"));
    // A plain file in the folder's place stops every user, root included, which taking away write
    // permission would not do.
    TRegistry reg;
    // The two calls report the same failure differently: OpenKey returns false, while a write
    // throws, so that a setting is not lost in silence.
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    EXPECT_THROW(reg.WriteBool(QStringLiteral("EndBeep"), true), ERegistryException);
}

// Run by PersistsAcrossProcesses in a child process of this same program.
TEST_F(RegistryTest, ChildProcessStep)
{
    // Set only by runChild, so a normal run of the whole suite skips this test.
    const QByteArray step = qgetenv("QUILLIN_REGISTRY_CHILD");
    if (step.isEmpty())
        GTEST_SKIP() << "runs only as the child of PersistsAcrossProcesses";
    // The child's own SetUp has already chosen a fresh scratch folder; this replaces it with the
    // parent's and has to come before the first use of reg.
    qputenv("XDG_CONFIG_HOME", qgetenv("QUILLIN_REGISTRY_DIR"));
    TRegistry reg;
    if (step == "write") {
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("RenScheme"), QStringLiteral("$TRACK - $TITLE"));
        reg.WriteInteger(QStringLiteral("WinHeight"), 600);
    } else {
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        // WinWidth comes from the parent and RenScheme from the earlier "write" child, so this
        // step sees the work of two other processes in one file.
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("WinWidth")), 900);
        EXPECT_EQ(reg.ReadString(QStringLiteral("RenScheme")), QStringLiteral("$TRACK - $TITLE"));
    }
}

TEST_F(RegistryTest, PersistsAcrossProcesses)
{
    // Starts this executable with a filter that leaves only ChildProcessStep. The variable names
    // must match the ones that test reads. A failed check in the child makes its exit code
    // non-zero, and its output is then shown here; a skipped test exits with 0 too, so the values
    // read back after the "write" step are the real proof that it ran.
    auto runChild = [this](const char* step) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLIN_REGISTRY_CHILD"), QString::fromLatin1(step));
        env.insert(QStringLiteral("QUILLIN_REGISTRY_DIR"), QString::fromStdString(dir_.Path()));
        // Lets the child start where there is no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=RegistryTest.ChildProcessStep")});
        EXPECT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    };
    {
        // The block closes reg before the child starts; until then WinWidth would not be in the
        // file for the child to find.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger(QStringLiteral("WinWidth"), 900);
    }
    runChild("write");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        // This process already knew the file's content before the child changed it, so a fresh
        // object has to notice the change and not answer from memory. WinWidth must in turn have
        // survived the child's rewrite.
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("WinHeight")), 600);
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("WinWidth")), 900);
    }
    runChild("read");
}

namespace {

// One key with one value. The damaged cases below add a single bad line to it, so a reader that
// kept the good part would find kKey and fail the test.
const std::string kValidText = "[Software\\Orvel Software\\Quillin MP3]\n\"PadTrack\"=dword:00000001\n";

// What a folder holds, as `ls -l` would tell it apart: each entry's name,
// its type, where a link points and a regular file's bytes.
std::string Snapshot(const std::string& folder)
{
    std::string out;
    // Sorting by name makes two snapshots comparable as plain strings. System brings in FIFOs and
    // links to nothing, and leaving out "." and ".." keeps the recursion from going round for
    // ever.
    const QStringList names =
        QDir(QString::fromStdString(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const std::string path = folder + "/" + name.toStdString();
        // lstat describes a link itself. With stat, a link replaced by a copy of its target would
        // look unchanged, and a link to nothing could not be examined.
        struct stat st {};
        ::lstat(path.c_str(), &st);
        out += name.toStdString() + " mode " + std::to_string(st.st_mode);
        if (S_ISLNK(st.st_mode)) {
            char target[4096] = {};
            // readlink adds no terminating zero, so its result is the length; the -1 of a failure
            // becomes 0 and gives an empty target.
            out += " -> " + std::string(target, std::max<ssize_t>(0, ::readlink(path.c_str(), target, sizeof target)));
        } else if (S_ISREG(st.st_mode)) {
            // Only regular files are read: opening a FIFO for reading would wait for a writer. For
            // one, the name and mode must do.
            const Bytes bytes = ReadFile(path);
            out += " " + std::string(bytes.begin(), bytes.end());
        } else if (S_ISDIR(st.st_mode)) {
            out += " [" + Snapshot(path) + "]";
        }
        out += "\n";
    }
    return out;
}

}  // namespace

// A settings path that is no file of ours: the keys read as missing, nothing
// can be written, and the path is left exactly as it was, also by closing.
TEST_F(RegistryTest, ASettingsPathThatIsNoUsableFileIsIgnoredAndLeftAlone)
{
    const std::string folder = dir_.File("Orvel Software");
    const std::string path = folder + "/Quillin MP3.conf";
    struct Case {
        const char* name;
        std::function<void()> make;
        // True where the path ends at a FIFO, directly or through a link, and so needs the guard
        // against a blocked read.
        bool fifo = false;
    };
    // Each make finds the folder empty and puts one unusable thing at path. For the damaged files
    // the whole file counts as unusable, including the valid section before or after the bad line.
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, true},
        {"folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
        {"symbolic link to nothing", [&] { ASSERT_EQ(::symlink("gone.conf", path.c_str()), 0); }},
        {"symbolic link to a folder",
         [&] {
             ASSERT_EQ(::mkdir((folder + "/elsewhere").c_str(), 0700), 0);
             // A relative target is looked up from the folder that holds the link, so this means
             // the directory made on the line above.
             ASSERT_EQ(::symlink("elsewhere", path.c_str()), 0);
         }},
        {"symbolic link to a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
             ASSERT_EQ(::symlink("pipe", path.c_str()), 0);
         },
         true},
        {"bytes that are not UTF-8", [&] { WriteFile(path, B(kValidText + "\"ImportCB\"=sz:\"caf\xe9\"\n")); }},
        {"a line of another format", [&] { WriteFile(path, B(kValidText + "\"Blob\"=hex:00,01\n")); }},
        {"a value before any key", [&] { WriteFile(path, B("\"EndBeep\"=dword:00000001\n" + kValidText)); }},
        {"a text without its closing quote", [&] { WriteFile(path, B(kValidText + "\"ImportCB\"=sz:\"$ART\n")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's entries must go first, since mkfifo, mkdir and symlink all fail on a
        // name that exists.
        QDir(QString::fromStdString(folder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        c.make();
        // Taken after make and before any TRegistry exists, and compared once reg and the guard
        // are gone, so that it also covers what closing might write.
        const std::string before = Snapshot(folder);
        {
            // Should a read wait on a FIFO, the guard lets it go after a while.
            std::optional<FifoGuard> guard;
            if (c.fifo)
                guard.emplace(path);
            {
                // This inner block ends before the guard is asked, so reading and closing are both
                // over by then, and the guard outlives both.
                TRegistry reg;
                EXPECT_FALSE(reg.OpenKey(kKey, false));
                EXPECT_FALSE(reg.KeyExists(kKey));
                // Asking for creation does not help: making the key would mean writing over
                // something that is not a settings file.
                EXPECT_FALSE(reg.OpenKey(kKey, true));
                EXPECT_THROW(reg.WriteBool(QStringLiteral("PadTrack"), false), ERegistryException);
                EXPECT_FALSE(reg.DeleteValue(QStringLiteral("PadTrack")));
                EXPECT_FALSE(RegistryFileProblem().isEmpty());
            }
            if (guard) {
                EXPECT_FALSE(guard->ReaderWaited()) << "the read waited on the FIFO";
            }
        }
        EXPECT_EQ(Snapshot(folder), before);
    }
    // A usable file in its place is read again.
    QDir(QString::fromStdString(folder)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    WriteFile(path, B(kValidText));
    // Same process, right after the failed cases: an earlier refusal must not stick, and the
    // problem text must be empty again.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("PadTrack")));
    EXPECT_TRUE(RegistryFileProblem().isEmpty());
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsIgnoredAndLeftAlone)
{
    const std::string folder = dir_.File("Orvel Software");
    const std::string path = folder + "/Quillin MP3.conf";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    WriteFile(path, B(kValidText));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Root may read a file whatever its permission bits say, so the condition to be tested cannot
    // be set up for it.
    if (::access(path.c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user (root?) reads a file without read permission";
    const std::string before = Snapshot(folder);
    {
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey(kKey, false));
        EXPECT_FALSE(reg.OpenKey(kKey, true));
        EXPECT_THROW(reg.WriteBool(QStringLiteral("PadTrack"), false), ERegistryException);
        EXPECT_FALSE(RegistryFileProblem().isEmpty());
    }
    // The snapshot includes the mode, so replacing the file with a readable one would show even if
    // its text were the same.
    EXPECT_EQ(Snapshot(folder), before);
}

// A settings file kept elsewhere (a dotfiles folder) and linked in: read
// through the link, written to where it points, the link kept, and the
// file's permission bits too.
TEST_F(RegistryTest, ASymbolicLinkToTheFileIsFollowedAndStaysALink)
{
    const std::string folder = dir_.File("Orvel Software");
    const std::string path = folder + "/Quillin MP3.conf";
    const std::string dotfiles = dir_.File("dotfiles");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dotfiles)));
    WriteFile(dotfiles + "/quillin.conf", B(kValidText));
    ASSERT_EQ(::chmod((dotfiles + "/quillin.conf").c_str(), 0600), 0);
    // The target is relative to the "Orvel Software" folder, so ".." leads to the scratch folder
    // and on to dotfiles.
    ASSERT_EQ(::symlink("../dotfiles/quillin.conf", path.c_str()), 0);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        EXPECT_TRUE(reg.ReadBool(QStringLiteral("PadTrack")));
        reg.WriteBool(QStringLiteral("PadTrack"), false);
    }
    struct stat st {};
    // lstat looks at the link; the stat further down follows it to the file, whose mode must still
    // be 0600 although saving puts a new file in its place.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const Bytes text = ReadFile(dotfiles + "/quillin.conf");
    EXPECT_NE(std::string(text.begin(), text.end()).find("\"PadTrack\"=dword:00000000\n"), std::string::npos);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The replacement happens beside the real file, so this is where a forgotten temporary file
    // would be left.
    EXPECT_EQ(QDir(QString::fromStdString(dotfiles)).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("quillin.conf")});
}

// An object's changes reach the file together when it closes; should the
// file have changed on disk meanwhile (another run of the program), the
// changes are made on top of what it holds now.
TEST_F(RegistryTest, ChangesReachTheFileTogetherOnTopOfWhatItHoldsThen)
{
    const std::string path = dir_.File("Orvel Software/Quillin MP3.conf");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("Mine"), QStringLiteral("1"));
        EXPECT_FALSE(PathExists(path));
        // Plays another run that saves between this object's write and its close. Flushing only
        // what reg remembered would lose Theirs, and keeping only the disk's content would lose
        // Mine.
        WriteFile(path, B("[Software\\Orvel Software\\Quillin MP3]\n\"Theirs\"=dword:00000002\n"));
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Mine")), QStringLiteral("1"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Theirs")), 2);
}

// Reading many values opens the file once; writing many replaces it once.
TEST_F(RegistryTest, ManyValuesAreReadFromOneOpeningAndWrittenInOneReplacement)
{
    const std::string folder = dir_.File("Orvel Software");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    std::string text = kValidText + "[Software\\Orvel Software\\Quillin MP3\\Filters]\n";
    for (int i = 1; i <= 300; ++i)
        text += "\"Import" + std::to_string(i) + "\"=sz:\"" + std::to_string(i % 10) + " -> _\"\n";
    WriteFile(folder + "/Quillin MP3.conf", B(text));
    // Watching starts after the file is prepared, so the test's own writing is not counted, and
    // before the first TRegistry, so its opening is.
    FileEvents events(folder, "Quillin MP3.conf");
    if (!events.Watching())
        GTEST_SKIP() << "inotify is not available here";
    const QString filters = kKey + QStringLiteral("\\Filters");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        EXPECT_TRUE(reg.ReadBool(QStringLiteral("PadTrack")));
        ASSERT_TRUE(reg.OpenKey(filters, false));
        QStringList names;
        reg.GetValueNames(names);
        ASSERT_EQ(names.size(), 300);
        for (const QString& name : names)
            reg.ReadString(name);
    }
    // Two keys and 301 values came from one opening. The count is taken after reg has closed, so
    // closing without changes must neither open nor replace the file.
    EXPECT_EQ(events.Opens(), 1);
    EXPECT_EQ(events.Replacements(), 0);

    events.Reset();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(filters, false));
        QStringList names;
        reg.GetValueNames(names);
        for (const QString& name : names)
            reg.DeleteValue(name);
        for (int i = 1; i <= 300; ++i)
            reg.WriteString(QStringLiteral("Rename%1").arg(i), QStringLiteral("a -> b"));
    }
    // The file has not changed since the last reading, so the remembered content is used without
    // opening it. The 300 deletions and 300 writes then reach the disk as one replacement.
    EXPECT_EQ(events.Opens(), 0);
    EXPECT_EQ(events.Replacements(), 1);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(filters, false));
    QStringList names;
    reg.GetValueNames(names);
    EXPECT_EQ(names.size(), 300);
    EXPECT_EQ(names.value(0), QStringLiteral("Rename1"));
}
