/*
 * Checks the shell calls for opening a file or address, taking dropped files and choosing a
 * folder. OpenerScope takes the place of the URL opener, so ShellExecuteA can be tested without
 * starting a program. SHBrowseForFolderA returns only once its window is closed, so its test
 * queues a zero timer first; the timer fires inside the window's event loop, where it inspects the
 * window and presses a button.
 */
#include "Shell.h"
#include "DropFiles.h"
#include "ShellBrowse.h"

#include "TestFiles.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

namespace {

// Records each URL passed to the opener and answers with a fixed result, then puts the previous
// opener back. The installed function holds this object's address, so the object must stay where
// it is while installed, and nested ones must end in reverse order.
class OpenerScope {
public:
    OpenerScope(bool succeed = true)
    {
        previous_ = SetUrlOpener([this, succeed](const QUrl& url) {
            opened << url;
            return succeed;
        });
    }
    ~OpenerScope() { SetUrlOpener(previous_); }

    QList<QUrl> opened;

private:
    UrlOpener previous_;
};

}  // namespace

TEST(ShellExecute, OpensPathsAndWebAddressesWithoutAShell)
{
    ScratchDir dir;
    const std::string help = dir.File("index.htm");
    WriteFile(help, B("<html>"));
    OpenerScope opener;

    // As in Win32, a result above 32 means success and the error codes lie at or below it. The
    // empty verb here acts like the "open" of the second call.
    EXPECT_GT(
        ShellExecuteA(nullptr, QString(), QString::fromStdString(help), QString(), QStringLiteral("/"), SW_SHOWNORMAL),
        32);
    EXPECT_GT(ShellExecuteA(nullptr, QStringLiteral("open"), QStringLiteral("https://example.org/quillin"), QString(),
                            QStringLiteral("/"), SW_SHOWDEFAULT),
              32);
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(QString::fromStdString(help)));
    EXPECT_EQ(opener.opened[1], QUrl(QStringLiteral("https://example.org/quillin")));

    // A name that looks like a command is only a file that does not exist.
    const QString hostile = QString::fromStdString(dir.File("x; touch pwned; echo.mp3"));
    EXPECT_EQ(ShellExecuteA(nullptr, QString(), hostile, QString(), QString(), SW_SHOWNORMAL), SE_ERR_FNF);
    // An empty name is answered like a missing file; the next call shows that an unsupported verb
    // is refused even for a file that exists.
    EXPECT_EQ(ShellExecuteA(nullptr, QString(), QString(), QString(), QString(), SW_SHOWNORMAL), SE_ERR_FNF);
    EXPECT_EQ(ShellExecuteA(nullptr, QStringLiteral("print"), QString::fromStdString(help), QString(), QString(),
                            SW_SHOWNORMAL),
              SE_ERR_NOASSOC);
    // Still the two from before: the refused calls were turned away before they reached the
    // opener.
    EXPECT_EQ(opener.opened.size(), 2);
    EXPECT_FALSE(PathExists(dir.File("pwned")));
}

TEST(ShellExecute, NoAssociatedProgramIsAFailure)
{
    ScratchDir dir;
    WriteFile(dir.File("a.mp3"), B("x"));
    OpenerScope opener(false);
    // The file exists, so the error comes from the opener's false and must not be reported as a
    // missing file.
    EXPECT_EQ(ShellExecuteA(nullptr, QString(), QString::fromStdString(dir.File("a.mp3")), QString(), QString(),
                            SW_SHOWNORMAL),
              SE_ERR_NOASSOC);
}

TEST(DropFiles, CountPathsAndFinish)
{
    QMimeData mime;
    // The web address stands between two local paths to show that it is left out before numbering:
    // index 1 below is the folder, and the count is 2.
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.mp3")),
                  QUrl(QStringLiteral("https://example.org/b.mp3")),
                  QUrl::fromLocalFile(QStringLiteral("/music/Folder"))});
    HDROP drop = DropFilesFromMime(&mime);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(DragQueryFileA(drop, DRAG_QUERY_COUNT), 2u);
    QString path;
    // The result is the length of the path, and "/music/Folder" has 13 characters.
    EXPECT_EQ(DragQueryFileA(drop, 1, &path), 13u);
    EXPECT_EQ(path, QStringLiteral("/music/Folder"));
    // One past the end gives 0 and also clears path, which still held the folder from the call
    // before.
    EXPECT_EQ(DragQueryFileA(drop, 2, &path), 0u);
    EXPECT_TRUE(path.isEmpty());
    DragFinish(drop);

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/b.mp3"))});
    // With no local path among the URLs there is no handle at all, rather than one with a count of
    // 0.
    EXPECT_EQ(DropFilesFromMime(&remote), nullptr);
}

