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
#include "PathText.h"
#include "SysUtils.h"

#include "ID3_Tag.h"

#include <QListWidget>

#include <cerrno>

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
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
           name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0));
}

// The Unicode controls that change the direction text is shown in: a name
// holding one shows on screen as another name (with U+202E before "gpj.mp3",
// "song" + that shows as "song3pm.jpg").
bool IsBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The characters the rename message names as impossible in a file name, the
// control characters (C0, DEL and C1) and the direction controls, and a
// UTF-16 half that stands for no character and no byte of a name. Names
// with them are refused so that renamed files still copy to the players' and
// other systems' file systems and show as what they are.
bool HasForbiddenCharacter(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || IsBidiControl(c) || forbidden.contains(QChar(c)))
            return true;
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        // A byte of a name that is not UTF-8 (PathText) is kept; any other
        // lone half is not.
        if (QChar::isSurrogate(c) && !(c >= 0xDC80 && c <= 0xDCFF))
            return true;
    }
    return false;
}

QString RenameBoxStart(const QString& name)
{
    return QStringLiteral("New filename: ") + PathShown(name);
}

const QString ForbiddenText = QStringLiteral(
    "\n\nError renaming file. Filename cannot be read-only or include any of "
    "the following:\n\t\t\t\\ / : * ? \" < > |");
const QString ExistsText = QStringLiteral("\n\nA file by that name already exists!");

}  // namespace

QString TMainForm::GetItemOriginalName(int Row)
{
    if (!IsRow(Row))
        return QString();
    return FileList->SubItem(Row, ColumnMap[fcOriginalName]);
}

QString TMainForm::RenameRefusal(const QString& Name, int Row)
{
    const QString caption = FileList->Caption(Row);
    if (LeavesFolder(Name))
        return RenameBoxStart(Name) + ForbiddenText;
    if (Name == caption)
        return QString();
    // The name the file had when it was added was a good name in this
    // folder, whatever it holds; every other name is checked, and one that
    // would make the file hidden is refused like a forbidden character.
    if (Name != GetItemOriginalName(Row) && (HasForbiddenCharacter(Name) || Name.startsWith(QLatin1Char('.'))))
        return RenameBoxStart(Name) + ForbiddenText;
    const QString folder = GetItemDirectory(Row);
    const QString newPath = folder + Name;
    if (EntryExists(newPath) && !SameEntryOtherCase(folder + caption, newPath))
        return RenameBoxStart(Name) + ExistsText;
    return QString();
}

bool TMainForm::RenameItemFile(const QString& Name, int Row)
{
    if (!IsRow(Row))
        return false;
    const QString folder = GetItemDirectory(Row);
    const QString caption = FileList->Caption(Row);
    const QString oldPath = folder + caption;
    const QString newPath = folder + Name;

    QString failure = RenameRefusal(Name, Row);
    if (failure.isEmpty() && Name != caption) {
        if (RenameFile(oldPath, newPath)) {
            NoteRenamedFile(oldPath, newPath, Name == GetItemOriginalName(Row));
        } else {
            const int cause = errno;
            failure = RenameBoxStart(Name);
            if (cause == EEXIST)
                failure += ExistsText;
            else if (IsFileGone(oldPath))
                failure += QStringLiteral("\n\nError renaming file (file no longer exists?)");
            else
                failure += QStringLiteral("\n\nError renaming file (") + SystemErrorText(cause) + QLatin1Char(')');
        }
    }
    if (failure.isEmpty()) {
        FileList->SetCaption(Row, Name);
        if (SaveOnRen->isChecked())
            SaveItem(Row);
        return true;
    }
    MessageBoxA(nullptr, failure, QString(), MB_OK);
    return false;
}

void TMainForm::NoteRenamedFile(const QString& OldPath, const QString& NewPath, bool BackToOriginal)
{
    RenamedFiles.remove(OldPath);
    TFileIdentity identity;
    if (!BackToOriginal && FileIdentityOf(NewPath, identity))
        RenamedFiles.insert(NewPath, identity);
}

