// Files and folders named on the command line, as a file manager's "Open
// with" passes them: they reach the list through the drop path, so they are
// filtered, scanned and skipped exactly as dropped ones are.
#include "Main.h"

#include "DropFiles.h"
#include "PathText.h"

#include <QDir>

#include <cstdlib>

namespace {

// A drop always carries absolute paths. "." and ".." are folded away so that
// "quillin-mp3 ." lists the rows under the folder's own name; where a
// symbolic link makes the folded path name another file, the path is kept as
// given.
QString StartupPath(const QString& Argument, const QDir& WorkingDir)
{
    const QString given = WorkingDir.absoluteFilePath(Argument);
    const QString folded = QDir::cleanPath(given);
    if (folded == given)
        return given;
    const QString givenReal = RealPath(given);
    return givenReal == RealPath(folded) ? folded : given;
}

}  // namespace

void AddStartupPaths(const QStringList& Paths, const QString& WorkingDir)
{
    const QDir working(WorkingDir);
    QStringList paths;
    for (const QString& argument : Paths) {
        // An empty argument names no file; taken as a path it would be the
        // working folder, scanned whole.
        if (!argument.isEmpty())
            paths << StartupPath(argument, working);
    }
    if (paths.isEmpty())
        return;
    TWMDropFiles message;
    message.Drop = DropFilesFromPaths(paths);
    MainForm->Dispatch(&message);
}
