// The main window's settings in the registry.
#include "Main.h"

void TMainForm::LoadSettings() {}
void TMainForm::SaveSettings() {}
