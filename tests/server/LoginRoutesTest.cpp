// Probes, login and the member record, over HTTP.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "core/net/MemberScope.h"
#include "server/AccountRoutes.h"
#include "ServerTestSupport.h"

namespace tarvo::test {
namespace {

// The user name and password are URL-encoded, so quotes, spaces, empty values and non-ASCII text
// reach the login script as typed instead of breaking the query string.
std::string LoginPath(const std::string& user, const std::string& password) {
    return FormatPath(endpoints::kLogin, UrlEncodeText(user).c_str(),
                      UrlEncodeText(password).c_str());
}

// Fields 1..43 of a member record; index 0 is the lead-in.
std::vector<std::string> RecordFields(const std::string& record) {
    // Splits a record at each kMemberFieldDelimiter; a record that ends with the delimiter yields
    // a trailing empty piece, and an empty record yields one empty field.
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (true) {
        std::size_t next = record.find(kMemberFieldDelimiter, pos);
        fields.push_back(record.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        if (next == std::string::npos) break;
        // Stepping 5 characters past each match steps over the delimiter only when
        // kMemberFieldDelimiter is five characters long.
        pos = next + 5;
    }
    return fields;
}

// One server serves the whole suite, so members added by one test, such as "twin", stay visible to
// the tests that run after it.
class LoginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new TestServer();
        // These values come back in the login record: city 上海市 with province 上海 gives 上海 in fields
        // 14 and 15, 60 and 7 give fields 20 and 21, and the types, QQ number and vehicle values
        // give fields 25, 26, 29, 39 and 40.
        Member shanghai;
        shanghai.city = "上海市";
        shanghai.province = "上海";
        shanghai.publishInterval = 60;
        shanghai.infoNum = 7;
        shanghai.memberType = 2;
        shanghai.memberClass = 3;
        shanghai.qq = "12345678";
        shanghai.vehicleLoad = "30";
        shanghai.vehicleLength = "13";
        // Field 1 of every accepted login is compared with this id.
        memberId_ = server_->AddMember("Driver01", "Secret9", shanghai);
        Member pending;
        // The unapproved member answers NotGoInSign only with its right password; with a wrong one
        // it gets PassError like anyone else.
        pending.approved = false;
        server_->AddMember("waiting", "later123", pending);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    static TestServer* server_;
    static long long memberId_;
};

TestServer* LoginTest::server_ = nullptr;
long long LoginTest::memberId_ = 0;

TEST_F(LoginTest, ProbesAnswerTestOkInTheirReplyForms) {
    // Status reads the reply as a status word, while Get returns the body as sent; each probe must
    // give TestOK in its own form.
    EXPECT_EQ(server_->Status(endpoints::kTestInfo), "TestOK");
    EXPECT_EQ(server_->Get(endpoints::kCheckWeb), "TestOK");  // plain, undecoded
    // A known script asked for an unknown action fails as a status word.
    EXPECT_EQ(server_->Status("/vendra/client/info_upload.asp?action=Nothing"), "Error");
}

TEST_F(LoginTest, AcceptedLoginCarriesTheFortyThreeFieldsInOrder) {
    ASSERT_GT(memberId_, 0);
    std::string reply = server_->Status(LoginPath("Driver01", "Secret9"));
    auto f = RecordFields(reply);
    // lead-in, 43 fields, the session token, and the empty piece after the
    // closing delimiter
    ASSERT_EQ(f.size(), 46u) << reply;
    EXPECT_TRUE(IsSessionToken(f[44])) << f[44];
    EXPECT_EQ(f[45], "");
    EXPECT_EQ(f[1], std::to_string(memberId_));
    // Fields 2, 4 and 5 are not set by the fixture, so their values come from what Member or
    // AddMember supplies.
    EXPECT_EQ(f[2], "王先生");
    EXPECT_EQ(f[4], "Driver01物流");
    EXPECT_EQ(f[5], "0531-88886666");
    EXPECT_FALSE(f[7].empty());
    EXPECT_EQ(f[8], "1");              // may publish
    EXPECT_FALSE(f[10].empty());       // window title
    EXPECT_EQ(f[14], "上海");          // municipality without "市"
    EXPECT_EQ(f[15], "上海");
    EXPECT_EQ(f[20], "60");
    EXPECT_EQ(f[21], "7");
    EXPECT_EQ(f[25], "2");
    EXPECT_EQ(f[26], "3");
    EXPECT_EQ(f[29], "12345678");
    EXPECT_EQ(f[39], "30");
    EXPECT_EQ(f[40], "13");
}

// An unknown or empty user name gives UserOrPassError, a known name with a wrong or empty password
// gives PassError, and quote-laden text is treated as an ordinary unknown name.
TEST_F(LoginTest, StatusWordsForRefusedLogins) {
    struct Case {
        const char* user;
        const char* password;
        const char* reply;
    } cases[] = {
        {"nobody", "Secret9", "UserOrPassError"},
        {"Driver01", "Secret8", "PassError"},
        {"Driver01", "", "PassError"},
        {"waiting", "later123", "NotGoInSign"},
        {"waiting", "wrong", "PassError"},
        {"x' OR '1'='1", "x' OR '1'='1", "UserOrPassError"},
        {"", "Secret9", "UserOrPassError"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server_->Status(LoginPath(c.user, c.password)), c.reply)
            << c.user << " / " << c.password;
    }
    // A request without the keys is malformed.
    EXPECT_EQ(server_->Status("/vendra/client/client_login.asp?action=Login_Client"), "Error");
}

TEST_F(LoginTest, PasswordAndUserNameIgnoreLetterCase) {
    // The lowercase name "driver01" must still find Driver01's record, whatever the letter case of
    // the password.
    for (const char* password : {"secret9", "SECRET9", "sEcReT9"}) {
        auto f = RecordFields(server_->Status(LoginPath("driver01", password)));
        ASSERT_EQ(f.size(), 46u) << password;
        EXPECT_EQ(f[1], std::to_string(memberId_));
    }
}

TEST_F(LoginTest, PasswordIsStoredOnlyAsASaltedHash) {
    auto rows = server_->Store().Query("SELECT password_hash FROM members WHERE user_name=?",
                                       {std::string("Driver01")});
    ASSERT_EQ(rows.size(), 1u);
    std::string hash = rows[0].Text(0);
    // The stored value must begin with "$argon2" and contain the password in neither letter case.
    EXPECT_EQ(hash.rfind("$argon2", 0), 0u) << hash;
    EXPECT_EQ(hash.find("Secret9"), std::string::npos);
    EXPECT_EQ(hash.find("secret9"), std::string::npos);
    // Same password, different salt.
    long long other = server_->AddMember("twin", "Secret9");
    auto twin = server_->Store().Query("SELECT password_hash FROM members WHERE id=?", {other});
    ASSERT_EQ(twin.size(), 1u);
    EXPECT_NE(twin[0].Text(0), hash);
}

TEST_F(LoginTest, AdvertisementSignIsPlainAndLoginNoticeIsStatus) {
    std::string sign = server_->Get(endpoints::kAdvSign);
    ASSERT_GE(sign.size(), 3u);
    // Only the first character and the third character of the sign reply are checked: a 1, then
    // one of 0, 1 or 2.
    EXPECT_EQ(sign[0], '1');
    EXPECT_TRUE(sign[2] == '0' || sign[2] == '1' || sign[2] == '2');
    EXPECT_EQ(server_->Status(FormatPath(endpoints::kSoftLogin, "Driver01", "Secret9")), "LoginOK");
    EXPECT_EQ(server_->Status(FormatPath(endpoints::kSoftLogin, "Driver01", "nope")), "Error");
}

TEST(MemberRecordTest, AtSignsCannotShiftTheFields) {
    Member m;
    m.id = 5;
    m.userName = "u";
    m.contactName = "@lead";
    m.company = "a@@@@@b";
    m.telephone = "0531-1@";
    m.email = "me@example.com";
    // '@' in text fields comes back as the fullwidth '＠', so it cannot be read as part of a
    // delimiter, while the email keeps its '@'; 45 pieces is one fewer than a login reply, which
    // also carries the session token.
    auto f = RecordFields(MemberRecord(m, 0));
    ASSERT_EQ(f.size(), 45u);
    EXPECT_EQ(f[1], "5");
    EXPECT_EQ(f[2], "＠lead");
    EXPECT_EQ(f[4], "a＠＠＠＠＠b");
    EXPECT_EQ(f[5], "0531-1＠");
    EXPECT_EQ(f[16], "me@example.com");
}

TEST(ServerOptionsTest, ParsesFlagsAndRefusesBadOnes) {
    auto parse = [](std::vector<std::string> args, ServerOptions& options, std::string& message) {
        // argv[0] is the program name, as a real command line has; the strings in args outlive the
        // parse call, so the pointers stay valid.
        std::vector<char*> argv{const_cast<char*>("tarvo-server")};
        for (auto& a : args) argv.push_back(a.data());
        bool help = false;
        return ParseServerOptions(static_cast<int>(argv.size()), argv.data(), options, message, help);
    };
    ServerOptions o;
    std::string message;
    ASSERT_TRUE(parse({"--listen", "127.0.0.1:0", "--listen=0.0.0.0:8081", "--db", "x.db", "--demo",
                       "--simulate", "--port-file", "p.txt", "--page-size", "50"},
                      o, message))
        << message;
    // Both "--listen value" and "--listen=value" add an address, kept in the order given.
    EXPECT_EQ(o.listen, (std::vector<std::string>{"127.0.0.1:0", "0.0.0.0:8081"}));
    EXPECT_EQ(o.db, "x.db");
    EXPECT_TRUE(o.demo);
    EXPECT_TRUE(o.simulate);
    EXPECT_EQ(o.portFile, "p.txt");
    EXPECT_EQ(o.pageSize, 50);

    ServerOptions d;
    ASSERT_TRUE(parse({}, d, message));
    EXPECT_EQ(d.listen, (std::vector<std::string>{"127.0.0.1:8080"}));

    // Refused: a port with no host, a port above 65535, a flag with no value, a page size of zero
    // or not a number, and an unknown flag.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--listen", "8080"}, {"--listen", "host:99999"}, {"--listen"}, {"--page-size", "0"},
             {"--page-size", "ten"}, {"--bogus"}}) {
        ServerOptions b;
        EXPECT_FALSE(parse(bad, b, message)) << bad.front();
    }
}

