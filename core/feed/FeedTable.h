#pragma once
// The rows of a feed grid, without any widget: the main feed and the search
// pane each own one, and a Qt model shows it through FeedTableObserver.
//
// A listing is sized to the total the service reports, which can be very
// large, while only the rows in view are ever fetched. A row that has not
// been delivered yet is therefore a null pointer: a million blank rows cost a
// few megabytes and no strings.
//
// Every mutation happens on the user-interface thread (workers go through the
// Dispatcher), so the table needs no lock.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "core/feed/FeedRecord.h"

namespace tarvo {

class FeedTableObserver {
public:
    virtual ~FeedTableObserver() = default;
    // The row count changed wholesale, or every cell was blanked.
    virtual void OnTableReset() = 0;
    // `count` rows were inserted at `first`.
    virtual void OnRowsInserted(int first, int count) = 0;
    // Cells of the rows first..last (inclusive) changed.
    virtual void OnRowsChanged(int first, int last) = 0;
    // `count` rows starting at `first` were removed; the rows below moved up.
    virtual void OnRowsRemoved(int first, int count) {
        (void)first;
        (void)count;
        OnTableReset();
    }
};

class FeedTable {
public:
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // nullptr for a blank row or a row out of range.
    const FeedRow* RowAt(int row) const;
    // "" for a blank row or out of range.
    std::string Cell(int row, int col) const;
    // The display text (column 8): empty while the row has not been filled.
    bool HasText(int row) const;

    // A blank row 0 above all others; returns 0.
    int InsertTopRow();
    // Grows with blank rows at the bottom or cuts rows off the bottom.
    void SetRowCount(int n);
    void BlankAllCells();
    void RemoveAllRows();
    // Takes one row out; the rows below move up, and those not delivered yet
    // stay blank, so the table still lines up with the listing's row numbers
    // once the listing has lost the posting too. Out of range is ignored.
    void RemoveRow(int row);
    // Removes every filled row `match` accepts (blank rows are never offered
    // to it) and returns how many went. Whoever keeps the listing's total
    // lowers it by that number.
    int RemoveRowsIf(const std::function<bool(const FeedRow&)>& match);
    // Every filled row whose service id (column 0) is `id`; an empty id
    // removes nothing.
    int RemoveRowsById(const std::string& id);
    // Writes the 19 columns of the record with the current contacts state and
    // deleted list. Out of range is ignored.
    void FillRow(int row, const FeedRecord& record);
    // Writes the columns as they are (copies between grids). Out of range is ignored.
    void SetRow(int row, const FeedRow& cells);
    // For a filled row: column 13 becomes "1" when the id is in the closed
    // list, then column 8 is rebuilt from the row's own columns with the
    // current contacts state and deleted list. Blank rows are left alone.
    void RebuildRowText(int row);

    bool ContactsShown() const { return contactsShown_; }
    // Only records the state; rows take it when filled or rebuilt.
    void SetContactsShown(bool shown) { contactsShown_ = shown; }

    // "B<id>E" entries joined by "|".
    const std::string& DeletedList() const { return deletedList_; }
    const std::string& ClosedList() const { return closedList_; }
    void SetDeletedList(std::string list) { deletedList_ = std::move(list); }
    void SetClosedList(std::string list) { closedList_ = std::move(list); }
    void AppendDeleted(const std::string& id) { AppendListed(deletedList_, id); }
    void AppendClosed(const std::string& id) { AppendListed(closedList_, id); }

    // Applied to every display text the table builds (FillRow and
    // RebuildRowText): the search pane marks its keywords with it. Empty:
    // the text as built.
    void SetDisplayDecorator(std::function<std::string(std::string)> decorate) {
        decorate_ = std::move(decorate);
    }

    // May be null; the table does not own it.
    void SetObserver(FeedTableObserver* observer) { observer_ = observer; }

private:
    bool InRange(int row) const { return row >= 0 && row < RowCount(); }
    void NotifyReset();
    void NotifyChanged(int first, int last);
    std::string Decorated(std::string text) const { return decorate_ ? decorate_(std::move(text)) : text; }

    std::deque<std::unique_ptr<FeedRow>> rows_;
    bool contactsShown_ = true;
    std::string deletedList_;
    std::string closedList_;
    FeedTableObserver* observer_ = nullptr;
    std::function<std::string(std::string)> decorate_;
};

}  // namespace tarvo
