// Text beyond Latin-1 on its way between files and windows: the list and
// the panels show every frame's text whole, typed text reaches the tag as
// typed (an independent reader checks it), names are built from it and read
// into it, deep non-Latin folders open, and only the 8-bit ID3v1 block turns
// what ISO-8859-1 cannot hold into "?".
#include "MainTestSupport.h"

#include "ID3_Tag.h"
#include "Options.h"
#include "TestTexts.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>

namespace {

using namespace maintest;
using Field = ID3_Tag::PanelField;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A Python that has mutagen, found once; empty when there is none.
QString MutagenPython()
{
    static const QString found = [] {
        for (const char* candidate : {"/usr/bin/python3", "python3"}) {
            QProcess probe;
            probe.start(QString::fromLatin1(candidate), {QStringLiteral("-c"), QStringLiteral("import mutagen.id3")});
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return QString::fromLatin1(candidate);
        }
        return QString();
    }();
    return found;
}

#define REQUIRE_MUTAGEN()          \
    if (MutagenPython().isEmpty()) \
    GTEST_SKIP() << "python3-mutagen is not installed (tried /usr/bin/python3 and python3 on PATH)"

// The frames mutagen reads from a file, untranslated: for each text frame
// its encoding byte and first text; COMM and WXXX with their description.
QJsonObject MutagenFrames(const QString& path)
{
    static const QString script = QStringLiteral(
        "import sys, json\n"
        "from mutagen.id3 import ID3\n"
        "tag = ID3(sys.argv[1], translate=False)\n"
        "out = {'version': tag.version[1]}\n"
        "for f in tag.values():\n"
        "    if f.FrameID == 'WXXX':\n"
        "        out['WXXX'] = {'enc': int(f.encoding), 'text': f.url, 'desc': f.desc}\n"
        "    elif hasattr(f, 'text') and hasattr(f, 'encoding'):\n"
        "        v = {'enc': int(f.encoding), 'text': str(f.text[0]) if f.text else ''}\n"
        "        if f.FrameID == 'COMM':\n"
        "            v['lang'] = f.lang\n"
        "            v['desc'] = f.desc\n"
        "        out[f.FrameID] = v\n"
        "print(json.dumps(out))\n");
    QProcess reader;
    reader.start(MutagenPython(), {QStringLiteral("-c"), script, path});
    EXPECT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// A frame of a text in one encoding; the comment gets a description "d" in
// the same encoding before its text.
Bytes EncodedFrame(const char* id, const TestEncoding& encoding, const Bytes& text, int version)
{
    Bytes body = B({encoding.byte});
    if (std::string(id) == "COMM") {
        body = body + B("eng");
        if (encoding.byte == 1 || encoding.byte == 2)
            body = body + encoding.mark + (encoding.bigEndian ? B({0, 'd', 0, 0}) : B({'d', 0, 0, 0}));
        else
            body = body + B({'d', 0});
    }
    return V2Frame(id, body + text, version);
}

std::string EngineText(const std::string& path, Field field)
{
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    EXPECT_TRUE(tag.ReadV2());
    const std::unique_ptr<char[]> text(tag.GetV2FullText(field));
    return text.get();
}

class TagTextTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        MainForm->UseImport->setChecked(false);
        MainForm->PadTrack->setChecked(false);
    }

    void Load(int row)
    {
        MainForm->CurrentItem = row;
        MainForm->LoadCurrentItem();
    }
};

TEST_F(TagTextTest, EveryTextInEveryEncodingShowsWholeInTheListAndThePanel)
{
    int file = 0;
    for (const TestText& text : TestTexts) {
        for (const TestEncoding& encoding : TestEncodings) {
            Bytes encoded;
            if (!EncodeTestText(text, encoding, encoded))
                continue;
            SCOPED_TRACE(std::string(text.name) + " in " + encoding.name);
            const int version = encoding.byte == 3 ? 4 : 3;
            const Bytes frames = EncodedFrame("TIT2", encoding, encoded, version) +
                                 EncodedFrame("TPE1", encoding, encoded, version) +
                                 EncodedFrame("COMM", encoding, encoded, version);
            const int row = AddFile("f" + std::to_string(++file) + ".mp3", V2Tag(frames, version) + MpegFrames(1));
            EXPECT_EQ(MainForm->FileList->SubItem(row, fcTitle), Q(text.utf8));
            Load(row);
            EXPECT_EQ(MainForm->TitleV2->text(), Q(text.utf8));
            EXPECT_EQ(MainForm->ArtistV2->text(), Q(text.utf8));
            EXPECT_EQ(MainForm->CommentV2Text(), Q(text.utf8));
        }
    }
}

