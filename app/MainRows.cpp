// The rows of the file list: where a row's file lives and refreshing a row
// from the tag object after its file changed.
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
    return GetItemDirectory(Row) + FileList->Caption(Row);
}

void TMainForm::UpdateListItem(int Row)
{
    const bool hasV1 = TagFile->HasV1();
    const bool hasV2 = TagFile->HasV2();
    int image = tgNoTags;
    QString title;
    if (hasV1 && hasV2) {
        image = tgBothTags;
        title = V2FullText(*TagFile, ID3_Tag::PanelField::Title);
    } else if (hasV1) {
        image = tgV1Only;
        title = TakeTagText(TagFile->GetV1Title());
    } else if (hasV2) {
        image = tgV2Only;
        title = V2FullText(*TagFile, ID3_Tag::PanelField::Title);
    }
    FileList->SetImage(Row, image, ImageList.value(image));
    FileList->SetSubItem(Row, ColumnMap[fcV1], hasV1 ? QStringLiteral("Y") : QString());
    FileList->SetSubItem(Row, ColumnMap[fcV2], hasV2 ? QStringLiteral("Y") : QString());
    FileList->SetSubItem(Row, ColumnMap[fcTitle], title);
    FileList->SetSubItem(Row, ColumnMap[fcBitrate], QString::number(TagFile->GetBitrate()));
    FileList->SetSubItem(Row, ColumnMap[fcSize],
                         FormatFloat(QStringLiteral("#,;;0"),
                                     static_cast<double>(static_cast<std::uint32_t>(TagFile->GetFileLength()))));
    FileList->SetSubItem(Row, ColumnMap[fcLength], TakeTagText(TagFile->GetLengthText()));
    NoteRowFileChanged(Row);

    // A file whose date cannot be read keeps the dates the row showed.
    try {
        const QString path = GetItemPath(Row);
        const QString modified = DateTimeToStr(FileDateToDateTime(FileAge(path)));
        FileList->SetSubItem(Row, ColumnMap[fcModified], modified);
        FileList->SetSubItem(Row, ColumnMap[fcModifiedTS], QString::number(FileAge(path)));
    } catch (...) {
    }
}
