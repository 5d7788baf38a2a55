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

#include <algorithm>

namespace {

const QString NoFileLoaded = QStringLiteral("No File Loaded!");

bool ReloadsOnKey(int key)
{
    return (key >= 'B' && key <= 'Y')
           || (key >= VK_NUMPAD2 && key <= VK_F10)   // keypad 2 to 9 and its operators, F1 to F10
           || (key >= VK_SPACE && key <= VK_HOME)    // Space, Page Up, Page Down, End, Home
           || key == VK_UP || key == VK_DOWN;
}

int Ordered(qint64 first, qint64 second)
{
    return first < second ? -1 : (first > second ? 1 : 0);
}

qint64 WholeNumber(const QString& text)
{
    return StrToIntDef(text, 0);
}

// The byte count that a grouped size such as 1,234,567 stands for.
qint64 SizeKey(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c.isDigit())
            digits += c;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

// FileAge's packed local time read back from its decimal text. The date
// sits in the high bits, so a year from 2044 on makes the signed number
// negative: counted as unsigned, it stays later than every earlier date.
// A file without a date (-1) goes first.
qint64 TimeKey(const QString& text)
{
    bool ok = false;
    qint64 value = text.toLongLong(&ok);
    if (!ok || value == -1)
        return -1;
    if (value < 0)
        value += qint64{1} << 32;
    return value;
}

}  // namespace

// ---------------------------------------------------------------- selection

// Nothing selected: the panels show no file and the commands on one file
// have nothing to act on.
void TMainForm::ShowNoCurrentItem()
{
    ClearPanels();
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{DeleteID3v1Btn, DeleteID3v2Btn, SaveBtn, DeleteBtn, RenameBtn})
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
        DebugMemo->appendPlainText(QStringLiteral("FileList->ItemIndex:   ")
                                   + QString::number(FileList->FirstSelected()));
        DebugMemo->appendPlainText(QStringLiteral("FileList->ItemFocused: ")
                                   + FileList->Caption(FileList->Focused()));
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
        ShellExecuteA(nullptr, QString(), GetItemPath(FileList->FirstSelected()), QString(),
                      QStringLiteral("/"), SW_SHOWNORMAL);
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

    // The rows are taken out, ordered and put back; what was selected,
    // focused and current goes with its row.
    QTreeWidgetItem* current = FileList->Item(CurrentItem);
    QTreeWidgetItem* focused = FileList->currentItem();
    const QList<QTreeWidgetItem*> selected = FileList->selectedItems();
    QList<QTreeWidgetItem*> rows = FileList->invisibleRootItem()->takeChildren();
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        int compare = 0;
        FileListCompare(Sender, a, b, 0, compare);
        return compare < 0;
    });
    FileList->addTopLevelItems(rows);
    if (focused)
        FileList->setCurrentItem(focused, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* row : selected)
        row->setSelected(true);
    CurrentItem = FileList->IndexOf(current);
}

void TMainForm::FileListCompare(QObject* /*Sender*/, QTreeWidgetItem* Item1, QTreeWidgetItem* Item2,
                                int /*Data*/, int& Compare)
{
    auto sub = [this](QTreeWidgetItem* item, int role) { return item->text(ColumnMap[role] + 1); };
    switch (SortColumn) {
    case 0:
        Compare = CompareText(Item1->text(0), Item2->text(0));
        break;
    case fcBitrate + 1:
        Compare = Ordered(WholeNumber(sub(Item1, fcBitrate)), WholeNumber(sub(Item2, fcBitrate)));
        break;
    case fcSize + 1:
        Compare = Ordered(SizeKey(sub(Item1, fcSize)), SizeKey(sub(Item2, fcSize)));
        break;
    case fcLength + 1: {
        QString first = sub(Item1, fcLength);
        QString second = sub(Item2, fcLength);
        ReplaceAll(first, QStringLiteral(":"), QStringLiteral("0"));
        ReplaceAll(second, QStringLiteral(":"), QStringLiteral("0"));
        Compare = Ordered(WholeNumber(first), WholeNumber(second));
        break;
    }
    case fcModified + 1:
        Compare = Ordered(TimeKey(sub(Item1, fcModifiedTS)), TimeKey(sub(Item2, fcModifiedTS)));
        break;
    default:
        if (SortColumn >= 1 && SortColumn <= FileColumnCount)
            Compare = CompareText(sub(Item1, SortColumn - 1), sub(Item2, SortColumn - 1));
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

    QTreeWidgetItem* current = FileList->Item(CurrentItem);
    bool currentGone = false;
    int row = 0;
    while (row < FileList->Count()) {
        const QString path = GetItemPath(row);
        if (FileExists(path)) {
            TagFile->Reset();
            TagFile->SetFileName(PathBytes(path).constData());
            TagFile->ReadTags();
            UpdateListItem(row);
            ++row;
        } else {
            QTreeWidgetItem* gone = FileList->takeTopLevelItem(row);
            currentGone = currentGone || gone == current;
            delete gone;
        }
        LoadingForm->ProgressBar->SetProgress(LoadingForm->ProgressBar->Progress() + 1);
    }
    TagFile->CloseFile();

    LoadingForm->Close();
    FileList->show();
    FileList->setFocus();

    // The panels belong to the current row's file: follow that row to its new
    // place, or let the panels go with it when its file is gone.
    if (currentGone)
        ShowNoCurrentItem();
    else
        CurrentItem = FileList->IndexOf(current);
}

void TMainForm::ClearMP3MIClick(QObject* /*Sender*/)
{
    if (FileList->Count() == 0)
        return;
    if (!ConfirmAction(QStringLiteral("Clear current list of MP3s?\n\nThe actual files will NOT be deleted.")))
        return;
    TagFile->CloseFile();
    FileList->hide();
    FileList->clear();
    FileList->show();
    ClearPanels();
    FileLoaded->setText(NoFileLoaded);
    Genre->setCurrentIndex(0);
    CurrentItem = -1;
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{SaveBtn, DeleteBtn, RenameBtn})
        button->setEnabled(false);
}
