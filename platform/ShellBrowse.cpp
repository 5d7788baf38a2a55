/*
 * Runs a modal folder chooser whose state lives in BrowseDialog, apart from the window that draws
 * it. The setters and Select change that state and call Changed, which BrowseWindow points at its
 * Follow so the widgets are refreshed from the state. A click in the tree goes the other way,
 * through Select, which refreshes the window and then tells the caller's callback.
 * SHBrowseForFolderA builds the state and hands it to an installed handler, or else to a window.
 * The remaining functions turn special folders and path texts into ShellItems and swap the two
 * hooks.
 */
#include "ShellBrowse.h"

#include "PathText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

const char* const kBrowseDialogTitle = "Browse For Folder";

namespace {

// A function-local static is built on first use, so installing a handler does not depend on the
// order in which static objects of different files are set up.
BrowseHandler& Handler()
{
    static BrowseHandler handler;
    return handler;
}

ShellVersionHook& VersionHook()
{
    static ShellVersionHook hook;
    return hook;
}

}  // namespace

// The BROWSEINFOA is copied, but lParam still points at the caller's data. A given root is also
// the first selection, set without a BFFM_SELCHANGED; without a root the selection starts empty.
BrowseDialog::BrowseDialog(const BROWSEINFOA& info) : info_(info), windowText_(QString::fromLatin1(kBrowseDialogTitle))
{
    if (info_.pidlRoot)
        selection_ = info_.pidlRoot->Path;
}

void BrowseDialog::Record(const QString& entry)
{
    log_ << entry;
}

void BrowseDialog::SetWindowText(const QString& text)
{
    Record(QStringLiteral("SetWindowText:") + text);
    windowText_ = text;
    if (Changed)
        Changed();
}

void BrowseDialog::SetStatusText(const QString& text)
{
    Record(QStringLiteral("SetStatusText:") + text);
    statusText_ = text;
    if (Changed)
        Changed();
}

void BrowseDialog::SetSelection(const QString& path)
{
    // Logged before the checks, so a refused or repeated path still shows in the log.
    Record(QStringLiteral("SetSelection:") + path);
    // Like the shell's tree, a path that names no folder selects nothing new.
    const QFileInfo target(path);
    const bool selectable = target.isAbsolute() &&
                            (target.isDir() || ((info_.ulFlags & BIF_BROWSEINCLUDEFILES) && target.exists()));
    if (!selectable)
        return;
    const QString clean = CleanAbsolutePath(path);
    // This stops a loop: a callback that answers BFFM_SELCHANGED by setting the same path again
    // would otherwise be notified without end. Select stores the path before it notifies, so the
    // second call ends here.
    if (clean == selection_)
        return;
    Select(ShellItem{clean});
}

void BrowseDialog::EnableOK(bool enable)
{
    Record(QStringLiteral("EnableOK:") + (enable ? QStringLiteral("1") : QStringLiteral("0")));
    okEnabled_ = enable;
    if (Changed)
        Changed();
}

void BrowseDialog::Open()
{
    Notify(BFFM_INITIALIZED, nullptr);
}

// Unlike SetSelection, this checks nothing and notifies even when the path is unchanged. The
// window is refreshed before the callback runs, so whatever the callback sets in reply lands on
// top of the new selection. The callback gets a pointer to the caller's item, which may be a
// temporary, so it must not keep it.
void BrowseDialog::Select(const ShellItem& item)
{
    selection_ = item.Path;
    if (Changed)
        Changed();
    Notify(BFFM_SELCHANGED, &item);
}

bool BrowseDialog::TypeInvalidName(const QString& typed)
{
    if (!(info_.ulFlags & BIF_VALIDATE))
        return false;
    // Without a callback Notify gives 0, so the answer is false and OkClicked closes the window as
    // cancelled.
    return Notify(BFFM_VALIDATEFAILEDA, &typed) != 0;
}

int BrowseDialog::Notify(unsigned message, const void* parameter)
{
    return info_.lpfn ? info_.lpfn(this, message, parameter, info_.lParam) : 0;
}

