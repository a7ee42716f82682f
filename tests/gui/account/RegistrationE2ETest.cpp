// A newcomer against a running tarvo-server, through the real windows: the
// login dialog's "注册会员" opens the registration form, the new member logs
// in with it, changes the password from the main window's "修改密码", and
// logs in again with the new password (the old one is refused).
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <deque>

#include "core/app/AppObject.h"
#include "core/net/Codecs.h"
#include "core/net/ServiceClient.h"
#include "core/prefs/SettingsKeys.h"
#include "core/store/LocalDatabase.h"
#include "gui/account/ChangePasswordDialog.h"
#include "gui/account/LoginDialog.h"
#include "gui/account/LoginFlow.h"
#include "gui/account/RegisterDialog.h"
#include "gui/feed/MainWindow.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/core/account/AccountFakes.h"
#include "tests/gui/ServerProcess.h"

using namespace tarvo;
using tarvo::testing::FakeLauncher;

#ifndef TARVO_SERVER_EXE
// The empty default makes initTestCase skip the whole suite, so a build that names no server
// binary still runs.
#define TARVO_SERVER_EXE ""
#endif

namespace {

// A sound sink whose Play does nothing, handed to the main window in the change-password step.
class SilentSound : public Sound {
public:
    void Play(const std::string&) override {}
};

// Looks a child up by its objectName. A missing name ends the run through qFatal with that name in
// the message, instead of handing back null for a later crash.
template <typename T>
T* Find(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// For a text the combo lacks, findText gives -1, and setCurrentIndex(-1) leaves nothing chosen, so
// a misspelt entry is not reported here.
void Choose(QComboBox* combo, const QString& text) { combo->setCurrentIndex(combo->findText(text)); }

}  // namespace

// Each test builds its own AppObject against one server started once in initTestCase. messages_
// gathers every notice text, so each step can assert exactly which notices appeared.
class RegistrationE2ETest : public QObject {
    Q_OBJECT
private:
    // Holds the server's data (passed to server_.Start) as well as the apps' settings and database
    // files, for the whole test case.
    QTemporaryDir dir_;
    ServerProcess server_;
    // The address Start returned; initTestCase rejects an empty one as a server that did not come
    // up.
    std::string host_;
    ServiceClient client_;
    QStringList messages_;

    // Points every service, data, web, home and update host slot at the single local server, so
    // any host the app selects reaches it.
    std::unique_ptr<AppObject> MakeApp() {
        Deployment d = Deployment::Defaults();
        d.serviceHosts.assign(Deployment::kServiceHostCount, host_);
        d.dataHosts.assign(Deployment::kDataHostCount, host_);
        d.webSiteHost = d.homeSiteHost = d.updateHost = host_;
        auto app = std::make_unique<AppObject>(client_, d, dir_.path().toStdString() + "/", "tarvo");
        // The network check always answers true, so host selection never takes the network-absent
        // path.
        app->SetNetworkCheck([] { return true; });
        return app;
    }

    // Runs the login loop, typing each (user, password) pair in turn; true
    // when a login succeeded.
    bool LogIn(AppObject& app, std::deque<std::pair<QString, QString>> attempts, UserProfile* profile) {
        FakeLauncher launcher;
        LoginFlow::Options o;
        o.launcher = &launcher;
        o.networkPresent = [] { return true; };
        o.autoUpdate = [](LoginDialog&) {};
        LoginFlow flow(app, nullptr, o);
        QTimer driver;
        // Each 10 ms tick acts only while the dialog is visible and not checking, and uses up one
        // pair per attempt. With {{user, old}, {user, new}}, one tick sends the old password; the
        // refused attempt leaves the dialog up, and a later tick sends the new one. Once attempts
        // is empty, ticks do nothing.
        connect(&driver, &QTimer::timeout, this, [&] {
            LoginDialog* d = flow.Dialog();
            if (!d || !d->isVisible() || d->IsChecking() || attempts.empty()) return;
            Find<QLineEdit>(d, "userNameEdit")->setText(attempts.front().first);
            Find<QLineEdit>(d, "passwordEdit")->setText(attempts.front().second);
            attempts.pop_front();
            Find<QPushButton>(d, "loginButton")->click();
        });
        driver.start(10);
        const bool ok = flow.Run();
        // profile may be null; the flow's profile is copied out only after a successful run.
        if (ok && profile) *profile = flow.Profile();
        return ok;
    }

private slots:
    void initTestCase() {
        if (QString(QStringLiteral(TARVO_SERVER_EXE)).isEmpty()) QSKIP("built without tarvo-server");
        QVERIFY(dir_.isValid());
        host_ = server_.Start(dir_.path(), {"--adv-sign", "0"});
        QVERIFY(!host_.empty());
        // Appends every notice text to messages_; it stays installed for all tests until
        // cleanupTestCase.
        NoticeBox::SetInterceptor([this](const QString& m) { messages_ << m; });
    }
    // The interceptor, whose lambda captures this, is removed first. Then the global pool's tasks
    // are awaited before the server stops.
    void cleanupTestCase() {
        NoticeBox::SetInterceptor({});
        QThreadPool::globalInstance()->waitForDone();
        server_.Stop();
    }

