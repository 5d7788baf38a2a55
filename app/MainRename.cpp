// Rename by the rename scheme and Undo Rename back to the name a row had
// when it was added.
//
// A new name is built from tag text, which anyone could have written: it is
// checked before any file operation so that it can neither leave the row's
// folder nor take the place of another file.
#include "Main.h"

#include "Dialogs.h"
#include "Filters.h"
#include "Options.h"
#include "SysUtils.h"

#include "ID3_Tag.h"

#include <QFile>
#include <QListWidget>

namespace {

QStringList RenameFilters()
{
    QStringList entries;
    for (int i = 0; i < FiltersForm->RenameFilterBox->count(); ++i)
        entries << FiltersForm->RenameFilterBox->item(i)->text();
    return entries;
}

// A name that can never be a file of the row's own folder: empty, the folder
// itself or its parent, or one holding a separator or a NUL.
bool LeavesFolder(const QString& name)
{
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0));
}

// The characters the rename message names as impossible in a file name, and
// the control characters. Names with them are refused so that renamed files
// still copy to the players' and other systems' file systems.
bool HasForbiddenCharacter(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || forbidden.contains(c))
            return true;
    return false;
}

}  // namespace

QString TMainForm::GetItemOriginalName(int Row)
{
    if (!IsRow(Row))
        return QString();
    return FileList->SubItem(Row, ColumnMap[fcOriginalName]);
}

bool TMainForm::RenameItemFile(const QString& Name, int Row)
{
    if (!IsRow(Row))
        return false;
    const QString folder = GetItemDirectory(Row);
    const QString caption = FileList->Caption(Row);
    const QString oldPath = folder + caption;
    const QString newPath = folder + Name;

    bool ok = true;
    if (LeavesFolder(Name)) {
        ok = false;
    } else if (Name != caption) {
        // The name the file had when it was added was a good name in this
        // folder, whatever it holds; every other name is checked.
        if (Name != GetItemOriginalName(Row) && HasForbiddenCharacter(Name))
            ok = false;
        else
            ok = RenameFile(oldPath, newPath);   // never replaces an existing file
    }

    if (ok) {
        FileList->SetCaption(Row, Name);
        if (SaveOnRen->isChecked())
            SaveItem(Row);
        return true;
    }
    QString text = QStringLiteral("New filename: ") + Name;
    if (!LeavesFolder(Name) && FileExists(newPath))
        text += QStringLiteral("\n\nA file by that name already exists!");
    else
        text += QStringLiteral("\n\nError renaming file. Filename cannot be read-only or include any of "
                               "the following:\n\t\t\t\\ / : * ? \" < > |");
    MessageBoxA(nullptr, text, QString(), MB_OK);
    return false;
}

void TMainForm::RenameItem(int Row, bool SaveFirst)
{
    if (!IsRow(Row))
        return;
    TrimPanels();
    QString name = ExpandRenameScheme();
    if (FiltersForm->RenFilters->isChecked())
        name = ApplyCharFilters(RenameFilters(), name);
    if (CollapseRepeatedRename->isChecked())
        name = CollapseRepeats(name);
    const QString caption = FileList->Caption(Row);
    name += GetExtension(caption);
    if (ConfirmOnRename->isChecked()
        && !AskYesNo(QStringLiteral("Old filename:\n") + caption + QStringLiteral("\n\nNew filename:\n") + name))
        return;
    if (SaveFirst) {
        SaveItem(Row);
        TagFile->CloseFile();
    }
    RenameItemFile(name, Row);
}

