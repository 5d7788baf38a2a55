// The picker's linked file-system controls over a scratch folder tree.
#include "FileControls.h"

#include "TestFiles.h"

#include <QDir>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Builds a folder with mixed letter case, hidden entries and a sub-folder, "x.mp3", whose name
// matches the file masks. A list that leaves that folder out must have looked at the entry's type
// as well as its name.
class FileControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The canonical path has symbolic links resolved, so the tests can compare full paths as
        // plain strings.
        root = QDir(Q(dir.Path())).canonicalPath();
        for (const char* name : {"b.mp3", "A.MP2", "c.Mp3", "notes.txt", ".hidden.mp3"})
            WriteFile(dir.File(name), B("x"));
        for (const char* folder : {"Rock", "jazz", ".cache", "x.mp3"})
            ::mkdir(dir.File(folder).c_str(), 0755);
        WriteFile(dir.File("Rock/song.mp3"), B("x"));
    }
    // Collects the paths in row order, so an index in the result is also the row of the item in
    // the tree.
    QStringList Entries(const TDirectoryListBox& tree) const
    {
        QStringList paths;
        for (int i = 0; i < tree.count(); ++i)
            paths << tree.EntryPath(i);
        return paths;
    }

    ScratchDir dir;
    QString root;
};

TEST_F(FileControlsTest, FileListShowsTheMatchingPlainFilesByName)
{
    TFileListBox files;
    files.SetMask(QStringLiteral("*.MP?"));
    files.SetDirectory(root + QStringLiteral("/"));
    EXPECT_EQ(files.Directory(), root);  // no closing separator
    EXPECT_EQ(files.Items(), (QStringList{"A.MP2", "b.mp3", "c.Mp3"}));

    // A new mask lists the folder again at once, with no call to SetDirectory. "*.*" still leaves
    // out the hidden file and the folders.
    files.SetMask(QStringLiteral("*.*"));
    EXPECT_EQ(files.Items(), (QStringList{"A.MP2", "b.mp3", "c.Mp3", "notes.txt"}));

    // Only Update reads the disk again.
    WriteFile(dir.File("a.mp3"), B("x"));
    EXPECT_EQ(files.count(), 4);
    files.Update();
    EXPECT_EQ(files.count(), 5);

    files.item(1)->setSelected(true);
    EXPECT_TRUE(files.Selected(1));
    EXPECT_FALSE(files.Selected(0));
    // A row past the end is answered with false.
    EXPECT_FALSE(files.Selected(99));
}

TEST_F(FileControlsTest, FolderTreeShowsTheWayDownAndTheVisibleSubFolders)
{
    TFileListBox files;
    files.SetMask(QStringLiteral("*.MP?"));
    TDirectoryListBox tree;
    // The file list is declared before the tree that is linked to it, so it is destroyed after the
    // tree.
    tree.SetFileList(&files);
    int changes = 0;
    tree.OnChange = [&] {
        ++changes;
        // The file list already shows the new folder when the event runs.
        EXPECT_EQ(files.Directory(), tree.Directory());
    };

    ASSERT_TRUE(tree.SetDirectory(root));
    EXPECT_EQ(changes, 1);
    const QStringList entries = Entries(tree);
    EXPECT_EQ(entries.first(), QStringLiteral("/"));
    EXPECT_TRUE(entries.contains(root));
    // Above root stand the folders that lead to it; below come its sub-folders, sorted without
    // regard to case (jazz before Rock) and without .cache.
    EXPECT_EQ(entries.mid(entries.indexOf(root) + 1), (QStringList{root + "/jazz", root + "/Rock", root + "/x.mp3"}));
    EXPECT_EQ(files.Items(), (QStringList{"A.MP2", "b.mp3", "c.Mp3"}));

    // Activating a sub-folder goes into it.
    const int rock = static_cast<int>(entries.indexOf(root + "/Rock"));
    // Emits the signal that a double click or Enter would cause, so the test needs no mouse
    // position.
    emit tree.itemActivated(tree.item(rock));
    EXPECT_EQ(tree.Directory(), root + "/Rock");
    EXPECT_EQ(files.Items(), QStringList{"song.mp3"});
    EXPECT_EQ(changes, 2);

    // A folder that does not exist changes nothing.
    EXPECT_FALSE(tree.SetDirectory(root + "/missing"));
    EXPECT_EQ(tree.Directory(), root + "/Rock");
    EXPECT_EQ(changes, 2);

    // Update reads the disk again; a folder that has gone gives way to its parent.
    ::mkdir(dir.File("Rock/Live").c_str(), 0755);
    tree.Update();
    EXPECT_EQ(Entries(tree).last(), root + "/Rock/Live");
    // Update runs OnChange even though the folder itself stayed the same.
    EXPECT_EQ(changes, 3);
    ASSERT_TRUE(tree.SetDirectory(root + "/Rock/Live"));
    ::rmdir(dir.File("Rock/Live").c_str());
    // The current folder no longer exists, so the tree moves up to Rock and takes the file list
    // along.
    tree.Update();
    EXPECT_EQ(tree.Directory(), root + "/Rock");
    EXPECT_EQ(files.Items(), QStringList{"song.mp3"});

    ASSERT_TRUE(tree.SetDirectory(QStringLiteral("/")));
    // The root keeps its slash, though a closing separator is dropped from other paths.
    EXPECT_EQ(tree.Directory(), QStringLiteral("/"));
    EXPECT_EQ(files.Directory(), QStringLiteral("/"));
}

TEST_F(FileControlsTest, DriveBoxListsTheRootFirstAndMovesTheTree)
{
    TDirectoryListBox tree;
    TDriveComboBox drives;
    drives.SetDirList(&tree);
    ASSERT_GE(drives.count(), 1);
    EXPECT_EQ(drives.itemText(0), QStringLiteral("/"));
    for (int i = 0; i < drives.count(); ++i)
        EXPECT_TRUE(QDir(drives.itemText(i)).exists()) << drives.itemText(i).toStdString();

    // The box follows the tree to the volume that holds its folder.
    ASSERT_TRUE(tree.SetDirectory(root));
    // The expected drive is asked of the box itself, because the mounted volumes differ between
    // machines.
    EXPECT_EQ(drives.Drive(), drives.DriveOf(root));
    EXPECT_TRUE(root.startsWith(drives.Drive()));

    drives.setCurrentIndex(0);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test has to send
    // it.
    emit drives.activated(0);
    EXPECT_EQ(tree.Directory(), QStringLiteral("/"));
}

TEST_F(FileControlsTest, FilterBoxSetsTheFileListsMask)
{
    TFileListBox files;
    files.SetDirectory(root);
    TFilterComboBox filter;
    filter.SetFileList(&files);
    // The string alternates labels and masks, so six parts give three entries. Filling the box
    // selects the first one, and its mask reaches the linked file list at once.
    filter.SetFilter(QStringLiteral("MP? Files|*.MP?|MP2 Files|*.MP2|All Files (*.*)|*.*"));
    ASSERT_EQ(filter.count(), 3);
    EXPECT_EQ(filter.itemText(2), QStringLiteral("All Files (*.*)"));
    EXPECT_EQ(files.Mask(), QStringLiteral("*.MP?"));

    // Here the change of index alone is enough; no activated signal is needed as with the drive
    // box.
    filter.setCurrentIndex(1);
    EXPECT_EQ(filter.Mask(), QStringLiteral("*.MP2"));
    EXPECT_EQ(files.Items(), QStringList{"A.MP2"});
    filter.setCurrentIndex(2);
    EXPECT_EQ(files.count(), 4);
}

}  // namespace
