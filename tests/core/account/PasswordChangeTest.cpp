// Password change: the checks against the logged-in profile, the request with
// the current password, the attempts, and what each reply leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/account/PasswordChange.h"
#include "core/account/RememberedLogin.h"
#include "core/account/UserProfile.h"
#include "core/net/Codecs.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"
#include "tests/core/account/AccountFakes.h"

namespace tarvo {
namespace {

using testing::FakeClock;
using testing::FakeTransport;
using testing::StatusReply;
using Field = PasswordChange::Field;

// Current password "demo123" and user name "demo" are what CheckEntries compares the entries
// against; member id 57 becomes "thisid" in the request.
UserProfile Member() {
    UserProfile p;
    p.userName = "demo";
    p.password = "demo123";
    p.memberId = 57;
    return p;
}

// CheckEntries reports only the first rule that fails, with the fields to clear and the one to
// focus. Length must be 4 to 20 (3 and 21 fail), Chinese text is refused, and the confirmation
// must match. The old entry is matched to the current password ignoring case ("DEMO123" passes),
// and the new one may equal neither the current password nor the user name, also ignoring case.
TEST(PasswordChangeTest, RulesInOrder) {
    struct Case {
        const char* what;
        PasswordChange::Entries entries;
        const char* message;
        std::vector<Field> clear;
        Field focus;
    };
    const Case cases[] = {
        {"valid", {"demo123", "newpass1", "NEWPASS1"}, "", {}, Field::None},
        {"old too short", {"abc", "newpass1", "newpass1"},
         "原密码不符合要求\n\n应为4-20个英文或数字,不区分大小写\n\n请重新填写!", {Field::Old}, Field::Old},
        {"old Chinese", {"演示demo", "newpass1", "newpass1"}, "密码不能为汉字!", {Field::Old}, Field::Old},
        {"new of 21", {"demo123", std::string(21, 'x'), std::string(21, 'x')},
         "新密码不符合要求\n\n应为4-20个英文或数字,不区分大小写\n\n请重新填写!", {Field::New}, Field::New},
        {"new Chinese", {"demo123", "新密码ab", "新密码ab"}, "密码不能为汉字!", {Field::New}, Field::New},
        {"confirmation differs", {"demo123", "newpass1", "newpass2"}, "两次输入密码不一致,请重新输入!",
         {Field::Confirm}, Field::Confirm},
        {"old wrong", {"demo124", "newpass1", "newpass1"}, "原密码输入错误,请重新输入!", {Field::Old}, Field::Old},
        {"old right but for case", {"DEMO123", "newpass1", "newpass1"}, "", {}, Field::None},
        {"new equals current but for case", {"demo123", "Demo123", "DEMO123"},
         "新密码与原密码相同\n\n请另外选择密码后进行修改!", {Field::New, Field::Confirm}, Field::New},
        {"new equals user name", {"demo123", "DEMO", "demo"}, "用户名与密码不能相同,请重新输入!",
         {Field::New, Field::Confirm}, Field::New},
    };
    const UserProfile profile = Member();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A static check on the profile alone; it sends nothing.
        const PasswordChange::Check check = PasswordChange::CheckEntries(c.entries, profile);
        EXPECT_EQ(check.ok, std::string(c.message).empty());
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.clear, c.clear);
        EXPECT_EQ(check.focus, c.focus);
    }
}

class PasswordChangeSubmitTest : public ::testing::Test {
protected:
    // The settings file is named by pid and test name and removed first. The credentials written
    // here make the remembered password start as "demo123".
    void SetUp() override {
        path_ = ::testing::TempDir() + "tarvo_pw_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat";
        std::remove(path_.c_str());
        settings_ = std::make_unique<ProfileFile>(path_);
        RememberedLogin::WriteCredentials(*settings_, "demo", "demo123");
    }
    void TearDown() override { std::remove(path_.c_str()); }
    // Decodes the Base64 value stored under kKeyUserPassword in the given section.
    std::string Remembered(const char* section) {
        return Base64DecodeText(settings_->Read(section, settings::kKeyUserPassword, ""));
    }

