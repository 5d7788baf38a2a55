// The batch commands of the main window: Save, Delete ID3, apply to all,
// Rename and Undo Rename, the side-file export and the version conversions,
// each checked on the files they leave on disk, byte for byte.
//
// Fixtures: small MP3 files built byte by byte, an independent reader of
// what the commands wrote, and a main window whose questions, boxes, beeps
// and folder dialog the test answers.
#include "Main.h"

#include "Bffolder.h"
#include "Filters.h"

#include "Dialogs.h"
#include "MainTestSupport.h"
#include "Options.h"
#include "ShellBrowse.h"
#include "TestFiles.h"

#include "ID3_Tag.h"

#include <QAbstractButton>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <deque>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace batchtest {

// Three MPEG-1 layer III frames, 128 kbit/s at 44.1 kHz, 417 bytes each.
inline Bytes Audio()
{
    // At this rate a frame without padding is 144 * 128000 / 44100 = 417 bytes, rounded down: 4 of
    // header and 413 of filler. The filler is neither 0xFF, which could start a frame header, nor
    // zero, which could pass for tag padding.
    Bytes frame = B({0xFF, 0xFB, 0x90, 0x00}) + Zeros(413, 0x55);
    return frame + frame + frame;
}

// Gives a fixed-width ID3v1 field: "Song" at width 30 becomes 4 letters and 26 zeros, and a longer
// text is cut at the width.
inline Bytes Field(const std::string& text, size_t width)
{
    Bytes out(text.begin(), text.end());
    out.resize(width, 0);
    return out;
}

// An ID3v1 block; a track of 0 leaves it ID3v1.0 with a 30-byte comment.
inline Bytes V1(const std::string& title, const std::string& artist = "", const std::string& album = "",
                const std::string& year = "", const std::string& comment = "", int track = 0, int genre = 255)
{
    Bytes block = B("TAG") + Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4);
    // Both branches fill 30 bytes, so the block keeps its 128: 3 + 30 + 30 + 30 + 4 + 30 + 1. With
    // a track, the comment gives up its last two bytes to a zero, which marks ID3v1.1, and the
    // number.
    if (track) {
        block = block + Field(comment, 28) + B({0, track});
    } else {
        block = block + Field(comment, 30);
    }
    return block + B({genre});
}

// One ID3v2.3 text frame in ISO-8859-1.
inline Bytes TextFrame(const std::string& id, const std::string& text)
{
    // The size counts the encoding byte but not the ten-byte header: "Song" gives 5. The bytes
    // after the id are four of size, two of flags and the encoding 0. Only the low two size bytes
    // are filled in, so a body must stay below 65536 bytes.
    const size_t size = text.size() + 1;
    return B(id) + B({0, 0, static_cast<int>(size >> 8), static_cast<int>(size & 0xFF), 0, 0, 0}) + B(text);
}

inline Bytes CommentFrame(const std::string& text)
{
    // Five bytes come before the text: the encoding, the three letters of the language and the
    // zero that ends an empty description. "Note" therefore gives a size of 9.
    const size_t size = text.size() + 5;
    return B("COMM") + B({0, 0, static_cast<int>(size >> 8), static_cast<int>(size & 0xFF), 0, 0, 0}) + B("eng") +
           B({0}) + B(text);
}

// An ID3v2.3 tag around the frames, with some padding.
inline Bytes V2(const Bytes& frames, size_t padding = 16)
{
    // The tag size leaves out the ten-byte header, counts the padding and holds seven bits in each
    // byte. A TIT2 frame of "Two" takes 14 bytes and the padding 16, so the last size byte is 30;
    // a size of 200 would be written as 0, 0, 1, 72.
    const size_t size = frames.size() + padding;
    return B("ID3") +
           B({3, 0, 0, static_cast<int>((size >> 21) & 0x7F), static_cast<int>((size >> 14) & 0x7F),
              static_cast<int>((size >> 7) & 0x7F), static_cast<int>(size & 0x7F)}) +
           frames + Zeros(padding);
}

// What a file holds, read without the tag engine.
struct Parsed {
    bool hasV2 = false;
    // A body still has its encoding byte in front; FrameText takes it off. If an id occurs twice,
    // the later frame replaces the earlier one here.
    std::map<std::string, Bytes> frames;  // frame id -> body
    Bytes audio;                          // between the tags
    bool hasV1 = false;
    Bytes v1;
};

// Takes the ID3v2 tag off the front and the ID3v1 block off the end, and calls the rest audio. A
// file with neither tag comes back whole in `audio`, so comparing that field shows that a command
// moved or changed no sound data.
inline Parsed Parse(const Bytes& file)
{
    Parsed p;
    size_t start = 0;
    if (file.size() >= 10 && file[0] == 'I' && file[1] == 'D' && file[2] == '3') {
        p.hasV2 = true;
        const size_t size = (size_t(file[6]) << 21) | (size_t(file[7]) << 14) | (size_t(file[8]) << 7) | file[9];
        start = 10 + size;
        size_t at = 10;
        // Frame ids begin with a letter, so a zero byte means the padding has begun. The other
        // limit ends the walk when less than a frame header is left in the tag.
        while (at + 10 <= start && file[at] != 0) {
            const std::string id(file.begin() + long(at), file.begin() + long(at) + 4);
            // Unlike the tag size above, an ID3v2.3 frame size uses all eight bits of each byte:
            // 00 00 01 00 is 256 here, but would be 128 in the tag header.
            const size_t n = (size_t(file[at + 4]) << 24) | (size_t(file[at + 5]) << 16) | (size_t(file[at + 6]) << 8) |
                             file[at + 7];
            p.frames[id] = Bytes(file.begin() + long(at) + 10, file.begin() + long(at + 10 + n));
            at += 10 + n;
        }
    }
    size_t end = file.size();
    // The block has to fit behind the ID3v2 tag, so bytes inside that tag are not taken for one.
    // The test of the length comes first and keeps `end - 128` from going below zero on short
    // files.
    if (end >= start + 128 && file[end - 128] == 'T' && file[end - 127] == 'A' && file[end - 126] == 'G') {
        p.hasV1 = true;
        p.v1 = Bytes(file.end() - 128, file.end());
        end -= 128;
    }
    p.audio = Bytes(file.begin() + long(start), file.begin() + long(end));
    return p;
}

