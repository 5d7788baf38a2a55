// The rename and import schemes: building a file name from the panels, and
// filling a panel from a file name, with the text steps both share.
#include "Main.h"

#include "Dialogs.h"
#include "EditLimit.h"
#include "Filters.h"
#include "SysUtils.h"
#include "TextRoutines.h"

#include "ID3_Tag.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStringList>

#include <functional>

namespace {

const QString UnknownValue = QStringLiteral("Unknown");
const QString FilterArrow = QStringLiteral(" -> ");

// The macros in the order the import scheme's parser tries them;
// "$ENCODEDBY" is the longest, so an unknown macro leaves its ten characters
// as the macro.
const char* const SchemeMacros[] = {"$ARTIST", "$ALBUM",    "$TITLE",      "$TRACK",     "$COMMENT", "$YEAR",
                                    "$GENRE",  "$COMPOSER", "$ORIGARTIST", "$COPYRIGHT", "$URL",     "$ENCODEDBY"};

bool IsSchemeMacro(const QString& macro)
{
    for (const char* known : SchemeMacros) {
        if (macro == QLatin1String(known))
            return true;
    }
    return false;
}

// The colours of the enabled and the greyed import scheme box: a text
// field's background, and the surface of the window around it, as the
// filters window greys its lists.
QColor WindowColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor InactiveBorderColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

// One macro and the panel field it reads or fills.
struct FieldAccess {
    const char* macro;
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

std::function<QString()> Getter(QLineEdit* edit)
{
    return [edit] { return edit->text(); };
}
std::function<QString()> Getter(QComboBox* box)
{
    return [box] { return box->currentText(); };
}
std::function<QString()> Getter(QPlainTextEdit* memo)
{
    return [memo] { return memo->toPlainText(); };
}
std::function<void(const QString&)> Setter(QLineEdit* edit)
{
    return [edit](const QString& text) { edit->setText(text); };
}
std::function<void(const QString&)> Setter(QComboBox* box)
{
    return [box](const QString& text) { box->setEditText(text); };
}
std::function<void(const QString&)> Setter(QPlainTextEdit* memo)
{
    return [memo](const QString& text) { memo->setPlainText(text); };
}

}  // namespace

QString TMainForm::FirstNonBlank(const QString& First, const QString& Second, const QString& Default)
{
    if (!Trim(First).isEmpty())
        return First;
    if (!Trim(Second).isEmpty())
        return Second;
    return Default;
}

void TMainForm::ReplaceMacro(QString& Text, const QString& Macro, const QString& V1Value, const QString& V2Value)
{
    const bool v1 = ID3v1CB->isChecked();
    const bool v2 = ID3v2CB->isChecked();
    QString value;
    if (v1 && v2)
        value = FirstNonBlank(V2Value, V1Value, UnknownValue);
    else if (v2)
        value = FirstNonBlank(V2Value, QString(), UnknownValue);
    else if (v1)
        value = FirstNonBlank(V1Value, QString(), UnknownValue);
    else
        return;
    ReplaceAll(Text, Macro, value);
}

QString TMainForm::ExpandRenameScheme()
{
    const unsigned char genre = GetV1GenreIndex();
    const QString v1Genre = genre < GenreCount ? ToAnsiString(GenreTable[genre]) : QString();

    // The order matters: a value put in by an earlier macro that names a
    // later one is expanded by that later one.
    const struct {
        const char* macro;
        QString v1;
        QString v2;
    } macros[] = {
        {"$TITLE", Title->text(), TitleV2->text()},
        {"$ARTIST", Artist->text(), ArtistV2->text()},
        {"$ALBUM", Album->text(), AlbumV2->text()},
        {"$COMMENT", Comment->text(), CommentV2->toPlainText()},
        {"$YEAR", Year->currentText(), YearV2->currentText()},
        // A track names its number only: "1/3" gives "1", the total stays in the tag.
        {"$TRACK", TrackNumberPart(Track->text()), TrackNumberPart(TrackV2->text())},
        {"$COMPOSER", QString(), ComposerV2->text()},
        {"$ORIGARTIST", QString(), OrgArtistV2->text()},
        {"$COPYRIGHT", QString(), CopyrightV2->text()},
        {"$URL", QString(), URLV2->text()},
        {"$ENCODEDBY", QString(), EncodedByV2->text()},
        {"$GENRE", v1Genre, GenreV2->currentText()},
    };
    QString text = RenScheme->currentText();
    for (const auto& m : macros)
        ReplaceMacro(text, QString::fromLatin1(m.macro), m.v1, m.v2);
    return text;
}

QString TMainForm::ApplyCharFilters(const QStringList& Filters, const QString& Text)
{
    QStringList text = VisibleCharacters(Text);
    for (const QString& entry : Filters) {
        if (!entry.contains(FilterArrow))
            continue;
        const QStringList chars = VisibleCharacters(entry);
        const QString& source = chars.first();
        const QString replacement = chars.size() >= 6 ? chars[5] : QString();
        for (QString& c : text) {
            if (c == source)
                c = replacement;
        }
    }
    return text.join(QString());
}

QString TMainForm::CollapseRepeats(const QString& Text)
{
    const QString twoSpaces = QStringLiteral("  ");
    const QString twoUnderscores = QStringLiteral("__");
    QString text = Text;
    while (text.contains(twoSpaces) || text.contains(twoUnderscores)) {
        ReplaceAll(text, twoSpaces, QStringLiteral(" "));
        ReplaceAll(text, twoUnderscores, QStringLiteral("_"));
    }
    return text;
}

namespace {

// Where the extension's dot is, or -1: one to four characters after the last
// dot make an extension.
qsizetype ExtensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return -1;
    return VisibleCharacters(name.mid(dot + 1)).size() <= 4 ? dot : -1;
}

}  // namespace

