#pragma once
// A thin Qt model over the core feed table. The table is only changed on the
// user-interface thread, so the model mirrors its row count and forwards its
// notifications to the views.
#include <QAbstractTableModel>
#include <QPixmap>
#include <array>

#include "core/feed/FeedTable.h"

namespace tarvo {

class FeedTableModel : public QAbstractTableModel, public FeedTableObserver {
    Q_OBJECT
public:
    // Cell text as stored, for every column (icon columns hold the image number).
    static constexpr int RawTextRole = Qt::UserRole + 1;

    explicit FeedTableModel(FeedTable& table, QObject* parent = nullptr);
    ~FeedTableModel() override;

    FeedTable& Table() { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // One of the nine 16 x 16 feed icons; a null pixmap for an unknown number.
    static QPixmap Icon(int imageNumber);
    static bool IsIconColumn(int column);

    void OnTableReset() override;
    void OnRowsInserted(int first, int count) override;
    void OnRowsChanged(int first, int last) override;
    void OnRowsRemoved(int first, int count) override;

private:
    FeedTable& table_;
    int rows_ = 0;
};

}  // namespace tarvo
