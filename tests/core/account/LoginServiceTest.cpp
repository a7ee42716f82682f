/*
 * Drives LoginService against a scripted FakeTransport and FakeClock: the retry loop on the login
 * endpoint, how each decoded reply maps to an outcome and message, the encoding of the request,
 * the follow-up notice to the web site, the session token after the fields and the GuestSetUp
 * reset. A second fixture checks that RememberedLogin reads and writes the credentials and flags
 * of a ProfileFile in a temporary directory of its own. Every login test builds a fresh service
 * through MakeService, whose async runner runs the job inline and counts it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/account/LoginService.h"
#include "core/account/RememberedLogin.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"
#include "tests/core/account/AccountFakes.h"

namespace tarvo {
namespace {

using testing::FakeClock;
using testing::FakeTransport;
using testing::StatusReply;

// A prefix rather than a whole path, so the script matches every login request whatever query
// follows.
constexpr const char* kLoginPrefix = "/vendra/client/client_login.asp";

// Builds an "OK" record of kFieldCount fields, each preceded by "@@@@@" and the last followed by
// one. Field n is "v<n>" except field 1 (member id "123"), 5 (telephone), 7 and 14 ("北京市"). The
// trailing separator means text appended later, such as a session token, lands after the last
// field.
std::string GoodRecord(const std::string& telephone = "010-5550-0142", const std::string& field7 = "1") {
    std::string r = "OK";
    for (int n = 1; n <= UserProfile::kFieldCount; ++n) {
        std::string v = "v" + std::to_string(n);
        if (n == 1) v = "123";
        if (n == 5) v = telephone;
        if (n == 7) v = field7;
        if (n == 14) v = "北京市";
        r += "@@@@@" + v;
    }
    return r + "@@@@@";
}

class LoginServiceTest : public ::testing::Test {
protected:
    // The first lambda gives the service host and the second the web-site host. The third runs the
    // job at once and counts it, so a test can see whether the web-site notice was sent without
    // any thread.
    LoginService MakeService() {
        return LoginService(
            transport, clock, [] { return std::string("svc.example:8080"); },
            [] { return std::string("www.example"); }, [this](std::function<void()> job) {
                ++asyncJobs;
                job();
            });
    }
    UserProfile Typed(const std::string& user = "demo", const std::string& pass = "pw") {
        UserProfile p;
        p.userName = user;
        p.password = pass;
        return p;
    }
    // Counts only login-endpoint requests, so the web-site notice is left out of the attempt
    // count.
    int LoginRequests() const {
        int n = 0;
        for (const auto& r : transport.requests) n += r.path.rfind(kLoginPrefix, 0) == 0;
        return n;
    }

    FakeTransport transport;
    FakeClock clock;
    int asyncJobs = 0;
};

// The last reply of a script repeats, so each script answers only "Error" or an empty body
// forever. Login then gives up after four attempts with three 10 ms sleeps and sends no notice.
// The transport and clock are replaced per script because the fixture members, and the clock's
// sleep list, outlive each pass.
TEST_F(LoginServiceTest, FourAttemptsTenMillisecondsApartWhenOnlyErrorsCome) {
    const std::vector<std::vector<std::string>> scripts = {
        {StatusReply("Error")},
        {""},
        {StatusReply("Error"), "", StatusReply("Error"), ""},
    };
    for (const auto& script : scripts) {
        transport = FakeTransport();
        clock = FakeClock();
        transport.Script(kLoginPrefix, script);
        UserProfile p = Typed();
        const auto result = MakeService().Login(p);
        EXPECT_EQ(result.outcome, LoginService::Outcome::NetworkFailed);
        EXPECT_EQ(result.message, "     登录失败,请检查网络是否连接正常!     ");
        EXPECT_EQ(LoginRequests(), 4);
        EXPECT_EQ(clock.sleeps, (std::vector<std::int64_t>{10, 10, 10}));
        EXPECT_EQ(asyncJobs, 0);
    }
}

// The third reply is usable, so the fourth is never asked for and only two sleeps happen. Field 14
// "北京市" comes back as ownCity "北京".
TEST_F(LoginServiceTest, StopsAtTheFirstUsableReply) {
    transport.Script(kLoginPrefix, {StatusReply("Error"), "", StatusReply(GoodRecord()), StatusReply("Error")});
    UserProfile p = Typed();
    const auto result = MakeService().Login(p);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(LoginRequests(), 3);
    EXPECT_EQ(clock.sleeps.size(), 2u);
    EXPECT_EQ(p.memberId, 123);
    EXPECT_EQ(p.ownCity, "北京");
    EXPECT_EQ(p.userName, "demo");
    EXPECT_EQ(transport.requests.front().host, "svc.example:8080");
}

// The user name goes out as GBK bytes, percent-encoded with the space as "+". "&" and "=" in the
// password become %26 and %3D, so they cannot split the query.
TEST_F(LoginServiceTest, UserNameAndPasswordAreUrlEncodedInTheRequest) {
    transport.Script(kLoginPrefix, {StatusReply(GoodRecord())});
    UserProfile p = Typed("张 三", "a&b=c");
    ASSERT_TRUE(MakeService().Login(p).ok());
    EXPECT_EQ(transport.requests.front().path,
              "/vendra/client/client_login.asp?action=Login_Client&loginSign=0&username=%D5%C5+%C8%FD"
              "&password=a%26b%3Dc");
}

// Each case expects exactly one request: these replies end the loop, unlike "Error" and an empty
// body.
TEST_F(LoginServiceTest, StatusWordsAndMissingFieldsGiveTheirMessages) {
    const struct {
        std::string reply;
        LoginService::Outcome outcome;
        const char* message;
    } cases[] = {
        {"NotGoInSign", LoginService::Outcome::NotGoInSign,
         "对不起，该登录帐号并不存在或者您的帐号还没开通，请先注册后重新登录！"},
        {"UserOrPassError", LoginService::Outcome::UserOrPassError, "      用户名错误或者此用户名不存在!      "},
        {"PassError", LoginService::Outcome::PassError, "      密码错误!      "},
        {GoodRecord(""), LoginService::Outcome::NoTelephone, "     会员电话号码为空,请修改资料后重新登录!     "},
        {GoodRecord("010", ""), LoginService::Outcome::NoField7,
         "     获取数据失败,请重新登录或与网管中心联系!     \n联系电话：400-555-0188　010-5550-0142"},
        // Telephone is checked before field 7.
        {GoodRecord("", ""), LoginService::Outcome::NoTelephone, "     会员电话号码为空,请修改资料后重新登录!     "},
        // Anything else is a member record; one without fields has no telephone.
        {"Welcome", LoginService::Outcome::NoTelephone, "     会员电话号码为空,请修改资料后重新登录!     "},
        // Status words are compared whole.
        {"PassError ", LoginService::Outcome::NoTelephone, "     会员电话号码为空,请修改资料后重新登录!     "},
    };
    // asyncJobs is reset per case because the fixture counter survives the loop.
    for (const auto& c : cases) {
        transport = FakeTransport();
        asyncJobs = 0;
        transport.Script(kLoginPrefix, {StatusReply(c.reply)});
        UserProfile p = Typed();
        const auto result = MakeService().Login(p);
        EXPECT_EQ(result.outcome, c.outcome) << c.reply;
        EXPECT_EQ(result.message, c.message) << c.reply;
        EXPECT_EQ(LoginRequests(), 1) << c.reply;
        EXPECT_EQ(asyncJobs, 0) << "no web-site notice after a failure: " << c.reply;
    }
}

// The notice is a second request, to the web-site host, carrying the typed name and password as
// they were entered.
TEST_F(LoginServiceTest, SuccessSendsTheWebSiteNoticeWithTheTypedCredentials) {
    transport.Script(kLoginPrefix, {StatusReply(GoodRecord())});
    UserProfile p = Typed("demo1", "secret");
    ASSERT_TRUE(MakeService().Login(p).ok());
    ASSERT_EQ(asyncJobs, 1);
    ASSERT_EQ(transport.requests.size(), 2u);
    EXPECT_EQ(transport.requests[1].host, "www.example");
    EXPECT_EQ(transport.requests[1].path, "/client/softlogoin.php?userid=demo1&upass=secret");
}

// The session the login reply carries after the 43 fields goes to the
// transport; a reply without one (a service written from the documents)
// leaves the client without a session, and so does a failed login after a
// good one.
TEST_F(LoginServiceTest, TheSessionAfterTheFieldsGoesToTheTransport) {
    // A 64-character token. It is taken with or without a trailing separator, while text holding
    // '&' is refused and leaves the session empty.
    const std::string token(64, 'a');
    const struct {
        std::string reply;
        std::string session;
    } cases[] = {
        {StatusReply(GoodRecord() + token + "@@@@@"), token},
        {StatusReply(GoodRecord() + token), token},
        {StatusReply(GoodRecord()), ""},
        // Not a token: never pasted into a request.
        {StatusReply(GoodRecord() + "abc&userid=1@@@@@"), ""},
        {StatusReply(GoodRecord() + token + "&x@@@@@"), ""},
    };
    for (const auto& c : cases) {
        transport = FakeTransport();
        transport.Script(kLoginPrefix, {c.reply});
        UserProfile p = Typed();
        ASSERT_TRUE(MakeService().Login(p).ok());
        EXPECT_EQ(p.sessionToken, c.session) << c.reply;
        EXPECT_EQ(transport.session, c.session) << c.reply;
        // The 43 fields are read as before.
        EXPECT_EQ(p.memberId, 123);
        EXPECT_EQ(p.RawField(43), "v43");
    }
    // Presetting a session shows that a failed login clears the transport's token rather than
    // leaving the old one.
    transport.session = token;
    transport.Script(kLoginPrefix, {StatusReply("PassError")});
    UserProfile p = Typed();
    EXPECT_FALSE(MakeService().Login(p).ok());
    EXPECT_EQ(transport.session, "");
}

// GuestSetUp clears the member id, telephone, permission and type, sets city and province to "北京",
// and sends no request.
TEST_F(LoginServiceTest, GuestSetUpStartsFromAFreshProfile) {
    UserProfile p = Typed();
    p.memberId = 55;
    p.publishPermission = 1;
    p.memberType = 2;
    p.telephone = "123";
    LoginService::GuestSetUp(p);
    EXPECT_EQ(p.publishPermission, 0);
    EXPECT_EQ(p.memberType, 0);
    EXPECT_EQ(p.ownCity, "北京");
    EXPECT_EQ(p.ownProvince, "北京");
    EXPECT_EQ(p.memberId, 0);
    EXPECT_EQ(p.telephone, "");
    EXPECT_TRUE(transport.requests.empty());
}

class RememberedLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name joins the random seed and the test name so each test gets its own;
        // the file is removed so every test starts without one.
        dir = std::filesystem::temp_directory_path() /
              ("tarvo-remember-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        path = (dir / "Cfg.dat").string();
        std::filesystem::remove(path);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string path;
};

// Reading a missing file yields every default and does not create the file.
TEST_F(RememberedLoginTest, MissingFileMeansNothingRemembered) {
    ProfileFile settings(path);
    const auto r = RememberedLogin::Read(settings);
    EXPECT_FALSE(r.rememberPassword);
    EXPECT_FALSE(r.autoLogin);
    EXPECT_EQ(r.userName, "");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// "张三" and "pw1" are stored as Base64 of their GBK bytes. Read hides the name until
// remember-password is set, while ReadUserName ignores that flag.
TEST_F(RememberedLoginTest, CredentialsAreBase64OfTheGbkBytesAndReadOnlyWhenRemembered) {
    ProfileFile settings(path);
    ASSERT_TRUE(RememberedLogin::WriteCredentials(settings, "张三", "pw1"));
    EXPECT_EQ(settings.Read("UserInfo", "usernametarvocom"), "1cXI/Q==");
    EXPECT_EQ(settings.Read("UserInfo", "passwordtarvocom"), "cHcx");

    EXPECT_EQ(RememberedLogin::Read(settings).userName, "");  // "记住密码" not ticked
    EXPECT_EQ(RememberedLogin::ReadUserName(settings), "张三");

    ASSERT_TRUE(RememberedLogin::WriteRememberPassword(settings, true));
    const auto r = RememberedLogin::Read(settings);
    EXPECT_TRUE(r.rememberPassword);
    EXPECT_EQ(r.userName, "张三");
    EXPECT_EQ(r.password, "pw1");

    // Stored without padding, the value still decodes.
    settings.Write("UserInfo", "passwordtarvocom", "cHcxMg");
    EXPECT_EQ(RememberedLogin::Read(settings).password, "pw12");
}

// Remember-password holds only for "1", and auto-login for any value but "" and "0".
// WriteAutoLogin writes "0" or "1" to both sections.
TEST_F(RememberedLoginTest, FlagValues) {
    ProfileFile settings(path);
    const struct {
        const char* value;
        bool remember;  // only "1"
        bool autoLogin; // anything but "" and "0"
    } cases[] = {{"1", true, true}, {"0", false, false}, {"", false, false}, {"yes", false, true}, {"2", false, true}};
    for (const auto& c : cases) {
        settings.Write("UserInfo", "nopasstarvocom", c.value);
        settings.Write("UserInfo", "autologintarvocom", c.value);
        const auto r = RememberedLogin::Read(settings);
        EXPECT_EQ(r.rememberPassword, c.remember) << c.value;
        EXPECT_EQ(r.autoLogin, c.autoLogin) << c.value;
    }
    RememberedLogin::WriteAutoLogin(settings, false);
    EXPECT_EQ(settings.Read("UserInfo", "autologintarvocom"), "0");
    RememberedLogin::WriteAutoLogin(settings, true);
    EXPECT_EQ(settings.Read("UserInfo", "autologintarvocom"), "1");
    // The settings dialog's copy of the same name is kept equal.
    EXPECT_EQ(settings.Read("Setting", "autologintarvocom", "absent"), "1");
}

}  // namespace
}  // namespace tarvo
