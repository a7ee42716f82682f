// The login loop against the real application object and a scripted
// service: failures bring the dialog back with their message, Cancel ends
// the loop, the guest entry sends no request, and the automatic update runs
// inside the sequence.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "core/app/AppObject.h"
#include "gui/account/LoginDialog.h"
#include "gui/account/LoginFlow.h"
#include "core/account/UpdateSignature.h"
#include "gui/account/UpdateDialog.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/core/account/AccountFakes.h"

using namespace tarvo;
using tarvo::testing::FakeClock;
using tarvo::testing::FakeLauncher;
using tarvo::testing::FakeTransport;
using tarvo::testing::StatusReply;

namespace {

// Builds a successful login reply: "OK" followed by UserProfile::kFieldCount fields, each preceded
// by the five-@ separator. A field holds "v<n>" unless overridden, so the string starts
// "OK@@@@@321@@@@@v2@@@@@v3@@@@@v4@@@@@…". Field 1 is the member id checked as 321, and field 14
// is the city that the profile later holds without its last character.
std::string MemberRecord() {
    std::string r = "OK";
    for (int n = 1; n <= UserProfile::kFieldCount; ++n) {
        std::string v = "v" + std::to_string(n);
        if (n == 1) v = "321";
        if (n == 5) v = "0755-5550-0100";
        if (n == 7) v = "1";
        if (n == 14) v = "重庆市";
        r += "@@@@@" + v;
    }
    return r;
}

}  // namespace

// Runs LoginFlow against a real AppObject whose transport, launcher and clock are fakes, and
// answers each showing of the modal dialog from a queue of scripted actions.
class LoginFlowTest : public QObject {
    Q_OBJECT
private:
    // Recreated in init, so the settings and downloaded files of each test land in an empty
    // directory whose path is given to AppObject.
    std::unique_ptr<QTemporaryDir> dir_;
    // Scripted replies per path, with every request and download call recorded; init resets it by
    // assignment, so the member stays the same object.
    FakeTransport transport_;
    // The service's update-signing key; the client holds its public half.
    UpdateKeyPair keys_ = GenerateUpdateKeyPair();

    // A signed program (for `version`) and updater where the service serves them.
    void ServeSignedUpdate(const std::string& programUrl, const std::string& version, const std::string& updaterUrl) {
        // Each signature signs a statement of role, version and content, so the program is bound
        // to `version` and the updater to an empty version.
        const std::string program = "new program", updater = "#!/bin/sh\nexit 0\n";
        transport_.files[programUrl] = program;
        // A signature is served at its file's URL plus ".sig", made with the secret half of keys_.
        // init sets the public half as updatePublicKey, so these files verify.
        transport_.files[programUrl + ".sig"] =
            SignUpdateStatement(UpdateStatement(UpdateFileRole::kProgram, version, program), keys_.secretKey);
        transport_.files[updaterUrl] = updater;
        transport_.files[updaterUrl + ".sig"] =
            SignUpdateStatement(UpdateStatement(UpdateFileRole::kUpdater, "", updater), keys_.secretKey);
    }
    // Records the programs it is asked to run; automaticUpdateDownloadsAndEndsTheClient checks the
    // single updater start.
    FakeLauncher launcher_;
    // Records requested pauses instead of sleeping; networkFailureAfterFourAttempts checks them.
    FakeClock clock_;
    std::unique_ptr<AppObject> app_;
    // Every NoticeBox text, collected by the interceptor set in init, so no box blocks the test.
    QStringList messages_;
    // One action per showing of the dialog.
    std::deque<std::function<void(LoginDialog&)>> actions_;
    // Counts endClient calls. The callback returns, so the flow continues after it where a real
    // client would end.
    int endClientCalls_ = 0;

    LoginFlow::Options Options() {
        LoginFlow::Options o;
        o.launcher = &launcher_;
        o.clock = &clock_;
        // Runs the job inline, so a login request finishes inside the click that started it.
        o.runAsync = [](std::function<void()> job) { job(); };
        o.networkPresent = [] { return false; };
        o.endClient = [this] { ++endClientCalls_; };
        o.retryPauseMs = 1;
        return o;
    }

    // Drives the modal dialog: whenever it is up and idle, the next action.
    bool RunFlow(LoginFlow& flow) {
        // flow.Run() blocks in the dialog's modal loop, so this timer, firing every 5 ms inside
        // that loop, is what feeds the actions.
        QTimer driver;
        driver.setInterval(5);
        connect(&driver, &QTimer::timeout, this, [&] {
            LoginDialog* d = flow.Dialog();
            // Waits while the dialog is missing, hidden or checking, so an action only reaches a
            // showing that is idle. Each test must queue enough actions to end the loop, because
            // nothing else closes the dialog.
            if (!d || !d->isVisible() || d->IsChecking() || actions_.empty()) return;
            // Taken off the queue before it runs, so each action serves exactly one showing.
            auto action = std::move(actions_.front());
            actions_.pop_front();
            action(*d);
        });
        driver.start();
        // The tests expect true after a login or guest entry and false after Cancel.
        return flow.Run();
    }

