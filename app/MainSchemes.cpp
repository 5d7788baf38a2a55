// The rename and import schemes.
#include "Main.h"

void TMainForm::UseImportClick(QObject* /*Sender*/) {}
void TMainForm::HelpBtnClick(QObject* /*Sender*/) {}
