// The loading window: rows filled from the files, folder scans, dropped
// paths, the picker's list, skipping rows already listed, and its gauge.
#include "Loading.h"

#include "Dialogs.h"
#include "DropFiles.h"
#include "EncodedAudio.h"
#include "Main.h"
#include "SysUtils.h"
#include "TestFiles.h"

#include <QDir>
#include <QLocale>
#include <QTest>
#include <QWindow>

#include <sys/stat.h>
#include <utime.h>
#include <string>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// ---- MP3 fixtures: a few MPEG-1 Layer III frames (128 kbit/s, 44100 Hz),
// optionally an ID3v2.3 tag in front and an ID3v1 block behind.

Bytes Audio(int frames)
{
    Bytes out;
    for (int i = 0; i < frames; ++i)
        out = out + B({0xFF, 0xFB, 0x90, 0x64}) + Zeros(413);
    return out;
}

Bytes BigEndian(size_t v)
{
    return B({int(v >> 24) & 0xFF, int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF});
}

// A TIT2 frame whose body is the encoding byte and the text bytes.
Bytes TitleFrame(int encoding, const std::string& text)
{
    const Bytes body = B({encoding}) + B(text);
    return B("TIT2") + BigEndian(body.size()) + B({0, 0}) + body;
}

Bytes V2Tag(const Bytes& frames)
{
    const size_t n = frames.size();
    return B("ID3") + B({3, 0, 0, int(n >> 21) & 0x7F, int(n >> 14) & 0x7F, int(n >> 7) & 0x7F, int(n) & 0x7F}) +
           frames;
}

Bytes V1Block(const std::string& title)
{
    Bytes block = B("TAG") + B(title) + Zeros(30 - title.size()) + Zeros(94);
    block.push_back(255);
    return block;
}

// Tests that only need some file of the right kind.
void WriteMp3(const std::string& path)
{
    WriteFile(path, Audio(2));
}

class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        previousHandler_ = SetDialogHandler([this](const DialogRequest& request) {
            boxes << request.text;
            return request.dismissed;
        });
        CreateApplicationForms();
        root = QDir(Q(dir.Path())).canonicalPath() + QLatin1Char('/');
    }
    void TearDown() override
    {
        DestroyApplicationForms();
        SetDialogHandler(previousHandler_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    }

    std::string P(const std::string& relative) const { return root.toStdString() + relative; }
    void Mkdir(const std::string& relative) const { ::mkdir(P(relative).c_str(), 0755); }

    // Each row as "directory|caption", the directory relative to the scratch folder.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < MainForm->FileList->Count(); ++i) {
            QString folder = MainForm->GetItemDirectory(i);
            if (folder.startsWith(root))
                folder = folder.mid(root.size());
            rows << folder + QLatin1Char('|') + MainForm->FileList->Caption(i);
        }
        return rows;
    }
    QString Sub(int row, TFileColumn role) const { return MainForm->FileList->SubItem(row, MainForm->ColumnMap[role]); }

    ScratchDir dir;
    QString root;  // the scratch folder's real path, ending in "/"
    QStringList boxes;

private:
    ScratchDir config_;
    QByteArray savedConfig_;
    DialogHandler previousHandler_;
};

// ---------------------------------------------------------------- the window

