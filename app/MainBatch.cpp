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