// The text of an 8-bit text frame, as its body holds it after the encoding byte.
inline std::string FrameText(const Parsed& p, const std::string& id)
{
    auto it = p.frames.find(id);
    if (it == p.frames.end() || it->second.empty())
        return "<none>";
    // In a comment frame the encoding, the language and the zero of an empty description are
    // passed over; a text frame has just the encoding. The count is right only while the
    // description is empty.
    size_t skip = id == "COMM" ? 5 : 1;
    std::string text(it->second.begin() + long(skip), it->second.end());
    // Trailing zeros are dropped, so a text compares the same whether or not its writer ended it
    // with a terminator.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// Plays the user of the main window. Questions are answered from `answers`, the folder dialog from
// `browseTo`, and other boxes are closed; the texts and the order of what happened are kept for
// the test to compare. The files lie in `dir`, the settings in a scratch folder of their own.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        previousDialogs_ = SetDialogHandler([this](const DialogRequest& request) { return Answer(request); });
        // A beep goes into `events` as well as into the count, because some tests check that it
        // came before the question it belongs to.
        previousBeep_ = SetBeepHandler([this] {
            ++beeps;
            events << QStringLiteral("beep");
        });
        previousBrowse_ = SetBrowseHandler([this](BrowseDialog&) -> std::optional<ShellItem> {
            // Counted before the choice is looked at, so a cancelled dialog counts too. An empty
            // browseTo stands for Cancel.
            ++browsed;
            if (browseTo.empty())
                return std::nullopt;
            return ShellItem{QString::fromStdString(browseTo)};
        });
        CreateApplicationForms();
        MainForm->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    }

    void TearDown() override
    {
        // Destroying the forms comes first, while the handlers can still answer. The handlers
        // refer to this fixture, so the earlier ones must be back before it is gone.
        DestroyApplicationForms();
        SetDialogHandler(previousDialogs_);
        SetBeepHandler(previousBeep_);
        SetBrowseHandler(previousBrowse_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // Questions take the next planned answer, Yes when none is planned;
    // every other box is closed.
    int Answer(const DialogRequest& request)
    {
        if (request.kind == DialogRequest::Question) {
            questions << request.text;
            events << QStringLiteral("question");
            const bool yes = answers.empty() ? true : answers.front();
            if (!answers.empty())
                answers.pop_front();
            // The button is found by its caption and answered with the result code at the same
            // index, so the order of the buttons does not matter. A question without that button
            // is closed like any other box.
            const int at =
                static_cast<int>(request.buttons.indexOf(yes ? QStringLiteral("&Yes") : QStringLiteral("&No")));
            return at >= 0 ? request.results[at] : request.dismissed;
        }
        boxes << request.text;
        events << QStringLiteral("box");
        return request.dismissed;
    }

    // A row as the loading window adds it; the file's columns are filled by
    // the main window's own refresh.
    int AddRow(const std::string& name)
    {
        TFileRow record;
        record.Name = QString::fromStdString(name);
        record.Folder = QString::fromStdString(dir.Path() + "/");
        // The name at the time of adding is what Undo Rename gives back later, so it starts out
        // equal to the name shown.
        record.OriginalName = record.Name;
        const int row = MainForm->FileList->AddRow(record);
        // One TagFile serves all the rows. It is cleared of the row before, given this row's path
        // and read before UpdateListItem fills the columns, and then closed so that the file is
        // not held open.
        MainForm->TagFile->Reset();
        MainForm->TagFile->SetFileName(QFile::encodeName(MainForm->GetItemPath(row)).constData());
        MainForm->TagFile->ReadTags();
        MainForm->UpdateListItem(row);
        MainForm->TagFile->CloseFile();
        return row;
    }

    int AddFile(const std::string& name, const Bytes& bytes)
    {
        WriteFile(dir.File(name), bytes);
        return AddRow(name);
    }

    // The user selects these rows, the first of them made current and loaded.
    void Select(std::initializer_list<int> rows, int current = -1)
    {
        // Without a value for `current`, the first row named becomes the current one, so the list
        // must not be empty. Loading the current row fills the panels from its file; a test must
        // therefore type its panel texts after this call, or they would be lost.
        MainForm->FileList->clearSelection();
        for (int row : rows)
            MainForm->FileList->SetSelected(row, true);
        MainForm->CurrentItem = current >= 0 ? current : *rows.begin();
        MainForm->FileList->SetFocused(MainForm->CurrentItem);
        MainForm->LoadCurrentItem();
    }

    QList<int> SelectedRows() const
    {
        // The rows come in list order, whatever order Select was given.
        QList<int> rows;
        for (int i = 0; i < MainForm->FileList->Count(); ++i)
            if (MainForm->FileList->IsSelected(i))
                rows << i;
        return rows;
    }

    QString Caption(int row) const { return MainForm->FileList->Caption(row); }
    Bytes Read(const std::string& name) const { return ReadFile(dir.File(name)); }

    ScratchDir dir;
    // Taken from the front, one for each question. A test that plans too few gets Yes for the
    // rest, so a No has to be planned.
    std::deque<bool> answers;
    QStringList questions;
    QStringList boxes;
    // Holds "beep", "question" and "box" in the order they happened, for tests where the order
    // matters.
    QStringList events;
    int beeps = 0;
    int browsed = 0;
    std::string browseTo;

private:
    ScratchDir config_;
    QByteArray savedConfig_;
    DialogHandler previousDialogs_;
    std::function<void()> previousBeep_;
    BrowseHandler previousBrowse_;
};

}  // namespace batchtest

using namespace batchtest;

// ---------------------------------------------------------------- the frame

