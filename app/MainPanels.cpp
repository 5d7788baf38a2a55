// The two tag panels: their boxes, buttons and key filters, and the
// transfers between the panels and the tag object.
//
// The panels' controls are the only copy of the values being edited. ID3v2
// text reaches them decoded in full from its frame's encoding and leaves them
// whole (TextRoutines' V2FullText and SetV2FullText); the ID3v1 block is
// 8-bit, so only there does "?" stand for what ISO-8859-1 cannot hold.
#include "FileIO.h"
#include "Main.h"
#include "PathText.h"

#include "ID3_Tag.h"
#include "SysUtils.h"
#include "TextRoutines.h"

#include <QApplication>
#include <QPalette>

#include <QFile>

#include <memory>

namespace {

// The ID3v1 block's field widths, and the two digits of the track edit.
constexpr int V1TextWidth = ID3_Tag::V1TextWidth;
constexpr int V1YearWidth = ID3_Tag::V1YearWidth;
constexpr int V1TrackWidth = 2;

// How much of a frame the panel shows: long texts would only make the
// edits unusable, and the frame itself survives when the field is left alone.
constexpr int V2FieldLimit = 1024;
constexpr int V2CommentLimit = 2048;

const QColor GrayText(128, 128, 128);

bool IsTrimmable(QChar c)
{
    return c.unicode() <= 32;
}

// Only characters up to the blank go, as the class library's Trim does;
// anything above it is text.
QString TrimLow(const QString& text)
{
    int first = 0;
    int last = static_cast<int>(text.size());
    while (first < last && IsTrimmable(text.at(first)))
        ++first;
    while (last > first && IsTrimmable(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

void TrimEdit(QLineEdit* edit)
{
    const QString trimmed = TrimLow(edit->text());
    if (trimmed != edit->text())
        edit->setText(trimmed);
}

void TrimCombo(QComboBox* box)
{
    const QString trimmed = TrimLow(box->currentText());
    if (trimmed != box->currentText())
        box->setEditText(trimmed);
}

void ClipEdit(QLineEdit* edit, int width)
{
    if (edit->text().size() > width)
        edit->setText(edit->text().left(width));
}

void SetFontColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The number of a "(n)" reference (at most nine characters): spaces and
// tabs, a sign, digits up to the first other character; 0 when there are
// none. Other white space before the number ends it there.
int ReadReferenceNumber(const QString& number)
{
    qsizetype i = 0;
    while (i < number.size() && (number.at(i) == QLatin1Char(' ') || number.at(i) == QLatin1Char('\t')))
        ++i;
    const QString rest = number.mid(i);
    if (!rest.isEmpty() && rest.at(0).unicode() >= '\n' && rest.at(0).unicode() <= '\r')
        return 0;
    return static_cast<int>(LeadingDecimal(rest));
}

// The first `count` characters, never half of a pair of UTF-16 surrogates.
QString LeftCharacters(const QString& text, int count)
{
    if (text.size() <= count)
        return text;
    const int cut = count > 0 && text.at(count - 1).isHighSurrogate() ? count - 1 : count;
    return text.left(cut);
}

QString AsV1Text(const QString& text)
{
    return ToAnsiString(ToLatin1Bytes(text).constData());
}

}  // namespace

// ---------------------------------------------------------------- text helpers

QString TMainForm::TakeTagText(char* Text)
{
    std::unique_ptr<char[]> owned(Text);
    return ToAnsiString(Text);
}

// The memo's text with the line breaks the tag keeps: carriage return plus
// line feed, whatever the control uses inside.
QString TMainForm::CommentV2Text()
{
    QString text = CommentV2->toPlainText();
    ReplaceAll(text, QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

void TMainForm::SetCommentV2Text(const QString& Text)
{
    QString shown = Text;
    ReplaceAll(shown, QStringLiteral("\r\n"), QStringLiteral("\n"));
    CommentV2->setPlainText(shown);
}

QString TMainForm::V2FieldText(int Field)
{
    switch (Field) {
    case 0: return TitleV2->text();
    case 1: return ArtistV2->text();
    case 2: return AlbumV2->text();
    case 3: return YearV2->currentText();
    case 4: return CommentV2Text();
    case 5: return TrackV2->text();
    case 6: return GenreV2->currentText();
    case 7: return ComposerV2->text();
    case 8: return OrgArtistV2->text();
    case 9: return CopyrightV2->text();
    case 10: return URLV2->text();
    case 11: return EncodedByV2->text();
    default: return QString();
    }
}

void TMainForm::SetV2FieldText(int Field, const QString& Text)
{
    switch (Field) {
    case 0: TitleV2->setText(Text); break;
    case 1: ArtistV2->setText(Text); break;
    case 2: AlbumV2->setText(Text); break;
    case 3: YearV2->setEditText(Text); break;
    case 4: SetCommentV2Text(Text); break;
    case 5: TrackV2->setText(Text); break;
    case 6: GenreV2->setEditText(Text); break;
    case 7: ComposerV2->setText(Text); break;
    case 8: OrgArtistV2->setText(Text); break;
    case 9: CopyrightV2->setText(Text); break;
    case 10: URLV2->setText(Text); break;
    case 11: EncodedByV2->setText(Text); break;
    default: break;
    }
}

void TMainForm::RememberShownV2()
{
    for (int field = 0; field < V2FieldCount; ++field)
        V2Shown[field] = V2FieldText(field);
    V2ShownPath = PathFromBytes(TagFile->FileName);
    crt::FileIdentity(TagFile->FileName, V2ShownDevice, V2ShownInode);
    V2ShownValid = true;
}

bool TMainForm::V2ShownIsTagFile()
{
    if (!V2ShownValid)
        return false;
    if (V2ShownPath == PathFromBytes(TagFile->FileName))
        return true;
    // Renamed since it was read (rename with save does that): still the same file.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    return V2ShownInode != 0 && crt::FileIdentity(TagFile->FileName, device, inode) && device == V2ShownDevice &&
           inode == V2ShownInode;
}

bool TMainForm::V2FieldUntouched(int Field)
{
    return V2ShownValid && V2FieldText(Field) == V2Shown[Field] && V2ShownIsTagFile();
}

// ---------------------------------------------------------------- key filters

void TMainForm::TrackKeyPress(QObject* /*Sender*/, QChar& Key)
{
    const ushort code = Key.unicode();
    if (!((code >= '0' && code <= '9') || code == 13 || code == 8))
        Key = QChar(0);
}

void TMainForm::TrackV2KeyPress(QObject* /*Sender*/, QChar& Key)
{
    const ushort code = Key.unicode();
    if (!((code >= '/' && code <= '9') || code == 13 || code == 8))
        Key = QChar(0);
}

// ---------------------------------------------------------------- genres

unsigned char TMainForm::GetV1GenreIndex()
{
    if (Genre->currentIndex() <= 0)
        return NoGenre;
    return ID3_Tag::GenreIndex(ToLatin1Bytes(Genre->currentText()).constData());
}

void TMainForm::SelectV1Genre(unsigned char Number)
{
    if (Number >= GenreCount) {
        Genre->setCurrentIndex(0);
        return;
    }
    const QString name = ToAnsiString(GenreTable[Number]);
    for (int item = 0; item < Genre->count(); ++item) {
        if (Genre->itemText(item) == name) {
            Genre->setCurrentIndex(item);
            return;
        }
    }
}

int TMainForm::ParseGenreReference(QString& Text, int Length)
{
    const int length = qMin(Length, static_cast<int>(Text.size()));
    if (length < 1 || Text.at(0) != QLatin1Char('('))
        return NoGenre;
    QString number;
    int stop = 1;
    while (stop < length && Text.at(stop) != QLatin1Char(')') && number.size() < 9) {
        number += Text.at(stop);
        ++stop;
    }
    if (stop >= length)
        return NoGenre;
    Text = Text.mid(stop + 1);
    const int value = ReadReferenceNumber(number);
    if (value == 0 && number != QLatin1String("0"))
        return NoGenre;
    return value;
}

// ---------------------------------------------------------------- trimming and clipping

void TMainForm::TrimV1Panel()
{
    for (QLineEdit* edit : {Title, Artist, Album, Track, Comment})
        TrimEdit(edit);
    TrimCombo(Year);
}

void TMainForm::TrimV2Panel()
{
    for (QLineEdit* edit :
         {TitleV2, ArtistV2, AlbumV2, TrackV2, ComposerV2, OrgArtistV2, CopyrightV2, URLV2, EncodedByV2})
        TrimEdit(edit);
    TrimCombo(YearV2);
    TrimCombo(GenreV2);
    const QString comment = CommentV2Text();
    const QString trimmed = TrimLow(comment);
    if (trimmed != comment)
        SetCommentV2Text(trimmed);
}

void TMainForm::TrimPanels()
{
    TrimV1Panel();
    TrimV2Panel();
}

void TMainForm::ClipV1Panel()
{
    for (QLineEdit* edit : {Title, Artist, Album, Comment})
        ClipEdit(edit, V1TextWidth);
    ClipEdit(Track, V1TrackWidth);
    if (Year->currentText().size() > V1YearWidth)
        Year->setEditText(Year->currentText().left(V1YearWidth));
}

// ---------------------------------------------------------------- panels to the tag object

void TMainForm::V1PanelToTag()
{
    TagFile->SetV1Title(ToLatin1Bytes(Title->text()).constData());
    TagFile->SetV1Artist(ToLatin1Bytes(Artist->text()).constData());
    TagFile->SetV1Album(ToLatin1Bytes(Album->text()).constData());
    TagFile->SetV1Year(ToLatin1Bytes(Year->currentText()).constData());
    // The block's track byte holds 1 to 255; a larger number (an imported
    // "300") would wrap around to some other track, so it is left out. A
    // pasted "1/3" is track 1: the total has no place in the block.
    const int track = StrToIntDef(TrackNumberPart(Track->text()), 0);
    if (track > 0 && track <= 255)
        TagFile->SetV1Track(static_cast<std::uint8_t>(track));
    TagFile->SetV1Genre(GetV1GenreIndex());
    TagFile->SetV1Comment(ToLatin1Bytes(Comment->text()).constData());
}

void TMainForm::V2PanelToTag()
{
    // A field the user left as it was shown keeps its frame exactly as the
    // file has it: rewriting it would drop all values but the first, or lose
    // a comment's language and description, or a date's month and day.
    for (int field = 0; field < V2FieldCount; ++field) {
        if (V2FieldUntouched(field))
            continue;
        SetV2FullText(*TagFile, ID3_Tag::PanelFrames[field].Field, V2FieldText(field));
    }
}

// ---------------------------------------------------------------- clearing

void TMainForm::ClearV1Panel()
{
    for (QLineEdit* edit : {Title, Artist, Album, Comment, Track})
        edit->clear();
    Year->setEditText(QString());
    Genre->setCurrentIndex(-1);
    TagFile->ClearV1();
    hasID3v1Bmp->setPixmap(TagBitmaps[1]);
}

void TMainForm::ClearV2Panel()
{
    for (int field = 0; field < V2FieldCount; ++field)
        SetV2FieldText(field, QString());
    V2ShownValid = false;
    TagFile->ClearV2();
    hasID3v2Bmp->setPixmap(TagBitmaps[1]);
    for (QLabel* label : {v22Lbl, v23Lbl, v24Lbl})
        SetFontColour(label, GrayText);
}

void TMainForm::ClearPanels()
{
    ClearV1Panel();
    ClearV2Panel();
}

// ---------------------------------------------------------------- the tag object to the panels

void TMainForm::TagToV1Panel()
{
    Title->setText(TakeTagText(TagFile->GetV1Title()));
    Artist->setText(TakeTagText(TagFile->GetV1Artist()));
    Album->setText(TakeTagText(TagFile->GetV1Album()));
    Year->setEditText(TakeTagText(TagFile->GetV1Year()));
    Comment->setText(TakeTagText(TagFile->GetV1Comment()));

    const std::uint8_t genre = TagFile->GetV1Genre();
    if (genre >= GenreCount) {
        Genre->setCurrentIndex(-1);
        TagFile->SetV1Genre(NoGenre);
    } else {
        SelectV1Genre(genre);
    }

    QString track;
    if (TagFile->HasV1Track()) {
        const std::uint8_t number = TagFile->GetV1Track();
        track = QString::number(number);
        if (PadTrack->isChecked() && number < 10)
            track.prepend(QLatin1Char('0'));
    }
    // The edit holds two characters; a wider track byte shows its first two,
    // as the clipping at the end of a load would make it anyway.
    Track->setText(track);
    TrimV1Panel();
}

void TMainForm::TagToV2Panel()
{
    using Field = ID3_Tag::PanelField;
    const auto text = [this](Field field, int limit) { return LeftCharacters(V2FullText(*TagFile, field), limit); };
    TitleV2->setText(text(Field::Title, V2FieldLimit));
    ArtistV2->setText(text(Field::Artist, V2FieldLimit));
    AlbumV2->setText(text(Field::Album, V2FieldLimit));
    // The box holds four characters: the year of a version-4 recording time.
    YearV2->setEditText(text(Field::Year, V2FieldLimit));

    // Padding touches only the number in front of a total ("1/3" shows as
    // "01/3"); the frame itself keeps its text unless the field is edited.
    QString track = text(Field::Track, V2FieldLimit);
    if (PadTrack->isChecked())
        track = PaddedTrack(track);
    TrackV2->setText(track);

    QString comment = text(Field::Comment, V2CommentLimit);
    ReplaceAll(comment, QStringLiteral("\r\n"), QStringLiteral("\n"));
    ReplaceAll(comment, QStringLiteral("\n"), QStringLiteral("\r\n"));
    SetCommentV2Text(comment);

    ComposerV2->setText(text(Field::Composer, V2FieldLimit));
    OrgArtistV2->setText(text(Field::OrgArtist, V2FieldLimit));
    CopyrightV2->setText(text(Field::Copyright, V2FieldLimit));
    URLV2->setText(text(Field::Url, V2FieldLimit));
    EncodedByV2->setText(text(Field::EncodedBy, V2FieldLimit));

    QString genre = text(Field::Genre, V2FieldLimit);
    const int number = ParseGenreReference(genre, static_cast<int>(genre.size()));
    if (number >= 0 && number < GenreCount)
        genre = ToAnsiString(GenreTable[number]);
    GenreV2->setEditText(genre);

    // What the fields show now is what "unchanged" means on the next save,
    // read back from the controls so that their own limits count too.
    RememberShownV2();
}

// ---------------------------------------------------------------- copies between the panels

// The ID3v1 track is a number of two digits at most: "1/3" gives 1 (01 with
// PadTrack, as a load shows it). A track text that holds no such number
// ("/3", "x/3", "0", "150") leaves the ID3v1 track as it was, so that the
// next save does not clear a track the copy could not read; an empty one
// empties the field like every other empty field of the copy.
void TMainForm::CopyTrackToV1Panel()
{
    if (TrimLow(TrackV2->text()).isEmpty()) {
        Track->clear();
        return;
    }
    const QString number = TrackNumberPart(TrackV2->text());
    bool digits = !number.isEmpty();
    for (const QChar c : number)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int track = digits && number.size() <= 3 ? number.toInt() : 0;
    if (track < 1 || track > 99)
        return;
    QString shown = QString::number(track);
    if (PadTrack->isChecked())
        shown = PaddedTrack(shown);
    Track->setText(shown);
}

void TMainForm::v2tov1BtnClick(QObject* /*Sender*/)
{
    // The ID3v1 panel shows what its 8-bit block will hold.
    Title->setText(AsV1Text(TitleV2->text()));
    Artist->setText(AsV1Text(ArtistV2->text()));
    Album->setText(AsV1Text(AlbumV2->text()));
    Year->setEditText(AsV1Text(YearV2->currentText()));
    CopyTrackToV1Panel();

    const unsigned char genre = ID3_Tag::GenreIndex(ToLatin1Bytes(GenreV2->currentText()).constData());
    SelectV1Genre(genre);

    QString comment = CommentV2Text();
    ReplaceAll(comment, QStringLiteral("\r\n"), QStringLiteral(" "));
    ReplaceAll(comment, QStringLiteral("\n"), QStringLiteral(" "));
    Comment->setText(AsV1Text(comment));
    ClipV1Panel();
}

void TMainForm::v1tov2BtnClick(QObject* /*Sender*/)
{
    TitleV2->setText(Title->text());
    ArtistV2->setText(Artist->text());
    AlbumV2->setText(Album->text());
    YearV2->setEditText(Year->currentText());
    GenreV2->setEditText(Genre->currentIndex() < 0 ? QString() : Genre->currentText());
    TrackV2->setText(Track->text());
    SetCommentV2Text(Comment->text());
}

// ---------------------------------------------------------------- enabling the panels

void TMainForm::ID3v1CBClick(QObject* /*Sender*/)
{
    const bool on = ID3v1CB->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{Title, Artist, Album, Year, Track, Genre, Comment, TitleATA, ArtistATA,
                                         AlbumATA, YearATA, TrackATA, GenreATA, CommentATA})
        control->setEnabled(on);
}

void TMainForm::ID3v2CBClick(QObject* /*Sender*/)
{
    const bool on = ID3v2CB->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             TitleV2,        ArtistV2,    AlbumV2,        TrackV2,      ComposerV2,    OrgArtistV2,
             CopyrightV2,    URLV2,       EncodedByV2,    CommentV2,    YearV2,        GenreV2,
             TitleV2ATA,     ArtistV2ATA, AlbumV2ATA,     TrackV2ATA,   ComposerV2ATA, OrgArtistV2ATA,
             CopyrightV2ATA, URLV2ATA,    EncodedByV2ATA, CommentV2ATA, YearV2ATA,     GenreV2ATA})
        control->setEnabled(on);
}
