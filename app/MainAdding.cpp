// Adding files and folders to the list: the picker, the folder browser and
// files dropped on the window.
#include "Main.h"

#include "DropFiles.h"

void TMainForm::AddFilesMIClick(QObject* /*Sender*/) {}
void TMainForm::AddDirectoryMIClick(QObject* /*Sender*/) {}
void TMainForm::WMDropFiles(TWMDropFiles& Message)
{
    DragFinish(Message.Drop);
    Message.Drop = nullptr;
}
