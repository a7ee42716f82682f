// Registration: the checks in their order with their messages and the edit
// each one is about, the request's keys and encoding, the attempts and the
// reply table.
#include <gtest/gtest.h>

#include "core/account/Registration.h"
#include "tests/core/account/AccountFakes.h"

namespace tarvo {
namespace {

using testing::FakeClock;
using testing::FakeTransport;
using testing::StatusReply;
using Field = Registration::Field;

// A form that passes every rule; each case below changes one or two members of a fresh copy. The
// confirmation differs from the password only in letter case and is still accepted, so that
// comparison ignores case.
RegistrationForm ValidForm() {
    RegistrationForm f;
    f.userName = "wangfang";
    f.password = "secret12";
    f.confirm = "SECRET12";
    f.name = "王芳";
    f.sex = "女";
    f.userType = 1;
    f.areaCode = "0531";
    f.telephone = "88886666";
    f.province = "山东省";
    f.city = "济南";
    f.company = "济南顺达物流有限公司";
    f.address = "济南市天桥区堤口路1号";
    return f;
}

// One row of the rule table: a label for the trace, the edit applied to a valid form, and the
// Check expected back.
struct RuleCase {
    const char* what;
    void (*change)(RegistrationForm&);
    const char* message;  // "" for accepted
    Field field;
    // Expected Check::clear; in this table it is true only for the account, password and
    // confirmation rules, and false for the same-as-account rule even though that rule also points
    // at the password.
    bool clear;
};

// Rows follow the order in which CheckForm tests its rules. The account refuses 3 and 21 letters,
// and e-mail passes at 50 bytes (40 + 10) but fails at 51, while an empty e-mail is accepted. A
// leading underscore passes, a leading digit or Chinese character gets the first-character
// message, and Chinese later in the account gets its own message.
TEST(RegistrationTest, RulesInOrder) {
    const RuleCase cases[] = {
        {"valid", [](RegistrationForm&) {}, "", Field::None, false},
        {"underscore first", [](RegistrationForm& f) { f.userName = "_abc"; }, "", Field::None, false},
        {"digit first", [](RegistrationForm& f) { f.userName = "1abc"; },
         "帐号不符合要求\n\n第一字符请使用字母,4-20个字符", Field::UserName, true},
        {"account too short", [](RegistrationForm& f) { f.userName = "abc"; },
         "帐号不符合要求\n\n第一字符请使用字母,4-20个字符", Field::UserName, true},
        {"account of 21", [](RegistrationForm& f) { f.userName = std::string(21, 'a'); },
         "帐号不符合要求\n\n第一字符请使用字母,4-20个字符", Field::UserName, true},
        {"account starting with Chinese", [](RegistrationForm& f) { f.userName = "王abc"; },
         "帐号不符合要求\n\n第一字符请使用字母,4-20个字符", Field::UserName, true},
        {"Chinese inside the account", [](RegistrationForm& f) { f.userName = "ab王c"; }, "帐号不能为汉字",
         Field::UserName, true},
        {"password too short", [](RegistrationForm& f) { f.password = f.confirm = "abc"; },
         "密码不符合要求\n\n应为4-20个英文或数字,不区分大小写\n\n请重新填写!", Field::Password, true},
        {"Chinese password", [](RegistrationForm& f) { f.password = f.confirm = "密码ab"; }, "密码不能为汉字!",
         Field::Password, true},
        {"confirmation differs", [](RegistrationForm& f) { f.confirm = "secret13"; },
         "两次输入密码不一致,请重新输入!", Field::Confirm, true},
        {"account equals password but for case",
         [](RegistrationForm& f) {
             // The account equals the password ignoring case, and the confirmation equals the
             // password ignoring case too, so only the same-as-account rule fires.
             f.userName = "Wangfang";
             f.password = "wangFANG";
             f.confirm = "WANGFANG";
         },
         "用户名与密码不能相同,请重新输入!", Field::Password, false},
        {"no name", [](RegistrationForm& f) { f.name = ""; }, "请如实填写您的真实姓名!", Field::Name, false},
        {"name of 21 bytes", [](RegistrationForm& f) { f.name = "王王王王王王王王王王a"; }, "请如实填写您的真实姓名!",
         Field::Name, false},
        {"area code of 5", [](RegistrationForm& f) { f.areaCode = "05310"; }, "请如实填写电话号码区号!",
         Field::AreaCode, false},
        {"number of 6", [](RegistrationForm& f) { f.telephone = "888866"; }, "请如实填写电话号码!",
         Field::Telephone, false},
        {"no province", [](RegistrationForm& f) { f.province = "所属省份"; }, "请选择您所在地的所属省份!",
         Field::Province, false},
        {"no city", [](RegistrationForm& f) { f.city = "所属城市"; }, "请选择您所在地的所属城市!", Field::City,
         false},
        {"mobile of 51", [](RegistrationForm& f) { f.mobile = std::string(51, '1'); }, "请如实填写手机号码!",
         Field::Mobile, false},
        {"no company", [](RegistrationForm& f) { f.company = ""; }, "请如实填写公司名称!", Field::Company, false},
        {"no address", [](RegistrationForm& f) { f.address = ""; }, "请如实填写联系地址!", Field::Address, false},
        {"post code of 9", [](RegistrationForm& f) { f.postCode = "250000000"; }, "请如实填写邮政编码!",
         Field::PostCode, false},
        {"e-mail without @", [](RegistrationForm& f) { f.email = "wang.example.com"; }, "请如实填写您的E-mail!",
         Field::Email, false},
        {"e-mail of 51", [](RegistrationForm& f) { f.email = std::string(41, 'w') + "@example.c"; },
         "请如实填写您的E-mail!", Field::Email, false},
        {"e-mail of 50", [](RegistrationForm& f) { f.email = std::string(40, 'w') + "@example.c"; }, "", Field::None,
         false},
        {"empty e-mail", [](RegistrationForm& f) { f.email = ""; }, "", Field::None, false},
        // Only the first broken rule speaks.
        {"name and company missing", [](RegistrationForm& f) { f.name = f.company = ""; },
         "请如实填写您的真实姓名!", Field::Name, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form per row, so an edit from one row never leaks into the next.
        RegistrationForm f = ValidForm();
        c.change(f);
        const Registration::Check check = Registration::CheckForm(f);
        // ok must be true exactly when no message is expected, so an accepted form also carries
        // Field::None and an empty message.
        EXPECT_EQ(check.ok, std::string(c.message).empty());
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.field, c.field);
        EXPECT_EQ(check.clear, c.clear);
    }
}

// Keys come in a fixed order with every key present, empty ones such as url, tel1, sj1 and town
// included. Letters and digits pass unescaped, a space becomes "+", and "-", "@" and "." become
// %2D, %40 and %2E. Each Chinese character becomes two escaped bytes, so the two-character name
// yields four.
TEST(RegistrationTest, RequestKeysInOrderEveryValueEncoded) {
    RegistrationForm f = ValidForm();
    f.mobile = "138 0000";
    f.email = "w@x.cn";
    f.qq = "10001";
    f.netPhone = "";
    f.idCard = "37010219800101001X";
    f.postCode = "250000";
    EXPECT_EQ(Registration::RequestPath(f),
              "/vendra/client/Register.asp?action=Reg&username=wangfang&password=secret12&name1=%CD%F5%B7%BC"
              "&usertype=1&sex=%C5%AE&company=%BC%C3%C4%CF%CB%B3%B4%EF%CE%EF%C1%F7%D3%D0%CF%DE%B9%AB%CB%BE"
              "&province=%C9%BD%B6%AB%CA%A1&city=%BC%C3%C4%CF&url=&sj=138+0000&tel=0531%2D88886666&tel1=&sj1="
              "&email=w%40x%2Ecn&address=%BC%C3%C4%CF%CA%D0%CC%EC%C7%C5%C7%F8%B5%CC%BF%DA%C2%B71%BA%C5"
              "&post=250000&postcard=37010219800101001X&qq=10001&town=");
}

// A trailing space turns "HasReged" into Other, yet "HasRegedTel2" and "RegSuccess:123" still map
// to their outcomes. "Error" and an empty reply both mean the network failed, keep the dialog open
// and carry a message; Other closes the dialog with no message.
TEST(RegistrationTest, ReplyTable) {
    struct Case {
        const char* reply;
        Registration::Outcome outcome;
        bool close;
        bool hasMessage;
    };
    const Case cases[] = {
        {"HasReged", Registration::Outcome::AlreadyRegistered, false, true},
        {"HasRegedTel", Registration::Outcome::NumberTaken, false, true},
        {"HasRegedTel2", Registration::Outcome::NumberTaken, false, true},
        {"RegNoGo", Registration::Outcome::AwaitingReview, true, true},
        {"RegSuccess", Registration::Outcome::Registered, true, true},
        {"RegSuccess:123", Registration::Outcome::Registered, true, true},
        {"RegError", Registration::Outcome::Other, true, false},
        {"HasReged ", Registration::Outcome::Other, true, false},
        {"Error", Registration::Outcome::NetworkFailed, false, true},
        {"", Registration::Outcome::NetworkFailed, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const Registration::Result r = Registration::Judge(c.reply);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.closeDialog, c.close);
        EXPECT_EQ(!r.message.empty(), c.hasMessage);
    }
    EXPECT_EQ(Registration::Judge("RegNoGo").message,
              "信息提交成功,请等待管理员的审核!\n\n如有问题请与管理员联系!\n\n总部咨询电话:400-555-0188");
    EXPECT_EQ(Registration::Judge("HasRegedTel").message, "此电话或手机已被注册使用,请与400-555-0188联系!");
}

// A service that only answers "Error" gets four requests, with a 100 ms sleep between each pair
// and none after the last, then the network message with the dialog kept open. The host comes from
// the callable passed to the constructor.
TEST(RegistrationTest, ErrorIsTriedFourTimesHundredMillisecondsApart) {
    FakeTransport transport;
    FakeClock clock;
    transport.Script("/vendra/client/Register.asp", {StatusReply("Error")});
    Registration reg(transport, clock, [] { return std::string("svc.example"); });
    const Registration::Result r = reg.Submit(ValidForm());
    EXPECT_EQ(r.outcome, Registration::Outcome::NetworkFailed);
    EXPECT_EQ(r.message, "注册失败,请检查网络是否已连接!");
    EXPECT_FALSE(r.closeDialog);
    EXPECT_EQ(transport.requests.size(), 4u);
    EXPECT_EQ(clock.sleeps, (std::vector<std::int64_t>{100, 100, 100}));
    EXPECT_EQ(transport.requests[0].host, "svc.example");
}

// An empty raw reply counts as a failed attempt just as "Error" does, and the first real answer
// ends the attempts, so only three requests are made.
TEST(RegistrationTest, AnswerAfterErrorsIsJudged) {
    FakeTransport transport;
    FakeClock clock;
    // Nothing at all, then "Error", then the answer.
    transport.Script("/vendra/client/Register.asp", {"", StatusReply("Error"), StatusReply("RegSuccess")});
    Registration reg(transport, clock, [] { return std::string("svc.example"); });
    const Registration::Result r = reg.Submit(ValidForm());
    EXPECT_EQ(r.outcome, Registration::Outcome::Registered);
    EXPECT_TRUE(r.closeDialog);
    EXPECT_EQ(transport.requests.size(), 3u);
}

}  // namespace
}  // namespace tarvo
