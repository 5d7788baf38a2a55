// The file list as a whole: selection, playing, the context menu, sorting,
// refreshing and clearing.
#include "Main.h"
#include "PathText.h"

#include "Dialogs.h"
#include "ID3_Tag.h"
#include "Loading.h"
#include "Shell.h"
#include "SysUtils.h"
#include "TextRoutines.h"

#include <QCursor>
#include <QFile>
#include <QPlainTextEdit>

#include <sys/stat.h>
#include <algorithm>

namespace {

const QString NoFileLoaded = QStringLiteral("No File Loaded!");

bool ReloadsOnKey(int key)
{
    return (key >= 'B' && key <= 'Y') ||
           (key >= VK_NUMPAD2 && key <= VK_F10)    // keypad 2 to 9 and its operators, F1 to F10
           || (key >= VK_SPACE && key <= VK_HOME)  // Space, Page Up, Page Down, End, Home
           || key == VK_UP || key == VK_DOWN;
}

int Ordered(qint64 first, qint64 second)
{
    return first < second ? -1 : (first > second ? 1 : 0);
}

// FileAge's packed local time as a point in time. The date sits in the high
// bits, so a year from 2044 on makes the signed number negative: counted as
// unsigned, it stays later than every earlier date. A file without a date
// (-1) goes first.
qint64 TimeKey(std::int32_t packed)
{
    if (packed == -1)
        return -1;
    return static_cast<qint64>(static_cast<std::uint32_t>(packed));
}

}  // namespace

// ---------------------------------------------------------------- selection

// Nothing selected: the panels show no file and the commands on one file
// have nothing to act on.
void TMainForm::ShowNoCurrentItem()
{
    ClearPanels();
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{DeleteID3v1Btn, DeleteID3v2Btn, SaveBtn, DeleteBtn, RenameBtn})
        button->setEnabled(false);
    FileLoaded->setText(NoFileLoaded);
    CurrentItem = -1;
}

void TMainForm::FileListClick(QObject* /*Sender*/)
{
    if (FileList->Count() == 0)
        return;
    const int selected = FileList->SelCount();
    if (selected == 0) {
        ShowNoCurrentItem();
    } else if (selected == 1 || CurrentItem == -1 || !FileList->IsSelected(CurrentItem)) {
        SaveBtn->setEnabled(true);
        RenameBtn->setEnabled(true);
        CurrentItem = FileList->FirstSelected();
        LoadCurrentItem();
    }
    if (selected > 1) {
        DeleteBtn->setEnabled(true);
        DeleteID3v1Btn->setEnabled(true);
        DeleteID3v2Btn->setEnabled(true);
    }
    if (DebugMemo && selected > 0) {
        DebugMemo->appendPlainText(QStringLiteral("FileList->ItemIndex:   ") +
                                   QString::number(FileList->FirstSelected()));
        DebugMemo->appendPlainText(QStringLiteral("FileList->ItemFocused: ") + FileList->Caption(FileList->Focused()));
    }
}

void TMainForm::FileListKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    if ((Shift & Qt::ControlModifier) && Key == 'A') {
        FileList->setUpdatesEnabled(false);
        FileList->selectAll();
        FileList->setUpdatesEnabled(true);
        DeleteBtn->setEnabled(true);
        if (CurrentItem == -1 && FileList->Count() > 0) {
            CurrentItem = 0;
            FileList->SetSelected(0, true);
            FileList->SetFocused(0);
            FileLoaded->setText(PathShown(FileList->Caption(0)));
            LoadCurrentItem();
        }
        FileList->setFocus();
        return;
    }
    if (ReloadsOnKey(Key))
        FileListClick(Sender);
}

void TMainForm::FileListDblClick(QObject* /*Sender*/)
{
    if (FileList->Count() == 0)
        return;
    if (FileList->SelCount() == 1) {
        ShellExecuteA(nullptr, QString(), GetItemPath(FileList->FirstSelected()), QString(), QStringLiteral("/"),
                      SW_SHOWNORMAL);
        return;
    }
    ShowMessage(QStringLiteral("You must have only one file selected to play it!"));
}

void TMainForm::PlayMP3Click(QObject* Sender)
{
    FileListDblClick(Sender);
}

void TMainForm::PlayMP3MIClick(QObject* Sender)
{
    FileListDblClick(Sender);
}

void TMainForm::FileListContextPopup(QObject* /*Sender*/, const QPoint& /*MousePos*/, bool& /*Handled*/)
{
    const int selected = FileList->SelCount();
    for (QAction* item : {WriteID3v1, WriteID3v2, CreateID3v1, CreateID3v2})
        item->setEnabled(selected > 0);
    PlayMP3->setEnabled(selected == 1);
    MP3Options->popup(QCursor::pos());
}

// ---------------------------------------------------------------- sorting

