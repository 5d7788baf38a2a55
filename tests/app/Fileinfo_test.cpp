// The file-information window: the report of one row's file, stepping
// through the list with Previous and Next, and closing.
#include "Fileinfo.h"

#include "Dialogs.h"
#include "EncodedAudio.h"
#include "Main.h"
#include "TestFiles.h"

#include "ID3_Tag.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// ---------------------------------------------------------------- fixtures

// FF FB 90 64: MPEG-1 Layer III, no CRC, 128 kbps, 44100 Hz, joint stereo,
// original; its frames are 417 bytes long.
const Bytes Mpeg1Header = B({0xFF, 0xFB, 0x90, 0x64});

Bytes Frames(const Bytes& header, int count, int frameSize)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out = out + header + Zeros(frameSize - 4);
    return out;
}

// A version 2.3 tag area of `area` bytes with a title frame and padding.
Bytes V2Tag(int area, const std::string& title = "Hello")
{
    const int size = area - 10;
    const Bytes header = B("ID3") +
                         B({3, 0, 0, (size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F});
    const int body = static_cast<int>(title.size()) + 1;
    const Bytes frame = B("TIT2") + B({0, 0, 0, body, 0, 0, 0}) + B(title);
    return header + frame + Zeros(area - header.size() - frame.size());
}

Bytes V1Block()
{
    return B("TAG") + B("Old title") + Zeros(125 - 9 - 1) + B({255});
}

// The sixteen value labels in the window's order: size, sync, the three tag
// labels, the seven audio labels and the four other attributes.
QStringList Report()
{
    QStringList texts;
    for (QLabel* label : {FileInfoForm->Bytes, FileInfoForm->Sync, FileInfoForm->ID3v1, FileInfoForm->ID3v2,
                          FileInfoForm->ID3v2Size, FileInfoForm->Type, FileInfoForm->Bitrate, FileInfoForm->Freq,
                          FileInfoForm->Audio, FileInfoForm->Length, FileInfoForm->FrameSize, FileInfoForm->NumFrames,
                          FileInfoForm->CRC, FileInfoForm->Copyright, FileInfoForm->Original, FileInfoForm->Emphasis})
        texts << label->text();
    return texts;
}

bool ShownInRed(QLabel* label)
{
    return label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        // The grouped numbers below are written with a comma.
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetApplicationTitle(QStringLiteral("Quillin' MP3"));
        previousHandler_ = SetDialogHandler([this](const DialogRequest& request) {
            boxes << request.text;
            return request.dismissed;
        });
        CreateApplicationForms();
        MainForm->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    }

    void TearDown() override
    {
        DestroyApplicationForms();
        SetDialogHandler(previousHandler_);
        QLocale::setDefault(savedLocale_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // Writes the file and appends its row as the loading window lays rows out.
    int AddRow(const std::string& name, const Bytes& content)
    {
        WriteFile(files.File(name), content);
        return AddRowFor(name);
    }
    int AddRowFor(const std::string& name)
    {
        TFileRow row;
        row.Name = QString::fromStdString(name);
        row.Folder = QString::fromStdString(files.Path()) + QLatin1Char('/');
        row.OriginalName = row.Name;
        return MainForm->FileList->AddRow(row);
    }
    QString PathOf(const std::string& name) const { return QString::fromStdString(files.File(name)); }

    void SelectOnly(int row)
    {
        MainForm->FileList->clearSelection();
        MainForm->FileList->SetSelected(row, true);
    }

    // Opens the window from the main window's command; `inside` runs while it
    // shows modally and must end the showing (otherwise the test closes it).
    void OpenFileInfo(std::function<void()> inside)
    {
        QTimer::singleShot(0, [inside] {
            inside();
            if (FileInfoForm->IsShowingModal() && FileInfoForm->ModalResult() == mrNone)
                FileInfoForm->SetModalResult(mrCancel);
        });
        MainForm->FileInfoMIClick(MainForm->FileInfoMI);
    }

    // The report of one row, read while the window shows.
    struct Shown {
        QStringList texts;
        bool syncRed = false;
        bool tagSizeRed = false;
        QString filename;
    };
    Shown ReportOf(int row)
    {
        SelectOnly(row);
        Shown shown;
        OpenFileInfo([&shown] {
            shown = {Report(), ShownInRed(FileInfoForm->Sync), ShownInRed(FileInfoForm->ID3v2Size),
                     FileInfoForm->Filename->text()};
            FileInfoForm->CloseBtn->click();
        });
        return shown;
    }

    ScratchDir files;
    QStringList boxes;

private:
    ScratchDir config_;
    QByteArray savedConfig_;
    QLocale savedLocale_;
    DialogHandler previousHandler_;
};

// ---------------------------------------------------------------- the report

TEST_F(FileInfoTest, ReportsAFileWithBothTagsAndAudioRightAfterTheID3v2Tag)
{
    // 4096 + 100 frames of 417 bytes + 128 = 45924 bytes.
    const int row = AddRow("both.mp3", V2Tag(4096) + Frames(Mpeg1Header, 100, 417) + V1Block());
    SelectOnly(row);

    bool shownModally = false;
    bool closeFocused = false;
    OpenFileInfo([&] {
        shownModally = FileInfoForm->IsShowingModal() && FileInfoForm->isVisible();
        closeFocused = FileInfoForm->focusWidget() == FileInfoForm->CloseBtn;
        FileInfoForm->CloseBtn->click();
    });
    EXPECT_TRUE(shownModally);
    EXPECT_TRUE(closeFocused);
    EXPECT_EQ(FileInfoForm->ModalResult(), mrOk);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(FileInfoForm->Filename->text(), PathOf("both.mp3"));
    EXPECT_EQ(Report(), (QStringList{"45,924 bytes", "4,096 bytes", "Yes", "Yes", "4,096 bytes", "MPEG-1 Layer III",
                                     "128 kbps", "44,100 Hz", "Joint Stereo", "0:03", "417 bytes", "~100 frames", "No",
                                     "No", "Yes", "None"}));
    // The audio starts where the tag ends: nothing to point out.
    EXPECT_FALSE(ShownInRed(FileInfoForm->Sync));
    EXPECT_FALSE(ShownInRed(FileInfoForm->ID3v2Size));

    // The tag object is left on this file, its two headers read, the file closed.
    EXPECT_STREQ(MainForm->TagFile->FileName, files.File("both.mp3").c_str());
    EXPECT_EQ(MainForm->TagFile->GetFileHandle(), -1);
    EXPECT_TRUE(MainForm->TagFile->V1Loaded);
    EXPECT_TRUE(MainForm->TagFile->V2HeaderLoaded);
    EXPECT_FALSE(MainForm->TagFile->HasFrame("TIT2"));
}

TEST_F(FileInfoTest, ReportsEachHeaderFieldAndPointsOutAudioThatDoesNotStartAtTheTagsEnd)
{
    struct Case {
        const char* name;
        Bytes content;
        QStringList texts;
        bool red;
    };
    // Ordered so that every report follows a red one: the colour is reset each time.
    const Case cases[] = {
        // MPEG-2 Layer III, 64 kbps, 22050 Hz, dual channel, CCITT emphasis,
        // after 100 stray bytes and without an ID3v2 tag.
        {"late.mp3",
         Zeros(100) + Frames(B({0xFF, 0xF3, 0x80, 0x83}), 20, 208),
         {"4,260 bytes", "100 bytes", "No", "No", "NA", "MPEG-2 Layer III", "64 kbps", "22,050 Hz", "Dual Channel",
          "0:01", "208 bytes", "~20 frames", "No", "No", "No", "CCITT j.17"},
         true},
        // MPEG-1 Layer III with a CRC, mono, copyrighted, a copy, 50/15 ms,
        // from the very first byte of a file without tags; a name beyond ASCII.
        {"Bj\xC3\xB6rk \xE2\x80\x93 crc.mp3",
         Frames(B({0xFF, 0xFA, 0x90, 0xC9}), 10, 417),
         {"4,170 bytes", "0 bytes", "No", "No", "NA", "MPEG-1 Layer III", "128 kbps", "44,100 Hz", "Mono", "0:01",
          "417 bytes", "~10 frames", "Yes", "Yes", "No", "50/15 ms"},
         false},
        // An ID3v2 tag with padding the audio does not follow at once.
        {"gap.mp3",
         V2Tag(2048) + Zeros(16) + Frames(Mpeg1Header, 4, 417),
         {"3,732 bytes", "2,064 bytes", "No", "Yes", "2,048 bytes", "MPEG-1 Layer III", "128 kbps", "44,100 Hz",
          "Joint Stereo", "0:01", "417 bytes", "~4 frames", "No", "No", "Yes", "None"},
         true},
        // MPEG-2.5 Layer II: a layer and version of their own names, and
        // the lower sample rates' bit-rate row (index 4 is 32 kbps).
        {"mpeg25.mp2",
         V2Tag(2048) + Frames(B({0xFF, 0xE5, 0x40, 0x00}), 3, 417),
         {"3,299 bytes", "2,048 bytes", "No", "Yes", "2,048 bytes", "MPEG-2.5 Layer II", "32 kbps", "11,025 Hz",
          "Stereo", "0:01", "417 bytes", "~3 frames", "No", "No", "No", "None"},
         false},
    };
    for (const Case& c : cases) {
        const Shown shown = ReportOf(AddRow(c.name, c.content));
        EXPECT_EQ(shown.filename, PathOf(c.name));
        EXPECT_EQ(shown.texts, c.texts) << c.name << ": " << shown.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(shown.syncRed, c.red) << c.name;
        EXPECT_EQ(shown.tagSizeRed, c.red) << c.name;
    }
}

TEST_F(FileInfoTest, ReportsEncodedFilesAsFfprobeReadsThem)
{
    const encoded::Tools tools;
    if (!tools.All())
        GTEST_SKIP() << encoded::Tools::Missing();
    const std::string wav = files.File("noise.wav");
    ASSERT_TRUE(encoded::MakeSource(tools, wav));
    struct Case {
        const char* name;
        const char* option;
        const char* mark;  // after the rate
    };
    // A Xing header's average is marked; an Info header's constant rate is not.
    const Case cases[] = {{"vbr.mp3", "-V2", " kbps VBR"}, {"cbr.mp3", "-b160", " kbps"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(encoded::Run({tools.lame, "--quiet", c.option, wav, files.File(c.name)}));
        const encoded::Probe probe = encoded::ProbeFile(tools.ffprobe, files.File(c.name));
        ASSERT_TRUE(probe.ok);
        const Shown shown = ReportOf(AddRowFor(c.name));

        EXPECT_EQ(shown.texts[5], QStringLiteral("MPEG-1 Layer III"));
        const QString rate = shown.texts[6];
        const int kbps = rate.section(QLatin1Char(' '), 0, 0).toInt();
        EXPECT_EQ(rate, QString::number(kbps) + QLatin1String(c.mark));
        EXPECT_NEAR(kbps * 1000.0, probe.bitRate, probe.bitRate * 0.03);
        const QStringList length = shown.texts[9].split(QLatin1Char(':'));
        ASSERT_EQ(length.size(), 2);
        EXPECT_NEAR(length[0].toInt() * 60 + length[1].toInt(), probe.duration, std::max(1.0, probe.duration / 100));
        EXPECT_EQ(shown.texts[11], QStringLiteral("~%1 frames").arg(probe.frames));
    }
}

TEST_F(FileInfoTest, ShowsTheTextsForUnknownValuesWithoutAudioOrWithoutAFile)
{
    const QStringList unknownAudio = {"unknown bytes", "Unknown",         "unknown kbps",  "unknown Hz",
                                      "Unknown",       "unknown seconds", "unknown bytes", "Unknown",
                                      "Unknown",       "Unknown",         "Unknown",       "Unknown"};
    auto withAudioUnknown = [&unknownAudio](const QStringList& head) {
        QStringList texts = head.mid(0, 1);
        texts << unknownAudio.first() << head.mid(1) << unknownAudio.mid(1);
        return texts;
    };

    // A file of zeros with an ID3v1 block: size and tags known, no audio.
    const Shown silent = ReportOf(AddRow("silent.mp3", Zeros(3000) + V1Block()));
    EXPECT_EQ(silent.texts, withAudioUnknown({"3,128 bytes", "Yes", "No", "NA"}))
        << silent.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(silent.syncRed);
    EXPECT_TRUE(silent.tagSizeRed);

    // An ID3v2 tag and nothing valid after it.
    const Shown tagOnly = ReportOf(AddRow("tagonly.mp3", V2Tag(2048) + Zeros(500, 0xFF)));
    EXPECT_EQ(tagOnly.texts, withAudioUnknown({"2,548 bytes", "No", "Yes", "2,048 bytes"}))
        << tagOnly.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(tagOnly.syncRed);

    // A row whose file has gone: every label keeps its text for unknown values,
    // and the window still shows, naming the file.
    const Shown gone = ReportOf(AddRowFor("gone.mp3"));
    EXPECT_EQ(gone.filename, PathOf("gone.mp3"));
    EXPECT_EQ(gone.texts, withAudioUnknown({"unknown bytes", "No", "No", "NA"}))
        << gone.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(gone.syncRed);
    EXPECT_TRUE(gone.tagSizeRed);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(FileInfoTest, NeedsExactlyOneSelectedRow)
{
    // An empty list: nothing at all.
    MainForm->FileInfoMIClick(MainForm->FileInfoMI);
    EXPECT_TRUE(boxes.isEmpty());

    AddRow("a.mp3", Frames(Mpeg1Header, 2, 417));
    AddRow("b.mp3", Frames(Mpeg1Header, 2, 417));
    const QString filenameBefore = FileInfoForm->Filename->text();
    for (bool selectBoth : {false, true}) {
        MainForm->FileList->clearSelection();
        if (selectBoth)
            MainForm->FileList->selectAll();
        boxes.clear();
        // The tool bar button takes the same way as the menu item.
        MainForm->FileInfoBtnClick(MainForm->FileInfoBtn);
        EXPECT_EQ(boxes, QStringList{"You must have only one MP3 selected to use this option!"}) << selectBoth;
        EXPECT_FALSE(FileInfoForm->isVisible());
        EXPECT_EQ(FileInfoForm->Filename->text(), filenameBefore);
    }
}

// ---------------------------------------------------------------- stepping and closing

TEST_F(FileInfoTest, PreviousAndNextWrapRoundTheListAndRefillTheOpenWindow)
{
    // Three files told apart by their size and their title.
    AddRow("one.mp3", V2Tag(2048, "First") + Frames(Mpeg1Header, 1, 417));
    AddRow("two.mp3", V2Tag(2048, "Second") + Frames(Mpeg1Header, 2, 417));
    AddRow("three.mp3", V2Tag(2048, "Third") + Frames(Mpeg1Header, 3, 417));
    SelectOnly(0);
    MainForm->FileListClick(MainForm->FileList);

    struct Step {
        QPushButton* button;
        int row;
        const char* name;
        const char* bytes;
        const char* title;
    };
    QList<QString> problems;
    OpenFileInfo([&] {
        const Step steps[] = {
            {FileInfoForm->PreviousBtn, 2, "three.mp3", "3,299 bytes", "Third"},  // up from the first row
            {FileInfoForm->NextBtn, 0, "one.mp3", "2,465 bytes", "First"},        // down from the last row
            {FileInfoForm->NextBtn, 1, "two.mp3", "2,882 bytes", "Second"},
            {FileInfoForm->PreviousBtn, 0, "one.mp3", "2,465 bytes", "First"},
            {FileInfoForm->NextBtn, 1, "two.mp3", "2,882 bytes", "Second"},
        };
        for (const Step& s : steps) {
            s.button->click();
            TListView* list = MainForm->FileList;
            const QString where = QStringLiteral("after stepping to %1: ").arg(QString::fromLatin1(s.name));
            if (list->SelectedRows() != std::vector<int>{s.row})
                problems << where + QStringLiteral("selection");
            if (list->Focused() != s.row)
                problems << where + QStringLiteral("focused row");
            if (FileInfoForm->Filename->text() != PathOf(s.name) ||
                FileInfoForm->Bytes->text() != QLatin1String(s.bytes))
                problems << where + FileInfoForm->Filename->text() + QLatin1Char(' ') + FileInfoForm->Bytes->text();
            // The main window has loaded the new row into its panels.
            if (MainForm->CurrentItem != s.row || MainForm->TitleV2->text() != QLatin1String(s.title))
                problems << where + QStringLiteral("panels show row %1, title %2")
                                        .arg(MainForm->CurrentItem)
                                        .arg(MainForm->TitleV2->text());
            if (!FileInfoForm->IsShowingModal())
                problems << where + QStringLiteral("window closed");
        }
        FileInfoForm->CloseBtn->click();
    });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // Back in the main window, the last row stepped to stays selected and loaded.
    EXPECT_FALSE(FileInfoForm->isVisible());
    EXPECT_EQ(MainForm->FileList->SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(MainForm->CurrentItem, 1);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Second"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(FileInfoTest, WithoutAnotherRowToStepToPreviousAndNextChangeNothing)
{
    AddRow("only.mp3", Frames(Mpeg1Header, 1, 417));
    SelectOnly(0);
    bool stillSelected = false;
    QString filename;
    OpenFileInfo([&] {
        FileInfoForm->Filename->setText(QStringLiteral("marker"));  // a refill would overwrite it
        FileInfoForm->PreviousBtn->click();
        FileInfoForm->NextBtn->click();
        stillSelected = MainForm->FileList->IsSelected(0);
        filename = FileInfoForm->Filename->text();
        FileInfoForm->CloseBtn->click();
    });
    EXPECT_TRUE(stillSelected);
    EXPECT_EQ(filename, QStringLiteral("marker"));

    // No selected row to step from, or no rows at all: nothing to move, no error.
    AddRow("second.mp3", Frames(Mpeg1Header, 1, 417));
    for (bool empty : {false, true}) {
        if (empty)
            MainForm->FileList->Clear();
        MainForm->FileList->clearSelection();
        FileInfoForm->PreviousBtnClick(FileInfoForm->PreviousBtn);
        FileInfoForm->NextBtnClick(FileInfoForm->NextBtn);
        EXPECT_EQ(MainForm->FileList->SelCount(), 0) << empty;
        EXPECT_EQ(FileInfoForm->Filename->text(), QStringLiteral("marker")) << empty;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(FileInfoTest, EscClosesWithCancelAndLeavesTheKeyUnhandled)
{
    AddRow("esc.mp3", Frames(Mpeg1Header, 1, 417));
    SelectOnly(0);
    OpenFileInfo([] {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : FileInfoForm, Qt::Key_Escape);
    });
    EXPECT_EQ(FileInfoForm->ModalResult(), mrCancel);
    EXPECT_FALSE(FileInfoForm->isVisible());

    TWMKey esc;
    esc.CharCode = VK_ESCAPE;
    bool handled = false;
    FileInfoForm->FormShortCut(esc, handled);
    EXPECT_FALSE(handled);
}

TEST_F(FileInfoTest, WindowHasItsCaptionsAndFixedSizeAndRoomForTheLongestTexts)
{
    TFileInfoForm* form = FileInfoForm;
    EXPECT_EQ(form->windowTitle(), QStringLiteral("File Info"));
    EXPECT_EQ(form->size(), QSize(415, 290));
    EXPECT_EQ(form->minimumSize(), QSize(415, 290));
    EXPECT_EQ(form->maximumWidth(), 415);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(form->FileAttrBox->title(), QStringLiteral("  File Attributes  "));
    EXPECT_EQ(form->TagAttrBox->title(), QStringLiteral("  Tag Attributes  "));
    EXPECT_EQ(form->MP3AttrBox->title(), QStringLiteral("  MP3 Attributes  "));
    EXPECT_EQ(form->AttrBox->title(), QStringLiteral("  Other Attributes  "));
    EXPECT_TRUE(form->Filename->isReadOnly());
    EXPECT_EQ(form->PreviousBtn->toolTip(), QStringLiteral("Previous File"));
    EXPECT_EQ(form->NextBtn->toolTip(), QStringLiteral("Next File"));
    EXPECT_EQ(form->CloseBtn->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(form->CloseBtn->isDefault());
    EXPECT_EQ(Report(), (QStringList{"0 bytes", "0 bytes", "No", "No", "NA", "Unknown", "0 kbps", "0 Hz", "Stereo",
                                     "0 seconds", "0 bytes", "0 frames", "No", "No", "No", "None"}));

    // The widest texts a report can hold fit their labels at the window's
    // fixed size: the engine opens files of up to 2 GB, where the smallest frames
    // count about 5 million; an ID3v2 tag of 100 MB is beyond any real file.
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const std::pair<QLabel*, const char*> widest[] = {
        {form->Bytes, "2,147,483,647 bytes"},
        {form->Sync, "2,147,483,647 bytes"},
        {form->ID3v2Size, "99,999,999 bytes"},
        {form->Type, "MPEG-2.5 Layer III"},
        {form->Bitrate, "unknown kbps"},
        {form->Freq, "unknown Hz"},
        {form->Audio, "Joint Stereo"},
        {form->Length, "unknown seconds"},
        {form->FrameSize, "unknown bytes"},
        {form->NumFrames, "~5149960 frames"},
        {form->CRC, "Unknown"},
        {form->Copyright, "Unknown"},
        {form->Original, "Unknown"},
        {form->Emphasis, "CCITT j.17"},
    };
    EXPECT_LT(form->PreviousBtn->x(), form->CloseBtn->x());
    EXPECT_LT(form->CloseBtn->x(), form->NextBtn->x());
    for (const auto& [label, text] : widest)
        label->setText(QString::fromLatin1(text));
    QApplication::processEvents();
    for (const auto& [label, text] : widest) {
        EXPECT_LE(label->sizeHint().width(), label->width()) << text;
        EXPECT_LE(label->geometry().right(), label->parentWidget()->contentsRect().right()) << text;
    }
    EXPECT_EQ(form->width(), 415);
    EXPECT_EQ(form->height(), 290);
    form->Hide();
}

}  // namespace
