// The class library's registry object (TRegistry) under HKEY_CURRENT_USER.
//
// The current user's keys live in one settings file,
// $XDG_CONFIG_HOME/Orvel Software/Quillin MP3.conf ($XDG_CONFIG_HOME
// defaulting to ~/.config), in a small text format of our own that keeps
// each value's type. The file is read once, when a registry object first
// needs it, and kept in memory for the whole process; it is read again only
// when it has changed on disk since (another run of the program wrote it).
// The changes a registry object makes reach the file together, once, when
// the object closes its key or goes away: the whole file is written anew
// and takes the old one's place atomically, so a crash never leaves half a
// file. Should the file have changed on disk meanwhile, it is read again
// first and the changes are made on top of what it now holds.
//
// A settings path that is not a regular file (a folder, a FIFO, a device, a
// symbolic link to nothing), a file that cannot be read, and a file that
// holds anything but this format (a line it does not know, bytes that are
// not UTF-8) are ignored: the keys read as missing, so the windows keep
// their default states, and the file is never written over, so the user
// loses nothing of it. A symbolic link to a regular file is followed, and
// kept as a link when the file is written.
//
// The folder is looked up at every OpenKey, so a test can point it elsewhere
// by setting XDG_CONFIG_HOME.
//
// Key paths use "\" as on Windows: "\Software\Orvel Software\Quillin MP3"
// is absolute, "Filters" is relative to the open key. Key and value names
// are matched without regard to letter case and keep the case they were
// created with. Values are enumerated in the order they were first written.
#ifndef QUILLIN_REGISTRY_H
#define QUILLIN_REGISTRY_H

#include "SysUtils.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Any registry failure: a value read that is missing or of another type, or
// a write to a settings file that cannot be written (its folder cannot be
// made, or the file is ignored as above).
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

enum class HKEY : std::uintptr_t { HKEY_CURRENT_USER = 0x80000001u };
constexpr HKEY HKEY_CURRENT_USER = HKEY::HKEY_CURRENT_USER;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    TRegistry();   // root HKEY_CURRENT_USER, no key open
    ~TRegistry();  // closes the key
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return HKEY_CURRENT_USER; }
    QString CurrentPath() const { return currentPath_; }  // without the leading "\"

    // Opens `key` (absolute or relative), creating it when allowed. False,
    // with the previous key still open, when it is missing and may not be
    // created, or must be created and the settings file cannot be written.
    bool OpenKey(const QString& key, bool canCreate);
    // Writes this object's changes to the file (nothing when it made none).
    void CloseKey();
    bool KeyExists(const QString& key);

    // The rest work on the open key (the root when none is open).
    bool ValueExists(const QString& name);
    TRegDataType GetDataType(const QString& name);  // rdUnknown when missing

    // Reads throw ERegistryException when the value is missing or of
    // another type. ReadBool is true for any non-zero REG_DWORD.
    bool ReadBool(const QString& name);
    int ReadInteger(const QString& name);
    QString ReadString(const QString& name);

    // Writes throw ERegistryException when the file cannot be written; a
    // write that the closing then fails to bring to disk is lost silently.
    // Booleans are REG_DWORD 0 or 1; rewriting a value may change its type.
    void WriteBool(const QString& name, bool value);
    void WriteInteger(const QString& name, int value);
    void WriteString(const QString& name, const QString& value);

    void GetValueNames(QStringList& names);
    bool DeleteValue(const QString& name);

    // Brings this object's changes to the file now; false when they could
    // not be written (they stay in memory, and the file as it was).
    bool Flush();

private:
    QString ResolveKey(const QString& key) const;

    QString currentPath_;
    bool open_ = false;
    bool changed_ = false;  // this object wrote since its last flush
};

// Where the current user's keys are kept now (for tests and the report).
QString RegistryFilePath();

// Why the settings file is being ignored (a text for a person), or an empty
// text when it is read and written as usual.
QString RegistryFileProblem();

#endif
