// Automatic resending end to end against a tarvo-server process. The demo
// member publishes from the phrase composer with "每 1分钟重发一次" and
// "一共重发 3次"; the test drives the minutes by firing the main window's
// timer 60 itself. At each of the three resends the posting must come back
// to the top of a second member's feed as a new copy that replaces the one
// before (which that member's window then marks deleted); afterwards the
// resend manager shows the entry with 剩余次数 0 and further minutes send
// nothing. The consolidation composer, from "发布拼箱", lists its 散货
// posting in the same manager.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <string>
#include <vector>

#include "gui/publish/ConsolidationPublishDialog.h"
#include "gui/publish/PhrasePublishDialog.h"
#include "gui/publish/PublishController.h"
#include "gui/publish/ResendManagerDialog.h"
#include "gui/store/HistoryDialog.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/gui/ServerProcess.h"
#include "tests/gui/publish/ComposerTestSupport.h"
#include "tests/gui/publish/PublishE2ESupport.h"

using namespace tarvo;
using publish_e2e::Client;
using publish_e2e::NoLauncher;
using publish_e2e::SilentSound;

namespace {

// One minute of a window's timer, or one tick of any of its timers, now.
bool Fire(MainWindow& window, int timerId) {
    QTimer* timer = window.findChild<QTimer*>(QStringLiteral("timer%1").arg(timerId));
    if (!timer || !timer->isActive()) return false;
    return QMetaObject::invokeMethod(timer, "timeout");
}

// What the manager shows, read as a member reads it: opened from the
// composer's button, closed again.
struct ManagerRow {
    int rows = 0;
    QStringList cells;  // the first row, all seven columns
};

ManagerRow ReadManager(QWidget& composer) {
    QTest::mouseClick(composer.findChild<QPushButton*>("btnResendManager"), Qt::LeftButton);
    ManagerRow out;
    for (auto* dialog : composer.findChildren<ResendManagerDialog*>()) {
        if (!dialog->isVisible()) continue;
        QTableWidget* grid = dialog->Grid();
        out.rows = grid->rowCount();
        for (int c = 0; out.rows > 0 && c < grid->columnCount(); ++c) out.cells << grid->item(0, c)->text();
        dialog->close();
    }
    return out;
}

}  // namespace

class ResendE2ETest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aPostingReturnsToTheTopAtEachResend();

private:
    // Client_AddInfo requests of the member so far, as the server received them.
    QStringList AddInfoRequests(long memberId) const;

    QTemporaryDir dir_;
    ServerProcess server_;
    std::string host_;
};

void ResendE2ETest::initTestCase() {
    QVERIFY(dir_.isValid());
    host_ = server_.Start(dir_.path(), {"--request-log", dir_.path() + "/requests.log"});
    QVERIFY(!host_.empty());
}

void ResendE2ETest::cleanupTestCase() {
    QThreadPool::globalInstance()->waitForDone();
    server_.Stop();
}

QStringList ResendE2ETest::AddInfoRequests(long memberId) const {
    QFile log(dir_.path() + "/requests.log");
    QStringList lines;
    if (!log.open(QIODevice::ReadOnly)) return lines;
    const QString flag = QStringLiteral("&Msg_Flag=%1&").arg(memberId);
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line);
        if (text.contains("action=Client_AddInfo") && text.contains(flag)) lines << text;
    }
    return lines;
}

