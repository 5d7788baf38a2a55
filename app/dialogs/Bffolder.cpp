/*
 * Runs the folder dialog from stored settings and keeps the path the user picks. Execute turns the
 * options and the root into a BROWSEINFOA and blocks in SHBrowseForFolderA; meanwhile the shell's
 * messages come back through BrowseCallback to HandleMessage. That method notes the dialog's
 * handle, applies the stored caption, status text, selection and OK state, and raises the events.
 * The handle is what the setters test: null, they only store; set, they also change the dialog on
 * screen.
 */
#include "Bffolder.h"

namespace {

// Versions are packed as in ReadShellVersion, major in the high 16 bits and minor in the low, so a
// plain >= orders them: 4.71 is 4 << 16 | 71 = 0x00040047.
constexpr std::uint32_t kShell471 = 0x00040047;
constexpr std::uint32_t kShell50 = 0x00050000;
constexpr std::uint32_t kShell60 = 0x00060000;

struct OptionFlag {
    BffolderOption option;
    unsigned flag;
    // 0 lets the option through even when the shell's version could not be read.
    std::uint32_t minimumShell;
};

// Older shells misread flags they do not know, so each option goes to the
// dialog only from the shell version that introduced it.
constexpr OptionFlag kOptionFlags[] = {
    {bffBrowseForComputer, BIF_BROWSEFORCOMPUTER, 0},
    {bffBrowseForPrinter, BIF_BROWSEFORPRINTER, 0},
    {bffDontGoBelowDomain, BIF_DONTGOBELOWDOMAIN, 0},
    {bffReturnFSAncestors, BIF_RETURNFSANCESTORS, 0},
    {bffReturnOnlyFSDirs, BIF_RETURNONLYFSDIRS, 0},
    {bffStatusText, BIF_STATUSTEXT, 0},
    {bffValidate, BIF_VALIDATE, kShell471},
    {bffEditBox, BIF_EDITBOX, kShell471},
    {bffBrowseIncludeFiles, BIF_BROWSEINCLUDEFILES, kShell471},
    {bffBrowseIncludeURLs, BIF_BROWSEINCLUDEURLS, kShell50},
    {bffNewDialogStyle, BIF_NEWDIALOGSTYLE, kShell50},
    {bffShareable, BIF_SHAREABLE, kShell50},
    {bffUseNewUI, BIF_USENEWUI, kShell50},
    {bffNoNewFolderButton, BIF_NONEWFOLDERBUTTON, kShell60},
    {bffNoTranslateTargets, BIF_NOTRANSLATETARGETS, kShell60},
    {bffUsageHint, BIF_UAHINT, kShell60},
};

// The open dialog is forgotten however SHBrowseForFolderA is left.
class DialogScope {
public:
    explicit DialogScope(BrowseDialog*& handle) : handle_(handle) {}
    ~DialogScope() { handle_ = nullptr; }

private:
    // A reference to the owner's own pointer, so that clearing it here is seen by the setters.
    BrowseDialog*& handle_;
};

}  // namespace

TBffolder::TBffolder()
{
    ReadShellVersion();
}

TBffolder::~TBffolder() = default;

void TBffolder::ReadShellVersion()
{
    shellVersion_ = 0;
    unsigned major = 0;
    unsigned minor = 0;
    if (ShellDllGetVersion(major, minor))
        shellVersion_ = ((major & 0xFFFFu) << 16) | (minor & 0xFFFFu);
}

unsigned TBffolder::BrowseFlags() const
{
    unsigned flags = 0;
    for (const OptionFlag& f : kOptionFlags) {
        if (options_.Contains(f.option) && shellVersion_ >= f.minimumShell)
            flags |= f.flag;
    }
    return flags;
}

// The enum lists the folders without the gaps in the shell's numbering, so later ordinals need an
// offset: rdDesktopDirectory is 15 and gives 16, rdCommonMusic is 49 and gives 53. Inserting or
// reordering enumerators breaks these ranges.
int TBffolder::SpecialFolderOf(TBffRootDir root)
{
    const int ordinal = static_cast<int>(root);
    if (root == rdUseSelectedDir)
        return -1;
    if (ordinal <= rdMyVideo)
        return ordinal;
    if (ordinal <= rdConnections)
        return ordinal + 1;
    if (ordinal <= rdCDBurnArea)
        return ordinal + 4;
    return 0x3D;  // rdComputersNearMe
}

