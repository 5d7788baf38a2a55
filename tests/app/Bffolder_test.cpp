/*
 * Drives the folder browser TBffolder through its whole cycle: options and stored values go in,
 * Execute opens a dialog, callbacks fire while it is open, and the result is stored. BrowseScope
 * replaces the dialog with a handler, so most tests read the recorded info and log instead of a
 * screen, and ShellVersionScope sets the shell version the browser sees. Both swap a global hook
 * and put the earlier one back on destruction, so each must be in place before the Execute it is
 * meant to affect. The last test installs neither and steers the real dialog from a timer.
 */
#include "Bffolder.h"

#include "TestFiles.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileSystemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// gtest finds these printers by argument-dependent lookup, which is why they sit in Qt's
// namespace. A list holding one empty string prints as {}, the same as an empty list.
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}
QT_END_NAMESPACE

namespace {

// Plays the user of the browse dialog: `act` runs on the open dialog and
// returns what it chose (nothing is Cancel). Keeps the dialog's info and log.
class BrowseScope {
public:
    using Act = std::function<std::optional<ShellItem>(BrowseDialog&)>;
    // The handler captures this, so the scope has to stay alive for as long as a dialog may open;
    // act is copied into it.
    explicit BrowseScope(Act act)
    {
        previous_ = SetBrowseHandler([this, act](BrowseDialog& dialog) {
            ++shown;
            // Taken before the dialog opens, so it shows what Execute asked for, whatever act does
            // later.
            info = dialog.Info();
            dialog.Open();
            std::optional<ShellItem> chosen = act(dialog);
            // Copied only after act has run, so the log holds the opening steps first and then
            // whatever act caused.
            log = dialog.Log();
            windowText = dialog.WindowText();
            return chosen;
        });
    }
    // Nested scopes unwind correctly because locals are destroyed in reverse order.
    ~BrowseScope() { SetBrowseHandler(previous_); }

    // Counts handler runs; info, log and windowText describe the latest run and mean nothing
    // before the first.
    int shown = 0;
    BROWSEINFOA info;
    QStringList log;
    QString windowText;

private:
    BrowseHandler previous_;
};

class ShellVersionScope {
public:
    // With no version the hook reports failure and leaves both numbers untouched, which the tests
    // expect to read as version 0. Create it before the browser, so that it counts whether the
    // version is read at construction or later.
    explicit ShellVersionScope(std::optional<std::pair<unsigned, unsigned>> version)
    {
        previous_ = SetShellVersionHook([version](unsigned& major, unsigned& minor) {
            if (!version)
                return false;
            major = version->first;
            minor = version->second;
            return true;
        });
    }
    ~ShellVersionScope() { SetShellVersionHook(previous_); }

private:
    ShellVersionHook previous_;
};

// Usable wherever an Act is wanted: the dialog opens, goes through its opening steps and closes
// without a choice, so Execute returns false.
std::optional<ShellItem> Cancel(BrowseDialog&)
{
    return std::nullopt;
}

}  // namespace

TEST(Bffolder, OptionsAreGatedByTheShellVersion)
{
    // The expected version packs major into the high 16 bits and minor into the low ones: 5.82
    // gives 0x00050052, since 82 is 0x52.
    struct Case {
        std::optional<std::pair<unsigned, unsigned>> version;
        std::uint32_t expectedVersion;
        TBffolderOptions options;
        unsigned flags;
    };
    // These three options lose one bit with each older shell: 0x0144 at 6.0, 0x0044 at 5.0 once
    // the usage hint goes, and 0x0004 at 4.71 where only the status text is left.
    const TBffolderOptions mainWindow{bffStatusText, bffNewDialogStyle, bffUsageHint};
    const TBffolderOptions newUi{bffUseNewUI, bffNewDialogStyle, bffEditBox};
    const Case cases[] = {
        {std::make_pair(6u, 0u), 0x00060000, mainWindow, 0x0144},
        {std::make_pair(6u, 1u), 0x00060001, mainWindow, 0x0144},
        {std::make_pair(5u, 0u), 0x00050000, mainWindow, 0x0044},
        {std::make_pair(5u, 82u), 0x00050052, mainWindow, 0x0044},
        {std::make_pair(4u, 71u), 0x00040047, mainWindow, 0x0004},
        {std::nullopt, 0, mainWindow, 0x0004},
        {std::make_pair(5u, 0u), 0x00050000, newUi, 0x0050},
        {std::make_pair(4u, 71u), 0x00040047, TBffolderOptions{bffValidate, bffBrowseIncludeFiles, bffReturnOnlyFSDirs},
         0x4021},
        {std::make_pair(4u, 70u), 0x00040046, TBffolderOptions{bffValidate, bffReturnOnlyFSDirs}, 0x0001},
    };
    for (const Case& c : cases) {
        ShellVersionScope version(c.version);
        TBffolder browser;
        EXPECT_EQ(browser.ShellVersion(), c.expectedVersion);
        browser.SetOptions(c.options);
        BrowseScope dialog(Cancel);
        EXPECT_FALSE(browser.Execute());
        // The version is printed in hex to tell which case failed, as several share the same
        // options.
        EXPECT_EQ(dialog.info.ulFlags, c.flags) << std::hex << c.expectedVersion;
    }
}