    void registerLogInChangePasswordLogInAgain() {
        auto app = MakeApp();
        QVERIFY(LocalDatabase::EnsureFile(app->DatabasePath()));
        // bounded(low, high) leaves out high, so the name is "newbie" plus 1000 to 9998, e.g.
        // newbie4321. The telephone is "7" and seven more digits, e.g. 73456789.
        const QString user = QStringLiteral("newbie%1").arg(QRandomGenerator::global()->bounded(1000, 9999));
        const QString number = QStringLiteral("7%1").arg(QRandomGenerator::global()->bounded(1000000, 9999999));
        const QString firstPassword = QStringLiteral("first123");
        const QString secondPassword = QStringLiteral("second456");

        // 1. "注册会员" from the login dialog; the form filled in and sent.
        FakeLauncher launcher;
        LoginFlow::Options o;
        o.launcher = &launcher;
        o.networkPresent = [] { return true; };
        o.autoUpdate = [](LoginDialog&) {};
        // The filling is queued with singleShot(0), so it runs from the event loop after the hook
        // returns. With &form as context it is dropped if the form is gone first. The values are
        // captured by copy.
        o.onRegisterDialog = [&](RegisterDialog& form) {
            QTimer::singleShot(0, &form, [&form, user, number, firstPassword] {
                Find<QLineEdit>(&form, "userNameEdit")->setText(user);
                Find<QLineEdit>(&form, "passwordEdit")->setText(firstPassword);
                Find<QLineEdit>(&form, "confirmEdit")->setText(firstPassword);
                Find<QLineEdit>(&form, "nameEdit")->setText(QStringLiteral("李新"));
                // Choices go by displayed text; the checks after the flow expect them back as
                // memberType 1 (compared as long) and ownCity equal to the chosen city.
                Choose(Find<QComboBox>(&form, "userTypeCombo"), QStringLiteral("货主会员"));
                Choose(Find<QComboBox>(&form, "provinceCombo"), QStringLiteral("山东省"));
                Choose(Find<QComboBox>(&form, "cityCombo"), QStringLiteral("济南"));
                Find<QLineEdit>(&form, "telephoneEdit")->setText(number);
                Find<QLineEdit>(&form, "companyEdit")->setText(QStringLiteral("济南新起点商贸有限公司"));
                Find<QLineEdit>(&form, "addressEdit")->setText(QStringLiteral("济南市历下区经十路100号"));
                Find<QLineEdit>(&form, "emailEdit")->setText(QStringLiteral("li@example.cn"));
                Find<QPushButton>(&form, "registerButton")->click();
            });
        };
        LoginFlow flow(*app, nullptr, o);
        // Register, then Registering while the form runs, then LogIn, then Done; ticks in
        // Registering or Done do nothing.
        enum class Step { Register, Registering, LogIn, Done } step = Step::Register;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            LoginDialog* d = flow.Dialog();
            if (!d || !d->isVisible() || d->IsChecking()) return;
            // step becomes Registering before the click because the click does not return until
            // the form has finished. Ticks firing meanwhile find the dialog visible and idle, and
            // would otherwise press register again.
            if (step == Step::Register) {
                step = Step::Registering;
                Find<QPushButton>(d, "registerButton")->click();  // runs the form to its end
                step = Step::LogIn;
            } else if (step == Step::LogIn) {
                // The new member's name and password are in the edits already.
                step = Step::Done;
                // step is already Done, so a failing QCOMPARE, which returns from the lambda,
                // leaves later ticks with nothing to do, and the login click can happen only once.
                QCOMPARE(Find<QLineEdit>(d, "userNameEdit")->text(), user);
                QCOMPARE(Find<QLineEdit>(d, "passwordEdit")->text(), firstPassword);
                Find<QPushButton>(d, "loginButton")->click();
            }
        });
        driver.start(10);
        QVERIFY(flow.Run());
        driver.stop();
        // Across the whole flow exactly one notice is expected, the registration success; the
        // login after it adds none.
        QCOMPARE(messages_, QStringList{QStringLiteral("恭喜您注册成功!\n\n请使用新的帐号和密码登录。")});
        UserProfile profile = flow.Profile();
        QVERIFY(!flow.IsGuest());
        QVERIFY(profile.memberId > 0);
        QCOMPARE(QString::fromStdString(profile.userName), user);
        QCOMPARE(profile.ownCity, std::string("济南"));
        QCOMPARE(profile.company, std::string("济南新起点商贸有限公司"));
        // The stored telephone carries a prefix ahead of the typed number, e.g. 73456789 comes
        // back as 0531-73456789.
        QCOMPARE(profile.telephone, ("0531-" + number).toStdString());
        QCOMPARE(profile.memberType, 1L);

