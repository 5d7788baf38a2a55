/*
 * Converts text between QString and the bytes that tags hold, and does the replacing and track
 * number steps on it. ID3v1-style text passes through TextCodec as Latin-1, while ID3v2 panel text
 * travels as UTF-8. ReplaceChar and ReplaceAll both end in StringReplaceAll, which matches by
 * case. No state is kept between calls.
 */
#include "TextRoutines.h"

#include "EditLimit.h"
#include "TextCodec.h"

#include <cstdlib>
#include <memory>
#include <string>

QString ToAnsiString(const char* text)
{
    return text ? QString::fromStdString(TextCodec::Latin1ToUtf8(text)) : QString();
}

QByteArray ToLatin1Bytes(const QString& text)
{
    // One "?" for a whole character the user sees (an emoji, a letter with a
    // mark that has no composed form), not one for each of its parts.
    QString held;
    for (const QString& piece : VisibleCharacters(text)) {
        const QString character = piece.normalized(QString::NormalizationForm_C);
        // An "e" followed by a combining acute composes to the single unit 0xE9 and fits; an emoji
        // outside the 16-bit range takes two units and fails the size test.
        const bool fits = character.size() == 1 && character.at(0).unicode() <= 0xFF;
        held += fits ? character : QStringLiteral("?");
    }
    return QByteArray::fromStdString(TextCodec::Utf8ToLatin1(held.toStdString()));
}

QString V2FullText(const ID3_Tag& tag, ID3_Tag::PanelField field)
{
    // The array returned by the tag is owned here and freed with delete[] on return, after the
    // text is copied.
    const std::unique_ptr<char[]> text(tag.GetV2FullText(field));
    return QString::fromUtf8(text.get());
}

void SetV2FullText(ID3_Tag& tag, ID3_Tag::PanelField field, const QString& text)
{
    tag.SetV2FullText(field, text.toUtf8().constData());
}

long LeadingDecimal(const QString& text)
{
    // Text with no leading number gives 0, the same as "0"; "12/15" gives 12.
    return std::strtol(text.toUtf8().constData(), nullptr, 10);
}

// dest needs room for width + 1 bytes. A field that fills its width needs no terminator of its
// own.
char* CopyFixedField(char* dest, const char* field, int width)
{
    dest[0] = '\0';
    if (!field)
        return dest;
    int i = 0;
    while (i < width && field[i] != '\0') {
        dest[i] = field[i];
        ++i;
    }
    dest[i] = '\0';
    return dest;
}

bool ReplaceFirst(QString& text, const QString& pattern, const QString& replacement)
{
    if (pattern.isEmpty() || text.isEmpty())
        return false;
    const qsizetype p = text.indexOf(pattern, 0, Qt::CaseSensitive);
    if (p < 0)
        return false;
    text = text.left(p) + replacement + text.mid(p + pattern.size());
    return true;
}

QString StringReplaceAll(const QString& text, const QString& pattern, const QString& replacement)
{
    // An empty pattern would match without moving from forward, so the loop would never end.
    if (pattern.isEmpty())
        return text;
    // Walk the given text only, so whatever a replacement brings in is never
    // searched and the walk ends after as many steps as there are matches.
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = text.indexOf(pattern, from, Qt::CaseSensitive);
        if (p < 0)
            break;
        result += QStringView(text).mid(from, p - from);
        result += replacement;
        from = p + pattern.size();
    }
    // Three spaces with two replaced by one leave two, which is why CollapseRepeats calls again
    // until none remain.
    result += QStringView(text).mid(from);
    return result;
}

void ReplaceAll(QString& text, const QString& pattern, const QString& replacement)
{
    text = StringReplaceAll(text, pattern, replacement);
}

void ReplaceChar(QString& text, QChar oldChar, QChar newChar)
{
    // A null newChar deletes each oldChar.
    ReplaceAll(text, QString(oldChar), newChar.isNull() ? QString() : QString(newChar));
}

namespace {

bool IsTrackBlank(QChar c)
{
    return c.unicode() <= 32;
}

}  // namespace

QString TrackNumberPart(const QString& track)
{
    const qsizetype slash = track.indexOf(QLatin1Char('/'));
    const QString number = slash < 0 ? track : track.left(slash);
    qsizetype first = 0;
    qsizetype last = number.size();
    while (first < last && IsTrackBlank(number.at(first)))
        ++first;
    while (last > first && IsTrackBlank(number.at(last - 1)))
        --last;
    return number.mid(first, last - first);
}

QString PaddedTrack(const QString& track)
{
    const qsizetype slash = track.indexOf(QLatin1Char('/'));
    const qsizetype length = slash < 0 ? track.size() : slash;
    // "3/12" becomes "03/12"; "0", "12" and " 3" stay as they are, since blanks count towards the
    // length.
    if (length == 1 && track.at(0) >= QLatin1Char('1') && track.at(0) <= QLatin1Char('9'))
        return QLatin1Char('0') + track;
    return track;
}