TEST(ShellBrowse, PlacesAndSelection)
{
    ScratchDir dir;
    ::mkdir(dir.File("Music").c_str(), 0755);
    WriteFile(dir.File("song.mp3"), B("x"));

    ShellItem item;
    EXPECT_TRUE(SHGetSpecialFolderLocation(nullptr, CSIDL_PROFILE, item));
    EXPECT_EQ(item.Path, QDir::homePath());
    EXPECT_FALSE(SHGetSpecialFolderLocation(nullptr, 0x03 /* control panel */, item));
    // The trailing slash is dropped, so one folder has one spelling; the next two calls show that
    // a relative name and a missing path are refused.
    EXPECT_TRUE(ShellParseDisplayName(QString::fromStdString(dir.File("Music/")), item));
    EXPECT_EQ(item.Path, QString::fromStdString(dir.File("Music")));
    EXPECT_FALSE(ShellParseDisplayName(QStringLiteral("Music"), item));
    EXPECT_FALSE(ShellParseDisplayName(QString::fromStdString(dir.File("none")), item));

    // Setting the selection to what is no folder changes nothing; a folder
    // moves it and tells the callback.
    BROWSEINFOA info;
    // Being static, the list can be used by a lambda that captures nothing. It also outlives the
    // test, so it is cleared for a repeated run.
    static QStringList heard;
    heard.clear();
    info.lpfn = [](BrowseDialog*, unsigned message, const void* parameter, void*) {
        if (message == BFFM_SELCHANGED)
            heard << static_cast<const ShellItem*>(parameter)->Path;
        return 0;
    };
    BrowseDialog dialog(info);
    EXPECT_EQ(dialog.WindowText(), QStringLiteral("Browse For Folder"));
    dialog.SetSelection(QString::fromStdString(dir.File("song.mp3")));
    dialog.SetSelection(QStringLiteral("relative"));
    EXPECT_TRUE(dialog.Selection().isEmpty());
    dialog.SetSelection(QString::fromStdString(dir.File("Music")));
    EXPECT_EQ(dialog.Selection(), QString::fromStdString(dir.File("Music")));
    // Exactly one entry: the two refused selections must not have reached the callback either.
    EXPECT_EQ(heard, QStringList{QString::fromStdString(dir.File("Music"))});
}

namespace {

// Finds the first visible top-level dialog, or null if there is none; hidden dialogs are passed
// over.
QDialog* OpenBrowseWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

}  // namespace

TEST(ShellBrowse, RealWindowFollowsTheCallbackAndReturnsTheSelection)
{
    ScratchDir dir;
    const QString music = QString::fromStdString(dir.File("Music"));
    QDir().mkpath(music);
    BROWSEINFOA info;
    info.lpszTitle = QStringLiteral("Choose a directory");
    info.ulFlags = BIF_STATUSTEXT | BIF_EDITBOX;
    // Only the address is handed over, and the callback reads the string through it, so music has
    // to outlive both calls that use info.
    info.lParam = const_cast<QString*>(&music);
    info.lpfn = [](BrowseDialog* d, unsigned message, const void*, void* data) {
        if (message == BFFM_INITIALIZED) {
            d->SetWindowText(QStringLiteral("Add Directory"));
            d->SetStatusText(QStringLiteral("Pick one"));
            d->SetSelection(*static_cast<const QString*>(data));
        }
        return 0;
    };
    QString title;
    QTimer::singleShot(0, [&] {
        QDialog* window = OpenBrowseWindow();
        ASSERT_NE(window, nullptr);
        title = window->windowTitle();
        // A screen reader hears what the window shows, not the controls'
        // object names.
        const auto nameOf = [window](const char* objectName) {
            QWidget* control = window->findChild<QWidget*>(QLatin1String(objectName));
            // A control that is not found gives an empty name, so the comparison fails with a
            // message instead of using a null pointer.
            QAccessibleInterface* iface = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
            return iface ? iface->text(QAccessible::Name) : QString();
        };
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->text(QAccessible::Name), window->windowTitle());
        EXPECT_EQ(nameOf("TitleLbl"), QStringLiteral("Choose a directory"));
        EXPECT_EQ(nameOf("StatusLbl"), QStringLiteral("Pick one"));
        EXPECT_EQ(nameOf("FolderTree"), QStringLiteral("Folders"));
        EXPECT_EQ(nameOf("FolderEdit"), QStringLiteral("Folder"));
        EXPECT_EQ(nameOf("OKBtn"), QStringLiteral("OK"));
        EXPECT_EQ(nameOf("CancelBtn"), QStringLiteral("Cancel"));
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            // The ampersand marks the shortcut letter and is no part of the label, so "&OK"
            // matches as well. text() returns a copy, which leaves the button's own label alone.
            if (b->text().remove(QLatin1Char('&')) == QStringLiteral("OK"))
                b->click();
        }
    });
    const std::optional<ShellItem> chosen = SHBrowseForFolderA(info);
    EXPECT_EQ(title, QStringLiteral("Add Directory"));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Path, music);

    // The callback selects music again in this second window, so the empty result shows that
    // cancelling discards a selection already made.
    QTimer::singleShot(0, [] {
        if (QDialog* window = OpenBrowseWindow())
            window->reject();
    });
    EXPECT_FALSE(SHBrowseForFolderA(info).has_value());
}
