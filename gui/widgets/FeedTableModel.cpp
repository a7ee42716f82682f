/*
 * Presents the core feed table to Qt views as a flat table model. It registers itself as the
 * table's observer on construction and unregisters on destruction, keeps its own copy of the row
 * count, and turns each table notification into the matching begin/end model calls. After an
 * insert or removal it compares its count with the table's and falls back to a full reset when
 * they differ. data reads cells straight from the table: icon columns hide their text and give a
 * pixmap instead.
 */
#include "gui/widgets/FeedTableModel.h"

#include <QTextDocument>

namespace tarvo {

FeedTableModel::FeedTableModel(FeedTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), rows_(table.RowCount()) {
    table_.SetObserver(this);
}

FeedTableModel::~FeedTableModel() { table_.SetObserver(nullptr); }

int FeedTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int FeedTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kFeedColumns; }

bool FeedTableModel::IsIconColumn(int column) {
    return column == kColKindIcon || column == kColChatIcon || column == kColQqIcon || column == kColNetPhoneIcon;
}

QPixmap FeedTableModel::Icon(int imageNumber) {
    // The nine pixmaps are loaded from the resources feed0.png to feed8.png once, on the first
    // call.
    static const std::array<QPixmap, 9> icons = [] {
        std::array<QPixmap, 9> all;
        for (int i = 0; i < 9; ++i) all[i] = QPixmap(QStringLiteral(":/icons/feed%1.png").arg(i));
        return all;
    }();
    if (imageNumber < 0 || imageNumber >= 9) return {};
    return icons[imageNumber];
}

QVariant FeedTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= kFeedColumns) return {};
    const FeedRow* row = table_.RowAt(index.row());
    // A row the table cannot supply shows as empty text rather than as no value.
    if (!row) return role == RawTextRole || role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    const std::string& cell = (*row)[index.column()];
    switch (role) {
    case RawTextRole: return QString::fromStdString(cell);
    case Qt::DisplayRole:
        if (IsIconColumn(index.column())) return {};
        return QString::fromStdString(cell);
    case Qt::DecorationRole:
        // The cell holds the image number as text, and atoi gives 0 for non-digits. So "x" shows
        // feed0, and "12" gives a null pixmap.
        if (IsIconColumn(index.column()) && !cell.empty()) return Icon(std::atoi(cell.c_str()));
        return {};
    case Qt::ToolTipRole:
        // The whole text, which a row of two lines may cut: the contact line
        // too when contacts are shown (the display text holds it only then).
        if (index.column() == kColDisplay)
            return Qt::convertFromPlainText(QString::fromStdString(PlainText((*row)[kColDisplay])),
                                            Qt::WhiteSpaceNormal);
        return {};
    default: return {};
    }
}

void FeedTableModel::OnTableReset() {
    beginResetModel();
    rows_ = table_.RowCount();
    endResetModel();
}

void FeedTableModel::OnRowsInserted(int first, int count) {
    if (count <= 0) return;
    // Clamped into 0..rows_ so beginInsertRows never gets a row past the end. For example, first 7
    // with 5 rows inserts at 5.
    first = std::clamp(first, 0, rows_);
    beginInsertRows({}, first, first + count - 1);
    rows_ += count;
    endInsertRows();
    if (rows_ != table_.RowCount()) OnTableReset();  // never disagree with the table
}

void FeedTableModel::OnRowsRemoved(int first, int count) {
    // A range outside the mirrored rows cannot be removed row by row, so the whole model is reset
    // instead.
    if (count <= 0 || first < 0 || first + count > rows_) {
        OnTableReset();
        return;
    }
    beginRemoveRows({}, first, first + count - 1);
    rows_ -= count;
    endRemoveRows();
    if (rows_ != table_.RowCount()) OnTableReset();  // never disagree with the table
}

void FeedTableModel::OnRowsChanged(int first, int last) {
    // With no rows there is nothing to repaint. Otherwise both ends are clamped, so first -3 and
    // last 40 over 10 rows becomes rows 0..9.
    if (rows_ == 0) return;
    first = std::clamp(first, 0, rows_ - 1);
    last = std::clamp(last, first, rows_ - 1);
    emit dataChanged(index(first, 0), index(last, kFeedColumns - 1));
}

}  // namespace tarvo