void TMainForm::RenameBtnClick(QObject* /*Sender*/)
{
    if (FileList->Count() == 0)
        return;
    const bool several = SelectedRowCount() != 1;
    const bool hasScheme = UseImport->isChecked() && !ImportCB->currentText().isEmpty();
    if (!ID3v1CB->isChecked() && !ID3v2CB->isChecked()) {
        ShowMessage(QStringLiteral("Cannot rename without enabling either ID3v1 or ID3v2 editing!"));
        return;
    }
    if (Trim(RenScheme->currentText()).isEmpty()) {
        ShowMessage(QStringLiteral("Rename Scheme cannot be blank!"));
        return;
    }
    const bool ignoreTags = IgnoreID3->isChecked();
    if (ignoreTags && !hasScheme) {
        ShowMessage(QStringLiteral("Invalid or blank import scheme (needed when ignoring ID3)!"));
        return;
    }
    if (several) {
        QString question = QStringLiteral("Rename ALL selected MP3s based on their ID3 tags?\n");
        if (ignoreTags)
            question += QStringLiteral("  * ID3 tags are being ignored\n");
        if (UseImport->isChecked())
            question += QStringLiteral("  * Filename is generated when no ID3 tag found\n");
        if (!ConfirmAction(question))
            return;
    }
    // With save-on-rename the current file gets the panels without a
    // question, but only once the rename's own question (RenameItem) has been
    // answered Yes: No must leave the file as it was.
    const bool saveFirst = IsRow(CurrentItem) && SaveOnRen->isChecked();
    if (IsRow(CurrentItem) && !SaveOnRen->isChecked()
        && AskYesNo(QStringLiteral("Save current ID3 info before proceeding?")))
        SaveItem(CurrentItem);
    const bool forceV1 = ID3v1CB->isChecked() && ignoreTags && hasScheme;
    const bool forceV2 = ID3v2CB->isChecked() && ignoreTags && hasScheme;
    if (PadTrack->isChecked()) {
        if (Track->text().size() == 1)
            Track->setText(QLatin1Char('0') + Track->text());
        if (TrackV2->text().size() == 1)
            TrackV2->setText(QLatin1Char('0') + TrackV2->text());
    }
    TagFile->CloseFile();   // no handle of ours may stay on a file being renamed
    RenameItem(CurrentItem, saveFirst);
    if (OptionsForm->AutoAdvanceRename->isChecked())
        SetRowSelected(CurrentItem, false);

    if (several) {
        SaveCursor();
        Screen->SetCursor(crHourGlass);
        for (int i = 0; i < FileList->Count(); ++i) {
            if (!FileList->IsSelected(i))
                continue;
            const QString caption = FileList->Caption(i);
            if (ignoreTags) {
                TagFile->Reset();
                TagFile->SetFileName(QFile::encodeName(GetItemDirectory(i) + caption).constData());
            } else {
                ReadItemTags(i);
            }
            if (forceV1 || (!TagFile->HasV1() && hasScheme)) {
                ClearV1Panel();
                ImportV1FromFileName(caption);
            } else {
                TagToV1Panel();
            }
            if (forceV2 || (!TagFile->HasV2() && hasScheme)) {
                ClearV2Panel();
                ImportV2FromFileName(caption);
            } else {
                TagToV2Panel();
            }
            TagFile->CloseFile();
            RenameItem(i);
            FileList->SetSelected(i, false);
        }
        RestoreCursor();
        EndBatchBeep();
        CurrentItem = 0;
    } else if (OptionsForm->AutoAdvanceRename->isChecked()
               && CurrentItem < FileList->Count() - 1) {
        ++CurrentItem;
    }
    ReselectCurrentItem(RenameBtn);
}

void TMainForm::UndoRenameMIClick(QObject* /*Sender*/)
{
    if (FileList->Count() == 0)
        return;
    const int selected = SelectedRowCount();
    const bool several = selected != 1;
    if (selected == 0) {
        ShowMessage(QStringLiteral("You must have at least one MP3 selected to use this option"));
        return;
    }
    if (several && !ConfirmAction(QStringLiteral("Restore original filename for ALL selected MP3s?\n")))
        return;
    TagFile->CloseFile();
    // An undo only gives names back; it never writes tags.
    const bool saveOnRename = SaveOnRen->isChecked();
    SaveOnRen->setChecked(false);
    if (IsRow(CurrentItem)) {
        RenameItemFile(GetItemOriginalName(CurrentItem), CurrentItem);
        SetRowSelected(CurrentItem, false);
    }
    if (several) {
        SaveCursor();
        Screen->SetCursor(crHourGlass);
        for (int i = 0; i < FileList->Count(); ++i) {
            if (!FileList->IsSelected(i))
                continue;
            RenameItemFile(GetItemOriginalName(i), i);
            FileList->SetSelected(i, false);
        }
        RestoreCursor();
        EndBatchBeep();
        CurrentItem = 0;
    }
    SaveOnRen->setChecked(saveOnRename);
    if (!several && CurrentItem < FileList->Count() - 1)
        ++CurrentItem;
    ReselectCurrentItem(nullptr);
}
