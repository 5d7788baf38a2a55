#include "Registry.h"

#include "SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// On disk the file is text: a "[Software\Orvel Software\Quillin MP3]" line
// opens each key, then one line per value in the order the values were first
// written: "PadTrack"=dword:00000001 or "ImportCB"=sz:"$ARTIST-$TITLE". A key
// without values has its line alone; a key whose only content is subkeys
// needs none, its subkeys' lines name it. Lines starting with ";" are
// comments.
//
// In memory the file is a tree of keys, each with its values, both found
// through their case-folded names, so that reading N values costs N look-ups
// rather than N scans.

namespace {

enum StoredType { kString = 1, kDword = 4 };  // REG_SZ, REG_DWORD

// ---- names and texts in the file ----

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

QString Folded(const QString& name)
{
    return name.toCaseFolded();
}

QStringList SplitKey(const QString& key)
{
    // Leading, trailing and doubled backslashes drop out: "\Software\\X\" gives "Software" and
    // "X".
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// ---- the tree ----

struct Value {
    QString name;  // as first written
    int type = kString;
    uint dword = 0;
    QString text;
    quint64 order = 0;  // enumeration order within the key
};

struct Key {
    QString name;                                      // as created
    std::map<QString, std::unique_ptr<Key>> children;  // by folded name
    std::map<QString, Value> values;                   // by folded name
    quint64 nextOrder = 0;

    Key* Child(const QString& childName) const
    {
        const auto it = children.find(Folded(childName));
        return it == children.end() ? nullptr : it->second.get();
    }
    Key* MakeChild(const QString& childName)
    {
        std::unique_ptr<Key>& slot = children[Folded(childName)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = childName;
        }
        return slot.get();
    }
    const Value* Find(const QString& valueName) const
    {
        const auto it = values.find(Folded(valueName));
        return it == values.end() ? nullptr : &it->second;
    }
    // A value written again keeps its place in the enumeration and the
    // spelling of its name.
    void Set(const QString& valueName, int type, uint dword, const QString& text)
    {
        auto [it, added] = values.try_emplace(Folded(valueName));
        Value& v = it->second;
        if (added) {
            v.name = valueName;
            v.order = nextOrder++;
        }
        v.type = type;
        v.dword = dword;
        v.text = text;
    }
    std::vector<const Value*> InOrder() const
    {
        std::vector<const Value*> out;
        out.reserve(values.size());
        for (const auto& entry : values)
            out.push_back(&entry.second);
        std::sort(out.begin(), out.end(), [](const Value* a, const Value* b) { return a->order < b->order; });
        return out;
    }
};

// The key at `segments`, or nothing when one of them is missing.
Key* Walk(Key& root, const QStringList& segments)
{
    Key* key = &root;
    for (const QString& segment : segments) {
        key = key->Child(segment);
        if (!key)
            return nullptr;
    }
    return key;
}

Key* MakePath(Key& root, const QStringList& segments)
{
    Key* key = &root;
    for (const QString& segment : segments)
        key = key->MakeChild(segment);
    return key;
}

// ---- reading and writing the file ----

// Reads the file's text into `root`; false, with `problem` set, at the first
// line that is not of the format.
bool ParseText(const QString& content, Key& root, QString& problem)
{
    Key* key = nullptr;  // no value before the first key line
    int number = 0;
    for (QStringView view : QStringView(content).split(QLatin1Char('\n'))) {
        ++number;
        QString line = view.toString();
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            QStringList segments;
            for (const QString& s : SplitKey(line.mid(1, line.size() - 2)))
                segments << Decode(s);
            key = MakePath(root, segments);
            continue;
        }
        qsizetype pos = 0;
        QString name;
        bool ok = key && UnquoteText(line, pos, name) && line.mid(pos, 1) == QLatin1String("=");
        if (ok) {
            ++pos;
            if (line.mid(pos, 6) == QLatin1String("dword:")) {
                const uint value = line.mid(pos + 6).trimmed().toUInt(&ok, 16);
                if (ok)
                    key->Set(name, kDword, value, QString());
            } else if (line.mid(pos, 3) == QLatin1String("sz:")) {
                pos += 3;
                QString text;
                ok = UnquoteText(line, pos, text) && line.mid(pos).trimmed().isEmpty();
                if (ok)
                    key->Set(name, kString, 0, text);
            } else {
                ok = false;
            }
        }
        if (!ok) {
            problem = QStringLiteral("line %1 is not a setting").arg(number);
            return false;
        }
    }
    return true;
}

void WriteKey(const Key& key, QStringList& path, QString& out)
{
    // A key needs its own line when it has values, or nothing else says it
    // exists.
    if (!key.values.empty() || (key.children.empty() && !path.isEmpty())) {
        QStringList names;
        for (const QString& s : path)
            names << Encode(s, QStringLiteral("[]\\"));
        out += QLatin1Char('[') + names.join(QLatin1Char('\\')) + QStringLiteral("]\n");
        for (const Value* v : key.InOrder()) {
            out += QuoteText(v->name) + QLatin1Char('=');
            if (v->type == kDword)
                out += QStringLiteral("dword:%1\n").arg(v->dword, 8, 16, QLatin1Char('0'));
            else
                out += QStringLiteral("sz:") + QuoteText(v->text) + QLatin1Char('\n');
        }
    }
    for (const auto& [folded, child] : key.children) {
        path << child->name;
        WriteKey(*child, path, out);
        path.removeLast();
    }
}

QByteArray FileText(const Key& root)
{
    QString out = QStringLiteral("; Settings of the current user, one [key] per registry key\n");
    QStringList path;
    WriteKey(root, path, out);
    return out.toUtf8();
}

// What tells one state of the file on disk from another: the file the path
// leads to (through links), its size and its change times.
struct Identity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};

    bool operator==(const Identity& o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && mode == o.mode && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
    bool operator!=(const Identity& o) const { return !(*this == o); }
};

