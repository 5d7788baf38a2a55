#include "Filters.h"

#include "Dialogs.h"
#include "Options.h"
#include "Registry.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

TFiltersForm* FiltersForm = nullptr;

void InitAppResources();

namespace {

const QString FilterSeparator = QStringLiteral(" -> ");
const QString ImportPrefix = QStringLiteral("Import");
const QString RenamePrefix = QStringLiteral("Rename");

// The glyphs of the add and remove buttons and the arrow between the edits.
enum class Glyph { Add, Remove, Arrow };

QPixmap DrawGlyph(Glyph glyph)
{
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case Glyph::Add:
        painter.fillRect(QRectF(6.5, 2, 3, 12), QColor(0x2e, 0x8b, 0x3a));
        painter.fillRect(QRectF(2, 6.5, 12, 3), QColor(0x2e, 0x8b, 0x3a));
        break;
    case Glyph::Remove: painter.fillRect(QRectF(2, 6.5, 12, 3), QColor(0xc0, 0x28, 0x28)); break;
    case Glyph::Arrow: {
        QPainterPath arrow;
        arrow.moveTo(1, 6.5);
        arrow.lineTo(8, 6.5);
        arrow.lineTo(8, 3);
        arrow.lineTo(15, 8);
        arrow.lineTo(8, 13);
        arrow.lineTo(8, 9.5);
        arrow.lineTo(1, 9.5);
        arrow.closeSubpath();
        painter.fillPath(arrow, QColor(0x1e, 0x3a, 0x5f));
        break;
    }
    }
    return pixmap;
}

}  // namespace

TFiltersForm::TFiltersForm(QWidget* Owner) : TForm(Owner)
{
    InitAppResources();
    setupUi(this);
    // Only the system menu's close box; the width is fixed, the height may grow.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(441, 250);
    setMinimumSize(441, 250);
    setMaximumWidth(441);

    QFont heading(QStringLiteral("Verdana"));
    heading.setPixelSize(16);
    heading.setBold(true);
    ImportLbl->setFont(heading);
    Label1->setFont(heading);
    for (QLabel* pointer : {Pointer1, Pointer2})
        pointer->setPixmap(DrawGlyph(Glyph::Arrow));
    for (QPushButton* button : {ImpAddBtn, RenAddBtn})
        button->setIcon(DrawGlyph(Glyph::Add));
    for (QPushButton* button : {ImpDelBtn, RenDelBtn})
        button->setIcon(DrawGlyph(Glyph::Remove));
    CloseBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    BindModalResult(CloseBtn, mrOk);
    OnShow = [this] { FormShow(this); };
    OnClose = [this](TCloseAction& Action) { FormClose(this, Action); };
    OnShortCut = [this](TWMKey& Msg, bool& Handled) { FormShortCut(Msg, Handled); };
    connect(ImpAddBtn, &QPushButton::clicked, this, [this] { ImpAddBtnClick(ImpAddBtn); });
    connect(RenAddBtn, &QPushButton::clicked, this, [this] { RenAddBtnClick(RenAddBtn); });
    connect(ImpDelBtn, &QPushButton::clicked, this, [this] { ImpDelBtnClick(ImpDelBtn); });
    connect(RenDelBtn, &QPushButton::clicked, this, [this] { RenDelBtnClick(RenDelBtn); });
    ImpFilters->OnClick = [this] { ImpFiltersClick(ImpFilters); };
    RenFilters->OnClick = [this] { RenFiltersClick(RenFilters); };

    LoadFilters();
}

TFiltersForm::~TFiltersForm() = default;

void TFiltersForm::FormShow(QObject* /*Sender*/)
{
    CloseBtn->setFocus();
}

void TFiltersForm::FormClose(QObject* /*Sender*/, TCloseAction& /*Action*/)
{
    // There is no Cancel: whatever closed the window, what it shows is kept.
    SaveFilters();
}

void TFiltersForm::FormShortCut(TWMKey& Msg, bool& /*Handled*/)
{
    // The key is left unhandled, so the window's own handling still sees it.
    if (Msg.CharCode == VK_ESCAPE)
        Close();
}

// ---------------------------------------------------------------- the two columns

void TFiltersForm::ImpAddBtnClick(QObject* /*Sender*/)
{
    AddFilter(ImpFilter1, ImpFilter2, ImportFilterBox);
}

void TFiltersForm::RenAddBtnClick(QObject* /*Sender*/)
{
    AddFilter(RenFilter1, RenFilter2, RenameFilterBox);
}

void TFiltersForm::ImpDelBtnClick(QObject* /*Sender*/)
{
    DeleteSelected(ImportFilterBox);
}

