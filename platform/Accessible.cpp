/*
 * Gives Qt's accessibility layer its own interfaces for combo boxes, labels, the gauge and forms.
 * InstallAccessibleInterfaces registers InterfaceFor as a factory; Qt then passes it an object and
 * gets back a matching wrapper, or null when the object is of another kind. The wrappers keep no
 * copy of texts, values or child lists: they read the widget at every query, so an answer matches
 * what the widget holds at that moment. The one thing written back is the selection in a combo
 * box's list, which SelectShownItem brings in line on the box's signals and before the list is
 * handed out.
 */
#include "Accessible.h"

#include "Forms.h"
#include "Gauge.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// ---------------------------------------------------------------- combo boxes

// Keeps the item a box shows selected in its list, so that the list says
// which item is shown while it is closed too (the box itself selects it only
// when the list opens). A typed text that no item holds selects nothing.
void SelectShownItem(QComboBox* box)
{
    QAbstractItemView* view = box->view();
    // While the list is open its highlight follows the user's browsing, so moving it to the shown
    // item then would disturb the choice being made.
    if (!view || !view->selectionModel() || view->isVisible())
        return;
    // In an editable box the typed text can differ from the current index, so the row is looked up
    // by text. With the items "Blues" and "Rock", typing "Roc" finds nothing, gives -1 and clears
    // the selection.
    const int row = box->isEditable() ? box->findText(box->currentText(), Qt::MatchExactly) : box->currentIndex();
    if (row < 0) {
        view->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = box->model()->index(row, box->modelColumn(), box->rootModelIndex());
    // Both the selection and the current index must match before the work is skipped; this avoids
    // needless selection signals when nothing changed.
    if (view->selectionModel()->isSelected(index) && view->selectionModel()->currentIndex() == index)
        return;
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// Name: the box's own, else its label's; value and text: what it shows.
// Children: the drop-down list and, when the box is editable, its edit
// field, as Qt's own interface has.
class AccessibleComboBox : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        // An interface can be made more than once for the same box, so the mark lives on the box
        // and keeps the connections from piling up. They use the box as context and capture only
        // the box, never this interface, so they stay valid after the interface is gone.
        if (!box->property("quillinShownItemKept").toBool()) {
            box->setProperty("quillinShownItemKept", true);
            QObject::connect(box, &QComboBox::currentTextChanged, box, [box] { SelectShownItem(box); });
            QObject::connect(box->model(), &QAbstractItemModel::modelReset, box, [box] { SelectShownItem(box); });
            QObject::connect(box->model(), &QAbstractItemModel::rowsInserted, box, [box] { SelectShownItem(box); });
        }
        // The signals report later changes only; this call covers the item shown already.
        SelectShownItem(box);
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The result travels as void*, so the cast must first pick the text interface's own base
        // subobject; a plain this would point to the wrong one.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Shown();
        const QString own = QAccessibleWidget::text(t);
        // A box that nobody named is still better read by what it shows.
        if (t == QAccessible::Name && own.isEmpty())
            return Shown();
        return own;
    }

    // The list is child 0 and the edit field child 1; child() and indexOfChild() must keep to the
    // same numbering.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0) {
            SelectShownItem(box());
            return QAccessible::queryAccessibleInterface(box()->view());
        }
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        // The isEditable() test comes first because lineEdit() is null in a fixed box, and a child
        // without an object would otherwise compare equal to it.
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view() && box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        // Both actions toggle the list: an open one is closed, a closed one opened.
        if (actionName == showMenuAction() || actionName == pressAction()) {
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    // The shown text, read only: the edit field of an editable box is where
    // it is edited.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = Shown();
        // Offsets are clamped instead of refused, and a negative end means the end of the text.
        // For "Blues", (1, -1) gives "lues", (3, 99) gives "es" and (4, 2) gives an empty string.
        if (startOffset < 0)
            startOffset = 0;
        if (endOffset < 0 || endOffset > shown.size())
            endOffset = static_cast<int>(shown.size());
        return startOffset >= endOffset ? QString() : shown.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Shown().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString Shown() const
    {
        return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    }
};

// ---------------------------------------------------------------- labels

// The text as the label shows it: without markup, and without the mnemonic
// marks that a label with a buddy turns into underlines.
QString VisibleText(const QLabel* label)
{
    const QString text = label->text();
    const Qt::TextFormat format = label->textFormat();
    // Automatic format is settled by Qt's own guess, as a label does it. Markup is handled before
    // the ampersands below, which are mnemonic marks in plain text only.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    if (format == Qt::MarkdownText)
        return QTextDocumentFragment::fromMarkdown(text).toPlainText();
    // Without a buddy a label draws ampersands literally, so "R&D" must stay as it is.
    if (!label->buddy())
        return text;
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        // A single mark is dropped and a doubled one becomes one ampersand: "Si&ze && type" reads
        // "Size & type". The ++i steps over the second of the pair so that it is not taken for a
        // new mark.
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                shown += text.at(++i);
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

bool IsDecorative(const QWidget* widget)
{
    return widget->property("decorative").toBool();
}

// The label of the same window whose buddy `label` is, if any.
const QLabel* CaptionOf(const QLabel* label)
{
    // Looks only among labels directly under the same parent, so a caption inside another
    // container is not found. If several name this label, the first one listed wins.
    const QWidget* parent = label->parentWidget();
    if (!parent)
        return nullptr;
    for (const QLabel* other : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != label && other->buddy() == label)
            return other;
    }
    return nullptr;
}