QString TMainForm::StripExtension(const QString& FileName)
{
    const qsizetype dot = ExtensionDot(FileName);
    return dot < 0 ? FileName : FileName.left(dot);
}

QString TMainForm::GetExtension(const QString& FileName)
{
    const qsizetype dot = ExtensionDot(FileName);
    return dot < 0 ? QString() : FileName.mid(dot);
}

void TMainForm::HelpBtnClick(QObject* /*Sender*/)
{
    MessageBoxA(nullptr,
                QStringLiteral("Available Macros (All tags):\n$TITLE\t$TRACK\t$YEAR\n$ALBUM\t$ARTIST\t"
                               "$GENRE\n\t$COMMENT\n\nID3v2 Only:\n$COMPOSER\t$ORIGARTIST\n"
                               "$COPYRIGHT\t$URL\n$ENCODEDBY"),
                QStringLiteral("Macros"), MB_OK);
}

int TMainForm::NextSchemeMacro(const QString& Scheme, QString& Macro, QString& Prefix, QString& Separator,
                               bool WantSeparator)
{
    Macro.clear();
    Prefix.clear();
    Separator.clear();
    const qsizetype dollar = Scheme.indexOf(QLatin1Char('$'));
    if (dollar < 0) {
        Prefix = Scheme;
        return 0;
    }
    for (const char* tried : SchemeMacros) {
        const QString candidate = QString::fromLatin1(tried);
        Macro = Scheme.mid(dollar, candidate.size());
        if (Macro == candidate) {
            Prefix = Scheme.left(dollar);
            if (WantSeparator) {
                QString innerMacro, innerSeparator;
                NextSchemeMacro(Scheme.mid(dollar + Macro.size()), innerMacro, Separator, innerSeparator, false);
            }
            return static_cast<int>(dollar + 1);
        }
    }
    Prefix = Scheme;
    return static_cast<int>(dollar + 1);
}

QString TMainForm::ExtractMacroValue(QString& Name, const QString& Prefix, const QString& Separator)
{
    qsizetype start = 0;  // where the value begins in Name
    if (!Prefix.isEmpty()) {
        const qsizetype at = Name.indexOf(Prefix);
        if (at < 0)
            return QString();
        start = at + Prefix.size();
    }
    const QString rest = Name.mid(start);
    const qsizetype end = Separator.isEmpty() ? -1 : rest.indexOf(Separator);
    QString value;
    if (end < 0) {
        value = rest;
        Name.clear();
    } else {
        // The name goes on from the separator, which is the next macro's prefix.
        value = rest.left(end);
        Name = Name.mid(start + end);
    }
    if (CapitalizeFirst->isChecked() && !LowercaseAll->isChecked())
        CapitalizeWords(value);
    return value;
}

void TMainForm::CapitalizeWords(QString& Text)
{
    if (Text.isEmpty())
        return;
    static const QString wordBreaks = QStringLiteral(" .(-_\"");
    Text[0] = UpCase(Text[0]);
    for (qsizetype i = 0; i + 1 < Text.size(); ++i) {
        if (wordBreaks.contains(Text[i]))
            Text[i + 1] = UpCase(Text[i + 1]);
    }
}