TEST_F(BatchTest, ConfirmActionBeepsThenAsksWithTheActionPrefixAndOnlyYesGoesAhead)
{
    QString caption;
    // The fixture's own handler says Yes when no answer is planned. This one closes the question
    // instead, which is the third case wanted here: closing must count as No. TearDown installs
    // the earlier handler again.
    SetDialogHandler([&](const DialogRequest& request) {
        caption = request.caption;
        events << QStringLiteral("question");
        questions << request.text;
        EXPECT_EQ(request.buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
        return answers.empty() ? request.dismissed : request.results[answers.front() ? 0 : 1];
    });
    answers = {true};
    EXPECT_TRUE(MainForm->ConfirmAction(QStringLiteral("Do it?\n")));
    answers = {false};
    EXPECT_FALSE(MainForm->ConfirmAction(QStringLiteral("Do it?\n")));
    answers.clear();  // closed without a button
    EXPECT_FALSE(MainForm->AskYesNo(QStringLiteral("Plain?")));

    // The caption is that of the last question, so it also covers the plain one. The "ACTION:"
    // line in front of the text comes from ConfirmAction; AskYesNo passes its text on unchanged.
    EXPECT_EQ(caption, QStringLiteral("Confirm"));
    EXPECT_EQ(questions, (QStringList{QStringLiteral("ACTION:\nDo it?\n"), QStringLiteral("ACTION:\nDo it?\n"),
                                      QStringLiteral("Plain?")}));
    // The beep comes before each ACTION question, none before a plain one.
    EXPECT_EQ(events, (QStringList{QStringLiteral("beep"), QStringLiteral("question"), QStringLiteral("beep"),
                                   QStringLiteral("question"), QStringLiteral("question")}));
}

TEST_F(BatchTest, TheCursorComesBackAndTheEndBeepFollowsTheOption)
{
    // An arrow is saved, an hourglass set over it, and the arrow must return: the restore goes
    // back to what was saved, not simply to the default cursor.
    Screen->SetCursor(crArrow);
    MainForm->SaveCursor();
    Screen->SetCursor(crHourGlass);
    MainForm->RestoreCursor();
    EXPECT_EQ(Screen->Cursor(), crArrow);
    Screen->SetCursor(crDefault);

    // Two calls, one with the option on and one with it off, must give a single beep.
    OptionsForm->EndBeep->setChecked(true);
    MainForm->EndBatchBeep();
    OptionsForm->EndBeep->setChecked(false);
    MainForm->EndBatchBeep();
    EXPECT_EQ(beeps, 1);
}

// ---------------------------------------------------------------- Save

TEST_F(BatchTest, SaveOfOneRowWritesBothPanelsAndAdvancesUnlessOnTheLastRow)
{
    const Bytes audio = Audio();
    AddFile("one.mp3", audio);
    AddFile("two.mp3", audio);
    OptionsForm->AutoAdvanceSave->setChecked(true);
    OptionsForm->EndBeep->setChecked(true);
    MainForm->UseImport->setChecked(false);

    Select({0});
    // The two titles differ so that a mix-up of the panels would show: "Song" belongs in the ID3v1
    // block and "Song 2" in the TIT2 frame.
    MainForm->Title->setText(QStringLiteral("Song"));
    MainForm->Artist->setText(QStringLiteral("Band"));
    MainForm->TitleV2->setText(QStringLiteral("Song 2"));
    MainForm->SaveBtnClick(MainForm->SaveBtn);

    const Parsed one = Parse(Read("one.mp3"));
    EXPECT_EQ(one.v1, V1("Song", "Band"));
    EXPECT_EQ(FrameText(one, "TIT2"), "Song 2");
    EXPECT_EQ(one.audio, audio);
    EXPECT_EQ(Read("two.mp3"), audio);
    EXPECT_EQ(SelectedRows(), QList<int>{1});
    EXPECT_EQ(MainForm->CurrentItem, 1);
    EXPECT_TRUE(questions.isEmpty());
    // The end beep is switched on and still silent, since it belongs to runs over several rows.
    EXPECT_EQ(beeps, 0);

    // No row follows row 1, so advancing has nowhere to go and the selection must stay as it is.
    MainForm->SaveBtnClick(MainForm->SaveBtn);  // the last row stays current
    EXPECT_EQ(SelectedRows(), QList<int>{1});
    EXPECT_EQ(MainForm->CurrentItem, 1);
}

TEST_F(BatchTest, SaveOfSeveralRowsImportsTheUntaggedFilesAndEndsOnRowZero)
{
    const Bytes audio = Audio();
    AddFile("Tagged-Keep.mp3", audio + V1("Old", "Keep"));
    AddFile("Alpha-One.mp3", audio);
    AddFile("Beta-Two.mp3", audio);
    AddFile("Gamma-Three.mp3", audio);
    OptionsForm->AutoAdvanceSave->setChecked(false);
    OptionsForm->EndBeep->setChecked(true);
    MainForm->UseImport->setChecked(true);
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST-$TITLE"));

    // Row 1 is current, so it is saved from the panels before the pass over the selection. The
    // other three get their values from the tags they have or from their file names.
    Select({1, 2, 3, 0}, 1);
    MainForm->Title->setText(QStringLiteral("From Panel"));
    MainForm->TitleV2->setText(QStringLiteral("From Panel"));
    MainForm->SaveBtnClick(MainForm->SaveBtn);

    EXPECT_EQ(questions,
              QStringList{QStringLiteral("ACTION:\nSave ID3 tags for ALL selected MP3s based on import scheme?\n"
                                         "  * ID3 tags are being imported (if not found)\n"
                                         "  * Applies to ID3v1 tag\n  * Applies to ID3v2 tag\n")});
    // The current row keeps what the panels said: it has its tags now.
    const Parsed current = Parse(Read("Alpha-One.mp3"));
    // The scheme splits "Alpha-One" into the artist Alpha and the title One, and both reach the
    // panels when the row is loaded. The title was then typed over, the artist was not, so the
    // block holds "From Panel" and "Alpha".
    EXPECT_EQ(current.v1, V1("From Panel", "Alpha"));
    EXPECT_EQ(FrameText(current, "TIT2"), "From Panel");
    const Parsed beta = Parse(Read("Beta-Two.mp3"));
    EXPECT_EQ(beta.v1, V1("Two", "Beta"));
    EXPECT_EQ(FrameText(beta, "TIT2"), "Two");
    EXPECT_EQ(FrameText(beta, "TPE1"), "Beta");
    EXPECT_EQ(beta.audio, audio);
    EXPECT_EQ(Parse(Read("Gamma-Three.mp3")).v1, V1("Three", "Gamma"));
    // A tag that exists is kept; the missing version is imported.
    const Parsed tagged = Parse(Read("Tagged-Keep.mp3"));
    // This file had an ID3v1 block and no ID3v2 tag. The block keeps its title "Old", while the
    // new tag takes "Keep" from the file name, where it is the part after the dash.
    EXPECT_EQ(tagged.v1, V1("Old", "Keep"));
    EXPECT_EQ(FrameText(tagged, "TIT2"), "Keep");

    EXPECT_EQ(SelectedRows(), QList<int>{0});
    EXPECT_EQ(MainForm->CurrentItem, 0);
    EXPECT_EQ(beeps, 2);  // the question's and the end's
}

TEST_F(BatchTest, SaveOfSeveralRowsIgnoringTagsReplacesThemAndListsOnlyTheEnabledVersion)
{
    const Bytes audio = Audio();
    const Bytes oldV1 = V1("Old");
    AddFile("A-B.mp3", V2(TextFrame("TIT2", "Old")) + audio + oldV1);
    AddFile("C-D.mp3", V2(TextFrame("TIT2", "Old")) + audio + oldV1);
    MainForm->UseImport->setChecked(true);
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST-$TITLE"));
    // With tags ignored, existing ones no longer protect a file: "Old" must give way to the name.
    // With ID3v1 switched off, that holds for the ID3v2 tag alone, and the question must leave the
    // ID3v1 line out.
    MainForm->IgnoreID3->setChecked(true);
    MainForm->ID3v1CB->SetChecked(false);
    // The current row, still selected, is saved from the panels first and
    // then overwritten by the pass like the others.
    OptionsForm->AutoAdvanceSave->setChecked(false);

    Select({0, 1});
    MainForm->SaveBtnClick(MainForm->SaveBtn);

    EXPECT_EQ(questions, QStringList{QStringLiteral(
                             "ACTION:\nSave ID3 tags for ALL selected MP3s based on import scheme?\n"
                             "  * ID3 tags are being ignored\n  * ID3 tags are being imported (if not found)\n"
                             "  * Applies to ID3v2 tag\n")});
    for (const char* name : {"A-B.mp3", "C-D.mp3"}) {
        const Parsed p = Parse(Read(name));
        EXPECT_EQ(p.v1, oldV1) << name;
        EXPECT_EQ(p.audio, audio) << name;
    }
    // The titles come from the names: "A-B" gives B and "C-D" gives D.
    EXPECT_EQ(FrameText(Parse(Read("A-B.mp3")), "TIT2"), "B");
    EXPECT_EQ(FrameText(Parse(Read("C-D.mp3")), "TIT2"), "D");
}

TEST_F(BatchTest, SaveOfSeveralRowsReportsAVanishedFileAndWritesTheOthers)
{
    const Bytes audio = Audio();
    AddFile("A-One.mp3", audio);
    AddFile("B-Gone.mp3", audio);
    AddFile("C-Three.mp3", audio);
    ::unlink(dir.File("B-Gone.mp3").c_str());
    MainForm->UseImport->setChecked(true);
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST-$TITLE"));

    Select({0, 1, 2});
    MainForm->SaveBtnClick(MainForm->SaveBtn);

    const QString error = QStringLiteral("Error saving MP3 File (file no longer exists?)\n\n") +
                          QString::fromStdString(dir.File("B-Gone.mp3"));
    // The text is counted among the boxes instead of comparing the whole list, so boxes with other
    // messages do not matter here.
    EXPECT_EQ(boxes.count(error), 2);                  // once for each version
    EXPECT_FALSE(PathExists(dir.File("B-Gone.mp3")));  // never created anew
    // The row after the vanished file is still tagged from its name, so the error ends that file's
    // turn and not the run.
    EXPECT_EQ(Parse(Read("C-Three.mp3")).v1, V1("Three", "C"));
    EXPECT_EQ(Parse(Read("C-Three.mp3")).audio, audio);
}

// Assistive technology presses Exit regardless of modality, so the window
// can close while a Save waits in one of its boxes. The Save then goes on
// to its end on what the close left alive, and the settings are written
// once, at the close. (A file vanished since it was added: "Error saving",
// then, reloading it, "Error opening".)
TEST_F(BatchTest, ExitPressedWhileASaveShowsABoxEndsCleanly)
{
    // The close writes this file. The test watches it to learn when the settings are saved and
    // whether that happens a second time.
    const QString settings = qEnvironmentVariable("XDG_CONFIG_HOME") +
                             QStringLiteral("/Orvel Software/Quillin MP3.conf");
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "several rows" : "one row");
        // The first pass closes its window, and SetUp runs once for the whole test, so the second
        // pass needs a new set of forms.
        if (several) {
            DestroyApplicationForms();
            CreateApplicationForms();
            MainForm->Show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
        }
        // Removed so that the file's presence inside the handler proves a write made by this
        // close.
        QFile::remove(settings);
        const Bytes kept = Audio() + V1("kept");
        AddFile("Gone-One.mp3", Audio());
        AddFile("Kept-Two.mp3", kept);
        MainForm->UseImport->setChecked(true);
        MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST-$TITLE"));
        OptionsForm->AutoAdvanceSave->setChecked(false);  // the vanished file is reloaded
        ::unlink(dir.File("Gone-One.mp3").c_str());
        if (several)
            Select({0, 1});
        else
            Select({0});
        boxes.clear();

        int closes = 0;
        bool writtenAtClose = false;
        const DialogHandler previous = SetDialogHandler([&](const DialogRequest& request) {
            // The batch's question must be answered Yes, or the Save would end before it reaches
            // the vanished file. Exit is pressed in the other boxes.
            if (request.kind == DialogRequest::Question)
                return Answer(request);  // Yes to the batch's question
            boxes << request.text;
            ++closes;
            MainForm->ExitBtn->click();
            // The settings are looked at during the first box alone. They are then deleted, so
            // finding them again after the Save means that something wrote them twice.
            if (closes == 1) {
                writtenAtClose = QFile::exists(settings);
                QFile::remove(settings);  // a second write would bring it back
            }
            return request.dismissed;
        });
        MainForm->SaveBtnClick(MainForm->SaveBtn);
        // The handler refers to locals of this pass, so it is taken out before they end.
        SetDialogHandler(previous);

        EXPECT_FALSE(MainForm->isVisible());
        EXPECT_TRUE(writtenAtClose);
        EXPECT_FALSE(QFile::exists(settings));
        ASSERT_GE(boxes.size(), 2);
        EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Error saving MP3 File"))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("Error opening MP3 File"))) << boxes.last().toStdString();
        EXPECT_FALSE(PathExists(dir.File("Gone-One.mp3")));
        EXPECT_EQ(Parse(Read("Kept-Two.mp3")).audio, Audio());
        // In the one-row pass this file is not selected and must stay the same to the byte. In the
        // other pass it is selected and has no ID3v2 tag, so it may be given one, and its audio
        // alone is compared above.
        if (!several) {
            EXPECT_EQ(Read("Kept-Two.mp3"), kept);
        }
        ::unlink(dir.File("Kept-Two.mp3").c_str());
    }
}

