/*
 * Holds the file list's rows as plain values and serves them to Qt views as a flat table. Text is
 * made on request: data() asks the row for it, and SetSubItemText reads such text back into the
 * values. Changes to the set or order of rows are bracketed by Qt's begin/end or layout signals,
 * so attached views and persistent indexes stay in step with rows_. Pictures are kept once per
 * image index, and a row stores just that index.
 */
#include "FileListModel.h"

#include "PathText.h"
#include "SysUtils.h"

#include <QTreeWidgetItem>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------- a row's texts

QString TFileRow::SubItemText(int Sub) const
{
    switch (Sub) {
    case fcV1: return HasV1 ? QStringLiteral("Y") : QString();
    case fcV2: return HasV2 ? QStringLiteral("Y") : QString();
    case fcTitle: return Title;
    case fcBitrate: return QString::number(Bitrate);
    case fcSize: return GroupedNumber(Size);
    case fcLength: return QString::asprintf("%d:%02d", Minutes, Seconds);
    case fcModified:
        if (Modified == -1)
            return QString();
        try {
            // A packed time that cannot be converted leaves the cell empty; the exception must not
            // escape into the view's painting.
            return DateTimeToStr(FileDateToDateTime(Modified));
        } catch (...) {
            return QString();
        }
    case fcModifiedTS: return QString::number(Modified);
    case fcDirectory: return Folder;
    case fcOriginalName: return OriginalName;
    default: return QString();
    }
}

void TFileRow::SetSubItemText(int Sub, const QString& Text)
{
    switch (Sub) {
    // Any non-empty text sets the mark, not just "Y".
    case fcV1: HasV1 = !Text.isEmpty(); break;
    case fcV2: HasV2 = !Text.isEmpty(); break;
    case fcTitle: Title = Text; break;
    case fcBitrate: Bitrate = StrToIntDef(Text, 0); break;
    case fcSize: {
        QString digits;
        // Dropping all but the digits undoes the grouping: "1,234,567" becomes 1234567, and a text
        // without digits gives 0.
        for (QChar c : Text) {
            if (c.isDigit())
                digits += c;
        }
        Size = static_cast<std::uint32_t>(digits.toULongLong());
        break;
    }
    case fcLength: {
        const qsizetype colon = Text.indexOf(QLatin1Char(':'));
        // Without a colon, left(-1) returns the whole text, so "4" is read as 4 minutes and 0
        // seconds.
        Minutes = StrToIntDef(Text.left(colon), 0);
        Seconds = colon < 0 ? 0 : StrToIntDef(Text.mid(colon + 1), 0);
        break;
    }
    case fcModifiedTS: Modified = static_cast<std::int32_t>(Text.toLongLong()); break;
    case fcDirectory: Folder = Text; break;
    case fcOriginalName: OriginalName = Text; break;
    default: break;  // fcModified shows the time of fcModifiedTS
    }
}

// ---------------------------------------------------------------- the model

int TFileListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : Count();
}

int TFileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FileColumnCount + 1;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !IsRow(index.row()))
        return {};
    const TFileRow& row = Row(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Names and folders are shown with a replacement character for each
        // byte that is no UTF-8; the row keeps the bytes themselves.
        if (column == 0)
            return PathShown(row.Name);
        if (column == fcDirectory + 1)
            return PathShown(row.Folder);
        if (column == fcOriginalName + 1)
            return PathShown(row.OriginalName);
        return row.SubItemText(column - 1);
    case Qt::DecorationRole:
        // icons_ grows as SetImage is called, so an image index beyond its end shows no icon.
        if (column == 0 && row.Image < icons_.size())
            return icons_[row.Image];
        return {};
    case ImageIndexRole: return column == 0 ? QVariant(int{row.Image}) : QVariant();
    default: return {};
    }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section FileColumnCount is still valid, because the caption column comes before the
    // sub-items.
    if (orientation != Qt::Horizontal || !header_ || section < 0 || section > FileColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return header_->text(section);
    if (role == Qt::TextAlignmentRole)
        return header_->data(section, Qt::TextAlignmentRole);
    return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

int TFileListModel::Append(TFileRow row)
{
    const int at = Count();
    beginInsertRows(QModelIndex(), at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
    return at;
}

void TFileListModel::RemoveRows(const std::vector<bool>& gone)
{
    // From the end, so that the places of the runs still to go stay put.
    int last = std::min(Count(), static_cast<int>(gone.size())) - 1;
    // With flags 0,1,1,0,1 this removes row 4, then rows 1 to 2 in one step. Rows beyond the end
    // of the flags stay.
    while (last >= 0) {
        if (!gone[static_cast<size_t>(last)]) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && gone[static_cast<size_t>(first - 1)])
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}

void TFileListModel::Clear()
{
    // An empty list would announce the range 0 to -1, which Qt does not accept.
    if (rows_.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, Count() - 1);
    // Swapping with an empty vector also gives the memory back, which clear() would not.
    std::vector<TFileRow>().swap(rows_);
    endRemoveRows();
}

void TFileListModel::Reorder(const std::vector<int>& order)
{
    const int n = Count();
    // Only the length is tested; the caller must pass each old index exactly once, since rows are
    // moved out as they are visited.
    if (static_cast<int>(order.size()) != n)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> place(static_cast<size_t>(n));
    std::vector<TFileRow> sorted;
    sorted.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // place is the inverse of order: {2,0,1} gives place {1,2,0}, so old row 0 is found at 1.
        place[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
        sorted.push_back(std::move(rows_[static_cast<size_t>(order[static_cast<size_t>(i)])]));
    }
    rows_.swap(sorted);
    // Read after layoutAboutToBeChanged, as views may create persistent indexes in answer to that
    // signal.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to << index(place[static_cast<size_t>(old.row())], old.column());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFileListModel::SetImage(int index, const QPixmap& picture)
{
    // A row keeps its image index in eight bits, so higher ones could never be shown.
    if (index < 0 || index > 255)
        return;
    if (index >= pictures_.size()) {
        pictures_.resize(index + 1);
        icons_.resize(index + 1);
    }
    // Equal cache keys mean the same picture, which needs no new icon and no repaint.
    if (pictures_[index].cacheKey() == picture.cacheKey())
        return;
    pictures_[index] = picture;
    icons_[index] = QIcon(picture);
    if (!rows_.empty())
        emit dataChanged(this->index(0, 0), this->index(Count() - 1, 0), {Qt::DecorationRole});
}

void TFileListModel::HeaderChanged()
{
    emit headerDataChanged(Qt::Horizontal, 0, FileColumnCount);
}

void TFileListModel::RowChanged(int row)
{
    // Covers the full row, since one change may touch several columns; ChangeRow has already
    // checked the row number.
    emit dataChanged(index(row, 0), index(row, FileColumnCount));
}
