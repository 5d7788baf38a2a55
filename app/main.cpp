// The program's entry: the application object, the seven windows, the files
// named on the command line and the message loop.
#include "Main.h"

#include "Dialogs.h"
#include "PathText.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <unistd.h>
#include <cstdlib>

namespace {

// The class library's application: an exception that escapes an event
// handler is shown, and the message loop goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ShowApplicationException(std::current_exception());
            return false;
        }
    }
};

QString WorkingFolder()
{
    char* here = ::getcwd(nullptr, 0);
    if (!here)
        return QDir::currentPath();
    const QString folder = PathFromBytes(here);
    std::free(here);
    return folder;
}

}  // namespace

int WinMain(int argc, char** argv)
{
    try {
        TApplication application(argc, argv);
        SetApplicationTitle(QStringLiteral("Quillin' MP3"));
        InitAppResources();
        application.setWindowIcon(QIcon(QStringLiteral(":/images/quillin.png")));
        // Ties the windows to the installed desktop entry and its icon.
        QGuiApplication::setDesktopFileName(QStringLiteral(QUILLIN_APP_ID));
        try {
            CreateApplicationForms();
            MainForm->Show();
            // Qt has taken its own options out of argv; the rest are files and
            // folders, taken as the bytes they are (a name need not be UTF-8).
            QStringList paths;
            for (int i = 1; i < argc; ++i)
                paths << PathFromBytes(argv[i]);
            AddStartupPaths(paths, WorkingFolder());
            application.exec();
        } catch (...) {
            ShowApplicationException(std::current_exception());
        }
        DestroyApplicationForms();
    } catch (...) {
        // Without an application object there is nothing to show a message with.
    }
    return 0;
}

int main(int argc, char** argv)
{
    return WinMain(argc, argv);
}
