// The history dialog over a real local database, offscreen: rows newest
// first with their labels and shortened texts, the buttons' selection
// messages, closed postings, "使用" into a composer, "成交" and "删除" told to
// the service, "清空" only after the member confirmed it, and the loading
// worker that a closed dialog stops.
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>

#include "core/feed/TaskRunner.h"
#include "core/store/LocalDatabase.h"
#include "gui/publish/PhrasePublishDialog.h"
#include "gui/store/HistoryDialog.h"
#include "gui/widgets/QuestionBox.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/core/feed/FeedEngineTestSupport.h"
#include "tests/gui/publish/ComposerTestSupport.h"

using namespace tarvo;
using testing_support::FakeClock;
using testing_support::FakeTransport;

namespace {

// The member id handed to every dialog; the service paths in these tests carry it as
// Msg_Flag=1001.
constexpr long kMember = 1001;

// 50 Chinese characters.
const std::string kLong = "济南到上海有钢材三十吨求十三米平板车一辆价格面议随时装车货"
                          "在本站货主跟车回单结运费雨雪天可装车老板跟";

// Holds a real database file in a temporary directory, a fake transport and clock, a task runner,
// and lists of what the dialog reported through its callbacks and message boxes. The lists are
// kept so the tests can compare them afterwards.
struct Fixture {
    // Declared first, so the directory exists before db opens a file in it and is removed only
    // after db is destroyed.
    QTemporaryDir dir;
    LocalDatabase db;
    FakeTransport transport;
    FakeClock clock;
    InlineTaskRunner tasks;
    // Every notice text, in the order shown.
    QStringList messages;
    // Every question, recorded as "title|text".
    QStringList questions;
    // The answer given to each question, read when the question is asked, so a test can flip it
    // between clicks; false means a clear is refused.
    bool confirm = false;
    QString usedLine, usedId;

    // Creates the database file before opening it. It then routes notices and questions into the
    // lists above so each one can be checked.
    Fixture() {
        const std::string path = LocalDatabase::PathIn(dir.path().toStdString());
        LocalDatabase::EnsureFile(path);
        db.Open(path);
        NoticeBox::SetInterceptor([this](const QString& t) { messages << t; });
        QuestionBox::SetInterceptor([this](const QString& title, const QString& text) {
            questions << title + "|" + text;
            return confirm;
        });
    }
    // The interceptors capture this fixture, so they are reset here; otherwise a later box would
    // call into a destroyed fixture.
    ~Fixture() {
        NoticeBox::SetInterceptor({});
        QuestionBox::SetInterceptor({});
    }

    // Wires a dialog to the fixture's database, transport, tasks and clock. The service host is
    // fixed to "svc1", which the sent requests are checked against. The use and postingEnded
    // callbacks write into fields that the tests read.
    HistoryContext Context() {
        HistoryContext ctx;
        ctx.database = &db;
        ctx.transport = &transport;
        ctx.serviceHost = [] { return std::string("svc1"); };
        ctx.memberId = kMember;
        ctx.tasks = &tasks;
        ctx.clock = &clock;
        ctx.use = [this](const QString& line, const QString& id) {
            usedLine = line;
            usedId = id;
        };
        ctx.postingEnded = [this](const std::string& id) { ended << QString::fromStdString(id); };
        return ctx;
    }
    QStringList ended;   // postings the dialog said are not to be resent
    // The caller holds the dialog after the fixture, so the dialog is destroyed first while the
    // database and transport it points to still exist.
    std::unique_ptr<HistoryDialog> Open() {
        auto dialog = std::make_unique<HistoryDialog>(Context());
        dialog->show();
        return dialog;
    }
};

// Finds a button by object name; yields null when no child has that name.
QPushButton* Button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }

// An empty string for a cell without an item, so a missing cell compares unequal instead of being
// dereferenced.
QString Cell(const HistoryDialog& d, int row, int column) {
    const QTableWidgetItem* item = d.Grid()->item(row, column);
    return item ? item->text() : QString();
}

