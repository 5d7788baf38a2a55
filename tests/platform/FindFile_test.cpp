// The file search over a directory listing: masks, attributes, order, errors.
#include "FindFile.h"

#include "SysUtils.h"
#include "TestFiles.h"

#include <QStringList>

#include <sys/stat.h>
#include <cerrno>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Every name the search returns, in its order.
QStringList Search(const QString& path, int attr, int* firstResult = nullptr)
{
    QStringList names;
    TSearchRec found;
    const int result = FindFirst(path, attr, found);
    if (firstResult)
        *firstResult = result;
    if (result == 0) {
        do
            names << found.Name;
        while (FindNext(found) == 0);
    }
    FindClose(found);
    return names;
}

TEST(FindFileTest, MasksMatchWithoutRegardToLetterCase)
{
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"Song.MP3", "*.MP?", true},       {"song.mp3", "*.MP?", true}, {"song.Mp2", "*.MP?", true},
        {"song.mpg", "*.MP?", true},       {"song.mp", "*.MP?", false}, {"song.mp3.bak", "*.MP?", false},
        {"song.mp3", "*.mp2;*.MP3", true}, {"noext", "*.*", true},      {"noext", "*", true},
        {"ab.mp3", "?.mp3", false},        {"a.mp3", "?.mp3", true},    {"Ünïcode.MP3", "ü*.mp3", true},
        {"a*b", "a*b*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
            << c.name << " " << c.mask;
}

class FindFileFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"b.mp3", "A.MP3", "C.mp2", ".hidden.mp3", "notes.txt", "ro.mp3"})
            WriteFile(dir.File(name), B("x"));
        ::chmod(dir.File("ro.mp3").c_str(), 0444);
        ::mkdir(dir.File("Sub.mp3").c_str(), 0755);  // a folder that matches the mask
        ::mkdir(dir.File(".git").c_str(), 0755);
        ::mkfifo(dir.File("pipe.mp3").c_str(), 0644);  // neither file nor folder: "system"
    }
    QString At(const char* mask) const { return Q(dir.Path()) + QLatin1Char('/') + QLatin1String(mask); }

    ScratchDir dir;
};

TEST_F(FindFileFolder, AttributeMaskDecidesWhichEntriesComeBackInNameOrder)
{
    // The file pass of a folder scan: every file whatever its attributes, no folders.
    EXPECT_EQ(Search(At("*.MP?"), faReadOnly | faHidden | faSysFile | faArchive),
              (QStringList{".hidden.mp3", "A.MP3", "b.mp3", "C.mp2", "pipe.mp3", "ro.mp3"}));
    // Plain files only: hidden and system entries stay out, read-only ones do not.
    EXPECT_EQ(Search(At("*.MP?"), faArchive), (QStringList{"A.MP3", "b.mp3", "C.mp2", "ro.mp3"}));
    // The folder pass: folders and plain files, but nothing hidden or system.
    EXPECT_EQ(Search(At("*.*"), faDirectory),
              (QStringList{".", "..", "A.MP3", "b.mp3", "C.mp2", "notes.txt", "ro.mp3", "Sub.mp3"}));
}

TEST(FindFileTest, NamesThatFoldAlikeKeepAFixedOrder)
{
    ScratchDir dir;
    for (const char* name : {"b.MP3", "B.mp3", "a.mp3", "_x.mp3", "Z.mp3"})
        WriteFile(dir.File(name), B("x"));
    // Letter case folded first ("_" sorts after the capitals, as NTFS has
    // it); between names that fold alike, the name itself decides.
    EXPECT_EQ(Search(Q(dir.Path()) + "/*.mp3", faArchive), (QStringList{"a.mp3", "B.mp3", "b.MP3", "Z.mp3", "_x.mp3"}));
}

TEST_F(FindFileFolder, EntriesCarryTheirAttributesSizeAndTime)
{
    WriteFile(dir.File("five.mp3"), B("12345"));
    TSearchRec found;
    ASSERT_EQ(FindFirst(At("five.MP3"), faArchive, found), 0);
    EXPECT_EQ(found.Name, QStringLiteral("five.mp3"));
    EXPECT_EQ(found.Attr, faArchive);
    EXPECT_EQ(found.Size, 5);
    EXPECT_EQ(found.Time, FileAge(At("five.mp3")));
    EXPECT_NE(FindNext(found), 0);
    FindClose(found);
    FindClose(found);  // twice is harmless

    ASSERT_EQ(FindFirst(At("Sub.*"), faDirectory, found), 0);
    EXPECT_EQ(found.Attr & faDirectory, faDirectory);
    FindClose(found);
    ASSERT_EQ(FindFirst(At("ro.mp3"), faArchive, found), 0);
    EXPECT_EQ(found.Attr, faArchive | faReadOnly);
    FindClose(found);
}

TEST_F(FindFileFolder, NothingFoundIsAnError)
{
    int result = 0;
    EXPECT_TRUE(Search(At("*.ogg"), faArchive, &result).isEmpty());
    EXPECT_EQ(result, ENOENT);
    EXPECT_TRUE(Search(At("missing/*.*"), faDirectory, &result).isEmpty());
    EXPECT_NE(result, 0);
    // A folder alone is only asked for when its attribute is in the mask.
    EXPECT_TRUE(Search(At("Sub.mp3"), faArchive, &result).isEmpty());
    EXPECT_NE(result, 0);

    TSearchRec never;
    EXPECT_NE(FindNext(never), 0);
}

}  // namespace
