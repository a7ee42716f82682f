// Searching end to end against a tarvo-server process: the demo member
// searches 钢材 nationwide from the real route-search dialog and sees the
// matches in the pane under the feed; a posting with 钢材 published by
// another member arrives at the top of the pane with its keyword marked;
// the member's own matching posting stands there at once.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "core/account/LoginService.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/net/ServiceClient.h"
#include "core/publish/PendingPosting.h"
#include "core/store/LocalDatabase.h"
#include "gui/feed/MainWindow.h"
#include "gui/publish/PublishController.h"
#include "gui/search/RouteSearchDialog.h"
#include "gui/search/SearchController.h"
#include "gui/search/SearchResultsWindow.h"
#include "gui/widgets/CompletionCombo.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/gui/ServerProcess.h"

using namespace tarvo;

namespace {

class SilentSound : public Sound {
public:
    void Play(const std::string&) override {}
};

class NoLauncher : public Launcher {
public:
    bool OpenUrl(const std::string&) override { return true; }
    bool Run(const std::string&, const std::string&) override { return true; }
};

long CountIn(const QString& label) {
    QString digits;
    for (QChar c : label)
        if (c.isDigit()) digits += c;
    return digits.toLong();
}

// One member's client: its own service client (which carries this member's
// session), program directory, settings, database and main window, logged
// in against the server.
struct Client {
    ServiceClient http;
    QTemporaryDir dir;
    std::unique_ptr<AppObject> app;
    UserProfile profile;
    std::unique_ptr<MainWindow> window;

    bool Start(const std::string& host, const std::string& user, const std::string& password,
               Sound& sound, Launcher& launcher) {
        Deployment d = Deployment::Defaults();
        d.serviceHosts.assign(Deployment::kServiceHostCount, host);
        d.dataHosts.assign(Deployment::kDataHostCount, host);
        d.webSiteHost = d.homeSiteHost = d.updateHost = host;
        app = std::make_unique<AppObject>(http, d, dir.path().toStdString() + "/");
        app->SetNetworkCheck([] { return true; });
        if (!app->SelectServiceHost() || !LocalDatabase::EnsureFile(app->DatabasePath())) return false;
        profile.userName = user;
        profile.password = password;
        LoginService login(
            http, SystemClock::Instance(), [this] { return app->ServiceHost(); }, [this] { return app->WebSiteHost(); },
            [](std::function<void()> job) { job(); });  // the notice done while `http` surely lives
        if (!login.Login(profile).ok()) return false;
        MainWindow::Options o;
        o.runLogin = false;
        o.sound = &sound;
        o.launcher = &launcher;
        o.quit = [](int) {};
        window = std::make_unique<MainWindow>(*app, o);
        if (!window->Started()) return false;
        window->OnLoginSucceeded(profile, false);
        return true;
    }

    // A cargo posting as a composer fills it, sent through the window's publishing.
    bool Publish(const std::string& text) {
        PendingPosting p;
        p.ownCity = profile.ownCity;
        p.startCity = profile.ownCity;
        p.content = text;
        p.flag = std::to_string(profile.memberId);
        p.signature = profile.company + " Tel:" + profile.telephone;
        p.type = "0";
        p.infoType = "0";
        p.historyLine = "货源：" + text;
        return window->FindFeature<PublishController>()->Submission().PublishPosting(p);
    }
    std::string NewestOwnId() {
        const auto history = window->Database().ReadHistory();
        return history.empty() ? std::string() : history.front().infoId;
    }
};

}  // namespace

class SearchE2ETest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void steelNationwideFromTheDialogThenNewMatchesRollIn();

private:
    QTemporaryDir dir_;
    ServerProcess server_;
    std::string host_;
};

void SearchE2ETest::initTestCase() {
    QVERIFY(dir_.isValid());
    host_ = server_.Start(dir_.path());
    QVERIFY(!host_.empty());
}

void SearchE2ETest::cleanupTestCase() {
    QThreadPool::globalInstance()->waitForDone();
    server_.Stop();
}

