// TBffolder: the browse-for-folder object. Set Title (and as needed
// Caption, SelectedDir as the starting folder, Options, RootDir), call
// Execute, and on true read the chosen folder from SelectedDir.
//
// The shell's version is learnt once, when the object is made, and only the
// options that shell understands reach the dialog. While a dialog is open,
// SetSelectedDir, SetCaption, SetStatusText and SetEnableOK also act on it.
#ifndef QUILLIN_BFFOLDER_H
#define QUILLIN_BFFOLDER_H

#include "ShellBrowse.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>

enum BffolderOption {
    bffBrowseForComputer,
    bffBrowseForPrinter,
    bffDontGoBelowDomain,
    bffReturnFSAncestors,
    bffReturnOnlyFSDirs,
    bffStatusText,
    bffValidate,
    bffEditBox,
    bffBrowseIncludeFiles,
    bffBrowseIncludeURLs,
    bffNewDialogStyle,
    bffShareable,
    bffUseNewUI,
    bffNoNewFolderButton,
    bffNoTranslateTargets,
    bffUsageHint,
};

// A set of BffolderOption, 16 bits: Options() << bffNewDialogStyle.
class TBffolderOptions {
public:
    TBffolderOptions() = default;
    TBffolderOptions(std::initializer_list<BffolderOption> options)
    {
        for (BffolderOption o : options)
            *this << o;
    }
    bool Contains(BffolderOption o) const { return (bits_ >> o) & 1u; }
    TBffolderOptions& operator<<(BffolderOption o)
    {
        bits_ = static_cast<std::uint16_t>(bits_ | (1u << o));
        return *this;
    }
    TBffolderOptions& operator>>(BffolderOption o)
    {
        bits_ = static_cast<std::uint16_t>(bits_ & ~(1u << o));
        return *this;
    }
    bool operator==(const TBffolderOptions& other) const { return bits_ == other.bits_; }
    std::uint16_t Bits() const { return bits_; }

private:
    std::uint16_t bits_ = 0;
};

enum TBffRootDir {
    rdDesktop,
    rdInternet,
    rdPrograms,
    rdControlPanel,
    rdPrinters,
    rdPersonal,
    rdFavorites,
    rdStartup,
    rdRecent,
    rdSendTo,
    rdBitBucked,
    rdStartMenu,
    rdMyDocuments,
    rdMyMusic,
    rdMyVideo,
    rdDesktopDirectory,
    rdDrives,
    rdNetwork,
    rdNetHood,
    rdFonts,
    rdTemplates,
    rdCommonStartMenu,
    rdCommonPrograms,
    rdCommonStartup,
    rdCommonDesktopDirectory,
    rdAppData,
    rdPrintHood,
    rdLocalAppData,
    rdAltStartup,
    rdCommonAltStartup,
    rdCommonFavorites,
    rdInternetCache,
    rdCookies,
    rdHistory,
    rdCommonAppData,
    rdWindows,
    rdSystem,
    rdProgramFiles,
    rdMyPictures,
    rdProfile,
    rdSystemX86,
    rdProgramFilesX86,
    rdProgramFilesCommon,
    rdProgramFilesCommonX86,
    rdCommonTemplates,
    rdCommonDocuments,
    rdCommonAdmintools,
    rdAdmintools,
    rdConnections,
    rdCommonMusic,
    rdCommonPictures,
    rdCommonVideo,
    rdResources,
    rdRecourcesLocalized,
    rdCommonOemLinks,
    rdCDBurnArea,
    rdComputersNearMe,
    rdUseSelectedDir,
};

class TBffolder {
public:
    TBffolder();
    virtual ~TBffolder();
    TBffolder(const TBffolder&) = delete;
    TBffolder& operator=(const TBffolder&) = delete;

    // Shows the dialog and waits. True when a folder was chosen with OK (then
    // SelectedDir holds its path, empty for an item without one); false after
    // Cancel, with every property as it was.
    bool Execute();

    // Events; an empty function is an unassigned event.
    std::function<void(TBffolder* Sender)> OnInitialized;
    std::function<void(TBffolder* Sender, const QString& NewSel)> OnSelectionChanged;
    std::function<void(TBffolder* Sender, const QString& NewSel, bool& Continue)> OnValidateFailed;

    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    QString SelectedDir() const { return selectedDir_; }
    // Drops the last backslash of a longer drive path ("C:\Music\" is kept as
    // "C:\Music"); nothing else is trimmed.
    void SetSelectedDir(const QString& dir);

    // While a dialog is open, an empty caption first takes the dialog's own
    // title, and keeps it.
    QString GetCaption();
    QString Caption() { return GetCaption(); }
    // An empty caption is ignored.
    void SetCaption(const QString& caption);

    QString StatusText() const { return statusText_; }
    void SetStatusText(const QString& text);

    bool EnableOK() const { return enableOK_; }
    void SetEnableOK(bool enable);

    TBffolderOptions Options() const { return options_; }
    void SetOptions(const TBffolderOptions& options) { options_ = options; }

    TBffRootDir RootDir() const { return rootDir_; }
    void SetRootDir(TBffRootDir root) { rootDir_ = root; }

    // The shell's version as (major << 16) | minor, 0 when it could not be read.
    std::uint32_t ShellVersion() const { return shellVersion_; }
    // The open dialog, null whenever none is open.
    BrowseDialog* DialogHandle() const { return dialogHandle_; }

    // The browse flags Options gives under the shell's version.
    unsigned BrowseFlags() const;
    // The shell's special-folder number of a root, -1 for rdUseSelectedDir.
    static int SpecialFolderOf(TBffRootDir root);

    // Handed to the shell with the object itself as the data word.
    static int BrowseCallback(BrowseDialog* dialog, unsigned message, const void* parameter, void* data);

private:
    void ReadShellVersion();
    int HandleMessage(BrowseDialog* dialog, unsigned message, const void* parameter);

    TBffolderOptions options_{bffStatusText};
    TBffRootDir rootDir_ = rdDesktop;
    BROWSEINFOA browseInfo_;
    QString title_;
    QString selectedDir_;
    QString caption_;
    QString statusText_;
    bool enableOK_ = true;
    BrowseDialog* dialogHandle_ = nullptr;
    std::uint32_t shellVersion_ = 0;
};

#endif