class AccessibleLabel : public QAccessibleWidget {
public:
    explicit AccessibleLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QAccessible::Role role() const override
    {
        const QLabel* l = label();
        // A label holding just a picture is announced as a graphic; once it has text it counts as
        // text again, since the role is worked out at every query.
        if (l->text().isEmpty() && !l->pixmap().isNull())
            return QAccessible::Graphic;
        return QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Marks the label invisible to assistive technology only; the widget itself is still
        // drawn. Its name is empty as well, see text().
        if (IsDecorative(label()))
            s.invisible = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        const QLabel* l = label();
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        if (IsDecorative(l))
            return QString();
        // Read when asked, so it is whatever the label shows now.
        const QString own = l->accessibleName();
        // The pattern has to be tested before the plain name, or "%1" itself would be read out.
        // The name "Files shown: %1" on a label showing 12 gives "Files shown: 12".
        if (own.contains(QLatin1String("%1")))
            return own.arg(VisibleText(l));
        if (!own.isEmpty())
            return own;
        if (const QLabel* caption = CaptionOf(l))
            return VisibleText(caption) + QLatin1Char(' ') + VisibleText(l);
        return VisibleText(l);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        // The match argument is a set of flags, so the buddy is added whenever Labelled is among
        // those asked for. The inner check keeps a null interface out of the list.
        if ((match & QAccessible::Labelled) && label()->buddy()) {
            if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label()->buddy()))
                found.append(qMakePair(buddy, QAccessible::Labelled));
        }
        return found;
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

// ---------------------------------------------------------------- the gauge

class AccessibleGauge : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleGauge(TCGauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        // The spoken value is the percentage, while currentValue() gives the raw progress, to be
        // read against minimumValue() and maximumValue().
        if (t == QAccessible::Value)
            return QString::number(gauge()->PercentDone()) + QLatin1Char('%');
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return gauge()->Progress(); }
    // The gauge only displays progress, so a request to change it is ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return gauge()->MaxValue(); }
    QVariant minimumValue() const override { return gauge()->MinValue(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    TCGauge* gauge() const { return static_cast<TCGauge*>(widget()); }
};

// ---------------------------------------------------------------- forms

// A form's children as Qt lists them, followed by its pop-up menus that are
// open now.
class AccessibleForm : public QAccessibleWidget {
public:
    // The role is chosen once, when the interface is made, from the window type the form has at
    // that time.
    explicit AccessibleForm(QWidget* form)
        : QAccessibleWidget(form, form->windowType() == Qt::Window ? QAccessible::Window : QAccessible::Dialog)
    {}

    int childCount() const override { return QAccessibleWidget::childCount() + static_cast<int>(OpenMenus().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        // Menus are numbered after the form's own children: with 5 of those and 2 open menus,
        // indexes 5 and 6 are the menus. A negative index goes to the base class too, so
        // menus.at() never gets one.
        if (index < own)
            return QAccessibleWidget::child(index);
        // The list is built afresh, so a menu that closed since childCount() was asked may leave
        // the index past the end, which gives null.
        const QList<QMenu*> menus = OpenMenus();
        if (index - own < menus.size())
            return QAccessible::queryAccessibleInterface(menus.at(index - own));
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int index = QAccessibleWidget::indexOfChild(child);
        if (index >= 0 || !child)
            return index;
        // For a child that is not a menu the cast gives null, which the list never holds, so the
        // answer is -1.
        const int menu = static_cast<int>(OpenMenus().indexOf(qobject_cast<QMenu*>(child->object())));
        return menu < 0 ? -1 : QAccessibleWidget::childCount() + menu;
    }

private:
    QList<QMenu*> OpenMenus() const
    {
        QList<QMenu*> open;
        for (QMenu* menu : widget()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (menu->isVisible())
                open << menu;
        }
        return open;
    }
};

// Asked first, for the most derived class first: answering for the first
// class name asked is answering for the object.
QAccessibleInterface* InterfaceFor(const QString& /*className*/, QObject* object)
{
    // qobject_cast accepts subclasses too, so a widget derived from one of these four classes gets
    // the same interface.
    if (auto* box = qobject_cast<QComboBox*>(object))
        return new AccessibleComboBox(box);
    if (auto* label = qobject_cast<QLabel*>(object))
        return new AccessibleLabel(label);
    if (auto* gauge = qobject_cast<TCGauge*>(object))
        return new AccessibleGauge(gauge);
    if (auto* form = qobject_cast<TForm*>(object))
        return new AccessibleForm(form);
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Qt keeps the interface it has made for an object, so this has to run before a widget is
    // first queried; otherwise that widget keeps Qt's own.
    QAccessible::installFactory(&InterfaceFor);
}