TEST_F(TagTextTest, TypedTextReachesTheTagExactlyInTheEncodingOfItsVersion)
{
    REQUIRE_MUTAGEN();
    int file = 0;
    for (const TestText& text : TestTexts) {
        for (const int version : {3, 4}) {
            SCOPED_TRACE(std::string(text.name) + " into version " + std::to_string(version));
            const std::string name = "s" + std::to_string(++file) + ".mp3";
            const Bytes tag = V2Tag(V2Frame("TIT2", TextBody("Old"), version), version, 100);
            const int row = AddFile(name, tag + MpegFrames(2));
            Load(row);
            MainForm->TitleV2->setText(Q(text.utf8));
            MainForm->CommentV2->setPlainText(Q(text.utf8));
            ASSERT_TRUE(MainForm->SaveItemV2(row));
            EXPECT_EQ(MainForm->FileList->SubItem(row, fcTitle), Q(text.utf8));

            const int encoding = !text.latin1.empty() ? 0 : version == 3 ? 1 : 3;
            const QJsonObject frames = MutagenFrames(PathOf(name));
            EXPECT_EQ(frames[QStringLiteral("version")].toInt(), version);
            const QJsonObject title = frames[QStringLiteral("TIT2")].toObject();
            EXPECT_EQ(title[QStringLiteral("text")].toString(), Q(text.utf8));
            EXPECT_EQ(title[QStringLiteral("enc")].toInt(), encoding);
            const QJsonObject comment = frames[QStringLiteral("COMM")].toObject();
            EXPECT_EQ(comment[QStringLiteral("text")].toString(), Q(text.utf8));
            EXPECT_EQ(comment[QStringLiteral("enc")].toInt(), encoding);
            EXPECT_EQ(comment[QStringLiteral("lang")].toString(), QStringLiteral("eng"));
            EXPECT_EQ(comment[QStringLiteral("desc")].toString(), QString());

            Load(row);
            EXPECT_EQ(MainForm->TitleV2->text(), Q(text.utf8));
        }
    }
}

TEST_F(TagTextTest, ARenameBuildsTheNameFromTheWholeTextAndAnImportReadsItBack)
{
    MainForm->RenScheme->setEditText(QStringLiteral("$ARTIST-$TITLE"));
    MainForm->SaveOnRen->setChecked(false);
    MainForm->ConfirmOnRename->setChecked(false);
    MainForm->IgnoreID3->setChecked(false);
    OptionsForm->AutoAdvanceRename->setChecked(false);
    // A Cyrillic artist; a title of CJK, an emoji and a combining mark.
    const TestText& cyrillic = TestTexts[1];
    const TestText& cjk = TestTexts[3];
    const TestText& emoji = TestTexts[4];
    const TestText& mark = TestTexts[5];
    const std::string artist = cyrillic.utf8;
    const std::string title = cjk.utf8 + " " + emoji.utf8 + " " + mark.utf8;
    const Bytes frames = V2Frame("TPE1", Utf16Body(cyrillic.utf16)) +
                         V2Frame("TIT2", Utf16Body(cjk.utf16 + u" " + emoji.utf16 + u" " + mark.utf16));
    const Bytes bytes = V2Tag(frames) + MpegFrames(1);
    AddFile("x.mp3", bytes);
    Select({0});
    MainForm->RenameBtnClick(MainForm->RenameBtn);  // No to saving first

    const std::string renamed = artist + "-" + title + ".mp3";
    EXPECT_EQ(ReadFile(dir.File(renamed)), bytes);
    EXPECT_FALSE(PathExists(dir.File("x.mp3")));
    EXPECT_EQ(MainForm->FileList->Caption(0), Q(renamed));

    // The name read back into a panel by the import scheme, and saved.
    const std::string name = artist + "-" + mark.utf8 + ".mp3";
    const int row = AddFile(name, MpegFrames(1));
    MainForm->UseImport->setChecked(true);
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST-$TITLE"));
    Load(row);
    EXPECT_EQ(MainForm->ArtistV2->text(), Q(artist));
    EXPECT_EQ(MainForm->TitleV2->text(), Q(mark.utf8));
    ASSERT_TRUE(MainForm->SaveItemV2(row));
    EXPECT_EQ(EngineText(dir.File(name), Field::Artist), artist);
    EXPECT_EQ(EngineText(dir.File(name), Field::Title), mark.utf8);
}

