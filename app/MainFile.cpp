// Loading one row's file into the two panels and saving the panels back.
#include "Main.h"

#include "Dialogs.h"
#include "ID3_Tag.h"
#include "PathText.h"
#include "SysUtils.h"

#include <QApplication>
#include <QPalette>

namespace {

const QColor GrayText(128, 128, 128);

// Sets the active and inactive groups only, so a disabled label keeps its usual disabled colour.
void SetFontColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The box of a failed open or save: the message, the cause in brackets and,
// after a blank line, the path. The cause is the engine's (the system's
// reason for the call that failed); "file no longer exists?" only when the
// file is in fact gone.
QString FailureBox(const QString& message, const ID3_Tag& tag, const QString& path, const QString& shown)
{
    QString cause;
    if (IsFileGone(path))
        cause = QStringLiteral("file no longer exists?");
    else if (*tag.GetFailureText())
        cause = QString::fromLocal8Bit(tag.GetFailureText());
    QString text = message;
    if (!cause.isEmpty())
        text += QStringLiteral(" (") + cause + QLatin1Char(')');
    return text + QStringLiteral("\n\n") + PathShown(shown);
}

QString OpenError(const ID3_Tag& tag, const QString& path)
{
    return FailureBox(QStringLiteral("Error opening MP3 File"), tag, path, path);
}

// A tag the engine cannot account for byte by byte is never written: the
// message says why, and what can still be done with the file.
QString KeepError(const ID3_Tag& tag)
{
    return QStringLiteral("Error saving MP3 File (") + QString::fromLatin1(tag.GetV2Refusal()) +
           QStringLiteral("; deleting the ID3v2 tag or saving only ID3v1 still works)\n\n");
}

}  // namespace

QString TMainForm::SaveErrorText(const QString& Path, const QString& Shown)
{
    return FailureBox(QStringLiteral("Error saving MP3 File"), *TagFile, Path, Shown.isNull() ? Path : Shown);
}

void TMainForm::ResetTagFile(const QString& Path)
{
    TagFile->Reset();
    TagFile->SetFileName(PathBytes(Path).constData());
}

bool TMainForm::ReadFileTags(const QString& Path)
{
    bool found = false;
    ResetTagFile(Path);
    FileReadFailed = !TagFile->ReadTags();
    if (!FileReadFailed) {
        if (TagFile->HasV1())
            found = true;
        else
            ClearV1Panel();
        if (TagFile->HasV2())
            found = true;
        else
            ClearV2Panel();
    } else {
        MessageBoxA(nullptr, OpenError(*TagFile, Path));
        ClearPanels();
    }
    TagFile->CloseFile();
    return found;
}

bool TMainForm::ReadItemTags(int Row)
{
    return ReadFileTags(GetItemPath(Row));
}

bool TMainForm::SaveItemV1(int Row)
{
    const QString path = GetItemPath(Row);
    ResetTagFile(path);
    TrimV1Panel();
    V1PanelToTag();
    const bool written = TagFile->WriteV1();
    if (written) {
        TagFile->ReadV2();
        UpdateListItem(Row);
    } else {
        MessageBoxA(nullptr, SaveErrorText(path));
        FileList->viewport()->update();
    }
    return written;
}

bool TMainForm::SaveItemV2(int Row)
{
    const QString path = GetItemPath(Row);
    ResetTagFile(path);
    TagFile->ReadV2();
    if (!TagFile->CanWriteV2()) {
        TagFile->CloseFile();
        MessageBoxA(nullptr, KeepError(*TagFile) + PathShown(path));
        return false;
    }
    // Asked before the write: a tag that grows gives the file a new inode.
    const bool shownFile = V2ShownIsTagFile();
    V2PanelToTag();
    const bool written = TagFile->WriteV2();
    if (written) {
        // The fields now show what the file holds, so a later save of this
        // file must not take them for the texts read before this one.
        if (shownFile)
            RememberShownV2();
        TagFile->ReadV1();
        UpdateListItem(Row);
    } else {
        MessageBoxA(nullptr, SaveErrorText(path));
        FileList->viewport()->update();
    }
    return written;
}

// The ID3v2 save is attempted even when the ID3v1 one failed. A version whose box is clear counts
// as saved, so with both clear the result is true and nothing is written.
bool TMainForm::SaveItem(int Row)
{
    bool savedV1 = true;
    bool savedV2 = true;
    if (ID3v1CB->isChecked())
        savedV1 = SaveItemV1(Row);
    if (ID3v2CB->isChecked())
        savedV2 = SaveItemV2(Row);
    return savedV1 && savedV2;
}

void TMainForm::LoadCurrentItem()
{
    const int row = CurrentItem;
    const QString caption = FileList->Caption(row);
    const bool importing = UseImport->isChecked() && !ImportCB->currentText().isEmpty();

    DeleteBtn->setEnabled(ReadItemTags(row));
    if (FileReadFailed) {
        // The file is gone or unreadable, and its box has said so: the
        // panels show no file, and nothing offers to save, delete or rename
        // one, so neither a guessed tag nor a second box follows.
        ShowUnreadableItem();
        return;
    }

    if (TagFile->HasV1()) {
        hasID3v1Bmp->setPixmap(TagBitmaps[0]);
        DeleteID3v1Btn->setEnabled(true);
        TagToV1Panel();
    } else {
        hasID3v1Bmp->setPixmap(TagBitmaps[1]);
        DeleteID3v1Btn->setEnabled(false);
        if (importing && ID3v1CB->isChecked()) {
            ImportV1FromFileName(caption);
            TrimV1Panel();
            V1PanelToTag();
        }
    }

    const int version = TagFile->GetV2Version();
    QLabel* const labels[3] = {v22Lbl, v23Lbl, v24Lbl};
    for (int number = 2; number <= 4; ++number) {
        if (number != version)
            SetFontColour(labels[number - 2], GrayText);
    }

    if (TagFile->HasV2()) {
        hasID3v2Bmp->setPixmap(TagBitmaps[0]);
        DeleteID3v2Btn->setEnabled(true);
        if (version >= 2 && version <= 4)
            SetFontColour(labels[version - 2], QApplication::palette().color(QPalette::WindowText));
        TagToV2Panel();
    } else {
        hasID3v2Bmp->setPixmap(TagBitmaps[1]);
        DeleteID3v2Btn->setEnabled(false);
        if (importing && ID3v2CB->isChecked()) {
            ImportV2FromFileName(caption);
            TrimV2Panel();
            V2PanelToTag();
        }
    }

    FileLoaded->setText(PathShown(caption));
    ClipV1Panel();
    TagFile->CloseFile();
}

void TMainForm::ShowUnreadableItem()
{
    ClearPanels();  // with the "no tag" pictures and grey version labels
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{SaveBtn, DeleteBtn, RenameBtn, DeleteID3v1Btn, DeleteID3v2Btn})
        button->setEnabled(false);
    FileLoaded->setText(QStringLiteral("No File Loaded!"));
    TagFile->CloseFile();
}
