// The batch commands on the selected rows: the frame they share (the
// question, the hourglass, the end beep, the row made current again), Save,
// Delete ID3 and apply to all. Rename lives in MainRename.cpp, the side-file
// export and the version conversions in MainExport.cpp.
#include "Main.h"

#include "Dialogs.h"
#include "Options.h"
#include "PathText.h"
#include "SysUtils.h"

#include "ID3_Tag.h"

#include <QAbstractButton>
#include <QFile>
#include <QPlainTextEdit>

#include <set>
#include <string>

// ---------------------------------------------------------------- the frame

bool TMainForm::ConfirmAction(const QString& Text)
{
    // The beep sounds whatever EndBeep says; that option governs only the beep at the end of a
    // pass.
    Beep();
    return AskYesNo(QStringLiteral("ACTION:\n") + Text);
}

bool TMainForm::AskYesNo(const QString& Text)
{
    // Anything but mrYes counts as a refusal, so callers go on only after an explicit Yes.
    return MessageDlg(Text, mtConfirmation, mbYes | mbNo, 0) == mrYes;
}

void TMainForm::SaveCursor()
{
    // There is one slot for the saved cursor, so each SaveCursor needs its RestoreCursor before
    // the next one; a nested pair would store the hourglass and leave it showing.
    SavedCursor = Screen->Cursor();
}

void TMainForm::RestoreCursor()
{
    Screen->SetCursor(SavedCursor);
}

void TMainForm::EndBatchBeep()
{
    if (OptionsForm->EndBeep->isChecked())
        Beep();
}

int TMainForm::SelectedRowCount()
{
    return FileList->SelCount();
}

// Callers test CurrentItem with this before using it: it starts at -1, and the passes set it to 0
// without looking at the list. With an empty list, row 0 fails because 0 < 0 is false.
bool TMainForm::IsRow(int Row)
{
    return Row >= 0 && Row < FileList->Count();
}

void TMainForm::SetRowSelected(int Row, bool Selected)
{
    if (IsRow(Row))
        FileList->SetSelected(Row, Selected);
}

// Common ending of Save and Delete, called once CurrentItem holds its final value. With no valid
// current row the panels stay as they are and only the focus and the repaint are handled.
void TMainForm::ReselectCurrentItem(QWidget* StartedBy)
{
    if (IsRow(CurrentItem)) {
        FileList->SetSelected(CurrentItem, true);
        // Focus only: the rows still selected must stay so.
        FileList->SetFocused(CurrentItem);
    }
    // The keyboard focus moves only when the button itself had it; a command started another way
    // leaves the focus where it is.
    if (StartedBy && StartedBy->hasFocus())
        FileList->setFocus();
    if (IsRow(CurrentItem))
        LoadCurrentItem();
    FileList->viewport()->update();
}

// ---------------------------------------------------------------- the file batch

void TMainForm::BeginFileBatch()
{
    // A batch still open is finished first, so two never overlap and TagFile never keeps a pointer
    // to a batch that the next line destroys.
    EndFileBatch();
    FileBatch = std::make_unique<crt::ReplaceBatch>();
    // TagFile only borrows the pointer; FileBatch owns the object and must outlive its use there.
    TagFile->Batch = FileBatch.get();
}

// Does nothing without an open batch, so callers that began one only for several rows can call it
// unconditionally. The order matters: the file is closed and TagFile detached before the commit,
// and the rows are read again only after it, when the new files are in place.
void TMainForm::EndFileBatch()
{
    if (!FileBatch)
        return;
    TagFile->CloseFile();
    TagFile->Batch = nullptr;
    FileBatch->Commit();
    // Taking the batch over leaves FileBatch null, so a further call returns at once, while the
    // results stay readable here until the function ends.
    const std::unique_ptr<crt::ReplaceBatch> batch = std::move(FileBatch);

    // The rows showed what was read before their files were replaced, or
    // what the pass meant to write into a file that could not be changed.
    std::set<std::string> touched(batch->Replaced().begin(), batch->Replaced().end());
    for (const crt::ReplaceBatch::Failure& failure : batch->Failures())
        touched.insert(failure.path);
    // Paths are not taken out of the set when found, so two rows showing the same file are both
    // refreshed. An empty set skips the walk altogether.
    for (int row = 0; !touched.empty() && row < FileList->Count(); ++row) {
        // The batch records paths as bytes, so the row's path is converted to bytes before the
        // lookup.
        const QByteArray path = PathBytes(GetItemPath(row));
        if (!touched.count(path.toStdString()))
            continue;
        TagFile->Reset();
        TagFile->SetFileName(path.constData());
        TagFile->ReadTags();
        UpdateListItem(row);
    }
    TagFile->CloseFile();

    if (batch->Failures().empty())
        return;
    QString text = QStringLiteral("These files were not changed:\n");
    for (const crt::ReplaceBatch::Failure& failure : batch->Failures()) {
        // The batch's own text wins over the system error number; with neither, the file is listed
        // by its path alone.
        const QString cause = !failure.text.empty() ? QString::fromStdString(failure.text)
                              : failure.error       ? SystemErrorText(failure.error)
                                                    : QString();
        text += QStringLiteral("\n") + PathShown(PathFromBytes(QByteArray::fromStdString(failure.path)));
        if (!cause.isEmpty())
            text += QStringLiteral(": ") + cause;
    }
    ShowMessage(text);
}

