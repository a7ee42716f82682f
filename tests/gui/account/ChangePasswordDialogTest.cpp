// The password-change dialog offscreen: opening state, a refusal clearing and
// focusing its edit, a successful change and the change after it, a refused
// change closing without a word.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/account/UserProfile.h"
#include "core/net/Codecs.h"
#include "core/prefs/ProfileFile.h"
#include "gui/account/ChangePasswordDialog.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/core/account/AccountFakes.h"

using namespace tarvo;
using tarvo::testing::FakeClock;
using tarvo::testing::FakeTransport;
using tarvo::testing::StatusReply;

// Each test builds the dialog on a fake transport and clock, a settings file in a fresh temporary
// directory, and a profile reset in init().
class ChangePasswordDialogTest : public QObject {
    Q_OBJECT
private:
    FakeTransport transport_;
    FakeClock clock_;
    QStringList messages_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ProfileFile> settings_;
    UserProfile profile_;

    // Showing and activating the dialog lets the focus checks through QApplication::focusWidget
    // pass offscreen; the host lambda always returns the same name.
    std::unique_ptr<ChangePasswordDialog> Make() {
        ChangePasswordDialog::Services s;
        s.transport = &transport_;
        s.clock = &clock_;
        s.serviceHost = [] { return std::string("svc.example"); };
        s.settings = settings_.get();
        auto d = std::make_unique<ChangePasswordDialog>(s, profile_);
        d->show();
        QApplication::setActiveWindow(d.get());
        return d;
    }
    static QLineEdit* Edit(QWidget* d, const char* name) { return d->findChild<QLineEdit*>(QLatin1String(name)); }
    static void Enter(QWidget* d, const QString& old, const QString& fresh, const QString& confirm) {
        Edit(d, "oldPasswordEdit")->setText(old);
        Edit(d, "newPasswordEdit")->setText(fresh);
        Edit(d, "confirmEdit")->setText(confirm);
        d->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    }

private slots:
    // Runs before every test, so requests, messages, the settings file and the profile never leak
    // between tests.
    void init() {
        transport_ = FakeTransport();
        messages_.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<ProfileFile>(dir_->filePath(QStringLiteral("Cfg.dat")).toStdString());
        profile_ = UserProfile();
        profile_.userName = "demo";
        profile_.password = "demo123";
        profile_.memberId = 57;
        NoticeBox::SetInterceptor([this](const QString& m) { messages_ << m; });
    }
    void cleanupTestCase() { NoticeBox::SetInterceptor({}); }