// Clicks the centre of the row's text cell through the viewport, as a user would, so the dialog's
// own click handling picks the row. The text column is one of the visible columns, so its
// rectangle is on screen.
void ClickRow(HistoryDialog& d, int row) {
    QTableWidget* grid = d.Grid();
    const QRect cell = grid->visualRect(grid->model()->index(row, HistoryDialog::kColText));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

// Each slot builds its own Fixture, so no database rows, messages or interceptors carry over
// between tests.
class HistoryDialogTest : public QObject {
    Q_OBJECT

private slots:
    void anEmptyHistoryAnswersWithSelectionMessages();
    void rowsShowLabelsAndShortenedTexts();
    void aClosedPostingCanOnlyBeDeleted();
    void markingClosedIsRecordedAndTold();
    void deleteRemovesEveryRowOfTheIdFromTheTableButOneFromTheGrid();
    void clearingAsksFirst();
    void useHandsThePostingToTheComposer();
    void closingStopsTheLoading();
};

void HistoryDialogTest::anEmptyHistoryAnswersWithSelectionMessages() {
    Fixture f;
    auto d = f.Open();
    // Loading goes through the task runner, so the test polls until the dialog says it has
    // finished.
    QTRY_VERIFY(d->Loaded());
    QCOMPARE(d->windowTitle(), QStringLiteral("历史信息"));
    QTableWidget* grid = d->Grid();
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(grid->columnCount(), 11);
    QCOMPARE(grid->horizontalHeaderItem(HistoryDialog::kColAddTime)->text(), QStringLiteral("日期时间"));
    QCOMPARE(grid->horizontalHeaderItem(HistoryDialog::kColLabel)->text(), QStringLiteral("类型"));
    QCOMPARE(grid->horizontalHeaderItem(HistoryDialog::kColText)->text(), QStringLiteral("内容(单击后操作)"));
    QCOMPARE(grid->columnWidth(HistoryDialog::kColAddTime), 135);
    QCOMPARE(grid->columnWidth(HistoryDialog::kColLabel), 40);
    QCOMPARE(grid->columnWidth(HistoryDialog::kColText), 400);
    // Of the 11 columns, exactly the date, label and text columns are visible; the rest hold data
    // only.
    for (int c = 0; c < 11; ++c) {
        const bool shown = c == HistoryDialog::kColAddTime || c == HistoryDialog::kColLabel ||
                           c == HistoryDialog::kColText;
        QCOMPARE(grid->isColumnHidden(c), !shown);
    }
    // The hidden success button stays invisible even though it exists.
    QVERIFY(!Button(*d, "btnSuccessHidden")->isVisible());

    // With nothing selected, each button answers with its own notice, in click order. It does not
    // close the dialog, call use, or send a request.
    for (const char* name : {"btnUse", "btnSuccess", "btnDelete"}) QTest::mouseClick(Button(*d, name), Qt::LeftButton);
    QCOMPARE(f.messages, (QStringList{"    请选择您要使用的信息!    ", "请选择您要成交的信息", "请选择您要删除的信息"}));
    QVERIFY(d->isVisible());
    QVERIFY(f.usedLine.isEmpty());
    QVERIFY(f.transport.Requests().empty());
    QTest::mouseClick(Button(*d, "btnClose"), Qt::LeftButton);
    QVERIFY(!d->isVisible());
}

// The label follows the type and the third saved field. Type "0" gives 货源 whatever that field is.
// Type "1" gives 车源 with "0" but 散货 with "1", and type "2" gives 信息.
void HistoryDialogTest::rowsShowLabelsAndShortenedTexts() {
    Fixture f;
    // Oldest first; the dialog lists newest first.
    f.db.SavePosting("济南", "0", "0", "[济南0531] 有钢材", "济南", "101");
    // Rows are saved with ids 101 to 106 in this order, so the grid lists them as 106 down to 101.
    f.db.SavePosting("济南", "1", "0", "[济南0531] 有车", "济南", "102");
    f.db.SavePosting("济南", "2", "0", "[济南0531] 其他", "济南", "103");
    f.db.SavePosting("上海", "0", "1", "今天上海市宝山区进宁波北仑区", "上海市", "104");
    f.db.SavePosting("上海", "1", "1", "散货拼箱", "上海市", "105");
    f.db.SavePosting("济南", "0", "0", kLong, "济南", "106");
    auto d = f.Open();
    QTRY_VERIFY(d->Loaded());
    QCOMPARE(d->Grid()->rowCount(), 6);
    // The worker paused before every row.
    QCOMPARE(f.clock.Slept(), 6 * HistoryDialog::kRowPauseMs);

    const QStringList labels{"货源", "散货", "货源", "信息", "车源", "货源"};
    const QStringList ids{"106", "105", "104", "103", "102", "101"};
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(Cell(*d, row, HistoryDialog::kColLabel), labels[row]);
        QCOMPARE(Cell(*d, row, HistoryDialog::kColInfoId), ids[row]);
        // Every row has height 25.
        QCOMPARE(d->Grid()->rowHeight(row), 25);
    }
    // 50 characters are shown as their first 39; the full text stays in its column.
    const QString full = QString::fromStdString(kLong);
    QCOMPARE(full.size(), 50);
    // Worked example: the 50-character text is cut to left(39) in the visible column, while the
    // content column keeps all 50.
    QCOMPARE(Cell(*d, 0, HistoryDialog::kColText), full.left(39));
    QCOMPARE(Cell(*d, 0, HistoryDialog::kColContent), full);
    QCOMPARE(Cell(*d, 4, HistoryDialog::kColText), QStringLiteral("[济南0531] 有车"));
    // Row 1 is posting 105: its type, start city and code come straight from the saved fields.
    QCOMPARE(Cell(*d, 1, HistoryDialog::kColInfoType), QStringLiteral("1"));
    QCOMPARE(Cell(*d, 1, HistoryDialog::kColStartCity), QStringLiteral("上海市"));
    QCOMPARE(Cell(*d, 1, HistoryDialog::kColCode), QStringLiteral("上海"));
    QCOMPARE(Cell(*d, 0, HistoryDialog::kColAddTime).size(), 19);  // "YYYY-MM-DD hh:mm:ss"

    // A click paints the row's visible cells and only those.
    ClickRow(*d, 2);
    QCOMPARE(d->SelectedRow(), 2);
    // The colour painted on a clicked row's cells; other rows stay white.
    const QColor selected(0x6A, 0xCF, 0xFF);
    QCOMPARE(d->Grid()->item(2, HistoryDialog::kColText)->background().color(), selected);
    QCOMPARE(d->Grid()->item(2, HistoryDialog::kColAddTime)->background().color(), selected);
    QCOMPARE(d->Grid()->item(1, HistoryDialog::kColText)->background().color(), QColor(Qt::white));
    // Selecting another row turns the earlier row back to white.
    ClickRow(*d, 1);
    QCOMPARE(d->Grid()->item(2, HistoryDialog::kColText)->background().color(), QColor(Qt::white));
}

