// The batch commands on the selected rows: save, delete, apply to all,
// rename and undo, export and conversion between the tag versions.
#include "Main.h"

void TMainForm::SaveBtnClick(QObject* /*Sender*/) {}
void TMainForm::DeleteBtnClick(QObject* /*Sender*/) {}
void TMainForm::DeleteID3BtnClick(QObject* /*Sender*/) {}
void TMainForm::ApplyToAllClick(QObject* /*Sender*/) {}
void TMainForm::RenameBtnClick(QObject* /*Sender*/) {}
void TMainForm::UndoRenameMIClick(QObject* /*Sender*/) {}
void TMainForm::WriteID3Click(QObject* /*Sender*/) {}
void TMainForm::CreateID3v1Click(QObject* /*Sender*/) {}
void TMainForm::CreateID3v2Click(QObject* /*Sender*/) {}

bool TMainForm::ConfirmAction(const QString& /*Text*/) { return false; }
bool TMainForm::AskYesNo(const QString& /*Text*/) { return false; }
void TMainForm::SaveCursor() {}
void TMainForm::RestoreCursor() {}
void TMainForm::EndBatchBeep() {}
bool TMainForm::RenameItemFile(const QString& /*Name*/, int /*Row*/) { return false; }
QString TMainForm::GetItemOriginalName(int /*Row*/) { return QString(); }
