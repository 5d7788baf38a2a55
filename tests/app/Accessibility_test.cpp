// What a screen reader finds in the seven windows: walked as it walks them,
// through the accessible interfaces from each window down.
#include "MainTestSupport.h"

#include "About.h"
#include "Fileinfo.h"
#include "Filters.h"
#include "Options.h"
#include "Picker.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace {

using namespace maintest;

// Every interface reached from `from`, by the object it stands for (cells
// of item views stand for no object and are not kept).
void Walk(QAccessibleInterface* from, QHash<QObject*, QAccessibleInterface*>& reached, int depth = 0)
{
    // An interface may have no child at an index it counts. The depth limit ends a chain of
    // interfaces without objects, which the check on `reached` cannot recognise.
    if (!from || depth > 30)
        return;
    if (QObject* object = from->object()) {
        // The first interface found for an object is kept and its subtree is walked once, which
        // also ends any loop back to an ancestor.
        if (reached.contains(object))
            return;
        reached.insert(object, from);
    }
    // Runs for interfaces without an object too, so controls below them are still found.
    for (int i = 0; i < from->childCount(); ++i)
        Walk(from->child(i), reached, depth + 1);
}

// A window without an interface gives an empty map, which makes the lookups in the tests fail
// rather than crash.
QHash<QObject*, QAccessibleInterface*> Reached(QWidget* window)
{
    QHash<QObject*, QAccessibleInterface*> reached;
    Walk(QAccessible::queryAccessibleInterface(window), reached);
    return reached;
}

