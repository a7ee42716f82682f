/*
 * Tests FeedTable, a row store whose undelivered rows stay null and read as empty cells, with an
 * observer told of resets, inserts, changes and removals. Rows are filled from records using the
 * table's current contacts flag and deleted list. The closed and deleted lists let RebuildRowText
 * re-render rows that are already filled. Removing by id or by predicate shifts later rows up,
 * blank ones included, so rows filled from later pages stay aligned. RecordingObserver logs each
 * notification as text, so order and arguments are compared in one vector.
 */
#include "core/feed/FeedTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/feed/FeedParser.h"

namespace tarvo {
namespace {

struct RecordingObserver : FeedTableObserver {
    std::vector<std::string> calls;
    void OnTableReset() override { calls.push_back("reset"); }
    void OnRowsInserted(int first, int count) override {
        calls.push_back("insert " + std::to_string(first) + " " + std::to_string(count));
    }
    void OnRowsChanged(int first, int last) override {
        calls.push_back("change " + std::to_string(first) + " " + std::to_string(last));
    }
    void OnRowsRemoved(int first, int count) override {
        calls.push_back("remove " + std::to_string(first) + " " + std::to_string(count));
    }
};

FeedRecord Record(const std::string& id, const std::string& closed = "0") {
    FeedRecord r;
    r.id = id;
    r.code = "武汉";
    r.kind = "0";
    r.cls = "陆运";
    r.content = "货物" + id;
    r.contact = "13800000000";
    r.poster = "42";
    r.closed = closed;
    r.time = "2015-8-5 9:5:7";
    return r;
}

// SetRowCount only sets the count; rows stay null until FillRow, and a row or column outside the
// range reads as null or an empty cell.
TEST(FeedTableTest, BlankRowsAreNullAndReadAsEmpty) {
    FeedTable table;
    table.SetRowCount(1000000);
    EXPECT_EQ(table.RowCount(), 1000000);
    EXPECT_EQ(table.RowAt(0), nullptr);
    EXPECT_EQ(table.RowAt(999999), nullptr);
    EXPECT_EQ(table.Cell(999999, kColDisplay), "");
    EXPECT_FALSE(table.HasText(500000));
    // Out of range reads are blank too, never a crash.
    EXPECT_EQ(table.RowAt(-1), nullptr);
    EXPECT_EQ(table.RowAt(1000000), nullptr);
    EXPECT_EQ(table.Cell(0, 19), "");
    EXPECT_EQ(table.Cell(0, -1), "");

    table.FillRow(999999, Record("7"));
    EXPECT_EQ(table.Cell(999999, kColId), "7");
    table.RemoveAllRows();
    EXPECT_EQ(table.RowCount(), 0);
}

// InsertTopRow returns the new index 0 and reports an insert; FillRow then reports a change of
// that single row, so the newest posting ends up on top.
TEST(FeedTableTest, InsertTopRowPushesRowsDownAndNotifies) {
    FeedTable table;
    RecordingObserver obs;
    table.SetObserver(&obs);

    EXPECT_EQ(table.InsertTopRow(), 0);  // into an empty table: the only row
    table.FillRow(0, Record("1"));
    EXPECT_EQ(table.InsertTopRow(), 0);
    table.FillRow(0, Record("2"));

    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.Cell(0, kColId), "2");
    EXPECT_EQ(table.Cell(1, kColId), "1");
    EXPECT_EQ(obs.calls, (std::vector<std::string>{"insert 0 1", "change 0 0", "insert 0 1",
                                                   "change 0 0"}));
}

// The observer is attached after filling, so only the resizes and the blanking show up. Shrinking
// keeps the top rows, growing adds null rows below the filled ones, and each SetRowCount and
// BlankAllCells reports a reset instead of inserts or removals.
TEST(FeedTableTest, SetRowCountKeepsTopRowsAndBlankAllCellsClearsThem) {
    FeedTable table;
    RecordingObserver obs;
    table.SetRowCount(3);
    for (int i = 0; i < 3; ++i) table.FillRow(i, Record(std::to_string(i + 10)));
    table.SetObserver(&obs);

    table.SetRowCount(2);
    EXPECT_EQ(table.Cell(0, kColId), "10");
    EXPECT_EQ(table.Cell(1, kColId), "11");
    table.SetRowCount(5);
    EXPECT_EQ(table.Cell(1, kColId), "11");
    EXPECT_EQ(table.RowAt(4), nullptr);

    table.BlankAllCells();
    EXPECT_EQ(table.RowCount(), 5);
    EXPECT_EQ(table.RowAt(0), nullptr);
    EXPECT_EQ(obs.calls, (std::vector<std::string>{"reset", "reset", "reset"}));

    table.SetRowCount(-3);  // nonsense counts empty the table
    EXPECT_EQ(table.RowCount(), 0);
}

// The display text uses the contacts flag and deleted list held at fill time; a fill outside the
// range is ignored and never grows the table.
TEST(FeedTableTest, FillRowUsesCurrentContactsStateAndDeletedList) {
    FeedTable table;
    table.SetRowCount(3);
    table.FillRow(0, Record("5"));
    EXPECT_EQ(table.Cell(0, kColDisplay), DisplayText(Record("5"), true, ""));

    table.SetContactsShown(false);
    table.FillRow(1, Record("6"));
    EXPECT_EQ(table.Cell(1, kColDisplay), DisplayText(Record("6"), false, ""));
    EXPECT_NE(table.Cell(1, kColDisplay).find("双击查看电话"), std::string::npos);

    table.AppendDeleted("7");
    table.FillRow(2, Record("7"));
    EXPECT_EQ(table.Cell(2, kColDisplay), "Ξ该条信息已被删除!§");

    table.FillRow(3, Record("8"));   // out of range: ignored
    table.FillRow(-1, Record("8"));
    EXPECT_EQ(table.RowCount(), 3);
}

// RebuildRowText re-renders a filled row from its cells. An id on the closed list sets the closed
// column to "1", the deleted list and the contacts flag are applied, and each rebuilt row reports
// one change; the null row is skipped silently.
TEST(FeedTableTest, RebuildRowTextAppliesListsAndContactsState) {
    FeedTable table;
    RecordingObserver obs;
    table.SetRowCount(4);
    table.FillRow(0, Record("105"));
    table.FillRow(1, Record("98"));
    table.FillRow(2, Record("198"));
    table.SetObserver(&obs);

    table.AppendClosed("98");
    table.AppendDeleted("105");
    EXPECT_EQ(table.ClosedList(), "B98E");
    table.SetContactsShown(false);
    for (int row = 0; row < 4; ++row) table.RebuildRowText(row);

    EXPECT_EQ(table.Cell(0, kColDisplay), "Ξ该条信息已被删除!§");
    EXPECT_EQ(table.Cell(1, kColClosed), "1");
    EXPECT_EQ(table.Cell(1, kColDisplay), DisplayText(Record("98", "1"), false, ""));
    EXPECT_EQ(table.Cell(1, kColDisplay).rfind("Ξ【已成交】§", 0), 0u);
    // 198 is not 98: the delimiters prevent a partial match.
    EXPECT_EQ(table.Cell(2, kColClosed), "0");
    EXPECT_EQ(table.Cell(2, kColDisplay), DisplayText(Record("198"), false, ""));
    // The blank row stays blank and is not reported as changed.
    EXPECT_EQ(table.RowAt(3), nullptr);
    EXPECT_EQ(obs.calls, (std::vector<std::string>{"change 0 0", "change 1 1", "change 2 2"}));
}


TEST(FeedTableTest, RemovingRowsByIdKeepsBlankRowsInPlace) {
    // A listing of 8 rows of which 0-2 and 5 are delivered; posting 11 also
    // sits in row 5 (a copy brought in twice).
    FeedTable table;
    table.SetRowCount(8);
    table.FillRow(0, Record("10"));
    table.FillRow(1, Record("11"));
    table.FillRow(2, Record("12"));
    table.FillRow(5, Record("11"));
    RecordingObserver obs;
    table.SetObserver(&obs);

    // The return value is the number of rows removed. Removing row 5 before row 1 keeps row 1's
    // index valid, whereas going top-down would shift the second match.
    EXPECT_EQ(table.RemoveRowsById("11"), 2);
    // Bottom-up, one notification per row, each with the row number it had
    // when it went.
    EXPECT_EQ(obs.calls, (std::vector<std::string>{"remove 5 1", "remove 1 1"}));
    ASSERT_EQ(table.RowCount(), 6);
    EXPECT_EQ(table.Cell(0, kColId), "10");
    EXPECT_EQ(table.Cell(1, kColId), "12");
    // Rows not delivered yet moved up with the others and are still blank,
    // so a further page fills the right rows.
    for (int row = 2; row < 6; ++row) EXPECT_EQ(table.RowAt(row), nullptr) << row;

    // Neither an empty id nor an unknown id removes anything, and out-of-range RemoveRow calls are
    // ignored without notifying, so the log still holds two entries.
    EXPECT_EQ(table.RemoveRowsById(""), 0);
    EXPECT_EQ(table.RemoveRowsById("99"), 0);
    table.RemoveRow(-1);
    table.RemoveRow(6);
    EXPECT_EQ(table.RowCount(), 6);
    EXPECT_EQ(obs.calls.size(), 2u);
    // obs is declared after table and destroyed first, so clearing the observer leaves the table
    // with no pointer to it.
    table.SetObserver(nullptr);
}

// The predicate is offered filled rows only: the three null rows are neither passed to it nor
// removed.
TEST(FeedTableTest, RemoveRowsIfSeesOnlyFilledRows) {
    FeedTable table;
    table.SetRowCount(4);
    table.FillRow(1, Record("5"));
    int offered = 0;
    EXPECT_EQ(table.RemoveRowsIf([&](const FeedRow& row) {
                  ++offered;
                  return row[kColContent] == "货物5";
              }),
              1);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(table.RowCount(), 3);
}

}  // namespace
}  // namespace tarvo
