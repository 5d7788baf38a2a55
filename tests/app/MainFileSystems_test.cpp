// The main window on real file systems: the boxes of a failed open, save or
// rename name the system's cause; renames on exFAT through FUSE; file names
// that are not UTF-8; renames that are refused before anything is written;
// Undo Rename that renames back only the file it renamed.
#include "MainTestSupport.h"

#include "Filters.h"
#include "ID3_Tag.h"
#include "Mounts.h"
#include "Options.h"
#include "PathText.h"
#include "Picker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMimeData>
#include <QUrl>

#include <cstring>
#include <set>

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}
QT_END_NAMESPACE

namespace {

using namespace maintest;

const QString ForbiddenText = QStringLiteral(
    "\n\nError renaming file. Filename cannot be read-only or include any of the following:\n"
    "\t\t\t\\ / : * ? \" < > |");

// The names a folder holds, as bytes.
std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        }
        ::closedir(d);
    }
    return names;
}

QString Q(const std::string& bytes)
{
    return PathFromBytes(QByteArray::fromStdString(bytes));
}

class FileSystemsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        UsePlainRenameOptions();
        // Questions (save first?) are answered No unless a test says otherwise.
        AnswerAll(false);
    }

    // A row for the file `name` of the folder `folder` (bytes, no closing "/").
    int AddIn(const std::string& folder, const std::string& name)
    {
        LoadingForm->AddFile(Q(folder) + QLatin1Char('/'), Q(name));
        return MainForm->FileList->Count() - 1;
    }

    void Load(int row)
    {
        MainForm->CurrentItem = row;
        MainForm->LoadCurrentItem();
    }

    // The current row alone, renamed from the panels.
    void RenameCurrent(int row, const QString& artist, const QString& title)
    {
        Select({row});
        MainForm->Artist->setText(artist);
        MainForm->ArtistV2->setText(artist);
        MainForm->Title->setText(title);
        MainForm->TitleV2->setText(title);
        MainForm->RenameBtnClick(MainForm->RenameBtn);
    }

    QStringList Questions() const { return questions; }

    // Questions go to `questions`, not `boxes`, and get the answer `pick`
    // gives for their text.
    void AnswerBy(std::function<bool(const QString&)> pick)
    {
        answer = [this, pick](const DialogRequest& request) {
            if (request.kind != DialogRequest::Question)
                return request.dismissed;
            boxes.removeLast();
            questions << request.text;
            const QString wanted = pick(request.text) ? QStringLiteral("&Yes") : QStringLiteral("&No");
            for (int i = 0; i < request.buttons.size(); ++i) {
                if (request.buttons[i] == wanted)
                    return request.results[i];
            }
            return request.dismissed;
        };
    }
    void AnswerAll(bool yes)
    {
        AnswerBy([yes](const QString&) { return yes; });
    }

    QStringList questions;
};

Bytes Song(const std::string& title)
{
    return V2Tag(V2Frame("TIT2", TextBody(title)), 3, 64) + MpegFrames(3) + V1Block(title);
}

// ---------------------------------------------------------------- the causes