namespace {

// The dialog as a window: a title line, the folder tree, the status line, an
// edit box when asked for, OK and Cancel.
class BrowseWindow : public QDialog {
public:
    // The window keeps a reference to the state, so the state must outlive it.
    BrowseWindow(BrowseDialog& state) : QDialog(state.Info().hwndOwner), state_(state)
    {
        const unsigned flags = state.Info().ulFlags;
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(state.Info().lpszTitle, this);
        title->setWordWrap(true);
        layout->addWidget(title);
        // Created even when hidden, so Follow can set its text without a null test.
        status_ = new QLabel(this);
        status_->setVisible(flags & BIF_STATUSTEXT);
        layout->addWidget(status_);

        model_ = new QFileSystemModel(this);
        QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot;
        if (flags & BIF_BROWSEINCLUDEFILES)
            filters |= QDir::Files;
        model_->setFilter(filters);
        const QString root = state.Info().pidlRoot && !state.Info().pidlRoot->Path.isEmpty()
                                 ? state.Info().pidlRoot->Path
                                 : QStringLiteral("/");
        // Listing goes on in the background, so the index of a deep folder may gain rows or move
        // after it was first shown.
        model_->setRootPath(root);
        tree_ = new QTreeView(this);
        tree_->setModel(model_);
        tree_->setRootIndex(model_->index(root));
        for (int column = 1; column < model_->columnCount(); ++column)
            tree_->hideColumn(column);
        tree_->header()->hide();
        layout->addWidget(tree_, 1);

        // Without BIF_EDITBOX edit_ stays null, and the code that uses it has to allow for that.
        if (flags & BIF_EDITBOX) {
            edit_ = new QLineEdit(this);
            layout->addWidget(edit_);
        }
        buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons_);
        // The labels and buttons are read by their texts; the tree and the
        // edit, which show no caption, by what they hold.
        Name(title, QStringLiteral("TitleLbl"));
        Name(status_, QStringLiteral("StatusLbl"));
        Name(tree_, QStringLiteral("FolderTree"), QStringLiteral("Folders"));
        Name(edit_, QStringLiteral("FolderEdit"), QStringLiteral("Folder"));
        Name(buttons_->button(QDialogButtonBox::Ok), QStringLiteral("OKBtn"));
        Name(buttons_->button(QDialogButtonBox::Cancel), QStringLiteral("CancelBtn"));
        // OK goes to OkClicked instead of straight to accept, because a typed name may have to
        // keep the dialog open.
        connect(buttons_, &QDialogButtonBox::accepted, this, [this] { OkClicked(); });
        connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) {
                    // Reveal moves the current index too. Without the syncing_ test a selection
                    // set by the callback would come back here as a user's choice and be notified
                    // twice.
                    if (syncing_ || !current.isValid())
                        return;
                    revealPending_ = false;  // the user has moved on
                    state_.Select(ShellItem{model_->filePath(current)});
                });
        // The tree fills in the background: folders listed after the
        // selection was shown push it out of view again, until the user
        // takes over the tree himself.
        connect(model_, &QFileSystemModel::directoryLoaded, this, [this] { QueueReveal(); });
        connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { QueueReveal(); });
        connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { QueueReveal(); });
        // actionTriggered comes from the user's handling of the bar; scrollTo sets the value
        // directly and does not raise it, so Reveal does not cancel itself.
        connect(tree_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                [this] { revealPending_ = false; });
        const auto userOpensOrCloses = [this] {
            if (!syncing_)
                revealPending_ = false;
        };
        connect(tree_, &QTreeView::expanded, this, userOpensOrCloses);
        connect(tree_, &QTreeView::collapsed, this, userOpensOrCloses);
        resize(420, 480);
        state.Changed = [this] { Follow(); };
        Follow();
    }

    // The state outlives the window, so a later change would otherwise call into a destroyed
    // object.
    ~BrowseWindow() override { state_.Changed = nullptr; }

    std::optional<ShellItem> chosen;

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // Done again here because centring needs the tree's real size, which the constructor's
        // call did not have yet.
        Reveal();
    }

