// The class library's file-system controls that the file picker links
// together: a drive box drives a folder tree, which drives a file list; a
// filter box sets the file list's mask. Each control reads the disk at once
// (synchronously) whenever its folder, drive or mask changes, or on Update.
//
// Folder texts are absolute and cleaned, without a closing "/" except the
// root "/" itself. Hidden entries (names beginning with ".") are not shown.
#ifndef QUILLIN_FILECONTROLS_H
#define QUILLIN_FILECONTROLS_H

#include <QComboBox>
#include <QListWidget>
#include <QStringList>

#include <functional>

// The files of one folder that match a mask (several masks separated by
// ';'), as bare names sorted by name. Several may be selected.
class TFileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFileListBox(QWidget* parent = nullptr);

    QString Directory() const { return directory_; }
    void SetDirectory(const QString& dir);
    QString Mask() const { return mask_; }
    void SetMask(const QString& mask);
    // Reads the folder again.
    void Update();

    // The names as the disk holds them (PathText); an entry's text is the
    // name as shown on screen.
    QStringList Items() const;
    QString Name(int index) const;
    static constexpr int NameRole = Qt::UserRole;
    bool Selected(int index) const;

private:
    QString directory_;
    QString mask_ = QStringLiteral("*.*");
};

// The folder tree: the current folder's ancestors from the root down, the
// current folder, and its sub-folders. Activating an entry (double click,
// Enter) makes it the current folder.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    QString Directory() const { return directory_; }
    // False, with nothing changed, when the folder does not exist. Points
    // the linked file list at the new folder, then runs OnChange.
    bool SetDirectory(const QString& dir);
    // Reads the current folder's sub-folders again (moving up when it has
    // gone), refreshes the file list, then runs OnChange.
    void Update();

    TFileListBox* FileList() const { return fileList_; }
    void SetFileList(TFileListBox* list);

    // The path of entry `index` of the tree.
    QString EntryPath(int index) const;

    std::function<void()> OnChange;

signals:
    void Change();

private:
    void Fill();
    // Fills the list for directory_ and tells the file list and the owner.
    void ShowDirectory();

    QString directory_;
    TFileListBox* fileList_ = nullptr;
};

// The drives: "/" and every mounted volume, by its mount point. Choosing
// one moves the linked folder tree there; the box follows the tree's
// folder to the volume that holds it.
class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

    QString Drive() const;
    // The volume that holds `path` (the longest mount point above it).
    QString DriveOf(const QString& path) const;
    // Reads the mounted volumes again.
    void Update();

    TDirectoryListBox* DirList() const { return dirList_; }
    void SetDirList(TDirectoryListBox* list);

private:
    void Follow();

    TDirectoryListBox* dirList_ = nullptr;
};

// Filter entries "description|mask|description|mask..."; the box shows the
// descriptions, and choosing one sets the linked file list's mask.
class TFilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFilterComboBox(QWidget* parent = nullptr);

    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter);
    // The chosen entry's mask; "*.*" when there is none.
    QString Mask() const;

    TFileListBox* FileList() const { return fileList_; }
    void SetFileList(TFileListBox* list);

private:
    void Chosen();

    QString filter_;
    QStringList masks_;
    TFileListBox* fileList_ = nullptr;
};

#endif