namespace {

// Reads the import scheme against the name, filling the fields of the table.
// A known macro without a field in this panel (the ID3v2-only ones for the
// ID3v1 panel) still takes its piece of the name, or the next macro would
// find its prefix inside that piece: "$ARTIST - $GENRE - $TITLE" would give
// 'Rock - Song' as the title of 'Band - Rock - Song'. An unknown macro reads
// nothing.
void ImportFields(TMainForm& form, const QString& fileName, const QVector<FieldAccess>& fields)
{
    QString scheme = form.ImportCB->currentText();
    QString name = form.StripExtension(fileName);
    if (form.LowercaseAll->isChecked())
        name = AnsiLowerCase(name);
    QString macro, prefix, separator;
    for (;;) {
        const int at = form.NextSchemeMacro(scheme, macro, prefix, separator, true);
        if (at == 0 || name.isEmpty())
            break;
        const FieldAccess* target = nullptr;
        for (const FieldAccess& field : fields) {
            if (macro == QLatin1String(field.macro))
                target = &field;
        }
        if (target != nullptr)
            target->set(form.ExtractMacroValue(name, prefix, separator));
        else if (IsSchemeMacro(macro))
            form.ExtractMacroValue(name, prefix, separator);
        scheme = scheme.mid(at - 1 + macro.size());
    }
}

// The import filters when their window has them switched on, else none.
QStringList ImportFilterList()
{
    QStringList entries;
    if (FiltersForm == nullptr || !FiltersForm->ImpFilters->isChecked())
        return entries;
    for (int i = 0; i < FiltersForm->ImportFilterBox->count(); ++i)
        entries << FiltersForm->ImportFilterBox->item(i)->text();
    return entries;
}

}  // namespace

void TMainForm::ImportV1FromFileName(const QString& FileName)
{
    const FieldAccess title{"$TITLE", Getter(Title), Setter(Title)};
    const FieldAccess artist{"$ARTIST", Getter(Artist), Setter(Artist)};
    const FieldAccess album{"$ALBUM", Getter(Album), Setter(Album)};
    const FieldAccess year{"$YEAR", Getter(Year), Setter(Year)};
    const FieldAccess track{"$TRACK", Getter(Track), Setter(Track)};
    const FieldAccess comment{"$COMMENT", Getter(Comment), Setter(Comment)};
    ImportFields(*this, FileName, {title, artist, album, year, track, comment});

    // The ID3v1 track is one byte: anything that is no number is dropped here
    // rather than written as 0.
    const QString trackText = Trim(Track->text());
    if (!trackText.isEmpty() && StrToIntDef(trackText, -1) == -1)
        Track->clear();

    const QStringList filters = ImportFilterList();
    if (!filters.isEmpty()) {
        for (const FieldAccess& field : {title, artist, album, year, comment})
            field.set(ApplyCharFilters(filters, field.get()));
    }
    if (CollapseRepeatedImport->isChecked()) {
        for (const FieldAccess& field : {title, artist, album, comment})
            field.set(CollapseRepeats(field.get()));
    }
}

void TMainForm::ImportV2FromFileName(const QString& FileName)
{
    const QVector<FieldAccess> fields = {
        {"$TITLE", Getter(TitleV2), Setter(TitleV2)},
        {"$ARTIST", Getter(ArtistV2), Setter(ArtistV2)},
        {"$ALBUM", Getter(AlbumV2), Setter(AlbumV2)},
        {"$YEAR", Getter(YearV2), Setter(YearV2)},
        {"$TRACK", Getter(TrackV2), Setter(TrackV2)},
        {"$GENRE", Getter(GenreV2), Setter(GenreV2)},
        {"$COMMENT", Getter(CommentV2), Setter(CommentV2)},
        {"$COMPOSER", Getter(ComposerV2), Setter(ComposerV2)},
        {"$ORIGARTIST", Getter(OrgArtistV2), Setter(OrgArtistV2)},
        {"$COPYRIGHT", Getter(CopyrightV2), Setter(CopyrightV2)},
        {"$URL", Getter(URLV2), Setter(URLV2)},
        {"$ENCODEDBY", Getter(EncodedByV2), Setter(EncodedByV2)},
    };
    ImportFields(*this, FileName, fields);

    const QStringList filters = ImportFilterList();
    if (!filters.isEmpty()) {
        for (const FieldAccess& field : fields) {
            if (qstrcmp(field.macro, "$TRACK") != 0)
                field.set(ApplyCharFilters(filters, field.get()));
        }
    }
    if (CollapseRepeatedImport->isChecked()) {
        for (const FieldAccess& field : fields)
            field.set(CollapseRepeats(field.get()));
    }
}

void TMainForm::UseImportClick(QObject* /*Sender*/)
{
    const bool on = UseImport->isChecked();
    ImportCB->setEnabled(on);
    QPalette palette = ImportCB->palette();
    palette.setColor(QPalette::Base, on ? WindowColour() : InactiveBorderColour());
    ImportCB->setPalette(palette);
}