void ResendE2ETest::aPostingReturnsToTheTopAtEachResend() {
    QStringList messages;
    NoticeBox::SetInterceptor([&](const QString& text) { messages << text; });
    SilentSound sound;
    NoLauncher launcher;
    Client demo, shanghai;
    QVERIFY(demo.Start(host_, "demo", "demo123", sound, launcher));
    QVERIFY(shanghai.Start(host_, "zhangwei", "zhang123", sound, launcher));
    QTRY_VERIFY_WITH_TIMEOUT(demo.window->Engine().ListingIdle() && demo.window->Table().HasText(0), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(shanghai.window->Engine().ListingIdle() && shanghai.window->Table().HasText(0), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(shanghai.window->IsTimerActive(0), 15000);
    QVERIFY(!demo.window->IsTimerActive(FeedEngine::kResendTimer));
    auto* controller = demo.window->FindFeature<PublishController>();
    QVERIFY(controller);
    const ResendList& resends = controller->Resends();

    // ---- Publish with resending every minute, three times --------------------
    demo.window->findChild<QPushButton*>("btn1007")->click();
    auto* composer = demo.window->findChild<PhrasePublishDialog*>();
    QVERIFY(composer && composer->isVisible());
    QVERIFY(composer->findChild<QPushButton*>("btnResendManager")->isVisible());
    QVERIFY(composer->findChild<QPushButton*>("btnHistory")->isVisible());
    QVERIFY(composer_test::Choose(composer->findChild<QComboBox*>("comboResendInterval"),
                                  QStringLiteral("每 1分钟重发一次")));
    QVERIFY(composer_test::Choose(composer->findChild<QComboBox*>("comboResendCount"), QStringLiteral("一共重发 3次")));
    composer->findChild<QTextEdit*>("editContent")->setPlainText(QStringLiteral("急求上海上海市后八轮 每分钟重发"));
    QTest::mouseClick(composer->findChild<QPushButton*>("btnPublish"), Qt::LeftButton);
    QCOMPARE(messages, QStringList{"发布信息成功! 您可以继续发布您的其他货源或车源信息"});
    const std::string text = "[济南0531] 急求上海上海市后八轮 每分钟重发";
    QVERIFY(demo.window->IsTimerActive(FeedEngine::kResendTimer));

    FeedTable& own = demo.window->Table();
    FeedTable& theirs = shanghai.window->Table();
    std::string current = own.Cell(0, kColId);
    QVERIFY(!current.empty());
    QCOMPARE(own.Cell(0, kColContent), text);
    QTRY_COMPARE_WITH_TIMEOUT(theirs.Cell(0, kColId), current, 20000);
    ManagerRow row = ReadManager(*composer);
    QCOMPARE(row.rows, 1);
    QCOMPARE(row.cells.mid(0, 5), (QStringList{"货源", QString::fromStdString(text), "1 分钟", "3", "双击删除"}));
    QCOMPARE(row.cells[ResendManagerDialog::kColPostingId], QString::fromStdString(current));
    QCOMPARE(AddInfoRequests(demo.profile.memberId).size(), 1);

    // ---- Three minutes, three resends ----------------------------------------------
    for (int resend = 1; resend <= 3; ++resend) {
        const std::string earlier = current;
        QVERIFY(Fire(*demo.window, FeedEngine::kResendTimer));
        // The resend replaced the copy on the service: its id went out as the old id.
        QTRY_COMPARE_WITH_TIMEOUT(AddInfoRequests(demo.profile.memberId).size(), resend + 1, 15000);
        QVERIFY(AddInfoRequests(demo.profile.memberId).last().contains(
            QStringLiteral("&Msg_OldID=%1").arg(QString::fromStdString(earlier))));
        // The new copy tops the member's own feed in place of the earlier one.
        QTRY_VERIFY_WITH_TIMEOUT(own.Cell(0, kColId) != earlier && !own.Cell(0, kColId).empty(), 15000);
        current = own.Cell(0, kColId);
        QCOMPARE(own.Cell(0, kColContent), text);
        QCOMPARE(own.Cell(1, kColContent) == text, false);

        // The other member's next poll brings it to the top.
        QVERIFY(Fire(*shanghai.window, FeedEngine::kNewPageTimer));
        QTRY_COMPARE_WITH_TIMEOUT(theirs.Cell(0, kColId), current, 20000);
        QCOMPARE(theirs.Cell(0, kColContent), text);
        // The earlier copy is gone from the service: the synchronisation marks it deleted.
        QCOMPARE(theirs.Cell(1, kColId), earlier);
        QTRY_VERIFY_WITH_TIMEOUT(shanghai.window->Engine().DeletedMaxId().size() > 0, 15000);
        QVERIFY(Fire(*shanghai.window, FeedEngine::kSyncTimer));
        QTRY_VERIFY_WITH_TIMEOUT(
            theirs.DeletedList().find("B" + earlier + "E") != std::string::npos, 20000);
        QTRY_VERIFY(theirs.Cell(1, kColDisplay).find("该条信息已被删除!") != std::string::npos);

        // The entry follows its posting.
        QTRY_VERIFY_WITH_TIMEOUT(!resends.PassRunning(), 15000);
        QCOMPARE(ReadManager(*composer).cells.value(ResendManagerDialog::kColPostingId),
                 QString::fromStdString(current));
    }

    // ---- Finished: listed with 0 sends left, and nothing more goes out ---------------
    row = ReadManager(*composer);
    QCOMPARE(row.rows, 1);
    QCOMPARE(row.cells[ResendManagerDialog::kColRemaining], QStringLiteral("0"));
    QCOMPARE(row.cells[ResendManagerDialog::kColInterval], QStringLiteral("1 分钟"));
    for (int minute = 0; minute < 3; ++minute) QVERIFY(Fire(*demo.window, FeedEngine::kResendTimer));
    QTRY_VERIFY_WITH_TIMEOUT(!resends.PassRunning(), 15000);
    QCOMPARE(AddInfoRequests(demo.profile.memberId).size(), 4);
    QCOMPARE(ReadManager(*composer).cells[ResendManagerDialog::kColPostingId], QString::fromStdString(current));
    QCOMPARE(theirs.Cell(0, kColId), current);

    // The local history keeps one row for the text, with the newest id.
    const auto history = demo.window->Database().ReadHistory();
    QCOMPARE(history.size(), size_t(1));
    QCOMPARE(history[0].infoId, current);

    // ... and "历史信息" lists it; "使用" puts it back into this composer.
    QTest::mouseClick(composer->findChild<QPushButton*>("btnHistory"), Qt::LeftButton);
    auto* historyDialog = composer->findChild<HistoryDialog*>();
    QVERIFY(historyDialog && historyDialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(historyDialog->Loaded(), 15000);
    QCOMPARE(historyDialog->Grid()->rowCount(), 1);
    QCOMPARE(historyDialog->Grid()->item(0, HistoryDialog::kColLabel)->text(), QStringLiteral("货源"));
    historyDialog->SelectRow(0);
    QTest::mouseClick(historyDialog->findChild<QPushButton*>("btnUse"), Qt::LeftButton);
    QVERIFY(!historyDialog->isVisible());
    QCOMPARE(composer->Text(), QStringLiteral("急求上海上海市后八轮 每分钟重发"));
    QCOMPARE(composer->OldId(), QString::fromStdString(current));
    composer->close();
    QTRY_VERIFY(!demo.window->findChild<PhrasePublishDialog*>());

    // ---- A consolidation posting, from "发布拼箱" -----------------------------------
    messages.clear();
    demo.window->CommandAction(32919)->trigger();
    auto* consolidation = demo.window->findChild<ConsolidationPublishDialog*>();
    QVERIFY(consolidation && consolidation->isVisible());
    consolidation->findChild<QTextEdit*>("editContent")->setPlainText(QStringLiteral("今天济南进青岛 散货拼箱"));
    QTest::mouseClick(consolidation->findChild<QPushButton*>("btnPublish"), Qt::LeftButton);
    QVERIFY(messages.isEmpty());
    QTRY_VERIFY(!demo.window->findChild<ConsolidationPublishDialog*>());
    demo.window->CommandAction(32919)->trigger();
    consolidation = demo.window->findChild<ConsolidationPublishDialog*>();
    QVERIFY(consolidation);
    QTest::mouseClick(consolidation->findChild<QPushButton*>("btnResendManager"), Qt::LeftButton);
    auto* manager = consolidation->findChild<ResendManagerDialog*>();
    QVERIFY(manager && manager->isVisible());
    QCOMPARE(manager->Grid()->rowCount(), 2);
    QCOMPARE(manager->Grid()->item(1, ResendManagerDialog::kColType)->text(), QStringLiteral("散货"));
    QCOMPARE(manager->Grid()->item(1, ResendManagerDialog::kColContent)->text(), QStringLiteral("今天济南进青岛 散货拼箱"));
    QCOMPARE(manager->Grid()->item(1, ResendManagerDialog::kColInterval)->text(), QStringLiteral("10 分钟"));
    manager->close();
    consolidation->close();

    demo.window->ExitProgram();
    shanghai.window->ExitProgram();
    demo.window.reset();
    shanghai.window.reset();
    NoticeBox::SetInterceptor({});
}

QTEST_MAIN(ResendE2ETest)
#include "ResendE2ETest.moc"
