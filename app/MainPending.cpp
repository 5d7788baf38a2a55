// Handlers of the main window that are wired to their controls already but
// whose work is still to be written. Each one leaves this file for a file of
// its own concern (settings, rows, panels, adding, batch commands...) as it
// is written; until then a click on its control does nothing.
#include "Main.h"

#include "DropFiles.h"

// ---- settings
void TMainForm::LoadSettings() {}
void TMainForm::SaveSettings() {}

// ---- adding files; a drop still has to give its list back to the shell
void TMainForm::AddFilesMIClick(QObject* /*Sender*/) {}
void TMainForm::AddDirectoryMIClick(QObject* /*Sender*/) {}
void TMainForm::WMDropFiles(TWMDropFiles& Message)
{
    DragFinish(Message.Drop);
    Message.Drop = nullptr;
}

// ---- the list as a whole
void TMainForm::RefreshTagsMIClick(QObject* /*Sender*/) {}
void TMainForm::ClearMP3MIClick(QObject* /*Sender*/) {}
void TMainForm::FileListColumnClick(QObject* /*Sender*/, int /*Column*/) {}
void TMainForm::FileListCompare(QObject* /*Sender*/, QTreeWidgetItem* /*Item1*/,
                                QTreeWidgetItem* /*Item2*/, int /*Data*/, int& Compare)
{
    Compare = 0;
}

// ---- selection, playing and the context menu
void TMainForm::FileListClick(QObject* /*Sender*/) {}
void TMainForm::FileListDblClick(QObject* /*Sender*/) {}
void TMainForm::FileListKeyUp(QObject* /*Sender*/, int& /*Key*/, Qt::KeyboardModifiers /*Shift*/) {}
void TMainForm::FileListContextPopup(QObject* /*Sender*/, const QPoint& /*MousePos*/, bool& /*Handled*/) {}
void TMainForm::PlayMP3MIClick(QObject* /*Sender*/) {}
void TMainForm::PlayMP3Click(QObject* /*Sender*/) {}

// ---- file information
void TMainForm::FileInfoMIClick(QObject* /*Sender*/) {}

// ---- batch commands
void TMainForm::SaveBtnClick(QObject* /*Sender*/) {}
void TMainForm::DeleteBtnClick(QObject* /*Sender*/) {}
void TMainForm::DeleteID3BtnClick(QObject* /*Sender*/) {}
void TMainForm::ApplyToAllClick(QObject* /*Sender*/) {}
void TMainForm::RenameBtnClick(QObject* /*Sender*/) {}
void TMainForm::UndoRenameMIClick(QObject* /*Sender*/) {}
void TMainForm::WriteID3Click(QObject* /*Sender*/) {}
void TMainForm::CreateID3v1Click(QObject* /*Sender*/) {}
void TMainForm::CreateID3v2Click(QObject* /*Sender*/) {}

// ---- panels and schemes
void TMainForm::v1tov2BtnClick(QObject* /*Sender*/) {}
void TMainForm::v2tov1BtnClick(QObject* /*Sender*/) {}
void TMainForm::ID3v1CBClick(QObject* /*Sender*/) {}
void TMainForm::ID3v2CBClick(QObject* /*Sender*/) {}
void TMainForm::UseImportClick(QObject* /*Sender*/) {}
void TMainForm::HelpBtnClick(QObject* /*Sender*/) {}
void TMainForm::TrackKeyPress(QObject* /*Sender*/, QChar& /*Key*/) {}
void TMainForm::TrackV2KeyPress(QObject* /*Sender*/, QChar& /*Key*/) {}