TEST(Bffolder, InitialPropertiesAndTheCallbackSteps)
{
    TBffolder browser;
    EXPECT_EQ(browser.Options(), TBffolderOptions{bffStatusText});
    EXPECT_EQ(browser.RootDir(), rdDesktop);
    EXPECT_TRUE(browser.EnableOK());
    EXPECT_EQ(browser.DialogHandle(), nullptr);

    ScratchDir dir;
    const QString music = QString::fromStdString(dir.File("Music"));
    QDir().mkpath(music);
    browser.SetTitle(QStringLiteral("Choose a directory"));
    browser.SetSelectedDir(music);
    browser.SetStatusText(QString());
    browser.SetEnableOK(false);
    int initialised = 0;
    // Runs inside Execute, the only time the handle is set; it is null again once Execute has
    // returned.
    browser.OnInitialized = [&](TBffolder* sender) {
        EXPECT_EQ(sender, &browser);
        EXPECT_NE(browser.DialogHandle(), nullptr);
        ++initialised;
    };
    BrowseScope dialog(Cancel);
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(dialog.info.lpszTitle, QStringLiteral("Choose a directory"));
    EXPECT_EQ(dialog.info.hwndOwner, nullptr);
    // An empty caption takes the dialog's own title, and the status text
    // goes out also when empty.
    EXPECT_EQ(dialog.log,
              (QStringList{QStringLiteral("SetWindowText:Browse For Folder"), QStringLiteral("SetStatusText:"),
                           QStringLiteral("SetSelection:") + music, QStringLiteral("EnableOK:0")}));
    EXPECT_EQ(browser.DialogHandle(), nullptr);
}

TEST(Bffolder, RootChoice)
{
    EXPECT_EQ(TBffolder::SpecialFolderOf(rdDesktop), 0x00);
    EXPECT_EQ(TBffolder::SpecialFolderOf(rdMyVideo), 0x0E);
    EXPECT_EQ(TBffolder::SpecialFolderOf(rdDesktopDirectory), 0x10);
    EXPECT_EQ(TBffolder::SpecialFolderOf(rdProfile), 0x28);
    EXPECT_EQ(TBffolder::SpecialFolderOf(rdConnections), 0x31);
    EXPECT_EQ(TBffolder::SpecialFolderOf(rdCommonMusic), 0x35);
    EXPECT_EQ(TBffolder::SpecialFolderOf(rdCDBurnArea), 0x3B);
    EXPECT_EQ(TBffolder::SpecialFolderOf(rdComputersNearMe), 0x3D);
    // -1 means no special folder number: the root then comes from the selected directory, as the
    // cases below show.
    EXPECT_EQ(TBffolder::SpecialFolderOf(rdUseSelectedDir), -1);

    ScratchDir dir;
    const QString folder = QString::fromStdString(dir.Path());
    struct Case {
        TBffRootDir root;
        QString selected;
        std::optional<QString> expected;
    };
    // An expected nullopt means that no root is passed on. An empty, relative or missing selected
    // directory ends up there instead of failing, and with rdDesktop the selected folder does not
    // influence the root.
    const Case cases[] = {
        {rdDesktop, folder, std::nullopt},
        {rdUseSelectedDir, QString(), std::nullopt},
        {rdUseSelectedDir, QStringLiteral("no such folder"), std::nullopt},
        {rdUseSelectedDir, folder + QStringLiteral("/missing"), std::nullopt},
        {rdUseSelectedDir, folder, folder},
        {rdProfile, QString(), QDir::homePath()},
        {rdControlPanel, QString(), std::nullopt},  // no such place here: the desktop
    };
    for (const Case& c : cases) {
        TBffolder browser;
        browser.SetRootDir(c.root);
        browser.SetSelectedDir(c.selected);
        BrowseScope dialog(Cancel);
        browser.Execute();
        // Has to be an ASSERT: if only one side had a value, the comparison below would
        // dereference an empty optional.
        ASSERT_EQ(dialog.info.pidlRoot.has_value(), c.expected.has_value())
            << c.root << " " << c.selected.toStdString();
        if (c.expected) {
            EXPECT_EQ(dialog.info.pidlRoot->Path, *c.expected);
        }
    }
}

