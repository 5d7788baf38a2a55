// The main window's settings in the registry: the option switches, the two
// schemes and the window's rectangle. Read once when the window is first
// shown, written once when it closes.
#include "Main.h"

#include "Options.h"
#include "Registry.h"
#include "Screen.h"

namespace {

struct OptionItem {
    const char* name;
    QAction* Ui::TMainForm::*item;
};

// The option switches, in the order they are read and written.
const OptionItem OptionItems[] = {
    {"PadTrack", &Ui::TMainForm::PadTrack},
    {"CapitalizeFirst", &Ui::TMainForm::CapitalizeFirst},
    {"CollapseRepeatedImport", &Ui::TMainForm::CollapseRepeatedImport},
    {"LowercaseAll", &Ui::TMainForm::LowercaseAll},
    {"CollapseRepeatedRename", &Ui::TMainForm::CollapseRepeatedRename},
    {"ConfirmOnRename", &Ui::TMainForm::ConfirmOnRename},
    {"SaveOnRen", &Ui::TMainForm::SaveOnRen},
    {"IgnoreID3", &Ui::TMainForm::IgnoreID3},
};

}  // namespace

void TMainForm::LoadSettings()
{
    TRegistry registry;
    if (!registry.OpenKey(SettingsKeyPath, false))
        return;  // first start: the options keep their default states, grid lines off
    try {
        for (const OptionItem& option : OptionItems) {
            const QString name = QString::fromLatin1(option.name);
            if (registry.ValueExists(name))
                (this->*option.item)->setChecked(registry.ReadBool(name));
        }
        // A change of state runs UseImportClick, which greys ImportCB to match.
        if (registry.ValueExists(QStringLiteral("UseImport")))
            UseImport->SetChecked(registry.ReadBool(QStringLiteral("UseImport")));
        if (registry.ValueExists(QStringLiteral("ImportCB")))
            ImportCB->setCurrentText(registry.ReadString(QStringLiteral("ImportCB")));
        if (registry.ValueExists(QStringLiteral("RenScheme")))
            RenScheme->setCurrentText(registry.ReadString(QStringLiteral("RenScheme")));

        if (OptionsForm && OptionsForm->SaveWindowPos->Checked()) {
            // Read without presence checks: a rectangle not stored yet ends
            // the load, and the window stays where the desktop put it.
            const int left = registry.ReadInteger(QStringLiteral("WinLeft"));
            const int top = registry.ReadInteger(QStringLiteral("WinTop"));
            const int width = registry.ReadInteger(QStringLiteral("WinWidth"));
            const int height = registry.ReadInteger(QStringLiteral("WinHeight"));
            // Left and top are the frame's corner, width and height the
            // window's own, as SaveSettings takes them. The screens may have
            // changed since (a monitor unplugged, a lower resolution), and
            // the file may hold anything: the rectangle is brought onto the
            // screens there are, at most their size.
            const QRect frame = frameGeometry();
            const QRect inner = geometry();
            const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                                   frame.right() - inner.right(), frame.bottom() - inner.bottom());
            const QRect placed = FitWindowOnScreen(QPoint(left, top), QSize(width, height), margins, minimumSize());
            move(placed.topLeft());
            resize(placed.size());
        }
        if (OptionsForm)
            SetFileListGridLines(FileList, OptionsForm->ShowGridLines->Checked());
    } catch (...) {
        // A bad or missing value ends the load here; what was read before stays.
    }
}

void TMainForm::SaveSettings()
{
    TRegistry registry;
    if (!registry.OpenKey(SettingsKeyPath, true))
        return;
    try {
        for (const OptionItem& option : OptionItems)
            registry.WriteBool(QString::fromLatin1(option.name), (this->*option.item)->isChecked());
        registry.WriteBool(QStringLiteral("UseImport"), UseImport->Checked());
        registry.WriteString(QStringLiteral("ImportCB"), ImportCB->currentText());
        registry.WriteString(QStringLiteral("RenScheme"), RenScheme->currentText());
        // The rectangle is kept whatever the save-position option says, so
        // turning the option on later finds the last one.
        registry.WriteInteger(QStringLiteral("WinLeft"), x());
        registry.WriteInteger(QStringLiteral("WinTop"), y());
        registry.WriteInteger(QStringLiteral("WinWidth"), width());
        registry.WriteInteger(QStringLiteral("WinHeight"), height());
    } catch (...) {
        // A failing save ends silently; what was written before stays.
    }
}