    // Finds the controls by object name, so these names must match the ones LoginDialog gives its
    // widgets.
    static void Login(LoginDialog& d, const QString& user, const QString& password) {
        d.findChild<QLineEdit*>(QStringLiteral("userNameEdit"))->setText(user);
        d.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
        d.findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
    }

    // Counts only login requests. The info upload, update check and notice requests share the
    // transport and are left out.
    int LoginRequests() const {
        int n = 0;
        for (const auto& r : transport_.requests) n += r.path.find("client_login.asp") != std::string::npos;
        return n;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        transport_ = FakeTransport();
        launcher_ = FakeLauncher();
        clock_ = FakeClock();
        messages_.clear();
        actions_.clear();
        endClientCalls_ = 0;
        // All five service hosts are one local address, so whichever host the flow selects,
        // ServiceHost() is that address.
        Deployment dep = Deployment::Defaults();
        dep.serviceHosts = {"127.0.0.1:18080", "127.0.0.1:18080", "127.0.0.1:18080", "127.0.0.1:18080",
                            "127.0.0.1:18080"};
        dep.webSiteHost = "127.0.0.1:18080";
        dep.updateHost = "127.0.0.1:18080";
        dep.updatePublicKey = keys_.publicKey;
        app_ = std::make_unique<AppObject>(transport_, dep, dir_->path().toStdString(), "tarvo");
        app_->SetNetworkCheck([] { return true; });
        // Every test gets an answer for info_upload requests, so only login and update replies
        // need scripting per test.
        transport_.Script("/vendra/client/info_upload.asp", {StatusReply("TestOK")});
        NoticeBox::SetInterceptor([this](const QString& m) { messages_ << m; });
    }
    // Clears the interceptor so no NoticeBox text is added to this object after the test.
    void cleanup() { NoticeBox::SetInterceptor({}); }

    void failureShowsItsMessageAndTheDialogAgainWithTheEntries() {
        // The first login gets PassError and the second gets the member record, so the dialog must
        // come back exactly once.
        transport_.Script("/vendra/client/client_login.asp",
                          {StatusReply("PassError"), StatusReply(MemberRecord())});
        QString userSecondTime;
        actions_.push_back([](LoginDialog& d) { Login(d, QStringLiteral("王五"), QStringLiteral("bad")); });
        // The second showing must still hold the user name typed in the first; it is read back and
        // sent again with the good password.
        actions_.push_back([&](LoginDialog& d) {
            userSecondTime = d.findChild<QLineEdit*>(QStringLiteral("userNameEdit"))->text();
            QCOMPARE(d.windowTitle(), QStringLiteral("Tarvo用户登录"));
            Login(d, userSecondTime, QStringLiteral("good"));
        });
        // A shown parent window; after the login it must be hidden.
        QWidget window;
        window.show();
        bool called = false;
        LoginFlow::Options o = Options();
        o.onSuccess = [&](const UserProfile& p, bool guest) {
            called = true;
            QCOMPARE(p.memberId, 321L);
            QVERIFY(!guest);
        };
        LoginFlow flow(*app_, &window, o);
        QVERIFY(RunFlow(flow));
        QVERIFY(called);
        QVERIFY(!window.isVisible());
        // Only the PassError reply produced a message. The successful login shows none.
        QCOMPARE(messages_, QStringList{QStringLiteral("      密码错误!      ")});
        QCOMPARE(userSecondTime, QStringLiteral("王五"));
        QCOMPARE(LoginRequests(), 2);
        QVERIFY(!flow.IsGuest());
        QCOMPARE(flow.Profile().userName, std::string("王五"));
        QCOMPARE(flow.Profile().password, std::string("good"));
        // Field 14 of MemberRecord minus its last character.
        QCOMPARE(flow.Profile().ownCity, std::string("重庆"));
        QCOMPARE(app_->ServiceHost(), std::string("127.0.0.1:18080"));
        // Login request to the selected service host, then the web-site notice.
        QCOMPARE(transport_.requests.back().path, std::string("/client/softlogoin.php?userid=%CD%F5%CE%E5&upass=good"));
    }

    void networkFailureAfterFourAttempts() {
        // Every login attempt gets "Error". The flow makes four attempts with a 10 ms pause
        // between them, shows one network message, and brings the dialog back for Cancel.
        transport_.Script("/vendra/client/client_login.asp", {StatusReply("Error")});
        actions_.push_back([](LoginDialog& d) { Login(d, QStringLiteral("demo"), QStringLiteral("pw")); });
        actions_.push_back([](LoginDialog& d) { d.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click(); });
        LoginFlow flow(*app_, nullptr, Options());
        QVERIFY(!RunFlow(flow));  // Cancel after a failed login still ends the loop
        QCOMPARE(LoginRequests(), 4);
        QCOMPARE(clock_.sleeps, (std::vector<std::int64_t>{10, 10, 10}));
        QCOMPARE(messages_, QStringList{QStringLiteral("     登录失败,请检查网络是否连接正常!     ")});
    }