TEST_F(LoadingTest, WindowHasItsCaptionsAndGaugeAndStaysQuietWhileAdding)
{
    TLoadingForm* w = LoadingForm;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Please Wait..."));
    EXPECT_EQ(w->size(), QSize(203, 110));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());  // a dialog border: no resizing
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Reading..."));
    EXPECT_EQ(w->Label1->font().pixelSize(), 19);
    EXPECT_EQ(w->ProgressBar->size(), QSize(169, 20));
    EXPECT_EQ(w->ProgressBar->ForeColor(), QColor(Qt::blue));
    EXPECT_EQ(w->CancelBtn->text(), QStringLiteral("Cancel"));

    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_FALSE(w->CancelBtn->isVisible());
    // The label and the gauge lie inside the window, one above the other.
    const QRect label(w->Label1->mapTo(w, QPoint(0, 0)), w->Label1->size());
    const QRect gauge(w->ProgressBar->mapTo(w, QPoint(0, 0)), w->ProgressBar->size());
    EXPECT_TRUE(w->rect().contains(label));
    EXPECT_TRUE(w->rect().contains(gauge));
    EXPECT_LE(label.bottom(), gauge.top());
    w->Close();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(LoadingTest, UpdateRightAfterShowingPutsTheWindowOnScreen)
{
    // The adding loops that follow process no events: unless the window is
    // exposed by now, neither it nor its moving bar would ever be seen.
    LoadingForm->Show();
    LoadingForm->Update();
    ASSERT_NE(LoadingForm->windowHandle(), nullptr);
    EXPECT_TRUE(LoadingForm->windowHandle()->isExposed());
    LoadingForm->Close();
}

TEST_F(LoadingTest, CancelFlagIsClearedAtEveryShowingAndStopsTheLoops)
{
    WriteMp3(P("a.mp3"));
    LoadingForm->CancelBtnClick(LoadingForm->CancelBtn);
    EXPECT_TRUE(LoadingForm->CancelRequested);
    LoadingForm->AddFileList(QStringList{root}, QStringList{"a.mp3"});
    LoadingForm->ScanDirectory(root, TLoadingForm::ScanMask);
    EXPECT_EQ(MainForm->FileList->Count(), 0);

    LoadingForm->Show();
    EXPECT_FALSE(LoadingForm->CancelRequested);
    LoadingForm->Close();
}

TEST_F(LoadingTest, ResetProgressKeepsTheMaximumWhenGivenNone)
{
    TCGauge* gauge = LoadingForm->ProgressBar;
    LoadingForm->ResetProgress(40, true);
    gauge->SetProgress(25);
    LoadingForm->ResetProgress(0, false);
    EXPECT_EQ(gauge->Progress(), 0);
    EXPECT_EQ(gauge->MaxValue(), 40);
    EXPECT_FALSE(gauge->ShowText());
}

// ---------------------------------------------------------------- rows

TEST_F(LoadingTest, RowsShowTheFilesTagsAudioSizeDateAndFolder)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* name;
        Bytes bytes;
        TTagImage image;
        const char* v1;
        const char* v2;
        QString title;
    };
    const Bytes audio = Audio(3);  // 1251 bytes
    const Case cases[] = {
        {"both.mp3", V2Tag(TitleFrame(0, "Two")) + audio + V1Block("One"), tgBothTags, "Y", "Y", "Two"},
        {"v1.mp3", audio + V1Block("One"), tgV1Only, "Y", "", "One"},
        {"v2.mp3", V2Tag(TitleFrame(0, "Caf\xE9")) + audio, tgV2Only, "", "Y", QStringLiteral("Café")},
        {"utf8.mp3", V2Tag(TitleFrame(3, "Caf\xC3\xA9")) + audio, tgV2Only, "", "Y", QStringLiteral("Café")},
        // the ID3v1 title is not used while there is an ID3v2 tag
        {"notitle.mp3", V2Tag(B("TALB") + BigEndian(2) + B({0, 0, 0, 'A'})) + audio + V1Block("One"), tgBothTags, "Y",
         "Y", ""},
        {"none.mp3", audio, tgNoTags, "", "", ""},
    };
    for (const Case& c : cases) {
        WriteFile(P(c.name), c.bytes);
        LoadingForm->AddFile(root, QString::fromLatin1(c.name));
    }
    ASSERT_EQ(MainForm->FileList->Count(), 6);
    for (int row = 0; row < 6; ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainForm->FileList->Caption(row), QString::fromLatin1(c.name));
        EXPECT_EQ(MainForm->FileList->ImageIndex(row), c.image);
        EXPECT_FALSE(MainForm->FileList->Index(row).data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_EQ(Sub(row, fcV1), QString::fromLatin1(c.v1));
        EXPECT_EQ(Sub(row, fcV2), QString::fromLatin1(c.v2));
        EXPECT_EQ(Sub(row, fcTitle), c.title);
        EXPECT_EQ(Sub(row, fcBitrate), QStringLiteral("128"));
        const QString path = root + QString::fromLatin1(c.name);
        EXPECT_EQ(Sub(row, fcSize), QLocale().toString(QFileInfo(path).size()));
        EXPECT_EQ(Sub(row, fcLength), QStringLiteral("0:01"));  // 3 frames, rounded up
        EXPECT_EQ(Sub(row, fcModified), DateTimeToStr(FileDateToDateTime(FileAge(path))));
        EXPECT_EQ(Sub(row, fcModifiedTS), QString::number(FileAge(path)));
        EXPECT_EQ(Sub(row, fcDirectory), root);
        EXPECT_EQ(Sub(row, fcOriginalName), QString::fromLatin1(c.name));
    }
    EXPECT_EQ(Sub(0, fcSize), QStringLiteral("1,403"));  // tag 24, audio 1251, block 128
    QLocale::setDefault(QLocale::system());
}

