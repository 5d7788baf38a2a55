// The rename scheme's expansion from the panels, the import scheme's reading
// of file names into the panels, and the text steps both share.
#include "Main.h"

#include "Dialogs.h"
#include "Filters.h"
#include "TestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// Decodes the literal as UTF-8, so the two bytes \xc3\xa9 become the single character é. Read as
// Latin-1 they would become two characters, and the cases that count or replace whole characters
// would check something else.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// The seven windows as the program makes them, both panels enabled and
// empty, and the import options most users run with: capitalise, collapse,
// no lower-casing.
class SchemesTest : public ::testing::Test {
protected:
    // The settings folder is redirected and the dialog handler installed before the windows are
    // created, so whatever they read or ask while starting already goes to the scratch folder and
    // the handler. The options and fields can only be set afterwards, through f.
    void SetUp() override
    {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        // Answers a box at once with the result it gives when dismissed, so no test waits for a
        // click, and keeps the request for the test to look at. The lambda holds this, so it must
        // be taken out again before the fixture is gone.
        previousHandler_ = SetDialogHandler([this](const DialogRequest& request) {
            boxes << request;
            return request.dismissed;
        });
        CreateApplicationForms();
        f = MainForm;
        f->ID3v1CB->setChecked(true);
        f->ID3v2CB->setChecked(true);
        SetOptions(true, true, false);
        for (QLineEdit* edit :
             {f->Title, f->Artist, f->Album, f->Track, f->Comment, f->TitleV2, f->ArtistV2, f->AlbumV2, f->TrackV2,
              f->ComposerV2, f->OrgArtistV2, f->CopyrightV2, f->URLV2, f->EncodedByV2})
            edit->clear();
        for (QComboBox* box : {f->Year, f->YearV2, f->GenreV2})
            box->setEditText(QString());
        // No item selected is a state of its own, apart from item 0, the empty one. The genre test
        // starts from it and expects both to expand to Unknown.
        f->Genre->setCurrentIndex(-1);
        f->CommentV2->clear();
    }

