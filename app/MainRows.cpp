// The rows of the file list: where a row's file lives, and filling a row
// from the tag object that has read its file.
#include "Main.h"

#include "ID3_Tag.h"
#include "SysUtils.h"
#include "TextRoutines.h"

QString TMainForm::GetItemDirectory(int Row)
{
    return FileList->SubItem(Row, ColumnMap[fcDirectory]);
}

QString TMainForm::GetItemPath(int Row)
{
    const TFileRow& row = FileList->Row(Row);
    return row.Folder + row.Name;
}

void TMainForm::FillRowFromTag(TFileRow& Row, ID3_Tag& Tag, int Age)
{
    Row.HasV1 = Tag.HasV1();
    Row.HasV2 = Tag.HasV2();
    if (Row.HasV2)
        Row.Title = V2FullText(Tag, ID3_Tag::PanelField::Title);
    else if (Row.HasV1)
        Row.Title = TakeTagText(Tag.GetV1Title());
    else
        Row.Title.clear();
    const TTagImage image = Row.HasV1 ? (Row.HasV2 ? tgBothTags : tgV1Only) : (Row.HasV2 ? tgV2Only : tgNoTags);
    Row.Image = static_cast<std::uint8_t>(image);
    FileList->Model()->SetImage(image, ImageList.value(image));

    Row.Bitrate = Tag.GetBitrate();
    Row.Size = static_cast<std::uint32_t>(Tag.GetFileLength());
    Row.Minutes = Tag.GetMinutes();
    Row.Seconds = Tag.GetSeconds();

    // FileAge gives -1 for a time that has no date form (before 1980, after
    // 2107, or the file gone), and only times that have one otherwise.
    if (Age != -1)
        Row.Modified = Age;
}

void TMainForm::UpdateListItem(int Row)
{
    const int age = FileAge(GetItemPath(Row));
    FileList->Model()->ChangeRow(Row, [this, age](TFileRow& row) { FillRowFromTag(row, *TagFile, age); });
    NoteRowFileChanged(Row);
}
