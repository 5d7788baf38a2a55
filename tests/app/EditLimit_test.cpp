// The panel fields' length limits bound what the user types; values the
// program puts there (imported from a file name) reach the tag and the
// rename scheme whole.
#include "MainTestSupport.h"

#include "EditLimit.h"
#include "ID3_Tag.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

using namespace maintest;

class PanelLimitTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        MainForm->CapitalizeFirst->setChecked(false);
        MainForm->LowercaseAll->setChecked(false);
        MainForm->UseImport->setChecked(true);
        MainForm->ID3v1CB->setChecked(true);
        MainForm->ID3v2CB->setChecked(true);
    }

    Bytes V1BlockOf(const std::string& name)
    {
        const Bytes file = ReadFile(dir.File(name));
        return Bytes(file.end() - 128, file.end());
    }
};

// A track imported as ' 12 ' is trimmed only when the panel goes into the
// tag; a field that cut it to two characters first saved track 1.
TEST_F(PanelLimitTest, AnImportedTrackIsSavedWhole)
{
    MainForm->ImportCB->setEditText(QStringLiteral("$TITLE-$TRACK-$ARTIST"));
    const std::string name = "Song- 12 -Band.mp3";
    const int row = AddFile(name, MpegFrames(3));

    MainForm->ClearV1Panel();
    MainForm->ImportV1FromFileName(QString::fromStdString(name));
    EXPECT_EQ(MainForm->Track->text(), QStringLiteral(" 12 "));
    ASSERT_TRUE(MainForm->SaveItemV1(row));
    EXPECT_EQ(V1BlockOf(name), V1Block("Song", "Band", "", "", "", 12));

    // Loading a file without an ID3v1 tag imports the same way.
    const std::string other = "Other- 34 -Band.mp3";
    const int otherRow = AddFile(other, MpegFrames(3));
    MainForm->CurrentItem = otherRow;
    MainForm->LoadCurrentItem();
    EXPECT_EQ(MainForm->Track->text(), QStringLiteral("34"));
    EXPECT_EQ(MainForm->TagFile->V1Block[126], 34);
}

TEST_F(PanelLimitTest, ALongImportedValueReachesTheRenameSchemeWhole)
{
    MainForm->ID3v2CB->setChecked(false);  // the name comes from the ID3v1 panel
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST - $TITLE"));
    MainForm->RenScheme->setEditText(QStringLiteral("$TITLE [$ARTIST]"));
    const QString title = QStringLiteral("A Title Well Beyond Thirty Characters");
    const QString artist = QStringLiteral("An Artist Well Beyond Thirty Characters");
    MainForm->ClearV1Panel();
    MainForm->ImportV1FromFileName(artist + QStringLiteral(" - ") + title + QStringLiteral(".mp3"));
    EXPECT_EQ(MainForm->ExpandRenameScheme(), title + QStringLiteral(" [") + artist + QStringLiteral("]"));
}

// What a user cannot do: type past a field's limit. The ID3v2 texts have none.
TEST_F(PanelLimitTest, TypingStopsAtEachFieldsLimit)
{
    const QString letters = QString(120, QLatin1Char('a'));
    const QString digits = QStringLiteral("1234567890");
    const struct {
        QWidget* field;  // where the keys go: the edit, or the combo box that owns one
        QLineEdit* edit;
        QString typed;
        int limit;
    } cases[] = {
        {MainForm->Title, MainForm->Title, letters, 30},
        {MainForm->Artist, MainForm->Artist, letters, 30},
        {MainForm->Album, MainForm->Album, letters, 30},
        {MainForm->Comment, MainForm->Comment, letters, 30},
        {MainForm->Track, MainForm->Track, digits, 2},
        {MainForm->TrackV2, MainForm->TrackV2, QStringLiteral("1/2345"), 5},
        {MainForm->Year, MainForm->Year->lineEdit(), digits, 4},
        {MainForm->YearV2, MainForm->YearV2->lineEdit(), digits, 4},
        {MainForm->ImportCB, MainForm->ImportCB->lineEdit(), letters, 100},
        {MainForm->TitleV2, MainForm->TitleV2, letters, 120},
    };
    for (const auto& c : cases) {
        const std::string name = c.field->objectName().toStdString();
        c.edit->clear();
        c.field->setFocus();
        QTest::keyClicks(c.field, c.typed);
        EXPECT_EQ(c.edit->text(), c.typed.left(c.limit)) << name;
        EXPECT_EQ(c.edit->maxLength(), 32767) << name;  // Qt's own limit would cut the program's texts
    }
}

}  // namespace