TEST(ServerAppTest, ServesSeveralAddressesFromOneStoreAndWritesPortFile) {
    std::string portFile = ::testing::TempDir() + "tarvo-server-ports.txt";
    // Removing any old port file keeps a previous run's ports from being read.
    std::remove(portFile.c_str());
    ServerOptions options;
    options.db = ":memory:";
    // Port 0 lets each address take its own free port; the port file lists them in the order
    // given.
    options.listen = {"127.0.0.1:0", "127.0.0.1:0"};
    options.portFile = portFile;
    ServerApp app(options);
    std::string error;
    ASSERT_TRUE(app.Start(error)) << error;
    ASSERT_EQ(app.Ports().size(), 2u);
    std::ifstream in(portFile);
    int a = 0, b = 0;
    in >> a >> b;
    EXPECT_EQ(a, app.Ports()[0]);
    EXPECT_EQ(b, app.Ports()[1]);
    ServiceClient client;
    for (int port : app.Ports()) {
        EXPECT_EQ(client.Get("127.0.0.1:" + std::to_string(port), endpoints::kCheckWeb), "TestOK");
    }
    app.Stop();
    // The second Stop checks that stopping an app that has already stopped is accepted.
    app.Stop();
}

TEST(ServerAppTest, ExecutableServesUntilTerminated) {
    std::string portFile = ::testing::TempDir() + "tarvo-server-exe-port.txt";
    std::remove(portFile.c_str());
    std::string command = std::string(TARVO_SERVER_EXE) +
                          " --quiet --db :memory: --listen 127.0.0.1:0 --port-file " + portFile +
                          " & echo $!";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    long pid = 0;
    ASSERT_EQ(fscanf(pipe, "%ld", &pid), 1);
    pclose(pipe);
    int port = 0;
    // Polls the port file up to 200 times, 25 ms apart (about 5 s), until the server has written a
    // nonzero port.
    for (int i = 0; i < 200 && port == 0; ++i) {
        std::ifstream in(portFile);
        in >> port;
        if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ServiceClient client;
    EXPECT_EQ(client.Get("127.0.0.1:" + std::to_string(port), endpoints::kCheckWeb), "TestOK");
    // SIGTERM ends the background server; the test does not wait for it to exit.
    kill(static_cast<pid_t>(pid), SIGTERM);
}

}  // namespace
}  // namespace tarvo::test
