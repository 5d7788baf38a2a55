// Adding files and folders to the list: the picker, the folder browser and
// files dropped on the window. The adding itself is the loading window's.
#include "Main.h"

#include "Bffolder.h"
#include "DropFiles.h"
#include "Loading.h"
#include "Picker.h"
#include "SysUtils.h"

#include "ID3_Tag.h"

#include <QStringList>

void TMainForm::AddFilesMIClick(QObject* /*Sender*/)
{
    TagFile->CloseFile();

    // Each showing starts with an empty choice, and with what is on disk now.
    PickerForm->SelectedDirs->clear();
    PickerForm->Selected->clear();
    PickerForm->DirList->Update();
    PickerForm->FileList->Update();
    PickerForm->SelectedLbl->setText(QStringLiteral("0 files"));
    if (PickerForm->ShowModal() != mrOk)
        return;

    QStringList names;
    for (int i = 0; i < PickerForm->Selected->count(); ++i)
        names << PickerForm->SelectedName(i);
    FileList->hide();
    LoadingForm->Show();
    LoadingForm->Update();
    LoadingForm->AddFileList(*PickerForm->SelectedDirs, names);
    LoadingForm->Close();
    FileList->show();
}

void TMainForm::AddDirectoryMIClick(QObject* /*Sender*/)
{
    TagFile->CloseFile();
    FolderBrowser->SetCaption(QStringLiteral("Choose MP3 Folder"));
    FolderBrowser->SetTitle(QStringLiteral("Select Your MP3 Folder Below"));
    const QString remembered = FolderBrowser->SelectedDir();

    if (FolderBrowser->Execute() && DirectoryExists(FolderBrowser->SelectedDir())) {
        LoadingForm->ResetProgress(100, false);
        LoadingForm->Show();
        LoadingForm->Update();
        LoadingForm->ScanDirectory(FolderBrowser->SelectedDir(), TLoadingForm::ScanMask);
        LoadingForm->Close();
        return;  // the chosen folder stays the next browse's start
    }
    FolderBrowser->SetSelectedDir(remembered);
}

void TMainForm::WMDropFiles(TWMDropFiles& Message)
{
    FileList->hide();
    LoadingForm->AddDroppedFiles(Message);
    FileList->show();
}