    void opensWithTheMemberAndAnEmptyOldPassword() {
        auto d = Make();
        QCOMPARE(d->windowTitle(), QStringLiteral("会员密码修改"));
        QCOMPARE(Edit(d.get(), "userNameEdit")->text(), QStringLiteral("demo"));
        QVERIFY(Edit(d.get(), "userNameEdit")->isReadOnly());
        QVERIFY(Edit(d.get(), "oldPasswordEdit")->text().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(d.get(), "oldPasswordEdit")));
        QVERIFY(d->findChild<QPlainTextEdit*>(QStringLiteral("noticeText"))->toPlainText().startsWith(
            QStringLiteral("敬告：请牢记您的密码")));
    }

    // The new entry differs from the old one only in letter case, and the confirmation repeats the
    // old one; the dialog still refuses before any request, clears both new-password edits, keeps
    // the old one and moves focus to the new one.
    void sameAsCurrentClearsBothNewEdits() {
        auto d = Make();
        Enter(d.get(), QStringLiteral("demo123"), QStringLiteral("DEMO123"), QStringLiteral("demo123"));
        QCOMPARE(messages_, QStringList{QStringLiteral("新密码与原密码相同\n\n请另外选择密码后进行修改!")});
        QVERIFY(Edit(d.get(), "newPasswordEdit")->text().isEmpty());
        QVERIFY(Edit(d.get(), "confirmEdit")->text().isEmpty());
        QCOMPARE(Edit(d.get(), "oldPasswordEdit")->text(), QStringLiteral("demo123"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(d.get(), "newPasswordEdit")));
        QVERIFY(transport_.requests.empty());
    }

    // After one scripted success the request carries member id 57, the new password and then the
    // old. The profile and both settings sections hold the new password, base64 encoded.
    void successThenTheNextChangeNeedsTheNewPassword() {
        transport_.Script("/vendra/client/Register.asp", {StatusReply("ModifySuccess")});
        {
            auto d = Make();
            Enter(d.get(), QStringLiteral("demo123"), QStringLiteral("fresh999"), QStringLiteral("fresh999"));
            QCOMPARE(messages_, QStringList{QStringLiteral("您的密码已成功修改,请牢记您的新密码!")});
            QCOMPARE(d->result(), int(QDialog::Accepted));
        }
        QCOMPARE(transport_.requests.size(), std::size_t(1));
        QCOMPARE(transport_.requests[0].path,
                 std::string("/vendra/client/Register.asp?action=ModifyRegPWD&thisid=57&password=fresh999"
                             "&oldpassword=demo123"));
        QCOMPARE(profile_.password, std::string("fresh999"));
        QCOMPARE(Base64DecodeText(settings_->Read("UserInfo", "passwordtarvocom")), std::string("fresh999"));
        QCOMPARE(Base64DecodeText(settings_->Read("Setting", "passwordtarvocom")), std::string("fresh999"));

        // A second dialog over the same profile checks the old password locally: the stale one is
        // refused and cleared with no request sent, then the new one sends a second request.
        messages_.clear();
        auto again = Make();
        Enter(again.get(), QStringLiteral("demo123"), QStringLiteral("other777"), QStringLiteral("other777"));
        QCOMPARE(messages_, QStringList{QStringLiteral("原密码输入错误,请重新输入!")});
        QVERIFY(Edit(again.get(), "oldPasswordEdit")->text().isEmpty());
        QCOMPARE(transport_.requests.size(), std::size_t(1));
        Enter(again.get(), QStringLiteral("fresh999"), QStringLiteral("other777"), QStringLiteral("other777"));
        QCOMPARE(transport_.requests.size(), std::size_t(2));
        QCOMPARE(profile_.password, std::string("other777"));
    }

    // A refusal from the service ends the dialog as Accepted and hidden with no notice; reading
    // the key with a "none" default shows that nothing was written to the settings file.
    void refusedChangeClosesSilentlyAndKeepsThePassword() {
        transport_.Script("/vendra/client/Register.asp", {StatusReply("PassError")});
        auto d = Make();
        Enter(d.get(), QStringLiteral("demo123"), QStringLiteral("fresh999"), QStringLiteral("fresh999"));
        QVERIFY(messages_.isEmpty());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(!d->isVisible());
        QCOMPARE(profile_.password, std::string("demo123"));
        QCOMPARE(settings_->Read("UserInfo", "passwordtarvocom", "none"), std::string("none"));
    }

    // An error reply leaves the dialog open with one network notice, after four requests in total,
    // and the stored password unchanged.
    void networkFailureKeepsTheDialog() {
        transport_.Script("/vendra/client/Register.asp", {StatusReply("Error")});
        auto d = Make();
        Enter(d.get(), QStringLiteral("demo123"), QStringLiteral("fresh999"), QStringLiteral("fresh999"));
        QCOMPARE(messages_, QStringList{QStringLiteral("修改密码失败,请检查网络是否已连接!")});
        QCOMPARE(transport_.requests.size(), std::size_t(4));
        QVERIFY(d->isVisible());
        QCOMPARE(profile_.password, std::string("demo123"));
    }
};

QTEST_MAIN(ChangePasswordDialogTest)
#include "ChangePasswordDialogTest.moc"
