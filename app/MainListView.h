// The file list of the main window: a report-style list whose rows are
// top-level items (column 0 the caption, column k + 1 sub-item k).
//
// Qt reports clicks and double-clicks only on items; the main window wants
// them wherever they land, empty space below the rows included (a click
// there clears the selection), and after the list has updated its
// selection. So the list says so itself, once its own handling is done.
#ifndef QUILLIN_MAINLISTVIEW_H
#define QUILLIN_MAINLISTVIEW_H

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

class TListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr) : QTreeWidget(parent) {}

signals:
    void Click();
    void DblClick();
    void KeyUp(int qtKey, Qt::KeyboardModifiers modifiers);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTreeWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            emit Click();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTreeWidget::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton)
            emit DblClick();
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        QTreeWidget::keyReleaseEvent(event);
        if (!event->isAutoRepeat())
            emit KeyUp(event->key(), event->modifiers());
    }
};

#endif
