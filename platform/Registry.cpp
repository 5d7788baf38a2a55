/*
 * Keeps registry-style keys with typed values in a per-user text file, using QSettings with a
 * custom format. The read and write callbacks translate between the file's lines and the QSettings
 * map, while the key and value operations work on the map alone. Each operation that touches the
 * store opens its own QSettings, checks its status, finds names without regard to letter case and,
 * if it changed something, syncs before returning. Between calls an object remembers just its
 * current path and an open flag, and that path holds the spelling found in the store, so OpenKey
 * has to come before access to a key's values.
 */
#include "Registry.h"

#include <QDir>
#include <QIODevice>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Inside QSettings a registry key is a group path of encoded key names; a
// value of the key is the entry ":" + encoded name holding [type, data,
// order]; the entry "#" says the key exists even while it has no value.
// Encoding keeps "/", ":" and "#" out of the names, so no name can be
// mistaken for another part of the path.
//
// On disk the file is text: a "[Software\Orvel Software\Quillin MP3]" line
// opens each key, then one line per value in the order the values were first
// written: "PadTrack"=dword:00000001 or "ImportCB"=sz:"$ARTIST-$TITLE".

namespace {

// The number is the first element of a stored list. The file spells the type as "sz" or "dword"
// instead, so these numbers stay in memory.
enum StoredType { kString = 1, kDword = 4 };   // REG_SZ, REG_DWORD

const QString kMarker = QStringLiteral("#");

// Replaces each special or control character with '%' and two upper-case hex digits: '/' is 0x2F
// and becomes "%2F". The percent sign itself is escaped whatever `special` holds, otherwise Decode
// could not tell a literal "%2F" from an escape.
QString Encode(const QString& name, const QString& special)
{
    QString out;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('%') || special.contains(c))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString Decode(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so the '%' ending "100%" stays as it is. In
        // "a%2Fb" the escape at index 1 yields '/', and i moves to 3 so that the loop resumes at
        // 'b'. A '%' without a hex number after it is also kept literally.
        if (text.at(i) == QLatin1Char('%') && i + 2 < text.size()) {
            bool ok = false;
            const ushort code = text.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// Key names in the QSettings map.
QString EncodeSegment(const QString& segment)
{
    // The backslash is escaped too, because it separates key names in registry paths: a value
    // named "a\b" gets the entry ":a%5Cb".
    return Encode(segment, QStringLiteral("/\\:#"));
}

QString ValueEntry(const QString& name)
{
    return QLatin1Char(':') + EncodeSegment(name);
}

// ---- the file format ----

QString QuoteText(const QString& text)
{
    // Line breaks must be escaped, since the reader splits the file into lines before it looks at
    // quotes. Other control characters become \x with exactly two digits, the width UnquoteText
    // takes.
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Reads a quoted text starting at `pos`; moves `pos` past it.
bool UnquoteText(const QString& line, qsizetype& pos, QString& text)
{
    // On success `pos` is just behind the closing quote, where the caller goes on parsing. A
    // missing opening or closing quote, a lone backslash at the end or a bad \x number gives
    // false, and then `pos` and `text` may already have changed.
    if (pos >= line.size() || line.at(pos) != QLatin1Char('"'))
        return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        if (c != QLatin1Char('\\')) {
            text += c;
            continue;
        }
        if (++pos >= line.size())
            return false;
        switch (line.at(pos).unicode()) {
        case 'n': text += QLatin1Char('\n'); break;
        case 'r': text += QLatin1Char('\r'); break;
        case 't': text += QLatin1Char('\t'); break;
        case 'x': {
            bool ok = false;
            const ushort code = line.mid(pos + 1, 2).toUShort(&ok, 16);
            if (!ok)
                return false;
            // Here `pos` is on the 'x'; adding 2 puts it on the last hex digit, and the loop's own
            // step then passes that.
            text += QChar(code);
            pos += 2;
            break;
        }
        // Covers the escaped backslash and quote; an unknown escape yields the character itself.
        default: text += line.at(pos); break;
        }
    }
    return false;
}

// A value on its way to the file: its decoded name and the [type, data, order] list.
struct FileValue {
    QString name;
    QVariantList stored;
};

bool ReadRegistryFile(QIODevice& device, QSettings::SettingsMap& map)
{
    const QStringList lines = QString::fromUtf8(device.readAll()).split(QLatin1Char('\n'));
    QString group;        // the encoded group path of the current key
    bool inKey = false;
    // Counts through the whole file without restarting at a section. Only the relative order
    // within a key matters, and the file's line order supplies it, so the numbers themselves need
    // not be saved.
    int order = 0;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            QStringList segments;
            // The file escapes fewer characters than the map does, so each name is decoded and
            // encoded again. "[Software\A/B]" becomes the group "Software/A%2FB".
            for (const QString& s : line.mid(1, line.size() - 2).split(QLatin1Char('\\'), Qt::SkipEmptyParts))
                segments << EncodeSegment(Decode(s));
            group = segments.join(QLatin1Char('/'));
            inKey = true;
            // The marker keeps a section without values alive as a key. The root, written "[]",
            // has an empty group and needs none.
            if (!group.isEmpty())
                map.insert(group + QLatin1Char('/') + kMarker, true);
            continue;
        }
        if (!inKey)
            continue;
        qsizetype pos = 0;
        QString name;
        if (!UnquoteText(line, pos, name) || line.mid(pos, 1) != QLatin1String("="))
            continue;   // a line we cannot read is dropped rather than guessed at
        ++pos;
        QVariantList stored;
        if (line.mid(pos, 6) == QLatin1String("dword:")) {
            bool ok = false;
            const uint value = line.mid(pos + 6).trimmed().toUInt(&ok, 16);
            if (!ok)
                continue;
            stored = {int(kDword), value, order++};
        } else if (line.mid(pos, 3) == QLatin1String("sz:")) {
            pos += 3;
            QString text;
            if (!UnquoteText(line, pos, text))
                continue;
            stored = {int(kString), text, order++};
        } else {
            continue;
        }
        const QString entry = ValueEntry(name);
        // If a name is repeated with the same spelling in one key, the later line replaces the
        // earlier one.
        map.insert(group.isEmpty() ? entry : group + QLatin1Char('/') + entry, stored);
    }
    // Unreadable lines do not fail the load, so one damaged line leaves the other values usable.
    return true;
}

bool WriteRegistryFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    // group -> values in their order; a key with only its marker still gets
    // its section.
    std::map<QString, std::vector<FileValue>> keys;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // "Software/X/:PadTrack" splits into the group "Software/X" and the leaf ":PadTrack".
        // Without a slash the position is -1, so the group is empty and the whole key is the leaf.
        const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? QString() : it.key().left(slash);
        const QString leaf = it.key().mid(slash + 1);
        // Indexing creates the group even when the leaf is just the marker, which is how an empty
        // key gets its section.
        std::vector<FileValue>& values = keys[group];
        if (leaf.startsWith(QLatin1Char(':')))
            values.push_back({Decode(leaf.mid(1)), it.value().toList()});
    }
    QString out = QStringLiteral("; Settings of the current user, one [key] per registry key\n");
    for (auto& [group, values] : keys) {
        std::stable_sort(values.begin(), values.end(), [](const FileValue& a, const FileValue& b) {
            return a.stored.value(2).toInt() < b.stored.value(2).toInt();
        });
        QStringList names;
        // Goes from the map's escaping to the file's: brackets would blur the section line and a
        // backslash would split the name in two, whereas '/', ':' and '#' can stand as they are.
        for (const QString& s : group.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            names << Encode(Decode(s), QStringLiteral("[]\\"));
        out += QLatin1Char('[') + names.join(QLatin1Char('\\')) + QStringLiteral("]\n");
        for (const FileValue& v : values) {
            const int type = v.stored.value(0).toInt();
            out += QuoteText(v.name) + QLatin1Char('=');
            // Eight hex digits of the unsigned value: 1 gives 00000001, and -1, stored as
            // unsigned, gives ffffffff.
            if (type == kDword)
                out += QStringLiteral("dword:%1\n").arg(v.stored.value(1).toUInt(), 8, 16, QLatin1Char('0'));
            else
                out += QStringLiteral("sz:") + QuoteText(v.stored.value(1).toString()) + QLatin1Char('\n');
        }
    }
    // False tells QSettings that the save failed, which callers then see through Healthy.
    return device.write(out.toUtf8()) >= 0;
}