void TMainForm::FileListColumnClick(QObject* Sender, int Column)
{
    SortDescending = Column == SortColumn ? !SortDescending : false;
    SortColumn = Column;

    // The rows are put in order by their records; what was selected,
    // focused and current goes with its row.
    std::vector<int> order(static_cast<size_t>(FileList->Count()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    TFileListModel* rows = FileList->Model();
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        int compare = 0;
        FileListCompare(Sender, rows->Row(a), rows->Row(b), 0, compare);
        return compare < 0;
    });
    const int current = CurrentItem;
    rows->Reorder(order);
    if (FileList->IsRow(current))
        CurrentItem = static_cast<int>(std::find(order.begin(), order.end(), current) - order.begin());
    // The focused row stays in sight at its new place.
    if (FileList->Focused() >= 0)
        FileList->MakeVisible(FileList->Focused());
}

void TMainForm::FileListCompare(QObject* /*Sender*/, const TFileRow& Item1, const TFileRow& Item2, int /*Data*/,
                                int& Compare)
{
    switch (SortColumn) {
    case 0: Compare = CompareText(Item1.Name, Item2.Name); break;
    case fcBitrate + 1: Compare = Ordered(Item1.Bitrate, Item2.Bitrate); break;
    case fcSize + 1: Compare = Ordered(Item1.Size, Item2.Size); break;
    case fcLength + 1: Compare = Ordered(Item1.LengthKey(), Item2.LengthKey()); break;
    case fcModified + 1: Compare = Ordered(TimeKey(Item1.Modified), TimeKey(Item2.Modified)); break;
    case fcTitle + 1: Compare = CompareText(Item1.Title, Item2.Title); break;
    case fcDirectory + 1: Compare = CompareText(Item1.Folder, Item2.Folder); break;
    case fcOriginalName + 1: Compare = CompareText(Item1.OriginalName, Item2.OriginalName); break;
    default:
        // "v1", "v2" and "Modified TS" sort by the texts they show.
        if (SortColumn >= 1 && SortColumn <= FileColumnCount)
            Compare =
                CompareText(Item1.SubItemText(ColumnMap[SortColumn - 1]), Item2.SubItemText(ColumnMap[SortColumn - 1]));
        else
            Compare = 0;
        break;
    }
    if (SortDescending)
        Compare = -Compare;
}

// ---------------------------------------------------------------- refresh and clear

void TMainForm::RefreshTagsMIClick(QObject* /*Sender*/)
{
    if (FileList->Count() == 0)
        return;
    TagFile->CloseFile();
    FileList->hide();
    LoadingForm->ResetProgress(FileList->Count(), true);
    LoadingForm->Show();
    LoadingForm->repaint();

    // Every row is read again where it stands; the rows of files that are
    // gone leave the list together at the end, which is what removing each
    // at once gives, as nothing else sees the list in between.
    const int rows = FileList->Count();
    std::vector<bool> gone(static_cast<size_t>(rows), false);
    int goneBeforeCurrent = 0;
    for (int row = 0; row < rows; ++row) {
        // One look at the path tells whether the file is still there and
        // gives its time for the row.
        const QByteArray native = PathBytes(GetItemPath(row));
        struct stat st;
        if (!native.isEmpty() && ::stat(native.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            TagFile->Reset();
            TagFile->SetFileName(native.constData());
            TagFile->ReadTags();
            const int age = FileAgeOf(st);
            FileList->Model()->ChangeRow(row, [this, age](TFileRow& r) { FillRowFromTag(r, *TagFile, age); });
            NoteRowFileChanged(row);
        } else {
            gone[static_cast<size_t>(row)] = true;
            if (row < CurrentItem)
                ++goneBeforeCurrent;
        }
        LoadingForm->ProgressBar->SetProgress(LoadingForm->ProgressBar->Progress() + 1);
    }
    const bool currentGone = FileList->IsRow(CurrentItem) && gone[static_cast<size_t>(CurrentItem)];
    FileList->Model()->RemoveRows(gone);
    TagFile->CloseFile();

    LoadingForm->Close();
    FileList->show();
    FileList->setFocus();

    // The panels belong to the current row's file: follow that row to its new
    // place, or let the panels go with it when its file is gone.
    if (currentGone)
        ShowNoCurrentItem();
    else if (CurrentItem >= 0)
        CurrentItem -= goneBeforeCurrent;
}

void TMainForm::ClearMP3MIClick(QObject* /*Sender*/)
{
    if (FileList->Count() == 0)
        return;
    if (!ConfirmAction(QStringLiteral("Clear current list of MP3s?\n\nThe actual files will NOT be deleted.")))
        return;
    TagFile->CloseFile();
    FileList->hide();
    FileList->Clear();
    FileList->show();
    ClearPanels();
    FileLoaded->setText(NoFileLoaded);
    Genre->setCurrentIndex(0);
    CurrentItem = -1;
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{SaveBtn, DeleteBtn, RenameBtn})
        button->setEnabled(false);
}