TEST_F(LoadingTest, RowsOfEncodedFilesShowTheAverageRateAndTheLengthFfprobeReads)
{
    const encoded::Tools tools;
    if (!tools.All())
        GTEST_SKIP() << encoded::Tools::Missing();
    const std::string wav = P("noise.wav");
    ASSERT_TRUE(encoded::MakeSource(tools, wav));
    // A variable rate with its Xing header, and a constant one at 48 kHz.
    const std::vector<std::vector<std::string>> options = {{"-V2"}, {"-b", "160", "--resample", "48"}};
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string name = "encoded" + std::to_string(i) + ".mp3";
        std::vector<std::string> command = {tools.lame, "--quiet"};
        command.insert(command.end(), options[i].begin(), options[i].end());
        command.insert(command.end(), {wav, P(name)});
        ASSERT_TRUE(encoded::Run(command));
        const encoded::Probe probe = encoded::ProbeFile(tools.ffprobe, P(name));
        ASSERT_TRUE(probe.ok);

        LoadingForm->AddFile(root, Q(name));
        const int row = MainForm->FileList->Count() - 1;
        SCOPED_TRACE(name);
        EXPECT_NEAR(Sub(row, fcBitrate).toInt() * 1000.0, probe.bitRate, probe.bitRate * 0.03)
            << Sub(row, fcBitrate).toStdString();
        const QStringList length = Sub(row, fcLength).split(QLatin1Char(':'));
        ASSERT_EQ(length.size(), 2);
        EXPECT_NEAR(length[0].toInt() * 60 + length[1].toInt(), probe.duration, std::max(1.0, probe.duration / 100));
    }
}