void SearchE2ETest::steelNationwideFromTheDialogThenNewMatchesRollIn() {
    QStringList messages;
    NoticeBox::SetInterceptor([&](const QString& text) { messages << text; });
    SilentSound sound;
    NoLauncher launcher;

    Client demo, shanghai;
    QVERIFY(demo.Start(host_, "demo", "demo123", sound, launcher));
    QVERIFY(shanghai.Start(host_, "zhangwei", "zhang123", sound, launcher));
    MainWindow& w = *demo.window;
    QTRY_VERIFY_WITH_TIMEOUT(w.Engine().ListingIdle() && w.Table().HasText(0), 15000);

    // "搜索2", the advanced search: 全国 as it opens, 钢材 typed.
    qobject_cast<QPushButton*>(w.TopBarWidget(1006))->click();
    auto* dialog = w.findChild<RouteSearchDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->findChild<QComboBox*>("combo1097")->currentText(), QStringLiteral("全国"));
    // Typed as an input method hands it over (key events carry no Chinese).
    dialog->findChild<CompletionCombo*>("combo1121")->lineEdit()->insert(QStringLiteral("钢材"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("btn1050"), Qt::LeftButton);
    QTRY_VERIFY(!w.findChild<RouteSearchDialog*>());

    SearchResultsWindow* pane = w.FindFeature<SearchController>()->Pane();
    QVERIFY(pane->isVisible());
    QCOMPARE(pane->Title(), QStringLiteral("在[全国]中搜索即时信息[钢材]"));
    FeedTable& rows = pane->Table();
    QTRY_VERIFY_WITH_TIMEOUT(pane->Engine().Idle() && rows.HasText(0), 15000);
    const long total = CountIn(pane->CountText());
    QVERIFY(total > 0);
    QCOMPARE(pane->CountText(), QStringLiteral("共 %1 条匹配信息").arg(total));
    QCOMPARE(rows.RowCount(), static_cast<int>(total));
    // Every delivered match names 钢材, in its text (marked) or its contact line.
    int marked = 0;
    for (int r = 0; r < rows.RowCount() && rows.HasText(r); ++r) {
        const std::string content = rows.Cell(r, kColContent);
        QVERIFY2((content + rows.Cell(r, kColContact)).find("钢材") != std::string::npos, content.c_str());
        if (content.find("钢材") != std::string::npos) {
            QVERIFY(rows.Cell(r, kColDisplay).find("η钢材§") != std::string::npos);
            ++marked;
        }
    }
    QVERIFY(marked > 0);
    QTRY_VERIFY_WITH_TIMEOUT(pane->TimerActive(), 10000);

    // Another member publishes a match; the pane's next poll brings it in.
    const std::string text = "[上海021] 上海到济南 有钢材25吨 急求车";
    QVERIFY(shanghai.Publish(text));
    const std::string id = shanghai.NewestOwnId();
    QVERIFY(!id.empty());
    QTRY_COMPARE_WITH_TIMEOUT(rows.Cell(0, kColId), id, 20000);
    QCOMPARE(rows.Cell(0, kColPoster), std::to_string(shanghai.profile.memberId));
    QVERIFY(rows.Cell(0, kColDisplay).find("有η钢材§25吨") != std::string::npos);
    QTRY_COMPARE_WITH_TIMEOUT(CountIn(pane->CountText()), total + 1, 5000);

    // The member's own match stands at the top at once: polls leave it out.
    const std::string own = "[济南0531] 济南到广州 钢材18吨 求13米平板";
    QVERIFY(demo.Publish(own));
    const std::string ownId = demo.NewestOwnId();
    QVERIFY(!ownId.empty());
    QCOMPARE(rows.Cell(0, kColId), ownId);
    QVERIFY(rows.Cell(0, kColDisplay).find("η钢材§18吨") != std::string::npos);
    QCOMPARE(CountIn(pane->CountText()), total + 2);
    QCOMPARE(rows.Cell(1, kColId), id);
    QVERIFY(messages.isEmpty());
    NoticeBox::SetInterceptor({});
}

QTEST_MAIN(SearchE2ETest)
#include "SearchE2ETest.moc"
