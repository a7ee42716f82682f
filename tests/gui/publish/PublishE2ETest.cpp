// Publishing end to end against a tarvo-server process: the demo member
// opens each composer from the main window, fills it through its controls
// and publishes. The posting must stand at the top of the member's own feed
// at once, be in the local history, and reach a second member's window
// through that window's new-page poll.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThreadPool>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "core/account/LoginService.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/net/ServiceClient.h"
#include "core/store/LocalDatabase.h"
#include "gui/feed/MainWindow.h"
#include "gui/publish/PhrasePublishDialog.h"
#include "gui/publish/QuickPublishDialog.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/gui/ServerProcess.h"
#include "tests/gui/publish/PublishE2ESupport.h"
#include "tests/gui/publish/ComposerTestSupport.h"

using namespace tarvo;

using publish_e2e::Client;
using publish_e2e::CountIn;
using publish_e2e::NoLauncher;
using publish_e2e::SilentSound;

class PublishE2ETest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void publishedPostingsReachBothFeedsAndTheHistory();

private:
    QTemporaryDir dir_;
    ServerProcess server_;
    std::string host_;
};

void PublishE2ETest::initTestCase() {
    QVERIFY(dir_.isValid());
    host_ = server_.Start(dir_.path());
    QVERIFY(!host_.empty());
}

void PublishE2ETest::cleanupTestCase() {
    QThreadPool::globalInstance()->waitForDone();
    server_.Stop();
}

