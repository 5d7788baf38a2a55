// Files and folders named on the command line ("Open with" of a file
// manager) reach the list the way dropped ones do.
#include "MainTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

class StartupPathsTest : public maintest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        root = QDir(Folder()).canonicalPath() + QLatin1Char('/');
        for (const char* folder : {"album", "album/disc 2", "album/.hidden", "other"})
            ASSERT_EQ(::mkdir((root.toStdString() + folder).c_str(), 0755), 0) << folder;
        for (const char* name : {"one.mp3", "Two.MP3", "notes.txt", "album/a.mp3", "album/cover.jpg",
                                 "album/disc 2/b.mp2", "album/.hidden/c.mp3", "other/d.mp3"})
            WriteFile(root.toStdString() + name, maintest::MpegFrames(3));
    }

    // Each row as its folder below the scratch root, "|" and its name.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < MainForm->FileList->Count(); ++i)
            rows << MainForm->GetItemDirectory(i).mid(root.size()) + QLatin1Char('|') + MainForm->FileList->Caption(i);
        return rows;
    }

    QString root;
};

}  // namespace

TEST_F(StartupPathsTest, TwoFilesAndAFolderAreListedAsTheirDropWouldList)
{
    // Relative paths count from the working folder; what a drop skips (a file
    // that is no MP3, a path that does not exist, an empty argument) is skipped.
    AddStartupPaths({QStringLiteral("one.mp3"), root + QStringLiteral("Two.MP3"), QStringLiteral("album/"),
                     QStringLiteral("notes.txt"), QStringLiteral("missing.mp3"), QString()},
                    root);
    EXPECT_EQ(Rows(), (QStringList{"|one.mp3", "|Two.MP3", "album/|a.mp3", "album/disc 2/|b.mp2"}));
    EXPECT_TRUE(MainForm->FileList->isVisible());
    EXPECT_FALSE(LoadingForm->isVisible());
    EXPECT_TRUE(boxes.isEmpty());

    // The working folder itself, and paths through "." and "..", name the same
    // rows as before: nothing is listed twice.
    AddStartupPaths({QStringLiteral("."), QStringLiteral("album/../one.mp3"), QStringLiteral("./other")}, root);
    EXPECT_EQ(Rows(), (QStringList{"|one.mp3", "|Two.MP3", "album/|a.mp3", "album/disc 2/|b.mp2", "other/|d.mp3"}));
}

TEST_F(StartupPathsTest, NothingNamedAddsNothingAndShowsNoLoadingWindow)
{
    bool loadingShown = false;
    auto shown = LoadingForm->OnShow;
    LoadingForm->OnShow = [&loadingShown, shown] {
        loadingShown = true;
        shown();
    };
    AddStartupPaths({}, root);
    AddStartupPaths({QString()}, root);
    EXPECT_EQ(MainForm->FileList->Count(), 0);
    EXPECT_FALSE(loadingShown);
}

TEST_F(StartupPathsTest, DotDotAfterALinkIsResolvedByTheFileSystemNotByItsText)
{
    // "link/.." is the link target's parent, album/, not the root: folding the
    // text would list one.mp3 of the root instead of album's own one.mp3.
    ASSERT_EQ(::symlink((root + QStringLiteral("album/disc 2")).toUtf8().constData(),
                        (root + QStringLiteral("link")).toUtf8().constData()),
              0);
    WriteFile(root.toStdString() + "album/one.mp3", maintest::MpegFrames(5));
    AddStartupPaths({QStringLiteral("link/../one.mp3")}, root);
    ASSERT_EQ(MainForm->FileList->Count(), 1);
    EXPECT_EQ(QFileInfo(MainForm->GetItemPath(0)).canonicalFilePath(), root + QStringLiteral("album/one.mp3"));
}
