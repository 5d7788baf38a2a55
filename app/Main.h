// TMainForm: the program's main window, with the file list, the ID3v1 and
// ID3v2 editor panels, the menus, the tool bar and the option switches.
//
// The controls come from the form description Main.ui and are members under
// the names it gives them (SaveBtn, TitleV2, FileList...), so the other
// windows reach them as MainForm->SaveBtn. The class is split over a few
// files by concern: Main.cpp holds the life cycle, the menus and the message
// dispatch; MainSettings, MainAdding, MainList, MainFileInfo, MainPanels,
// MainSchemes and MainBatch the work of their concern.
#ifndef QUILLIN_MAIN_H
#define QUILLIN_MAIN_H

#include "DropFiles.h"
#include "FileListModel.h"
#include "FileReplace.h"
#include "Forms.h"
#include "Screen.h"
#include "SysUtils.h"

#include "ui_Main.h"

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class ID3_Tag;
class TBffolder;
class QPlainTextEdit;

// TTagImage, TFileColumn and the row record TFileRow: FileListModel.h.

// The program's version and release date, shown by the About window.
extern const char* const ProgramVersion;
extern const char* const ProgramReleaseDate;

class TMainForm : public TForm, public Ui::TMainForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* Owner = nullptr);
    ~TMainForm() override;

    // ---- members that live as long as the window
    TForm* DebugForm = nullptr;
    QPlainTextEdit* DebugMemo = nullptr;
    QString VersionString;
    QString VersionDate;
    ID3_Tag* TagFile = nullptr;
    TBffolder* FolderBrowser = nullptr;
    QString AppDir;
    TCursor SavedCursor = crDefault;
    QPixmap TagBitmaps[2];  // [0] the tag-present picture, [1] the tag-absent one
    int CurrentItem = -1;
    int SortColumn = -1;
    bool SortDescending = false;
    std::uint8_t ColumnMap[FileColumnCount] = {};

    // ImageList: the 16 x 16 row pictures (TTagImage) and tag pictures.
    QVector<QPixmap> ImageList;

    // ---- life cycle
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);

    // ---- message dispatch: a message begins with its unsigned message number,
    // as TWMDropFiles does. Dropped files arrive as WM_DROPFILES.
    void Dispatch(void* Message);
    virtual void WMDropFiles(TWMDropFiles& Message);

    // ---- settings (kept in the registry)
    virtual void LoadSettings();
    virtual void SaveSettings();

    // ---- menu commands and their tool bar forwarders
    void AddFilesMIClick(QObject* Sender);
    void AddDirectoryMIClick(QObject* Sender);
    void ExitMIClick(QObject* Sender);
    void RefreshTagsMIClick(QObject* Sender);
    void ClearMP3MIClick(QObject* Sender);
    void PlayMP3MIClick(QObject* Sender);
    void FileInfoMIClick(QObject* Sender);
    void UndoRenameMIClick(QObject* Sender);
    void FiltersMIClick(QObject* Sender);
    void OptionsMIClick(QObject* Sender);
    void ContentsMIClick(QObject* Sender);
    void AboutMIClick(QObject* Sender);

    void AddFileBtnClick(QObject* Sender);
    void AddDirectoryBtnClick(QObject* Sender);
    void OptionsBtnClick(QObject* Sender);
    void FiltersBtnClick(QObject* Sender);
    void ClearMP3BtnClick(QObject* Sender);
    void PlayMP3BtnClick(QObject* Sender);
    void FileInfoBtnClick(QObject* Sender);
    void UndoRenameBtnClick(QObject* Sender);
    void ExitBtnClick(QObject* Sender);

    void PopupClick(QObject* Sender);
    void DebugBtnClick(QObject* Sender);

    // ---- context menu of the file list
    void PlayMP3Click(QObject* Sender);
    void WriteID3Click(QObject* Sender);
    void CreateID3v1Click(QObject* Sender);
    void CreateID3v2Click(QObject* Sender);

    // ---- the file list
    void FileListClick(QObject* Sender);
    void FileListDblClick(QObject* Sender);
    // Key: the key's code as the short-cut handlers compare it (VirtualKeyFromQt).
    void FileListKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void FileListContextPopup(QObject* Sender, const QPoint& MousePos, bool& Handled);
    void FileListColumnClick(QObject* Sender, int Column);
    void FileListCompare(QObject* Sender, const TFileRow& Item1, const TFileRow& Item2, int Data, int& Compare);

    // ---- buttons and boxes of the panels
    void SaveBtnClick(QObject* Sender);
    void DeleteBtnClick(QObject* Sender);
    void DeleteID3BtnClick(QObject* Sender);
    void RenameBtnClick(QObject* Sender);
    void ApplyToAllClick(QObject* Sender);
    void v1tov2BtnClick(QObject* Sender);
    void v2tov1BtnClick(QObject* Sender);
    void ID3v1CBClick(QObject* Sender);
    void ID3v2CBClick(QObject* Sender);
    void UseImportClick(QObject* Sender);
    void HelpBtnClick(QObject* Sender);
    // Key filters of the two track fields: a Key set to NUL is dropped.
    void TrackKeyPress(QObject* Sender, QChar& Key);
    void TrackV2KeyPress(QObject* Sender, QChar& Key);

    // ==== rows, panels, loading and saving one file, selection, sorting
    // Rows of the file list: caption = file name, then the ten TFileColumn
    // sub-items through ColumnMap. The full path is the directory + caption.
    QString GetItemDirectory(int Row);
    QString GetItemPath(int Row);
    void UpdateListItem(int Row);
    // The one fill of a row from a tag object that has read the row's file,
    // for new rows and refreshed ones alike: the marks, picture, title, audio
    // figures and size, and the file's time Age (as FileAge gives it). A time
    // without a date form (-1) leaves the row's time as it was (none, for a
    // new row).
    void FillRowFromTag(TFileRow& Row, ID3_Tag& Tag, int Age);

    // The two tag panels and their transfers to and from TagFile.
    unsigned char GetV1GenreIndex();
    void SelectV1Genre(unsigned char Number);
    // Reads a leading "(n)" genre reference of the first Length characters of
    // Text; may cut the reference off Text. NoGenre when there is none.
    int ParseGenreReference(QString& Text, int Length);
    void TrimV1Panel();
    void TrimV2Panel();
    void TrimPanels();
    void ClipV1Panel();
    void V1PanelToTag();
    void V2PanelToTag();
    void ClearV1Panel();
    void ClearV2Panel();
    void ClearPanels();
    void TagToV1Panel();
    void TagToV2Panel();
    // The track part of the copy from the ID3v2 panel to the ID3v1 panel.
    void CopyTrackToV1Panel();

    // Loading one row's file into the panels and saving them back.
    // Empties the engine and points it at the file, ready for a read or a
    // write: the first step for each row a command works on.
    void ResetTagFile(const QString& Path);
    bool ReadFileTags(const QString& Path);
    // Whether the last ReadFileTags could not open its file (and said so).
    bool FileReadFailed = false;
    bool ReadItemTags(int Row);
    bool SaveItemV1(int Row);
    bool SaveItemV2(int Row);
    bool SaveItem(int Row);
    // The box of a failed save of Path by TagFile: "Error saving MP3 File",
    // the cause TagFile recorded (or "file no longer exists?" when the file
    // is gone), a blank line and Shown (the path when not given).
    QString SaveErrorText(const QString& Path, const QString& Shown = QString());
    void LoadCurrentItem();
    // No row current: panels cleared, the one-file commands disabled.
    void ShowNoCurrentItem();
    // The current row's file cannot be read: the same empty panels and
    // disabled commands, the row staying current.
    void ShowUnreadableItem();

    // The engine's 8-bit text (an ID3v1 field, the play length), deleted
    // once copied. ID3v2 text goes through TextRoutines' V2FullText.
    static QString TakeTagText(char* Text);
    // CommentV2 with carriage return + line feed between its lines.
    QString CommentV2Text();
    void SetCommentV2Text(const QString& Text);
    // The twelve ID3v2 fields in setter order: title, artist, album, year,
    // comment, track, genre, composer, orig. artist, copyright, URL, encoded by.
    static constexpr int V2FieldCount = 12;
    QString V2FieldText(int Field);
    void SetV2FieldText(int Field, const QString& Text);

    // What each ID3v2 field showed when TagToV2Panel filled it, and for which
    // file: a field still showing exactly that leaves its frame untouched on
    // save (UTF-16 text, several values, a comment's language...).
    void RememberShownV2();
    bool V2ShownIsTagFile();
    bool V2FieldUntouched(int Field);
    QString V2ShownPath;
    // The file itself (device and inode), so that a rename between reading
    // and saving does not make the shown texts count as another file's.
    std::uint64_t V2ShownDevice = 0;
    std::uint64_t V2ShownInode = 0;
    QString V2Shown[V2FieldCount];
    bool V2ShownValid = false;
    // ==== end rows and panels

    // ==== naming schemes
    // Rename schemes: the RenScheme text with its macros replaced by the
    // panels' values, and the text steps rename and import share.
    QString FirstNonBlank(const QString& First, const QString& Second, const QString& Default);
    void ReplaceMacro(QString& Text, const QString& Macro, const QString& V1Value, const QString& V2Value);
    QString ExpandRenameScheme();
    QString ApplyCharFilters(const QStringList& Filters, const QString& Text);
    QString CollapseRepeats(const QString& Text);
    QString StripExtension(const QString& FileName);
    QString GetExtension(const QString& FileName);
    // Import schemes: the ImportCB text read against a file name, filling a panel.
    int NextSchemeMacro(const QString& Scheme, QString& Macro, QString& Prefix, QString& Separator, bool WantSeparator);
    QString ExtractMacroValue(QString& Name, const QString& Prefix, const QString& Separator);
    void CapitalizeWords(QString& Text);
    void ImportV1FromFileName(const QString& FileName);
    void ImportV2FromFileName(const QString& FileName);
    // ==== end naming schemes

    // ==== batch commands
    // The shared frame of the commands that change every selected row.
    bool ConfirmAction(const QString& Text);
    bool AskYesNo(const QString& Text);
    void SaveCursor();
    void RestoreCursor();
    void EndBatchBeep();
    // Renames the row's file to Name inside its own folder; false, after
    // telling the user, when the rename is refused or fails.
    bool RenameItemFile(const QString& Name, int Row);
    QString GetItemOriginalName(int Row);
    // Why a rename of the row's file to Name would be refused, as the box
    // says it (a forbidden character or a hidden name, an existing target);
    // empty when it may go ahead.
    QString RenameRefusal(const QString& Name, int Row);
    // Gives the row's file its original name back, after checking that the
    // file under the row's name is still the one renamed (device and inode).
    bool UndoRenameItem(int Row);
    // The files the program renamed, by their path now, and which file each
    // is: an undo renames only that file back, never another one put there.
    QHash<QString, TFileIdentity> RenamedFiles;
    void NoteRenamedFile(const QString& OldPath, const QString& NewPath, bool BackToOriginal);
    // The row's file was rewritten by the program (a new inode).
    void NoteRowFileChanged(int Row);
    // Builds the row's new name from the panels by the rename scheme and
    // renames its file to it; with SaveFirst the panels are saved into the
    // file once the rename's question has been answered Yes.
    void RenameItem(int Row, bool SaveFirst = false);
    // Helpers of the passes over the rows.
    int SelectedRowCount();
    bool IsRow(int Row);
    void SetRowSelected(int Row, bool Selected);
    // Row CurrentItem selected, focused and loaded again; the list takes the
    // keyboard focus from StartedBy when that has it.
    void ReselectCurrentItem(QWidget* StartedBy);
    void ConvertSelectedTags(const QString& Question, bool FromV2, const std::function<bool(ID3_Tag&)>& Convert);
    // A pass over several rows gathers TagFile's whole-file rewrites in one
    // batch of the file layer (crt::ReplaceBatch), begun before the pass and
    // ended after it: the copies are then flushed together and put in place,
    // the rows whose files were replaced are read again, and one message
    // names the files that could not be changed.
    void BeginFileBatch();
    void EndFileBatch();
    std::unique_ptr<crt::ReplaceBatch> FileBatch;
    // ==== end batch commands

    // ==== settings, adding files, file information
    // ==== end settings, adding files, file information

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyFormDescription();
    void ConnectHandlers();
    void ConnectClick(QAbstractButton* button, void (TMainForm::*handler)(QObject*));
    void ConnectTrigger(QAction* item, void (TMainForm::*handler)(QObject*));

    bool firstShowDone_ = false;
    bool closeDone_ = false;
};