void PublishE2ETest::publishedPostingsReachBothFeedsAndTheHistory() {
    QStringList messages;
    NoticeBox::SetInterceptor([&](const QString& text) { messages << text; });
    SilentSound sound;
    NoLauncher launcher;

    // The demo member (济南) publishes; zhangwei (上海) watches his home
    // city's arrival listing, which lists postings that name 上海.
    Client demo, shanghai;
    QVERIFY(demo.Start(host_, "demo", "demo123", sound, launcher));
    QVERIFY(shanghai.Start(host_, "zhangwei", "zhang123", sound, launcher));
    QTRY_VERIFY_WITH_TIMEOUT(demo.window->Engine().ListingIdle() && demo.window->Table().HasText(0), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(shanghai.window->Engine().ListingIdle() && shanghai.window->Table().HasText(0), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(shanghai.window->IsTimerActive(0), 15000);

    // ---- The quick composer, from the button "发布2" --------------------------
    auto* quickButton = demo.window->findChild<QPushButton*>("btn1008");
    QVERIFY(quickButton);
    QCOMPARE(quickButton->text(), QStringLiteral("发布2"));
    quickButton->click();
    auto* quick = demo.window->findChild<QuickPublishDialog*>();
    QVERIFY(quick && quick->isVisible());
    QVERIFY(composer_test::Choose(quick->findChild<QComboBox*>("comboArriveProvince"), QStringLiteral("上海")));
    QVERIFY(composer_test::Choose(quick->findChild<QComboBox*>("comboArriveCity"), QStringLiteral("上海市")));
    QVERIFY(composer_test::Choose(quick->findChild<QComboBox*>("comboArriveCounty"), QStringLiteral("浦东新区")));
    quick->findChild<QComboBox*>("comboCargoGoods")->setCurrentText(QStringLiteral("钢材"));
    QTest::keyClicks(quick->findChild<QLineEdit*>("editCargoQuantity"), QStringLiteral("28"));
    QVERIFY(composer_test::Choose(quick->findChild<QComboBox*>("comboCargoLength"), QStringLiteral("13")));
    QVERIFY(composer_test::Choose(quick->findChild<QComboBox*>("comboCargoBody"), QStringLiteral("平板")));
    const long demoBefore = CountIn(demo.Count());
    const long shanghaiBefore = CountIn(shanghai.Count());

    QTest::mouseClick(quick->findChild<QPushButton*>("btnPublish"), Qt::LeftButton);
    QCOMPARE(messages, QStringList{"发布信息成功! 您可以继续发布您的其他货源或车源信息"});
    const std::string quickText = "[济南0531] 山东济南->上海上海市浦东新区,有钢材28吨,求13米平板车";

    // At the top of the member's own feed at once, with its service id.
    FeedTable& own = demo.window->Table();
    QCOMPARE(own.Cell(0, kColContent), quickText);
    QCOMPARE(own.Cell(0, kColKindText), std::string("货源"));
    QCOMPARE(own.Cell(0, kColPoster), std::to_string(demo.profile.memberId));
    const std::string quickId = own.Cell(0, kColId);
    QVERIFY(!quickId.empty());
    QCOMPARE(CountIn(demo.Count()), demoBefore + 1);

    // In the local history.
    auto history = demo.window->Database().ReadHistory();
    QCOMPARE(history.size(), size_t(1));
    QCOMPARE(history[0].content, quickText);
    QCOMPARE(history[0].infoId, quickId);
    QCOMPARE(history[0].code, std::string("济南"));
    QCOMPARE(history[0].startCity, std::string("济南"));

    // And rolling into the other member's feed with the next poll.
    FeedTable& theirs = shanghai.window->Table();
    QTRY_COMPARE_WITH_TIMEOUT(theirs.Cell(0, kColId), quickId, 20000);
    QCOMPARE(theirs.Cell(0, kColContent), quickText);
    QVERIFY(theirs.Cell(0, kColContact).find("Tel:") != std::string::npos);
    QCOMPARE(CountIn(shanghai.Count()), shanghaiBefore + 1);
    quick->close();
    QTRY_VERIFY(!demo.window->findChild<QuickPublishDialog*>());

    // ---- The phrase composer, from the menu entry "发布信息二" -------------------
    messages.clear();
    demo.window->CommandAction(32801)->trigger();
    auto* phrase = demo.window->findChild<PhrasePublishDialog*>();
    QVERIFY(phrase && phrase->isVisible());
    // Words by button, the arrival by the pickers, a set phrase from a menu.
    for (const char* caption : {"急", "求"}) {
        for (QPushButton* b : phrase->findChildren<QPushButton*>()) {
            if (b->objectName().startsWith("btnChar") && b->text() == QString::fromUtf8(caption))
                QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    QVERIFY(composer_test::Choose(phrase->findChild<QComboBox*>("comboArriveProvince"), QStringLiteral("上海")));
    QVERIFY(composer_test::Choose(phrase->findChild<QComboBox*>("comboArriveCity"), QStringLiteral("上海市")));
    phrase->PhraseMenu(7)->actions().at(6)->trigger();  // [车型] 后八轮
    QCOMPARE(phrase->Text(), QStringLiteral("急求上海上海市后八轮"));
    QTest::keyClick(phrase->findChild<QTextEdit*>("editContent"), Qt::Key_Return);
    QCOMPARE(messages, QStringList{"发布信息成功! 您可以继续发布您的其他货源或车源信息"});
    const std::string phraseText = "[济南0531] 急求上海上海市后八轮";
    QCOMPARE(own.Cell(0, kColContent), phraseText);
    QCOMPARE(own.Cell(1, kColId), quickId);
    QCOMPARE(demo.window->Database().ReadHistory().size(), size_t(2));
    const std::string phraseId = own.Cell(0, kColId);
    QTRY_COMPARE_WITH_TIMEOUT(theirs.Cell(0, kColId), phraseId, 20000);
    QCOMPARE(theirs.Cell(1, kColId), quickId);

    // Publishing the same text again today is refused by the service.
    messages.clear();
    phrase->findChild<QTextEdit*>("editContent")->setPlainText(QStringLiteral("急求上海上海市后八轮"));
    QTest::mouseClick(phrase->findChild<QPushButton*>("btnPublish"), Qt::LeftButton);
    QCOMPARE(messages, QStringList{"      相同信息不能重复发布    \n\n       请更改发布信息的内容!    "});
    QCOMPARE(demo.window->Database().ReadHistory().size(), size_t(2));
    phrase->close();

    demo.window->ExitProgram();
    shanghai.window->ExitProgram();
    QCOMPARE(demo.quits, std::vector<int>{0});
    demo.window.reset();
    shanghai.window.reset();
    NoticeBox::SetInterceptor({});
}

QTEST_MAIN(PublishE2ETest)
#include "PublishE2ETest.moc"
