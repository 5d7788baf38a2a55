// TLoadingForm: the small "Please Wait..." window that stands on screen
// while files go into the main window's file list, and the class that does
// the adding: dropped paths, the picker's choice and recursive folder scans
// all end in AddFile, which skips a file already listed and fills a new row
// from a temporary ID3_Tag.
#ifndef QUILLIN_LOADING_H
#define QUILLIN_LOADING_H

#include "DropFiles.h"
#include "Forms.h"
#include "Gauge.h"

#include "ui_Loading.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

struct TFileRow;

class TLoadingForm : public TForm, public Ui::TLoadingForm {
    Q_OBJECT
public:
    explicit TLoadingForm(QWidget* Owner = nullptr);

    // Set by CancelBtnClick, cleared at every showing; every adding loop
    // stops when it is set.
    bool CancelRequested = false;

    // Progress 0, then the maximum (0 keeps the previous one), then the text switch.
    void ResetProgress(int Maximum, bool ShowText);
    // Shows and closes the window itself and releases the drop.
    void AddDroppedFiles(TWMDropFiles& Message);
    // Entry i of Folders is the folder of entry i of Names.
    void AddFileList(const QStringList& Folders, const QStringList& Names);
    // Every file matching Mask in Folder and, depth first, in its sub-folders
    // (hidden ones excepted).
    void ScanDirectory(QString Folder, QString Mask);
    void AddFile(QString Folder, QString Name);
    // Folder ends in "/"; both compared exactly. Inside an adding run the
    // answer comes from the run's index of the listed rows; outside one it
    // costs a pass over the list.
    bool IsInFileList(const QString& Folder, const QString& Name);
    // A new row's record from its file: name, folder and original name,
    // then what a temporary tag object reads (TMainForm::FillRowFromTag),
    // with the file's time as the tag object's open measured it.
    void FillListItem(TFileRow& Row, const QString& Folder, const QString& Name);

    void FormShow(QObject* Sender);
    void CancelBtnClick(QObject* Sender);

    // The folder-scan mask and the endings a dropped file is accepted by.
    static const QString ScanMask;
    static const QStringList DroppedEndings;

private:
    // One adding operation, outermost call to innermost: the first to start
    // indexes the rows, the last to end drops the index. The list only
    // grows during a run (the loops process no messages and nothing else
    // touches it), so the index stays in step by taking each new row.
    class AddingRun {
    public:
        explicit AddingRun(TLoadingForm& form);
        ~AddingRun();
        AddingRun(const AddingRun&) = delete;
        AddingRun& operator=(const AddingRun&) = delete;

    private:
        TLoadingForm& form_;
    };
    using ListedKey = std::pair<QString, QString>;  // folder, caption

    int runDepth_ = 0;
    QSet<ListedKey> listed_;

    // The real folders of the scan in progress, outermost first: a link back
    // to one of them would lead the scan round in a circle.
    QStringList scanChain_;
};

extern TLoadingForm* LoadingForm;

#endif
