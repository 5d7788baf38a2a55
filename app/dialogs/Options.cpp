#include "Options.h"

#include "Bffolder.h"
#include "Main.h"
#include "MainListView.h"
#include "Picker.h"
#include "Registry.h"
#include "SysUtils.h"

#include <QStyle>
#include <QTreeWidget>

TOptionsForm* OptionsForm = nullptr;

void InitAppResources();

// ---------------------------------------------------------------- grid lines of the file list

void SetFileListGridLines(TListView* list, bool show)
{
    if (list)
        list->SetGridLines(show);
}

bool FileListGridLines(const TListView* list)
{
    return list && list->GridLines();
}

// ---------------------------------------------------------------- the window

TOptionsForm::TOptionsForm(QWidget* Owner) : TForm(Owner)
{
    InitAppResources();
    // 1. the controls in their default states, as the form file sets them
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(592, 416);  // a dialog border: no resizing
    QFont small(QStringLiteral("MS Sans Serif"));
    small.setPixelSize(11);
    setFont(small);
    QFont heading = NoOptionsLbl->font();
    heading.setPixelSize(19);
    heading.setBold(true);
    NoOptionsLbl->setFont(heading);
    OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    Notebook->setCurrentWidget(GeneralPage);
    OptionTree->setCurrentItem(OptionTree->topLevelItem(0));

    BindModalResult(OKBtn, mrOk);
    BindModalResult(CancelBtn, mrCancel);
    OnShow = [this] { FormShow(this); };
    OnClose = [this](TCloseAction& Action) { FormClose(this, Action); };
    OnShortCut = [this](TWMKey& Msg, bool& Handled) { FormShortCut(Msg, Handled); };
    connect(OptionTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OptionTreeChange(OptionTree, current); });
    connect(PickPickerBtn, &QPushButton::clicked, this, [this] { PickPickerBtnClick(PickPickerBtn); });
    connect(PickBrowseBtn, &QPushButton::clicked, this, [this] { PickBrowseBtnClick(PickBrowseBtn); });

    // 2. the folder browser of the "..." buttons
    DirBrowser = new TBffolder;
    DirBrowser->SetTitle(QStringLiteral("Choose a directory"));

    // 3. and 4. the stored options, and the two folders handed on at once
    LoadOptions();
    ApplyOptions();
}

TOptionsForm::~TOptionsForm()
{
    delete DirBrowser;
}

void TOptionsForm::FormShow(QObject* /*Sender*/)
{
    SnapshotOptions();
    OptionTree->setFocus();
}

void TOptionsForm::FormClose(QObject* /*Sender*/, TCloseAction& /*Action*/)
{
    if (ModalResult() == mrOk) {
        SaveOptions();
        ApplyOptions();
    } else {
        // Cancel, Esc and the close box: the options go back to this showing's.
        RestoreOptions();
    }
    if (MainForm)
        SetFileListGridLines(MainForm->FileList, ShowGridLines->Checked());
}

void TOptionsForm::FormShortCut(TWMKey& Msg, bool& /*Handled*/)
{
    // The key is left unhandled, so the window's own handling still sees it.
    if (Msg.CharCode == VK_ESCAPE)
        Close();
}

void TOptionsForm::OptionTreeChange(QObject* /*Sender*/, QTreeWidgetItem* Node)
{
    if (!Node)
        return;
    const QString name = Node->text(0);
    for (int i = 0; i < Notebook->count(); ++i) {
        QWidget* page = Notebook->widget(i);
        if (page->property("pageName").toString().compare(name, Qt::CaseInsensitive) == 0) {
            Notebook->setCurrentWidget(page);
            return;
        }
    }
}

void TOptionsForm::PickPickerBtnClick(QObject* /*Sender*/)
{
    BrowseInto(DefaultPicker);
}

void TOptionsForm::PickBrowseBtnClick(QObject* /*Sender*/)
{
    BrowseInto(DefaultBrowse);
}

// The dialog opens on the edit's folder; a cancelled browse leaves the edit be.
void TOptionsForm::BrowseInto(QLineEdit* edit)
{
    DirBrowser->SetSelectedDir(edit->text());
    if (DirBrowser->Execute())
        edit->setText(DirBrowser->SelectedDir());
}