TEST_F(BatchTest, SaveOfSeveralRowsWithoutAnImportSchemeAsksThenRefusesAndWritesNothing)
{
    const Bytes audio = Audio();
    AddFile("a.mp3", audio);
    AddFile("b.mp3", audio);
    MainForm->UseImport->setChecked(false);

    Select({0, 1});
    MainForm->Title->setText(QStringLiteral("Not saved"));
    MainForm->SaveBtnClick(MainForm->SaveBtn);

    // The question comes first and the refusal last, so the user has said Yes before hearing that
    // no import scheme is set.
    EXPECT_EQ(events.filter(QStringLiteral("question")).size(), 1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Can't save multiple ID3s without having an import scheme!")});
    EXPECT_EQ(events.last(), QStringLiteral("box"));
    // Row 0 is current and its panel was edited. The refusal therefore also has to come before the
    // current row is saved.
    EXPECT_EQ(Read("a.mp3"), audio);
    EXPECT_EQ(Read("b.mp3"), audio);
}

TEST_F(BatchTest, SaveDoesNothingWithoutSelectionOrWithBothVersionsOff)
{
    const Bytes audio = Audio();
    AddFile("a.mp3", audio);
    // A file is listed but no row is selected. Like the second Save below, where both versions are
    // off, this one has nothing to write and ends without a box or a question.
    MainForm->SaveBtnClick(MainForm->SaveBtn);
    Select({0});
    MainForm->Title->setText(QStringLiteral("X"));
    MainForm->ID3v1CB->SetChecked(false);
    MainForm->ID3v2CB->SetChecked(false);
    MainForm->SaveBtnClick(MainForm->SaveBtn);
    EXPECT_EQ(Read("a.mp3"), audio);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

// ---------------------------------------------------------------- Delete ID3

TEST_F(BatchTest, DeleteOfOneRowWithOnlyID3v1TakesTheLastBlockAndKeepsTheID3v2Tag)
{
    const Bytes tag = V2(TextFrame("TIT2", "Two"));
    const Bytes audio = Audio();
    AddFile("a.mp3", tag + audio + V1("One"));
    AddFile("b.mp3", audio);
    OptionsForm->AutoAdvanceDelete->setChecked(true);
    // With ID3v2 switched off, Delete may take just the 128 bytes at the end; the tag in front
    // must survive byte for byte.
    MainForm->ID3v2CB->SetChecked(false);

    Select({0});
    MainForm->DeleteBtnClick(MainForm->DeleteBtn);

    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Read("a.mp3"), tag + audio);
    // The row is refreshed after the deletion: its title comes from the ID3v2 tag that is left,
    // and the ID3v1 column is blank.
    EXPECT_EQ(MainForm->FileList->SubItem(0, fcTitle), QStringLiteral("Two"));
    EXPECT_EQ(MainForm->FileList->SubItem(0, fcV1), QString());
    EXPECT_EQ(SelectedRows(), QList<int>{1});
    EXPECT_EQ(MainForm->CurrentItem, 1);
}

TEST_F(BatchTest, DeleteOfSeveralRowsAsksAndLeavesOnlyTheAudio)
{
    const Bytes audio = Audio();
    AddFile("a.mp3", V2(TextFrame("TIT2", "A")) + audio + V1("A"));
    AddFile("b.mp3", audio + V1("B"));
    AddFile("c.mp3", audio);
    AddFile("d.mp3", V2(TextFrame("TIT2", "D")) + audio + V1("D"));  // not selected

    Select({0, 1, 2});
    MainForm->DeleteBtnClick(MainForm->DeleteBtn);

    EXPECT_EQ(questions, QStringList{QStringLiteral("ACTION:\nDelete ID3 tags of ALL selected MP3s?\n"
                                                    "  * Applies to ID3v1 tag\n  * Applies to ID3v2 tag\n")});
    // c.mp3 had no tag to begin with. Deleting from it must neither change it nor show an error
    // box.
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        EXPECT_EQ(Read(name), audio) << name;
    EXPECT_EQ(Read("d.mp3"), V2(TextFrame("TIT2", "D")) + audio + V1("D"));
    for (int row : {0, 1, 2})
        EXPECT_EQ(MainForm->FileList->ImageIndex(row), tgNoTags);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(SelectedRows(), QList<int>{0});
    EXPECT_EQ(MainForm->CurrentItem, 0);

    // The planned No is for the rows d and e. Both still have tags, so a deletion in spite of the
    // answer would show.
    answers = {false};  // No changes nothing
    AddFile("e.mp3", audio + V1("E"));
    Select({3, 4});
    MainForm->DeleteBtnClick(MainForm->DeleteBtn);
    EXPECT_EQ(Read("e.mp3"), audio + V1("E"));
}

TEST_F(BatchTest, TheSmallDeleteButtonsRemoveTheirVersionAndPutTheBoxesBack)
{
    const Bytes audio = Audio();
    const Bytes tag = V2(TextFrame("TIT2", "T"));
    AddFile("a.mp3", tag + audio + V1("A"));

    Select({0});
    // The button passed in decides which version goes, although both boxes are ticked. Both must
    // be ticked again afterwards and the ID3v2 panel enabled, or the next command would skip a
    // version.
    MainForm->DeleteID3BtnClick(MainForm->DeleteID3v2Btn);
    EXPECT_EQ(Read("a.mp3"), audio + V1("A"));
    EXPECT_TRUE(MainForm->ID3v1CB->isChecked());
    EXPECT_TRUE(MainForm->ID3v2CB->isChecked());
    EXPECT_TRUE(MainForm->TitleV2->isEnabled());

    Select({0});
    MainForm->DeleteID3BtnClick(MainForm->DeleteID3v1Btn);
    EXPECT_EQ(Read("a.mp3"), audio);
    EXPECT_TRUE(MainForm->ID3v1CB->isChecked());
    EXPECT_TRUE(MainForm->ID3v2CB->isChecked());
}

// ---------------------------------------------------------------- apply to all

TEST_F(BatchTest, ApplyToAllWritesOneFieldIntoEverySelectedFileAndKeepsTheOthers)
{
    const Bytes audio = Audio();
    // The track 3 and the genre 17 are set on purpose: if applying an ID3v2 comment rewrote this
    // block, a lost value would change its bytes.
    const Bytes v1a = V1("Keep A", "Art", "", "1999", "", 3, 17);
    AddFile("a.mp3", V2(TextFrame("TIT2", "Title A") + TextFrame("TPE1", "Artist A")) + audio + v1a);
    AddFile("b.mp3", audio + V1("Keep B"));
    MainForm->UseImport->setChecked(false);
    OptionsForm->EndBeep->setChecked(true);

    Select({0, 1});
    MainForm->CommentV2->setPlainText(QStringLiteral("line one\nline two"));
    answers = {true, false};  // go ahead; do not save the panels first
    MainForm->ApplyToAllClick(MainForm->CommentV2ATA);

    EXPECT_EQ(questions, (QStringList{QStringLiteral("ACTION:\nChange the Comment of ALL selected MP3s?\n"),
                                      QStringLiteral("Save current ID3 info before proceeding?")}));
    const Parsed a = Parse(Read("a.mp3"));
    EXPECT_EQ(FrameText(a, "TIT2"), "Title A");
    EXPECT_EQ(FrameText(a, "TPE1"), "Artist A");
    // The two lines are looked for one by one, so the test does not fix which line break is stored
    // between them.
    EXPECT_NE(FrameText(a, "COMM").find("line one"), std::string::npos);
    EXPECT_NE(FrameText(a, "COMM").find("line two"), std::string::npos);
    EXPECT_EQ(a.v1, v1a);
    EXPECT_EQ(a.audio, audio);
    const Parsed b = Parse(Read("b.mp3"));
    EXPECT_EQ(b.v1, V1("Keep B"));
    // This file had no ID3v2 tag, so one is made for it, and its comment must equal the one put
    // into the tag that existed.
    EXPECT_EQ(FrameText(b, "COMM"), FrameText(a, "COMM"));
    EXPECT_EQ(b.audio, audio);
    // Unlike a Save of several rows, this command leaves the selection as it was.
    EXPECT_EQ(SelectedRows(), (QList<int>{0, 1}));
    EXPECT_EQ(MainForm->CurrentItem, 0);
    // The first question and the end beep once each. The question about saving first has no ACTION
    // line and no beep.
    EXPECT_EQ(beeps, 2);
}

TEST_F(BatchTest, ApplyToAllOfTheEmptyGenreAndTheEmptyTrackClearsThemInEveryBlock)
{
    const Bytes audio = Audio();
    AddFile("a.mp3", audio + V1("A", "", "", "", "", 5, 17));
    AddFile("b.mp3", audio + V1("B", "", "", "", "", 9, 80));

    Select({0, 1});
    // The first entry is the empty genre, which an ID3v1 block stores as 255. The tracks 5 and 9
    // must come through unchanged.
    MainForm->Genre->setCurrentIndex(0);
    answers = {true, false};
    MainForm->ApplyToAllClick(MainForm->GenreATA);
    EXPECT_EQ(Read("a.mp3"), audio + V1("A", "", "", "", "", 5, 255));
    EXPECT_EQ(Read("b.mp3"), audio + V1("B", "", "", "", "", 9, 255));

    // Clearing the track sets its byte to zero, which leaves the comment field all zeros, the same
    // bytes as a block built without a track.
    MainForm->Track->setText(QString());
    answers = {true, false};
    MainForm->ApplyToAllClick(MainForm->TrackATA);
    EXPECT_EQ(Read("a.mp3"), audio + V1("A"));
    EXPECT_EQ(Read("b.mp3"), audio + V1("B"));
}

TEST_F(BatchTest, ApplyToAllFillsAMissingBlockFromTheFileNameWhenImportIsOn)
{
    const Bytes audio = Audio();
    AddFile("Band-Song.mp3", audio);
    AddFile("x.mp3", audio + V1("X"));
    MainForm->UseImport->setChecked(true);
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST-$TITLE"));

    // The current row is x.mp3, which has a block of its own. Band-Song.mp3 has none, so its block
    // gets the artist and title from the name as well as the shared album.
    Select({1, 0}, 1);
    MainForm->Album->setText(QStringLiteral("Shared"));
    answers = {true, false};
    MainForm->ApplyToAllClick(MainForm->AlbumATA);
    EXPECT_EQ(Read("Band-Song.mp3"), audio + V1("Song", "Band", "Shared"));
    EXPECT_EQ(Read("x.mp3"), audio + V1("X", "", "Shared"));
}

TEST_F(BatchTest, ApplyToAllRefusesWithoutSelectionOrWithItsVersionOff)
{
    const Bytes audio = Audio();
    AddFile("a.mp3", audio);
    AddFile("b.mp3", audio);
    // Three refusals in turn: no selection, an ID3v1 field with ID3v1 off, and an ID3v2 field with
    // ID3v2 off. ID3v1 is switched on again before the third, so that its message can only concern
    // ID3v2.
    MainForm->ApplyToAllClick(MainForm->TitleATA);
    Select({0, 1});
    MainForm->ID3v1CB->SetChecked(false);
    MainForm->ApplyToAllClick(MainForm->TitleATA);
    MainForm->ID3v1CB->SetChecked(true);
    MainForm->ID3v2CB->SetChecked(false);
    MainForm->ApplyToAllClick(MainForm->TitleV2ATA);
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("You must have one or more MP3s selected to use this option!"),
                                  QStringLiteral("Cannot perform ATA on ID3v1 without enabling ID3v1 editing!"),
                                  QStringLiteral("Cannot perform ATA on ID3v2 without enabling ID3v2 editing!")}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Read("a.mp3"), audio);
    EXPECT_EQ(Read("b.mp3"), audio);
}

