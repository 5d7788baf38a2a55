#include "TextRoutines.h"

QString ToAnsiString(const char* text)
{
    return text ? QString::fromLatin1(text) : QString();
}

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
    result += QStringView(text).mid(from);
    return result;
}

void ReplaceAll(QString& text, const QString& pattern, const QString& replacement)
{
    text = StringReplaceAll(text, pattern, replacement);
}

void ReplaceChar(QString& text, QChar oldChar, QChar newChar)
{
    ReplaceAll(text, QString(oldChar), newChar.isNull() ? QString() : QString(newChar));
}
