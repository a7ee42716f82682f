// The login dialog offscreen: its controls, the remembered-login check boxes,
// the countdown, the keys and the titles of the login sequence.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "core/prefs/ProfileFile.h"
#include "gui/account/LoginDialog.h"
#include "gui/widgets/HtmlPane.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/core/account/AccountFakes.h"

using namespace tarvo;
using tarvo::testing::FakeLauncher;
using tarvo::testing::FakeTransport;

// Every dialog gets fake settings, transport and launcher, plus counters that show which steps of
// the login sequence were reached.
class LoginDialogTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ProfileFile> settings_;
    FakeTransport transport_;
    FakeLauncher launcher_;
    UserProfile profile_;
    QStringList messages_;
    QStringList titles_;
    // Incremented on every host selection, whether it passes or fails.
    int selectCalls_ = 0;
    int selectFailures_ = 0;  // rounds that fail before one passes
    int updateCalls_ = 0;
    // Off by default, so a dialog makes no advertisement request unless a test switches it on.
    bool networkPresent_ = false;

    // Host selection fails until its call count passes selectFailures_: with 2, calls one and two
    // fail and call three passes. runAsync runs each job inline and retryPauseMs is 5, so the
    // rounds finish quickly. autoUpdate records the window title it sees when called.
    LoginDialog::Services Services() {
        LoginDialog::Services s;
        s.settings = settings_.get();
        s.transport = &transport_;
        s.launcher = &launcher_;
        s.selectServiceHost = [this] { return ++selectCalls_ > selectFailures_; };
        s.networkPresent = [this] { return networkPresent_; };
        s.webSiteHost = [] { return std::string("www.example"); };
        s.autoUpdate = [this](LoginDialog& d) {
            ++updateCalls_;
            titles_ << QStringLiteral("update saw:") + d.windowTitle();
        };
        s.runAsync = [](std::function<void()> job) { job(); };
        s.retryPauseMs = 5;
        return s;
    }
    // The title spy is connected after construction, so titles the constructor sets are not
    // recorded; titles_ holds only changes made later.
    std::unique_ptr<LoginDialog> Make() {
        auto d = std::make_unique<LoginDialog>(Services(), profile_);
        connect(d.get(), &QWidget::windowTitleChanged, this, [this](const QString& t) { titles_ << t; });
        return d;
    }
    // A missing control aborts the run with its name, instead of a null dereference inside a test.
    template <typename T>
    static T* Find(QWidget* d, const char* name) {
        T* w = d->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("control %s missing", name);
        return w;
    }

