#include "SysUtils.h"

#include "FileIO.h"
#include "PathText.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

#include <dirent.h>
#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

bool StatPath(const QString& path, struct stat& st)
{
    const QByteArray native = PathBytes(path);
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0;
}

// The name part of a path, for the hidden test.
QString NameOf(const QString& path)
{
    QString p = path;
    // Without this, "/music/.cache/" would give an empty name and the folder would not count as
    // hidden. The size test keeps "/" from being chopped to nothing.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

bool SameFolder(const QString& a, const QString& b)
{
    // Compares absolute path text without resolving symbolic links, so one folder reached by two
    // routes counts as two and RenameFile then returns false.
    return QFileInfo(a).absolutePath() == QFileInfo(b).absolutePath();
}

}  // namespace

bool FileExists(const QString& path)
{
    struct stat st;
    return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const QString& path)
{
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

namespace {

// The folder holds an entry of exactly this name (bytes compared).
bool HasExactEntry(const QString& path)
{
    const QByteArray folder = PathBytes(QFileInfo(path).path());
    const QByteArray name = PathBytes(NameOf(path));
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// A rename where the file system offers neither the no-replace rename nor
// hard links (exFAT and FAT through FUSE): the target is looked up first and
// a plain rename made only when nothing is there.
bool CheckedRename(const QByteArray& from, const QByteArray& to)
{
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

bool NoReplaceRename(const QByteArray& from, const QByteArray& to)
{
    if (crt::RenameNoReplace(from.constData(), to.constData()) == 0)
        return true;
    // EINVAL or ENOSYS from the no-replace rename, then EPERM (or EMLINK,
    // EOPNOTSUPP) from the hard link tried in its place.
    if (errno == EPERM || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EMLINK)
        return CheckedRename(from, to);
    return false;
}

// A change of letter case alone, on a file system that ignores case: a
// plain rename there may find the target to be the source and do nothing,
// so the file goes through a free temporary name of the same folder.
bool CaseOnlyRename(const QString& oldName, const QByteArray& from, const QByteArray& to)
{
    const QByteArray folder = PathBytes(QFileInfo(oldName).path()) + '/';
    for (int n = 1; n < 100; ++n) {
        const QByteArray temp = folder + ".quillin-rename-" + QByteArray::number(n) + ".tmp";
        if (!NoReplaceRename(from, temp)) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (NoReplaceRename(temp, to))
            return true;
        const int cause = errno;
        ::rename(temp.constData(), from.constData());
        errno = cause;
        return false;
    }
    errno = EEXIST;
    return false;
}

}  // namespace

bool SameEntryOtherCase(const QString& oldName, const QString& newName)
{
    // A file system that ignores case finds the new name although no entry
    // bears it; then the only entry it can have found is the source itself.
    // (Inode numbers do not tell: FUSE gives each spelling its own.)
    if (oldName == newName || !SameFolder(oldName, newName) ||
        NameOf(oldName).compare(NameOf(newName), Qt::CaseInsensitive) != 0)
        return false;
    struct stat st;
    return ::lstat(PathBytes(newName).constData(), &st) == 0 && !HasExactEntry(newName);
}

bool RenameFile(const QString& oldName, const QString& newName)
{
    const QByteArray from = PathBytes(oldName);
    const QByteArray to = PathBytes(newName);
    if (from.isEmpty() || to.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    if (SameEntryOtherCase(oldName, newName))
        return CaseOnlyRename(oldName, from, to);
    return NoReplaceRename(from, to);
}

bool EntryExists(const QString& path)
{
    struct stat st;
    const QByteArray native = PathBytes(path);
    return !native.isEmpty() && ::lstat(native.constData(), &st) == 0;
}

bool IsFileGone(const QString& path)
{
    struct stat st;
    const QByteArray native = PathBytes(path);
    if (native.isEmpty())
        return true;
    if (::stat(native.constData(), &st) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
}

bool FileIdentityOf(const QString& path, TFileIdentity& identity)
{
    std::uint64_t device, inode;
    if (!crt::FileIdentity(PathBytes(path).constData(), device, inode, false))
        return false;
    identity.Device = device;
    identity.Inode = inode;
    return true;
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int FileGetAttr(const QString& path)
{
    struct stat st;
    return StatPath(path, st) ? FileAttrOf(path, st) : -1;
}

int FileAttrOf(const QString& path, const struct stat& st)
{
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= faArchive;
    else
        attr |= faSysFile;
    if (!(st.st_mode & S_IWUSR))
        attr |= faReadOnly;
    if (NameOf(path).startsWith(QLatin1Char('.')) && NameOf(path) != QLatin1String(".") &&
        NameOf(path) != QLatin1String(".."))
        attr |= faHidden;
    return attr;
}

int FileAge(const QString& path)
{
    struct stat st;
    return StatPath(path, st) ? FileAgeOf(st) : -1;
}

int FileAgeOf(const struct stat& st)
{
    return S_ISDIR(st.st_mode) ? -1 : FileAgeAt(st.st_mtime);
}

namespace {

// FileAge's packing of a last-write time, seconds since the epoch.
int PackedLocalTime(int64_t epochSeconds)
{
    struct tm local;
    const time_t when = static_cast<time_t>(epochSeconds);
    if (!::localtime_r(&when, &local))
        return -1;
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return -1;
    const std::uint32_t date =
        static_cast<std::uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second has no DOS form
    const std::uint32_t time = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2));
    return static_cast<int>((date << 16) | time);
}

}  // namespace

int FileAgeAt(int64_t epochSeconds)
{
    // Files copied or written together share their time to the second; the
    // conversion to local time is made once for each such run.
    thread_local bool converted = false;
    thread_local int64_t lastSeconds = 0;
    thread_local int lastAge = -1;
    if (!converted || epochSeconds != lastSeconds) {
        lastAge = PackedLocalTime(epochSeconds);
        lastSeconds = epochSeconds;
        converted = true;
    }
    return lastAge;
}

TDateTime FileDateToDateTime(int fileDate)
{
    // The unsigned copy keeps the sign bit of dates from 2044 on out of the shifted year.
    const std::uint32_t packed = static_cast<std::uint32_t>(fileDate);
    const int date = static_cast<int>(packed >> 16);
    const int time = static_cast<int>(packed & 0xFFFF);
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const int hour = time >> 11;
    const int minute = (time >> 5) & 0x3F;
    const int second = (time & 0x1F) * 2;
    // Both -1 (month 15) and 0 (month 0, day 0) fail the date check.
    if (!d.isValid() || hour > 23 || minute > 59 || second > 59)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return QDateTime(d, QTime(hour, minute, second));
}

namespace {

// The locale's long time without its time-zone part: the class library's
// long time has hours, minutes and seconds and nothing more.
QString LongTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // A quoted t is literal text and stays. The quotes are copied too, since QLocale::toString
        // has to interpret them again.
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

}  // namespace

QString DateTimeToStr(const TDateTime& value)
{
    const QLocale locale = QLocale();
    QString text = locale.toString(value.date(), QLocale::ShortFormat);
    if (value.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(value.time(), LongTimeFormat(locale));
    return text;
}

QString GroupedNumber(qint64 value)
{
    // Grouping is switched on even for a locale (the C one) that leaves it
    // off by default; the minus sign is the plain one in every locale.
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString digits = locale.toString(value < 0 ? -value : value);
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// Folding to upper case affects order as well as equality: '_' (95) sorts after 'B' (66), and so
// after 'b' too. When one text is a prefix of the other, the shorter comes first.
int CompareText(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const qsizetype n = qMin(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char cx = static_cast<unsigned char>(x[i]);
        unsigned char cy = static_cast<unsigned char>(y[i]);
        if (cx >= 'a' && cx <= 'z')
            cx = static_cast<unsigned char>(cx - 32);
        if (cy >= 'a' && cy <= 'z')
            cy = static_cast<unsigned char>(cy - 32);
        if (cx != cy)
            return cx - cy;
    }
    return static_cast<int>(x.size() - y.size());
}

QString AnsiLowerCase(const QString& text)
{
    return QLocale().toLower(text);
}

int StrToIntDef(const QString& text, int fallback)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return fallback;
    long long value = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        int digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
            digit = c.toLower().unicode() - 'a' + 10;
        else
            return fallback;
        value = value * base + digit;
        if (value > static_cast<long long>(UINT_MAX))
            return fallback;
    }
    if (base == 10) {
        if (negative ? value > -static_cast<long long>(INT_MIN) : value > INT_MAX)
            return fallback;
        return static_cast<int>(negative ? -value : value);
    }
    // Hexadecimal fills all 32 bits, as "$FFFFFFFF" is -1.
    const int bits = static_cast<int>(static_cast<std::uint32_t>(value));
    return negative ? -bits : bits;
}

QString IntToStr(int value)
{
    return QString::number(value);
}

// Strips code units up to U+0020 only, so a no-break space stays. Text made up of blanks alone
// ends with first equal to last and gives an empty string.
QString Trim(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

// Does not consult the C locale, so bytes of multi-byte UTF-8 characters pass through unchanged.
char UpCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

QChar UpCase(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}