// ---------------------------------------------------------------- Rename and Undo Rename

namespace {

// The panels' artist and title, both versions alike, so that either version
// names the file.
void SetArtistTitle(const QString& artist, const QString& title)
{
    MainForm->Artist->setText(artist);
    MainForm->ArtistV2->setText(artist);
    MainForm->Title->setText(title);
    MainForm->TitleV2->setText(title);
}

// The second half of the box shown for a refused name. Linux itself would accept most of these
// characters in a file name, so the refusal has to come from the program's own check and not from
// a failed rename.
const QString RenameError = QStringLiteral(
    "\n\nError renaming file. Filename cannot be read-only or include any of the following:\n"
    "\t\t\t\\ / : * ? \" < > |");

}  // namespace

// Adds a known set of rename options to the batch fixture. With them an artist A and a title B
// make the name A-B.mp3, which the tests below count on.
class RenameTest : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // The options are widgets of the forms, so they can be set only after the base class has
        // created them.
        maintest::UsePlainRenameOptions();
    }

    // Rename of the one current row; the question about saving first is No.
    void RenameCurrent()
    {
        // Without this planned No the question would get the default Yes, and the panels would be
        // written into the file before the rename.
        answers.push_back(false);
        MainForm->RenameBtnClick(MainForm->RenameBtn);
    }
};

TEST_F(RenameTest, OneRowTakesItsNameFromThePanelsAfterTheConfirmation)
{
    const Bytes bytes = Audio() + V1("x");
    AddFile("x.mp3", bytes);
    MainForm->ConfirmOnRename->setChecked(true);

    Select({0});
    SetArtistTitle(QStringLiteral("A"), QStringLiteral("B"));
    // The answers are used in the order of the questions: first about saving, then about the new
    // name.
    answers = {false, false};  // no save first; No to the new name
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_EQ(questions.last(), QStringLiteral("Old filename:\nx.mp3\n\nNew filename:\nA-B.mp3"));
    EXPECT_EQ(Read("x.mp3"), bytes);
    EXPECT_EQ(Caption(0), QStringLiteral("x.mp3"));

    Select({0});
    SetArtistTitle(QStringLiteral("A"), QStringLiteral("B"));
    answers = {false, true};
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_FALSE(PathExists(dir.File("x.mp3")));
    EXPECT_EQ(Read("A-B.mp3"), bytes);
    EXPECT_EQ(Caption(0), QStringLiteral("A-B.mp3"));
    // The row keeps the name it was added under, which is what Undo Rename needs.
    EXPECT_EQ(MainForm->GetItemOriginalName(0), QStringLiteral("x.mp3"));
    EXPECT_TRUE(boxes.isEmpty());
}

