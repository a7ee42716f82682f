// Login and update against a running tarvo-server: the status words and the
// member record as the service really sends them, and a new version fetched
// over HTTP into the program directory.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <deque>
#include <functional>

#include "core/account/UpdateSignature.h"
#include "core/app/AppObject.h"
#include "core/net/ServiceClient.h"
#include "gui/account/LoginDialog.h"
#include "gui/account/LoginFlow.h"
#include "gui/account/UpdateDialog.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/core/account/AccountFakes.h"
#include "tests/gui/ServerProcess.h"

using namespace tarvo;
using tarvo::testing::FakeLauncher;

#ifndef TARVO_SERVER_EXE
// An empty path makes initTestCase skip the whole case, so the tests still build without the
// server.
#define TARVO_SERVER_EXE ""
#endif

class AccountE2ETest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    ServerProcess server_;
    std::string host_;
    QString program_;
    // Outlives every worker a login or a dialog starts (the web-site notice,
    // the advertisement), as the application's client does.
    ServiceClient client_;

    // The service signs the update files with this key pair's secret key;
    // the clients hold its public key.
    UpdateKeyPair keys_ = GenerateUpdateKeyPair();

    // Every service, data, web, home and update host is the single test server. An empty publicKey
    // selects this case's key pair, whose secret key signs the server's update files.
    std::unique_ptr<AppObject> MakeApp(const QString& home, const std::string& publicKey = {}) {
        Deployment d = Deployment::Defaults();
        d.serviceHosts.assign(Deployment::kServiceHostCount, host_);
        d.dataHosts.assign(Deployment::kDataHostCount, host_);
        d.webSiteHost = d.homeSiteHost = d.updateHost = host_;
        d.updatePublicKey = publicKey.empty() ? keys_.publicKey : publicKey;
        auto app = std::make_unique<AppObject>(client_, d, home.toStdString() + "/", "tarvo");
        app->SetNetworkCheck([] { return true; });
        return app;
    }