void HistoryDialogTest::aClosedPostingCanOnlyBeDeleted() {
    Fixture f;
    f.db.SavePosting("济南", "0", "0", kLong, "济南", "201");
    f.db.SavePosting("济南", "0", "0", "[济南0531] 还开着", "济南", "202");
    // Posting 201 is the older one, so it lands in row 1.
    f.db.MarkClosed("201");
    auto d = f.Open();
    QTRY_VERIFY(d->Loaded());
    // The marker counts towards the 39 characters.
    QCOMPARE(Cell(*d, 1, HistoryDialog::kColText),
             (QStringLiteral("[已成交]") + QString::fromStdString(kLong)).left(39));
    QCOMPARE(Cell(*d, 1, HistoryDialog::kColSuccess), QStringLiteral("1"));

    // On a closed row, only delete stays enabled.
    ClickRow(*d, 1);
    QVERIFY(!Button(*d, "btnUse")->isEnabled());
    QVERIFY(!Button(*d, "btnSuccess")->isEnabled());
    QVERIFY(!Button(*d, "btnSuccessHidden")->isEnabled());
    QVERIFY(Button(*d, "btnDelete")->isEnabled());
    // Selecting an open row enables the buttons again.
    ClickRow(*d, 0);
    QVERIFY(Button(*d, "btnUse")->isEnabled());
    QVERIFY(Button(*d, "btnSuccess")->isEnabled());
    QVERIFY(Button(*d, "btnSuccessHidden")->isEnabled());
}