// Save-on-rename asks nothing about saving, but it writes the panels only
// once the rename's own question is answered Yes.
TEST_F(RenameTest, SaveOnRenameWritesNothingWhenTheNewNameIsAnsweredNo)
{
    const Bytes bytes = V2(TextFrame("TIT2", "x") + TextFrame("TPE1", "y")) + Audio() + V1("x", "y");
    // Both tags are present with other values, so a save made too early would change the bytes
    // compared after the No.
    AddFile("x.mp3", bytes);
    MainForm->SaveOnRen->setChecked(true);
    MainForm->ConfirmOnRename->setChecked(true);
    const QString question = QStringLiteral("Old filename:\nx.mp3\n\nNew filename:\nA-B.mp3");

    Select({0});
    SetArtistTitle(QStringLiteral("A"), QStringLiteral("B"));
    // One answer is enough here, since with save-on-rename the question about saving is not asked.
    answers = {false};
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_EQ(Read("x.mp3"), bytes);
    EXPECT_FALSE(PathExists(dir.File("A-B.mp3")));
    EXPECT_EQ(Caption(0), QStringLiteral("x.mp3"));

    Select({0});
    SetArtistTitle(QStringLiteral("A"), QStringLiteral("B"));
    answers = {true};
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_EQ(questions, (QStringList{question, question}));
    EXPECT_FALSE(PathExists(dir.File("x.mp3")));
    const Parsed renamed = Parse(Read("A-B.mp3"));
    EXPECT_EQ(FrameText(renamed, "TIT2"), "B");
    EXPECT_EQ(FrameText(renamed, "TPE1"), "A");
    // The title field follows the three letters "TAG" and is 30 bytes wide, hence the bytes 3 to
    // 32.
    EXPECT_EQ(Bytes(renamed.v1.begin() + 3, renamed.v1.begin() + 33), Field("B", 30));
    EXPECT_EQ(renamed.audio, Audio());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RenameTest, ANameTakenByAnotherFileIsRefusedAndBothFilesStay)
{
    const Bytes mine = Audio() + V1("mine");
    const Bytes theirs = Audio() + V1("theirs");
    AddFile("x.mp3", mine);
    // Written to disk without a row in the list: the check for a taken name must look in the
    // folder, not in the list.
    WriteFile(dir.File("A-B.mp3"), theirs);

    Select({0});
    SetArtistTitle(QStringLiteral("A"), QStringLiteral("B"));
    RenameCurrent();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("New filename: A-B.mp3\n\nA file by that name already exists!")});
    EXPECT_EQ(Read("x.mp3"), mine);
    EXPECT_EQ(Read("A-B.mp3"), theirs);
    EXPECT_EQ(Caption(0), QStringLiteral("x.mp3"));
}

TEST_F(RenameTest, TagTextThatWouldLeaveTheFolderOrCannotBeANameIsRefused)
{
    struct Case {
        const char* artist;
        const char* title;
        const char* newName;
    };
    const Case cases[] = {
        {"AC/DC", "Song", "AC/DC-Song.mp3"},
        {"..\\..\\up", "Song", "..\\..\\up-Song.mp3"},
        {"../../up", "Song", "../../up-Song.mp3"},
        {"Why", "Not?", "Why-Not?.mp3"},
        {"A:B", "C", "A:B-C.mp3"},
    };
    const Bytes bytes = Audio() + V1("x");
    AddFile("x.mp3", bytes);
    ::mkdir(dir.File("AC").c_str(), 0755);
    // The folder AC exists, so the system would accept a rename to AC/DC-Song.mp3 and move the
    // file into it. The name check alone prevents that.
    for (const Case& c : cases) {
        boxes.clear();
        Select({0});
        SetArtistTitle(QString::fromUtf8(c.artist), QString::fromUtf8(c.title));
        RenameCurrent();
        EXPECT_EQ(boxes, QStringList{QStringLiteral("New filename: ") + QString::fromUtf8(c.newName) + RenameError})
            << c.newName;
        EXPECT_EQ(Read("x.mp3"), bytes) << c.newName;
        EXPECT_EQ(Caption(0), QStringLiteral("x.mp3"));
    }
    EXPECT_FALSE(PathExists(dir.File("AC/DC-Song.mp3")));
    EXPECT_FALSE(PathExists(dir.Path() + "/../up-Song.mp3"));

    // Whole names that are the folder itself or its parent.
    for (const char* name : {"", ".", ".."}) {
        // The names in this test that are built from tags end in ".mp3" and cannot be one of these
        // three, so they are passed to RenameItemFile directly.
        boxes.clear();
        EXPECT_FALSE(MainForm->RenameItemFile(QString::fromUtf8(name), 0)) << name;
        EXPECT_EQ(boxes.size(), 1);
        EXPECT_EQ(Read("x.mp3"), bytes);
    }
}

TEST_F(RenameTest, ARenameFilterThatReplacesTheSlashFirstLetsTheRenameThrough)
{
    const Bytes bytes = Audio();
    AddFile("x.mp3", bytes);
    // The rule turns "AC/DC" into "AC-DC". As the slash is gone before the name is checked, the
    // same artist that was refused above is accepted here.
    FiltersForm->RenameFilterBox->addItem(QStringLiteral("/ -> -"));
    FiltersForm->RenFilters->setChecked(true);

    Select({0});
    SetArtistTitle(QStringLiteral("AC/DC"), QStringLiteral("Song"));
    RenameCurrent();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Caption(0), QStringLiteral("AC-DC-Song.mp3"));
    EXPECT_EQ(Read("AC-DC-Song.mp3"), bytes);
}

TEST_F(RenameTest, TheSameNameIsNoFileOperationAndALetterCaseChangeIsARename)
{
    const Bytes bytes = Audio() + V1("x");
    AddFile("A-B.mp3", bytes);
    MainForm->SaveOnRen->setChecked(true);

    Select({0});
    SetArtistTitle(QStringLiteral("A"), QStringLiteral("B"));
    // The new name equals the old one, so there is nothing to rename, and the name's own file must
    // not be reported as already existing. The album shows that the save takes place nevertheless.
    MainForm->Album->setText(QStringLiteral("Saved"));
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Caption(0), QStringLiteral("A-B.mp3"));
    EXPECT_EQ(Parse(Read("A-B.mp3")).v1, V1("B", "A", "Saved"));  // saved all the same

    MainForm->SaveOnRen->setChecked(false);
    Select({0});
    // "a-b.mp3" differs from "A-B.mp3" in letter case alone. That is still another name, so the
    // file on disk has to be renamed too.
    SetArtistTitle(QStringLiteral("a"), QStringLiteral("b"));
    RenameCurrent();
    EXPECT_EQ(Caption(0), QStringLiteral("a-b.mp3"));
    EXPECT_TRUE(PathExists(dir.File("a-b.mp3")));
    EXPECT_FALSE(PathExists(dir.File("A-B.mp3")));
}

TEST_F(RenameTest, SeveralRowsAreNamedFromTheirOwnTagsAndRowZeroBecomesCurrent)
{
    const Bytes audio = Audio();
    AddFile("1.mp3", audio + V1("One", "Band"));
    AddFile("2.mp3", audio + V1("Two", "Band"));
    AddFile("3.mp3", audio + V1("Three", "Band"));
    AddFile("4.mp3", audio + V1("Taken", "Band"));
    WriteFile(dir.File("Band-Taken.mp3"), B("someone else's"));
    OptionsForm->AutoAdvanceRename->setChecked(true);
    OptionsForm->EndBeep->setChecked(true);
    // With ID3v2 off, the names can come only from the ID3v1 blocks written above.
    MainForm->ID3v2CB->SetChecked(false);

    // Row 1 is current at the start. Row 0 has to be current at the end, even though advancing
    // after a rename is switched on.
    Select({0, 1, 3, 2}, 1);
    answers = {true, false};
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_EQ(questions.first(), QStringLiteral("ACTION:\nRename ALL selected MP3s based on their ID3 tags?\n"));
    EXPECT_EQ(Caption(0), QStringLiteral("Band-One.mp3"));
    EXPECT_EQ(Caption(1), QStringLiteral("Band-Two.mp3"));
    EXPECT_EQ(Caption(2), QStringLiteral("Band-Three.mp3"));
    EXPECT_EQ(Read("Band-Three.mp3"), audio + V1("Three", "Band"));
    // The one refused rename stops nothing else.
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("New filename: Band-Taken.mp3\n\nA file by that name already exists!")});
    EXPECT_EQ(Caption(3), QStringLiteral("4.mp3"));
    EXPECT_EQ(Read("4.mp3"), audio + V1("Taken", "Band"));
    EXPECT_EQ(Read("Band-Taken.mp3"), B("someone else's"));
    EXPECT_EQ(SelectedRows(), QList<int>{0});
    EXPECT_EQ(MainForm->CurrentItem, 0);
    // One for the ACTION question and one for the end; the question about saving has none.
    EXPECT_EQ(beeps, 2);
}

