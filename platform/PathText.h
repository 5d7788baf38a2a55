// File names as the disk holds them, carried in a QString.
//
// A Linux file name is bytes; most are UTF-8, but older collections hold
// names in ISO-8859-1 and others. The windows keep paths in QString, so a
// byte that is not part of a valid UTF-8 sequence is carried as the lone
// surrogate U+DC00 + byte (the "surrogate escape" form), which no valid
// UTF-8 name produces. PathBytes gives the original bytes back exactly;
// PathShown gives the text to put on screen, with U+FFFD for each such byte.
#ifndef QUILLIN_PATHTEXT_H
#define QUILLIN_PATHTEXT_H

#include <QByteArray>
#include <QString>

// The path for a name read from the disk (a directory entry, a command-line
// argument, a dropped or picked file's local path in bytes).
QString PathFromBytes(const QByteArray& bytes);
QString PathFromBytes(const char* bytes);
// The bytes to hand to the system for a path made by PathFromBytes (or typed
// text, which is UTF-8).
QByteArray PathBytes(const QString& path);
// The path as a window shows it.
QString PathShown(const QString& path);
// The absolute form of a path, from the working folder, with "." and ".."
// resolved and no separator at the end (but the root's).
QString CleanAbsolutePath(const QString& path);

// The path with every link resolved, as the disk names it; empty when it
// cannot be resolved.
QString RealPath(const QString& path);

#endif