void HistoryDialogTest::markingClosedIsRecordedAndTold() {
    Fixture f;
    f.db.SavePosting("济南", "0", "0", "[济南0531] 有钢材", "济南", "301");
    auto d = f.Open();
    QTRY_VERIFY(d->Loaded());
    ClickRow(*d, 0);
    // Marking success updates the grid row in place, writes the flag to the database and sends one
    // request.
    QTest::mouseClick(Button(*d, "btnSuccess"), Qt::LeftButton);
    QCOMPARE(Cell(*d, 0, HistoryDialog::kColSuccess), QStringLiteral("1"));
    // The marker is prefixed with no space between it and the text.
    QCOMPARE(Cell(*d, 0, HistoryDialog::kColText), QStringLiteral("[已成交][济南0531] 有钢材"));
    QVERIFY(!Button(*d, "btnUse")->isEnabled());
    QVERIFY(!Button(*d, "btnSuccess")->isEnabled());
    QCOMPARE(f.db.ReadHistory()[0].success, std::string("1"));
    const auto sent = f.transport.Requests();
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].host, std::string("svc1"));
    // The request carries the posting id as thisid and the member as Msg_Flag.
    QCOMPARE(sent[0].path, std::string("/vendra/client/SetInfo.asp?action=SetSuccessInfoSign&thisid=301&Msg_Flag=1001"));
    QVERIFY(f.messages.isEmpty());
    // The dialog also tells the caller that 301 is not to be resent.
    QCOMPARE(f.ended, QStringList{"301"});
}

void HistoryDialogTest::deleteRemovesEveryRowOfTheIdFromTheTableButOneFromTheGrid() {
    Fixture f;
    f.db.SavePosting("济南", "0", "0", "[济南0531] 第一条", "济南", "401");
    // Two rows share id 401. Newest first, the grid holds 402, then 401 "第二条", then 401 "第一条".
    f.db.SavePosting("济南", "0", "0", "[济南0531] 第二条", "济南", "401");
    f.db.SavePosting("济南", "1", "0", "[济南0531] 别的", "济南", "402");
    auto d = f.Open();
    QTRY_VERIFY(d->Loaded());
    QCOMPARE(d->Grid()->rowCount(), 3);
    ClickRow(*d, 1);
    QCOMPARE(Cell(*d, 1, HistoryDialog::kColContent), QStringLiteral("[济南0531] 第二条"));
    // Deleting row 1 removes both 401 rows from the database but only the clicked row from the
    // grid, so "第一条" stays listed.
    QTest::mouseClick(Button(*d, "btnDelete"), Qt::LeftButton);

    QCOMPARE(d->Grid()->rowCount(), 2);
    QCOMPARE(Cell(*d, 0, HistoryDialog::kColContent), QStringLiteral("[济南0531] 别的"));
    QCOMPARE(Cell(*d, 1, HistoryDialog::kColContent), QStringLiteral("[济南0531] 第一条"));
    const auto rows = f.db.ReadHistory();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].infoId, std::string("402"));
    // One delete request is sent for the id, not one per row.
    QCOMPARE(f.transport.RequestsContaining("SetDelInfoSign&thisid=401&Msg_Flag=1001").size(), size_t(1));
    QCOMPARE(f.ended, QStringList{"401"});
    // The selection went with the row.
    QCOMPARE(d->SelectedRow(), -1);
    // With the selection gone, delete falls back to its notice.
    QTest::mouseClick(Button(*d, "btnDelete"), Qt::LeftButton);
    QCOMPARE(f.messages, QStringList{"请选择您要删除的信息"});
}

void HistoryDialogTest::clearingAsksFirst() {
    Fixture f;
    f.db.SavePosting("济南", "0", "0", "[济南0531] 一", "济南", "501");
    f.db.SavePosting("济南", "0", "0", "[济南0531] 二", "济南", "502");
    auto d = f.Open();
    QTRY_VERIFY(d->Loaded());

    // A refused question leaves both the grid and the database untouched.
    f.confirm = false;
    QTest::mouseClick(Button(*d, "btnClear"), Qt::LeftButton);
    QCOMPARE(f.questions, QStringList{"提示|确定要清空全部历史信息吗?"});
    QCOMPARE(d->Grid()->rowCount(), 2);
    QCOMPARE(f.db.ReadHistory().size(), size_t(2));

    // Once confirmed, the grid and the database are both emptied, and no notice follows.
    f.confirm = true;
    QTest::mouseClick(Button(*d, "btnClear"), Qt::LeftButton);
    QCOMPARE(f.questions.size(), 2);
    QCOMPARE(d->Grid()->rowCount(), 0);
    QVERIFY(f.db.ReadHistory().empty());
    // Clearing is local only.
    QVERIFY(f.transport.Requests().empty());
    QVERIFY(f.messages.isEmpty());
}

