// What a screen reader finds in the seven windows: walked as it walks them,
// through the accessible interfaces from each window down.
#include "MainTestSupport.h"

#include "About.h"
#include "Fileinfo.h"
#include "Filters.h"
#include "Options.h"
#include "Picker.h"

#include <QAccessible>
#include <QDir>
#include <QHash>
#include <QMenu>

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

// An object without an interface and one with an empty name both give an empty string.
QString NameOf(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

class AccessibilityTest : public MainWindowTest {};

// Compares two views of each window: the widgets Qt lists as its children and the interfaces Walk
// reaches. Names must be unique within a window, not across all seven.
TEST_F(AccessibilityTest, EveryControlOfEveryWindowIsReachedUnderItsOwnNameOnce)
{
    // A window goes by its instance's name; the options window's pages by
    // the names its tree shows them with.
    const QHash<QString, QString> otherNames = {
        {"TMainForm", "MainForm"},         {"TFileInfoForm", "FileInfoForm"}, {"TFiltersForm", "FiltersForm"},
        {"TLoadingForm", "LoadingForm"},   {"TAboutForm", "AboutForm"},       {"TPickerForm", "PickerForm"},
        {"TOptionsForm", "OptionsForm"},   {"GeneralPage", "General"},        {"ID3v2Page", "ID3v2"},
    };
    const QList<TForm*> windows = {MainForm, FileInfoForm, FiltersForm, LoadingForm,
                                   AboutForm, PickerForm, OptionsForm};
    for (TForm* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        const QHash<QObject*, QAccessibleInterface*> reached = Reached(window);
        QList<QWidget*> controls = window->findChildren<QWidget*>();
        // findChildren leaves out the window itself, which needs a name as well.
        controls.prepend(window);
        // Maps an accessible name to the object that claimed it first, so a clash can report both.
        // It starts empty for each window.
        QHash<QString, QString> ownerOfName;
        int named = 0;
        for (QWidget* control : controls) {
            const QString objectName = control->objectName();
            // Skips widgets without a name, Qt's own inner parts, and widgets that belong to
            // another top-level window although they are children of this one.
            if (objectName.isEmpty() || objectName.startsWith(QLatin1String("qt_")) || control->window() != window)
                continue;
            ++named;
            // A name missing from the table is expected to be the object's own.
            const QString expected = otherNames.value(objectName, objectName);
            // Must be an ASSERT: the next line dereferences the interface, which would be null for
            // a control that was not reached.
            ASSERT_TRUE(reached.contains(control)) << objectName.toStdString();
            const QString name = reached.value(control)->text(QAccessible::Name);
            EXPECT_EQ(name.toStdString(), expected.toStdString());
            EXPECT_FALSE(ownerOfName.contains(name))
                << name.toStdString() << " names " << objectName.toStdString() << " and "
                << ownerOfName.value(name).toStdString();
            ownerOfName.insert(name, objectName);
        }
        // Without this, a window whose controls were all skipped would pass unchecked.
        EXPECT_GT(named, 3);
    }
}

// Reads each box's name before and after its content changes, through the same interface, so a
// name taken from the shown text would be caught.
TEST_F(AccessibilityTest, ComboBoxesKeepTheirNameWhateverTheyShow)
{
    const QList<QComboBox*> combos = {MainForm->Year,      MainForm->Genre,       MainForm->YearV2,
                                     MainForm->GenreV2,   MainForm->RenScheme,   MainForm->ImportCB,
                                     PickerForm->DriveList, PickerForm->Filter};
    for (QComboBox* box : combos) {
        const QString name = box->objectName();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(iface, nullptr) << name.toStdString();
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), name.toStdString());
        // An editable box accepts any text. A fixed one can show only its entries, so it is moved
        // to the last of them.
        if (box->isEditable())
            box->setEditText(QStringLiteral("typed ") + name);
        else
            box->setCurrentIndex(box->count() - 1);
        EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), name.toStdString());
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), box->currentText().toStdString());
        EXPECT_EQ(iface->state().editable, box->isEditable()) << name.toStdString();
        // The list to choose from, and the edit field of an editable box.
        ASSERT_EQ(iface->childCount(), box->isEditable() ? 2 : 1) << name.toStdString();
        // The order is fixed: the list view comes first, the edit field second.
        EXPECT_EQ(iface->child(0)->object(), box->view());
        if (box->isEditable()) {
            EXPECT_EQ(iface->child(1)->object(), box->lineEdit());
        }
    }
    // The two scheme boxes showing the same scheme are still two boxes.
    MainForm->RenScheme->setEditText(QStringLiteral("$ARTIST-$TITLE"));
    // The same text in both boxes, so only their own names can tell them apart.
    MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST-$TITLE"));
    EXPECT_NE(NameOf(MainForm->RenScheme), NameOf(MainForm->ImportCB));

    // A box without a name is read by what it shows.
    QComboBox unnamed;
    // The first item added to an empty box becomes the current one, so "one" is what it shows.
    unnamed.addItem(QStringLiteral("one"));
    EXPECT_EQ(NameOf(&unnamed), QStringLiteral("one"));
}