// ---------------------------------------------------------------- registry

namespace {

struct StoredBox {
    const char* name;
    TCheckBox* Ui::TOptionsForm::*box;
};

// The six switches, in the order they are read and written.
const StoredBox StoredBoxes[] = {
    {"AutoAdvanceSave", &Ui::TOptionsForm::AutoAdvanceSave},
    {"AutoAdvanceDelete", &Ui::TOptionsForm::AutoAdvanceDelete},
    {"AutoAdvanceRename", &Ui::TOptionsForm::AutoAdvanceRename},
    {"EndBeep", &Ui::TOptionsForm::EndBeep},
    {"SaveWindowPos", &Ui::TOptionsForm::SaveWindowPos},
    {"ShowGridLines", &Ui::TOptionsForm::ShowGridLines},
};

}  // namespace

bool TOptionsForm::LoadOptions()
{
    TRegistry registry;
    if (!registry.OpenKey(SettingsKeyPath, false))
        return false;  // nothing stored yet: the controls keep their default states
    try {
        for (const StoredBox& stored : StoredBoxes) {
            const QString name = QString::fromLatin1(stored.name);
            if (registry.ValueExists(name))
                (this->*stored.box)->SetChecked(registry.ReadBool(name));
        }
        // A stored folder that is gone is not offered again.
        for (QLineEdit* edit : {DefaultPicker, DefaultBrowse}) {
            const QString name = edit->objectName();
            if (!registry.ValueExists(name))
                continue;
            const QString dir = registry.ReadString(name);
            if (DirectoryExists(dir))
                edit->setText(dir);
        }
    } catch (...) {
        // A bad value ends the load here; what was read before it stays.
        return false;
    }
    return true;
}

bool TOptionsForm::SaveOptions()
{
    TRegistry registry;
    if (!registry.OpenKey(SettingsKeyPath, true))
        return false;
    try {
        for (const StoredBox& stored : StoredBoxes)
            registry.WriteBool(QString::fromLatin1(stored.name), (this->*stored.box)->Checked());
        // Stored as typed: whether the folder exists matters when it is used.
        registry.WriteString(QStringLiteral("DefaultPicker"), DefaultPicker->text());
        registry.WriteString(QStringLiteral("DefaultBrowse"), DefaultBrowse->text());
    } catch (...) {
        return false;
    }
    return true;
}

void TOptionsForm::ApplyOptions()
{
    const QString picker = DefaultPicker->text();
    if (DirectoryExists(picker) && PickerForm)
        PickerForm->DirList->SetDirectory(picker);
    const QString browse = DefaultBrowse->text();
    if (DirectoryExists(browse) && MainForm && MainForm->FolderBrowser)
        MainForm->FolderBrowser->SetSelectedDir(browse);
}

void TOptionsForm::SnapshotOptions()
{
    SavedAutoAdvanceSave = AutoAdvanceSave->Checked();
    SavedAutoAdvanceDelete = AutoAdvanceDelete->Checked();
    SavedAutoAdvanceRename = AutoAdvanceRename->Checked();
    SavedEndBeep = EndBeep->Checked();
    SavedSaveWindowPos = SaveWindowPos->Checked();
    SavedShowGridLines = ShowGridLines->Checked();
    SavedDefaultPicker = DefaultPicker->text();
    SavedDefaultBrowse = DefaultBrowse->text();
}

void TOptionsForm::RestoreOptions()
{
    AutoAdvanceSave->SetChecked(SavedAutoAdvanceSave);
    AutoAdvanceDelete->SetChecked(SavedAutoAdvanceDelete);
    AutoAdvanceRename->SetChecked(SavedAutoAdvanceRename);
    EndBeep->SetChecked(SavedEndBeep);
    SaveWindowPos->SetChecked(SavedSaveWindowPos);
    ShowGridLines->SetChecked(SavedShowGridLines);
    DefaultPicker->setText(SavedDefaultPicker);
    DefaultBrowse->setText(SavedDefaultBrowse);
}