QAccessibleInterface* Of(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString NameOf(QObject* object)
{
    QAccessibleInterface* iface = Of(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// A caption as it shows: without mnemonic marks.
QString Shown(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

// The label beside an edit or box: a label of the window whose buddy it is.
const QLabel* LabelOf(const QWidget* control)
{
    for (const QLabel* label : control->window()->findChildren<QLabel*>()) {
        if (label->buddy() == control)
            return label;
    }
    return nullptr;
}

// Captions that are a sign or an abbreviation: such a button is named by
// what it does.
bool IsSign(const QString& caption)
{
    static const QStringList signs = {"ATA", "...", ">", ">>", "<", "<<", "?"};
    return signs.contains(caption);
}

// What a sighted user reads for `control`, which its accessible name must
// hold; empty when the screen shows nothing for it (a bare container).
QString WhatTheScreenShows(const QWidget* control)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        const QString caption = Shown(button->text());
        return caption.isEmpty() || IsSign(caption) ? button->toolTip() : caption;
    }
    if (auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title().trimmed();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text().isEmpty() ? label->toolTip() : Shown(label->text());
    if (const QLabel* label = LabelOf(control)) {
        QString caption = Shown(label->text());
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        return caption;
    }
    return QString();
}

bool IsContainer(const QWidget* control)
{
    const QByteArray kind = control->metaObject()->className();
    return kind == "QFrame" || kind == "QWidget" || kind == "QStackedWidget";
}

class AccessibilityTest : public MainWindowTest {};

TEST_F(AccessibilityTest, EveryControlIsNamedByWhatTheScreenShowsOnceInItsWindow)
{
    ScratchDir files;
    WriteFile(files.Path() + "/a.mp3", B("x"));
    ASSERT_TRUE(PickerForm->DirList->SetDirectory(QDir(QString::fromStdString(files.Path())).canonicalPath()));
    PickerForm->AddAllClick(PickerForm->AddAll);

    const QList<TForm*> windows = {MainForm,  FileInfoForm, FiltersForm, LoadingForm,
                                   AboutForm, PickerForm,   OptionsForm};
    for (TForm* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        QAccessibleInterface* own = Of(window);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->text(QAccessible::Name), window->windowTitle());
        EXPECT_FALSE(window->windowTitle().isEmpty());
        EXPECT_EQ(own->role(), window == MainForm ? QAccessible::Window : QAccessible::Dialog);

        const QHash<QObject*, QAccessibleInterface*> reached = Reached(window);
        QHash<QString, QString> ownerOfName;
        int controls = 0;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            const QString objectName = control->objectName();
            if (objectName.isEmpty() || objectName.startsWith(QLatin1String("qt_")) || control->window() != window)
                continue;
            SCOPED_TRACE(objectName.toStdString());
            ASSERT_TRUE(reached.contains(control));
            QAccessibleInterface* iface = reached.value(control);
            const QString name = iface->text(QAccessible::Name);
            if (control->property("decorative").toBool()) {
                EXPECT_TRUE(name.isEmpty()) << name.toStdString();
                EXPECT_TRUE(iface->state().invisible);
                continue;
            }
            if (IsContainer(control) && control->accessibleName().isEmpty()) {
                EXPECT_TRUE(name.isEmpty()) << name.toStdString();
                continue;
            }
            ++controls;
            EXPECT_FALSE(name.isEmpty());
            const QString shown = WhatTheScreenShows(control);
            if (!shown.isEmpty()) {
                EXPECT_TRUE(name.contains(shown)) << name.toStdString() << " lacks " << shown.toStdString();
            }
            // An object name is heard only where the screen shows it too
            // (the picker's "Done").
            if (name == objectName) {
                EXPECT_EQ(shown, objectName);
            }
            EXPECT_FALSE(ownerOfName.contains(name)) << name.toStdString() << " names " << objectName.toStdString()
                                                     << " and " << ownerOfName.value(name).toStdString();
            ownerOfName.insert(name, objectName);
        }
        EXPECT_GT(controls, 2);
    }

    // What tells the twins of the two panels apart.
    EXPECT_EQ(NameOf(MainForm->Title), QStringLiteral("ID3v1 Title"));
    EXPECT_EQ(NameOf(MainForm->TitleV2), QStringLiteral("ID3v2 Title"));
    EXPECT_EQ(NameOf(MainForm->TitleV2ATA), QStringLiteral("Apply Current Title to All Selected MP3s (ID3v2)"));
    EXPECT_EQ(NameOf(MainForm->v1tov2Btn), QStringLiteral("Copy from ID3v1 to ID3v2"));
    EXPECT_EQ(NameOf(OptionsForm->PickPickerBtn), QStringLiteral("Browse for the default picker directory"));
    EXPECT_EQ(NameOf(PickerForm->RemoveAll), QStringLiteral("Remove ALL MP3(s)"));
    // The options window still finds its pages by their page names.
    OptionsForm->OptionTreeChange(OptionsForm->OptionTree, OptionsForm->OptionTree->topLevelItem(0));
    EXPECT_EQ(OptionsForm->Notebook->currentWidget(), OptionsForm->GeneralPage);
}

TEST_F(AccessibilityTest, ComboBoxesExposeWhatTheyShowUnderTheirOwnName)
{
    // 1999, genre 17 (Rock)
    AddFile("a.mp3", MpegFrames(2) + V1Block("Song", "Band", "", "1999", "", 3, 17));
    Select({0});
    ASSERT_EQ(MainForm->Genre->currentText(), QStringLiteral("Rock"));

    const QList<QComboBox*> combos = {MainForm->Year,        MainForm->Genre,     MainForm->YearV2,
                                      MainForm->GenreV2,     MainForm->RenScheme, MainForm->ImportCB,
                                      PickerForm->DriveList, PickerForm->Filter};
    for (QComboBox* box : combos) {
        SCOPED_TRACE(box->objectName().toStdString());
        QAccessibleInterface* iface = Of(box);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        const QString name = iface->text(QAccessible::Name);
        EXPECT_EQ(name, box->accessibleName());
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(iface->state().editable, box->isEditable());
        // The list to choose from, and the edit field of an editable box.
        ASSERT_EQ(iface->childCount(), box->isEditable() ? 2 : 1);
        EXPECT_EQ(iface->child(0)->object(), box->view());
        if (box->isEditable()) {
            EXPECT_EQ(iface->child(1)->object(), box->lineEdit());
        }

        // What it shows, before and after a change: as value, as text, and
        // as the item selected in its list.
        const auto expectShown = [&] {
            const QString shown = box->currentText();
            EXPECT_EQ(iface->text(QAccessible::Value), shown);
            ASSERT_NE(iface->textInterface(), nullptr);
            EXPECT_EQ(iface->textInterface()->text(0, iface->textInterface()->characterCount()), shown);
            QAccessibleTableInterface* list = iface->child(0)->tableInterface();
            ASSERT_NE(list, nullptr);
            const int row = box->findText(shown, Qt::MatchExactly);
            if (row < 0 || (shown.isEmpty() && !box->isEditable())) {
                if (row < 0) {
                    EXPECT_EQ(list->selectedCellCount(), 0);
                }
                return;
            }
            ASSERT_EQ(list->selectedCellCount(), 1);
            EXPECT_EQ(list->selectedCells().at(0)->text(QAccessible::Name), shown);
            EXPECT_TRUE(list->cellAt(row, 0)->state().selected);
        };
        expectShown();
        if (box->count() > 1) {
            box->setCurrentIndex(box->count() - 1);
            EXPECT_EQ(iface->text(QAccessible::Name), name);
            expectShown();
        }
        if (box->isEditable()) {
            box->setEditText(QStringLiteral("typed ") + box->objectName());
            EXPECT_EQ(iface->text(QAccessible::Name), name);
            expectShown();
        }
    }
    // A year typed that the list holds is the one selected in it.
    MainForm->Year->setEditText(QStringLiteral("1999"));
    EXPECT_EQ(Of(MainForm->Year)->child(0)->tableInterface()->selectedCells().value(0)->text(QAccessible::Name),
              QStringLiteral("1999"));

    // A box without a name or label is read by what it shows.
    QComboBox unnamed;
    unnamed.addItem(QStringLiteral("one"));
    EXPECT_EQ(NameOf(&unnamed), QStringLiteral("one"));
}

TEST_F(AccessibilityTest, LabelsSayWhatTheyShowNow)
{
    ScratchDir files;
    for (const char* name : {"/a.mp3", "/b.mp3"})
        WriteFile(files.Path() + name, B("x"));
    TPickerForm* picker = PickerForm;
    ASSERT_TRUE(picker->DirList->SetDirectory(QDir(QString::fromStdString(files.Path())).canonicalPath()));
    picker->AddAllClick(picker->AddAll);
    EXPECT_EQ(NameOf(picker->SelectedLbl), QStringLiteral("Files selected: 2 files"));
    EXPECT_EQ(NameOf(picker->ShownLbl), QStringLiteral("Files shown: 2 files"));
    picker->RemoveAllClick(picker->RemoveAll);
    EXPECT_EQ(NameOf(picker->SelectedLbl), QStringLiteral("Files selected: 0 files"));

    // A value is read after its caption, and the caption labels it.
    FileInfoForm->Bytes->setText(QStringLiteral("4,096 bytes"));
    EXPECT_EQ(NameOf(FileInfoForm->SizeLbl), QStringLiteral("Size:"));
    EXPECT_EQ(NameOf(FileInfoForm->Bytes), QStringLiteral("Size: 4,096 bytes"));
    const auto labelled = Of(FileInfoForm->Bytes)->relations(QAccessible::Label);
    EXPECT_TRUE(std::any_of(labelled.begin(), labelled.end(),
                            [](const auto& relation) { return relation.first->object() == FileInfoForm->SizeLbl; }));

    // A caption with a mnemonic reads as it is shown.
    QLabel caption(QStringLiteral("&Rename Scheme:"));
    QLineEdit buddy;
    caption.setBuddy(&buddy);
    EXPECT_EQ(NameOf(&caption), QStringLiteral("Rename Scheme:"));

    // A picture is named by its hint; the shadow under the logo is not read.
    QAccessibleInterface* picture = Of(MainForm->hasID3v1Bmp);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Has ID3v1 Tag?"));
    EXPECT_EQ(NameOf(AboutForm->QuillinLogo), QStringLiteral("Quillin' MP3"));
    EXPECT_TRUE(NameOf(AboutForm->QuillinShadow).isEmpty());

    // The gauge is a progress bar that says how far it is.
    LoadingForm->ProgressBar->SetMaxValue(4);
    LoadingForm->ProgressBar->SetProgress(1);
    QAccessibleInterface* gauge = Of(LoadingForm->ProgressBar);
    EXPECT_EQ(gauge->role(), QAccessible::ProgressBar);
    EXPECT_EQ(gauge->text(QAccessible::Value), QStringLiteral("25%"));
    ASSERT_NE(gauge->valueInterface(), nullptr);
    EXPECT_EQ(gauge->valueInterface()->currentValue().toInt(), 1);
    EXPECT_EQ(gauge->valueInterface()->maximumValue().toInt(), 4);
}

TEST_F(AccessibilityTest, TheListsPopUpMenuIsReachedFromTheWindowWhileItIsShown)
{
    AddFile("a.mp3", MpegFrames(2));
    Select({0});
    EXPECT_FALSE(Reached(MainForm).contains(MainForm->MP3Options));

    bool handled = false;
    MainForm->FileListContextPopup(MainForm->FileList, QPoint(), handled);
    ASSERT_TRUE(QTest::qWaitFor([] { return MainForm->MP3Options->isVisible(); }, 2000));
    const QHash<QObject*, QAccessibleInterface*> reached = Reached(MainForm);
    ASSERT_TRUE(reached.contains(MainForm->MP3Options));
    QAccessibleInterface* menu = reached.value(MainForm->MP3Options);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), MainForm->MP3Options->title());
    QStringList items;
    for (int i = 0; i < menu->childCount(); ++i) {
        QAccessibleInterface* item = menu->child(i);
        if (item->role() == QAccessible::MenuItem)
            items << item->text(QAccessible::Name);
    }
    EXPECT_EQ(items, (QStringList{"Play MP3", "Write ID3v1 tags to a file", "Write ID3v2 tags to a file",
                                  "Create ID3v1 from ID3v2", "Create ID3v2 from ID3v1"}));
    // The item's interface reaches the window's own item: its state follows
    // the selection, as the menu shows it.
    EXPECT_FALSE(menu->child(0)->state().disabled);

    MainForm->MP3Options->hide();
    EXPECT_FALSE(Reached(MainForm).contains(MainForm->MP3Options));

    // The menus of the menu bar go by their titles.
    for (QMenu* bar :
         {MainForm->FileMenu, MainForm->EditMenu, MainForm->ToolsMenu, MainForm->HelpMenu, MainForm->OptionsMenu})
        EXPECT_EQ(NameOf(bar), Shown(bar->title()));
}

}  // namespace