    std::string path_;
    std::unique_ptr<ProfileFile> settings_;
    FakeTransport transport_;
    FakeClock clock_;
    // Declared after transport_ and clock_, so both are already constructed when the references
    // are bound.
    PasswordChange change_{transport_, clock_, [] { return std::string("svc.example"); }};
};

// On "ModifySuccess" the request carries the member id, the new password percent-encoded ("#"
// becomes %23) and the old one. The new password then goes into the profile and into both settings
// sections.
TEST_F(PasswordChangeSubmitTest, SuccessMakesTheNewPasswordTheOneTheNextChangeNeeds) {
    UserProfile profile = Member();
    transport_.Script("/vendra/client/Register.asp", {StatusReply("ModifySuccess")});
    const PasswordChange::Result r = change_.Submit(profile, {"demo123", "fresh#99", "fresh#99"}, settings_.get());
    EXPECT_EQ(r.outcome, PasswordChange::Outcome::Changed);
    EXPECT_EQ(r.message, "您的密码已成功修改,请牢记您的新密码!");
    EXPECT_TRUE(r.closeDialog);
    ASSERT_EQ(transport_.requests.size(), 1u);
    EXPECT_EQ(transport_.requests[0].host, "svc.example");
    EXPECT_EQ(transport_.requests[0].path,
              "/vendra/client/Register.asp?action=ModifyRegPWD&thisid=57&password=fresh%2399&oldpassword=demo123");
    EXPECT_EQ(profile.password, "fresh#99");
    EXPECT_EQ(Remembered(settings::kSectionUserInfo), "fresh#99");
    EXPECT_EQ(Remembered(settings::kSectionSetting), "fresh#99");

    // A second change in the same run: the old password is now the new one.
    EXPECT_EQ(PasswordChange::CheckEntries({"demo123", "other777", "other777"}, profile).message,
              "原密码输入错误,请重新输入!");
    EXPECT_TRUE(PasswordChange::CheckEntries({"fresh#99", "other777", "other777"}, profile).ok);
}

// Any reply but "ModifySuccess" counts as Refused: no message, the dialog closes, the profile
// keeps "demo123" and the Setting section never gets a password key, so the default "none" comes
// back.
TEST_F(PasswordChangeSubmitTest, RefusedChangeClosesAndRemembersNothing) {
    for (const char* reply : {"PassError", "ModifyError", "Whatever"}) {
        SCOPED_TRACE(reply);
        UserProfile profile = Member();
        transport_.Script("/vendra/client/Register.asp", {StatusReply(reply)});
        const PasswordChange::Result r = change_.Submit(profile, {"demo123", "fresh999", "fresh999"}, settings_.get());
        EXPECT_EQ(r.outcome, PasswordChange::Outcome::Refused);
        EXPECT_EQ(r.message, "");
        EXPECT_TRUE(r.closeDialog);
        EXPECT_EQ(profile.password, "demo123");
        EXPECT_EQ(Remembered(settings::kSectionUserInfo), "demo123");
        EXPECT_EQ(settings_->Read(settings::kSectionSetting, settings::kKeySettingPassword, "none"), "none");
    }
}

// Only "Error" and then repeated empty bodies come back, so four requests are made 100 ms apart.
// The dialog stays open and nothing is remembered.
TEST_F(PasswordChangeSubmitTest, NoAnswerIsANetworkFailureAfterFourAttempts) {
    UserProfile profile = Member();
    transport_.Script("/vendra/client/Register.asp", {StatusReply("Error"), ""});
    const PasswordChange::Result r = change_.Submit(profile, {"demo123", "fresh999", "fresh999"}, settings_.get());
    EXPECT_EQ(r.outcome, PasswordChange::Outcome::NetworkFailed);
    EXPECT_EQ(r.message, "修改密码失败,请检查网络是否已连接!");
    EXPECT_FALSE(r.closeDialog);
    EXPECT_EQ(transport_.requests.size(), 4u);
    EXPECT_EQ(clock_.sleeps, (std::vector<std::int64_t>{100, 100, 100}));
    EXPECT_EQ(profile.password, "demo123");
    EXPECT_EQ(Remembered(settings::kSectionUserInfo), "demo123");
}

}  // namespace
}  // namespace tarvo
