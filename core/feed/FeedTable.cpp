/*
 * Holds a feed grid's rows as a deque of owned FeedRow pointers, where null means the row has not
 * been delivered yet. Each mutation reports to the optional observer: per row for insertion,
 * removal and changes, and as a reset for wholesale resizing or blanking. FillRow and
 * RebuildRowText build the display text from the table's contacts state and deleted list, then
 * pass it through the decorator. Only RebuildRowText reads the closed list.
 */
#include "core/feed/FeedTable.h"

#include "core/feed/FeedParser.h"

namespace tarvo {

const FeedRow* FeedTable::RowAt(int row) const {
    if (!InRange(row)) return nullptr;
    return rows_[static_cast<size_t>(row)].get();
}

std::string FeedTable::Cell(int row, int col) const {
    const FeedRow* r = RowAt(row);
    // Both the row and the column must be in range; anything else yields an empty string rather
    // than throwing.
    if (r == nullptr || col < 0 || col >= kFeedColumns) return {};
    return (*r)[static_cast<size_t>(col)];
}

bool FeedTable::HasText(int row) const {
    const FeedRow* r = RowAt(row);
    return r != nullptr && !(*r)[kColDisplay].empty();
}

int FeedTable::InsertTopRow() {
    // emplace_front creates a null pointer, so the new top row is blank until it is filled.
    rows_.emplace_front();
    if (observer_ != nullptr) observer_->OnRowsInserted(0, 1);
    return 0;
}

void FeedTable::SetRowCount(int n) {
    // A negative count is treated as zero, which empties the table.
    if (n < 0) n = 0;
    rows_.resize(static_cast<size_t>(n));
    // A shrunk deque keeps its blocks; give them back when the table empties.
    if (n == 0) rows_.shrink_to_fit();
    NotifyReset();
}

void FeedTable::BlankAllCells() {
    // The row count is kept; each row becomes blank, as if it had not been delivered yet.
    for (auto& row : rows_) row.reset();
    NotifyReset();
}

void FeedTable::RemoveAllRows() {
    rows_.clear();
    rows_.shrink_to_fit();
    NotifyReset();
}

void FeedTable::RemoveRow(int row) {
    if (!InRange(row)) return;
    rows_.erase(rows_.begin() + row);
    if (observer_ != nullptr) observer_->OnRowsRemoved(row, 1);
}

int FeedTable::RemoveRowsIf(const std::function<bool(const FeedRow&)>& match) {
    int removed = 0;
    // From the bottom up, so the row numbers still to visit do not move.
    for (int row = RowCount() - 1; row >= 0; --row) {
        const FeedRow* r = rows_[static_cast<size_t>(row)].get();
        if (r == nullptr || !match(*r)) continue;
        // Each match is removed and reported separately, so the observer receives one
        // OnRowsRemoved per removed row, not one for the whole batch.
        RemoveRow(row);
        ++removed;
    }
    return removed;
}

int FeedTable::RemoveRowsById(const std::string& id) {
    if (id.empty()) return 0;
    return RemoveRowsIf([&id](const FeedRow& row) { return row[kColId] == id; });
}

void FeedTable::FillRow(int row, const FeedRecord& record) {
    if (!InRange(row)) return;
    // Only the display column goes through the decorator; the other columns stay exactly as
    // MakeRow built them.
    auto cells = std::make_unique<FeedRow>(MakeRow(record, contactsShown_, deletedList_));
    if (decorate_) (*cells)[kColDisplay] = decorate_(std::move((*cells)[kColDisplay]));
    rows_[static_cast<size_t>(row)] = std::move(cells);
    NotifyChanged(row, row);
}

void FeedTable::SetRow(int row, const FeedRow& cells) {
    if (!InRange(row)) return;
    // The cells are copied verbatim; no decorator, contacts state or list is applied.
    rows_[static_cast<size_t>(row)] = std::make_unique<FeedRow>(cells);
    NotifyChanged(row, row);
}

void FeedTable::RebuildRowText(int row) {
    if (!InRange(row)) return;
    FeedRow* r = rows_[static_cast<size_t>(row)].get();
    if (r == nullptr) return;
    // Column 13 is only ever set here, never cleared, so an id later dropped from the closed list
    // still leaves the row marked closed.
    if (IsListed(closedList_, (*r)[kColId])) (*r)[kColClosed].assign(1, '1');  // (assign: GCC 12 warns falsely on = "1")
    (*r)[kColDisplay] = Decorated(DisplayTextFromRow(*r, contactsShown_, deletedList_));
    NotifyChanged(row, row);
}

void FeedTable::NotifyReset() {
    if (observer_ != nullptr) observer_->OnTableReset();
}

void FeedTable::NotifyChanged(int first, int last) {
    if (observer_ != nullptr) observer_->OnRowsChanged(first, last);
}

}  // namespace tarvo
