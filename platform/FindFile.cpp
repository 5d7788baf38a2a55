#include "FindFile.h"

#include "SysUtils.h"

#include "PathText.h"

#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <vector>

struct TSearchState {
    std::vector<TSearchRec> Entries;
    size_t Next = 0;
};

namespace {

// '*' and '?' over case-folded names; iterative, so a long name with many
// stars cannot blow up. With foldAscii the name is ASCII and folded here,
// letter by letter, rather than as a new string.
bool Glob(const QString& name, const QString& mask, bool foldAscii)
{
    qsizetype n = 0;
    qsizetype m = 0;
    qsizetype starM = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        QChar c = name[n];
        if (foldAscii && c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(static_cast<char16_t>(c.unicode() + ('a' - 'A')));
        if (m < mask.size() && (mask[m] == QLatin1Char('?') || mask[m] == c)) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

// Nearly every name is ASCII: its upper-case and case-folded forms change
// the letters A to Z alone, which a loop does at a small part of the cost of
// the general conversions.
bool IsAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString AsciiShifted(const QString& text, char16_t first, char16_t last, int shift)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= first && c.unicode() <= last)
            c = QChar(static_cast<char16_t>(c.unicode() + shift));
    }
    return out;
}

QString UpperOf(const QString& text)
{
    return IsAscii(text) ? AsciiShifted(text, u'a', u'z', 'A' - 'a') : text.toUpper();
}

// A name's place in the NTFS order: letter case folded first, the name
// itself only between names that fold alike. The folded form is made once
// per entry, not once per comparison.
bool InNtfsOrder(const QString& keyA, const QString& nameA, const QString& keyB, const QString& nameB)
{
    const int folded = keyA.compare(keyB);
    return folded != 0 ? folded < 0 : nameA < nameB;
}

struct Listed {
    QString Key;
    TSearchRec Entry;
};

bool NtfsOrder(const Listed& a, const Listed& b)
{
    return InNtfsOrder(a.Key, a.Entry.Name, b.Key, b.Entry.Name);
}

// A bare name in the same order, for the folder listing of a scan.
struct Named {
    QString Key;
    QString Name;
};

QStringList InSearchOrder(std::vector<Named>& names)
{
    std::sort(names.begin(), names.end(),
              [](const Named& a, const Named& b) { return InNtfsOrder(a.Key, a.Name, b.Key, b.Name); });
    QStringList out;
    out.reserve(static_cast<qsizetype>(names.size()));
    for (Named& n : names)
        out << std::move(n.Name);
    return out;
}

// A mask of one or more ';'-separated parts, case-folded once for a whole
// listing.
class MaskParts {
public:
    explicit MaskParts(const QString& mask)
    {
        for (const QString& part : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString folded = part.trimmed().toCaseFolded();
            // The old DOS rule: "*.*" means every name, also those without a dot.
            if (folded == QLatin1String("*.*"))
                all_ = true;
            parts_ << folded;
        }
    }
    bool Matches(const QString& name) const
    {
        if (all_)
            return true;
        const bool ascii = IsAscii(name);
        const QString folded = ascii ? name : name.toCaseFolded();
        for (const QString& part : parts_) {
            if (Glob(folded, part, ascii))
                return true;
        }
        return false;
    }

private:
    QStringList parts_;
    bool all_ = false;
};

// An entry's name as the program holds names: a name of ASCII bytes alone
// (nearly every one) is its bytes, without the check for bytes that are
// not UTF-8 that any other name needs.
QString NameFromBytes(const char* bytes)
{
    size_t n = 0;
    for (; bytes[n] != '\0'; ++n) {
        if (static_cast<unsigned char>(bytes[n]) >= 0x80)
            return PathFromBytes(bytes);
    }
    return QString::fromLatin1(bytes, static_cast<qsizetype>(n));
}

void Fill(TSearchRec& F)
{
    const TSearchRec& entry = F.FindHandle->Entries[F.FindHandle->Next++];
    F.Time = entry.Time;
    F.Size = entry.Size;
    F.Attr = entry.Attr;
    F.Name = entry.Name;
}

}  // namespace

bool MatchesMask(const QString& Name, const QString& Mask)
{
    return MaskParts(Mask).Matches(Name);
}

int FindFirst(const QString& Path, int Attr, TSearchRec& F)
{
    FindClose(F);
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : Path.left(slash + 1);
    const QString mask = Path.mid(slash + 1);
    const QByteArray native = PathBytes(folder.isEmpty() ? QStringLiteral(".") : folder);

    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return errno != 0 ? errno : ENOENT;
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    const MaskParts matcher(mask);
    std::vector<Listed> listed;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = NameFromBytes(entry->d_name);
        if (!matcher.Matches(name))
            continue;
        // One look at the entry gives its attributes, time and size alike;
        // asked relative to the open folder, the folder's own path is not
        // walked again for each entry.
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0)
            continue;  // gone since the listing
        TSearchRec found;
        found.Name = name;
        // The bare name gives the hidden attribute as the full path would.
        found.Attr = FileAttrOf(name, st);
        if ((found.Attr & F.ExcludeAttr) != 0)
            continue;  // not asked for
        found.Time = FileAgeOf(st);
        if (!(found.Attr & faDirectory))
            found.Size = st.st_size;
        listed.push_back({UpperOf(name), std::move(found)});
    }
    ::closedir(dir);
    if (listed.empty())
        return ENOENT;
    std::sort(listed.begin(), listed.end(), NtfsOrder);
    auto state = std::make_shared<TSearchState>();
    state->Entries.reserve(listed.size());
    for (Listed& l : listed)
        state->Entries.push_back(std::move(l.Entry));
    F.FindHandle = state;
    Fill(F);
    return 0;
}

TFolderListing ListFolder(const QString& Folder, const QString& Mask)
{
    TFolderListing listing;
    DIR* dir = ::opendir(PathBytes(Folder.isEmpty() ? QStringLiteral(".") : Folder).constData());
    if (!dir)
        return listing;
    const MaskParts matcher(Mask);
    std::vector<Named> files;
    std::vector<Named> folders;
    while (const dirent* entry = ::readdir(dir)) {
        const bool dotted = entry->d_name[0] == '.';
        if (dotted && (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0')))
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0)
                continue;  // a dangling link, or gone since the listing
            folder = S_ISDIR(st.st_mode);
        }
        if (folder && dotted)
            continue;  // hidden: not entered
        const QString name = NameFromBytes(entry->d_name);
        if (folder)
            folders.push_back({UpperOf(name), name});
        else if (matcher.Matches(name))
            files.push_back({UpperOf(name), name});
    }
    ::closedir(dir);
    listing.Files = InSearchOrder(files);
    listing.Folders = InSearchOrder(folders);
    return listing;
}

int FindNext(TSearchRec& F)
{
    if (!F.FindHandle || F.FindHandle->Next >= F.FindHandle->Entries.size())
        return ENOENT;
    Fill(F);
    return 0;
}

void FindClose(TSearchRec& F)
{
    F.FindHandle.reset();
}