// ---------------------------------------------------------------- Save

void TMainForm::SaveBtnClick(QObject* /*Sender*/)
{
    const int selected = SelectedRowCount();
    if (selected == 0)
        return;
    if (!ID3v1CB->isChecked() && !ID3v2CB->isChecked())
        return;
    // One selected row is saved from the panels as they stand. Several rows are filled from their
    // file names, which is why that way needs a question and an import scheme.
    const bool several = selected != 1;
    if (several) {
        QString question = QStringLiteral("Save ID3 tags for ALL selected MP3s based on import scheme?\n");
        if (IgnoreID3->isChecked())
            question += QStringLiteral("  * ID3 tags are being ignored\n");
        question += QStringLiteral("  * ID3 tags are being imported (if not found)\n");
        if (ID3v1CB->isChecked())
            question += QStringLiteral("  * Applies to ID3v1 tag\n");
        if (ID3v2CB->isChecked())
            question += QStringLiteral("  * Applies to ID3v2 tag\n");
        if (!ConfirmAction(question))
            return;
        if (!UseImport->isChecked() || ImportCB->currentText().isEmpty()) {
            ShowMessage(QStringLiteral("Can't save multiple ID3s without having an import scheme!"));
            return;
        }
    }

    // The current row is saved before the pass, because the pass reuses the panels and would
    // overwrite what was typed. With AutoAdvanceSave it is also deselected, so the pass skips it;
    // otherwise, if selected, it is visited again and, with IgnoreID3 checked, filled from its
    // file name.
    if (IsRow(CurrentItem)) {
        SaveItem(CurrentItem);  // a failure has shown its own box
        if (OptionsForm->AutoAdvanceSave->isChecked())
            SetRowSelected(CurrentItem, false);
    }

    if (several) {
        SaveCursor();
        Screen->SetCursor(crHourGlass);
        BeginFileBatch();
        const bool ignoreTags = IgnoreID3->isChecked();
        for (int i = 0; i < FileList->Count(); ++i) {
            if (!FileList->IsSelected(i))
                continue;
            const QString caption = FileList->Caption(i);
            ResetTagFile(GetItemDirectory(i) + caption);
            if (ID3v1CB->isChecked()) {
                TagFile->ReadV1();
                // A tag already in the file is kept unless tags are being ignored. The panel is
                // cleared first so that fields the scheme does not supply cannot carry over from
                // the previous row.
                if (!TagFile->HasV1() || ignoreTags) {
                    ClearV1Panel();
                    ImportV1FromFileName(caption);
                    SaveItemV1(i);
                }
            }
            if (ID3v2CB->isChecked()) {
                // The ID3v1 step left its tag in TagFile: start afresh and
                // ask only whether the file holds an ID3v2 tag.
                ResetTagFile(GetItemDirectory(i) + caption);
                TagFile->ReadV2Header();
                if (!TagFile->HasV2() || ignoreTags) {
                    ClearV2Panel();
                    ImportV2FromFileName(caption);
                    TrimV2Panel();
                    SaveItemV2(i);
                }
            }
            FileList->SetSelected(i, false);
        }
        EndFileBatch();
        RestoreCursor();
        EndBatchBeep();
        // The pass has deselected its rows, so the list starts again from the top;
        // ReselectCurrentItem checks that row 0 exists.
        CurrentItem = 0;
    } else if (OptionsForm->AutoAdvanceSave->isChecked() && CurrentItem < FileList->Count() - 1) {
        // Stops at the last row: with 5 rows, current row 3 moves on to 4, and 4 stays.
        ++CurrentItem;
    }
    ReselectCurrentItem(SaveBtn);
}

// ---------------------------------------------------------------- Delete ID3