    void guestEntrySendsNoLoginAndWritesNothing() {
        // Guest entry gets a profile with the default province and city and permission 0, without
        // a login request.
        actions_.push_back([](LoginDialog& d) { d.findChild<QPushButton*>(QStringLiteral("guestButton"))->click(); });
        LoginFlow flow(*app_, nullptr, Options());
        QVERIFY(RunFlow(flow));
        QVERIFY(flow.IsGuest());
        QCOMPARE(flow.Profile().ownCity, std::string("北京"));
        QCOMPARE(flow.Profile().ownProvince, std::string("北京"));
        QCOMPARE(flow.Profile().publishPermission, 0L);
        QCOMPARE(LoginRequests(), 0);
        // The "absent" default is returned, which shows that no user name was written to settings.
        QCOMPARE(app_->Settings().Read("UserInfo", "usernametarvocom", "absent"), std::string("absent"));
        QVERIFY(messages_.isEmpty());
    }

    void automaticUpdateDownloadsAndEndsTheClient() {
        transport_.Script("/vendra/client/UpdateVersion.asp?action=Auto",
                          {StatusReply("v#1.50.0.0#http://127.0.0.1:18080/files/tarvo.CRS#")});
        transport_.Script("/vendra/client/client_login.asp", {StatusReply(MemberRecord())});
        ServeSignedUpdate("http://127.0.0.1:18080/files/tarvo.CRS", "1.50.0.0",
                          "http://127.0.0.1:18080/vendra/software/Update.exe");
        QStringList titles;
        actions_.push_back([&](LoginDialog& d) {
            // Connected before the click, because both update titles are set while that click is
            // being handled.
            connect(&d, &QWidget::windowTitleChanged, this, [&](const QString& t) { titles << t; });
            Login(d, QStringLiteral("demo"), QStringLiteral("pw"));
        });
        LoginFlow flow(*app_, nullptr, Options());
        QVERIFY(RunFlow(flow));  // the test's endClient returns, so the login goes on
        QCOMPARE(endClientCalls_, 1);
        QVERIFY(titles.contains(QStringLiteral("正在升级,请稍候...")));
        QVERIFY(titles.contains(QStringLiteral("升级成功,正在加载!")));
        // Each file and its signature, under temporary names until verified.
        QCOMPARE(transport_.downloadCalls.size(), size_t(4));
        QCOMPARE(transport_.downloadCalls[0].file, dir_->filePath(QStringLiteral("tarvo.CRS.part")).toStdString());
        QCOMPARE(transport_.downloadCalls[2].url, std::string("http://127.0.0.1:18080/vendra/software/Update.exe"));
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("tarvo.CRS"))));
        QCOMPARE(launcher_.runs.size(), size_t(1));
        // The updater is started from the app directory under the name "UpDate.exe".
        QCOMPARE(launcher_.runs[0].first, dir_->filePath(QStringLiteral("UpDate.exe")).toStdString());
    }

    void manualUpdateMessages() {
        transport_.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#1.42.3.3#http://x/t.CRS#")});
        // RunManual goes past the flow that would pick a host, so the test sets one.
        app_->SetServiceHost("127.0.0.1:18080");
        QCOMPARE(UpdateDialog::RunManual(*app_, nullptr, launcher_, [this] { ++endClientCalls_; }),
                 UpdateCheck::Outcome::UpToDate);
        QCOMPARE(messages_, QStringList{QStringLiteral("您所使用的已经是最新版本，不需要更新！")});

        messages_.clear();
        transport_.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#1.43#http://x/t.CRS#")});
        ServeSignedUpdate("http://x/t.CRS", "1.43", "http://127.0.0.1:18080/vendra/software/Update.exe");
        // Download results in call order: 0 succeeds and -1 fails. The third call, the updater by
        // the order seen in the automatic test, fails, so RunManual returns DownloadFailed after
        // the new-version prompt, with no program under its final name and no endClient call.
        transport_.ScriptDownloads({0, 0, -1});
        QCOMPARE(UpdateDialog::RunManual(*app_, nullptr, launcher_, [this] { ++endClientCalls_; }),
                 UpdateCheck::Outcome::DownloadFailed);
        QCOMPARE(messages_, QStringList{QStringLiteral("程序检测到新版本,点击＂确定＂进行升级")});
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("tarvo.CRS"))));
        QCOMPARE(endClientCalls_, 0);
    }
};

QTEST_MAIN(LoginFlowTest)
#include "LoginFlowTest.moc"