TEST_F(LoadingTest, FilesThatCannotBeReadOrDatedStillGetWholeRows)
{
    // An old file (no DOS date before 1980) between two good ones, and a
    // name whose file is not there at all.
    WriteMp3(P("a.mp3"));
    WriteMp3(P("b-1975.mp3"));
    WriteMp3(P("c.mp3"));
    const utimbuf old{157766400, 157766400};  // 1975-01-01
    ASSERT_EQ(::utime(P("b-1975.mp3").c_str(), &old), 0);

    // A FIFO that matches the mask: no open reads it, yet it has a date.
    ASSERT_EQ(::mkfifo(P("d-fifo.mp3").c_str(), 0644), 0);
    const utimbuf fifoTime{1000000000, 1000000000};  // 2001-09-09
    ASSERT_EQ(::utime(P("d-fifo.mp3").c_str(), &fifoTime), 0);

    LoadingForm->ResetProgress(100, false);
    LoadingForm->ScanDirectory(root, TLoadingForm::ScanMask);
    LoadingForm->AddFile(root, QStringLiteral("gone.mp3"));
    ASSERT_EQ(Rows(), (QStringList{"|a.mp3", "|b-1975.mp3", "|c.mp3", "|d-fifo.mp3", "|gone.mp3"}));
    for (int row : {0, 2, 3}) {
        const int age = FileAge(root + MainForm->FileList->Caption(row));
        ASSERT_NE(age, -1);
        EXPECT_EQ(Sub(row, fcModifiedTS), QString::number(age)) << row;
    }
    EXPECT_EQ(Sub(3, fcSize), QStringLiteral("0"));

    EXPECT_EQ(Sub(1, fcModified), QString());
    EXPECT_EQ(Sub(1, fcModifiedTS), QStringLiteral("-1"));
    EXPECT_EQ(Sub(1, fcDirectory), root);
    EXPECT_EQ(Sub(1, fcBitrate), QStringLiteral("128"));
    EXPECT_FALSE(Sub(2, fcModified).isEmpty());

    EXPECT_EQ(MainForm->FileList->ImageIndex(4), tgNoTags);
    EXPECT_EQ(Sub(4, fcV1), QString());
    EXPECT_EQ(Sub(4, fcTitle), QString());
    EXPECT_EQ(Sub(4, fcBitrate), QStringLiteral("0"));
    EXPECT_EQ(Sub(4, fcSize), QStringLiteral("0"));
    EXPECT_EQ(Sub(4, fcModifiedTS), QStringLiteral("-1"));
    EXPECT_EQ(Sub(4, fcDirectory), root);
    EXPECT_EQ(Sub(4, fcOriginalName), QStringLiteral("gone.mp3"));
}

// ---------------------------------------------------------------- folder scans

TEST_F(LoadingTest, FolderScanAddsMatchingFilesDepthFirstAndSkipsHiddenFolders)
{
    Mkdir("B-sub");
    Mkdir("B-sub/deeper");
    Mkdir("a-sub");
    Mkdir(".hidden");
    Mkdir("readonly");
    Mkdir("folder.mp3");  // a folder that matches the mask is entered, not listed
    for (const char* name :
         {"Top.MP3", "low.mp2", "x.Mpg", ".dot.mp3", "notes.txt", "song.mp3.bak", "B-sub/in-b.mp3",
          "B-sub/deeper/deep.MP3", "a-sub/in-a.mp3", ".hidden/secret.mp3", "readonly/ro.mp3", "folder.mp3/inside.mp3"})
        WriteMp3(P(name));
    ::chmod(P("readonly").c_str(), 0555);
    ::symlink("..", P("B-sub/deeper/up").c_str());       // leads back to B-sub
    ::symlink(P("a-sub").c_str(), P("c-link").c_str());  // a link to a folder is a folder
    ::symlink(P("nowhere").c_str(), P("d-dangling").c_str());
    ::symlink("Top.MP3", P("e-link.mp3").c_str());  // a link to a file is a file

    LoadingForm->ResetProgress(100, false);
    LoadingForm->ScanDirectory(root.chopped(1), TLoadingForm::ScanMask);  // no closing "/"
    const QStringList expected = {
        "|.dot.mp3",        "|e-link.mp3",
        "|low.mp2",         "|Top.MP3",
        "|x.Mpg",           "a-sub/|in-a.mp3",
        "B-sub/|in-b.mp3",  "B-sub/deeper/|deep.MP3",
        "c-link/|in-a.mp3", "folder.mp3/|inside.mp3",
        "readonly/|ro.mp3",
    };
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(LoadingForm->ProgressBar->MaxValue(), 300);

    // A second scan finds every file listed already.
    LoadingForm->ScanDirectory(root, TLoadingForm::ScanMask);
    EXPECT_EQ(Rows(), expected);
}

TEST_F(LoadingTest, FolderScanOfMoreThan300FilesWrapsTheBar)
{
    for (int i = 0; i < 302; ++i)
        WriteFile(P("f" + std::to_string(i) + ".mp3"), B("x"));
    LoadingForm->ResetProgress(100, false);
    LoadingForm->ScanDirectory(root, TLoadingForm::ScanMask);
    EXPECT_EQ(MainForm->FileList->Count(), 302);
    EXPECT_EQ(LoadingForm->ProgressBar->Progress(), 2);  // 0 .. 299, then 0, 1, 2
    EXPECT_FALSE(LoadingForm->ProgressBar->ShowText());
}

