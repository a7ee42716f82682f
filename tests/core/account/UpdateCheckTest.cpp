#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/account/UpdateCheck.h"
#include "tests/core/account/AccountFakes.h"

namespace tarvo {
namespace {

using testing::FakeLauncher;
using testing::FakeTransport;
using testing::StatusReply;

TEST(UpdateVersionTest, OnlyMajorAndMinorCount) {
    const struct {
        const char* server;
        const char* own;
        bool newer;
    } cases[] = {
        {"1.42.0.2", "1.42.0.1", false}, {"1.42.9.9", "1.42.0.1", false}, {"1.43", "1.42.0.1", true},
        {"1.43.0.0", "1.42.0.1", true},  {"2.0.0.0", "1.42.0.1", true},   {"1.41.9.9", "1.42.0.1", false},
        {"0.99", "1.42.0.1", false},     {"", "1.42.0.1", false},         {"1", "1.42.0.1", false},
        {"2", "1.42.0.1", true},         {"1.100", "1.42.0.1", true},     {"1.9", "1.42.0.1", false},
        {"abc", "1.42.0.1", false},      {"1.42", "1.42.0.1", false},     {"1.43beta", "1.42.0.1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNewerVersion(c.server, c.own), c.newer) << c.server;
}

TEST(UpdateVersionTest, ReplyFieldsAreBetweenTheHashes) {
    auto r = VersionReply::Parse("OK#1.43.0.0#http://h/tarvo.CRS#rest");
    EXPECT_EQ(r.version, "1.43.0.0");
    EXPECT_EQ(r.programUrl, "http://h/tarvo.CRS");
    r = VersionReply::Parse("#2.0#http://h/x");
    EXPECT_EQ(r.version, "2.0");
    EXPECT_EQ(r.programUrl, "http://h/x");
    r = VersionReply::Parse("1.43.0.0");
    EXPECT_EQ(r.version, "");
    EXPECT_EQ(r.programUrl, "");
}

class RecordingHost : public UpdateHost {
public:
    void SetTitle(const std::string& text) override { events.push_back("title:" + text); }
    void ShowMessage(const std::string& text) override { events.push_back("message:" + text); }
    void Pause(int ms) override { events.push_back("pause:" + std::to_string(ms)); }
    void EndClient() override { events.push_back("end"); }
    std::vector<std::string> events;
};

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tarvo-update-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    UpdateCheck Make(bool packaged = false, std::string alreadyNamed = "") {
        UpdateCheck::Config c;
        c.packaged = packaged;
        c.versionAlreadyNamed = std::move(alreadyNamed);
        c.ownVersion = "1.42.0.1";
        c.serviceHost = "svc.example:8080";
        c.updateHost = "update.example";
        c.newProgramFile = (dir / "tarvo.CRS").string();
        c.updaterFile = (dir / "UpDate.exe").string();
        return UpdateCheck(transport, launcher, c);
    }
    bool Exists(const char* name) const { return std::filesystem::exists(dir / name); }

    std::filesystem::path dir;
    FakeTransport transport;
    FakeLauncher launcher;
    RecordingHost host;
};

TEST_F(UpdateCheckTest, AutomaticUpdateDownloadsBothFilesStartsTheUpdaterAndEnds) {
    transport.Script("/vendra/client/UpdateVersion.asp?action=Auto",
                     {StatusReply("v#1.43.0.0#http://files.example/tarvo.CRS#")});
    EXPECT_EQ(Make().RunAutomatic(host), UpdateCheck::Outcome::Restarting);
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(transport.requests[0].host, "svc.example:8080");
    ASSERT_EQ(transport.downloadCalls.size(), 2u);
    EXPECT_EQ(transport.downloadCalls[0].url, "http://files.example/tarvo.CRS");
    EXPECT_EQ(transport.downloadCalls[0].file, (dir / "tarvo.CRS").string());
    EXPECT_EQ(transport.downloadCalls[1].url, "http://update.example:80/vendra/software/Update.exe");
    EXPECT_EQ(transport.downloadCalls[1].file, (dir / "UpDate.exe").string());
    EXPECT_EQ(host.events, (std::vector<std::string>{"title:正在升级,请稍候...", "title:升级成功,正在加载!", "end"}));
    ASSERT_EQ(launcher.runs.size(), 1u);
    EXPECT_EQ(launcher.runs[0].first, (dir / "UpDate.exe").string());
    EXPECT_EQ(launcher.runs[0].second, "");
    EXPECT_TRUE(Exists("tarvo.CRS"));
    const auto perms = std::filesystem::status(dir / "UpDate.exe").permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

TEST_F(UpdateCheckTest, AutomaticUpdateDoesNothingWithoutANewerVersion) {
    const std::vector<std::string> replies = {
        StatusReply("v#1.42.0.2#http://files.example/tarvo.CRS#"),  // same major.minor
        StatusReply("1.50.0.0"),                                      // no "#" fields
        StatusReply("Error"),
        "",  // request failed
    };
    for (const auto& reply : replies) {
        transport = FakeTransport();
        host.events.clear();
        transport.Script("/vendra/client/UpdateVersion.asp?action=Auto", {reply});
        const auto outcome = Make().RunAutomatic(host);
        EXPECT_TRUE(outcome == UpdateCheck::Outcome::UpToDate || outcome == UpdateCheck::Outcome::NoReply);
        EXPECT_TRUE(transport.downloadCalls.empty());
        EXPECT_TRUE(host.events.empty());
        EXPECT_TRUE(launcher.runs.empty());
    }
}

TEST_F(UpdateCheckTest, FailedDownloadsLeaveNoNewProgramBehindAndDoNotEnd) {
    const struct {
        std::vector<int> results;
        size_t calls;
    } cases[] = {
        {{0, -1}, 2u},  // updater fails after the program arrived
        {{-1}, 1u},     // program fails: the updater is not even fetched
    };
    for (const auto& c : cases) {
        transport = FakeTransport();
        host.events.clear();
        transport.Script("/vendra/client/UpdateVersion.asp?action=Auto", {StatusReply("#2.0.0.0#http://f/t.CRS")});
        transport.ScriptDownloads(c.results);
        EXPECT_EQ(Make().RunAutomatic(host), UpdateCheck::Outcome::DownloadFailed);
        EXPECT_EQ(transport.downloadCalls.size(), c.calls);
        EXPECT_FALSE(Exists("tarvo.CRS"));
        EXPECT_FALSE(Exists("UpDate.exe"));
        EXPECT_EQ(host.events, (std::vector<std::string>{"title:正在升级,请稍候..."}));
        EXPECT_TRUE(launcher.runs.empty());
    }
}

TEST_F(UpdateCheckTest, AnUpdaterThatCannotStartDoesNotEndTheClient) {
    launcher.runResult = false;
    transport.Script("/vendra/client/UpdateVersion.asp?action=Auto", {StatusReply("#2.0#http://f/t.CRS#")});
    EXPECT_EQ(Make().RunAutomatic(host), UpdateCheck::Outcome::UpdaterNotStarted);
    EXPECT_EQ(host.events.back(), "title:升级成功,正在加载!");
    EXPECT_FALSE(Exists("tarvo.CRS"));
}

TEST_F(UpdateCheckTest, ManualUpdateMessagesAndServiceHostUpdater) {
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#1.43.0.0#http://f/t.CRS#")});
    EXPECT_EQ(Make().RunManual(host), UpdateCheck::Outcome::Restarting);
    EXPECT_EQ(transport.requests[0].path, "/vendra/client/UpdateVersion.asp?action=Hand");
    ASSERT_EQ(transport.downloadCalls.size(), 2u);
    EXPECT_EQ(transport.downloadCalls[1].url, "http://svc.example:8080/vendra/software/Update.exe");
    EXPECT_EQ(host.events, (std::vector<std::string>{"message:程序检测到新版本,点击＂确定＂进行升级",
                                                     "message:升级成功,需要重新加载!", "pause:1000", "end"}));
}

TEST_F(UpdateCheckTest, ManualUpdateUpToDateErrorAndFailedDownload) {
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#1.42.5.0#http://f/t.CRS#")});
    EXPECT_EQ(Make().RunManual(host), UpdateCheck::Outcome::UpToDate);
    EXPECT_EQ(host.events, (std::vector<std::string>{"message:您所使用的已经是最新版本，不需要更新！"}));

    host.events.clear();
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("Error")});
    EXPECT_EQ(Make().RunManual(host), UpdateCheck::Outcome::NoReply);
    EXPECT_TRUE(host.events.empty());

    host.events.clear();
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#9.0#http://f/t.CRS#")});
    transport.ScriptDownloads({0, -1});
    EXPECT_EQ(Make().RunManual(host), UpdateCheck::Outcome::DownloadFailed);
    EXPECT_EQ(host.events, (std::vector<std::string>{"message:程序检测到新版本,点击＂确定＂进行升级"}));
    EXPECT_FALSE(Exists("tarvo.CRS"));
    EXPECT_TRUE(launcher.runs.empty());
}

// A packaged install: the package manager owns the program file. Whatever the
// service offers, nothing is downloaded, no updater starts, the client does
// not end; the member is told the version and where it comes from.
TEST_F(UpdateCheckTest, PackagedInstallNamesTheVersionAndNeverRunsTheUpdater) {
    const std::string named = "message:新版本 1.43.0.0 已发布，请通过系统的软件更新进行升级。";
    const struct {
        const char* name;
        bool automatic;
        std::string alreadyNamed;
        std::vector<std::string> events;
    } cases[] = {
        {"automatic, first time", true, "", {named}},
        {"automatic, an older version named before", true, "1.42.9.0", {named}},
        {"automatic, this version named before", true, "1.43.0.0", {}},
        {"manual, every time", false, "1.43.0.0", {named}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport = FakeTransport();
        host.events.clear();
        transport.Script(c.automatic ? "/vendra/client/UpdateVersion.asp?action=Auto"
                                     : "/vendra/client/UpdateVersion.asp?action=Hand",
                         {StatusReply("v#1.43.0.0#http://files.example/tarvo.CRS#")});
        UpdateCheck check = Make(true, c.alreadyNamed);
        const auto outcome = c.automatic ? check.RunAutomatic(host) : check.RunManual(host);
        EXPECT_EQ(outcome, UpdateCheck::Outcome::SystemUpdate);
        EXPECT_EQ(check.ServerVersion(), "1.43.0.0");
        EXPECT_EQ(host.events, c.events);
        EXPECT_TRUE(transport.downloadCalls.empty());
        EXPECT_TRUE(launcher.runs.empty());
        EXPECT_FALSE(Exists("tarvo.CRS"));
        EXPECT_FALSE(Exists("UpDate.exe"));
    }

    // Up to date stays up to date, packaged or not.
    transport = FakeTransport();
    host.events.clear();
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#1.42.5.0#http://f/t.CRS#")});
    EXPECT_EQ(Make(true).RunManual(host), UpdateCheck::Outcome::UpToDate);
    EXPECT_EQ(host.events, (std::vector<std::string>{"message:您所使用的已经是最新版本，不需要更新！"}));
}

}  // namespace
}  // namespace tarvo
