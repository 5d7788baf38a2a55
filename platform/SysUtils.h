// The class library's file, date, number and text routines that the windows
// use, and its Exception family.
//
// Paths cross here as QString in the PathText form: a name's bytes that are
// not UTF-8 are handed to the system exactly as the disk holds them.
#ifndef QUILLIN_SYSUTILS_H
#define QUILLIN_SYSUTILS_H

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <string>

// The class library's exception: a message and nothing else. Everything the
// stand-ins throw derives from it, so one handler shows them all.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message) : message_(message), what_(message.toStdString()) {}
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};

// A value that cannot be converted (a file date that is no date).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// File attribute bits of FileGetAttr.
constexpr int faReadOnly = 0x01;  // the owner may not write it
constexpr int faHidden = 0x02;    // the name begins with "."
constexpr int faSysFile = 0x04;   // not a regular file or folder (device, socket, fifo)
constexpr int faVolumeID = 0x08;  // never set
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;  // every regular file

// An existing file that is not a folder (symbolic links followed).
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);

// Renames or moves a file, never replacing an existing one: false when
// `newName` exists or the rename fails, with errno telling why (EEXIST for
// an existing target). A change of letter case alone works, also on a file
// system that ignores case. Where the file system has neither a no-replace
// rename nor hard links (exFAT, FAT through FUSE), the target is looked up
// and the file renamed only when nothing is there.
bool RenameFile(const QString& oldName, const QString& newName);

// The two paths differ only in the letter case of the name, and the file
// system, ignoring case, finds the first under the second: renaming one to
// the other only changes the case.
bool SameEntryOtherCase(const QString& oldName, const QString& newName);

// Something (a file, a folder, a link, even a dangling one) has this name.
bool EntryExists(const QString& path);

// The path names nothing any more (it or a folder on its way is gone); false
// when it exists or cannot be looked at for another reason.
bool IsFileGone(const QString& path);

// Which file a path names (not following a last symbolic link).
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool operator==(const TFileIdentity& other) const { return Device == other.Device && Inode == other.Inode; }
};
bool FileIdentityOf(const QString& path, TFileIdentity& identity);

// The system's reason for a failing call in plain words ("Permission
// denied", "No space left on device").
QString SystemErrorText(int error);

// The attribute bits above, or -1 when the path cannot be read.
int FileGetAttr(const QString& path);

// The last-write time of a file (not a folder) in local time packed as a DOS
// date and time: the date in the high 16 bits, the time in the low ones.
// -1 when the file does not exist or its time lies outside 1980-2107.
int FileAge(const QString& path);

// FileGetAttr and FileAge of what one stat of `path` found, for a caller
// that needs both and would otherwise ask the file system twice.
int FileAttrOf(const QString& path, const struct stat& st);
int FileAgeOf(const struct stat& st);
// FileAge of a file whose last-write time (seconds since the epoch) is known
// already, as an open that measured the file gives it.
int FileAgeAt(int64_t seconds);

// The date-time value of the class library is a local date and time here.
using TDateTime = QDateTime;

// Unpacks a DOS date and time; throws EConvertError when it is no valid
// date or time (as -1 is not).
TDateTime FileDateToDateTime(int fileDate);

// The locale's short date, a blank and its long time (the default QLocale,
// which is the system's unless a test sets another); the time is
// left out when it is exactly midnight.
QString DateTimeToStr(const TDateTime& value);

// A whole number with its digits grouped by the locale's thousands
// separator: "1,234,567", "0", "-1,234".
QString GroupedNumber(qint64 value);

// Compares as the class library does: only the letters a to z are folded
// (to upper case), everything else by its UTF-8 bytes. Negative, 0, positive.
int CompareText(const QString& a, const QString& b);

// Lower case by the locale's (Unicode) rules, every letter included.
QString AnsiLowerCase(const QString& text);

// The decimal (or "$"/"0x" hexadecimal) 32-bit integer the text holds, with
// leading blanks and a sign allowed; `fallback` for anything else,
// trailing characters and overflow included.
int StrToIntDef(const QString& text, int fallback);
QString IntToStr(int value);

// Leading and trailing blanks and control characters removed.
QString Trim(const QString& text);

// a to z become A to Z; every other character stays.
char UpCase(char c);
QChar UpCase(QChar c);

#endif
