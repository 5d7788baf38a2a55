// The class library's file search (FindFirst, FindNext, FindClose) over a
// directory listing.
//
// The path names a folder and ends in a mask ("/music/*.MP?"). The mask
// holds '*' (any run of characters) and '?' (one character) and matches
// without regard to letter case; "*.*" and "*" match every name; several
// masks may be given, separated by ';'. Entries come sorted by name as
// NTFS returns them (letter case folded), "." and ".." among them.
//
// An entry is skipped when it carries the hidden, system, volume-label or
// directory attribute (SysUtils.h: faHidden, faSysFile, faVolumeID,
// faDirectory) and that attribute is not in the search's mask; read-only
// and archive never keep an entry out.
#ifndef QUILLIN_FINDFILE_H
#define QUILLIN_FINDFILE_H

#include <QString>
#include <QStringList>

#include <memory>

struct TSearchState;

struct TSearchRec {
    int Time = -1;  // last-write time as FileAge packs it; -1 for a folder
    qint64 Size = 0;
    int Attr = 0;         // the SysUtils.h attribute bits
    QString Name;         // the bare name
    int ExcludeAttr = 0;  // the attributes this search leaves out
    std::shared_ptr<TSearchState> FindHandle;
};

// 0 and the first entry in F; a non-zero error (ENOENT when nothing
// matches, or the folder's own error) otherwise.
int FindFirst(const QString& Path, int Attr, TSearchRec& F);
// 0 and the next entry; non-zero after the last.
int FindNext(TSearchRec& F);
// Releases the search; harmless twice.
void FindClose(TSearchRec& F);

// One reading of a folder for a recursive scan, in place of a FindFirst /
// FindNext run over Folder + Mask and a second listing for the sub-folders.
// Files: the names that run gives when every attribute but the directory
// one is asked for (each matching entry that is not a folder, hidden and
// system ones included), in its order. Folders: the sub-folders, and links
// to one, whose names do not begin with '.', in the same order. An entry is
// looked at on its own (stat) only where the listing does not tell its kind
// (a symbolic link, or a file system that gives no kinds); an entry that
// cannot be looked at then is left out, as the search leaves it out. A
// folder that cannot be read lists nothing.
struct TFolderListing {
    QStringList Files;
    QStringList Folders;
};
TFolderListing ListFolder(const QString& Folder, const QString& Mask);

// The wildcard rule above, for a bare name (also used by the file list).
bool MatchesMask(const QString& Name, const QString& Mask);

#endif
