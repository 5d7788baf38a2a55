/*
 * Turns a web address or an existing local path into a URL and hands it to a replaceable opener,
 * or to the desktop's when none is set.
 */
#include "Shell.h"

#include "PathText.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

UrlOpener& Opener()
{
    static UrlOpener opener;
    return opener;
}

bool IsWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

long ShellExecuteA(QWidget* /*owner*/, const QString& verb, const QString& file, const QString& /*parameters*/,
                   const QString& /*directory*/, int /*showCommand*/)
{
    // An empty verb counts as "open"; another verb is refused before the file is looked at.
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return SE_ERR_NOASSOC;
    QUrl url;
    if (IsWebAddress(file)) {
        url = QUrl(file.trimmed(), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return SE_ERR_FNF;
    } else {
        const QFileInfo info(file);
        struct stat st;
        if (file.isEmpty() || ::stat(PathBytes(file).constData(), &st) != 0)
            return SE_ERR_FNF;
        // The URL carries the path's bytes, percent-encoded: a name that is
        // not UTF-8 still names its file.
        url = QUrl::fromEncoded("file://" + PathBytes(info.absoluteFilePath()).toPercentEncoding("/"));
    }
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    return opened ? SE_OK : SE_ERR_NOASSOC;
}

UrlOpener SetUrlOpener(UrlOpener opener)
{
    // The old opener is moved out first, so the caller can put it back later.
    UrlOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}
