/*
 * Carries file-name bytes through QString without loss, and builds the path helpers on that.
 * Reading escapes each byte the UTF-8 check rejects; writing and display recognise those escapes
 * by their code range alone. The round trip therefore depends on the check refusing UTF-8-encoded
 * surrogates, which would otherwise pass for escapes.
 */
#include "PathText.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at s[0..n), 0 when none starts there.
int Utf8SequenceLength(const unsigned char* s, int n)
{
    const unsigned char c = s[0];
    int length;
    char32_t min;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n < length)
        return 0;
    // Keeps the lead byte's payload bits: E2 82 AC starts as 2 and ends as 0x20AC.
    char32_t code = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (s[i] & 0x3F);
    }
    // Refuses overlong forms such as E0 80 80, and surrogates such as ED A0 80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Bytes below 0x80 are valid alone, so escapes span only U+DC80 to U+DCFF.
bool IsEscape(char16_t c)
{
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF;
}

}  // namespace

QString PathFromBytes(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int n = int(bytes.size());
    QString path;
    path.reserve(n);
    int run = 0;  // start of the current run of valid UTF-8
    int i = 0;
    while (i < n) {
        const int length = Utf8SequenceLength(s + i, n - i);
        if (length > 0) {
            i += length;
            continue;
        }
        path += QString::fromUtf8(bytes.constData() + run, i - run);
        path += QChar(char16_t(EscapeBase + s[i]));
        // Skips one byte only, since a valid sequence may start at the next.
        run = ++i;
    }
    if (run == 0)
        return QString::fromUtf8(bytes);
    path += QString::fromUtf8(bytes.constData() + run, n - run);
    return path;
}

QString PathFromBytes(const char* bytes)
{
    return PathFromBytes(QByteArray(bytes ? bytes : "", bytes ? int(std::strlen(bytes)) : 0));
}

QByteArray PathBytes(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype run = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path.at(i).unicode();
        if (!IsEscape(c))
            continue;
        // Text before the escape is converted separately, because toUtf8 would replace a lone
        // surrogate.
        bytes += path.mid(run, i - run).toUtf8();
        bytes += char(c - EscapeBase);
        run = i + 1;
    }
    if (run == 0)
        return path.toUtf8();
    bytes += path.mid(run).toUtf8();
    return bytes;
}

QString PathShown(const QString& path)
{
    QString shown = path;
    for (QChar& c : shown)
        if (IsEscape(c.unicode()))
            c = QChar(0xFFFD);
    return shown;
}

// Works on the text without following links, unlike RealPath.
QString CleanAbsolutePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString RealPath(const QString& path)
{
    // With a null buffer realpath allocates the result, so it is freed below.
    char* real = ::realpath(PathBytes(path).constData(), nullptr);
    if (!real)
        return QString();
    const QString resolved = PathFromBytes(real);
    std::free(real);
    return resolved;
}
