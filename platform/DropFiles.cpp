#include "DropFiles.h"

#include "PathText.h"

#include <QMimeData>
#include <QUrl>

HDROP DropFilesFromMime(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return nullptr;
    QStringList paths;
    for (const QUrl& url : mime->urls()) {
        // The path's bytes as the URL carries them, percent-decoded: a name
        // that is not UTF-8 keeps its bytes (toLocalFile would replace them).
        if (url.isLocalFile())
            paths << PathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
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
