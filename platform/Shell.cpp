/*
 * Turns a path or web address into a URL and hands it to one replaceable opener, falling back on
 * the desktop's own, then reports the outcome as a code in which only values above 32 mean
 * success.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

UrlOpener& Opener()
{
    static UrlOpener opener;
    return opener;
}

bool IsWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

long ShellExecuteA(QWidget* /*owner*/, const QString& verb, const QString& file,
                   const QString& /*parameters*/, const QString& /*directory*/, int /*showCommand*/)
{
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return SE_ERR_NOASSOC;
    QUrl url;
    if (IsWebAddress(file)) {
        url = QUrl(file.trimmed(), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return SE_ERR_FNF;
    } else {
        const QFileInfo info(file);
        if (file.isEmpty() || !info.exists())
            return SE_ERR_FNF;
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    return opened ? SE_OK : SE_ERR_NOASSOC;
}

UrlOpener SetUrlOpener(UrlOpener opener)
{
    UrlOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}