TEST(Bffolder, ChosenFolderCancelAndItemsWithoutPath)
{
    TBffolder browser;
    browser.SetSelectedDir(QStringLiteral("/start/"));
    {
        BrowseScope dialog(Cancel);
        EXPECT_FALSE(browser.Execute());
        EXPECT_EQ(dialog.shown, 1);
    }
    // Cancelling leaves the earlier directory as it was.
    EXPECT_EQ(browser.SelectedDir(), QStringLiteral("/start/"));
    {
        BrowseScope dialog(
            [](BrowseDialog&) { return std::optional<ShellItem>(ShellItem{QStringLiteral("/music/")}); });
        EXPECT_TRUE(browser.Execute());
    }
    EXPECT_EQ(browser.SelectedDir(), QStringLiteral("/music/"));  // as chosen, untrimmed
    {
        // An item without a path still counts as a choice: Execute returns true and the stored
        // directory becomes empty, so a true result does not promise a usable path.
        BrowseScope dialog([](BrowseDialog&) { return std::optional<ShellItem>(ShellItem{}); });
        EXPECT_TRUE(browser.Execute());
    }
    EXPECT_EQ(browser.SelectedDir(), QString());
}

TEST(Bffolder, SelectedDirTrimsOnlyALongerDrivePath)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    const Case cases[] = {
        {"C:\\Music\\", "C:\\Music"},
        {"C:\\", "C:\\"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
        {"Music\\", "Music\\"},
        {"/home/user/Music/", "/home/user/Music/"},
        {"", ""},
    };
    TBffolder browser;
    for (const Case& c : cases) {
        browser.SetSelectedDir(QString::fromLatin1(c.given));
        EXPECT_EQ(browser.SelectedDir().toStdString(), c.stored);
    }
}

TEST(Bffolder, CaptionSticksAndSettersActOnlyOnAnOpenDialog)
{
    TBffolder fresh;
    // Before any dialog the caption is empty, and setting an empty one is ignored.
    fresh.SetCaption(QString());
    EXPECT_EQ(fresh.GetCaption(), QString());
    ScratchDir dir;
    const QString folder = QString::fromStdString(dir.Path());
    {
        // Runs on the open dialog, so each setter acts at once as well as storing its value.
        BrowseScope dialog([&](BrowseDialog&) {
            fresh.SetStatusText(QStringLiteral("Reading..."));
            fresh.SetEnableOK(false);
            fresh.SetSelectedDir(folder);
            fresh.SetCaption(QString());
            return std::nullopt;
        });
        fresh.Execute();
        // The first three entries come from opening, with no SetSelection because no directory was
        // set yet; the other three come from act. The empty caption set there leaves no entry.
        EXPECT_EQ(dialog.log,
                  (QStringList{QStringLiteral("SetWindowText:Browse For Folder"), QStringLiteral("SetStatusText:"),
                               QStringLiteral("EnableOK:1"), QStringLiteral("SetStatusText:Reading..."),
                               QStringLiteral("EnableOK:0"), QStringLiteral("SetSelection:") + folder}));
    }
    // The dialog's own title stuck and an empty caption cannot clear it.
    EXPECT_EQ(fresh.GetCaption(), QStringLiteral("Browse For Folder"));
    fresh.SetCaption(QString());
    EXPECT_EQ(fresh.Caption(), QStringLiteral("Browse For Folder"));

    // Closed again: setters only store.
    fresh.SetStatusText(QStringLiteral("later"));
    fresh.SetCaption(QStringLiteral("Add Directory"));
    EXPECT_EQ(fresh.DialogHandle(), nullptr);
    {
        BrowseScope dialog(Cancel);
        fresh.Execute();
        // The caption stored while closed is applied at the next opening, in place of the dialog's
        // own title.
        EXPECT_EQ(dialog.windowText, QStringLiteral("Add Directory"));
        EXPECT_EQ(dialog.log.first(), QStringLiteral("SetWindowText:Add Directory"));
    }
}