QSettings::Format RegistryFormat()
{
    // The static registers the format once per process; every registration takes up another of the
    // limited custom format slots in QSettings. Map keys are case sensitive, so ignoring case is
    // left to FindChildKey and FindValueEntry.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), ReadRegistryFile, WriteRegistryFile, Qt::CaseSensitive);
    return format;
}

std::unique_ptr<QSettings> OpenSettings()
{
    auto settings = std::make_unique<QSettings>(RegistryFilePath(), RegistryFormat());
    // A save then replaces the file as a whole or fails, so an interrupted write does not leave
    // half a file.
    settings->setAtomicSyncRequired(true);
    return settings;
}

QString GroupOf(const QStringList& segments)
{
    QStringList encoded;
    for (const QString& s : segments)
        encoded << EncodeSegment(s);
    return encoded.join(QLatin1Char('/'));
}

QString Join(const QString& group, const QString& leaf)
{
    // An entry of the root must not get a leading slash.
    return group.isEmpty() ? leaf : group + QLatin1Char('/') + leaf;
}

// The stored names of the keys under `group`, matched without regard to case.
QString FindChildKey(QSettings& s, const QString& group, const QString& name)
{
    // Child groups are derived from the paths of the entries, so a key is found if it has a
    // marker, a value or a subkey. A null result means not found.
    s.beginGroup(group);
    const QStringList children = s.childGroups();
    s.endGroup();
    for (const QString& child : children) {
        if (Decode(child).compare(name, Qt::CaseInsensitive) == 0)
            return Decode(child);
    }
    return QString();
}