// ---------------------------------------------------------------- dropped paths

TEST_F(LoadingTest, DroppedFilesAreTakenByTheirLastThreeCharacters)
{
    struct Case {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        {"Song.MP3", true},    {"a.mp2", true},         {"notes.tag", true},
        {"old.ID1", true},     {"x.id2", true},         {"songmp3", true},  // no dot needed
        {"readme.txt", false}, {"song.mp3.bak", false}, {"mp3", true},
    };
    QStringList paths;
    QStringList expected;
    for (const Case& c : cases) {
        WriteMp3(P(c.name));
        paths << root + QString::fromLatin1(c.name);
        if (c.accepted)
            expected << QStringLiteral("|") + QString::fromLatin1(c.name);
    }
    TWMDropFiles message;
    message.Drop = DropFilesFromPaths(paths);
    LoadingForm->AddDroppedFiles(message);

    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(message.Drop, nullptr);  // released
    EXPECT_FALSE(LoadingForm->isVisible());
    // Every path moved the bar, taken or not.
    EXPECT_EQ(LoadingForm->ProgressBar->MaxValue(), static_cast<int>(paths.size()));
    EXPECT_EQ(LoadingForm->ProgressBar->Progress(), static_cast<int>(paths.size()));
}

TEST_F(LoadingTest, DroppedFolderIsScannedAndTheBarReturnsToWhereItStood)
{
    Mkdir("album");
    Mkdir("album/.hidden");
    for (const char* name : {"one.mp3", "album/a.mp3", "album/b.MP2", "album/.hidden/h.mp3", "two.mp3", "three.mp3"})
        WriteMp3(P(name));

    // One file listed already: dropping it again adds nothing.
    LoadingForm->AddFile(root, QStringLiteral("two.mp3"));
    TWMDropFiles message;
    message.Drop = DropFilesFromPaths({root + "one.mp3", root + "album", root + "two.mp3", root + "three.mp3"});
    LoadingForm->AddDroppedFiles(message);

    EXPECT_EQ(Rows(), (QStringList{"|two.mp3", "|one.mp3", "album/|a.mp3", "album/|b.MP2", "|three.mp3"}));
    // The folder's scan ran the bar on a range of 300; afterwards the drop's
    // own range of 4 was back, and the last two paths stepped it to 4.
    EXPECT_EQ(LoadingForm->ProgressBar->MaxValue(), 4);
    EXPECT_EQ(LoadingForm->ProgressBar->Progress(), 4);
}

TEST_F(LoadingTest, AFileIsListedOnceUnderTheSameFolderText)
{
    WriteMp3(P("a.mp3"));
    LoadingForm->AddFile(root, QStringLiteral("a.mp3"));
    LoadingForm->AddFile(root.chopped(1), QStringLiteral("a.mp3"));  // the separator is added first
    LoadingForm->AddFile(root, QStringLiteral("A.mp3"));             // names compare exactly
    EXPECT_EQ(Rows(), (QStringList{"|a.mp3", "|A.mp3"}));
    EXPECT_TRUE(LoadingForm->IsInFileList(root, QStringLiteral("a.mp3")));
    EXPECT_FALSE(LoadingForm->IsInFileList(root.chopped(1), QStringLiteral("a.mp3")));
}

