// The file list of the main window: a report-style view of the rows of
// FileListModel.h (column 0 the caption, column k + 1 sub-item k), with the
// row-by-index calls the rest of the program makes on it.
//
// Qt reports clicks and double-clicks only on items; the main window wants
// them wherever they land, empty space below the rows included (a click
// there clears the selection), and after the list has updated its
// selection. So the list says so itself, once its own handling is done.
#ifndef QUILLIN_MAINLISTVIEW_H
#define QUILLIN_MAINLISTVIEW_H

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTreeWidgetItem>

#include "FileListModel.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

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
        int previous = -1;  // the last section with a width, in visual order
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
            previous = -1;  // only the first closed section behind a divider opens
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
        const int section = event->button() == Qt::LeftButton ? ClosedSectionAt(event->position().toPoint().x()) : -1;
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

class TListView : public QTreeView {
    Q_OBJECT
    Q_PROPERTY(bool GridLines READ GridLines WRITE SetGridLines)
public:
    explicit TListView(QWidget* parent = nullptr) : QTreeView(parent), model_(new TFileListModel(this))
    {
        setHeader(new TListHeader(this));
        setModel(model_);
        setItemDelegate(new TListCellDelegate(this));
    }

    // The column captions and alignments of the form description come as a
    // header item; the model shows them.
    void setHeaderItem(QTreeWidgetItem* item)
    {
        headerItem_.reset(item);
        model_->SetHeaderItem(item);
        model_->HeaderChanged();
    }
    QTreeWidgetItem* headerItem()
    {
        if (!headerItem_)
            setHeaderItem(new QTreeWidgetItem);
        return headerItem_.get();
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

    // ---- rows by index, as the rest of the program counts them
    TFileListModel* Model() const { return model_; }
    int Count() const { return model_->Count(); }
    bool IsRow(int row) const { return model_->IsRow(row); }
    // The row's record; an empty one for a row that does not exist.
    const TFileRow& Row(int row) const
    {
        static const TFileRow none;
        return model_->IsRow(row) ? model_->Row(row) : none;
    }
    int AddRow(TFileRow row) { return model_->Append(std::move(row)); }
    void Clear() { model_->Clear(); }
    QModelIndex Index(int row, int column = 0) const { return model_->index(row, column); }
    // Where the row is drawn, all its columns (viewport coordinates).
    QRect RowRect(int row) const
    {
        const int first = header()->logicalIndexAt(-header()->offset());
        const int last = header()->logicalIndexAt(header()->length() - header()->offset() - 1);
        return visualRect(Index(row, std::max(first, 0))) | visualRect(Index(row, std::max(last, 0)));
    }
    void MakeVisible(int row) { scrollTo(Index(row)); }

    // ---- selection and focus
    bool IsSelected(int row) const { return IsRow(row) && selectionModel()->isSelected(Index(row)); }
    void SetSelected(int row, bool selected)
    {
        if (IsRow(row))
            selectionModel()->select(
                Index(row),
                (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
    }
    // The selected rows, lowest first.
    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (const auto& [top, bottom] : SelectedRuns()) {
            for (int row = top; row <= bottom; ++row)
                rows.push_back(row);
        }
        return rows;
    }
    int SelCount() const
    {
        int count = 0;
        for (const auto& [top, bottom] : SelectedRuns())
            count += bottom - top + 1;
        return count;
    }
    // The lowest selected row, -1 when none.
    int FirstSelected() const
    {
        int first = -1;
        for (const QItemSelectionRange& range : selectionModel()->selection()) {
            if (range.left() <= 0 && range.right() >= 0 && (first < 0 || range.top() < first))
                first = range.top();
        }
        return first;
    }
    // The row with the keyboard focus, -1 when none; SetFocused(-1) takes
    // the focus from every row. Neither touches the selection.
    int Focused() const
    {
        const QModelIndex current = currentIndex();
        return current.isValid() ? current.row() : -1;
    }
    void SetFocused(int row)
    {
        if (row == -1 || IsRow(row))
            selectionModel()->setCurrentIndex(IsRow(row) ? Index(row) : QModelIndex(), QItemSelectionModel::NoUpdate);
    }

    // ---- texts: caption (column 0) and sub-item k (column k + 1) of a
    //      row, empty for a row that does not exist
    QString Caption(int row) const { return Row(row).Name; }
    void SetCaption(int row, const QString& text)
    {
        model_->ChangeRow(row, [&](TFileRow& r) { r.Name = text; });
    }
    QString SubItem(int row, int sub) const { return Row(row).SubItemText(sub); }
    void SetSubItem(int row, int sub, const QString& text)
    {
        model_->ChangeRow(row, [&](TFileRow& r) { r.SetSubItemText(sub, text); });
    }
    // The row picture's index in the main window's ImageList, -1 for a row
    // that does not exist.
    static constexpr int ImageIndexRole = TFileListModel::ImageIndexRole;
    int ImageIndex(int row) const { return IsRow(row) ? int{model_->Row(row).Image} : -1; }
    void SetImage(int row, int index, const QPixmap& picture)
    {
        model_->SetImage(index, picture);
        model_->ChangeRow(row, [&](TFileRow& r) { r.Image = static_cast<std::uint8_t>(index); });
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
        QTreeView::showEvent(event);
        header()->setSectionsClickable(true);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTreeView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            emit Click();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTreeView::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton)
            emit DblClick();
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        QTreeView::keyReleaseEvent(event);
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

    // The selected rows as runs (first, last), lowest first, none
    // overlapping another: the selection's ranges may overlap.
    std::vector<std::pair<int, int>> SelectedRuns() const
    {
        std::vector<std::pair<int, int>> ranges;
        for (const QItemSelectionRange& range : selectionModel()->selection()) {
            if (range.left() <= 0 && range.right() >= 0)
                ranges.emplace_back(range.top(), range.bottom());
        }
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<int, int>> runs;
        int next = 0;
        for (const auto& [top, bottom] : ranges) {
            if (bottom >= next)
                runs.emplace_back(std::max(top, next), bottom);
            next = std::max(next, bottom + 1);
        }
        return runs;
    }

    TFileListModel* model_;
    std::unique_ptr<QTreeWidgetItem> headerItem_;
    bool gridLines_ = false;
};

#endif