private slots:
    // Fresh settings file, fakes and counters before each test, with notices captured into
    // messages_.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<ProfileFile>(dir_->filePath(QStringLiteral("Cfg.dat")).toStdString());
        transport_ = FakeTransport();
        launcher_ = FakeLauncher();
        profile_ = UserProfile();
        messages_.clear();
        titles_.clear();
        selectCalls_ = selectFailures_ = updateCalls_ = 0;
        networkPresent_ = false;
        NoticeBox::SetInterceptor([this](const QString& m) { messages_ << m; });
    }
    void cleanup() { NoticeBox::SetInterceptor({}); }

    // With no remembered flags and no network: the advertisement pane is hidden, the banner shows,
    // no countdown runs and nothing is requested.
    void controlsAndTitle() {
        auto d = Make();
        QCOMPARE(d->windowTitle(), QStringLiteral("Tarvo用户登录"));
        QCOMPARE(Find<QPushButton>(d.get(), "loginButton")->text(), QStringLiteral("登 录"));
        QCOMPARE(Find<QPushButton>(d.get(), "cancelButton")->text(), QStringLiteral("取 消"));
        QCOMPARE(Find<QPushButton>(d.get(), "guestButton")->text(), QStringLiteral("无帐户体验"));
        QCOMPARE(Find<QPushButton>(d.get(), "payButton")->text(), QStringLiteral("在线交费"));
        QCOMPARE(Find<QCheckBox>(d.get(), "rememberCheck")->text(), QStringLiteral("记住密码"));
        QCOMPARE(Find<QCheckBox>(d.get(), "autoLoginCheck")->text(), QStringLiteral("自动登录"));
        QCOMPARE(Find<QLineEdit>(d.get(), "passwordEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(Find<QLabel>(d.get(), "userNameLabel")->text(), QStringLiteral("用户名:"));
        QCOMPARE(Find<QLabel>(d.get(), "passwordLabel")->text(), QStringLiteral("密　码:"));
        QCOMPARE(Find<QPushButton>(d.get(), "registerButton")->text(), QStringLiteral("注册会员"));
        d->show();
        QVERIFY(!Find<HtmlPane>(d.get(), "adv04")->isVisible());
        QVERIFY(Find<QLabel>(d.get(), "banner")->isVisible());
        QVERIFY(!d->CountdownTimer()->isActive());
        QVERIFY(transport_.requests.empty());  // no network: no advertisement request
    }

    void checkBoxesWriteUserInfoOnClick() {
        auto d = Make();
        // The settings file does not exist before the first click, so building the dialog and
        // loading its check boxes writes nothing.
        QVERIFY(!QFile::exists(QString::fromStdString(settings_->Path())));  // setting them up writes nothing
        auto* remember = Find<QCheckBox>(d.get(), "rememberCheck");
        auto* autoLogin = Find<QCheckBox>(d.get(), "autoLoginCheck");
        remember->click();
        QCOMPARE(settings_->Read("UserInfo", "nopasstarvocom"), std::string("1"));
        remember->click();
        QCOMPARE(settings_->Read("UserInfo", "nopasstarvocom"), std::string("0"));

        // Ticking automatic login starts a 1000 ms countdown at 0 and changes the title at once;
        // unticking stops it and restores the title.
        autoLogin->click();
        QCOMPARE(settings_->Read("UserInfo", "autologintarvocom"), std::string("1"));
        QCOMPARE(d->windowTitle(), QStringLiteral("正在登录..."));
        QVERIFY(d->CountdownTimer()->isActive());
        QCOMPARE(d->CountdownTimer()->interval(), 1000);
        QCOMPARE(d->Countdown(), 0);
        autoLogin->click();
        QCOMPARE(settings_->Read("UserInfo", "autologintarvocom"), std::string("0"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Tarvo用户登录"));
        QVERIFY(!d->CountdownTimer()->isActive());
        // The settings dialog's copy follows: one flag for both.
        QCOMPARE(settings_->Read("Setting", "autologintarvocom", "absent"), std::string("0"));
    }

    // The auto-login flag makes the countdown start during construction. The register button stops
    // it before the form opens, and the form's entries land in the edits without starting a login,
    // so neither update nor host selection is called.
    void registrationStopsTheCountdown() {
        settings_->Write("UserInfo", "autologintarvocom", "1");
        int opened = 0;
        LoginDialog::Services s = Services();
        s.openRegistration = [&](LoginDialog& dialog) {
            ++opened;
            // The form is up: no automatic login behind it.
            QVERIFY(!dialog.CountdownTimer()->isActive());
            dialog.FillEntries(QStringLiteral("newbie"), QStringLiteral("pw1234"));
        };
        LoginDialog d(s, profile_);
        QVERIFY(d.CountdownTimer()->isActive());
        Find<QPushButton>(&d, "registerButton")->click();
        QCOMPARE(opened, 1);
        QCOMPARE(d.windowTitle(), QStringLiteral("Tarvo用户登录"));
        QCOMPARE(Find<QLineEdit>(&d, "userNameEdit")->text(), QStringLiteral("newbie"));
        QCOMPARE(Find<QLineEdit>(&d, "passwordEdit")->text(), QStringLiteral("pw1234"));
        QCOMPARE(updateCalls_, 0);
        QCOMPARE(selectCalls_, 0);
    }

    // Only "1" counts as ticked for remembering the password; "0" and any other text leave both
    // edits empty and the box clear.
    void rememberedLoginFillsTheEdits_data() {
        QTest::addColumn<QString>("nopass");
        QTest::addColumn<QString>("expectedUser");
        QTest::newRow("ticked") << "1" << QStringLiteral("张三");
        QTest::newRow("clear") << "0" << QString();
        QTest::newRow("other text") << "yes" << QString();
    }
    // The saved user name and password are base64 encoded; the expected texts are the decoded
    // values.
    void rememberedLoginFillsTheEdits() {
        QFETCH(QString, nopass);
        QFETCH(QString, expectedUser);
        settings_->Write("UserInfo", "nopasstarvocom", nopass.toStdString());
        settings_->Write("UserInfo", "usernametarvocom", "1cXI/Q==");  // 张三 in GBK
        settings_->Write("UserInfo", "passwordtarvocom", "cHcx");
        auto d = Make();
        QCOMPARE(Find<QCheckBox>(d.get(), "rememberCheck")->isChecked(), !expectedUser.isEmpty());
        QCOMPARE(Find<QLineEdit>(d.get(), "userNameEdit")->text(), expectedUser);
        QCOMPARE(Find<QLineEdit>(d.get(), "passwordEdit")->text(),
                 expectedUser.isEmpty() ? QString() : QStringLiteral("pw1"));
    }

    // Automatic login on ("yes" counts), "记住密码" off: after the third tick
    // the sequence stops at the entry check, focus in the empty user name,
    // no message.
    void countdownStartsTheSequenceOnTheThirdTick() {
        // Unlike the remember flag, "yes" switches automatic login on. The test calls the ticks
        // directly: after two the countdown keeps running, and the third stops it and starts the
        // sequence.
        settings_->Write("UserInfo", "autologintarvocom", "yes");
        auto d = Make();
        d->show();
        QCOMPARE(d->windowTitle(), QStringLiteral("正在登录..."));
        QVERIFY(Find<QCheckBox>(d.get(), "autoLoginCheck")->isChecked());
        QVERIFY(d->CountdownTimer()->isActive());
        QCOMPARE(d->CountdownTimer()->interval(), 1000);
        d->OnCountdownTick();
        d->OnCountdownTick();
        QCOMPARE(d->windowTitle(), QStringLiteral("正在登录..."));
        QVERIFY(d->CountdownTimer()->isActive());
        d->OnCountdownTick();
        QVERIFY(!d->CountdownTimer()->isActive());
        // With both edits empty the sequence stops at the entry check and puts focus on the user
        // name, with no notice and no host selection.
        QCOMPARE(d->windowTitle(), QStringLiteral("检测登录信息..."));
        QCOMPARE(d->focusWidget(), Find<QLineEdit>(d.get(), "userNameEdit"));
        QVERIFY(Find<QPushButton>(d.get(), "loginButton")->isEnabled());
        QVERIFY(messages_.isEmpty());
        QCOMPARE(selectCalls_, 0);
        QVERIFY(d->isVisible());
    }

    // Back after a failed login: entries kept, no second countdown, so a
    // wrong remembered password cannot loop by itself.
    void retryKeepsEntriesWithoutANewCountdown() {
        // The click succeeds at once, because host selection passes on its first call and jobs run
        // inline. PrepareForRetry then restores the title and keeps the entries and the ticked
        // box, but starts no new countdown.
        settings_->Write("UserInfo", "autologintarvocom", "1");
        auto d = Make();
        d->show();
        Find<QLineEdit>(d.get(), "userNameEdit")->setText(QStringLiteral("demo"));
        Find<QLineEdit>(d.get(), "passwordEdit")->setText(QStringLiteral("pw"));
        Find<QPushButton>(d.get(), "loginButton")->click();
        QTRY_COMPARE(d->result(), int(QDialog::Accepted));
        d->PrepareForRetry();
        QCOMPARE(d->windowTitle(), QStringLiteral("Tarvo用户登录"));
        QVERIFY(!d->CountdownTimer()->isActive());
        QVERIFY(Find<QCheckBox>(d.get(), "autoLoginCheck")->isChecked());
        QVERIFY(Find<QPushButton>(d.get(), "loginButton")->isEnabled());
        QCOMPARE(Find<QLineEdit>(d.get(), "userNameEdit")->text(), QStringLiteral("demo"));
        QVERIFY(!d->IsGuest());
    }

    // A 10 ms interval lets the real timer reach the third tick; the filled entries carry the
    // login through with a single host selection.
    void countdownDrivenByTheRealTimer() {
        settings_->Write("UserInfo", "autologintarvocom", "1");
        LoginDialog::Services s = Services();
        s.countdownIntervalMs = 10;
        LoginDialog d(s, profile_);
        Find<QLineEdit>(&d, "userNameEdit")->setText(QStringLiteral("demo"));
        Find<QLineEdit>(&d, "passwordEdit")->setText(QStringLiteral("pw"));
        d.show();
        QTRY_COMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(selectCalls_, 1);
    }

    // Escape neither closes nor ends the dialog, so result() stays 0.
    void escIsIgnoredAndEnterStartsTheLogin() {
        auto d = Make();
        d->show();
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QVERIFY(d->isVisible());
        QCOMPARE(d->result(), 0);

        auto* pass = Find<QLineEdit>(d.get(), "passwordEdit");
        Find<QLineEdit>(d.get(), "userNameEdit")->setText(QStringLiteral("demo"));
        // Return from the password edit starts the sequence; the empty password stops it at the
        // entry check with focus left in that edit.
        QTest::keyClick(pass, Qt::Key_Return);  // from inside an edit
        QCOMPARE(d->windowTitle(), QStringLiteral("检测登录信息..."));
        QCOMPARE(d->focusWidget(), pass);  // empty password: its edit gets the focus
        QVERIFY(d->isVisible());

        // With both entries filled, Return on the focused cancel button logs in and the dialog
        // closes Accepted.
        pass->setText(QStringLiteral("pw"));
        // Enter on a focused button still means "登 录", not that button.
        QTest::keyClick(Find<QPushButton>(d.get(), "cancelButton"), Qt::Key_Return);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }

    // The cancel button and closing the window both end the dialog as Rejected.
    void cancelAndCloseEndWithCancel() {
        auto d = Make();
        d->show();
        Find<QPushButton>(d.get(), "cancelButton")->click();
        QCOMPARE(d->result(), int(QDialog::Rejected));
        auto e = Make();
        e->show();
        e->close();
        QCOMPARE(e->result(), int(QDialog::Rejected));
    }

    // During the check the login button is disabled and IsChecking() is true. The titles follow
    // entry check, network, then version, and autoUpdate sees the last one. The profile gets the
    // entries unchanged, inner space included, and the button is enabled again afterwards.
    void successfulSequenceTitlesAndProfile() {
        auto d = Make();
        d->show();
        Find<QLineEdit>(d.get(), "userNameEdit")->setText(QStringLiteral("张三"));
        Find<QLineEdit>(d.get(), "passwordEdit")->setText(QStringLiteral("pw 1"));
        Find<QPushButton>(d.get(), "loginButton")->click();
        QVERIFY(!Find<QPushButton>(d.get(), "loginButton")->isEnabled());
        QVERIFY(d->IsChecking());
        QTRY_COMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(titles_, (QStringList{QStringLiteral("检测登录信息..."), QStringLiteral("正在检测网络..."),
                                      QStringLiteral("正在检测新版本..."),
                                      QStringLiteral("update saw:正在检测新版本...")}));
        QCOMPARE(profile_.userName, std::string("张三"));
        QCOMPARE(profile_.password, std::string("pw 1"));
        QVERIFY(!d->IsGuest());
        QCOMPARE(updateCalls_, 1);
        QVERIFY(Find<QPushButton>(d.get(), "loginButton")->isEnabled());
    }

    // Host selection never passes, so the sequence stops after three rounds. The failure title
    // appears only between rounds; the last failure goes straight to the notice and the original
    // title. The guest click made while the rounds run adds no selection call.
    void hostSelectionRetriesThreeRoundsThenGivesUp() {
        selectFailures_ = 100;
        auto d = Make();
        d->show();
        Find<QLineEdit>(d.get(), "userNameEdit")->setText(QStringLiteral("demo"));
        Find<QLineEdit>(d.get(), "passwordEdit")->setText(QStringLiteral("pw"));
        Find<QPushButton>(d.get(), "loginButton")->click();
        // A second click while the rounds run starts nothing.
        Find<QPushButton>(d.get(), "guestButton")->click();
        QTRY_COMPARE(messages_, QStringList{QStringLiteral("网络连接失败,请检查网络是否正常!")});
        QCOMPARE(selectCalls_, 3);
        const QString net = QStringLiteral("正在检测网络...");
        const QString fail = QStringLiteral("连接网络失败...");
        QCOMPARE(titles_, (QStringList{QStringLiteral("检测登录信息..."), net, fail, net, fail, net,
                                      QStringLiteral("Tarvo用户登录")}));
        QVERIFY(d->isVisible());
        QVERIFY(!d->IsChecking());
        QVERIFY(Find<QPushButton>(d.get(), "loginButton")->isEnabled());
        QCOMPARE(updateCalls_, 0);
    }

    // Two failures and then a pass: the guest entry gets through in round three with no notice,
    // never shows the entry-check title and leaves the profile's user name empty.
    void hostSelectionPassingInTheThirdRound() {
        selectFailures_ = 2;
        auto d = Make();
        d->show();
        Find<QPushButton>(d.get(), "guestButton")->click();
        QTRY_COMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(selectCalls_, 3);
        QVERIFY(messages_.isEmpty());
        QVERIFY(d->IsGuest());
        // The guest entry skips the entry check and leaves the profile alone.
        QVERIFY(!titles_.contains(QStringLiteral("检测登录信息...")));
        QCOMPARE(profile_.userName, std::string());
    }

    // The pay address carries the typed user name form-encoded, with the space as '+'; a click on
    // the banner opens the web host's root.
    void payButtonAndBannerOpenTheirPages() {
        auto d = Make();
        d->show();
        Find<QLineEdit>(d.get(), "userNameEdit")->setText(QStringLiteral("demo 1"));
        Find<QPushButton>(d.get(), "payButton")->click();
        QTest::mouseClick(Find<QLabel>(d.get(), "banner"), Qt::LeftButton);
        QCOMPARE(launcher_.opened, (std::vector<std::string>{"http://www.example/payph/pay.php?u=demo+1",
                                                             "http://www.example/"}));
    }

    // Of these sign replies only "1#2" shows the advertisement; "0", "Error" and an empty reply
    // keep the banner.
    void advertisementReplacesTheBannerWhenTheSignSaysSo_data() {
        QTest::addColumn<QString>("sign");
        QTest::addColumn<bool>("shown");
        QTest::newRow("one") << "1#2" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("error") << "Error" << false;
        QTest::newRow("empty") << "" << false;
    }
    // With the network present, the first request asks the web host for the sign. When the pane
    // shows, the test waits for its page load, because that page is fetched through the same fake
    // transport; the address carries the saved user name.
    void advertisementReplacesTheBannerWhenTheSignSaysSo() {
        QFETCH(QString, sign);
        QFETCH(bool, shown);
        networkPresent_ = true;
        settings_->Write("UserInfo", "usernametarvocom", "ZGVtbw==");  // "demo"
        transport_.Script("/client/getadvsign.php", {sign.toStdString()});
        transport_.Script("/client/loginbig.php", {"<p>ad</p>"});
        auto d = Make();
        auto* adv = Find<HtmlPane>(d.get(), "adv04");
        QSignalSpy loaded(adv, &HtmlPane::pageLoaded);
        d->show();
        QTRY_COMPARE(adv->isVisible(), shown);
        if (shown) QTRY_COMPARE(loaded.count(), 1);  // the page request is done with the transport
        QCOMPARE(Find<QLabel>(d.get(), "banner")->isVisible(), !shown);
        QCOMPARE(transport_.requests.front().host, std::string("www.example"));
        QCOMPARE(transport_.requests.front().path, std::string("/client/getadvsign.php"));
        if (shown) {
            QCOMPARE(adv->width(), 380);
            QCOMPARE(adv->Address(), std::string("http://www.example/client/loginbig.php?u=demo"));
        }
    }
};

QTEST_MAIN(LoginDialogTest)
#include "LoginDialogTest.moc"
