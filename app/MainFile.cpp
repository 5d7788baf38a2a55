// Loading one row's file into the two panels and saving the panels back.
#include "Main.h"

#include "ID3_Tag.h"

bool TMainForm::ReadFileTags(const QString& /*Path*/) { return false; }
bool TMainForm::ReadItemTags(int Row) { return ReadFileTags(GetItemPath(Row)); }
bool TMainForm::SaveItemV1(int /*Row*/) { return false; }
bool TMainForm::SaveItemV2(int /*Row*/) { return false; }
bool TMainForm::SaveItem(int /*Row*/) { return true; }
void TMainForm::LoadCurrentItem() {}
