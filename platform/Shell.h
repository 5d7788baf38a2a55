// Opening a file or a web page with its associated program (ShellExecuteA).
//
// No shell is ever involved: a path becomes a local-file URL and an http or
// https text a web URL, both handed to QDesktopServices (xdg-open on Linux).
// The text is never split into a command line, so nothing in a file name
// can run anything.
#ifndef QUILLIN_SHELL_H
#define QUILLIN_SHELL_H

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWDEFAULT = 10;

// Results as Windows gives them: greater than 32 on success.
constexpr long SE_ERR_FNF = 2;       // no such file
constexpr long SE_ERR_NOASSOC = 31;  // nothing could open it, or an unknown verb
constexpr long SE_OK = 42;

// verb: empty or "open". file: an absolute path (a relative one is taken
// from the current folder) or an http/https address. parameters, directory
// and showCommand are accepted for the callers' sake and play no part: the
// associated program is started by the desktop, not by us.
long ShellExecuteA(QWidget* owner, const QString& verb, const QString& file, const QString& parameters,
                   const QString& directory, int showCommand);

// Replaces what opens the URL (tests install one so that no browser opens);
// it returns whether the URL could be opened. An empty function brings back
// QDesktopServices::openUrl. Returns the one installed before.
using UrlOpener = std::function<bool(const QUrl& url)>;
UrlOpener SetUrlOpener(UrlOpener opener);

#endif