private:
    static void Name(QWidget* control, const QString& name, const QString& accessibleName = QString())
    {
        if (!control)
            return;
        control->setObjectName(name);
        control->setAccessibleName(accessibleName);
    }

    // The selected folder expanded to, current and scrolled into view.
    void Reveal()
    {
        if (state_.Selection().isEmpty())
            return;
        const QModelIndex index = model_->index(state_.Selection());
        if (!index.isValid())
            return;
        // Follow calls this with syncing_ already set, so the former value is put back instead of
        // plain false.
        const bool wasSyncing = syncing_;
        syncing_ = true;
        // With root "/" and /data/music/live selected, this expands /data/music, then /data, and
        // stops at the root.
        for (QModelIndex parent = index.parent(); parent.isValid() && parent != tree_->rootIndex();
             parent = parent.parent())
            tree_->expand(parent);
        if (index != tree_->currentIndex())
            tree_->setCurrentIndex(index);
        tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
        syncing_ = wasSyncing;
    }

    // A burst of model signals ends in one Reveal: the first starts a zero timer, the others
    // return while it is outstanding. The timer runs once control is back in the event loop.
    void QueueReveal()
    {
        if (!revealPending_ || revealQueued_)
            return;
        revealQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            revealQueued_ = false;
            // Asked again because the user may have scrolled or selected something since the timer
            // was started.
            if (revealPending_)
                Reveal();
        });
    }

    void Follow()
    {
        syncing_ = true;
        setWindowTitle(state_.WindowText());
        status_->setText(state_.StatusText());
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(state_.OkEnabled());
        if (!state_.Selection().isEmpty()) {
            const QModelIndex index = model_->index(state_.Selection());
            // After a user's click the index is already current, so the tree is not recentred
            // under the mouse.
            if (index.isValid() && index != tree_->currentIndex()) {
                revealPending_ = true;
                Reveal();
            }
            // Text the user is typing is not overwritten.
            if (edit_ && !edit_->hasFocus())
                edit_->setText(QFileInfo(state_.Selection()).fileName());
        }
        syncing_ = false;
    }

    void OkClicked()
    {
        if (edit_ && !edit_->text().isEmpty()) {
            const QString typed = edit_->text();
            const QString base = state_.Selection().isEmpty() ? QStringLiteral("/") : state_.Selection();
            // With /data selected, "music" becomes /data/music, while "/tmp" is taken as it
            // stands.
            const QString candidate = QDir::isAbsolutePath(typed) ? typed : base + QLatin1Char('/') + typed;
            const QFileInfo info(candidate);
            if (info.isDir() || ((state_.Info().ulFlags & BIF_BROWSEINCLUDEFILES) && info.exists())) {
                chosen = ShellItem{CleanAbsolutePath(candidate)};
                accept();
                return;
            }
            // Follow fills the edit with the selected folder's own name, so text equal to that
            // name counts as untouched and falls through to the selection. Without BIF_VALIDATE an
            // unknown name also falls through.
            if (QFileInfo(base).fileName() != typed && (state_.Info().ulFlags & BIF_VALIDATE)) {
                if (!state_.TypeInvalidName(typed))
                    reject();
                return;
            }
        }
        // The path is empty when nothing was selected; SHGetPathFromIDListA then reports false.
        chosen = ShellItem{state_.Selection()};
        accept();
    }

    BrowseDialog& state_;
    QFileSystemModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    // True while the code itself moves the tree, so its signals are not taken for the user's.
    bool syncing_ = false;
    bool revealPending_ = false;  // the selection was set, not chosen by the user
    bool revealQueued_ = false;
};

}  // namespace

std::optional<ShellItem> SHBrowseForFolderA(const BROWSEINFOA& info)
{
    BrowseDialog state(info);
    // The handler gets the state before Open, so it must call Open itself if the callback is to
    // hear BFFM_INITIALIZED.
    if (Handler())
        return Handler()(state);
    BrowseWindow window(state);
    // Sent once the window is connected, so what the callback sets reaches the widgets before they
    // are shown.
    state.Open();
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.chosen;
}

bool SHGetPathFromIDListA(const ShellItem& item, QString& path)
{
    path = item.Path;
    return !path.isEmpty();
}

// The item is written only on success.
bool SHGetSpecialFolderLocation(QWidget* /*owner*/, int csidl, ShellItem& item)
{
    QString path;
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DRIVES: path = QStringLiteral("/"); break;
    case CSIDL_PERSONAL:
    case CSIDL_MYDOCUMENTS: path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
    case CSIDL_MYMUSIC: path = QStandardPaths::writableLocation(QStandardPaths::MusicLocation); break;
    case CSIDL_MYVIDEO: path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation); break;
    case CSIDL_DESKTOPDIRECTORY: path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); break;
    // The generic locations are the user's shared folders, without an application name appended.
    case CSIDL_APPDATA: path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); break;
    case CSIDL_LOCAL_APPDATA: path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); break;
    case CSIDL_INTERNET_CACHE: path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation); break;
    case CSIDL_MYPICTURES: path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); break;
    case CSIDL_PROFILE: path = QDir::homePath(); break;
    default: return false;
    }
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    item.Path = CleanAbsolutePath(path);
    return true;
}

bool ShellParseDisplayName(const QString& displayName, ShellItem& item)
{
    if (displayName.isEmpty() || !QDir::isAbsolutePath(displayName) || !QFileInfo::exists(displayName))
        return false;
    item.Path = CleanAbsolutePath(displayName);
    return true;
}

bool ShellDllGetVersion(unsigned& major, unsigned& minor)
{
    if (VersionHook())
        return VersionHook()(major, minor);
    major = 6;
    minor = 0;
    return true;
}

BrowseHandler SetBrowseHandler(BrowseHandler handler)
{
    // The old handler is handed back so a test can restore it. The moved-from slot has no
    // dependable value until the next line fills it.
    BrowseHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

ShellVersionHook SetShellVersionHook(ShellVersionHook hook)
{
    ShellVersionHook previous = std::move(VersionHook());
    VersionHook() = std::move(hook);
    return previous;
}
