// The main window's life cycle (creation, first showing, closing), its menu
// and tool bar commands that open another window or forward to another
// handler, its option switches and its message dispatch.
#include "Main.h"

#include "About.h"
#include "Bffolder.h"
#include "Dialogs.h"
#include "EditLimit.h"
#include "Fileinfo.h"
#include "Filters.h"
#include "Loading.h"
#include "Options.h"
#include "Picker.h"
#include "Shell.h"
#include "SysUtils.h"

#include "ID3_Tag.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcutEvent>
#include <QVBoxLayout>

#ifndef QUILLIN_VERSION
#define QUILLIN_VERSION "1.0.0"
#endif
#ifndef QUILLIN_DATA_FROM_BINDIR
#define QUILLIN_DATA_FROM_BINDIR "../share/quillin-mp3"
#endif

const char* const ProgramVersion = QUILLIN_VERSION;
const char* const ProgramReleaseDate = "December 21, 2026";

TMainForm* MainForm = nullptr;

// The pictures live in a resource file compiled into the application's
// library; a library's resources are registered only when asked for.
void InitAppResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Q_INIT_RESOURCE(quillin);
}

namespace {

const char* const RowPictures[] = {
    ":/images/row-both.png",  // tgBothTags
    ":/images/row-none.png",  // tgNoTags
    ":/images/row-v1.png",    // tgV1Only
    ":/images/row-v2.png",    // tgV2Only
    nullptr,
    nullptr,
    ":/images/tag-present.png",  // tgTagPresent
    ":/images/tag-absent.png",   // tgTagAbsent
};

class TrackKeyFilter : public QObject {
public:
    explicit TrackKeyFilter(TMainForm* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainForm* form_;
};

// A push button's mnemonic (Alt+S for Save) clicks the button at once,
// while the key is still down, instead of after Qt's short animation: what
// the panels show when the key is pressed is what the click works on, and
// no key typed or released meanwhile can change them first. Keys held down
// click once: the keyboard's repeats of the press click nothing.
//
// Watches the window too: every press is offered to it as a short-cut
// override before Qt dispatches the short-cut, which says whether the press
// is a repeat.
class MnemonicClickFilter : public QObject {
public:
    explicit MnemonicClickFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            repeated_ = static_cast<QKeyEvent*>(event)->isAutoRepeat();
            return false;
        }
        if (event->type() != QEvent::Shortcut)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled())
            return false;  // an ambiguous mnemonic only moves the focus, as Qt does it
        if (!repeated_)
            button->click();
        return true;
    }

private:
    bool repeated_ = false;
};

// Remembers a key whose press on the file list became a short-cut (a
// button's mnemonic, a menu item's key) instead of reaching the list, or a
// letter or digit typed with Alt, the mnemonic of a button that is disabled
// just now: its release is no key typed on the list, so it must not reload
// the panels under the command it started.
class ShortcutReleaseFilter : public QObject {
public:
    explicit ShortcutReleaseFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Every press is offered as a short-cut first; one that was none
        // reaches the list as a key press next.
        const bool mnemonic = (key->modifiers() & Qt::AltModifier) &&
                              ((key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) ||
                               (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9));
        if (event->type() == QEvent::ShortcutOverride || mnemonic)
            shortcutKeys_.insert(key->key());
        else
            shortcutKeys_.remove(key->key());
        return false;
    }
    // Whether this release ends a press that went to a short-cut; forgets it.
    bool TakeShortcutRelease(int qtKey) { return shortcutKeys_.remove(qtKey); }