    // Undoes SetUp in reverse: the windows go first, while the handler and the scratch settings
    // folder are still in place, so nothing they do on the way out reaches the previous handler or
    // the user's own settings.
    void TearDown() override
    {
        DestroyApplicationForms();
        SetDialogHandler(previousHandler_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // The arguments are three plain bools, so their order matters at the call: SetOptions(false,
    // true, false) turns on collapsing alone. Lower-casing wins over capitalising when both are
    // on.
    void SetOptions(bool capitalize, bool collapse, bool lowercase)
    {
        f->CapitalizeFirst->setChecked(capitalize);
        f->CollapseRepeatedImport->setChecked(collapse);
        f->LowercaseAll->setChecked(lowercase);
    }

    TMainForm* f = nullptr;
    // The boxes asked for during the test, oldest first. A test checks the size before it indexes
    // the list.
    QList<DialogRequest> boxes;

private:
    // Lives as long as the fixture object, so the folder is still there when TearDown destroys the
    // windows.
    ScratchDir config_;
    QByteArray savedConfig_;
    DialogHandler previousHandler_;
};

// ---------------------------------------------------------------- text steps

TEST_F(SchemesTest, ExtensionIsOneToFourCharactersAfterTheLastDot)
{
    // The count after the last dot decides: "readme." has none and "name.flac12" six, so both keep
    // their whole name as the stem. "Mr. X" shows that a blank counts too: " X" is two characters
    // and is cut off. The three notes after "clip." are three characters but six UTF-16 units, so
    // a count by units would pass the limit of four and find no extension.
    const struct {
        const char* name;
        const char* stem;
        const char* extension;
    } cases[] = {
        {"song.mp3", "song", ".mp3"},
        {"a.b.jpeg", "a.b", ".jpeg"},
        {"readme.", "readme.", ""},
        {"noext", "noext", ""},
        {"name.flac12", "name.flac12", ""},
        {".mp3", "", ".mp3"},
        {"Mr. X", "Mr", ". X"},
        {"", "", ""},
        // characters as the user sees them, not bytes or UTF-16 units
        {"lied.\xc3\xa9t\xc3\xa9", "lied", ".\xc3\xa9t\xc3\xa9"},
        {"clip.\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5", "clip",
         ".\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5"},
        {"x.abcde", "x.abcde", ""},
    };
    for (const auto& c : cases) {
        // Stem and extension are two halves of one cut: joined, they give the name back in each of
        // these cases, so the two methods must keep to the same rule.
        EXPECT_EQ(f->StripExtension(U(c.name)), U(c.stem)) << c.name;
        EXPECT_EQ(f->GetExtension(U(c.name)), U(c.extension)) << c.name;
    }
}

TEST_F(SchemesTest, CollapseLeavesNoRunOfSpacesOrUnderscores)
{
    // Only a run of the same character shrinks. In "a_ _ _b" blanks and underscores alternate, so
    // nothing is repeated and the text stays. Blanks at the ends are cut to one, not trimmed away.
    const struct {
        const char* text;
        const char* collapsed;
    } cases[] = {
        {"a    b__c _ d", "a b_c _ d"}, {"_____", "_"}, {"   x   ", " x "}, {"a_ _ _b", "a_ _ _b"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f->CollapseRepeats(U(c.text)), U(c.collapsed)) << c.text;
}

TEST_F(SchemesTest, CharFiltersReplaceOrDeleteWholeCharactersInListOrder)
{
    // An entry reads as the character to find, " -> ", and the replacement as sixth character. "_
    // ->  " therefore gives a blank, and "x -> ", which stops after five characters, deletes.
    // "abc" is too short for an entry and changes nothing. Each entry works on the result of the
    // one before: "a -> b" then "b -> c" takes "ab" through "bb" to "cc", while the reverse order
    // takes it through "ac" to "bc".
    const struct {
        QStringList filters;
        const char* text;
        const char* filtered;
    } cases[] = {
        {{U("_ ->  ")}, "a_b", "a b"},
        {{U("x -> ")}, "xaxbx", "ab"},
        {{U("abc")}, "abc", "abc"},
        {{U("a -> b"), U("b -> c")}, "ab", "cc"},
        {{U("b -> c"), U("a -> b")}, "ab", "bc"},
        {{U("a -> b")}, "Aa", "Ab"},
        {{}, "same", "same"},
        // a character outside ASCII is one character of the entry, as the
        // filters window shows it
        {{U("\xc3\xa9 -> e")}, "caf\xc3\xa9", "cafe"},
        {{U("\xf0\x9f\x8e\xb5 -> _")},
         "a\xf0\x9f\x8e\xb5"
         "b",
         "a_b"},
        {{U("? -> \xf0\x9f\x8e\xb5")}, "why?", "why\xf0\x9f\x8e\xb5"},
        // a base letter carrying a combining accent is another character
        {{U("e -> x")},
         "e\xcc\x81"
         "e",
         "e\xcc\x81x"},
        {{U("e\xcc\x81 -> e")},
         "caf"
         "e\xcc\x81",
         "cafe"},
        // a malformed entry from the settings: first and sixth character
        {{U("ab -> c")}, "abc", " bc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f->ApplyCharFilters(c.filters, U(c.text)), U(c.filtered)) << c.text;
}

TEST_F(SchemesTest, CapitalizeUpperCasesAToZAfterWordBreaks)
{
    // A blank, bracket, dot, hyphen, underscore or double quote starts a new word; an apostrophe
    // or a digit does not, hence "O'neil" and "1st". Letters after the first are left alone, so
    // RIVER stays in capitals, and é is outside a to z, so "élan" keeps its small letter.
    const struct {
        const char* text;
        const char* capitalized;
    } cases[] = {
        {"red RIVER o'neil (live)", "Red RIVER O'neil (Live)"},
        {"a.b-c_d\"e f", "A.B-C_D\"E F"},
        {"\xc3\xa9lan vital", "\xc3\xa9lan Vital"},
        {"  two", "  Two"},
        {"x", "X"},
        {"", ""},
        {"1st take", "1st Take"},
    };
    for (const auto& c : cases) {
        // CapitalizeWords changes its argument in place, so each case needs a string of its own.
        QString text = U(c.text);
        f->CapitalizeWords(text);
        EXPECT_EQ(text, U(c.capitalized)) << c.text;
    }
}

TEST_F(SchemesTest, FirstNonBlankKeepsTheChosenTextUntrimmed)
{
    // Blanks and tabs alone count as nothing, but the text that is chosen comes back with its own
    // blanks. The third argument is the fallback when the first two are both blank.
    EXPECT_EQ(f->FirstNonBlank(U(" a "), U("b"), U("d")), U(" a "));
    EXPECT_EQ(f->FirstNonBlank(U(" \t "), U(" b"), U("d")), U(" b"));
    EXPECT_EQ(f->FirstNonBlank(U(""), U("  "), U("d")), U("d"));
}

// ----------------------------------------------------------- rename scheme

TEST_F(SchemesTest, RenameSchemeTakesEachMacroFromTheEnabledPanels)
{
    // Title and composer are filled only in the ID3v2 panel and the artist only in the ID3v1
    // panel, so each result tells which panels were read. Turning a panel off hides its values
    // without clearing them.
    f->TitleV2->setText(U("Song"));
    f->Artist->setText(U("Band"));
    f->ComposerV2->setText(U("Writer"));

    struct Case {
        bool v1, v2;
        const char* scheme;
        const char* expanded;
    };
    // With one panel on, a macro that finds no value becomes Unknown; with both off the scheme
    // comes back unexpanded. A macro is matched as plain text in capitals, with no check for a
    // word's end, so "$TITLES" is "$TITLE" followed by an S.
    const Case cases[] = {
        {true, true, "$ARTIST-$TITLE", "Band-Song"},
        {false, true, "$ARTIST-$TITLE", "Unknown-Song"},
        {true, false, "$ARTIST-$TITLE", "Band-Unknown"},
        {true, false, "$COMPOSER", "Unknown"},
        {true, true, "$COMPOSER", "Writer"},
        {false, false, "$ARTIST-$TITLE", "$ARTIST-$TITLE"},
        {true, true, "$TITLE ($TITLE)", "Song (Song)"},
        {true, true, "$TITLES", "SongS"},
        {true, true, "$title", "$title"},
        {true, true, "", ""},
    };
    for (const Case& c : cases) {
        f->ID3v1CB->setChecked(c.v1);
        f->ID3v2CB->setChecked(c.v2);
        f->RenScheme->setEditText(U(c.scheme));
        EXPECT_EQ(f->ExpandRenameScheme(), U(c.expanded)) << c.scheme << " v1 " << c.v1 << " v2 " << c.v2;
    }

    // A value of blanks counts as missing; other values keep their blanks.
    f->ID3v1CB->setChecked(true);
    f->ID3v2CB->setChecked(true);
    f->Artist->setText(U("   "));
    f->TitleV2->setText(U(" Song "));
    f->RenScheme->setEditText(U("$ARTIST-$TITLE"));
    EXPECT_EQ(f->ExpandRenameScheme(), U("Unknown- Song "));
}

TEST_F(SchemesTest, RenameSchemeExpandsEveryMacro)
{
    // Each field gets a different text, so a macro that read the wrong field would show in the
    // result.
    f->TitleV2->setText(U("t"));
    f->ArtistV2->setText(U("a"));
    f->AlbumV2->setText(U("al"));
    f->CommentV2->setPlainText(U("c"));
    f->YearV2->setEditText(U("1999"));
    // A track of the form number/total gives only the part before the slash, so "7/9" expands to
    // 7.
    f->TrackV2->setText(U("7/9"));
    f->ComposerV2->setText(U("co"));
    f->OrgArtistV2->setText(U("oa"));
    f->CopyrightV2->setText(U("cr"));
    f->URLV2->setText(U("u"));
    f->EncodedByV2->setText(U("e"));
    f->GenreV2->setEditText(U("g"));
    f->RenScheme->setEditText(
        U("$TITLE|$ARTIST|$ALBUM|$COMMENT|$YEAR|$TRACK|$COMPOSER|$ORIGARTIST|"
          "$COPYRIGHT|$URL|$ENCODEDBY|$GENRE"));
    EXPECT_EQ(f->ExpandRenameScheme(), U("t|a|al|c|1999|7|co|oa|cr|u|e|g"));

    // The ID3v1 panel stands in for the six macros it has.
    for (QLineEdit* edit : {f->TitleV2, f->ArtistV2, f->AlbumV2, f->TrackV2})
        edit->clear();
    // With the ID3v2 fields emptied while their panel stays enabled, a result such as T1 can only
    // have come from the ID3v1 panel.
    f->CommentV2->clear();
    f->YearV2->setEditText(QString());
    f->Title->setText(U("T1"));
    f->Artist->setText(U("A1"));
    f->Album->setText(U("AL1"));
    f->Comment->setText(U("C1"));
    f->Year->setEditText(U("2001"));
    f->Track->setText(U("3"));
    f->RenScheme->setEditText(U("$TITLE|$ARTIST|$ALBUM|$COMMENT|$YEAR|$TRACK"));
    EXPECT_EQ(f->ExpandRenameScheme(), U("T1|A1|AL1|C1|2001|3"));
}

TEST_F(SchemesTest, InsertedValuesAreOnlyExpandedByLaterMacros)
{
    // Macros are replaced one after another over the whole text. The text put in for $TITLE is not
    // searched for $TITLE again, which would never end here, but the later $ARTIST step does see
    // it: "$TITLE" becomes "$ARTIST" and then "Band".
    f->RenScheme->setEditText(U("$TITLE"));
    f->TitleV2->setText(U("A $TITLE B"));
    EXPECT_EQ(f->ExpandRenameScheme(), U("A $TITLE B"));

    f->TitleV2->setText(U("$ARTIST"));
    f->ArtistV2->setText(U("Band"));
    EXPECT_EQ(f->ExpandRenameScheme(), U("Band"));

    // $TITLE comes before $ARTIST, so an artist naming the title stays literal.
    f->RenScheme->setEditText(U("$ARTIST"));
    f->ArtistV2->setText(U("$TITLE"));
    EXPECT_EQ(f->ExpandRenameScheme(), U("$TITLE"));
}

TEST_F(SchemesTest, RenameGenreComesFromTheGenreNumberOrTheV2Text)
{
    f->RenScheme->setEditText(U("$GENRE"));
    EXPECT_EQ(f->ExpandRenameScheme(), U("Unknown"));  // NoGenre, GenreV2 blank

    // The ID3v1 genre is chosen from a list, so the item is looked up by its text and the test
    // does not depend on the list's order.
    f->Genre->setCurrentIndex(f->Genre->findText(U("Rock")));
    EXPECT_EQ(f->ExpandRenameScheme(), U("Rock"));

    f->Genre->setCurrentIndex(0);  // the empty item is no genre
    EXPECT_EQ(f->ExpandRenameScheme(), U("Unknown"));

    f->Genre->setCurrentIndex(f->Genre->findText(U("Rock")));
    // With both panels on, the ID3v2 text goes before the ID3v1 item. Once the ID3v2 panel is off,
    // Rock is used again although the text Krautrock is still in its field.
    f->GenreV2->setEditText(U("Krautrock"));
    EXPECT_EQ(f->ExpandRenameScheme(), U("Krautrock"));
    f->ID3v2CB->setChecked(false);
    EXPECT_EQ(f->ExpandRenameScheme(), U("Rock"));
}

TEST_F(SchemesTest, MacrosHelpListsEveryMacro)
{
    f->HelpBtnClick(f->HelpBtn);
    // Must stop the test when no box was recorded, since the checks below read boxes[0].
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, DialogRequest::WindowsBox);
    EXPECT_EQ(boxes[0].caption, U("Macros"));
    EXPECT_EQ(boxes[0].boxType, MB_OK);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, U("Available Macros (All tags):\n$TITLE\t$TRACK\t$YEAR\n$ALBUM\t$ARTIST\t$GENRE\n"
                               "\t$COMMENT\n\nID3v2 Only:\n$COMPOSER\t$ORIGARTIST\n$COPYRIGHT\t$URL\n$ENCODEDBY"));
}

// ----------------------------------------------------------- import scheme

TEST_F(SchemesTest, SchemeParserFindsMacroPrefixAndSeparator)
{
    // The position counts from 1 and is that of the "$", so " - $ARTIST" gives 4; 0 means there is
    // none. Text before a known macro is the prefix, text after it up to the next known macro the
    // separator. If the next "$" starts an unknown name, the separator is the whole rest. If the
    // first one is unknown, the prefix is the whole scheme and the macro is cut off after ten
    // characters, as in "$FOO-$TITL".
    const struct {
        const char* scheme;
        bool wantSeparator;
        int position;
        const char* macro;
        const char* prefix;
        const char* separator;
    } cases[] = {
        {"$TRACK - $ARTIST - $TITLE", true, 1, "$TRACK", "", " - "},
        {" - $ARTIST - $TITLE", true, 4, "$ARTIST", " - ", " - "},
        {" - $TITLE", true, 4, "$TITLE", " - ", ""},
        {"$ARTIST-$TITLE", false, 1, "$ARTIST", "", ""},
        {"[$ARTIST]", true, 2, "$ARTIST", "[", "]"},
        {"$ARTIST - $FOO - $TITLE", true, 1, "$ARTIST", "", " - $FOO - $TITLE"},
        {"$FOO-$TITLE", true, 1, "$FOO-$TITL", "$FOO-$TITLE", ""},
        {"ab$UR", true, 3, "$UR", "ab$UR", ""},
        {"no macro", true, 0, "", "no macro", ""},
        {"", true, 0, "", "", ""},
        {"$title", true, 1, "$title", "$title", ""},
        {"$URL$YEAR", true, 1, "$URL", "", ""},
        {"$ORIGARTIST/$ENCODEDBY", true, 1, "$ORIGARTIST", "", "/"},
    };
    for (const auto& c : cases) {
        // The old texts show that the three outputs are overwritten in each case, even when the
        // scheme holds no macro or no separator was asked for.
        QString macro = U("old"), prefix = U("old"), separator = U("old");
        EXPECT_EQ(f->NextSchemeMacro(U(c.scheme), macro, prefix, separator, c.wantSeparator), c.position) << c.scheme;
        EXPECT_EQ(macro, U(c.macro)) << c.scheme;
        EXPECT_EQ(prefix, U(c.prefix)) << c.scheme;
        EXPECT_EQ(separator, U(c.separator)) << c.scheme;
    }
}

TEST_F(SchemesTest, ExtractCutsTheValueBetweenPrefixAndSeparator)
{
    // Capitalising is off here so that the values can be compared with the exact letters of the
    // name.
    SetOptions(false, true, false);
    // The separator stays at the front of the rest, because it is the prefix of the next macro:
    // after "07" the rest starts with " - ", which the second case then takes as its prefix. A
    // separator that is not found gives the whole rest to the value. A prefix that is not found
    // gives an empty value and leaves the name as it was.
    const struct {
        const char* name;
        const char* prefix;
        const char* separator;
        const char* value;
        const char* rest;
    } cases[] = {
        {"07 - red river band - night train", "", " - ", "07", " - red river band - night train"},
        {" - red river band - night train", " - ", " - ", "red river band", " - night train"},
        {" - night train", " - ", "", "night train", ""},
        {"Band.mp3", "[", "]", "", "Band.mp3"},
        {"abc", "", "x", "abc", ""},
        {"x--y", "x", "-", "", "--y"},
        {"one two", "", "", "one two", ""},
    };
    for (const auto& c : cases) {
        // The method cuts the prefix and the value off the string it is given, so the name is
        // checked after the call as well as the value.
        QString name = U(c.name);
        EXPECT_EQ(f->ExtractMacroValue(name, U(c.prefix), U(c.separator)), U(c.value)) << c.name;
        EXPECT_EQ(name, U(c.rest)) << c.name;
    }

    // The value, not the rest of the name, is capitalised, and only when
    // lower-casing is off.
    SetOptions(true, true, false);
    QString name = U("red river-x");
    EXPECT_EQ(f->ExtractMacroValue(name, QString(), U("-")), U("Red River"));
    EXPECT_EQ(name, U("-x"));
    SetOptions(true, true, true);
    name = U("red river");
    EXPECT_EQ(f->ExtractMacroValue(name, QString(), QString()), U("red river"));
}

TEST_F(SchemesTest, ImportFillsTheV1PanelFromTheFileName)
{
    // The first macro takes "07" up to " - ", the second "red river band", and the last what
    // remains once the extension is gone. Fields the scheme does not name keep their text, as the
    // album shows.
    f->ImportCB->setEditText(U("$TRACK - $ARTIST - $TITLE"));
    f->Album->setText(U("kept"));
    f->ImportV1FromFileName(U("07 - red river band - night train.mp3"));
    EXPECT_EQ(f->Track->text(), U("07"));
    EXPECT_EQ(f->Artist->text(), U("Red River Band"));
    EXPECT_EQ(f->Title->text(), U("Night Train"));
    EXPECT_EQ(f->Album->text(), U("kept"));
    EXPECT_EQ(f->Year->currentText(), QString());
    EXPECT_EQ(f->Comment->text(), QString());

    f->ImportV2FromFileName(U("07 - red river band - night train.mp3"));
    EXPECT_EQ(f->TrackV2->text(), U("07"));
    EXPECT_EQ(f->ArtistV2->text(), U("Red River Band"));
    EXPECT_EQ(f->TitleV2->text(), U("Night Train"));
}

TEST_F(SchemesTest, ImportSchemesThatDoNotFitFillLessOrNothing)
{
    struct Case {
        const char* scheme;
        const char* name;
        const char* artist;  // nullptr: the field is not touched
        const char* title;
    };
    // A separator holding the unknown $FOO is not found in the name, so the artist takes "Band - x
    // - Song" whole and nothing is left for a title. The same happens when the name lacks the
    // separator. A macro used twice writes its field twice, and the last piece, "Two", stays.
    const Case cases[] = {
        // $GENRE has no ID3v1 field, but its piece of the name is not the next field's
        {"$GENRE - $ARTIST - $TITLE", "Rock - Band - Song.mp3", "Band", "Song"},
        {"$ARTIST - $GENRE - $TITLE", "Band - Rock - Song.mp3", "Band", "Song"},
        {"[$ARTIST]", "Band.mp3", "", nullptr},
        {"$ARTIST - $FOO - $TITLE", "Band - x - Song", "Band - X - Song", nullptr},
        {"$FOO-$TITLE", "a-b", nullptr, nullptr},
        {"no macros", "a-b.mp3", nullptr, nullptr},
        {"$ARTIST-$TITLE", "", nullptr, nullptr},
        {"", "a-b.mp3", nullptr, nullptr},
        {"$TITLE-$TITLE", "one-two", nullptr, "Two"},
        {"$ARTIST-$TITLE", "no separator.mp3", "No Separator", nullptr},
    };
    for (const Case& c : cases) {
        // The fields are set anew for each case, so that a field written with an empty value, as
        // by "[$ARTIST]" on a name without the bracket, can be told from one that was not written.
        f->Artist->setText(U("untouched"));
        f->Title->setText(U("untouched"));
        f->ImportCB->setEditText(U(c.scheme));
        f->ImportV1FromFileName(U(c.name));
        EXPECT_EQ(f->Artist->text(), c.artist ? U(c.artist) : U("untouched")) << c.scheme << " / " << c.name;
        EXPECT_EQ(f->Title->text(), c.title ? U(c.title) : U("untouched")) << c.scheme << " / " << c.name;
    }

    // Into the ID3v2 panel the genre has its field.
    f->ImportCB->setEditText(U("$GENRE - $ARTIST - $TITLE"));
    f->ImportV2FromFileName(U("Rock - Band - Song.mp3"));
    EXPECT_EQ(f->GenreV2->currentText(), U("Rock"));
    EXPECT_EQ(f->ArtistV2->text(), U("Band"));
    EXPECT_EQ(f->TitleV2->text(), U("Song"));
}

TEST_F(SchemesTest, ImportOptionsShapeTheValues)
{
    f->ImportCB->setEditText(U("$TITLE"));
    // Lower-casing switches capitalising off, and it reaches letters outside a to z: É becomes é,
    // while capitalising leaves é as it is. With collapsing off, double blanks and underscores
    // come through unchanged.
    const struct {
        bool capitalize, collapse, lowercase;
        const char* name;
        const char* title;
    } cases[] = {
        {true, true, true, "Red RIVER.mp3", "red river"},
        {true, true, false, "red RIVER o'neil (live).mp3", "Red RIVER O'neil (Live)"},
        {false, true, false, "red  river__x", "red river_x"},
        {false, false, false, "red  river__x", "red  river__x"},
        {true, false, false, "\xc3\xa9lan vital", "\xc3\xa9lan Vital"},
        {false, false, true, "\xc3\x89LAN", "\xc3\xa9lan"},
    };
    for (const auto& c : cases) {
        SetOptions(c.capitalize, c.collapse, c.lowercase);
        f->ImportV1FromFileName(U(c.name));
        EXPECT_EQ(f->Title->text(), U(c.title)) << c.name;
        f->ImportV2FromFileName(U(c.name));
        EXPECT_EQ(f->TitleV2->text(), U(c.title)) << c.name;
    }
}

TEST_F(SchemesTest, ImportKeepsOnlyANumberAsTheV1Track)
{
    SetOptions(false, true, false);
    f->ImportCB->setEditText(U("$TRACK|$TITLE"));
    // The ID3v1 track is one byte and must read as a number; the ID3v2
    // track is text and stays what the name says.
    const struct {
        // A piece that is no number in the byte's range, such as "a7" or "-1", empties the ID3v1
        // field. A blank after the digit, or a lone blank, is let through, and a leading zero is
        // kept.
        const char* name;
        const char* v1Track;
        const char* v2Track;
    } cases[] = {
        {"7|x", "7", "7"},  {"07|x", "07", "07"}, {"a7|x", "", "a7"},
        {"-1|x", "", "-1"}, {"1 |x", "1 ", "1 "}, {" |x", " ", " "},
    };
    for (const auto& c : cases) {
        // Starting from "9" shows that a rejected track clears the field and does not leave the
        // old number standing.
        f->Track->setText(U("9"));
        f->ImportV1FromFileName(U(c.name));
        EXPECT_EQ(f->Track->text(), U(c.v1Track)) << c.name;
        f->ImportV2FromFileName(U(c.name));
        EXPECT_EQ(f->TrackV2->text(), U(c.v2Track)) << c.name;
    }
}

TEST_F(SchemesTest, ImportFillsEveryV2Field)
{
    SetOptions(false, true, false);
    f->ImportCB->setEditText(
        U("$TITLE|$ARTIST|$ALBUM|$YEAR|$TRACK|$GENRE|$COMMENT|$COMPOSER|"
          "$ORIGARTIST|$COPYRIGHT|$URL|$ENCODEDBY"));
    // The doubled blank in the comment and the doubled underscore at the end show that collapsing
    // reaches these fields too; the extension is taken off before the last piece is cut.
    f->ImportV2FromFileName(U("t|a|al|1999|7|g|c  c|co|oa|cr|u|e__e.mp3"));
    EXPECT_EQ(f->TitleV2->text(), U("t"));
    EXPECT_EQ(f->ArtistV2->text(), U("a"));
    EXPECT_EQ(f->AlbumV2->text(), U("al"));
    EXPECT_EQ(f->YearV2->currentText(), U("1999"));
    EXPECT_EQ(f->TrackV2->text(), U("7"));
    EXPECT_EQ(f->GenreV2->currentText(), U("g"));
    EXPECT_EQ(f->CommentV2->toPlainText(), U("c c"));
    EXPECT_EQ(f->ComposerV2->text(), U("co"));
    EXPECT_EQ(f->OrgArtistV2->text(), U("oa"));
    EXPECT_EQ(f->CopyrightV2->text(), U("cr"));
    EXPECT_EQ(f->URLV2->text(), U("u"));
    EXPECT_EQ(f->EncodedByV2->text(), U("e_e"));

    // Into the ID3v1 panel the ID3v2-only macros have no field, yet still
    // take their pieces of the name.
    f->ImportV1FromFileName(U("t|a|al|1999|7|g|c|co|oa|cr|u|e.mp3"));
    EXPECT_EQ(f->Title->text(), U("t"));
    EXPECT_EQ(f->Artist->text(), U("a"));
    EXPECT_EQ(f->Album->text(), U("al"));
    EXPECT_EQ(f->Year->currentText(), U("1999"));
    EXPECT_EQ(f->Track->text(), U("7"));
    // In the scheme $COMMENT follows $GENRE, so a "c" here shows that the genre's "g" was used up
    // and not passed on to the next field.
    EXPECT_EQ(f->Comment->text(), U("c"));
}

TEST_F(SchemesTest, ImportFiltersCleanTheValuesAfterCapitalising)
{
    // The two entries turn an underscore into a blank and a 1 into a 2. They do nothing until the
    // ImpFilters switch is on, and they stay in the list when it is turned off again.
    FiltersForm->ImportFilterBox->addItems({U("_ ->  "), U("1 -> 2")});
    FiltersForm->ImpFilters->setChecked(true);
    f->ImportCB->setEditText(U("$TITLE"));
    // "_" breaks words for the capitalisation, which runs before the filter.
    f->ImportV1FromFileName(U("red_river_band.mp3"));
    EXPECT_EQ(f->Title->text(), U("Red River Band"));

    // The tracks are never filtered; the other fields are.
    f->ImportCB->setEditText(U("$TRACK-$TITLE"));
    // The name gives "1" and "a1". The title is capitalised to "A1" and then filtered to "A2"; the
    // same filter would have made the track 2.
    f->ImportV1FromFileName(U("1-a1"));
    EXPECT_EQ(f->Track->text(), U("1"));
    EXPECT_EQ(f->Title->text(), U("A2"));
    f->ImportV2FromFileName(U("1-a1"));
    EXPECT_EQ(f->TrackV2->text(), U("1"));
    EXPECT_EQ(f->TitleV2->text(), U("A2"));

    FiltersForm->ImpFilters->setChecked(false);
    f->ImportV2FromFileName(U("1-a_1"));
    EXPECT_EQ(f->TitleV2->text(), U("A_1"));
}

TEST_F(SchemesTest, UseImportGreysTheImportScheme)
{
    // The expected colours come from the application's palette, so the test holds under whatever
    // colours the desktop sets. The greyed box takes the window colour as its background, and
    // enabling it must bring the normal one back.
    const QPalette standard = QApplication::palette();
    f->UseImport->setChecked(false);
    EXPECT_FALSE(f->ImportCB->isEnabled());
    EXPECT_EQ(f->ImportCB->palette().color(QPalette::Base), standard.color(QPalette::Active, QPalette::Window));
    f->UseImport->setChecked(true);
    EXPECT_TRUE(f->ImportCB->isEnabled());
    EXPECT_EQ(f->ImportCB->palette().color(QPalette::Base), standard.color(QPalette::Active, QPalette::Base));
}

}  // namespace