private slots:
    // Writes a 200000-byte dummy program and the secret key into the shared directory, then starts
    // the server so it offers that program signed with that key. The update tests check the
    // installed copy against exactly that size.
    void initTestCase() {
        if (QString(QStringLiteral(TARVO_SERVER_EXE)).isEmpty()) QSKIP("built without tarvo-server");
        QVERIFY(dir_.isValid());
        program_ = dir_.filePath(QStringLiteral("tarvo-next"));
        QFile p(program_);
        QVERIFY(p.open(QIODevice::WriteOnly));
        p.write(QByteArray(200000, 'x'));
        p.close();
        const QString key = dir_.filePath(QStringLiteral("update.key"));
        QFile k(key);
        QVERIFY(k.open(QIODevice::WriteOnly));
        k.write(QByteArray::fromStdString(keys_.secretKey + "\n"));
        k.close();
        host_ = server_.Start(dir_.path(), {"--adv-sign", "0", "--client-version", "1.43.0.0", "--client-program",
                                            program_, "--update-key", key});
        QVERIFY(!host_.empty());
    }

    // Drains the pool after every test, so workers a login or dialog started (notice,
    // advertisement) cannot run into the next test.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    void cleanupTestCase() {
        NoticeBox::SetInterceptor({});
        QThreadPool::globalInstance()->waitForDone();
        server_.Stop();
    }

    // Four credential pairs are typed one at a time by a 10 ms timer. The first three are refused
    // with one notice each, in order, and the fourth succeeds, so Run() returns true with the demo
    // member's record.
    void statusWordsThenALogin() {
        QTemporaryDir home;
        auto app = MakeApp(home.path());
        QStringList messages;
        NoticeBox::SetInterceptor([&](const QString& m) { messages << m; });

        const std::pair<QString, QString> attempts[] = {
            {QStringLiteral("demo"), QStringLiteral("wrong")},
            {QStringLiteral("pending"), QStringLiteral("pending1")},
            {QStringLiteral("nobody"), QStringLiteral("x")},
            {QStringLiteral("demo"), QStringLiteral("demo123")},
        };
        std::deque<std::pair<QString, QString>> todo(std::begin(attempts), std::end(attempts));
        FakeLauncher launcher;
        LoginFlow::Options o;
        o.launcher = &launcher;
        o.networkPresent = [] { return true; };
        o.autoUpdate = [](LoginDialog&) {};  // the update has its own test below
        LoginFlow flow(*app, nullptr, o);
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            LoginDialog* d = flow.Dialog();
            // Typing waits until the dialog is up, visible and no longer checking, so each attempt
            // starts only after the previous one has finished and its notice has been recorded.
            if (!d || !d->isVisible() || d->IsChecking() || todo.empty()) return;
            d->findChild<QLineEdit*>(QStringLiteral("userNameEdit"))->setText(todo.front().first);
            d->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(todo.front().second);
            todo.pop_front();
            d->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
        });
        driver.start(10);
        QVERIFY(flow.Run());
        QCOMPARE(messages, (QStringList{
                               QStringLiteral("      密码错误!      "),
                               QStringLiteral("对不起，该登录帐号并不存在或者您的帐号还没开通，请先注册后重新登录！"),
                               QStringLiteral("      用户名错误或者此用户名不存在!      "),
                           }));
        // The profile is filled from the member record the server really sends, including the
        // company and a publishing permission of 1.
        const UserProfile& p = flow.Profile();
        QVERIFY(p.memberId > 0);
        QCOMPARE(p.ownCity, std::string("济南"));
        QCOMPARE(p.company, std::string("济南通达物流有限公司"));
        QVERIFY(!p.telephone.empty());
        QCOMPARE(p.publishPermission, 1L);
        QVERIFY(!flow.IsGuest());
        // A successful login leaves the AppObject on the server's host.
        QCOMPARE(app->ServiceHost(), host_);
    }

    // The automatic update runs without a window: two title changes, the end callback once, the
    // program written as tarvo.CRS at the dummy's 200000 bytes, and an executable shell-script
    // updater launched exactly once from the home directory.
    void automaticUpdateFetchesProgramAndUpdater() {
        QTemporaryDir home;
        auto app = MakeApp(home.path());
        QVERIFY(app->SelectServiceHost());
        FakeLauncher launcher;
        QStringList titles;
        int ends = 0;
        const auto outcome = UpdateDialog::RunAutomatic(
            *app, nullptr, launcher, [&](const QString& t) { titles << t; }, [&] { ++ends; });
        QCOMPARE(outcome, UpdateCheck::Outcome::Restarting);
        QCOMPARE(titles, (QStringList{QStringLiteral("正在升级,请稍候..."), QStringLiteral("升级成功,正在加载!")}));
        QCOMPARE(ends, 1);
        QCOMPARE(QFileInfo(home.filePath(QStringLiteral("tarvo.CRS"))).size(), qint64(200000));
        QFile updater(home.filePath(QStringLiteral("UpDate.exe")));
        QVERIFY(updater.open(QIODevice::ReadOnly));
        QVERIFY(updater.readLine().startsWith("#!/bin/sh"));
        QVERIFY(QFileInfo(updater).isExecutable());
        QCOMPARE(launcher.runs.size(), size_t(1));
        QCOMPARE(launcher.runs[0].first, home.filePath(QStringLiteral("UpDate.exe")).toStdString());
    }

    // A client holding another key (the files were signed by someone else,
    // as far as it can tell) installs nothing, starts nothing, says so, and
    // the program directory is as it was.
    void wronglySignedUpdateRefused() {
        // A freshly generated key pair's public key does not match the key the server signed with,
        // so the signature check fails.
        QTemporaryDir home;
        auto app = MakeApp(home.path(), GenerateUpdateKeyPair().publicKey);
        QVERIFY(app->SelectServiceHost());
        QStringList messages;
        NoticeBox::SetInterceptor([&](const QString& m) { messages << m; });
        FakeLauncher launcher;
        int ends = 0;
        QStringList titles;
        // The file list is taken before the update so the test can show that nothing was added,
        // removed or renamed.
        const QStringList before = QDir(home.path()).entryList(QDir::Files);
        const auto outcome = UpdateDialog::RunAutomatic(
            *app, nullptr, launcher, [&](const QString& t) { titles << t; }, [&] { ++ends; });
        QCOMPARE(outcome, UpdateCheck::Outcome::BadSignature);
        QCOMPARE(messages, QStringList{QString::fromUtf8(UpdateCheck::kMsgBadSignature)});
        // The end callback never runs on a bad signature, and no title is asserted.
        QCOMPARE(ends, 0);
        QVERIFY(launcher.runs.empty());
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), before);
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("tarvo.CRS"))));
    }

    // The manual update shows two notices, the offer and then the success, runs the end callback
    // once and installs tarvo.CRS.
    void manualUpdateOfferedDownloadedAndRestarted() {
        QTemporaryDir home;
        auto app = MakeApp(home.path());
        QVERIFY(app->SelectServiceHost());
        QStringList messages;
        NoticeBox::SetInterceptor([&](const QString& m) { messages << m; });
        FakeLauncher launcher;
        int ends = 0;
        QCOMPARE(UpdateDialog::RunManual(*app, nullptr, launcher, [&] { ++ends; }), UpdateCheck::Outcome::Restarting);
        QCOMPARE(messages, (QStringList{QStringLiteral("程序检测到新版本,点击＂确定＂进行升级"),
                                       QStringLiteral("升级成功,需要重新加载!")}));
        QCOMPARE(ends, 1);
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("tarvo.CRS"))));
    }
};

QTEST_MAIN(AccountE2ETest)
#include "AccountE2ETest.moc"
