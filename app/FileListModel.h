// The rows of the main window's file list as data, and the model that shows
// them in the list view.
//
// A row holds what its file gave when it was added or last refreshed: the
// name and folder exactly as the program uses them for paths, the tag marks
// and title, and the audio and file figures as numbers. The texts of the
// columns are made from these only when the view (or a caller) asks for
// them, and sorting compares the numbers themselves.
#ifndef QUILLIN_FILELISTMODEL_H
#define QUILLIN_FILELISTMODEL_H

#include <QAbstractTableModel>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QVector>

class QTreeWidgetItem;

#include <cstdint>
#include <vector>

// Row pictures of the file list and the two tag pictures, by their index in
// ImageList (4 and 5 are not used).
enum TTagImage {
    tgBothTags = 0,
    tgNoTags = 1,
    tgV1Only = 2,
    tgV2Only = 3,
    tgTagPresent = 6,
    tgTagAbsent = 7,
};

// The roles of a row's ten sub-items, in their order. Column 0 shows the
// caption, column k + 1 sub-item k.
enum TFileColumn {
    fcV1,
    fcV2,
    fcTitle,
    fcBitrate,
    fcSize,
    fcLength,
    fcModified,
    fcModifiedTS,
    fcDirectory,
    fcOriginalName,
};
constexpr int FileColumnCount = 10;

struct TFileRow {
    QString Name;          // the caption: the file name now
    QString Folder;        // ends in "/"; the full path is Folder + Name
    QString OriginalName;  // the name the row was added with
    QString Title;
    std::uint32_t Size = 0;    // bytes
    std::int32_t Bitrate = 0;  // kbit/s, 0 without audio
    std::int32_t Minutes = 0;  // play length, as the tag object gives it
    std::int32_t Seconds = 0;
    std::int32_t Modified = -1;  // FileAge's packed local time; -1 when it has none
    std::uint8_t Image = tgNoTags;
    bool HasV1 = false;
    bool HasV2 = false;

    // The text of sub-item Sub as the list shows it (directory and names as
    // the program keeps them; the view shows them through PathShown).
    QString SubItemText(int Sub) const;
    // Puts a sub-item's text back into the row: a figure is read from the
    // text that shows it ("1,234,567", "3:07", "Y"); "Modified" shows the
    // time of "Modified TS" and takes no text of its own.
    void SetSubItemText(int Sub, const QString& Text);
    // The play length as one number, for sorting.
    std::int64_t LengthKey() const { return std::int64_t{Minutes} * 60 + Seconds; }
};

class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int Count() const { return static_cast<int>(rows_.size()); }
    bool IsRow(int row) const { return row >= 0 && row < Count(); }
    const TFileRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    // Changes row `row` through Change and tells the view.
    template <typename F>
    void ChangeRow(int row, F change)
    {
        if (!IsRow(row))
            return;
        change(rows_[static_cast<size_t>(row)]);
        RowChanged(row);
    }
    int Append(TFileRow row);
    // Removes the rows whose flag is set, each run of them at once.
    void RemoveRows(const std::vector<bool>& gone);
    void Clear();
    // Puts the rows into the order of `order` (order[i] = the old index of
    // the row that goes to place i); selection and current row follow their rows.
    void Reorder(const std::vector<int>& order);

    // The row pictures by image index, shared by every row showing it.
    void SetImage(int index, const QPixmap& picture);

    // The header's captions and alignments come from the form description's
    // header item (the view owns it).
    void SetHeaderItem(const QTreeWidgetItem* item) { header_ = item; }
    void HeaderChanged();

private:
    void RowChanged(int row);

    std::vector<TFileRow> rows_;
    QVector<QPixmap> pictures_;
    QVector<QIcon> icons_;
    const QTreeWidgetItem* header_ = nullptr;
};

#endif
