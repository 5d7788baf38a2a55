// Opening the file-information window for the current row.
#include "Main.h"

void TMainForm::FileInfoMIClick(QObject* /*Sender*/) {}