bool TBffolder::Execute()
{
    // Starts from a fresh structure, because pidlRoot is set only on some paths below and a root
    // from an earlier call would otherwise remain.
    browseInfo_ = BROWSEINFOA();
    browseInfo_.ulFlags = BrowseFlags();

    ShellItem root;
    if (rootDir_ == rdUseSelectedDir) {
        if (!selectedDir_.isEmpty() && ShellParseDisplayName(selectedDir_, root))
            browseInfo_.pidlRoot = root;
    } else if (rootDir_ != rdDesktop) {
        if (SHGetSpecialFolderLocation(nullptr, SpecialFolderOf(rootDir_), root))
            browseInfo_.pidlRoot = root;
    }

    browseInfo_.hwndOwner = nullptr;  // the application's own window
    browseInfo_.lpszTitle = title_;
    browseInfo_.lpfn = &TBffolder::BrowseCallback;
    // Comes back as the callback's data argument, which is how the static function finds this
    // object.
    browseInfo_.lParam = this;

    std::optional<ShellItem> chosen;
    {
        DialogScope scope(dialogHandle_);
        chosen = SHBrowseForFolderA(browseInfo_);
    }
    if (!chosen)
        return false;
    // Stored as the shell gives it, not through SetSelectedDir.
    QString path;
    SHGetPathFromIDListA(*chosen, path);
    selectedDir_ = path;
    return true;
}

int TBffolder::BrowseCallback(BrowseDialog* dialog, unsigned message, const void* parameter, void* data)
{
    if ((message != BFFM_INITIALIZED && message != BFFM_SELCHANGED && message != BFFM_VALIDATEFAILEDA) || !data)
        return 0;
    return static_cast<TBffolder*>(data)->HandleMessage(dialog, message, parameter);
}

int TBffolder::HandleMessage(BrowseDialog* dialog, unsigned message, const void* parameter)
{
    // Stored before any event runs, so a handler that calls a setter reaches the open dialog.
    dialogHandle_ = dialog;
    switch (message) {
    case BFFM_INITIALIZED: {
        const QString caption = GetCaption();
        if (!caption.isEmpty())
            dialog->SetWindowText(caption);
        dialog->SetStatusText(statusText_);
        if (!selectedDir_.isEmpty())
            dialog->SetSelection(selectedDir_);
        dialog->EnableOK(enableOK_);
        // Raised last, so what the handler sets is not overwritten by the stored values above.
        if (OnInitialized)
            OnInitialized(this);
        return 0;
    }
    case BFFM_SELCHANGED:
        if (OnSelectionChanged) {
            QString newSel;
            if (parameter)
                SHGetPathFromIDListA(*static_cast<const ShellItem*>(parameter), newSel);
            OnSelectionChanged(this, newSel);
        }
        return 0;
    case BFFM_VALIDATEFAILEDA: {
        bool keepOpen = false;
        if (shellVersion_ >= kShell471 && OnValidateFailed) {
            // Here the parameter is the text itself, while a selection change passes a shell item.
            const QString newSel = parameter ? *static_cast<const QString*>(parameter) : QString();
            OnValidateFailed(this, newSel, keepOpen);
        }
        // Non-zero keeps the dialog open; with no handler it closes.
        return keepOpen ? 1 : 0;
    }
    default: return 0;
    }
}

void TBffolder::SetSelectedDir(const QString& dir)
{
    QString stored = dir;
    // The length test spares a drive root: "C:\" has three characters and keeps its backslash.
    if (stored.size() > 3 && stored.endsWith(QLatin1Char('\\')) && stored.at(1) == QLatin1Char(':'))
        stored.chop(1);
    selectedDir_ = stored;
    if (dialogHandle_)
        dialogHandle_->SetSelection(selectedDir_);
}

QString TBffolder::GetCaption()
{
    if (dialogHandle_ && caption_.isEmpty())
        caption_ = dialogHandle_->WindowText();
    return caption_;
}

void TBffolder::SetCaption(const QString& caption)
{
    if (caption.isEmpty())
        return;
    caption_ = caption;
    if (dialogHandle_)
        dialogHandle_->SetWindowText(caption_);
}

void TBffolder::SetStatusText(const QString& text)
{
    statusText_ = text;
    if (dialogHandle_)
        dialogHandle_->SetStatusText(statusText_);
}

void TBffolder::SetEnableOK(bool enable)
{
    enableOK_ = enable;
    if (dialogHandle_)
        dialogHandle_->EnableOK(enableOK_);
}