// One file system and what each of open, save and rename of a file there
// shows: a box's cause, or "" for a command that works.
TEST_F(FileSystemsTest, OpenSaveAndRenameBoxesNameTheCause)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the causes need root (mounts, and dropping to another user)";
    ::chmod(dir.Path().c_str(), 0755);  // others may look in, for the unprivileged case

    struct Case {
        const char* name;
        std::string open, save, rename;
    };
    const std::string missing = "file no longer exists?";
    const Case cases[] = {
        {"missing", missing, missing, missing},
        {"no permission", "Permission denied", "Permission denied", "Permission denied"},
        {"read-only bind", "", "Read-only file system", "Read-only file system"},
        {"full", "", "No space left on device", ""},
        {"2 GiB", "File too large", "File too large", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string where = dir.File(std::string("fs-") + std::to_string(&c - cases));
        ::mkdir(where.c_str(), 0755);
        mounts::Mounted mount;
        std::string file = where + "/song.mp3";
        const Bytes bytes = Song("Old");
        bool asNobody = false;
        if (c.name == std::string("missing")) {
            WriteFile(file, bytes);
        } else if (c.name == std::string("no permission")) {
            WriteFile(file, bytes);
            ::chmod(file.c_str(), 0600);  // root's alone: no read, no write for others
            asNobody = true;
        } else if (c.name == std::string("read-only bind")) {
            const std::string source = where + "-source";
            ::mkdir(source.c_str(), 0755);
            WriteFile(source + "/song.mp3", bytes);
            if (!mount.ReadOnlyBind(source, where))
                GTEST_SKIP() << mount.Why();
        } else if (c.name == std::string("full")) {
            if (!mount.Tmpfs(where, "64k"))
                GTEST_SKIP() << mount.Why();
            // Exactly four pages, so that the block appended by a save needs a new one.
            WriteFile(file, MpegFrames(9) + Zeros(4096 - 9 * 417));
            const int fill = ::open((where + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
            const std::vector<char> page(4096, 'x');
            while (::write(fill, page.data(), page.size()) > 0) {
            }
            ::close(fill);
        } else {
            WriteFile(file, bytes);
            ASSERT_EQ(::truncate(file.c_str(), off_t(1) << 31), 0);
        }
        const bool huge = c.name == std::string("2 GiB");
        const Bytes before = huge ? Bytes() : ReadFile(file);
        const int row = AddIn(where, "song.mp3");
        const QString path = Q(file);
        if (c.name == std::string("missing"))
            std::remove(file.c_str());

        const auto box = [&](const char* message, const std::string& cause) {
            return cause.empty() ? QStringList()
                                 : QStringList{QString::fromLatin1(message) + QStringLiteral(" (") +
                                               QString::fromStdString(cause) + QStringLiteral(")\n\n") + path};
        };
        {
            // Open: a click on the row.
            boxes.clear();
            if (asNobody) {
                mounts::AsNobody nobody;
                Load(row);
            } else {
                Load(row);
            }
            EXPECT_EQ(boxes, box("Error opening MP3 File", c.open));
        }
        {
            // Save: both versions, one box each.
            boxes.clear();
            if (c.name == std::string("no permission"))
                ::chmod(file.c_str(), 0644);  // others may read it, not write it
            bool saved;
            if (asNobody) {
                mounts::AsNobody nobody;
                saved = MainForm->SaveItem(row);
            } else {
                saved = MainForm->SaveItem(row);
            }
            const QStringList one = box("Error saving MP3 File", c.save);
            EXPECT_EQ(saved, one.isEmpty());
            EXPECT_EQ(boxes, one + one);
            struct stat st;
            if (huge) {
                EXPECT_TRUE(::stat(file.c_str(), &st) == 0 && st.st_size == off_t(1) << 31);
            } else if (!one.isEmpty() && c.name != std::string("missing")) {
                EXPECT_EQ(ReadFile(file), before);
            }
        }
        {
            // Rename: straight to a name of the same folder.
            boxes.clear();
            bool renamed;
            if (asNobody) {
                mounts::AsNobody nobody;
                renamed = MainForm->RenameItemFile(QStringLiteral("new.mp3"), row);
            } else {
                renamed = MainForm->RenameItemFile(QStringLiteral("new.mp3"), row);
            }
            EXPECT_EQ(renamed, c.rename.empty());
            if (c.rename.empty()) {
                EXPECT_TRUE(boxes.isEmpty());
                EXPECT_TRUE(PathExists(where + "/new.mp3"));
            } else {
                EXPECT_EQ(boxes, QStringList{QStringLiteral("New filename: new.mp3\n\nError renaming file (") +
                                             QString::fromStdString(c.rename) + QLatin1Char(')')});
                EXPECT_FALSE(PathExists(where + "/new.mp3"));
            }
        }
        MainForm->FileList->Clear();
        MainForm->CurrentItem = -1;
        std::remove((where + "/new.mp3").c_str());
        std::remove(file.c_str());
    }
}

// A name too long for the file system, and a folder where the file cannot
// be looked up at all: the rename box gives that cause, not the list of
// forbidden characters.
TEST_F(FileSystemsTest, ARenameThatFailsForAnotherReasonSaysSo)
{
    const int row = AddFile("x.mp3", Song("x"));
    const QString tooLong = QString(300, QLatin1Char('a')) + QStringLiteral(".mp3");
    EXPECT_FALSE(MainForm->RenameItemFile(tooLong, row));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("New filename: ") + tooLong +
                                 QStringLiteral("\n\nError renaming file (File name too long)")});
    EXPECT_TRUE(PathExists(dir.File("x.mp3")));
}

// ---------------------------------------------------------------- exFAT