void TMainForm::DeleteBtnClick(QObject* /*Sender*/)
{
    if (FileList->Count() == 0)
        return;
    const bool several = SelectedRowCount() != 1;
    const bool v1 = ID3v1CB->isChecked();
    const bool v2 = ID3v2CB->isChecked();
    if (!v1 && !v2) {
        ShowMessage(QStringLiteral("Cannot delete ID3 tags without enabling either ID3v1 or ID3v2 editing!"));
        return;
    }
    if (several) {
        QString question = QStringLiteral("Delete ID3 tags of ALL selected MP3s?\n");
        if (v1)
            question += QStringLiteral("  * Applies to ID3v1 tag\n");
        if (v2)
            question += QStringLiteral("  * Applies to ID3v2 tag\n");
        if (!ConfirmAction(question))
            return;
    }

    SaveCursor();
    Screen->SetCursor(crHourGlass);
    // A single file is changed directly; EndFileBatch below then finds no batch and returns.
    if (several)
        BeginFileBatch();
    for (int i = 0; i < FileList->Count(); ++i) {
        if (!FileList->IsSelected(i))
            continue;
        const QString path = GetItemDirectory(i) + FileList->Caption(i);
        ResetTagFile(path);
        TagFile->ReadV1();
        // The header is enough to tell whether an ID3v2 tag exists, which is all the delete needs;
        // the frames are read only when that tag stays.
        TagFile->ReadV2Header();
        if (!v2)
            TagFile->ReadV2Frames();  // the tag that stays gives the row its title
        // The block goes first: it is cut off the end, then the rewrite drops
        // the leading tag area.
        if (v1 && TagFile->HasV1() && !TagFile->DeleteV1())
            ShowMessage(path + QStringLiteral("\n\nCould not delete ID3v1 tag!"));
        // A failed delete is reported and the pass goes on to the next row. A gathered rewrite
        // that fails later, at the commit, is named by EndFileBatch instead.
        if (v2 && TagFile->HasV2() && !TagFile->DeleteV2())
            ShowMessage(path + QStringLiteral("\n\nCould not delete ID3v2 tag!"));
        UpdateListItem(i);
        FileList->SetSelected(i, false);
    }
    EndFileBatch();
    RestoreCursor();

    if (!several) {
        if (OptionsForm->AutoAdvanceDelete->isChecked() && CurrentItem < FileList->Count() - 1)
            ++CurrentItem;
    } else {
        EndBatchBeep();
        CurrentItem = 0;
    }
    ReselectCurrentItem(DeleteBtn);
}

// Deletes one version whatever the boxes say, by setting them for the length of a normal delete:
// tag 1 forces ID3v1 only, tag 2 ID3v2 only, and any other value leaves the user's choice.
void TMainForm::DeleteID3BtnClick(QObject* Sender)
{
    if (FileList->Count() == 0)
        return;
    const bool v1 = ID3v1CB->isChecked();
    const bool v2 = ID3v2CB->isChecked();
    const int tag = Sender ? Sender->property("tag").toInt() : 0;
    // Setting the boxes runs their click handlers, so the panels follow the
    // forced version while the delete runs, and follow the restored states after.
    if (tag == 1) {
        ID3v1CB->SetChecked(true);
        ID3v2CB->SetChecked(false);
    } else if (tag == 2) {
        ID3v1CB->SetChecked(false);
        ID3v2CB->SetChecked(true);
    }
    DeleteBtnClick(Sender);
    // DeleteBtnClick returns here whether the delete ran or was declined, so the user's boxes come
    // back either way.
    ID3v1CB->SetChecked(v1);
    ID3v2CB->SetChecked(v2);
    // ReselectCurrentItem was given DeleteBtn and so did not look at these two buttons; their
    // focus is handed to the list here.
    if (DeleteID3v1Btn->hasFocus() || DeleteID3v2Btn->hasFocus())
        FileList->setFocus();
}

// ---------------------------------------------------------------- apply to all

namespace {

// Ties a button's tag property to the word used in the question. Words repeat because tags 1 to 7
// are the ID3v1 fields and 8 to 19 the ID3v2 ones.
struct AtaField {
    int tag;
    const char* word;
};

// The field words of the nineteen buttons, by their Tag.
const AtaField AtaFields[] = {
    {1, "Title"},
    {2, "Artist"},
    {3, "Album"},
    {4, "Track"},
    {5, "Comment"},
    {6, "Year"},
    {7, "Genre"},
    {8, "Title"},
    {9, "Artist"},
    {10, "Album"},
    {11, "Track"},
    {12, "Composer"},
    {13, "Original Artist"},
    {14, "Copyright"},
    {15, "URL"},
    {16, "Encoded By"},
    {17, "Comment"},
    {18, "Year"},
    {19, "Genre"},
};

// A null result marks an unknown tag, including the 0 used when there is no sender.
// ApplyToAllClick relies on this check before it indexes its 20-entry arrays by tag.
const char* AtaWord(int tag)
{
    for (const AtaField& field : AtaFields)
        if (field.tag == tag)
            return field.word;
    return nullptr;
}

}  // namespace

