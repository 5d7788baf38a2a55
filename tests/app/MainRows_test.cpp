// The rows of the file list: what UpdateListItem writes into them.
#include "MainTestSupport.h"

#include "ID3_Tag.h"
#include "Loading.h"
#include "SysUtils.h"

#include <QLocale>

#include <utime.h>

namespace {

using namespace maintest;

// Checks what UpdateListItem writes into a row of the file list: marks, picture, title, size,
// length, bitrate and dates. The tests write real files, add them as rows and change some of them
// on disk; Refresh then reads the tags again before the row is updated. The row is filled from the
// tags last read into TagFile and from the file itself, so both have to belong to the same row.
class RowsTest : public MainWindowTest {
protected:
    // Re-reads the row's file into TagFile as the callers of UpdateListItem do.
    void Refresh(int row)
    {
        ID3_Tag* tag = MainForm->TagFile;
        tag->Reset();
        tag->SetFileName(QFile::encodeName(MainForm->GetItemPath(row)).constData());
        tag->ReadTags();
        MainForm->UpdateListItem(row);
        // Closing comes last, after UpdateListItem has taken what it needs from TagFile.
        tag->CloseFile();
    }

    QString Sub(int row, TFileColumn role) { return MainForm->FileList->SubItem(row, role); }
};

TEST_F(RowsTest, MarksTitleAndPictureFollowTheTags)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int image;
        const char* v1;
        const char* v2;
        const char* title;
    };
    const Case cases[] = {
        {"v1.mp3", MpegFrames(2) + V1Block("One Title"), tgV1Only, "Y", "", "One Title"},
        {"v2.mp3", V2Tag(V2Frame("TIT2", TextBody("Two Title"))) + MpegFrames(2), tgV2Only, "", "Y", "Two Title"},
        {"both.mp3", V2Tag(V2Frame("TIT2", TextBody("V2"))) + MpegFrames(2) + V1Block("V1"), tgBothTags, "Y", "Y",
         "V2"},
        // An ID3v2 tag without a title hides the ID3v1 title.
        {"notitle.mp3", V2Tag(V2Frame("TALB", TextBody("A"))) + MpegFrames(2) + V1Block("V1"), tgBothTags, "Y", "Y",
         ""},
        {"none.mp3", MpegFrames(2), tgNoTags, "", "", ""},
    };
    for (const Case& c : cases) {
        // Rows start from a file without tags and are refreshed after the change.
        const int row = AddFile(c.name, MpegFrames(2));
        WriteFile(dir.File(c.name), c.bytes);
        Refresh(row);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainForm->FileList->Caption(row), QString::fromLatin1(c.name));
        EXPECT_EQ(MainForm->FileList->ImageIndex(row), c.image);
        EXPECT_EQ(MainForm->FileList->Index(row).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage(),
                  MainForm->ImageList[c.image].toImage());
        EXPECT_EQ(Sub(row, fcV1), QString::fromLatin1(c.v1));
        EXPECT_EQ(Sub(row, fcV2), QString::fromLatin1(c.v2));
        EXPECT_EQ(Sub(row, fcTitle), QString::fromLatin1(c.title));
        EXPECT_EQ(Sub(row, fcBitrate), QStringLiteral("128"));
        EXPECT_EQ(Sub(row, fcDirectory), Folder());
        EXPECT_EQ(Sub(row, fcOriginalName), QString::fromLatin1(c.name));
    }
}

TEST_F(RowsTest, SizeLengthAndDates)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const int big = AddFile("big.mp3", MpegFrames(1));
    const int empty = AddFile("empty.mp3", Bytes());
    WriteFile(dir.File("big.mp3"), MpegFrames(1) + Zeros(1234567 - 417));
    const std::string path = dir.File("big.mp3");
    struct utimbuf times {};
    times.actime = times.modtime = 1700000000;  // 14 Nov 2023, in local time whatever the zone
    ::utime(path.c_str(), &times);
    Refresh(big);
    Refresh(empty);
    const int age = FileAge(QString::fromStdString(path));
    const QString expectedDate = DateTimeToStr(FileDateToDateTime(age));

    EXPECT_EQ(Sub(big, fcSize), QStringLiteral("1,234,567"));
    EXPECT_EQ(Sub(empty, fcSize), QStringLiteral("0"));
    EXPECT_EQ(Sub(empty, fcBitrate), QStringLiteral("0"));
    EXPECT_EQ(Sub(empty, fcLength), QStringLiteral("0:00"));
    EXPECT_EQ(Sub(big, fcModifiedTS), QString::number(age));
    EXPECT_EQ(Sub(big, fcModified), expectedDate);

    // A file that is gone keeps the dates the row showed.
    const QString shown = Sub(big, fcModified);
    std::remove(path.c_str());
    MainForm->UpdateListItem(big);
    EXPECT_EQ(Sub(big, fcModified), shown);
    EXPECT_EQ(Sub(big, fcModifiedTS), QString::number(age));
    QLocale::setDefault(saved);
}

// Adding and refreshing fill a row through the same routine: a refresh of
// an unchanged file, a dated one and one too old for a date, changes
// nothing the row shows.
TEST_F(RowsTest, RefreshOfAnUnchangedFileShowsWhatAddingShowed)
{
    WriteFile(dir.File("tagged.mp3"), V2Tag(V2Frame("TIT2", TextBody("Song"))) + MpegFrames(3) + V1Block("One"));
    WriteFile(dir.File("old.mp3"), MpegFrames(2));
    WriteFile(dir.File("dated.mp3"), MpegFrames(2));
    const utimbuf before1980{157766400, 157766400};  // 1975-01-01
    ASSERT_EQ(::utime(dir.File("old.mp3").c_str(), &before1980), 0);
    for (const char* name : {"tagged.mp3", "old.mp3", "dated.mp3"})
        LoadingForm->AddFile(Folder(), QString::fromLatin1(name));
    const int tagged = 0, old = 1, dated = 2;
    const auto shown = [this](int row) {
        QStringList texts{MainForm->FileList->Caption(row)};
        for (int sub = 0; sub < FileColumnCount; ++sub)
            texts << Sub(row, TFileColumn(sub));
        return texts;
    };
    for (int row : {tagged, old, dated}) {
        const QStringList added = shown(row);
        const int image = MainForm->FileList->ImageIndex(row);
        Refresh(row);
        EXPECT_EQ(shown(row), added) << row;
        EXPECT_EQ(MainForm->FileList->ImageIndex(row), image) << row;
    }
    EXPECT_EQ(Sub(old, fcModified), QString());
    EXPECT_EQ(Sub(old, fcModifiedTS), QStringLiteral("-1"));
    EXPECT_FALSE(Sub(dated, fcModified).isEmpty());
}

}  // namespace