TEST_F(TagTextTest, AFileDeepInFoldersOfCjkNamesOpensAndSaves)
{
    // 300 bytes of CJK folder names (100 characters of 3 bytes), in two
    // folders because one name holds at most 255 bytes.
    std::string folder = dir.Path();
    for (int level = 0; level < 2; ++level) {
        std::string name;
        for (int i = 0; i < 50; ++i)
            name += TestTexts[3].utf8.substr(3 * static_cast<size_t>(i % 5), 3);
        folder += "/" + name;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    const std::string file = folder + "/" + TestTexts[3].utf8 + ".mp3";
    const Bytes audio = MpegFrames(2);
    WriteFile(file, V2Tag(V2Frame("TIT2", TextBody("Old"))) + audio);
    LoadingForm->AddFile(Q(folder + "/"), Q(TestTexts[3].utf8 + ".mp3"));
    const int row = MainForm->FileList->Count() - 1;
    ASSERT_GE(row, 0);
    Load(row);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Old"));

    // A title that outgrows the tag: the file is rewritten in its folder.
    QString title;
    for (int i = 0; i < 100; ++i)
        title += Q(TestTexts[3].utf8);
    MainForm->TitleV2->setText(title);
    boxes.clear();
    ASSERT_TRUE(MainForm->SaveItemV2(row));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(EngineText(file, Field::Title), title.toStdString());
    const Bytes now = ReadFile(file);
    EXPECT_EQ(Bytes(now.end() - static_cast<std::ptrdiff_t>(audio.size()), now.end()), audio);
    EXPECT_EQ(QDir(Q(folder)).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(TagTextTest, OnlyTheId3v1BlockTurnsWhatIso88591CannotHoldIntoQuestionMarks)
{
    // Title: Latin-1, Greek and an emoji; artist: an accent as a combining
    // mark (which ISO-8859-1 holds composed) and one without a composed form.
    const std::u16string titleText = u"Caf\u00E9 \u03A9mega \U0001F3B5";
    const std::u16string artistText = u"Cafe\u0301 x\u0301";
    const Bytes frames = V2Frame("TIT2", Utf16Body(titleText)) + V2Frame("TPE1", Utf16Body(artistText)) +
                         V2Frame("TALB", Utf16Body(TestTexts[3].utf16)) +
                         V2Frame("COMM", B({1}) + B("eng") + B({0xFF, 0xFE, 0, 0, 0xFF, 0xFE}) +
                                             Utf16Bytes(TestTexts[1].utf16 + u" ok", false));
    const Bytes original = V2Tag(frames) + MpegFrames(1);
    const int row = AddFile("c.mp3", original);
    Select({row});
    AnswerYes();
    MainForm->CreateID3v1Click(MainForm->CreateID3v1);
    const Bytes block = V1Block("Caf\xE9 ?mega ?", "Caf\xE9 ?", "?????", "", "?????? ok");
    EXPECT_EQ(ReadFile(dir.File("c.mp3")), original + block);
    EXPECT_EQ(MainForm->Title->text(), QStringLiteral("Caf\u00E9 ?mega ?"));

    // The panel copy shows what the block will hold; the ID3v2 panel keeps it all.
    MainForm->v2tov1BtnClick(MainForm->v2tov1Btn);
    EXPECT_EQ(MainForm->Title->text(), QStringLiteral("Caf\u00E9 ?mega ?"));
    EXPECT_EQ(MainForm->Artist->text(), QStringLiteral("Caf\u00E9 ?"));
    EXPECT_EQ(MainForm->TitleV2->text(), QString::fromStdU16String(titleText));

    // Typed into the ID3v1 panel, the same.
    MainForm->Title->setText(QString::fromStdU16String(u"\u041F\u0440 1"));
    MainForm->V1PanelToTag();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MainForm->TagFile->V1Block) + 3, 5), std::string("?? 1\0", 5));
}

TEST_F(TagTextTest, AVersion4YearIsTheRecordingTimesAndKeepsItsMonthAndDay)
{
    const Bytes date = V2Frame("TDRC", TextBody("2003-05-17"), 4);
    const int row = AddFile("v4.mp3", V2Tag(V2Frame("TIT2", TextBody("T"), 4) + date, 4, 200) + MpegFrames(1));
    Load(row);
    EXPECT_EQ(MainForm->YearV2->currentText(), QStringLiteral("2003"));

    // Another field saved: the date stays as it was, month and day included.
    MainForm->TitleV2->setText(QStringLiteral("U"));
    ASSERT_TRUE(MainForm->SaveItemV2(row));
    Bytes file = ReadFile(dir.File("v4.mp3"));
    EXPECT_NE(FindBytes(file, date), std::string::npos);

    // A new year goes into TDRC, in front of the month and day it had.
    MainForm->YearV2->setEditText(QStringLiteral("2004"));
    ASSERT_TRUE(MainForm->SaveItemV2(row));
    file = ReadFile(dir.File("v4.mp3"));
    EXPECT_NE(FindBytes(file, V2Frame("TDRC", TextBody("2004-05-17"), 4)), std::string::npos);
    EXPECT_EQ(FindBytes(file, B("TYER")), std::string::npos);
    Load(row);
    EXPECT_EQ(MainForm->YearV2->currentText(), QStringLiteral("2004"));
    // The ID3v1 year, and the rename's $YEAR, read the same four characters.
    Select({row});
    AnswerYes();
    MainForm->CreateID3v1Click(MainForm->CreateID3v1);
    file = ReadFile(dir.File("v4.mp3"));
    ASSERT_GT(file.size(), 128u);
    EXPECT_EQ(Bytes(file.end() - 128 + 93, file.end() - 128 + 97), B("2004"));
}

}  // namespace
