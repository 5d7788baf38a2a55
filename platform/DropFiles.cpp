/*
 * Turns dropped local files into a heap-allocated handle, answers queries on it and frees it; the
 * caller owns the handle until DragFinish.
 */
#include "DropFiles.h"

#include <QMimeData>
#include <QUrl>

HDROP DropFilesFromMime(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return nullptr;
    QStringList paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths.isEmpty() ? nullptr : DropFilesFromPaths(paths);
}

HDROP DropFilesFromPaths(const QStringList& paths)
{
    return new TDropFiles{paths};
}

unsigned DragQueryFileA(HDROP drop, unsigned index, QString* path)
{
    if (path)
        path->clear();
    if (!drop)
        return 0;
    // Must come before the range check, because DRAG_QUERY_COUNT is the largest unsigned value and
    // would otherwise count as past the end and give 0.
    if (index == DRAG_QUERY_COUNT)
        return static_cast<unsigned>(drop->Paths.size());
    if (index >= static_cast<unsigned>(drop->Paths.size()))
        return 0;
    const QString& found = drop->Paths.at(index);
    if (path)
        *path = found;
    return static_cast<unsigned>(found.size());
}

void DragFinish(HDROP drop)
{
    delete drop;
}