TEST_F(RenameTest, SeveralRowsIgnoringTagsAreNamedAndTaggedFromTheirFileNames)
{
    const Bytes audio = Audio();
    AddFile("Band - Song.mp3", audio + V1("Old", "Old"));
    AddFile("Other - Tune.mp3", audio);
    MainForm->UseImport->setChecked(true);
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST - $TITLE"));
    // The tags "Old" in the first file must not be used: the import scheme takes artist and title
    // from the file names.
    MainForm->IgnoreID3->setChecked(true);
    MainForm->SaveOnRen->setChecked(true);
    MainForm->ID3v2CB->SetChecked(false);
    OptionsForm->AutoAdvanceRename->setChecked(true);

    Select({0, 1});
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_EQ(questions.first(), QStringLiteral("ACTION:\nRename ALL selected MP3s based on their ID3 tags?\n"
                                                "  * ID3 tags are being ignored\n"
                                                "  * Filename is generated when no ID3 tag found\n"));
    EXPECT_EQ(Caption(1), QStringLiteral("Other-Tune.mp3"));
    // "Other - Tune" gives the artist Other and the title Tune. The rename scheme joins them
    // without spaces, and save-on-rename writes them into a file that had no tag.
    EXPECT_EQ(Read("Other-Tune.mp3"), audio + V1("Tune", "Other"));
}

TEST_F(RenameTest, AOneCharacterTrackIsPaddedBeforeTheRename)
{
    const struct {
        const char* track;
        // A track of one character gets a zero in front, so "7" becomes "07"; "12" already has two
        // and stays.
        const char* name;
    } cases[] = {{"7", "07 Song.mp3"}, {"12", "12 Song.mp3"}};
    MainForm->RenScheme->setEditText(QStringLiteral("$TRACK $TITLE"));
    MainForm->PadTrack->setChecked(true);
    MainForm->ID3v2CB->SetChecked(false);
    for (const auto& c : cases) {
        const int row = AddFile(std::string("t") + c.track + ".mp3", Audio());
        Select({row});
        MainForm->Title->setText(QStringLiteral("Song"));
        MainForm->Track->setText(QString::fromLatin1(c.track));
        RenameCurrent();
        EXPECT_EQ(Caption(row), QString::fromLatin1(c.name));
        EXPECT_TRUE(PathExists(dir.File(c.name))) << c.name;
    }
}

TEST_F(RenameTest, UndoRestoresAnAddedNameThatTheRenameCheckWouldRefuse)
{
    // "What?.mp3" is a good name here; the rename check is for new names only.
    const Bytes bytes = Audio() + V1("x");
    AddFile("What?.mp3", bytes);
    Select({0});
    SetArtistTitle(QStringLiteral("A"), QStringLiteral("B"));
    RenameCurrent();
    ASSERT_EQ(Caption(0), QStringLiteral("A-B.mp3"));
    // The rename changed the row, so it is selected and loaded again before the undo.
    Select({0});
    MainForm->UndoRenameMIClick(MainForm->UndoRenameMI);
    EXPECT_EQ(Caption(0), QStringLiteral("What?.mp3"));
    EXPECT_EQ(Read("What?.mp3"), bytes);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RenameTest, UsageMessagesEndTheCommandBeforeAnythingChanges)
{
    const Bytes bytes = Audio() + V1("x");
    AddFile("x.mp3", bytes);
    Select({0});
    // Spaces alone count as a blank scheme. The settings build up from click to click: at the
    // third one the import scheme is still unusable, yet the message is about the versions, so
    // that check comes first.
    MainForm->RenScheme->setEditText(QStringLiteral("   "));
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    MainForm->RenScheme->setEditText(QStringLiteral("$TITLE"));
    MainForm->IgnoreID3->setChecked(true);
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    MainForm->ID3v1CB->SetChecked(false);
    MainForm->ID3v2CB->SetChecked(false);
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Rename Scheme cannot be blank!"),
                                  QStringLiteral("Invalid or blank import scheme (needed when ignoring ID3)!"),
                                  QStringLiteral("Cannot rename without enabling either ID3v1 or ID3v2 editing!")}));
    EXPECT_EQ(Read("x.mp3"), bytes);
}

TEST_F(RenameTest, UndoGivesTheAddedNameBackWithoutTagsAndNeverOverAnotherFile)
{
    const Bytes audio = Audio();
    AddFile("a.mp3", audio + V1("One", "Band"));
    AddFile("b.mp3", audio + V1("Two", "Band"));
    AddFile("c.mp3", audio);
    MainForm->ID3v2CB->SetChecked(false);
    OptionsForm->AutoAdvanceRename->setChecked(true);
    // First a real rename of two rows, so that there is something to undo; the third row is never
    // renamed.
    Select({0, 1});
    answers = {true, false};
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    ASSERT_EQ(Caption(0), QStringLiteral("Band-One.mp3"));
    ASSERT_EQ(Caption(1), QStringLiteral("Band-Two.mp3"));

    // Someone has put a file where b.mp3 was: its undo is refused.
    const Bytes intruder = B("not ours");
    WriteFile(dir.File("b.mp3"), intruder);
    // Save-on-rename and an edited title are set as a trap: the undo must give back names without
    // writing the panels into the files.
    MainForm->SaveOnRen->setChecked(true);
    questions.clear();
    Select({0, 1});
    MainForm->Title->setText(QStringLiteral("Never written"));
    MainForm->UndoRenameMIClick(MainForm->UndoRenameMI);

    EXPECT_EQ(questions, QStringList{QStringLiteral("ACTION:\nRestore original filename for ALL selected MP3s?\n")});
    EXPECT_EQ(Read("a.mp3"), audio + V1("One", "Band"));
    EXPECT_EQ(Caption(0), QStringLiteral("a.mp3"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("New filename: b.mp3\n\nA file by that name already exists!")});
    EXPECT_EQ(Read("b.mp3"), intruder);
    // The refused row keeps both its file and its caption, so the list still matches the disk,
    // while the other row's undo has gone through.
    EXPECT_EQ(Read("Band-Two.mp3"), audio + V1("Two", "Band"));
    EXPECT_EQ(Caption(1), QStringLiteral("Band-Two.mp3"));
    // The undo writes no tags although this option is on, and the option must still be on
    // afterwards.
    EXPECT_TRUE(MainForm->SaveOnRen->isChecked());
    EXPECT_EQ(SelectedRows(), QList<int>{0});

    // One row never renamed: nothing happens to it, and the next row is current.
    Select({2});
    boxes.clear();
    MainForm->UndoRenameMIClick(MainForm->UndoRenameMI);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Read("c.mp3"), audio);
    EXPECT_EQ(MainForm->CurrentItem, 2);  // the last row stays

    // An undo without a selection gets a message, whereas the undo of a row that was not renamed
    // above stays silent.
    MainForm->FileList->clearSelection();
    MainForm->UndoRenameMIClick(MainForm->UndoRenameMI);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("You must have at least one MP3 selected to use this option")});
}

// ---------------------------------------------------------------- side files