Identity IdentityOf(const struct stat& st)
{
    Identity id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.mode = st.st_mode;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
    id.ctime = st.st_ctim;
    return id;
}

// The file's identity; a symbolic link that leads nowhere is itself.
Identity IdentityOf(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 || ::lstat(path.constData(), &st) == 0)
        return IdentityOf(st);
    return Identity();
}

// One change made through a registry object, kept until it reaches the file
// so that it can be made again on a file that changed on disk meanwhile.
struct Change {
    enum Kind { CreateKey, SetValue, RemoveValue } kind;
    QStringList path;
    QString name;
    int type = kString;
    uint dword = 0;
    QString text;
};

// The settings of the current user as this process knows them.
class Store {
public:
    // The tree for the file at the current path, read when the file is new
    // to us or has changed on disk; the changes not yet written are made on
    // top. Called where a registry object starts its work (opening a key),
    // so that one load or save sees one state of the file throughout.
    Key& Current()
    {
        const QString path = RegistryFilePath();
        if (path != path_) {
            path_ = path;
            changes_.clear();
            Load();
        } else if (IdentityOf(QFile::encodeName(path_)) != identity_) {
            Load();
            for (const Change& c : changes_)
                Apply(c);
        }
        return root_;
    }

    // The tree as last made current.
    Key& Tree() { return root_; }

    // Whether changes may be made: the file is not ignored and its folder
    // exists or can be made.
    bool Writable()
    {
        if (!problem_.isEmpty() || path_.isEmpty())
            return false;
        if (!folderReady_) {
            const QString folder = QFileInfo(path_).path();
            folderReady_ = QDir().mkpath(folder) && QFileInfo(folder).isDir();
        }
        return folderReady_;
    }

    void Make(Change change)
    {
        Apply(change);
        changes_.push_back(std::move(change));
    }

    bool Flush()
    {
        Current();
        if (changes_.empty())
            return true;
        if (!Writable())
            return false;
        // The file, or the file a symbolic link leads to, is replaced as a
        // whole; the link stays a link.
        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QByteArray text = FileText(root_);
        if (file.write(text) != text.size() || !file.commit())
            return false;
        changes_.clear();
        identity_ = IdentityOf(QFile::encodeName(path_));
        return true;
    }

    QString Problem()
    {
        Current();
        return problem_;
    }

private:
    void Apply(const Change& c)
    {
        Key* key = MakePath(root_, c.path);
        switch (c.kind) {
        case Change::CreateKey: break;
        case Change::SetValue: key->Set(c.name, c.type, c.dword, c.text); break;
        case Change::RemoveValue: key->values.erase(Folded(c.name)); break;
        }
    }