void TFiltersForm::RenDelBtnClick(QObject* /*Sender*/)
{
    DeleteSelected(RenameFilterBox);
}

void TFiltersForm::ImpFiltersClick(QObject* /*Sender*/)
{
    EnableColumn(ImpFilters->Checked(), ImpFilter1, ImpFilter2, ImportFilterBox);
}

void TFiltersForm::RenFiltersClick(QObject* /*Sender*/)
{
    EnableColumn(RenFilters->Checked(), RenFilter1, RenFilter2, RenameFilterBox);
}

void TFiltersForm::AddFilter(QLineEdit* source, QLineEdit* replacement, QListWidget* box)
{
    // On a refusal both edits keep their text, so the user can correct it.
    if (source->text().isEmpty()) {
        ShowMessage(QStringLiteral("You must have at least a 'source character' entered!"));
        return;
    }
    if (source->text() == replacement->text()) {
        ShowMessage(QStringLiteral("That would be a useless filter!"));
        return;
    }
    const QString entry = source->text() + FilterSeparator + replacement->text();
    if (!ListContains(box, entry))
        box->addItem(entry);
    source->clear();
    replacement->clear();
}

void TFiltersForm::DeleteSelected(QListWidget* box)
{
    // From the last entry back, so deleting one moves none still to be seen.
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->item(i)->isSelected())
            delete box->takeItem(i);
    }
}

void TFiltersForm::EnableColumn(bool enabled, QLineEdit* source, QLineEdit* replacement, QListWidget* box)
{
    // Greyed, not hidden: the add and remove buttons stay usable.
    const QPalette standard = QApplication::palette();
    const QColor colour = enabled ? standard.color(QPalette::Active, QPalette::Base)
                                  : standard.color(QPalette::Active, QPalette::Window);
    for (QWidget* control :
         {static_cast<QWidget*>(source), static_cast<QWidget*>(replacement), static_cast<QWidget*>(box)}) {
        control->setEnabled(enabled);
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, colour);  // every colour group
        control->setPalette(palette);
    }
}

bool TFiltersForm::ListContains(QListWidget* Box, const QString& Text) const
{
    for (int i = 0; i < Box->count(); ++i) {
        if (Box->item(i)->text() == Text)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- registry

bool TFiltersForm::LoadFilters()
{
    TRegistry registry;
    if (!registry.OpenKey(SettingsKeyPath, false))
        return false;
    try {
        // A stored false greys its column through the box's click handler.
        if (registry.ValueExists(QStringLiteral("ImpFilters")))
            ImpFilters->SetChecked(registry.ReadBool(QStringLiteral("ImpFilters")));
        if (registry.ValueExists(QStringLiteral("RenFilters")))
            RenFilters->SetChecked(registry.ReadBool(QStringLiteral("RenFilters")));
    } catch (...) {
        return false;
    }
    if (!registry.OpenKey(SettingsKeyPath + QStringLiteral("\\Filters"), false))
        return false;
    try {
        QStringList names;
        registry.GetValueNames(names);
        // The stored order is the lists' order; the numbers only keep the
        // names apart.
        for (const QString& name : names) {
            if (name.startsWith(ImportPrefix, Qt::CaseSensitive))
                ImportFilterBox->addItem(registry.ReadString(name));
            else if (name.startsWith(RenamePrefix, Qt::CaseSensitive))
                RenameFilterBox->addItem(registry.ReadString(name));
        }
    } catch (...) {
        return false;  // the entries read so far stay
    }
    return true;
}

bool TFiltersForm::SaveFilters()
{
    TRegistry registry;
    if (!registry.OpenKey(SettingsKeyPath, true))
        return false;
    try {
        registry.WriteBool(QStringLiteral("ImpFilters"), ImpFilters->Checked());
        registry.WriteBool(QStringLiteral("RenFilters"), RenFilters->Checked());
    } catch (...) {
        return false;
    }
    if (!registry.OpenKey(SettingsKeyPath + QStringLiteral("\\Filters"), true))
        return false;
    try {
        // The subkey holds the two lists and nothing else: every old value
        // goes, whatever its name, and the lists are written afresh.
        QStringList names;
        registry.GetValueNames(names);
        for (const QString& name : names)
            registry.DeleteValue(name);
        for (int i = 0; i < ImportFilterBox->count(); ++i)
            registry.WriteString(ImportPrefix + QString::number(i + 1), ImportFilterBox->item(i)->text());
        for (int i = 0; i < RenameFilterBox->count(); ++i)
            registry.WriteString(RenamePrefix + QString::number(i + 1), RenameFilterBox->item(i)->text());
    } catch (...) {
        return false;
    }
    return true;
}