TEST_F(BatchTest, ExportOfID3v1WritesEachBlockIntoTheChosenFolderOnly)
{
    const Bytes audio = Audio();
    const Bytes songBlock = V1("Song", "Band");
    const Bytes otherBlock = V1("Other");
    AddFile("song.mp3", audio + songBlock);
    AddFile("other.mp3", V2(TextFrame("TIT2", "x")) + audio + otherBlock);
    AddFile("bare.mp3", audio);
    ScratchDir out;
    // A side file left from an earlier export must be replaced as a whole, with nothing of the
    // longer or shorter old text remaining.
    WriteFile(out.File("other.id1"), B("an older side file"));
    browseTo = out.Path();
    OptionsForm->EndBeep->setChecked(true);

    Select({0, 1, 2});
    MainForm->WriteID3Click(MainForm->WriteID3v1);

    // The folder is asked for once, not for each of the three rows.
    EXPECT_EQ(browsed, 1);
    EXPECT_EQ(MainForm->FolderBrowser->Title(), QStringLiteral("Choose a destination directory"));
    EXPECT_EQ(MainForm->FolderBrowser->SelectedDir(), QString::fromStdString(out.Path()));
    EXPECT_EQ(ReadFile(out.File("song.id1")), songBlock);
    EXPECT_EQ(ReadFile(out.File("other.id1")), otherBlock);  // replaced
    // A file without a block gets no side file, not even an empty one.
    EXPECT_FALSE(PathExists(out.File("bare.id1")));
    EXPECT_FALSE(PathExists(dir.File("song.id1")));
    EXPECT_EQ(Read("song.mp3"), audio + songBlock);
    EXPECT_EQ(SelectedRows(), (QList<int>{0, 1, 2}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(beeps, 1);
}

TEST_F(BatchTest, ExportOfID3v2WritesTheTagAndNothingWhenTheDialogIsCancelled)
{
    const Bytes audio = Audio();
    const Bytes frames = TextFrame("TIT2", "Title") + TextFrame("TPE1", "Artist");
    // The name has two dots and an unusual ending: just the part after the last dot is replaced,
    // so "a.b.jpeg" becomes "a.b.id2".
    AddFile("a.b.jpeg", V2(frames) + audio);
    ScratchDir out;
    OptionsForm->EndBeep->setChecked(true);

    Select({0});
    // browseTo is still empty, so the handler cancels. The command ends there, without the end
    // beep.
    MainForm->WriteID3Click(MainForm->WriteID3v2);  // cancelled
    EXPECT_EQ(browsed, 1);
    EXPECT_EQ(beeps, 0);

    browseTo = out.Path();
    MainForm->WriteID3Click(MainForm->WriteID3v2);
    const Parsed side = Parse(ReadFile(out.File("a.b.id2")));
    EXPECT_TRUE(side.hasV2);
    EXPECT_EQ(FrameText(side, "TIT2"), "Title");
    EXPECT_EQ(FrameText(side, "TPE1"), "Artist");
    // Whatever follows the tag in the side file may only be zeros. If nothing follows, the check
    // passes too, as all_of is true for an empty range.
    EXPECT_TRUE(std::all_of(side.audio.begin(), side.audio.end(), [](unsigned char b) { return b == 0; }));
    EXPECT_EQ(Read("a.b.jpeg"), V2(frames) + audio);
    EXPECT_EQ(beeps, 1);
}

TEST_F(BatchTest, ASideFileInTheListIsNeverExportedOverItself)
{
    // A file named like a side file is still somebody's file: exporting it
    // into its own folder must not empty it.
    const Bytes bytes = Audio() + V1("Song");
    AddFile("song.id1", bytes);
    // "song" with the ending .id1 in this folder is the very file being read. Opening it for
    // writing would empty it before its block was copied.
    browseTo = dir.Path();

    Select({0});
    MainForm->WriteID3Click(MainForm->WriteID3v1);
    EXPECT_EQ(Read("song.id1"), bytes);
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("Error saving file:\n") + QString::fromStdString(dir.File("song.id1"))});
}

// ---------------------------------------------------------------- conversions

TEST_F(BatchTest, CreateID3v1FromID3v2BuildsTheBlockFromTheFrames)
{
    struct Case {
        const char* name;
        Bytes frames;
        Bytes block;
    };
    const std::string title40(40, 'T');
    // The blocks show the conversions: "12/15" gives track 12, "(13)" genre 13 and "Rock" 17. The
    // line break becomes one space, "19999" is cut to four characters and the title to 30. An
    // unknown genre gives 255. "Track 3" is not a number and 300 does not fit in a byte, so
    // neither sets a track.
    const Case cases[] = {
        {"track-and-genre.mp3", TextFrame("TIT2", "Song") + TextFrame("TRCK", "12/15") + TextFrame("TCON", "(13)"),
         V1("Song", "", "", "", "", 12, 13)},
        {"comment-lines.mp3", CommentFrame("a\r\nb") + TextFrame("TYER", "19999"), V1("", "", "", "1999", "a b")},
        {"long-title.mp3", TextFrame("TIT2", title40) + TextFrame("TCON", "Rock"),
         V1(title40.substr(0, 30), "", "", "", "", 0, 17)},
        {"unknown-genre.mp3", TextFrame("TCON", "Chiptune") + TextFrame("TRCK", "Track 3"), V1("")},
        {"track-too-big.mp3", TextFrame("TRCK", "300"), V1("")},
    };
    const Bytes audio = Audio();
    for (const Case& c : cases)
        AddFile(c.name, V2(c.frames) + audio);
    const Bytes both = V2(TextFrame("TIT2", "Both")) + audio + V1("Both");
    const int bothRow = AddFile("both.mp3", both);

    MainForm->FileList->selectAll();
    // Set by hand and not loaded into the panels. The title "Song" found there at the end must
    // therefore come from the command itself.
    MainForm->CurrentItem = 0;
    MainForm->CreateID3v1Click(MainForm->CreateID3v1);

    EXPECT_EQ(questions, QStringList{QStringLiteral("ACTION:\nGenerate ID3v1 tags from ID3v2 tags?\n"
                                                    "  * MP3s WITH ID3v1 tags or WITHOUT ID3v2 tags are ignored\n")});
    for (const Case& c : cases) {
        // The ID3v2 tag and the audio stay as they were, and the new block is simply added behind
        // them.
        EXPECT_EQ(Read(c.name), V2(c.frames) + audio + c.block) << c.name;
    }
    EXPECT_EQ(Read("both.mp3"), both);
    EXPECT_EQ(MainForm->FileList->SubItem(0, fcV1), QStringLiteral("Y"));
    EXPECT_EQ(MainForm->Title->text(), QStringLiteral("Song"));  // the current row is loaded again
    // The sixth row is the file with both tags. It was skipped, but it stays selected with the
    // others.
    EXPECT_EQ(SelectedRows().size(), bothRow + 1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(BatchTest, CreateID3v2FromID3v1WritesOnlyTheFieldsTheBlockHas)
{
    const Bytes audio = Audio();
    // The block mixes filled and empty fields. The trailing spaces must not reach the TIT2 frame;
    // the empty album, the track 0 and the genre 255 mean "no value" and must produce no frame at
    // all.
    const Bytes block = V1("Song   ", "Band", "", "2001", "Note", 0, 255);
    AddFile("a.mp3", audio + block);
    const Bytes tracked = V1("T", "", "", "", "", 7, 17);
    AddFile("b.mp3", audio + tracked);
    const Bytes both = V2(TextFrame("TIT2", "Both")) + audio + V1("Both");
    AddFile("c.mp3", both);
    OptionsForm->EndBeep->setChecked(true);

    Select({0, 1, 2});
    MainForm->CreateID3v2Click(MainForm->CreateID3v2);

    const Parsed a = Parse(Read("a.mp3"));
    EXPECT_TRUE(a.hasV2);
    EXPECT_EQ(FrameText(a, "TIT2"), "Song");
    EXPECT_EQ(FrameText(a, "TPE1"), "Band");
    EXPECT_EQ(FrameText(a, "TYER"), "2001");
    EXPECT_NE(FrameText(a, "COMM").find("Note"), std::string::npos);
    EXPECT_EQ(a.frames.count("TRCK"), 0u);
    EXPECT_EQ(a.frames.count("TCON"), 0u);
    EXPECT_EQ(a.frames.count("TALB"), 0u);
    EXPECT_EQ(a.audio, audio);
    // The conversion reads the block and leaves it alone, trailing spaces included.
    EXPECT_EQ(a.v1, block);
    const Parsed b = Parse(Read("b.mp3"));
    EXPECT_EQ(FrameText(b, "TRCK"), "7");
    // The genre number 17 is written out as its name, and the track as plain digits.
    EXPECT_EQ(FrameText(b, "TCON"), "Rock");
    EXPECT_EQ(b.audio, audio);
    EXPECT_EQ(Read("c.mp3"), both);
    EXPECT_EQ(SelectedRows(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(beeps, 2);

    // Nothing qualifies: the question is still asked and the end beep still sounds.
    questions.clear();
    // After the first run the three selected files have an ID3v2 tag. The second run adds two more
    // beeps, for the question and the end, and changes nothing in c.mp3.
    MainForm->CreateID3v2Click(MainForm->CreateID3v2);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(Read("c.mp3"), both);
}
