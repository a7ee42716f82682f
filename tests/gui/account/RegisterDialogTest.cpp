// The registration dialog offscreen: its lists, the area-code lookup, the
// checks with their messages and focus, and the replies of the service.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/account/RegisterDialog.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/core/account/AccountFakes.h"

using namespace tarvo;
using tarvo::testing::FakeClock;
using tarvo::testing::FakeLauncher;
using tarvo::testing::FakeTransport;
using tarvo::testing::StatusReply;

// Builds RegisterDialog from fake services, fills it through its named controls, and checks the
// messages, focus and request paths.
class RegisterDialogTest : public QObject {
    Q_OBJECT
private:
    FakeTransport transport_;
    FakeClock clock_;
    FakeLauncher launcher_;
    QStringList messages_;

    // Shown and made the active window so that focus can be checked offscreen. Each test owns its
    // dialog through the returned pointer.
    std::unique_ptr<RegisterDialog> Make() {
        RegisterDialog::Services s;
        s.transport = &transport_;
        s.clock = &clock_;
        s.serviceHost = [] { return std::string("svc.example"); };
        s.launcher = &launcher_;
        // The page that the "netphone" link hands to the launcher.
        s.netPhoneDownload = [] { return std::string("http://web.example/download/netphone.htm"); };
        auto d = std::make_unique<RegisterDialog>(s);
        d->show();
        QApplication::setActiveWindow(d.get());
        return d;
    }
    template <typename T>
    static T* Find(QWidget* d, const char* name) {
        // A missing control aborts the whole run with qFatal instead of returning null.
        T* w = d->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // Selects an entry by its visible text. The check fails if the text is not listed.
    static void Choose(QComboBox* combo, const QString& text) {
        const int i = combo->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        combo->setCurrentIndex(i);
    }
    // Everything a valid registration needs.
    static void FillValid(QWidget* d) {
        Find<QLineEdit>(d, "userNameEdit")->setText(QStringLiteral("wangfang"));
        Find<QLineEdit>(d, "passwordEdit")->setText(QStringLiteral("secret12"));
        Find<QLineEdit>(d, "confirmEdit")->setText(QStringLiteral("secret12"));
        Find<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("王芳"));
        Find<QLineEdit>(d, "telephoneEdit")->setText(QStringLiteral("88886666"));
        Choose(Find<QComboBox>(d, "provinceCombo"), QStringLiteral("山东省"));
        Choose(Find<QComboBox>(d, "cityCombo"), QStringLiteral("济南"));
        Find<QLineEdit>(d, "companyEdit")->setText(QStringLiteral("济南顺达物流"));
        Find<QLineEdit>(d, "addressEdit")->setText(QStringLiteral("济南市天桥区"));
    }
    void Register(QWidget* d) { Find<QPushButton>(d, "registerButton")->click(); }

private slots:
    void init() {
        transport_ = FakeTransport();
        clock_ = FakeClock();
        launcher_ = FakeLauncher();
        messages_.clear();
        NoticeBox::SetInterceptor([this](const QString& m) { messages_ << m; });
    }
    // Runs once after all tests. init sets the interceptor again before each test.
    void cleanupTestCase() { NoticeBox::SetInterceptor({}); }