TEST_F(LoadingTest, ATreeWithDuplicatesIsListedOnceInScanOrderAndAgainAfterTheListChanged)
{
    for (const char* folder : {"t", "t/sub", "t/sub/deeper", "t/other"})
        Mkdir(folder);
    for (const char* name : {"t/a.mp3", "t/B.mp3", "t/sub/c.mp3", "t/sub/deeper/d.mp2", "t/other/a.mp3"})
        WriteMp3(P(name));
    const QString t = root + "t/";

    // One drop: the same file twice, a folder and then one of its files,
    // then the whole tree around them.
    TWMDropFiles message;
    message.Drop = DropFilesFromPaths({t + "a.mp3", t + "a.mp3", t + "sub", t + "sub/c.mp3", root + "t"});
    LoadingForm->AddDroppedFiles(message);
    QStringList expected = {"t/|a.mp3", "t/sub/|c.mp3", "t/sub/deeper/|d.mp2", "t/|B.mp3", "t/other/|a.mp3"};
    EXPECT_EQ(Rows(), expected);

    // The whole tree again, as Add Directory, as the picker's list and as a drop.
    LoadingForm->ResetProgress(100, false);
    LoadingForm->ScanDirectory(t, TLoadingForm::ScanMask);
    LoadingForm->AddFileList({root + "t", t + "other/", t + "sub/deeper"}, {"a.mp3", "a.mp3", "d.mp2"});
    message.Drop = DropFilesFromPaths({root + "t"});
    LoadingForm->AddDroppedFiles(message);
    EXPECT_EQ(Rows(), expected);

    // Folder texts compare exactly: another spelling of the same folder, or
    // another letter case of a name, is another row.
    LoadingForm->AddFileList({t + "./", t}, {"a.mp3", "A.mp3"});
    expected << "t/./|a.mp3"
             << "t/|A.mp3";
    EXPECT_EQ(Rows(), expected);

    // Between runs the list may change (a rename here): the next run sees
    // the list as it is then, not as the last run left it.
    MainForm->FileList->SetCaption(0, QStringLiteral("renamed.mp3"));
    LoadingForm->ScanDirectory(t, TLoadingForm::ScanMask);
    expected[0] = "t/|renamed.mp3";
    expected << "t/|a.mp3";
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(LoadingForm->IsInFileList(t, QStringLiteral("renamed.mp3")));
    EXPECT_FALSE(LoadingForm->IsInFileList(root + "t", QStringLiteral("a.mp3")));
}

TEST_F(LoadingTest, NewRowsGoToTheEndAfterTheListWasSorted)
{
    for (const char* name : {"m.mp3", "z.mp3", "a.mp3"})
        WriteMp3(P(name));
    LoadingForm->AddFile(root, QStringLiteral("m.mp3"));
    LoadingForm->AddFile(root, QStringLiteral("z.mp3"));
    MainForm->FileListColumnClick(MainForm->FileList, 0);
    MainForm->FileListColumnClick(MainForm->FileList, 0);  // descending
    LoadingForm->AddFile(root, QStringLiteral("a.mp3"));
    EXPECT_EQ(Rows(), (QStringList{"|z.mp3", "|m.mp3", "|a.mp3"}));
}

// ---------------------------------------------------------------- the picker's list

TEST_F(LoadingTest, PickerListAddsEachNameFromItsOwnFolder)
{
    Mkdir("x");
    Mkdir("y");
    for (const char* name : {"x/same.mp3", "y/same.mp3", "y/other.wav"})
        WriteMp3(P(name));
    LoadingForm->AddFileList({root + "x/", root + "y/", root + "y/"}, {"same.mp3", "same.mp3", "other.wav"});
    EXPECT_EQ(Rows(), (QStringList{"x/|same.mp3", "y/|same.mp3", "y/|other.wav"}));
    EXPECT_EQ(LoadingForm->ProgressBar->Progress(), 3);
    EXPECT_EQ(LoadingForm->ProgressBar->MaxValue(), 3);

    // An empty choice adds nothing; the bar keeps its maximum, shows 0 and its text.
    LoadingForm->ProgressBar->SetShowText(false);
    LoadingForm->AddFileList({}, {});
    EXPECT_EQ(MainForm->FileList->Count(), 3);
    EXPECT_EQ(LoadingForm->ProgressBar->MaxValue(), 3);
    EXPECT_EQ(LoadingForm->ProgressBar->Progress(), 0);
    EXPECT_TRUE(LoadingForm->ProgressBar->ShowText());
}

}  // namespace