// Puts one panel field's value into every selected file. For tag 9, the word is "Artist", the
// version is 2, the text comes from ArtistV2, and each row gets its own ID3v2 panel values with
// only that field replaced.
void TMainForm::ApplyToAllClick(QObject* Sender)
{
    const int selected = SelectedRowCount();
    if (selected == 0) {
        ShowMessage(QStringLiteral("You must have one or more MP3s selected to use this option!"));
        return;
    }
    const int tag = Sender ? Sender->property("tag").toInt() : 0;
    const char* word = AtaWord(tag);
    if (!word)
        return;  // not one of the nineteen buttons
    const int version = tag >= 8 ? 2 : 1;
    if (version == 1 && !ID3v1CB->isChecked()) {
        ShowMessage(QStringLiteral("Cannot perform ATA on ID3v1 without enabling ID3v1 editing!"));
        return;
    }
    if (version == 2 && !ID3v2CB->isChecked()) {
        ShowMessage(QStringLiteral("Cannot perform ATA on ID3v2 without enabling ID3v2 editing!"));
        return;
    }
    // With one row selected there is nothing to spread, so the current row is simply saved,
    // without a question.
    if (selected == 1) {
        if (IsRow(CurrentItem))
            SaveItem(CurrentItem);
        return;
    }
    if (!ConfirmAction(QStringLiteral("Change the ") + QString::fromLatin1(word) +
                       QStringLiteral(" of ALL selected MP3s?\n")))
        return;
    // The pass refills the panels and the current row is loaded again at the end, so after a No
    // its other unsaved edits are lost. The value to spread is still taken from the panel below.
    if (AskYesNo(QStringLiteral("Save current ID3 info before proceeding?")) && IsRow(CurrentItem))
        SaveItem(CurrentItem);

    // The value is taken once, before the pass fills the panels file by file.
    QLineEdit* edits[20] = {};
    edits[1] = Title;
    edits[2] = Artist;
    edits[3] = Album;
    edits[4] = Track;
    edits[5] = Comment;
    edits[8] = TitleV2;
    edits[9] = ArtistV2;
    edits[10] = AlbumV2;
    edits[11] = TrackV2;
    edits[12] = ComposerV2;
    edits[13] = OrgArtistV2;
    edits[14] = CopyrightV2;
    edits[15] = URLV2;
    edits[16] = EncodedByV2;
    // Tags 7 and 17 have no entry in either array: the ID3v1 genre travels as a number and the
    // ID3v2 comment comes from a multi-line box, so both are handled by name.
    QComboBox* combos[20] = {};
    combos[6] = Year;
    combos[18] = YearV2;
    combos[19] = GenreV2;

    QString text;
    unsigned char genre = NoGenre;
    if (tag == 7)
        genre = GetV1GenreIndex();
    else if (tag == 17)
        text = CommentV2->toPlainText();
    else if (combos[tag])
        text = combos[tag]->currentText();
    else if (edits[tag])
        text = edits[tag]->text();

    BeginFileBatch();
    for (int i = 0; i < FileList->Count(); ++i) {
        if (!FileList->IsSelected(i))
            continue;
        ReadItemTags(i);
        const bool useImport = UseImport->isChecked();
        // The whole panel is loaded from the row's file first, because saving writes the panel
        // back as a whole; otherwise the other fields would take the values of the row before. A
        // file without this tag version starts from its name or from an empty panel.
        if (version == 1) {
            if (TagFile->HasV1())
                TagToV1Panel();
            else if (useImport)
                ImportV1FromFileName(FileList->Caption(i));
            else
                ClearV1Panel();
        } else {
            if (TagFile->HasV2())
                TagToV2Panel();
            else if (useImport)
                ImportV2FromFileName(FileList->Caption(i));
            else
                ClearV2Panel();
        }
        // This must follow the loading above, which would otherwise overwrite the new value.
        if (tag == 7)
            SelectV1Genre(genre);
        else if (tag == 17)
            CommentV2->setPlainText(text);
        else if (combos[tag])
            combos[tag]->setEditText(text);
        else if (edits[tag])
            edits[tag]->setText(text);
        if (version == 1)
            SaveItemV1(i);
        else
            SaveItemV2(i);
    }
    EndFileBatch();
    EndBatchBeep();
    // The panels still hold the last row of the pass, so the current row is loaded again. Unlike
    // Save and Delete, this pass leaves both the selection and CurrentItem unchanged.
    if (IsRow(CurrentItem))
        LoadCurrentItem();
    FileList->viewport()->update();
}
