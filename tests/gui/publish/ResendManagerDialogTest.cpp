// The resend manager over a resend list: one row per entry in list order with
// its type word, text, interval and sends left; a double-click in the
// "双击删除" column deletes the entry, anywhere else nothing.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <string>
#include <vector>

#include "core/feed/TaskRunner.h"
#include "core/publish/ResendList.h"
#include "gui/publish/ResendManagerDialog.h"
#include "tests/core/feed/FeedEngineTestSupport.h"

using namespace tarvo;
using testing_support::FakeClock;

namespace {

// Sets only the id, content, infoType and type fields; the interval and sends-left shown in a row
// come from the SetPending call made just before AppendAccepted, as the expected rows below show
// (SetPending(5, 3) gives "5 分钟" and "3").
ResendEntry Accepted(const std::string& id, const std::string& content, const std::string& infoType,
                     const std::string& type) {
    ResendEntry e;
    e.postingId = id;
    e.content = content;
    e.infoType = infoType;
    e.type = type;
    return e;
}

void DoubleClick(QTableWidget* grid, int row, int column) {
    // As a member's double-click arrives: a click, then the double-click.
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

QString Text(QTableWidget* grid, int row, int column) {
    // A cell with no item reads as an empty string, so a missing cell fails the comparison instead
    // of dereferencing null.
    return grid->item(row, column) ? grid->item(row, column)->text() : QString();
}

}  // namespace

class ResendManagerDialogTest : public QObject {
    Q_OBJECT

private slots:
    void listsTheEntriesInOrder();
    void doubleClickInTheDeleteColumnDeletes();
};

void ResendManagerDialogTest::listsTheEntriesInOrder() {
    ResendList list;
    // Each SetPending pairs with the next AppendAccepted: here the first entry gets a 5-minute
    // interval and 3 sends left.
    list.SetPending(5, 3);
    list.AppendAccepted(Accepted("5001", "[济南0531] 济南到上海 有钢材30吨", "0", "0"));
    list.SetPending(60, 50);
    list.AppendAccepted(Accepted("5002", "今天上海市宝山区进宁波北仑区", "1", "1"));
    list.SetPending(1, 1);
    list.AppendAccepted(Accepted("5003", "上海到宁波 20尺", "1", "0"));

    ResendManagerDialog dialog(list);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("重发管理"));
    QCOMPARE(dialog.findChild<QLabel*>("lblNote")->text(), QStringLiteral("注：双击删除信息"));
    QTableWidget* grid = dialog.Grid();
    QCOMPARE(grid->columnCount(), 7);
    const QStringList headers{"类型", "内容", "发布间隔", "剩余次数", "双击删除"};
    const int widths[] = {40, 247, 65, 65, 65};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(grid->horizontalHeaderItem(c)->text(), headers[c]);
        QCOMPARE(grid->columnWidth(c), widths[c]);
        QVERIFY(!grid->isColumnHidden(c));
    }
    // Columns 5 and 6 are hidden; the rows below show they hold the posting id and the infoType
    // ("1" for entry 5003 although its type is "0").
    QVERIFY(grid->isColumnHidden(5));
    QVERIFY(grid->isColumnHidden(6));
    QCOMPARE(grid->horizontalHeader()->height(), 25);

    QCOMPARE(grid->rowCount(), 3);
    // The type word follows the entry's type, not its infoType: type "0" gives "货源" (rows 0 and
    // 2), type "1" gives "散货".
    const QStringList row0{"货源", "[济南0531] 济南到上海 有钢材30吨", "5 分钟", "3", "双击删除", "5001", "0"};
    const QStringList row1{"散货", "今天上海市宝山区进宁波北仑区", "60 分钟", "50", "双击删除", "5002", "1"};
    const QStringList row2{"货源", "上海到宁波 20尺", "1 分钟", "1", "双击删除", "5003", "1"};
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(Text(grid, 0, c), row0[c]);
        QCOMPARE(Text(grid, 1, c), row1[c]);
        QCOMPARE(Text(grid, 2, c), row2[c]);
    }

    // Closing only hides the dialog; the list keeps all three entries.
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(list.Count(), 3);
}

void ResendManagerDialogTest::doubleClickInTheDeleteColumnDeletes() {
    ResendList list;
    std::vector<std::string> timer;
    // The two callbacks record each timer start and stop, so the final checks can show exactly
    // when the list stopped its timer.
    list.SetTimerControl([&] { timer.push_back("start"); }, [&] { timer.push_back("stop"); });
    list.StartResendTimer();
    for (const char* id : {"1", "2", "3"}) {
        list.SetPending(10, 10);
        list.AppendAccepted(Accepted(id, std::string("内容") + id, "0", "1"));
    }
    ResendManagerDialog dialog(list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* grid = dialog.Grid();

    // Elsewhere nothing happens.
    for (int c = 0; c < 4; ++c) DoubleClick(grid, 1, c);
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(list.Count(), 3);

    // Deleting row 1 removes entry "2" from both grid and list, and the other entries keep their
    // order ("1" then "3").
    DoubleClick(grid, 1, ResendManagerDialog::kColDelete);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(Text(grid, 0, 1), QStringLiteral("内容1"));
    QCOMPARE(Text(grid, 1, 1), QStringLiteral("内容3"));
    auto entries = list.Entries();
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].postingId, std::string("1"));
    QCOMPARE(entries[1].postingId, std::string("3"));

    // Resends while the dialog is open give the entries new ids; the grid is
    // not refreshed, and each row still deletes its own entry.
    InlineTaskRunner runner;
    FakeClock clock;
    // The stub reports every send as successful and hands back "9" followed by the old id as the
    // new posting id.
    list.SetPassRunner(&runner, &clock, [](const PendingPosting& r) {
        return ResendList::SendOutcome{true, "9" + r.oldId};
    });
    // With a 10-minute interval, ten timer ticks resend each entry once here, so entry "3" becomes
    // "93".
    for (int minute = 0; minute < 10; ++minute) list.OnResendTimer();
    QCOMPARE(list.Entries()[1].postingId, std::string("93"));
    // The hidden id cell still shows "3", yet deleting row 1 removes the entry now called "93",
    // leaving only "91".
    QCOMPARE(Text(grid, 1, ResendManagerDialog::kColPostingId), QStringLiteral("3"));
    DoubleClick(grid, 1, ResendManagerDialog::kColDelete);
    QCOMPARE(grid->rowCount(), 1);
    entries = list.Entries();
    QCOMPARE(entries.size(), size_t(1));
    QCOMPARE(entries[0].postingId, std::string("91"));
    // Deleting an entry while others remain does not stop the timer.
    QCOMPARE(timer, std::vector<std::string>{"start"});

    // Deleting the last row empties the list, and only then is the stop recorded, once.
    DoubleClick(grid, 0, ResendManagerDialog::kColDelete);
    QCOMPARE(grid->rowCount(), 0);
    QVERIFY(list.Empty());
    // The list is empty: the timer stopped.
    QCOMPARE(timer, (std::vector<std::string>{"start", "stop"}));
}

QTEST_MAIN(ResendManagerDialogTest)
#include "ResendManagerDialogTest.moc"