        // 2. "修改密码" in the logged-in main window.
        messages_.clear();
        // messages_ was just cleared, so this step sees only its own notices.
        SilentSound sound;
        MainWindow::Options wo;
        // With runLogin false the window starts no login of its own; OnLoginSucceeded below gives
        // it the profile from step 1.
        wo.runLogin = false;
        wo.sound = &sound;
        wo.launcher = &launcher;
        wo.quit = [](int) {};
        {
            // The block ends the window's life before the stored password is read back from the
            // settings.
            MainWindow window(*app, wo);
            QVERIFY(window.Started());
            window.OnLoginSucceeded(profile, false);
            bool seen = false;
            // Queued before the trigger. seen is checked right after trigger returns, so the
            // callback must have run inside the event loop the action ran. It takes the dialog as
            // the active modal widget, or else a visible top-level one, fills the three edits and
            // confirms.
            QTimer::singleShot(0, this, [&] {
                auto* dialog = qobject_cast<ChangePasswordDialog*>(QApplication::activeModalWidget());
                if (!dialog) {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* c = qobject_cast<ChangePasswordDialog*>(w); c && c->isVisible()) dialog = c;
                }
                QVERIFY(dialog);
                seen = true;
                Find<QLineEdit>(dialog, "oldPasswordEdit")->setText(firstPassword);
                Find<QLineEdit>(dialog, "newPasswordEdit")->setText(secondPassword);
                Find<QLineEdit>(dialog, "confirmEdit")->setText(secondPassword);
                Find<QPushButton>(dialog, "confirmButton")->click();
            });
            window.CommandAction(7357)->trigger();
            QVERIFY(seen);
            QCOMPARE(messages_, QStringList{QStringLiteral("您的密码已成功修改,请牢记您的新密码!")});
            // The window's own profile now holds the new password in plain text.
            QCOMPARE(window.Profile().password, secondPassword.toStdString());
        }
        // The settings keep the password Base64-encoded, so the decoded value must equal the new
        // password.
        QCOMPARE(Base64DecodeText(app->Settings().Read(settings::kSectionUserInfo, settings::kKeyUserPassword)),
                 secondPassword.toStdString());

        // 3. The old password is refused, the new one lets the member in.
        messages_.clear();
        UserProfile again;
        // The old password goes first and must be refused with exactly one wrong-password notice.
        // The new one then logs in as the same member.
        QVERIFY(LogIn(*app, {{user, firstPassword}, {user, secondPassword}}, &again));
        QCOMPARE(messages_, QStringList{QStringLiteral("      密码错误!      ")});
        QCOMPARE(again.memberId, profile.memberId);
    }

    // Registers the name "demo", which the test expects the server to hold already; no user type
    // is chosen.
    void secondRegistrationOfTheSameNameIsRefused() {
        auto app = MakeApp();
        RegisterDialog::Services s;
        s.transport = &client_;
        s.clock = &SystemClock::Instance();
        // The host is picked lazily: the first call makes the app select a service host, and later
        // calls reuse it.
        s.serviceHost = [&app] {
            if (app->ServiceHost().empty()) app->SelectServiceHost();
            return app->ServiceHost();
        };
        RegisterDialog form(s);
        Find<QLineEdit>(&form, "userNameEdit")->setText(QStringLiteral("demo"));
        Find<QLineEdit>(&form, "passwordEdit")->setText(QStringLiteral("another1"));
        Find<QLineEdit>(&form, "confirmEdit")->setText(QStringLiteral("another1"));
        Find<QLineEdit>(&form, "nameEdit")->setText(QStringLiteral("重名"));
        Choose(Find<QComboBox>(&form, "provinceCombo"), QStringLiteral("北京"));
        Choose(Find<QComboBox>(&form, "cityCombo"), QStringLiteral("北京"));
        Find<QLineEdit>(&form, "telephoneEdit")->setText(QStringLiteral("66661234"));
        Find<QLineEdit>(&form, "companyEdit")->setText(QStringLiteral("重名公司"));
        Find<QLineEdit>(&form, "addressEdit")->setText(QStringLiteral("北京"));
        messages_.clear();
        // The form is shown before the click, so the final visibility check shows that a refused
        // form stays open.
        form.show();
        Find<QPushButton>(&form, "registerButton")->click();
        QCOMPARE(messages_, QStringList{QStringLiteral("此帐号已被注册,请重新选择帐号注册!")});
        QVERIFY(form.isVisible());
    }
};

QTEST_MAIN(RegistrationE2ETest)
#include "RegistrationE2ETest.moc"
