/*
 * Each change of folder or mask clears a list widget and refills it from a fresh disk search. A
 * folder change runs down from the tree, through the file list, to the Change signal and the
 * owner's callback; that signal leads back to the drive box, which reselects its entry with its
 * own signals blocked. The links between controls are plain pointers that may be null and are not
 * owned, so a linked control must outlive its link. Lists keep the real name or path as item data,
 * because the item text is only a display form.
 */
#include "FileControls.h"

#include "FindFile.h"
#include "PathText.h"
#include "SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>

namespace {

// Holds an entry's full path; its text is indented and converted for display, so it cannot serve
// as a path.
constexpr int PathRole = Qt::UserRole;

// A folder and a name or mask joined with one separator, also at the root.
QString Join(const QString& folder, const QString& name)
{
    // "/" and "home" give "/home", "/home" and "me" give "/home/me". An empty name just closes the
    // folder with a slash, which DriveOf relies on.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

// ---------------------------------------------------------------- file list

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only notes the folder: the list stays empty until SetDirectory, SetMask or Update reads the
    // disk.
    directory_ = CleanAbsolutePath(QDir::currentPath());
}

void TFileListBox::SetDirectory(const QString& dir)
{
    directory_ = CleanAbsolutePath(dir);
    Update();
}

void TFileListBox::SetMask(const QString& mask)
{
    mask_ = mask;
    Update();
}

void TFileListBox::Update()
{
    clear();
    TSearchRec found;
    // Plain files only, read-only ones included: no folders, nothing hidden.
    if (FindFirst(Join(directory_, mask_), faReadOnly | faArchive, found) == 0) {
        // A successful FindFirst has already put the first match in `found`, so it is handled
        // before FindNext overwrites it.
        do {
            if (!(found.Attr & faDirectory)) {
                auto* entry = new QListWidgetItem(PathShown(found.Name), this);
                entry->setData(NameRole, found.Name);
            }
        } while (FindNext(found) == 0);
    }
    FindClose(found);
}

QStringList TFileListBox::Items() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << Name(i);
    return names;
}

QString TFileListBox::Name(int index) const
{
    // item() gives null for an index out of range, which ends as an empty name here and as false
    // in Selected.
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(NameRole).toString() : QString();
}

bool TFileListBox::Selected(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry && entry->isSelected();
}

// ---------------------------------------------------------------- folder tree

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    directory_ = CleanAbsolutePath(QDir::currentPath());
    Fill();
    // The path is copied out of the entry before the call, because SetDirectory refills the list
    // and so deletes that entry.
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* entry) { SetDirectory(entry->data(PathRole).toString()); });
}

bool TDirectoryListBox::SetDirectory(const QString& dir)
{
    if (dir.isEmpty() || !DirectoryExists(dir))
        return false;
    directory_ = CleanAbsolutePath(dir);
    ShowDirectory();
    return true;
}

void TDirectoryListBox::Update()
{
    // A folder removed since it was shown gives way to the nearest one above
    // it that is still there.
    while (!DirectoryExists(directory_) && directory_ != QLatin1String("/"))
        directory_ = QFileInfo(directory_).path();
    ShowDirectory();
}

void TDirectoryListBox::ShowDirectory()
{
    // The order matters: tree and file list both show the new folder before the signal and
    // OnChange run, so listeners never see the old files.
    Fill();
    if (fileList_)
        fileList_->SetDirectory(directory_);
    emit Change();
    if (OnChange)
        OnChange();
}

void TDirectoryListBox::SetFileList(TFileListBox* list)
{
    fileList_ = list;
    if (fileList_)
        fileList_->SetDirectory(directory_);
}

QString TDirectoryListBox::EntryPath(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(PathRole).toString() : QString();
}

