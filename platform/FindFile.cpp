#include "FindFile.h"

#include "SysUtils.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

struct TSearchState {
    std::vector<TSearchRec> Entries;
    size_t Next = 0;
};

namespace {

// '*' and '?' over case-folded names; iterative, so a long name with many
// stars cannot blow up.
bool Glob(const QString& name, const QString& mask)
{
    qsizetype n = 0;
    qsizetype m = 0;
    qsizetype starM = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == QLatin1Char('?') || mask[m] == name[n])) {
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

bool NtfsOrder(const TSearchRec& a, const TSearchRec& b)
{
    const int folded = a.Name.toUpper().compare(b.Name.toUpper());
    if (folded != 0)
        return folded < 0;
    return a.Name < b.Name;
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
    const QString name = Name.toCaseFolded();
    for (const QString& part : Mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString mask = part.trimmed().toCaseFolded();
        // The old DOS rule: "*.*" means every name, also those without a dot.
        if (mask == QLatin1String("*.*") || Glob(name, mask))
            return true;
    }
    return false;
}

int FindFirst(const QString& Path, int Attr, TSearchRec& F)
{
    FindClose(F);
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : Path.left(slash + 1);
    const QString mask = Path.mid(slash + 1);
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);

    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return errno != 0 ? errno : ENOENT;
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    auto state = std::make_shared<TSearchState>();
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!MatchesMask(name, mask))
            continue;
        const QString full = folder + name;
        TSearchRec found;
        found.Name = name;
        found.Attr = FileGetAttr(full);
        if (found.Attr == -1 || (found.Attr & F.ExcludeAttr) != 0)
            continue;   // gone since the listing, or not asked for
        found.Time = FileAge(full);
        struct stat st;
        if (!(found.Attr & faDirectory) && ::stat(QFile::encodeName(full).constData(), &st) == 0)
            found.Size = st.st_size;
        state->Entries.push_back(found);
    }
    ::closedir(dir);
    if (state->Entries.empty())
        return ENOENT;
    std::sort(state->Entries.begin(), state->Entries.end(), NtfsOrder);
    F.FindHandle = state;
    Fill(F);
    return 0;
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