private:
    QSet<int> shortcutKeys_;
};

}  // namespace

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(QWidget* Owner) : TForm(Owner)
{
    InitAppResources();
    // 1. the controls, as the form description builds them
    setupUi(this);
    ApplyFormDescription();
    ConnectHandlers();

    // 2. version and release date
    VersionString = QString::fromLatin1(ProgramVersion);
    VersionDate = QString::fromLatin1(ProgramReleaseDate);

    // 3. the one long-lived tag object
    TagFile = new ID3_Tag;

    // 4. the tag pictures
    for (const char* picture : RowPictures)
        ImageList.append(picture ? QPixmap(QString::fromLatin1(picture)) : QPixmap());
    TagBitmaps[0] = ImageList[tgTagPresent];
    TagBitmaps[1] = ImageList[tgTagAbsent];

    // 5. the rows' column map and the list's state
    for (int i = 0; i < FileColumnCount; ++i)
        ColumnMap[i] = static_cast<std::uint8_t>(i);
    SortColumn = -1;
    SortDescending = false;
    CurrentItem = -1;

    // 6. both schemes on "$ARTIST-$TITLE"
    RenScheme->setCurrentIndex(1);
    ImportCB->setCurrentIndex(1);

    // 7. the program's folder, with its separator
    AppDir = QCoreApplication::applicationDirPath();
    if (!AppDir.endsWith(QLatin1Char('/')))
        AppDir += QLatin1Char('/');

    // 8. the folder browser of Add Directory and of the side-file export
    FolderBrowser = new TBffolder;
    TBffolderOptions options = FolderBrowser->Options();
    options << bffNewDialogStyle << bffUsageHint;
    FolderBrowser->SetOptions(options);

    // 9. no file loaded yet: both panels say "no tag"
    hasID3v1Bmp->setPixmap(TagBitmaps[1]);
    hasID3v2Bmp->setPixmap(TagBitmaps[1]);

    // 10. from now on files may be dropped on the window
    setAcceptDrops(true);
}

TMainForm::~TMainForm()
{
    // The tag object and the folder browser outlive the close (see
    // FormClose); the debug window is gone already unless the window was
    // destroyed without being closed.
    delete TagFile;
    delete FolderBrowser;
    delete DebugForm;
}

// What Qt's form description cannot say itself: the menu bar's place, the
// column widths, the fields' length limits, and that this dialog-based
// window is the program's main window.
void TMainForm::ApplyFormDescription()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    MainLayout->setMenuBar(MainMenu);

    const QStringList widths =
        FileList->property("columnWidths").toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int column = 0; column < widths.size(); ++column)
        FileList->header()->resizeSection(column, widths[column].toInt());

    // A field's limit bounds what the user types; Qt's maxLength would also
    // cut the texts that loading and importing put there, before trimming.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        const QVariant limit = edit->property("typingLimit");
        if (limit.isValid())
            SetTypingLimit(edit, limit.toInt());
    }
    for (QComboBox* box : findChildren<QComboBox*>()) {
        const QVariant limit = box->property("typingLimit");
        if (limit.isValid() && box->lineEdit())
            SetTypingLimit(box->lineEdit(), limit.toInt());
    }

    OptionsBtn->setMenu(OptionsMenu);
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);

    // Enter presses no button of this window. A dialog would click its
    // default button on Enter, or the push button clicked last, and so save
    // or rename the current file on a key meant to end a typed value; Save
    // and Rename are pressed by a click, Space on the focused button or
    // their Alt mnemonics.
    auto* mnemonics = new MnemonicClickFilter(this);
    installEventFilter(mnemonics);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(mnemonics);
    }
    // A menu command's key held down runs the command once: held Ctrl+Z
    // would otherwise undo the rename of one row after the other.
    for (QAction* item : findChildren<QAction*>())
        item->setAutoRepeat(false);
}

