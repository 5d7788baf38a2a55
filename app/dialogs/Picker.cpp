/*
 * Collects files from the folder on view into a second list that survives a change of folder. The
 * constructor links the drive, folder, file and filter controls to each other, so the handlers
 * below deal with the buttons, the two counts and Esc. Both add buttons go through
 * AddFromFileList, which skips a folder and name already chosen. Selected and SelectedDirs must
 * change together at the same index, or a name would be paired with another file's folder.
 */
#include "Picker.h"

#include "PathText.h"
#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

TPickerForm* PickerForm = nullptr;

void InitAppResources();

TPickerForm::TPickerForm(QWidget* Owner) : TForm(Owner)
{
    InitAppResources();
    setupUi(this);
    // Only the system menu among the border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(770, 565);

    QFont countFont(QStringLiteral("Verdana"));
    countFont.setPixelSize(15);
    countFont.setBold(true);
    ShownLbl->setFont(countFont);
    SelectedLbl->setFont(countFont);
    Done->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    // The links of the file-system controls: drive -> folder tree -> files,
    // and the filter sets the file list's mask.
    DirList->SetFileList(FileList);
    DriveList->SetDirList(DirList);
    Filter->SetFileList(FileList);
    Filter->SetFilter(QStringLiteral("MP? Files|*.MP?|MP2 Files|*.MP2|MP3 Files|*.MP3|All Files (*.*)|*.*"));
    DirList->OnChange = [this] { DirListChange(DirList); };

    BindModalResult(Done, mrOk);
    BindModalResult(CancelBtn, mrCancel);
    connect(Add1, &QPushButton::clicked, this, [this] { Add1Click(Add1); });
    connect(AddAll, &QPushButton::clicked, this, [this] { AddAllClick(AddAll); });
    connect(Remove1, &QPushButton::clicked, this, [this] { Remove1Click(Remove1); });
    connect(RemoveAll, &QPushButton::clicked, this, [this] { RemoveAllClick(RemoveAll); });
    OnShortCut = [this](TWMKey& Msg, bool& Handled) { FormShortCut(Msg, Handled); };
    // Subtracting the window's own centre gives its top-left corner: on a free area of 1920 by
    // 1040 at 0,0, a 770 by 565 window goes to 959-384, 519-282, which is 575, 237.
    OnShow = [this] {
        // Centred on the desktop at every showing.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    };

    SelectedDirs = new QStringList;
}

TPickerForm::~TPickerForm()
{
    delete SelectedDirs;
    SelectedDirs = nullptr;
}

QString TPickerForm::SelectedName(int Index) const
{
    const QListWidgetItem* entry = Selected->item(Index);
    return entry ? entry->data(TFileListBox::NameRole).toString() : QString();
}

QString TPickerForm::CountText(int Count)
{
    return QString::number(Count) + (Count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

// The folder is part of the key, so the same name from two folders counts as two files. Stopping
// at the shorter list keeps at() in range.
QSet<TPickerForm::ChosenKey> TPickerForm::ChosenKeys() const
{
    QSet<ChosenKey> keys;
    const int n = Selected->count();
    for (int i = 0; i < n && i < SelectedDirs->size(); ++i)
        keys.insert({SelectedDirs->at(i), SelectedName(i)});
    return keys;
}

bool TPickerForm::IsSelected(const QString& Folder, const QString& Name) const
{
    return ChosenKeys().contains({Folder, Name});
}

void TPickerForm::AddFromFileList(bool onlySelected)
{
    // One separator is appended whatever the folder text ends in, so the
    // root's files carry "//": the path still names the same file.
    const QString folder = FileList->Directory() + QLatin1Char('/');
    // Built once and extended with each new entry; calling IsSelected per file would rebuild the
    // whole set each time.
    QSet<ChosenKey> chosen = ChosenKeys();
    for (int i = 0; i < FileList->count(); ++i) {
        if (onlySelected && !FileList->Selected(i))
            continue;
        const QString name = FileList->Name(i);
        if (!chosen.contains({folder, name})) {
            chosen.insert({folder, name});
            // Passing Selected appends the entry as the last row, which matches the folder
            // appended below.
            auto* entry = new QListWidgetItem(PathShown(name), Selected);
            entry->setData(TFileListBox::NameRole, name);
            SelectedDirs->append(folder);
        }
    }
    SelectedLbl->setText(CountText(Selected->count()));
}

void TPickerForm::Add1Click(QObject* /*Sender*/)
{
    AddFromFileList(true);
}

void TPickerForm::AddAllClick(QObject* /*Sender*/)
{
    const TCursor saved = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    AddFromFileList(false);
    Screen->SetCursor(saved);
}

void TPickerForm::Remove1Click(QObject* /*Sender*/)
{
    // Goes from the last row down because a removal shifts the rows after it: with rows 1 and 2
    // selected, going up would remove 1, move the old 2 into its place and step past it.
    for (int i = Selected->count() - 1; i >= 0; --i) {
        if (Selected->item(i)->isSelected()) {
            // takeItem hands ownership to the caller, hence the delete.
            delete Selected->takeItem(i);
            if (i < SelectedDirs->size())
                SelectedDirs->removeAt(i);
        }
    }
    SelectedLbl->setText(CountText(Selected->count()));
}

void TPickerForm::RemoveAllClick(QObject* /*Sender*/)
{
    const TCursor saved = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    Selected->clear();
    SelectedDirs->clear();
    SelectedLbl->setText(CountText(0));
    Screen->SetCursor(saved);
}

void TPickerForm::DirListChange(QObject* /*Sender*/)
{
    ShownLbl->setText(CountText(FileList->count()));
}

void TPickerForm::FormShortCut(TWMKey& Msg, bool& /*Handled*/)
{
    // Handled is left as it came in, even for Esc.
    if (Msg.CharCode == VK_ESCAPE)
        Close();
}