// Checks descriptions against labels whose text changes, a caption with a mnemonic, a picture, and
// a button that has only a hint.
TEST_F(AccessibilityTest, LabelsSayWhatTheyShowNowAsTheirDescription)
{
    ScratchDir files;
    for (const char* name : {"/a.mp3", "/b.mp3"})
        WriteFile(files.Path() + name, B("x"));
    TPickerForm* picker = PickerForm;
    // Fetched once and asked again after each click, so the description has to follow the label
    // rather than be a copy from this moment.
    QAccessibleInterface* selected = QAccessible::queryAccessibleInterface(picker->SelectedLbl);
    ASSERT_NE(selected, nullptr);

    ASSERT_TRUE(picker->DirList->SetDirectory(QDir(QString::fromStdString(files.Path())).canonicalPath()));
    // The handler is called directly with its button as the sender, so the picker need not be on
    // screen.
    picker->AddAllClick(picker->AddAll);
    EXPECT_EQ(selected->text(QAccessible::Name), QStringLiteral("SelectedLbl"));
    EXPECT_EQ(selected->text(QAccessible::Description), QStringLiteral("2 files"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker->ShownLbl)->text(QAccessible::Description),
              QStringLiteral("2 files"));
    // The list still shows both files; only the selection is emptied.
    picker->RemoveAllClick(picker->RemoveAll);
    EXPECT_EQ(selected->text(QAccessible::Description), QStringLiteral("0 files"));

    // A caption with a mnemonic reads as it is shown; a picture says nothing.
    QLabel caption(QStringLiteral("&Rename Scheme:"));
    caption.setAccessibleName(QStringLiteral("RenSchemeLbl"));
    QLineEdit buddy;
    // Without a buddy, QLabel shows the "&" as a plain character; with one, it marks the mnemonic
    // and is not displayed.
    caption.setBuddy(&buddy);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&caption)->text(QAccessible::Description),
              QStringLiteral("Rename Scheme:"));
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(MainForm->hasID3v1Bmp);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("hasID3v1Bmp"));

    // The arrows of the information window have no caption: their hint
    // describes them.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(FileInfoForm->PreviousBtn)->text(QAccessible::Description),
              FileInfoForm->PreviousBtn->toolTip());
    // Two empty strings would also satisfy the comparison above, so the hint must be shown to
    // exist.
    EXPECT_FALSE(FileInfoForm->PreviousBtn->toolTip().isEmpty());
}

// Walks the window three times: before the menu is shown, while it is visible, and after it is
// hidden. Only the middle walk may find it.
TEST_F(AccessibilityTest, TheListsPopUpMenuIsReachedFromTheWindowWhileItIsShown)
{
    AddFile("a.mp3", MpegFrames(2));
    // The selection is what enables the menu's items, which the check on the first item's state
    // relies on.
    Select({0});
    EXPECT_FALSE(Reached(MainForm).contains(MainForm->MP3Options));

    bool handled = false;
    MainForm->FileListContextPopup(MainForm->FileList, QPoint(), handled);
    // Waits up to two seconds, so the test does not depend on the menu being visible as soon as
    // the call returns.
    ASSERT_TRUE(QTest::qWaitFor([] { return MainForm->MP3Options->isVisible(); }, 2000));
    // A fresh walk, because the tree has changed since the first one.
    const QHash<QObject*, QAccessibleInterface*> reached = Reached(MainForm);
    ASSERT_TRUE(reached.contains(MainForm->MP3Options));
    QAccessibleInterface* menu = reached.value(MainForm->MP3Options);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), QStringLiteral("MP3Options"));
    QStringList items;
    for (int i = 0; i < menu->childCount(); ++i) {
        QAccessibleInterface* item = menu->child(i);
        // Keeps separators and other entries that are not items out of the list.
        if (item->role() == QAccessible::MenuItem)
            items << item->text(QAccessible::Name);
    }
    // Compares the order as well as the wording.
    EXPECT_EQ(items, (QStringList{"Play MP3", "Write ID3v1 tags to a file", "Write ID3v2 tags to a file",
                                  "Create ID3v1 from ID3v2", "Create ID3v2 from ID3v1"}));
    // The item's interface reaches the window's own item: its state follows
    // the selection, as the menu shows it.
    EXPECT_FALSE(menu->child(0)->state().disabled);

    MainForm->MP3Options->hide();
    // Walked anew, so a menu still attached to the window after hiding would be found.
    EXPECT_FALSE(Reached(MainForm).contains(MainForm->MP3Options));
}

}  // namespace