void TMainForm::ConnectClick(QAbstractButton* button, void (TMainForm::*handler)(QObject*))
{
    connect(button, &QAbstractButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
}

void TMainForm::ConnectTrigger(QAction* item, void (TMainForm::*handler)(QObject*))
{
    connect(item, &QAction::triggered, this, [this, item, handler] { (this->*handler)(item); });
}

// Every handler meets its control here, and only here.
void TMainForm::ConnectHandlers()
{
    OnShow = [this] { FormShow(this); };
    OnClose = [this](TCloseAction& Action) {
        FormClose(this, Action);
        if (Action != caNone)
            QCoreApplication::quit();  // the main window's close ends the message loop
    };

    // main menu
    ConnectTrigger(AddFilesMI, &TMainForm::AddFilesMIClick);
    ConnectTrigger(AddDirectoryMI, &TMainForm::AddDirectoryMIClick);
    ConnectTrigger(ExitMI, &TMainForm::ExitMIClick);
    ConnectTrigger(RefreshTagsMI, &TMainForm::RefreshTagsMIClick);
    ConnectTrigger(ClearMP3MI, &TMainForm::ClearMP3MIClick);
    ConnectTrigger(PlayMP3MI, &TMainForm::PlayMP3MIClick);
    ConnectTrigger(FileInfoMI, &TMainForm::FileInfoMIClick);
    ConnectTrigger(UndoRenameMI, &TMainForm::UndoRenameMIClick);
    ConnectTrigger(FiltersMI, &TMainForm::FiltersMIClick);
    ConnectTrigger(OptionsMI, &TMainForm::OptionsMIClick);
    ConnectTrigger(ContentsMI, &TMainForm::ContentsMIClick);
    ConnectTrigger(AboutMI, &TMainForm::AboutMIClick);

    // tool bar
    ConnectClick(AddFileBtn, &TMainForm::AddFileBtnClick);
    ConnectClick(AddDirectoryBtn, &TMainForm::AddDirectoryBtnClick);
    ConnectClick(OptionsBtn, &TMainForm::OptionsBtnClick);
    ConnectClick(FiltersBtn, &TMainForm::FiltersBtnClick);
    ConnectClick(ClearMP3Btn, &TMainForm::ClearMP3BtnClick);
    ConnectClick(PlayMP3Btn, &TMainForm::PlayMP3BtnClick);
    ConnectClick(FileInfoBtn, &TMainForm::FileInfoBtnClick);
    ConnectClick(UndoRenameBtn, &TMainForm::UndoRenameBtnClick);
    ConnectClick(ToolButton3, &TMainForm::ContentsMIClick);
    ConnectClick(ExitBtn, &TMainForm::ExitBtnClick);

    // option switches
    for (QAction* item : {PadTrack, CapitalizeFirst, CollapseRepeatedImport, LowercaseAll, CollapseRepeatedRename,
                          ConfirmOnRename, SaveOnRen, IgnoreID3})
        ConnectTrigger(item, &TMainForm::PopupClick);

    // context menu of the file list
    ConnectTrigger(PlayMP3, &TMainForm::PlayMP3Click);
    ConnectTrigger(WriteID3v1, &TMainForm::WriteID3Click);
    ConnectTrigger(WriteID3v2, &TMainForm::WriteID3Click);
    ConnectTrigger(CreateID3v1, &TMainForm::CreateID3v1Click);
    ConnectTrigger(CreateID3v2, &TMainForm::CreateID3v2Click);

    // the file list
    connect(FileList, &TListView::Click, this, [this] { FileListClick(FileList); });
    connect(FileList, &TListView::DblClick, this, [this] { FileListDblClick(FileList); });
    auto* shortcutReleases = new ShortcutReleaseFilter(this);
    FileList->installEventFilter(shortcutReleases);
    connect(FileList, &TListView::KeyUp, this, [this, shortcutReleases](int qtKey, Qt::KeyboardModifiers modifiers) {
        if (shortcutReleases->TakeShortcutRelease(qtKey))
            return;
        int key = VirtualKeyFromQt(qtKey, modifiers);
        FileListKeyUp(FileList, key, modifiers);
    });
    connect(FileList, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        bool handled = false;
        FileListContextPopup(FileList, position, handled);
    });
    connect(FileList->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { FileListColumnClick(FileList, column); });

    // buttons and boxes of the panels
    ConnectClick(SaveBtn, &TMainForm::SaveBtnClick);
    ConnectClick(DeleteBtn, &TMainForm::DeleteBtnClick);
    ConnectClick(DeleteID3v1Btn, &TMainForm::DeleteID3BtnClick);
    ConnectClick(DeleteID3v2Btn, &TMainForm::DeleteID3BtnClick);
    ConnectClick(RenameBtn, &TMainForm::RenameBtnClick);
    ConnectClick(v1tov2Btn, &TMainForm::v1tov2BtnClick);
    ConnectClick(v2tov1Btn, &TMainForm::v2tov1BtnClick);
    ConnectClick(HelpBtn, &TMainForm::HelpBtnClick);
    ConnectClick(DebugBtn, &TMainForm::DebugBtnClick);
    for (QPushButton* button : {TitleATA, ArtistATA, AlbumATA, TrackATA, CommentATA, YearATA, GenreATA, TitleV2ATA,
                                ArtistV2ATA, AlbumV2ATA, TrackV2ATA, ComposerV2ATA, OrgArtistV2ATA, CopyrightV2ATA,
                                URLV2ATA, EncodedByV2ATA, CommentV2ATA, YearV2ATA, GenreV2ATA})
        ConnectClick(button, &TMainForm::ApplyToAllClick);
    ID3v1CB->OnClick = [this] { ID3v1CBClick(ID3v1CB); };
    ID3v2CB->OnClick = [this] { ID3v2CBClick(ID3v2CB); };
    UseImport->OnClick = [this] { UseImportClick(UseImport); };
    auto* keyFilter = new TrackKeyFilter(this);
    Track->installEventFilter(keyFilter);
    TrackV2->installEventFilter(keyFilter);
}