TEST(Bffolder, SelectionChangesAndValidation)
{
    ScratchDir dir;
    const QString folder = QString::fromStdString(dir.Path());
    TBffolder browser;
    // No shell version is set here, so this part relies on the default one being new enough for
    // validation.
    browser.SetOptions(TBffolderOptions{bffEditBox, bffValidate});
    QStringList selections;
    browser.OnSelectionChanged = [&](TBffolder*, const QString& newSel) { selections << newSel; };

    // Both flags start opposite to the expected result, so the test also fails if the dialog code
    // never runs.
    bool keptWithoutHandler = true;
    bool keptWithHandler = false;
    {
        BrowseScope dialog([&](BrowseDialog& d) {
            d.Select(ShellItem{folder});
            d.Select(ShellItem{});
            // No handler is assigned yet, so the answer is false and the dialog would not stay
            // open. The same name is tried again below once a handler sets cont.
            keptWithoutHandler = d.TypeInvalidName(QStringLiteral("no*such"));
            browser.OnValidateFailed = [&](TBffolder*, const QString& newSel, bool& cont) {
                EXPECT_EQ(newSel, QStringLiteral("no*such"));
                cont = true;
            };
            keptWithHandler = d.TypeInvalidName(QStringLiteral("no*such"));
            return std::nullopt;
        });
        browser.Execute();
    }
    EXPECT_EQ(selections, (QStringList{folder, QString()}));
    EXPECT_FALSE(keptWithoutHandler);
    EXPECT_TRUE(keptWithHandler);

    // Shells before 4.71 never hear of validation.
    ShellVersionScope old(std::make_pair(4u, 0u));
    TBffolder oldBrowser;
    int raised = 0;
    oldBrowser.OnValidateFailed = [&](TBffolder*, const QString&, bool& cont) {
        ++raised;
        cont = true;
    };
    // Starts at -1 so that a 0 can only come from the callback.
    int answer = -1;
    const QString typed = QStringLiteral("x");
    {
        BrowseScope dialog([&](BrowseDialog& d) {
            // Called directly, so the version check inside the callback is tested even if the
            // dialog itself would never send the message.
            answer = TBffolder::BrowseCallback(&d, BFFM_VALIDATEFAILEDA, &typed, &oldBrowser);
            return std::nullopt;
        });
        oldBrowser.Execute();
    }
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(raised, 0);

    // A message without the object, or of another number, does nothing.
    EXPECT_EQ(TBffolder::BrowseCallback(nullptr, BFFM_VALIDATEFAILEDA, &typed, nullptr), 0);
    EXPECT_EQ(TBffolder::BrowseCallback(nullptr, 4, nullptr, &browser), 0);
    EXPECT_EQ(browser.DialogHandle(), nullptr);
}

// The real dialog opens on its starting folder expanded to and scrolled into
// view, however deep it lies and however many folders come before it, and
// follows a folder set while it is open the same way.
TEST(Bffolder, TheSelectedFolderIsInViewOnOpeningAndWhenSetWhileOpen)
{
    ScratchDir dir;
    // inView compares paths as plain text, so symbolic links in the scratch path are resolved
    // first.
    const QString root = QDir(QString::fromStdString(dir.Path())).canonicalPath();
    // Zero-padded names, a00 to a59 and b00 to b59, sort before z and zz, which pushes both
    // targets far down their lists so that they need scrolling.
    for (int i = 0; i < 60; ++i) {
        QDir().mkpath(root + QStringLiteral("/a%1").arg(i, 2, 10, QLatin1Char('0')));
        QDir().mkpath(root + QStringLiteral("/m/b%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    const QString deep = root + QStringLiteral("/z/Music/Artist/Album/Disc 1");
    const QString other = root + QStringLiteral("/m/zz/Live");
    QDir().mkpath(deep);
    QDir().mkpath(other);

    TBffolder browser;
    browser.SetSelectedDir(deep);
    bool atOpening = false, afterLoading = false, whenSet = false;
    // Queued before Execute, which blocks; the timer fires inside the event loop of the modal
    // dialog.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        auto* tree = window->findChild<QTreeView*>();
        ASSERT_NE(tree, nullptr);
        // True only if the current item is this very path and its whole row lies inside the
        // viewport.
        const auto inView = [tree](const QString& path) {
            const auto* model = qobject_cast<const QFileSystemModel*>(tree->model());
            const QModelIndex current = tree->currentIndex();
            if (!model || !current.isValid() || model->filePath(current) != path)
                return false;
            // The rectangle is in viewport coordinates, and is invalid while a folder above the
            // item is collapsed, so this checks expansion as well as scrolling.
            const QRect shown = tree->visualRect(current);
            return shown.isValid() && tree->viewport()->rect().contains(shown);
        };
        atOpening = QTest::qWaitFor([&] { return inView(deep); }, 5000);
        // The folders above it are listed by now; the view may lag a moment
        // behind the last of them, but it must come back to the selection.
        QTest::qWait(300);
        afterLoading = QTest::qWaitFor([&] { return inView(deep); }, 3000);
        browser.SetSelectedDir(other);
        whenSet = QTest::qWaitFor([&] { return inView(other); }, 5000);
        QTest::qWait(300);
        // Keeps an earlier failure: a selection that came into view too late is not excused by
        // being there now.
        whenSet = whenSet && QTest::qWaitFor([&] { return inView(other); }, 3000);
        // Ends the modal loop, which lets Execute return false below.
        window->reject();
    });
    EXPECT_FALSE(browser.Execute());
    EXPECT_TRUE(atOpening);
    EXPECT_TRUE(afterLoading);
    EXPECT_TRUE(whenSet);
}
