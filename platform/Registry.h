// The class library's registry object (TRegistry) under HKEY_CURRENT_USER.
//
// The current user's keys live in one settings file,
// $XDG_CONFIG_HOME/Orvel Software/Quillin MP3.conf ($XDG_CONFIG_HOME
// defaulting to ~/.config), read and written through QSettings with a small
// text format of our own that keeps each value's type. The folder is looked
// up at every OpenKey, so a test can point it elsewhere by setting
// XDG_CONFIG_HOME. Each write reaches the file at once, atomically (a new
// file takes the old one's place), so a crash never leaves half a file.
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
// a write that could not reach the file.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

enum class HKEY : std::uintptr_t { HKEY_CURRENT_USER = 0x80000001u };
constexpr HKEY HKEY_CURRENT_USER = HKEY::HKEY_CURRENT_USER;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    TRegistry();              // root HKEY_CURRENT_USER, no key open
    ~TRegistry();             // closes the key
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return HKEY_CURRENT_USER; }
    QString CurrentPath() const { return currentPath_; }   // without the leading "\"

    // Opens `key` (absolute or relative), creating it when allowed. False,
    // with the previous key still open, when it is missing and may not be
    // created, or the settings file cannot be read or written.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    bool KeyExists(const QString& key);

    // The rest work on the open key (the root when none is open).
    bool ValueExists(const QString& name);
    TRegDataType GetDataType(const QString& name);   // rdUnknown when missing

    // Reads throw ERegistryException when the value is missing or of
    // another type. ReadBool is true for any non-zero REG_DWORD.
    bool ReadBool(const QString& name);
    int ReadInteger(const QString& name);
    QString ReadString(const QString& name);

    // Writes throw ERegistryException when the file cannot be written.
    // Booleans are REG_DWORD 0 or 1; rewriting a value may change its type.
    void WriteBool(const QString& name, bool value);
    void WriteInteger(const QString& name, int value);
    void WriteString(const QString& name, const QString& value);

    void GetValueNames(QStringList& names);
    bool DeleteValue(const QString& name);

private:
    QString ResolveKey(const QString& key) const;

    QString currentPath_;
    bool open_ = false;
};

// Where the current user's keys are kept now (for tests and the report).
QString RegistryFilePath();

#endif
