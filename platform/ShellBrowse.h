// The shell's browse-for-folder dialog (SHBrowseForFolderA and the calls
// around it), its version and its special folders.
//
// Items are file-system paths; an item with an empty path is a place that
// has none (the desktop's own root, for one). The dialog is a folder tree
// of our own; while it is open, the callback given in BROWSEINFOA hears
// BFFM_INITIALIZED, BFFM_SELCHANGED and BFFM_VALIDATEFAILEDA and may talk
// back to the dialog through the BrowseDialog it is handed (window text,
// status text, selection, OK button).
//
// Tests replace the dialog with SetBrowseHandler: the handler gets the
// BrowseDialog, plays the user (Open, Select, TypeName) and returns the
// chosen item, or nothing for Cancel. No window is created then.
#ifndef QUILLIN_SHELLBROWSE_H
#define QUILLIN_SHELLBROWSE_H

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// Browse flags.
constexpr unsigned BIF_RETURNONLYFSDIRS = 0x0001;
constexpr unsigned BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr unsigned BIF_STATUSTEXT = 0x0004;
constexpr unsigned BIF_RETURNFSANCESTORS = 0x0008;
constexpr unsigned BIF_EDITBOX = 0x0010;
constexpr unsigned BIF_VALIDATE = 0x0020;
constexpr unsigned BIF_NEWDIALOGSTYLE = 0x0040;
constexpr unsigned BIF_USENEWUI = 0x0050;
constexpr unsigned BIF_BROWSEINCLUDEURLS = 0x0080;
constexpr unsigned BIF_UAHINT = 0x0100;
constexpr unsigned BIF_NONEWFOLDERBUTTON = 0x0200;
constexpr unsigned BIF_NOTRANSLATETARGETS = 0x0400;
constexpr unsigned BIF_BROWSEFORCOMPUTER = 0x1000;
constexpr unsigned BIF_BROWSEFORPRINTER = 0x2000;
constexpr unsigned BIF_BROWSEINCLUDEFILES = 0x4000;
constexpr unsigned BIF_SHAREABLE = 0x8000;

// Messages to the callback.
constexpr unsigned BFFM_INITIALIZED = 1;      // parameter: null
constexpr unsigned BFFM_SELCHANGED = 2;       // parameter: const ShellItem*
constexpr unsigned BFFM_VALIDATEFAILEDA = 3;  // parameter: const QString* (the typed name)

// Special folders that have a place here; every other CSIDL value has none.
constexpr int CSIDL_DESKTOP = 0x00;           // the root of everything ("/")
constexpr int CSIDL_PERSONAL = 0x05;          // XDG documents folder
constexpr int CSIDL_MYDOCUMENTS = 0x0C;       // XDG documents folder
constexpr int CSIDL_MYMUSIC = 0x0D;           // XDG music folder
constexpr int CSIDL_MYVIDEO = 0x0E;           // XDG videos folder
constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;  // XDG desktop folder
constexpr int CSIDL_DRIVES = 0x11;            // "/"
constexpr int CSIDL_APPDATA = 0x1A;           // XDG config folder
constexpr int CSIDL_LOCAL_APPDATA = 0x1C;     // XDG data folder
constexpr int CSIDL_INTERNET_CACHE = 0x20;    // XDG cache folder
constexpr int CSIDL_MYPICTURES = 0x27;        // XDG pictures folder
constexpr int CSIDL_PROFILE = 0x28;           // the home folder

// The window title the dialog has until someone sets another.
extern const char* const kBrowseDialogTitle;  // "Browse For Folder"

struct ShellItem {
    QString Path;  // empty: the item has no file-system path
};

class BrowseDialog;

// The callback's shape: the dialog, the message, its parameter and the data
// word given in BROWSEINFOA. Its result matters for BFFM_VALIDATEFAILEDA
// only: non-zero keeps the dialog open.
using BFFCALLBACK = int (*)(BrowseDialog* dialog, unsigned message, const void* parameter, void* data);

struct BROWSEINFOA {
    QWidget* hwndOwner = nullptr;
    std::optional<ShellItem> pidlRoot;  // none: the desktop
    QString lpszTitle;                  // the title line above the tree
    unsigned ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    void* lParam = nullptr;
};

// One open dialog, as the callback and a test see it.
class BrowseDialog {
public:
    explicit BrowseDialog(const BROWSEINFOA& info);

    const BROWSEINFOA& Info() const { return info_; }

    // What the callback may do while the dialog is open.
    void SetWindowText(const QString& text);            // SetWindowTextA
    QString WindowText() const { return windowText_; }  // GetWindowTextA
    void SetStatusText(const QString& text);            // BFFM_SETSTATUSTEXTA
    QString StatusText() const { return statusText_; }
    void SetSelection(const QString& path);  // BFFM_SETSELECTIONA with a path
    QString Selection() const { return selection_; }
    void EnableOK(bool enable);  // BFFM_ENABLEOK
    bool OkEnabled() const { return okEnabled_; }

    // What the user (or a test playing the user) does.
    void Open();                         // BFFM_INITIALIZED
    void Select(const ShellItem& item);  // the selection moves: BFFM_SELCHANGED
    // A name typed in the edit box that names no folder: with BIF_VALIDATE
    // the callback hears BFFM_VALIDATEFAILEDA; true when it keeps the
    // dialog open.
    bool TypeInvalidName(const QString& typed);

    // Every message the dialog received, in order ("SetWindowText:..." and
    // so on), so tests can tell what reached it.
    const QStringList& Log() const { return log_; }

    // Called after every change of text, status, selection or OK state, so
    // the real window follows.
    std::function<void()> Changed;

private:
    int Notify(unsigned message, const void* parameter);
    void Record(const QString& entry);

    BROWSEINFOA info_;
    QString windowText_;
    QString statusText_;
    QString selection_;
    bool okEnabled_ = true;
    QStringList log_;
};

// Shows the dialog modally. The chosen item, or nothing after Cancel.
std::optional<ShellItem> SHBrowseForFolderA(const BROWSEINFOA& info);

// The item's file-system path; false (and an empty path) when it has none.
bool SHGetPathFromIDListA(const ShellItem& item, QString& path);

// The special folder's item; false when it has no place here or its folder
// does not exist.
bool SHGetSpecialFolderLocation(QWidget* owner, int csidl, ShellItem& item);

// The desktop folder's ParseDisplayName: an absolute path of an existing
// folder or file gives its item; anything else fails.
bool ShellParseDisplayName(const QString& displayName, ShellItem& item);

// The shell library's DllGetVersion: 6.0 here. False when the version
// cannot be read (only ever through a test's hook).
bool ShellDllGetVersion(unsigned& major, unsigned& minor);

// Tests: replace the dialog (an empty handler brings the real one back) and
// the version the shell reports (nothing: "cannot be read").
using BrowseHandler = std::function<std::optional<ShellItem>(BrowseDialog& dialog)>;
BrowseHandler SetBrowseHandler(BrowseHandler handler);
using ShellVersionHook = std::function<bool(unsigned& major, unsigned& minor)>;
ShellVersionHook SetShellVersionHook(ShellVersionHook hook);

#endif