// The key filters of the two track fields see each typed character before
// the field does; a character they turn into NUL never reaches it.
bool TrackKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab)
        return false;  // moving on to the next field is no typing either
    const QString text = keyEvent->text();
    if (text.size() != 1 || (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;  // short-cuts and keys without a character are no typing
    QChar key = text.at(0);
    if (watched == form_->Track)
        form_->TrackKeyPress(watched, key);
    else
        form_->TrackV2KeyPress(watched, key);
    return key.isNull();
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    // Esc closes a secondary window; it must never end the program.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    TForm::keyPressEvent(event);
}

// ---------------------------------------------------------------- first showing and closing

void TMainForm::FormShow(QObject* /*Sender*/)
{
    if (firstShowDone_)
        return;
    firstShowDone_ = true;

    LoadSettings();

    // The diagnostic window stands right of the main window, as tall as it is
    // (taken after the settings, so it follows a restored rectangle).
    const QRect frame = frameGeometry();
    DebugForm = new TForm(nullptr);
    DebugForm->setWindowTitle(QStringLiteral("Debug Window"));
    DebugForm->setWindowFlags(Qt::Window);
    DebugForm->setGeometry(frame.left() + frame.width() + 10, frame.top(), 500, frame.height());
    DebugMemo = new QPlainTextEdit(DebugForm);
    auto* layout = new QVBoxLayout(DebugForm);
    layout->setContentsMargins(5, 5, 5, 5);  // anchored on all four sides
    layout->addWidget(DebugMemo);
}

void TMainForm::FormClose(QObject* /*Sender*/, TCloseAction& /*Action*/)
{
    // Whichever way the window closes (Exit, Ctrl+Q, the close box, the system
    // menu), this runs once: the settings are written once and nothing is
    // released twice.
    if (closeDone_)
        return;
    closeDone_ = true;

    // The window can close while one of its own handlers waits below us in a
    // message box, the picker or the folder browser (assistive technology
    // presses Exit regardless of modality; the session's end closes every
    // window). That handler goes on when its box returns and uses the tag
    // object, the picker's folder list and the folder browser, so they live
    // until the windows are destroyed, after the message loop has ended:
    // the tag object and the browser in ~TMainForm, the folder list in
    // ~TPickerForm. Nothing else of the close can be used by a handler.
    SaveSettings();
    delete DebugForm;  // and with it DebugMemo
    DebugForm = nullptr;
    DebugMemo = nullptr;
}

// ---------------------------------------------------------------- dropped files

void TMainForm::Dispatch(void* Message)
{
    const unsigned msg = *static_cast<const unsigned*>(Message);
    if (msg == WM_DROPFILES)
        WMDropFiles(*static_cast<TWMDropFiles*>(Message));
    // Every other message is Qt's own business: nothing else arrives here.
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    HDROP drop = DropFilesFromMime(event->mimeData());
    if (!drop)
        return;  // nothing in it is a local file
    event->acceptProposedAction();
    TWMDropFiles message;
    message.Drop = drop;
    Dispatch(&message);
}

// ---------------------------------------------------------------- commands

void TMainForm::ExitMIClick(QObject* /*Sender*/)
{
    Close();
}

void TMainForm::FiltersMIClick(QObject* /*Sender*/)
{
    FiltersForm->ShowModal();
}

void TMainForm::OptionsMIClick(QObject* /*Sender*/)
{
    OptionsForm->ShowModal();
}

QString HelpPagePath(const QString& ProgramDir)
{
    const QString page = QStringLiteral("Help/index.htm");
    const QString beside = ProgramDir + page;
    if (QFileInfo(beside).isFile())
        return beside;
    // An installed program keeps its data apart from its folder of programs.
    const QString installed = QDir::cleanPath(ProgramDir + QStringLiteral(QUILLIN_DATA_FROM_BINDIR "/") + page);
    return QFileInfo(installed).isFile() ? installed : beside;
}

void TMainForm::ContentsMIClick(QObject* /*Sender*/)
{
    // A missing page or no program to show it: nothing to tell the user.
    ShellExecuteA(nullptr, QString(), HelpPagePath(AppDir), QString(), QStringLiteral("/"), SW_SHOWNORMAL);
}

void TMainForm::AboutMIClick(QObject* /*Sender*/)
{
    AboutForm->VersionTxt->setText(VersionString + QStringLiteral(" (") + VersionDate + QStringLiteral(")"));
    AboutForm->ShowModal();
}

void TMainForm::DebugBtnClick(QObject* /*Sender*/)
{
    if (!DebugMemo)
        return;
    DebugMemo->clear();
    DebugMemo->appendPlainText(QString(30, QLatin1Char('-')));
}

void TMainForm::PopupClick(QObject* /*Sender*/)
{
    // The option items are checkable: the click has already turned the
    // clicked item's check mark over, and the mark is the whole option.
    // Nothing reaches the registry before the window closes.
}

// The tool bar's buttons do what the menu items do, with the item as Sender.
void TMainForm::AddFileBtnClick(QObject* /*Sender*/)
{
    AddFilesMIClick(AddFilesMI);
}
void TMainForm::AddDirectoryBtnClick(QObject* /*Sender*/)
{
    AddDirectoryMIClick(AddDirectoryMI);
}
void TMainForm::OptionsBtnClick(QObject* /*Sender*/)
{
    OptionsMIClick(OptionsMI);
}
void TMainForm::FiltersBtnClick(QObject* /*Sender*/)
{
    FiltersMIClick(FiltersMI);
}
void TMainForm::ClearMP3BtnClick(QObject* /*Sender*/)
{
    ClearMP3MIClick(ClearMP3MI);
}
void TMainForm::PlayMP3BtnClick(QObject* /*Sender*/)
{
    PlayMP3MIClick(PlayMP3MI);
}
void TMainForm::FileInfoBtnClick(QObject* /*Sender*/)
{
    FileInfoMIClick(FileInfoMI);
}
void TMainForm::UndoRenameBtnClick(QObject* /*Sender*/)
{
    UndoRenameMIClick(UndoRenameMI);
}
void TMainForm::ExitBtnClick(QObject* /*Sender*/)
{
    ExitMIClick(ExitMI);
}

// ---------------------------------------------------------------- the seven windows

void CreateApplicationForms(const std::function<void(TForm* form)>& created)
{
    auto made = [&created](TForm* form) {
        if (created)
            created(form);
    };
    // The first window made is the application's main window. The options
    // window comes last: it hands its default folders to the picker and to
    // the main window's folder browser, so both must exist by then.
    made(MainForm = new TMainForm);
    made(FileInfoForm = new TFileInfoForm);
    made(FiltersForm = new TFiltersForm);
    made(LoadingForm = new TLoadingForm);
    made(AboutForm = new TAboutForm);
    made(PickerForm = new TPickerForm);
    made(OptionsForm = new TOptionsForm);
}

void DestroyApplicationForms()
{
    delete OptionsForm;
    OptionsForm = nullptr;
    delete PickerForm;
    PickerForm = nullptr;
    delete AboutForm;
    AboutForm = nullptr;
    delete LoadingForm;
    LoadingForm = nullptr;
    delete FiltersForm;
    FiltersForm = nullptr;
    delete FileInfoForm;
    FileInfoForm = nullptr;
    delete MainForm;
    MainForm = nullptr;
}

void ShowApplicationException(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        message = e.Message();
    } catch (...) {
        // Only the class library's exceptions carry a message worth showing.
    }
    MessageBoxA(nullptr, message, ApplicationTitle(), MB_OK | MB_ICONERROR);
}
