// The main window with its real service client, worker threads and
// dispatcher against a tarvo-server process with demo data: the feed after a
// login, a posting of another member rolling in at the top, a city chosen in
// the tree, the contacts toggle on delivered rows and
// the exit path.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtTest>

#include "tests/gui/ServerProcess.h"
#include <memory>
#include <string>
#include <vector>

#include "core/account/LoginService.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/ServiceClient.h"
#include "core/store/LocalDatabase.h"
#include "gui/feed/MainWindow.h"
#include "gui/widgets/NoticeBox.h"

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

// The number in "共 N 条信息".
long CountIn(const QString& label) {
    QString digits;
    for (QChar c : label) {
        if (c.isDigit()) digits += c;
    }
    return digits.toLong();
}

}  // namespace

class MainWindowE2ETest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void feedFollowsLoginAndTree();

private:
    QTemporaryDir dir_;
    ServerProcess server_;
    std::string host_;
};

void MainWindowE2ETest::initTestCase() {
    QVERIFY(dir_.isValid());
    host_ = server_.Start(dir_.path(), {"--adv-sign", "1|0"});
    QVERIFY(!host_.empty());
}

void MainWindowE2ETest::cleanupTestCase() {
    QThreadPool::globalInstance()->waitForDone();
    server_.Stop();
}

void MainWindowE2ETest::feedFollowsLoginAndTree() {
    QStringList messages;
    NoticeBox::SetInterceptor([&](const QString& text) { messages << text; });

    ServiceClient client;
    Deployment d = Deployment::Defaults();
    d.serviceHosts.assign(Deployment::kServiceHostCount, host_);
    d.dataHosts.assign(Deployment::kDataHostCount, host_);
    d.webSiteHost = d.homeSiteHost = d.updateHost = host_;
    AppObject app(client, d, dir_.path().toStdString() + "/");
    app.SetNetworkCheck([] { return true; });
    QVERIFY(app.SelectServiceHost());
    QVERIFY(LocalDatabase::EnsureFile(app.DatabasePath()));

    UserProfile profile;
    profile.userName = "demo";
    profile.password = "demo123";
    LoginService login(client, SystemClock::Instance(), [&] { return app.ServiceHost(); },
                       [&] { return app.WebSiteHost(); });
    const auto result = login.Login(profile);
    QVERIFY2(result.ok(), result.message.c_str());

    SilentSound sound;
    NoLauncher launcher;
    std::vector<int> quits;
    MainWindow::Options o;
    o.runLogin = false;
    o.sound = &sound;
    o.launcher = &launcher;
    o.quit = [&](int code) { quits.push_back(code); };
    {
        MainWindow window(app, o);
        QVERIFY(window.Started());
        window.OnLoginSucceeded(profile, false);
        auto* count = window.findChild<QLabel*>("lbl1025");
        auto* caption = window.findChild<QLabel*>("lbl1024");

        // The home city's arrival listing fills the first rows.
        QTRY_VERIFY_WITH_TIMEOUT(window.Table().HasText(0), 15000);
        QVERIFY(CountIn(count->text()) > 0);
        QCOMPARE(window.Table().RowCount(), int(CountIn(count->text())));
        QCOMPARE(caption->text(), QStringLiteral("◆ 济南(0531)"));

        // Another member publishes a load for 济南; the next new-page poll
        // brings it in at the top and the count grows by one.
        // He logs in on a client of his own: the demo member's client
        // keeps the demo member's session.
        ServiceClient otherClient;
        LoginService otherLogin(
            otherClient, SystemClock::Instance(), [&] { return app.ServiceHost(); }, [&] { return app.WebSiteHost(); },
            [](std::function<void()> job) { job(); });  // the notice done before the client goes
        UserProfile other;
        other.userName = "zhangwei";
        other.password = "zhang123";
        QVERIFY(otherLogin.Login(other).ok());
        const long before = CountIn(count->text());
        const std::string text = "上海到济南 有机械设备12吨 求9.6米高栏车 明天装货";
        const std::string added = StatusReplyText(otherClient.Get(
            app.ServiceHost(),
            FormatPath(endpoints::kAddInfo, UrlEncodeText("上海").c_str(), "0", "0", UrlEncodeText(text).c_str(),
                       UrlEncodeText("021-55501234").c_str(), std::to_string(other.memberId).c_str(),
                       UrlEncodeText(other.company).c_str(), UrlEncodeText("上海").c_str(), "", "",
                       "zhangwei", 1, 1, "")));
        QCOMPARE(added, std::string("AddOK"));
        QTRY_VERIFY_WITH_TIMEOUT(window.Table().Cell(0, kColDisplay).find(text) != std::string::npos, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(CountIn(count->text()), before + 1, 5000);
        QCOMPARE(window.Table().Cell(0, kColKindText), std::string("货源"));

        // A city of another province replaces the listing.
        auto* tree = window.findChild<QTreeWidget*>("tree1015");
        QTreeWidgetItem* hubei = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == QStringLiteral("湖北")) hubei = tree->topLevelItem(i);
        }
        QVERIFY(hubei && hubei->childCount() > 0);
        QTreeWidgetItem* wuhan = hubei->child(0);
        QCOMPARE(wuhan->text(0), QStringLiteral("武汉"));
        hubei->setExpanded(true);
        tree->scrollToItem(wuhan);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(wuhan).center());
        QCOMPARE(window.SiteList(), std::vector<std::string>{"武汉"});
        QTRY_COMPARE_WITH_TIMEOUT(caption->text(), QStringLiteral("◆ 武汉(027)"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(window.Engine().ListingIdle() && window.Table().HasText(0), 15000);
        QCOMPARE(window.Table().RowCount(), int(CountIn(count->text())));

        // Hiding contacts takes the contact line out of the rows in view.
        const std::string contact = window.Table().Cell(0, kColContact);
        QVERIFY(!contact.empty());
        QVERIFY(window.Table().Cell(0, kColDisplay).find(contact) != std::string::npos);
        window.findChild<QPushButton*>("btn1004")->click();
        QVERIFY(window.Table().Cell(0, kColDisplay).find(contact) == std::string::npos);

        window.ExitProgram();
        QCOMPARE(quits, std::vector<int>{0});
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    NoticeBox::SetInterceptor({});
}

QTEST_MAIN(MainWindowE2ETest)
#include "MainWindowE2ETest.moc"