// ---- the seven windows, created once at start and kept until the end
extern TMainForm* MainForm;

// Creates the seven windows in the start-up order: MainForm, FileInfoForm,
// FiltersForm, LoadingForm, AboutForm, PickerForm, OptionsForm. `created`,
// when given, hears of each one as soon as it exists.
void CreateApplicationForms(const std::function<void(TForm* form)>& created = {});
// Destroys them, last created first.
void DestroyApplicationForms();

// Registers the pictures of the application's library (every window that
// shows one calls it; registering twice is harmless).
void InitAppResources();

// The entry function: title, windows, message loop. What is left of the
// command line once the application object has taken its own options is a
// list of files and folders, added as if they had been dropped on the window.
int WinMain(int argc, char** argv);

// Adds the files and folders of the command line to the list the way a drop
// of them adds them; a relative path is taken from WorkingDir. Nothing
// happens for an empty list.
void AddStartupPaths(const QStringList& Paths, const QString& WorkingDir);

// The help page: "Help/index.htm" in ProgramDir (ending in "/") when it is
// there, else the installed one in the data folder beside the folder of
// programs; the first when neither exists.
QString HelpPagePath(const QString& ProgramDir);

// The application's exception display: a message box with the exception's
// message; anything that is no Exception shows as one with an empty message.
void ShowApplicationException(std::exception_ptr error);

#endif
