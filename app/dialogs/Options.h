// TOptionsForm: the program's general options. The other windows read them
// straight from its controls (AutoAdvanceSave, EndBeep, SaveWindowPos...);
// the registry keeps them between runs.
#ifndef QUILLIN_OPTIONS_H
#define QUILLIN_OPTIONS_H

#include "Forms.h"

#include "ui_Options.h"

#include <QString>

class QTreeWidgetItem;
class TBffolder;
class TListView;

// The program's registry key under HKEY_CURRENT_USER. The main window, the
// filters window (with its subkey "Filters") and this window keep their
// values there.
inline const QString SettingsKeyPath = QStringLiteral("\\Software\\Orvel Software\\Quillin MP3");

// Grid lines of the main window's file list; the list keeps the state.
void SetFileListGridLines(TListView* list, bool show);
bool FileListGridLines(const TListView* list);

class TOptionsForm : public TForm, public Ui::TOptionsForm {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* Owner = nullptr);
    ~TOptionsForm() override;

    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void FormShortCut(TWMKey& Msg, bool& Handled);
    void OptionTreeChange(QObject* Sender, QTreeWidgetItem* Node);
    void PickPickerBtnClick(QObject* Sender);
    void PickBrowseBtnClick(QObject* Sender);

    // The folder browser of the two "..." buttons.
    TBffolder* DirBrowser = nullptr;

    // The options as they stood when the window was last shown; Cancel
    // puts them back.
    bool SavedAutoAdvanceSave = false;
    bool SavedAutoAdvanceDelete = false;
    bool SavedAutoAdvanceRename = false;
    bool SavedEndBeep = false;
    bool SavedSaveWindowPos = false;
    bool SavedShowGridLines = false;
    QString SavedDefaultPicker;
    QString SavedDefaultBrowse;

private:
    bool LoadOptions();
    bool SaveOptions();
    void ApplyOptions();
    void SnapshotOptions();
    void RestoreOptions();
    void BrowseInto(QLineEdit* edit);
};

extern TOptionsForm* OptionsForm;

#endif