void TDirectoryListBox::Fill()
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    QStringList chain;  // "/", "/home", "/home/me" ...
    QString path = directory_;
    while (true) {
        chain.prepend(path);
        if (path == QLatin1String("/"))
            break;
        const QString parent = QFileInfo(path).path();
        // Stops a path that no longer gets shorter, which would otherwise loop forever without
        // reaching "/".
        if (parent == path || parent.isEmpty())
            break;
        path = parent;
    }
    int depth = 0;
    for (const QString& folder : chain) {
        // fileName() of "/" is empty, so the root is shown as itself.
        const QString name = folder == QLatin1String("/") ? folder : QFileInfo(folder).fileName();
        // Two spaces per level: for "/home/me" the root gets 0, "home" 2 and "me" 4; depth then
        // stands at 3, so the sub-folders below get 6.
        auto* entry = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + PathShown(name), this);
        entry->setData(PathRole, folder);
        ++depth;
    }
    // The last row is the current folder only at this point, before the sub-folders are appended.
    setCurrentRow(count() - 1);

    TSearchRec found;
    // The folder search leaves out hidden folders, as the tree always has.
    if (FindFirst(Join(directory_, QStringLiteral("*")), faDirectory, found) == 0) {
        do {
            if ((found.Attr & faDirectory) && found.Name != QLatin1String(".") && found.Name != QLatin1String("..")) {
                auto* entry =
                    new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + PathShown(found.Name), this);
                entry->setData(PathRole, Join(directory_, found.Name));
            }
        } while (FindNext(found) == 0);
    }
    FindClose(found);
}

// ---------------------------------------------------------------- drive box

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent)
{
    // A long mount point must not widen the window's whole column.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    Update();
    // activated comes from a user's choice only, so an index set by Follow does not move the tree.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (dirList_)
            dirList_->SetDirectory(Drive());
    });
}

QString TDriveComboBox::Drive() const
{
    return currentText();
}

QString TDriveComboBox::DriveOf(const QString& path) const
{
    const QString clean = CleanAbsolutePath(path);
    QString best = QStringLiteral("/");
    for (int i = 0; i < count(); ++i) {
        const QString root = itemText(i);
        // The closing slash makes the match stop at whole folder names: "/home" holds "/home/me"
        // but not "/homework". With both "/" and "/home" mounted, "/home/me" yields "/home", the
        // longer one.
        const bool holds = clean == root || clean.startsWith(Join(root, QString()));
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

void TDriveComboBox::Update()
{
    // Clearing and refilling move the current index; outside listeners are not to take that for a
    // choice.
    const QSignalBlocker quiet(this);
    clear();
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = CleanAbsolutePath(volume.rootPath());
        if (!roots.contains(root))
            roots << root;
    }
    // Sorting starts at the second entry so that "/" stays first; it is always there, so begin() +
    // 1 is valid even with no other volume.
    std::sort(roots.begin() + 1, roots.end());
    addItems(roots);
    Follow();
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list)
{
    // Without this a tree linked earlier would go on calling Follow.
    if (dirList_)
        disconnect(dirList_, nullptr, this, nullptr);
    dirList_ = list;
    if (dirList_)
        connect(dirList_, &TDirectoryListBox::Change, this, &TDriveComboBox::Follow);
    Follow();
}

void TDriveComboBox::Follow()
{
    if (!dirList_)
        return;
    const QSignalBlocker quiet(this);
    // DriveOf returns an entry's text or "/", which Update always adds, so the search finds a row.
    setCurrentIndex(findText(DriveOf(dirList_->Directory())));
}

// ---------------------------------------------------------------- filter box

TFilterComboBox::TFilterComboBox(QWidget* parent) : QComboBox(parent)
{
    // Unlike activated, this signal also comes when code changes the index, so the mask follows
    // that too.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) { Chosen(); });
}

void TFilterComboBox::SetFilter(const QString& filter)
{
    filter_ = filter;
    masks_.clear();
    const QStringList parts = filter.split(QLatin1Char('|'));
    {
        const QSignalBlocker quiet(this);
        clear();
        // Takes the parts in pairs: "All|*.*|Music|*.mp3" gives two entries. A last description
        // without a mask is dropped, and an empty filter gives no entries.
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            addItem(parts[i]);
            masks_ << parts[i + 1];
        }
        setCurrentIndex(masks_.isEmpty() ? -1 : 0);
    }
    // Called once by hand after the block ends: the first addItem already selects a row before its
    // mask is stored, so the signals in between are held back.
    Chosen();
}

QString TFilterComboBox::Mask() const
{
    const int index = currentIndex();
    return index >= 0 && index < masks_.size() ? masks_[index] : QStringLiteral("*.*");
}

void TFilterComboBox::SetFileList(TFileListBox* list)
{
    fileList_ = list;
    Chosen();
}

void TFilterComboBox::Chosen()
{
    if (fileList_)
        fileList_->SetMask(Mask());
}
