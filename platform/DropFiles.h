// The dropped-files list that the main window hands on to the loading
// window (the shell's drop handle with DragQueryFileA and DragFinish).
//
// The main window turns a Qt drop event into a handle with
// DropFilesFromMime and passes it on; whoever handles the drop reads the
// count and the paths and releases the handle with DragFinish.
#ifndef QUILLIN_DROPFILES_H
#define QUILLIN_DROPFILES_H

#include <QString>
#include <QStringList>

class QMimeData;

struct TDropFiles {
    QStringList Paths;  // local paths, in the order they were dropped
};
using HDROP = TDropFiles*;

constexpr unsigned WM_DROPFILES = 0x0233;
constexpr unsigned DRAG_QUERY_COUNT = 0xFFFFFFFFu;

// The message the main window dispatches to its drop handler.
struct TWMDropFiles {
    unsigned Msg = WM_DROPFILES;
    HDROP Drop = nullptr;
};

// A new handle holding the local paths of the dropped URLs (anything not a
// local file is left out); null when there is none.
HDROP DropFilesFromMime(const QMimeData* mime);
// A new handle holding the given paths (for tests and for callers that have
// the paths already).
HDROP DropFilesFromPaths(const QStringList& paths);

// With index DRAG_QUERY_COUNT: the number of paths. Otherwise path `index`
// goes to *path (when given) and its length in characters is returned;
// an index past the end gives 0 and an empty path.
unsigned DragQueryFileA(HDROP drop, unsigned index, QString* path = nullptr);

// Releases the handle; it must not be used afterwards. A null handle is ignored.
void DragFinish(HDROP drop);

#endif