void TMainForm::NoteRowFileChanged(int Row)
{
    // The program's own rewrite gives the renamed file a new inode; it is
    // still the file the rename moved.
    const QString path = GetItemPath(Row);
    const auto found = RenamedFiles.find(path);
    if (found != RenamedFiles.end())
        FileIdentityOf(path, found.value());
}

bool TMainForm::UndoRenameItem(int Row)
{
    if (!IsRow(Row))
        return false;
    const QString original = GetItemOriginalName(Row);
    const QString path = GetItemPath(Row);
    const auto found = RenamedFiles.constFind(path);
    TFileIdentity now;
    if (original != FileList->Caption(Row) && found != RenamedFiles.constEnd() && FileIdentityOf(path, now) &&
        !(now == found.value())) {
        MessageBoxA(nullptr,
                    QStringLiteral("Original filename: ") + PathShown(original) +
                        QStringLiteral("\n\nThe file now named ") + PathShown(FileList->Caption(Row)) +
                        QStringLiteral(" is not the one renamed from it (another file has taken its name). "
                                       "It was left as it is."),
                    QString(), MB_OK);
        return false;
    }
    return RenameItemFile(original, Row);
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
    // A rename that will be refused is told before anything is asked or
    // written: no tags go into a file that keeps its name.
    const QString refusal = RenameRefusal(name, Row);
    if (!refusal.isEmpty()) {
        MessageBoxA(nullptr, refusal, QString(), MB_OK);
        return;
    }
    if (SaveFirst) {
        SaveItem(Row);
        TagFile->CloseFile();
    }
    if (ConfirmOnRename->isChecked() && !AskYesNo(QStringLiteral("Old filename:\n") + PathShown(caption) +
                                                  QStringLiteral("\n\nNew filename:\n") + PathShown(name)))
        return;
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
    // With save-on-rename the panels go into the current file once, after
    // its rename (RenameItemFile). Asked for here, they go in before the
    // rename, once the new name is known to be allowed.
    const bool saveFirst = IsRow(CurrentItem) && !SaveOnRen->isChecked() &&
                           AskYesNo(QStringLiteral("Save current ID3 info before proceeding?"));
    const bool forceV1 = ID3v1CB->isChecked() && ignoreTags && hasScheme;
    const bool forceV2 = ID3v2CB->isChecked() && ignoreTags && hasScheme;
    if (PadTrack->isChecked()) {
        if (Track->text().size() == 1)
            Track->setText(QLatin1Char('0') + Track->text());
        if (TrackV2->text().size() == 1)
            TrackV2->setText(QLatin1Char('0') + TrackV2->text());
    }
    TagFile->CloseFile();  // no handle of ours may stay on a file being renamed
    RenameItem(CurrentItem, saveFirst);
    // The pass below never renames the current row a second time.
    if (several || OptionsForm->AutoAdvanceRename->isChecked())
        SetRowSelected(CurrentItem, false);

    if (several) {
        SaveCursor();
        Screen->SetCursor(crHourGlass);
        for (int i = 0; i < FileList->Count(); ++i) {
            if (!FileList->IsSelected(i))
                continue;
            const QString caption = FileList->Caption(i);
            if (ignoreTags) {
                ResetTagFile(GetItemDirectory(i) + caption);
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
    } else if (OptionsForm->AutoAdvanceRename->isChecked() && CurrentItem < FileList->Count() - 1) {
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
        UndoRenameItem(CurrentItem);
        SetRowSelected(CurrentItem, false);
    }
    if (several) {
        SaveCursor();
        Screen->SetCursor(crHourGlass);
        for (int i = 0; i < FileList->Count(); ++i) {
            if (!FileList->IsSelected(i))
                continue;
            UndoRenameItem(i);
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