void HistoryDialogTest::useHandsThePostingToTheComposer() {
    Fixture f;
    f.db.SavePosting("济南", "1", "0", "[济南0531] 济南到上海:有车", "济南", "601");
    // The empty-text posting is newer, so it sits in row 0.
    f.db.SavePosting("济南", "0", "0", "", "济南", "602");

    composer_test::Harness h;
    // Routes notices to f.messages again once the composer harness exists.
    NoticeBox::SetInterceptor([&f](const QString& t) { f.messages << t; });
    PhrasePublishDialog composer(h.Context());
    composer.show();
    HistoryContext ctx = f.Context();
    // "使用" now loads the posting straight into the composer.
    ctx.use = [&composer](const QString& line, const QString& id) { composer.LoadPosting(line, id); };
    // The composer is given as the dialog's parent.
    HistoryDialog d(std::move(ctx), &composer);
    d.show();
    QTRY_VERIFY(d.Loaded());

    // A row without text cannot be used.
    ClickRow(d, 0);
    QTest::mouseClick(Button(d, "btnUse"), Qt::LeftButton);
    QCOMPARE(f.messages, QStringList{"    请选择您要使用的信息!    "});
    QVERIFY(d.isVisible());

    ClickRow(d, 1);
    QTest::mouseClick(Button(d, "btnUse"), Qt::LeftButton);
    // A successful use closes the history dialog.
    QVERIFY(!d.isVisible());
    // The text without the member's own city prefix, which publishing adds again.
    QCOMPARE(composer.Text(), QStringLiteral("济南到上海：有车"));
    QCOMPARE(composer.OldId(), QStringLiteral("601"));
    // Type "1" selects the 即时车源 kind.
    QCOMPARE(composer.findChild<QComboBox*>("comboKind")->currentText(), QStringLiteral("即时车源"));
    // Publishing puts the city prefix back and sends the old id with the new content.
    QTest::mouseClick(composer.findChild<QPushButton*>("btnPublish"), Qt::LeftButton);
    QCOMPARE(h.published.size(), size_t(1));
    QCOMPARE(h.published[0].content, std::string("[济南0531] 济南到上海：有车"));
    QCOMPARE(h.published[0].oldId, std::string("601"));
}

void HistoryDialogTest::closingStopsTheLoading() {
    Fixture f;
    for (int i = 0; i < 40; ++i)
        f.db.SavePosting("济南", "0", "0", "[济南0531] 第" + std::to_string(i) + "条", "济南", std::to_string(700 + i));
    // A real thread runner and the system clock make the per-row pause actually elapse, so loading
    // is still going on while the test acts.
    ThreadTaskRunner workers;
    HistoryContext ctx = f.Context();
    ctx.tasks = &workers;
    ctx.clock = &SystemClock::Instance();
    auto d = std::make_unique<HistoryDialog>(std::move(ctx));
    d->show();
    // Usable while rows arrive: the newest is there first.
    QTRY_VERIFY(d->Grid()->rowCount() >= 1);
    QCOMPARE(Cell(*d, 0, HistoryDialog::kColInfoId), QStringLiteral("739"));
    ClickRow(*d, 0);
    QCOMPARE(d->SelectedRow(), 0);
    // Destroying the dialog mid-load is what should stop the worker.
    d.reset();
    // The worker ends at its next row instead of running through all forty.
    workers.Shutdown();
    // No worker thread is left after shutdown.
    QCOMPARE(workers.ThreadCount(), 0);
}

// Runs each slot in order under a Qt application; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(HistoryDialogTest)
#include "HistoryDialogTest.moc"
