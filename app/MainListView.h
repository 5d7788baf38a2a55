// The file list of the main window: a report-style list whose rows are
// top-level items (column 0 the caption, column k + 1 sub-item k).
//
// Qt reports clicks and double-clicks only on items; the main window wants
// them wherever they land, empty space below the rows included (a click
// there clears the selection), and after the list has updated its
// selection. So the list says so itself, once its own handling is done.
#ifndef QUILLIN_MAINLISTVIEW_H
#define QUILLIN_MAINLISTVIEW_H

#include "PathText.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

// The cells take their column's alignment, as the header gives it: "v1" and
// "v2" centred, "Size" and "Length" right-aligned, so that sizes such as 999
// and 2,919,000 line up by their last digit.
class TListCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A file name's bytes that are not UTF-8 show as replacement characters.
        option->text = PathShown(option->text);
        if (index.data(Qt::TextAlignmentRole).isValid() || !index.model())
            return;
        const QVariant column = index.model()->headerData(index.column(), Qt::Horizontal, Qt::TextAlignmentRole);
        if (column.isValid())
            option->displayAlignment = Qt::Alignment(column.toInt());
    }
};

// The list's header. Columns of width 0 hold the rows' hidden data until the
// user drags them open, but Qt gives a section without width no divider of
// its own: its divider is the one of the column before it. So the strip just
// right of that divider opens the first column without width behind it,
// while the strip just left of it still resizes the column before.
class TListHeader : public QHeaderView {
public:
    explicit TListHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}

    // The section that a drag starting at x (viewport pixels) opens, -1 when
    // x is in no such strip.
    int ClosedSectionAt(int x) const
    {
        const int grip = std::max(1, style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this));
        int previous = -1;   // the last section with a width, in visual order
        for (int visual = 0; visual < count(); ++visual) {
            const int logical = logicalIndex(visual);
            if (isSectionHidden(logical))
                continue;
            if (sectionSize(logical) > 0) {
                previous = logical;
                continue;
            }
            if (previous < 0)
                continue;
            const int edge = sectionViewportPosition(previous) + sectionSize(previous);
            if (x >= edge && x < edge + grip)
                return logical;
            previous = -1;   // only the first closed section behind a divider opens
        }
        return -1;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const int x = event->position().toPoint().x();
        const int section = event->button() == Qt::LeftButton ? ClosedSectionAt(x) : -1;
        if (section < 0) {
            QHeaderView::mousePressEvent(event);
            return;
        }
        opening_ = section;
        openingFrom_ = sectionViewportPosition(section);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int x = event->position().toPoint().x();
        if (opening_ >= 0) {
            resizeSection(opening_, std::max(0, x - openingFrom_));
            event->accept();
            return;
        }
        QHeaderView::mouseMoveEvent(event);
        if (event->buttons() == Qt::NoButton && ClosedSectionAt(x) >= 0)
            setCursor(Qt::SplitHCursor);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (opening_ >= 0 && event->button() == Qt::LeftButton) {
            opening_ = -1;
            event->accept();
            return;
        }
        QHeaderView::mouseReleaseEvent(event);
    }
    // As on any divider, a double-click fits the column to its contents.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const int section =
            event->button() == Qt::LeftButton ? ClosedSectionAt(event->position().toPoint().x()) : -1;
        if (section < 0) {
            QHeaderView::mouseDoubleClickEvent(event);
            return;
        }
        emit sectionHandleDoubleClicked(section);
        event->accept();
    }

private:
    int opening_ = -1;
    int openingFrom_ = 0;
};

class TListView : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(bool GridLines READ GridLines WRITE SetGridLines)
public:
    explicit TListView(QWidget* parent = nullptr) : QTreeWidget(parent)
    {
        setHeader(new TListHeader(this));
        setItemDelegate(new TListCellDelegate(this));
    }

    // Lines between the cells. Qt's tree view draws none of its own, so they
    // come from a rule of the list's style sheet; only that rule comes and
    // goes, whatever else the sheet says stays.
    bool GridLines() const { return gridLines_; }
    void SetGridLines(bool show)
    {
        if (show == gridLines_)
            return;
        gridLines_ = show;
        QString sheet = styleSheet();
        if (show)
            sheet += GridLinesRule();
        else
            sheet.remove(GridLinesRule());
        setStyleSheet(sheet);
    }

    // Rows by index, as the rest of the program counts them.
    int Count() const { return topLevelItemCount(); }
    QTreeWidgetItem* Item(int row) const { return topLevelItem(row); }
    int IndexOf(QTreeWidgetItem* item) const { return item ? indexOfTopLevelItem(item) : -1; }
    bool IsSelected(int row) const
    {
        QTreeWidgetItem* item = topLevelItem(row);
        return item && item->isSelected();
    }
    void SetSelected(int row, bool selected)
    {
        if (QTreeWidgetItem* item = topLevelItem(row))
            item->setSelected(selected);
    }
    int SelCount() const { return static_cast<int>(selectedItems().size()); }
    // The lowest selected row, -1 when none.
    int FirstSelected() const
    {
        for (int row = 0; row < topLevelItemCount(); ++row) {
            if (topLevelItem(row)->isSelected())
                return row;
        }
        return -1;
    }
    // The row with the keyboard focus, -1 when none.
    int Focused() const { return IndexOf(currentItem()); }
    void SetFocused(int row)
    {
        if (QTreeWidgetItem* item = topLevelItem(row))
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }

    // Caption (column 0) and sub-item k (column k + 1) of a row; empty for
    // a row that does not exist.
    QString Caption(int row) const
    {
        QTreeWidgetItem* item = topLevelItem(row);
        return item ? item->text(0) : QString();
    }
    void SetCaption(int row, const QString& text)
    {
        if (QTreeWidgetItem* item = topLevelItem(row))
            item->setText(0, text);
    }
    QString SubItem(int row, int sub) const
    {
        QTreeWidgetItem* item = topLevelItem(row);
        return item ? item->text(sub + 1) : QString();
    }
    void SetSubItem(int row, int sub, const QString& text)
    {
        if (QTreeWidgetItem* item = topLevelItem(row))
            item->setText(sub + 1, text);
    }
    // The row picture's index in the main window's ImageList, kept on the
    // caption cell beside the icon that shows it.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    int ImageIndex(int row) const
    {
        QTreeWidgetItem* item = topLevelItem(row);
        return item ? item->data(0, ImageIndexRole).toInt() : -1;
    }
    void SetImage(int row, int index, const QPixmap& picture)
    {
        if (QTreeWidgetItem* item = topLevelItem(row)) {
            item->setData(0, ImageIndexRole, index);
            item->setIcon(0, QIcon(picture));
        }
    }

signals:
    void Click();
    void DblClick();
    void KeyUp(int qtKey, Qt::KeyboardModifiers modifiers);

protected:
    // The list sorts itself only when asked through a header click, so Qt's
    // own sorting stays off; but switching that off (as the form description
    // does after the list is made) also makes the headers deaf to clicks.
    void showEvent(QShowEvent* event) override
    {
        QTreeWidget::showEvent(event);
        header()->setSectionsClickable(true);
    }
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
        if (event->isAutoRepeat())
            return;
        emit KeyUp(event->key(), event->modifiers());
    }

private:
    // Once a style sheet styles the items it must also say how a selected
    // one looks, or the selected rows lose their highlight.
    static QString GridLinesRule()
    {
        return QStringLiteral(
            "\nQTreeView::item { border-right: 1px solid #c8c8c8; border-bottom: 1px solid #c8c8c8; }"
            "\nQTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
    }

    bool gridLines_ = false;
};

#endif
