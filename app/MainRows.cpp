// The rows of the file list: where a row's file lives and refreshing a row
// from the tag object after its file changed.
#include "Main.h"

#include "ID3_Tag.h"

QString TMainForm::GetItemDirectory(int Row)
{
    return FileList->SubItem(Row, ColumnMap[fcDirectory]);
}

QString TMainForm::GetItemPath(int Row)
{
    return GetItemDirectory(Row) + FileList->Caption(Row);
}

void TMainForm::UpdateListItem(int /*Row*/) {}