TEST_F(FileSystemsTest, RenameCaseOnlyRenameAndUndoWorkOnExfatThroughFuse)
{
    const std::string where = dir.File("stick");
    ::mkdir(where.c_str(), 0755);
    mounts::Mounted stick;
    if (!stick.Exfat(dir.File("stick.img"), where))
        GTEST_SKIP() << stick.Why();

    const Bytes bytes = Song("x");
    WriteFile(where + "/x.mp3", bytes);
    WriteFile(where + "/Taken-One.mp3", B("someone else's"));
    const int row = AddIn(where, "x.mp3");
    MainForm->ID3v2CB->SetChecked(false);
    MainForm->ID3v1CB->SetChecked(true);

    RenameCurrent(row, QStringLiteral("Band"), QStringLiteral("Song"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(MainForm->FileList->Caption(row), QStringLiteral("Band-Song.mp3"));
    EXPECT_EQ(Listing(where), (std::set<std::string>{"Band-Song.mp3", "Taken-One.mp3"}));
    EXPECT_EQ(ReadFile(where + "/Band-Song.mp3"), bytes);

    // Letter case alone: the disk's own name changes.
    RenameCurrent(row, QStringLiteral("band"), QStringLiteral("song"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(Listing(where), (std::set<std::string>{"band-song.mp3", "Taken-One.mp3"}));

    // Never over another file, also in another letter case.
    RenameCurrent(row, QStringLiteral("taken"), QStringLiteral("one"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("New filename: taken-one.mp3\n\nA file by that name already exists!")});
    EXPECT_EQ(ReadFile(where + "/Taken-One.mp3"), B("someone else's"));
    EXPECT_EQ(Listing(where), (std::set<std::string>{"band-song.mp3", "Taken-One.mp3"}));

    boxes.clear();
    Select({row});
    MainForm->UndoRenameMIClick(MainForm->UndoRenameMI);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(MainForm->FileList->Caption(row), QStringLiteral("x.mp3"));
    EXPECT_EQ(Listing(where), (std::set<std::string>{"x.mp3", "Taken-One.mp3"}));
    EXPECT_EQ(ReadFile(where + "/x.mp3"), bytes);
}

// ---------------------------------------------------------------- names that are not UTF-8

TEST_F(FileSystemsTest, NamesThatAreNotUtf8AreAddedLoadedSavedRenamedAndUndone)
{
    const std::string folder = dir.File("d\xe9j\xe0");  // ISO-8859-1 "déjà"
    ::mkdir(folder.c_str(), 0755);
    const std::string name = "lat\xe9.mp3";
    WriteFile(folder + "/" + name, Song("Old"));
    WriteFile(folder + "/plain.mp3", Song("Plain"));

    // Add Directory's scan finds both files.
    LoadingForm->ScanDirectory(Q(dir.Path()), TLoadingForm::ScanMask);
    ASSERT_EQ(MainForm->FileList->Count(), 2);
    int row = MainForm->FileList->Caption(0) == QStringLiteral("plain.mp3") ? 1 : 0;
    EXPECT_EQ(PathBytes(MainForm->GetItemPath(row)).toStdString(), folder + "/" + name);
    EXPECT_EQ(MainForm->FileList->SubItem(row, MainForm->ColumnMap[fcTitle]), QStringLiteral("Old"));

    // Loaded, shown readably, saved into the same file.
    Load(row);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Old"));
    EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("lat\uFFFD.mp3"));
    MainForm->Title->setText(QStringLiteral("New"));
    MainForm->TitleV2->setText(QStringLiteral("New"));
    EXPECT_TRUE(MainForm->SaveItem(row));
    EXPECT_TRUE(boxes.isEmpty());
    const Bytes saved = ReadFile(folder + "/" + name);
    EXPECT_NE(FindBytes(saved, B("New")), std::string::npos);

    // Renamed and undone: the original bytes come back.
    RenameCurrent(row, QStringLiteral("Band"), QStringLiteral("Song"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"Band-Song.mp3", "plain.mp3"}));
    Select({row});
    MainForm->UndoRenameMIClick(MainForm->UndoRenameMI);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Listing(folder), (std::set<std::string>{name, "plain.mp3"}));
    EXPECT_EQ(ReadFile(folder + "/" + name), saved);

    // A row whose file has gone names it readably in the box.
    std::remove((folder + "/" + name).c_str());
    Load(row);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Error opening MP3 File (file no longer exists?)\n\n") +
                                 PathShown(Q(folder + "/" + name))});
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("d\uFFFDj\uFFFD/lat\uFFFD.mp3")));
}

