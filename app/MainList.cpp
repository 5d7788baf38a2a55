// The file list as a whole: selection, playing, the context menu, sorting,
// refreshing and clearing.
#include "Main.h"

void TMainForm::RefreshTagsMIClick(QObject* /*Sender*/) {}
void TMainForm::ClearMP3MIClick(QObject* /*Sender*/) {}
void TMainForm::FileListColumnClick(QObject* /*Sender*/, int /*Column*/) {}
void TMainForm::FileListCompare(QObject* /*Sender*/, QTreeWidgetItem* /*Item1*/,
                                QTreeWidgetItem* /*Item2*/, int /*Data*/, int& Compare)
{
    Compare = 0;
}
void TMainForm::FileListClick(QObject* /*Sender*/) {}
void TMainForm::FileListDblClick(QObject* /*Sender*/) {}
void TMainForm::FileListKeyUp(QObject* /*Sender*/, int& /*Key*/, Qt::KeyboardModifiers /*Shift*/) {}
void TMainForm::FileListContextPopup(QObject* /*Sender*/, const QPoint& /*MousePos*/, bool& /*Handled*/) {}
void TMainForm::PlayMP3MIClick(QObject* /*Sender*/) {}
void TMainForm::PlayMP3Click(QObject* /*Sender*/) {}
