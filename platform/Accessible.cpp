/*
 * Supplies the accessibility interfaces for combo boxes, labels and forms, each built on
 * QAccessibleWidget and falling back to it for whatever it does not answer itself. One call
 * registers a factory with Qt, which then hands it an object when an interface is wanted; the
 * factory chooses the class by casting that object. The interfaces store nothing of their own:
 * names, values, states and child lists are worked out from the live widget at each call, so two
 * calls can differ if the widget changed in between.
 */
#include "Accessible.h"

#include "Forms.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// ---------------------------------------------------------------- combo boxes

// Name: the control's own; value: what it shows. Children: the drop-down list
// and, when the box is editable, its edit field, as Qt's own interface has.
class AccessibleComboBox : public QAccessibleWidget {
public:
    explicit AccessibleComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        // The value comes from the edit field while the box is editable, so it follows what is
        // being typed and need not match an item of the list.
        if (t == QAccessible::Value)
            return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
        const QString own = QAccessibleWidget::text(t);
        // A box that nobody named is still better read by what it shows.
        if (t == QAccessible::Name && own.isEmpty())
            return box()->currentText();
        return own;
    }

    // This count, child() and indexOfChild() must agree: the list is 0 and the edit field is 1,
    // and index 1 exists only while the box is editable.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // Compares the underlying objects, not the interface pointers, so the answer does not
        // depend on which interface instance the caller holds.
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // Expanded follows the list's real visibility, the same test that doAction() uses to
        // decide between opening and closing.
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
        // Both actions toggle the list: shown it is hidden, hidden it is shown. The return keeps
        // the base class from acting on the same request a second time.
        if (actionName == showMenuAction() || actionName == pressAction()) {
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    // The cast relies on the constructor, which accepts nothing but a QComboBox.
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// ---------------------------------------------------------------- labels

// The text as the label shows it: without markup, and without the mnemonic
// marks that a label with a buddy turns into underlines.
QString VisibleText(const QLabel* label)
{
    const QString text = label->text();
    const Qt::TextFormat format = label->textFormat();
    // Under AutoText the label itself guesses whether its text is markup, so the same Qt guess is
    // made here to end up with what is on screen.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    if (format == Qt::MarkdownText)
        return QTextDocumentFragment::fromMarkdown(text).toPlainText();
    // Without a buddy an ampersand is an ordinary character on screen, so the text is returned
    // untouched.
    if (!label->buddy())
        return text;
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        // A single mark is dropped and a doubled one leaves one ampersand: "&Save && quit" becomes
        // "Save & quit". The ++i steps over the second of the pair, which would otherwise be taken
        // for a mark of its own. A lone ampersand at the very end is dropped too.
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                shown += text.at(++i);
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

class AccessibleLabel : public QAccessibleWidget {
public:
    explicit AccessibleLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QAccessible::Role role() const override
    {
        const QLabel* l = label();
        // Text wins over a picture: only a label with no text and a pixmap set is reported as a
        // graphic.
        if (l->text().isEmpty() && !l->pixmap().isNull())
            return QAccessible::Graphic;
        return QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override
    {
        const QLabel* l = label();
        // The visible text fills exactly one role. With no accessible name it is the name; with
        // one it moves to the description, unless a description was set explicitly, which then
        // goes through the base class unchanged.
        if (t == QAccessible::Name && l->accessibleName().isEmpty())
            return VisibleText(l);
        // A named label still says what it shows: read when asked, so it is
        // whatever the label shows now.
        if (t == QAccessible::Description && l->accessibleDescription().isEmpty()
            && !l->accessibleName().isEmpty())
            return VisibleText(l);
        return QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        // The match argument is a set of flags, so the buddy is added only when the caller asked
        // for that relation. It is appended to what the base class found, leaving those entries in
        // place.
        if ((match & QAccessible::Labelled) && label()->buddy()) {
            if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label()->buddy()))
                found.append(qMakePair(buddy, QAccessible::Labelled));
        }
        return found;
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

// ---------------------------------------------------------------- forms

// A form's children as Qt lists them, followed by its pop-up menus that are
// open now.
class AccessibleForm : public QAccessibleWidget {
public:
    explicit AccessibleForm(QWidget* form) : QAccessibleWidget(form, QAccessible::Dialog) {}

    int childCount() const override
    {
        return QAccessibleWidget::childCount() + static_cast<int>(OpenMenus().size());
    }

    QAccessibleInterface* child(int index) const override
    {
        // Qt's own children keep their indexes and the menus are numbered after them: with 5 own
        // children and 2 open menus, index 6 gives menus.at(1) and index 7 gives null. A menu's
        // index therefore holds only until a menu opens or closes.
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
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
        // An object that is not a QMenu casts to null, which the list never contains, so it ends
        // as -1 like a closed menu. For a menu that is found, the result is the reverse of the sum
        // in child().
        const int menu = static_cast<int>(OpenMenus().indexOf(qobject_cast<QMenu*>(child->object())));
        return menu < 0 ? -1 : QAccessibleWidget::childCount() + menu;
    }

private:
    QList<QMenu*> OpenMenus() const
    {
        QList<QMenu*> open;
        // Only menus parented directly to the form count; a menu belonging to one of its controls
        // is not listed.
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
    // The casts also accept subclasses, which is why the class name can be ignored. Null for any
    // other object lets Qt go on to its other factories.
    if (auto* box = qobject_cast<QComboBox*>(object))
        return new AccessibleComboBox(box);
    if (auto* label = qobject_cast<QLabel*>(object))
        return new AccessibleLabel(label);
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
    QAccessible::installFactory(&InterfaceFor);
}