QString FindValueEntry(QSettings& s, const QString& group, const QString& name)
{
    s.beginGroup(group);
    const QStringList entries = s.childKeys();
    s.endGroup();
    for (const QString& entry : entries) {
        // The entry is returned still encoded and in its stored spelling, ready for Join; writing
        // "padtrack" therefore updates an existing "PadTrack" rather than adding a second value.
        if (entry.startsWith(QLatin1Char(':')) && Decode(entry.mid(1)).compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

QStringList SplitKey(const QString& key)
{
    // Leading, trailing and doubled backslashes drop out: "\Software\\X\" gives "Software" and
    // "X".
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Walks `segments` from the root; the stored names, or nothing when a key is
// missing and may not be created.
bool ResolveSegments(QSettings& s, const QStringList& segments, bool canCreate, QStringList& stored)
{
    stored.clear();
    for (const QString& segment : segments) {
        const QString found = FindChildKey(s, GroupOf(stored), segment);
        if (found.isNull() && !canCreate)
            return false;
        // With "Software" stored, "SOFTWARE\New" resolves to "Software" and "New": known names
        // take the stored spelling, new ones the caller's. Nothing is written here, and an empty
        // list, the root, resolves successfully.
        stored << (found.isNull() ? segment : found);
    }
    return true;
}

bool Healthy(const QSettings& s)
{
    // A settings file that does not exist yet reads as empty and is not an error.
    return s.status() == QSettings::NoError;
}

QVariantList StoredValue(const QString& path, const QString& name, bool& found)
{
    auto s = OpenSettings();
    found = false;
    if (!Healthy(*s))
        return {};
    // The path is used exactly as spelled, with no search ignoring case, so it has to be one that
    // OpenKey resolved.
    const QString group = GroupOf(SplitKey(path));
    const QString entry = FindValueEntry(*s, group, name);
    if (entry.isNull())
        return {};
    found = true;
    return s->value(Join(group, entry)).toList();
}

}  // namespace

QString RegistryFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Orvel Software/Quillin MP3.conf");
}

TRegistry::TRegistry() = default;

TRegistry::~TRegistry()
{
    CloseKey();
}

QString TRegistry::ResolveKey(const QString& key) const
{
    // A leading backslash starts from the root. With "Software" current, "X" means "Software\X"
    // but "\X" means "X".
    if (key.startsWith(QLatin1Char('\\')) || currentPath_.isEmpty())
        return SplitKey(key).join(QLatin1Char('\\'));
    return (SplitKey(currentPath_) + SplitKey(key)).join(QLatin1Char('\\'));
}

// Each failure returns before the path is assigned, so the previously open key stays current.
bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QStringList segments = SplitKey(ResolveKey(key));
    for (const QString& segment : segments) {
        if (std::any_of(segment.begin(), segment.end(), [](QChar c) { return c.unicode() < 0x20; }))
            return false;   // no key name holds control characters
    }
    auto s = OpenSettings();
    if (!Healthy(*s))
        return false;
    QStringList stored;
    if (!ResolveSegments(*s, segments, canCreate, stored))
        return false;
    // Only the last key needs a marker, as its parents exist through its path. Checking for the
    // marker first spares a file write when the key is opened again, and syncing at once lets a
    // failed save show in the result.
    if (canCreate && !stored.isEmpty()) {
        const QString marker = Join(GroupOf(stored), kMarker);
        if (!s->contains(marker)) {
            s->setValue(marker, true);
            s->sync();
            if (!Healthy(*s))
                return false;
        }
    }
    currentPath_ = stored.join(QLatin1Char('\\'));
    open_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    // Nothing has to be saved here because each change is synced when made; the next relative key
    // starts from the root again.
    currentPath_.clear();
    open_ = false;
}

bool TRegistry::KeyExists(const QString& key)
{
    auto s = OpenSettings();
    QStringList stored;
    // Resolves relative to the current key, but neither creates anything nor changes which key is
    // current.
    return Healthy(*s) && ResolveSegments(*s, SplitKey(ResolveKey(key)), false, stored);
}

bool TRegistry::ValueExists(const QString& name)
{
    bool found = false;
    StoredValue(currentPath_, name, found);
    return found;
}

TRegDataType TRegistry::GetDataType(const QString& name)
{
    bool found = false;
    const QVariantList stored = StoredValue(currentPath_, name, found);
    if (!found)
        return rdUnknown;
    return stored.value(0).toInt() == kDword ? rdInteger : rdString;
}

int TRegistry::ReadInteger(const QString& name)
{
    bool found = false;
    const QVariantList stored = StoredValue(currentPath_, name, found);
    // An unreadable store ends up here as well, since StoredValue reports it as not found.
    if (!found)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (stored.value(0).toInt() != kDword)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    // The data is unsigned, so ffffffff comes back as -1.
    return static_cast<int>(stored.value(1).toUInt());
}

bool TRegistry::ReadBool(const QString& name)
{
    return ReadInteger(name) != 0;
}

QString TRegistry::ReadString(const QString& name)
{
    bool found = false;
    const QVariantList stored = StoredValue(currentPath_, name, found);
    if (!found)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (stored.value(0).toInt() != kString)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return stored.value(1).toString();
}

namespace {

// Creates the value or replaces its data and type, and throws if the store cannot be opened or
// saved.
void WriteValue(const QString& path, const QString& name, int type, const QVariant& data)
{
    auto s = OpenSettings();
    if (!Healthy(*s))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    const QString group = GroupOf(SplitKey(path));
    QString entry = FindValueEntry(*s, group, name);
    int order = 0;
    if (!entry.isNull()) {
        // A value written again keeps its place in the enumeration.
        order = s->value(Join(group, entry)).toList().value(2).toInt();
    } else {
        entry = ValueEntry(name);
        s->beginGroup(group);
        // A new value goes after the highest order in use: 0 and 3 give 4. The marker is no list
        // and counts as 0, so the first value of a key with a marker gets 1.
        for (const QString& other : s->childKeys())
            order = std::max(order, s->value(other).toList().value(2).toInt() + 1);
        s->endGroup();
    }
    s->setValue(Join(group, entry), QVariantList{type, data, order});
    s->sync();
    if (!Healthy(*s))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
}

}  // namespace

void TRegistry::WriteInteger(const QString& name, int value)
{
    WriteValue(currentPath_, name, kDword, static_cast<uint>(value));
}

void TRegistry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    WriteValue(currentPath_, name, kString, value);
}

void TRegistry::GetValueNames(QStringList& names)
{
    // Cleared first, so an unreadable store gives an empty list rather than the caller's old
    // names.
    names.clear();
    auto s = OpenSettings();
    if (!Healthy(*s))
        return;
    s->beginGroup(GroupOf(SplitKey(currentPath_)));
    std::vector<std::pair<int, QString>> found;
    for (const QString& entry : s->childKeys()) {
        // The prefix test leaves out the marker, which is not a value.
        if (entry.startsWith(QLatin1Char(':')))
            found.emplace_back(s->value(entry).toList().value(2).toInt(), Decode(entry.mid(1)));
    }
    s->endGroup();
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : found)
        names << f.second;
}

// False means that the value was not there or that the store could not be read or saved.
bool TRegistry::DeleteValue(const QString& name)
{
    auto s = OpenSettings();
    if (!Healthy(*s))
        return false;
    const QString group = GroupOf(SplitKey(currentPath_));
    const QString entry = FindValueEntry(*s, group, name);
    if (entry.isNull())
        return false;
    // The key outlives its last value.
    if (!group.isEmpty())
        s->setValue(Join(group, kMarker), true);
    s->remove(Join(group, entry));
    s->sync();
    return Healthy(*s);
}