    void Load()
    {
        root_ = Key();
        problem_.clear();
        identity_ = Identity();
        folderReady_ = false;
        QByteArray data;
        if (ReadFile(data)) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(data);
            if (decoder.hasError())
                problem_ = QStringLiteral("it is not UTF-8 text");
            else if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);  // the mark some editors put in front
            if (problem_.isEmpty())
                ParseText(text, root_, problem_);
        }
        if (!problem_.isEmpty()) {
            root_ = Key();
            qWarning("The settings file %s is not used and is left as it is: %s", qPrintable(path_),
                     qPrintable(problem_));
        }
    }

    // The file's bytes; false when there is nothing to read (no file yet, or
    // a file that is ignored, with problem_ saying why).
    bool ReadFile(QByteArray& data)
    {
        const QByteArray name = QFile::encodeName(path_);
        // Without blocking, so that a FIFO cannot hold the start up; the type
        // is checked on what was opened, not on a name that may change.
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            const int error = errno;
            identity_ = IdentityOf(name);
            if (error == ENOENT && !identity_.exists)
                return false;  // no file yet: the first write makes it
            problem_ = error == ENOENT ? QStringLiteral("it is a symbolic link to nothing") : SystemErrorText(error);
            return false;
        }
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0;
        if (ok) {
            identity_ = IdentityOf(st);
            if (!S_ISREG(st.st_mode)) {
                problem_ = S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder")
                                               : QStringLiteral("it is not a regular file");
                ::close(fd);
                return false;
            }
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
                if (n > 0)
                    data.append(buffer, n);
                else if (errno != EINTR)
                    break;
            }
            ok = n == 0;
        }
        if (!ok)
            problem_ = SystemErrorText(errno);
        ::close(fd);
        return ok;
    }

    QString path_;
    Identity identity_;  // of the file as last read or written
    QString problem_;    // why the file is ignored; empty when it is not
    bool folderReady_ = false;
    Key root_;
    std::vector<Change> changes_;  // made since the last write
};

Store& TheStore()
{
    static Store store;
    return store;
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

QString RegistryFileProblem()
{
    return TheStore().Problem();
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

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QStringList segments = SplitKey(ResolveKey(key));
    for (const QString& segment : segments) {
        if (std::any_of(segment.begin(), segment.end(), [](QChar c) { return c.unicode() < 0x20; }))
            return false;  // no key name holds control characters
    }
    Store& store = TheStore();
    Key* found = Walk(store.Current(), segments);
    if (!found) {
        if (!canCreate || !store.Writable())
            return false;
        store.Make({Change::CreateKey, segments, {}, kString, 0, {}});
        changed_ = true;
    }
    // The path as stored: the names keep the case they were created with.
    QStringList stored;
    Key* walk = &store.Tree();
    for (const QString& segment : segments) {
        walk = walk->Child(segment);
        stored << walk->name;
    }
    currentPath_ = stored.join(QLatin1Char('\\'));
    open_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    Flush();
    currentPath_.clear();
    open_ = false;
}

bool TRegistry::Flush()
{
    if (!changed_)
        return true;
    changed_ = false;
    return TheStore().Flush();
}

bool TRegistry::KeyExists(const QString& key)
{
    return Walk(TheStore().Current(), SplitKey(ResolveKey(key))) != nullptr;
}

namespace {

const Value* FindValue(const QString& path, const QString& name)
{
    const Key* key = Walk(TheStore().Tree(), SplitKey(path));
    return key ? key->Find(name) : nullptr;
}

const Value& ValueOfType(const QString& path, const QString& name, int type)
{
    const Value* v = FindValue(path, name);
    if (!v)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (v->type != type)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return *v;
}

}  // namespace

bool TRegistry::ValueExists(const QString& name)
{
    return FindValue(currentPath_, name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const QString& name)
{
    const Value* v = FindValue(currentPath_, name);
    if (!v)
        return rdUnknown;
    return v->type == kDword ? rdInteger : rdString;
}

int TRegistry::ReadInteger(const QString& name)
{
    return static_cast<int>(ValueOfType(currentPath_, name, kDword).dword);
}

bool TRegistry::ReadBool(const QString& name)
{
    return ReadInteger(name) != 0;
}

QString TRegistry::ReadString(const QString& name)
{
    return ValueOfType(currentPath_, name, kString).text;
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    Store& store = TheStore();
    if (!store.Writable())
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    store.Make({Change::SetValue, SplitKey(currentPath_), name, kDword, static_cast<uint>(value), {}});
    changed_ = true;
}

void TRegistry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    Store& store = TheStore();
    if (!store.Writable())
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    store.Make({Change::SetValue, SplitKey(currentPath_), name, kString, 0, value});
    changed_ = true;
}

void TRegistry::GetValueNames(QStringList& names)
{
    names.clear();
    const Key* key = Walk(TheStore().Tree(), SplitKey(currentPath_));
    if (!key)
        return;
    for (const Value* v : key->InOrder())
        names << v->name;
}

bool TRegistry::DeleteValue(const QString& name)
{
    Store& store = TheStore();
    if (!FindValue(currentPath_, name) || !store.Writable())
        return false;
    store.Make({Change::RemoveValue, SplitKey(currentPath_), name, kString, 0, {}});
    changed_ = true;
    return true;
}