TEST_F(FileSystemsTest, TheCommandLineThePickerAndADropKeepANamesBytes)
{
    const std::string name = "caf\xe9.mp3";
    WriteFile(dir.File(name), Song("Cafe"));

    // The command line: the argument's bytes.
    AddStartupPaths(QStringList{Q(dir.File(name))}, Q(dir.Path()));
    ASSERT_EQ(MainForm->FileList->Count(), 1);
    EXPECT_EQ(PathBytes(MainForm->GetItemPath(0)).toStdString(), dir.File(name));
    EXPECT_EQ(MainForm->FileList->SubItem(0, MainForm->ColumnMap[fcTitle]), QStringLiteral("Cafe"));
    MainForm->FileList->Clear();
    // Relative to the working folder, through "..".
    ::mkdir(dir.File("sub\xe9").c_str(), 0755);
    AddStartupPaths(QStringList{Q("../" + name)}, Q(dir.File("sub\xe9")));
    ASSERT_EQ(MainForm->FileList->Count(), 1);
    EXPECT_EQ(PathBytes(MainForm->GetItemPath(0)).toStdString(), dir.File(name));
    MainForm->FileList->Clear();

    // A drop: the URL's percent-encoded bytes.
    auto* mime = new QMimeData;
    mime->setUrls(
        {QUrl::fromEncoded(QByteArray("file://") + QByteArray::fromStdString(dir.File(name)).toPercentEncoding("/"))});
    HDROP drop = DropFilesFromMime(mime);
    delete mime;
    ASSERT_NE(drop, nullptr);
    QString dropped;
    DragQueryFileA(drop, 0, &dropped);
    DragFinish(drop);
    EXPECT_EQ(PathBytes(dropped).toStdString(), dir.File(name));

    // Play hands the file on by a URL of its bytes.
    EXPECT_EQ(ShellExecuteA(nullptr, QStringLiteral("open"), Q(dir.File(name)), QString(), QString(), 1), SE_OK);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QByteArray::fromPercentEncoding(opened[0].toEncoded()).toStdString(), "file://" + dir.File(name));

    // The picker: shown with a replacement character, handed on as bytes.
    PickerForm->FileList->SetDirectory(Q(dir.Path()));
    ASSERT_EQ(PickerForm->FileList->count(), 1);
    EXPECT_EQ(PickerForm->FileList->item(0)->text(), QStringLiteral("caf\uFFFD.mp3"));
    PickerForm->AddAllClick(PickerForm->AddAll);
    ASSERT_EQ(PickerForm->Selected->count(), 1);
    EXPECT_EQ(PickerForm->Selected->item(0)->text(), QStringLiteral("caf\uFFFD.mp3"));
    LoadingForm->AddFileList(*PickerForm->SelectedDirs, QStringList{PickerForm->SelectedName(0)});
    ASSERT_EQ(MainForm->FileList->Count(), 1);
    Load(0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Cafe"));
}

// ---------------------------------------------------------------- refused renames

// Every refusal is told before anything is asked or written, with
// save-on-rename and with the save asked for alike.
TEST_F(FileSystemsTest, ARefusedRenameWritesNothing)
{
    const QString refused[] = {
        QStringLiteral(".."),
        QStringLiteral(".hidden"),
        QStringLiteral("/x"),
        QStringLiteral("."),
        QStringLiteral("A\u007fB"),
        QStringLiteral("A\u0085B"),
        QStringLiteral("evil\u202E3pm"),
        QStringLiteral("A\u2066B"),
        QStringLiteral("TakenOne"),
    };
    MainForm->RenScheme->setEditText(QStringLiteral("$ARTIST"));
    const Bytes bytes = Song("x");
    const int row = AddFile("x.mp3", bytes);
    WriteFile(dir.File("TakenOne.mp3"), B("theirs"));
    for (bool saveOnRename : {true, false}) {
        MainForm->SaveOnRen->setChecked(saveOnRename);
        AnswerAll(true);  // Yes to "Save current ID3 info before proceeding?"
        for (const QString& name : refused) {
            SCOPED_TRACE(name.toStdString() + (saveOnRename ? " save-on-rename" : " asked"));
            boxes.clear();
            RenameCurrent(row, name, QString());
            ASSERT_EQ(boxes.size(), 1);
            if (name == QStringLiteral("TakenOne"))
                EXPECT_EQ(boxes[0],
                          QStringLiteral("New filename: TakenOne.mp3\n\nA file by that name already exists!"));
            else
                EXPECT_EQ(boxes[0], QStringLiteral("New filename: ") + name + QStringLiteral(".mp3") + ForbiddenText);
            EXPECT_EQ(ReadFile(dir.File("x.mp3")), bytes);
            EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"x.mp3", "TakenOne.mp3"}));
            EXPECT_EQ(MainForm->FileList->Caption(row), QStringLiteral("x.mp3"));
        }
    }
}