    void controlsAndLists() {
        auto d = Make();
        QCOMPARE(d->windowTitle(), QStringLiteral("用户注册----警告!请勿输入虚假信息,否则将进行删除处理."));
        auto* province = Find<QComboBox>(d.get(), "provinceCombo");
        // A placeholder and then 31 provinces; the city list holds only its placeholder until a
        // province is chosen.
        QCOMPARE(province->count(), 32);
        QCOMPARE(province->itemText(0), QStringLiteral("所属省份"));
        QCOMPARE(province->itemText(1), QStringLiteral("北京"));
        QCOMPARE(province->itemText(5), QStringLiteral("山东省"));
        QCOMPARE(province->currentIndex(), 0);
        auto* city = Find<QComboBox>(d.get(), "cityCombo");
        QCOMPARE(city->count(), 1);
        QCOMPARE(city->itemText(0), QStringLiteral("所属城市"));
        auto* type = Find<QComboBox>(d.get(), "userTypeCombo");
        QCOMPARE(type->count(), 3);
        QCOMPARE(type->itemText(2), QStringLiteral("车主会员"));
        QCOMPARE(Find<QComboBox>(d.get(), "sexCombo")->itemText(1), QStringLiteral("女"));
        QCOMPARE(Find<QLabel>(d.get(), "label0")->text(), QStringLiteral("帐　　号"));
        QCOMPARE(Find<QLabel>(d.get(), "hint0")->text(), QStringLiteral("第一字符请使用字母,4-20个字符。"));
        QCOMPARE(Find<QLineEdit>(d.get(), "passwordEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(Find<QPushButton>(d.get(), "registerButton")->text(), QStringLiteral("注  册"));

        // Province, then its cities, capital first.
        Choose(province, QStringLiteral("山东省"));
        QCOMPARE(city->itemText(0), QStringLiteral("所属城市"));
        QCOMPARE(city->itemText(1), QStringLiteral("济南"));
        QCOMPARE(city->currentIndex(), 0);
    }

    // A known city fills its area code and locks the edit; the placeholder city, or a new province
    // that resets the city, unlocks it.
    void knownAreaCodeIsFilledAndLocked() {
        auto d = Make();
        auto* area = Find<QLineEdit>(d.get(), "areaCodeEdit");
        auto* city = Find<QComboBox>(d.get(), "cityCombo");
        QVERIFY(!area->isReadOnly());
        Choose(Find<QComboBox>(d.get(), "provinceCombo"), QStringLiteral("山东省"));
        Choose(city, QStringLiteral("济南"));
        QCOMPARE(area->text(), QStringLiteral("0531"));
        QVERIFY(area->isReadOnly());
        // Back to "所属城市": editable again.
        city->setCurrentIndex(0);
        QVERIFY(!area->isReadOnly());
        Choose(Find<QComboBox>(d.get(), "provinceCombo"), QStringLiteral("北京"));
        Choose(city, QStringLiteral("北京"));
        QCOMPARE(area->text(), QStringLiteral("010"));
        QVERIFY(area->isReadOnly());
        // Another province puts the city back on its placeholder.
        Choose(Find<QComboBox>(d.get(), "provinceCombo"), QStringLiteral("河南省"));
        QVERIFY(!area->isReadOnly());
    }

    // A row gives the edit to spoil, its value, the single expected message, and whether the
    // dialog empties that edit. Only the account and confirmation rows are emptied.
    void refusalsFocusTheirEdit_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("digit first") << "userNameEdit" << "1abc" << "帐号不符合要求\n\n第一字符请使用字母,4-20个字符"
                                     << true;
        QTest::newRow("Chinese account") << "userNameEdit" << "ab王c" << "帐号不能为汉字" << true;
        QTest::newRow("confirmation") << "confirmEdit" << "secret13" << "两次输入密码不一致,请重新输入!" << true;
        QTest::newRow("no name") << "nameEdit" << "" << "请如实填写您的真实姓名!" << false;
        QTest::newRow("short number") << "telephoneEdit" << "12345" << "请如实填写电话号码!" << false;
        QTest::newRow("e-mail without @") << "emailEdit" << "wang.example.com" << "请如实填写您的E-mail!" << false;
    }
    // A refused entry shows one message and sends nothing. The dialog stays open with focus on
    // that edit; focus may move after the click, so QTRY_COMPARE waits for it.
    void refusalsFocusTheirEdit() {
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(bool, cleared);
        auto d = Make();
        FillValid(d.get());
        auto* e = Find<QLineEdit>(d.get(), edit.toLatin1().constData());
        e->setText(value);
        Register(d.get());
        QCOMPARE(messages_, QStringList{message});
        QCOMPARE(e->text(), cleared ? QString() : value);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e));
        QVERIFY(transport_.requests.empty());
        QVERIFY(d->isVisible());
    }

    // An underscore may begin an account where a digit may not, and an empty e-mail is still sent
    // as "email=". The reply RegSuccess accepts the dialog.
    void underscoreFirstAndEmptyMailAreSent() {
        transport_.Script("/vendra/client/Register.asp", {StatusReply("RegSuccess")});
        auto d = Make();
        FillValid(d.get());
        Find<QLineEdit>(d.get(), "userNameEdit")->setText(QStringLiteral("_wang"));
        Find<QLineEdit>(d.get(), "mobileEdit")->setText(QStringLiteral("138 0000 1111"));
        Choose(Find<QComboBox>(d.get(), "userTypeCombo"), QStringLiteral("车主会员"));
        Register(d.get());
        QCOMPARE(messages_, QStringList{QStringLiteral("恭喜您注册成功!\n\n请使用新的帐号和密码登录。")});
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(d->LastOutcome(), Registration::Outcome::Registered);
        QCOMPARE(transport_.requests.size(), std::size_t(1));
        QCOMPARE(transport_.requests[0].host, std::string("svc.example"));
        const std::string& path = transport_.requests[0].path;
        // rfind with position 0 checks that the path starts with this text. The account is sent as
        // "%5Fwang".
        QVERIFY2(path.rfind("/vendra/client/Register.asp?action=Reg&username=%5Fwang&password=secret12&", 0) == 0,
                 path.c_str());
        // The third user type is sent as 2, its index in the combo.
        QVERIFY(path.find("&usertype=2&") != std::string::npos);
        // Spaces in the mobile number become "+". The telephone is sent as area code, "-" and
        // number, with the dash as "%2D".
        QVERIFY(path.find("&sj=138+0000+1111&tel=0531%2D88886666&") != std::string::npos);
        QVERIFY(path.find("&email=&") != std::string::npos);
    }

    void takenAccountKeepsTheDialogOpen() {
        // HasReged leaves the dialog open with every entry as it was.
        transport_.Script("/vendra/client/Register.asp", {StatusReply("HasReged")});
        auto d = Make();
        FillValid(d.get());
        Register(d.get());
        QCOMPARE(messages_, QStringList{QStringLiteral("此帐号已被注册,请重新选择帐号注册!")});
        QVERIFY(d->isVisible());
        QCOMPARE(d->LastOutcome(), Registration::Outcome::AlreadyRegistered);
        QCOMPARE(Find<QLineEdit>(d.get(), "companyEdit")->text(), QStringLiteral("济南顺达物流"));
    }

    void noAnswerIsANetworkFailure() {
        // With no scripted reply the dialog sends four requests, shows the network message, and
        // enables the register button again.
        auto d = Make();  // the transport answers nothing
        FillValid(d.get());
        Register(d.get());
        QCOMPARE(messages_, QStringList{QStringLiteral("注册失败,请检查网络是否已连接!")});
        QCOMPARE(transport_.requests.size(), std::size_t(4));
        QVERIFY(d->isVisible());
        QVERIFY(Find<QPushButton>(d.get(), "registerButton")->isEnabled());
    }

    void netPhoneHintOpensItsPage() {
        auto d = Make();
        // The label's signal is emitted directly. The launcher must receive the page from
        // netPhoneDownload.
        emit Find<QLabel>(d.get(), "netPhoneLink")->linkActivated(QStringLiteral("netphone"));
        QCOMPARE(launcher_.opened, std::vector<std::string>{"http://web.example/download/netphone.htm"});
    }
};

QTEST_MAIN(RegisterDialogTest)
#include "RegisterDialogTest.moc"
