/*
 * Shows a snapshot of the resend list in a seven-column grid: five visible columns, plus the
 * posting id and info type in hidden, zero-width columns. Fill builds one row per entry in list
 * order. A double-click in the delete column removes that row's entry from the list by its stored
 * key, then removes the grid row.
 */
#include "gui/publish/ResendManagerDialog.h"

#include <QHeaderView>
#include <QTableWidget>

#include "core/publish/ResendList.h"
#include "ui_ResendManagerDialog.h"

namespace tarvo {
namespace {

// The entry a row stands for, kept with its "双击删除" cell: the posting id
// in the hidden column moves on with every resend, this key does not.
constexpr int kKeyRole = Qt::UserRole + 1;

// The grid takes ownership of each item passed to setItem. Cells are left- and vertically-centred
// unless told otherwise.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setBackground(Qt::white);
    return item;
}

}  // namespace

ResendManagerDialog::ResendManagerDialog(ResendList& list, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ResendManagerDialog>()), list_(list) {
    ui_->setupUi(this);
    QTableWidget* grid = ui_->grid;
    grid->setColumnCount(kColumnCount);
    grid->setHorizontalHeaderLabels({QStringLiteral("类型"), QStringLiteral("内容"), QStringLiteral("发布间隔"),
                                     QStringLiteral("剩余次数"), QStringLiteral("双击删除"), QString(), QString()});
    // Indexed by Column; the two hidden columns get width 0.
    const int widths[kColumnCount] = {40, 247, 65, 65, 65, 0, 0};
    for (int c = 0; c < kColumnCount; ++c) grid->setColumnWidth(c, widths[c]);
    grid->setColumnHidden(kColPostingId, true);
    grid->setColumnHidden(kColInfoType, true);
    grid->verticalHeader()->hide();
    QHeaderView* header = grid->horizontalHeader();
    header->setFixedHeight(25);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: #D6E4FF; }"));
    grid->setStyleSheet(QStringLiteral("QTableWidget { background-color: white; }"));
    Fill();

    connect(grid, &QTableWidget::cellDoubleClicked, this, &ResendManagerDialog::OnCellDoubleClicked);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::close);
}

ResendManagerDialog::~ResendManagerDialog() = default;

QTableWidget* ResendManagerDialog::Grid() const { return ui_->grid; }

void ResendManagerDialog::Fill() {
    QTableWidget* grid = ui_->grid;
    // The entries are read once. Rows match their order and are not refreshed while the dialog
    // stays open.
    const auto entries = list_.Entries();
    grid->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const ResendEntry& e = entries[row];
        grid->setItem(row, kColType,
                      Cell(QString::fromStdString(ResendList::TypeWord(e.infoType, e.type)), Qt::AlignCenter));
        grid->setItem(row, kColContent, Cell(QString::fromStdString(e.content)));
        // An interval of 5 shows as "5 分钟".
        grid->setItem(row, kColInterval, Cell(QStringLiteral("%1 分钟").arg(e.interval), Qt::AlignCenter));
        grid->setItem(row, kColRemaining, Cell(QString::number(e.remaining), Qt::AlignCenter));
        QTableWidgetItem* remove = Cell(QStringLiteral("双击删除"), Qt::AlignCenter);
        remove->setData(kKeyRole, QVariant::fromValue<qulonglong>(e.key));
        grid->setItem(row, kColDelete, remove);
        grid->setItem(row, kColPostingId, Cell(QString::fromStdString(e.postingId)));
        grid->setItem(row, kColInfoType, Cell(QString::fromStdString(e.infoType)));
    }
}

void ResendManagerDialog::OnCellDoubleClicked(int row, int column) {
    QTableWidget* grid = ui_->grid;
    if (column != kColDelete || row < 0 || row >= grid->rowCount()) return;
    QTableWidgetItem* item = grid->item(row, kColDelete);
    if (!item) return;
    // The entry is removed by its key rather than by its row number, so it is found even if passes
    // have changed the list since the grid was filled.
    list_.RemoveKeyed(item->data(kKeyRole).toULongLong());
    grid->removeRow(row);
    grid->viewport()->update();
}

}  // namespace tarvo