// Watches a folder for files closed after writing.
class WriteCounter {
public:
    explicit WriteCounter(const std::string& folder)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE);
    }
    ~WriteCounter() { ::close(fd_); }
    int Count()
    {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && std::strstr(event->name, ".mp3"))
                    ++n;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return n;
    }

private:
    int fd_ = -1;
};

TEST_F(FileSystemsTest, OneRenameRenamesAndWritesTheCurrentFileOnce)
{
    MainForm->ID3v2CB->SetChecked(false);  // one write is one close of the file
    const Bytes audio = MpegFrames(2);
    AddFile("a.mp3", audio + V1Block("One", "Band"));
    AddFile("b.mp3", audio + V1Block("Two", "Band"));

    // Save-on-rename: the current file is written once, under its new name.
    MainForm->SaveOnRen->setChecked(true);
    {
        WriteCounter writes(dir.Path());
        RenameCurrent(0, QStringLiteral("Band"), QStringLiteral("Uno"));
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_EQ(writes.Count(), 1);
    }
    EXPECT_EQ(ReadFile(dir.File("Band-Uno.mp3")), audio + V1Block("Uno", "Band"));

    // Several rows without the automatic advance: the current row is not
    // renamed again in the pass, so its refusal is told once.
    MainForm->SaveOnRen->setChecked(false);
    WriteFile(dir.File("Band-Two.mp3"), B("theirs"));
    AnswerAll(true);
    MainForm->FileList->clearSelection();
    MainForm->FileList->SetSelected(0, true);
    MainForm->FileList->SetSelected(1, true);
    MainForm->CurrentItem = 1;
    MainForm->LoadCurrentItem();
    boxes.clear();
    {
        WriteCounter writes(dir.Path());
        AnswerBy([](const QString& text) { return !text.startsWith(QStringLiteral("Save current")); });
        MainForm->RenameBtnClick(MainForm->RenameBtn);
        EXPECT_EQ(writes.Count(), 0);
    }
    EXPECT_EQ(boxes, QStringList{QStringLiteral("New filename: Band-Two.mp3\n\nA file by that name already exists!")});
    EXPECT_EQ(ReadFile(dir.File("b.mp3")), audio + V1Block("Two", "Band"));
}

// ---------------------------------------------------------------- undo

TEST_F(FileSystemsTest, UndoRenamesBackOnlyTheFileItRenamed)
{
    const Bytes mine = Song("mine");
    const int row = AddFile("x.mp3", mine);

    // Another file put under the new name since: left as it is, and said so.
    RenameCurrent(row, QStringLiteral("A"), QStringLiteral("B"));
    ASSERT_EQ(MainForm->FileList->Caption(row), QStringLiteral("A-B.mp3"));
    ::rename(dir.File("A-B.mp3").c_str(), dir.File("kept.mp3").c_str());
    WriteFile(dir.File("A-B.mp3"), B("another file"));
    Select({row});
    MainForm->UndoRenameMIClick(MainForm->UndoRenameMI);
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("Original filename: x.mp3\n\nThe file now named A-B.mp3 is not the one "
                                         "renamed from it (another file has taken its name). It was left as it is.")});
    EXPECT_EQ(ReadFile(dir.File("A-B.mp3")), B("another file"));
    EXPECT_FALSE(PathExists(dir.File("x.mp3")));
    EXPECT_EQ(MainForm->FileList->Caption(row), QStringLiteral("A-B.mp3"));

    // The program's own rewrite of the renamed file (a tag that grows gives it
    // a new inode) leaves it the file to rename back.
    std::remove(dir.File("A-B.mp3").c_str());
    ::rename(dir.File("kept.mp3").c_str(), dir.File("A-B.mp3").c_str());
    MainForm->FileList->Clear();
    const int again = AddExisting("A-B.mp3");
    RenameCurrent(again, QStringLiteral("C"), QStringLiteral("D"));
    ASSERT_EQ(MainForm->FileList->Caption(again), QStringLiteral("C-D.mp3"));
    struct stat before;
    ::stat(dir.File("C-D.mp3").c_str(), &before);
    Select({again});
    MainForm->ComposerV2->setText(QString(400, QLatin1Char('c')));
    ASSERT_TRUE(MainForm->SaveItem(again));
    struct stat after;
    ::stat(dir.File("C-D.mp3").c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);
    boxes.clear();
    Select({again});
    MainForm->UndoRenameMIClick(MainForm->UndoRenameMI);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(MainForm->FileList->Caption(again), QStringLiteral("A-B.mp3"));
    EXPECT_TRUE(PathExists(dir.File("A-B.mp3")));
}

}  // namespace
