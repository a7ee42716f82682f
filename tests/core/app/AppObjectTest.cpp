/*
 * Exercises AppObject's host tables, probing and host selection, derived paths and sign-off
 * notice, plus FitHostList and the way ResolveLaunch layers defaults, a deployment file, the
 * environment and flags. FakeTransport answers each host from a map and records every request, so
 * tests can assert which hosts were asked and in what order. Each AppObjectTest builds a fresh
 * AppObject over five service and six data hosts, with the network check forced true and the
 * absent hook only counting its calls. LaunchTest works in a per-process temporary directory and
 * removes the ini files it writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/app/AppObject.h"
#include "core/app/Deployment.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"

namespace tarvo {
namespace {

// Scripted replies per host; records every request.
class FakeTransport : public Transport {
public:
    // Records the request before looking up the reply, so an unscripted host still shows in
    // requests and answers with an empty string, which every probe in ProbeRules treats as a
    // failure.
    std::string Get(const std::string& host, const std::string& path) override {
        // Guards the shared vector because ConcurrentReselectionAlwaysReadsAWholeHost has three
        // selector threads calling Get at once.
        std::lock_guard<std::mutex> lock(mutex_);
        requests.emplace_back(host, path);
        auto it = replies.find(host);
        return it == replies.end() ? std::string() : it->second;
    }
    // Every download fails with -1.
    int Download(const std::string&, const std::string&) override { return -1; }

    // Whole reply per host name, returned for every path on that host; tests fill it before
    // probing.
    std::map<std::string, std::string> replies;
    // Host and path of each Get in call order; tests clear it between rounds to count the probes
    // of one selection.
    std::vector<std::pair<std::string, std::string>> requests;

private:
    std::mutex mutex_;
};

// Five service and six data hosts fill the tables exactly, so the entry after the last host reads
// "NULL" and later ones are empty, as TablesPathsAndInitialHosts checks; the domain becomes
// InstanceName.
Deployment TestDeployment() {
    Deployment d = Deployment::Defaults();
    d.serviceHosts = {"s0", "s1", "s2", "s3", "s4"};
    d.dataHosts = {"d0", "d1", "d2", "d3", "d4", "d5"};
    d.domain = "tarvo.test";
    return d;
}

class AppObjectTest : public ::testing::Test {
protected:
    // transport_ is declared before app_, so it is already constructed when app_ is handed it;
    // members are built in declaration order, not initializer order.
    AppObjectTest() : app_(transport_, TestDeployment(), "/opt/tarvo", "tarvo") {
        // The network check always passes so probes reach the transport, and the absent hook only
        // counts its calls for the tests to read.
        app_.SetNetworkCheck([] { return true; });
        app_.SetNetworkAbsentHook([this] { ++absentCalls_; });
    }
    FakeTransport transport_;
    AppObject app_;
    int absentCalls_ = 0;
};

// Construction alone sends no request. Paths are the program directory, given without a trailing
// slash and returned with one, plus a fixed file name.
TEST_F(AppObjectTest, TablesPathsAndInitialHosts) {
    EXPECT_EQ(app_.Version(), "1.42.0.1");
    const auto& st = app_.ServiceHostTable();
    EXPECT_EQ(st[0], "s0");
    EXPECT_EQ(st[4], "s4");
    EXPECT_EQ(st[5], "NULL");
    EXPECT_EQ(st[6], "");
    const auto& dt = app_.DataHostTable();
    EXPECT_EQ(dt[5], "d5");
    EXPECT_EQ(dt[6], "NULL");
    EXPECT_EQ(dt[9], "");
    // Before any selection: no service host, and the first data host untested.
    EXPECT_EQ(app_.ServiceHost(), "");
    EXPECT_EQ(app_.DataHost(), "d0");
    EXPECT_TRUE(transport_.requests.empty());

    EXPECT_EQ(app_.ProgramDir(), "/opt/tarvo/");
    EXPECT_EQ(app_.SettingsPath(), "/opt/tarvo/Cfg.dat");
    EXPECT_EQ(app_.DatabasePath(), "/opt/tarvo/MyClient.Dll");
    EXPECT_EQ(app_.UpdaterPath(), "/opt/tarvo/UpDate.exe");
    EXPECT_EQ(app_.Settings().Path(), "/opt/tarvo/Cfg.dat");
    EXPECT_EQ(app_.InstanceName(), "tarvo.test");
}

TEST_F(AppObjectTest, ServiceSelectionTriesEachHostOnceThenFails) {
    // Five rounds in a row with no reply scripted show that a failed selection asks all five hosts
    // once at endpoints::kTestInfo, and that nothing is skipped or remembered by the next round;
    // the hook stays silent because the network check passes.
    for (int round = 0; round < 5; ++round) {
        transport_.requests.clear();
        EXPECT_FALSE(app_.SelectServiceHost());
        ASSERT_EQ(transport_.requests.size(), 5u);
        std::set<std::string> hosts;
        for (const auto& r : transport_.requests) {
            hosts.insert(r.first);
            EXPECT_EQ(r.second, endpoints::kTestInfo);
        }
        EXPECT_EQ(hosts.size(), 5u);
    }
    EXPECT_EQ(absentCalls_, 0);
}

// The probe-order callback gets the table size and returns indices, here from the last down. s3
// needs a Base64 status reply and d2 a plain one, following ProbeRules, so selection stops at the
// first passing host and the last data probe uses endpoints::kCheckWeb.
TEST_F(AppObjectTest, SelectionStopsAtTheFirstPassingHost) {
    transport_.replies["s3"] = Base64Encode("TestOK");
    transport_.replies["d2"] = "TestOK";
    app_.SetProbeOrder([](int n) {
        std::vector<int> order;
        for (int i = n - 1; i >= 0; --i) order.push_back(i);
        return order;
    });
    EXPECT_TRUE(app_.SelectServiceHost());
    EXPECT_EQ(app_.ServiceHost(), "s3");
    ASSERT_EQ(transport_.requests.size(), 2u);  // s4, then s3
    transport_.requests.clear();
    EXPECT_TRUE(app_.SelectDataHost());
    EXPECT_EQ(app_.DataHost(), "d2");
    ASSERT_EQ(transport_.requests.size(), 4u);  // d5, d4, d3, d2
    EXPECT_EQ(transport_.requests.back(), (std::pair<std::string, std::string>{"d2", endpoints::kCheckWeb}));
}

// Indices 7 and -1 lie outside 0..5 and the extra 1s repeat one already probed; the test expects
// them dropped, so only d1 then d0 are asked, in first-seen order, and with no replies the
// selection fails.
TEST_F(AppObjectTest, OrderSourceCannotMakeAHostProbedTwice) {
    app_.SetProbeOrder([](int) { return std::vector<int>{1, 1, 7, -1, 1, 0}; });
    EXPECT_FALSE(app_.SelectDataHost());
    ASSERT_EQ(transport_.requests.size(), 2u);
    EXPECT_EQ(transport_.requests[0].first, "d1");
    EXPECT_EQ(transport_.requests[1].first, "d0");
}

struct ProbeCase {
    const char* reply;
    bool serviceOk;  // reply decoded as a status reply
    bool dataOk;     // reply taken as it arrives
};

// Both probes get the same reply each round: the service probe passes only on the padded Base64
// reply and the data probe only on the exact plain text, so a trailing carriage return, an empty
// reply or an HTML page fails both.
TEST_F(AppObjectTest, ProbeRules) {
    const ProbeCase cases[] = {
        {"VGVzdE9L", true, false},   // Base64 "TestOK"
        {"RXJyb3I", false, false},   // "Error" without its padding
        {"TestOK", false, true},     // plain
        {"RXJyb3I=", false, false},  // "Error"
        {"", false, false},
        {"<html>404</html>", false, false},
        {"TestOK\r", false, false},
    };
    // Fixed hosts bypass selection, so each Test* call probes one known name and its scripted
    // reply.
    app_.SetServiceHost("svc");
    app_.SetDataHost("dat");
    for (const auto& c : cases) {
        transport_.replies["svc"] = c.reply;
        transport_.replies["dat"] = c.reply;
        EXPECT_EQ(app_.TestServiceHost(), c.serviceOk) << c.reply;
        EXPECT_EQ(app_.TestDataHost(), c.dataOk) << c.reply;
    }
}

// A false network check makes both a whole selection and a single probe call the absent hook once
// each and return false without any request.
TEST_F(AppObjectTest, NoNetworkCallsTheHookOnceAndProbesNothing) {
    app_.SetNetworkCheck([] { return false; });
    EXPECT_FALSE(app_.SelectServiceHost());
    EXPECT_EQ(absentCalls_, 1);
    EXPECT_FALSE(app_.TestDataHost());
    EXPECT_EQ(absentCalls_, 2);
    EXPECT_TRUE(transport_.requests.empty());
}

// A reader polls DataHost while three threads each reselect 50 times. No replies are scripted, so
// every selection fails, yet each value read must still be a whole two-character data host name;
// an empty or torn string counts as bad.
TEST_F(AppObjectTest, ConcurrentReselectionAlwaysReadsAWholeHost) {
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            const std::string h = app_.DataHost();
            if (h.size() != 2 || h[0] != 'd') ++bad;
        }
    });
    std::vector<std::thread> selectors;
    for (int i = 0; i < 3; ++i) {
        selectors.emplace_back([&] {
            for (int j = 0; j < 50; ++j) app_.SelectDataHost();
        });
    }
    for (auto& t : selectors) t.join();
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(AppObjectTest, SignOffNotice) {
    // SendSignOff sends one request to the current service host, with the user id placed in the
    // query.
    app_.SetServiceHost("svc");
    app_.SendSignOff(1234);
    ASSERT_EQ(transport_.requests.size(), 1u);
    EXPECT_EQ(transport_.requests[0],
              (std::pair<std::string, std::string>{"svc", "/vendra/client/ChatInfo.asp?action=SetOffLineSign&userid=1234"}));
}

// Splits on commas, trims spaces, drops empty entries, then repeats the list cyclically up to the
// table size or cuts it: "a,b" to 5 gives a,b,a,b,a, and seven names to 6 keep the first six.
// Input with no names gives an empty list, not blank entries.
TEST(HostLists, FittedToTheTableSize) {
    EXPECT_EQ(FitHostList("a,b", 5), (std::vector<std::string>{"a", "b", "a", "b", "a"}));
    EXPECT_EQ(FitHostList(" a , ,b,c,d,e,f,g", 6), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_TRUE(FitHostList(" , ", 5).empty());
    EXPECT_TRUE(FitHostList("", 5).empty());
}

// Each run uses a directory named by process id under the gtest temporary directory; TearDown
// deletes the two ini files a test may write before rmdir, which only removes an empty directory.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "tarvo_launch_" + std::to_string(::getpid());
        ::mkdir(dir_.c_str(), 0700);
    }
    void TearDown() override {
        std::remove((dir_ + "/deploy.ini").c_str());
        std::remove((dir_ + "/other.ini").c_str());
        ::rmdir(dir_.c_str());
    }
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name) << text;
    }
    std::string dir_;
};

// Checks the layering: Deployment::Defaults, then deploy.ini found in the TARVO_HOME directory,
// then flags. File host lists are fitted like FitHostList, five service and six data entries; the
// key value is trimmed; homeSiteHost, absent from the file, keeps its default.
TEST_F(LaunchTest, DefaultsFileAndFlagsInThatOrder) {
    WriteFile("deploy.ini",
              "[Deployment]\nServiceHosts=svc1.tarvo.com:8080, svc2.tarvo.com\nDataHosts=data.tarvo.com\n"
              "WebSiteHost=www.tarvo.com\nDomain=tarvo.net\nUpdatePublicKey= file-key \n"
              "UpdateHost=https://updates.tarvo.com:8443/\n");
    std::map<std::string, std::string> env = {{"TARVO_HOME", dir_}};
    // Reads the env map captured by reference, so later edits such as TARVO_DEPLOY affect later
    // ResolveLaunch calls; unset names give nullptr.
    auto getenv = [&](const char* n) -> const char* {
        auto it = env.find(n);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    const char* argv1[] = {"tarvo", nullptr};
    LaunchOptions o = ResolveLaunch(1, const_cast<char**>(argv1), getenv);
    EXPECT_EQ(o.programDir, dir_ + "/");
    EXPECT_EQ(o.deployFile, dir_ + "/deploy.ini");
    EXPECT_EQ(o.deployment.serviceHosts,
              (std::vector<std::string>{"svc1.tarvo.com:8080", "svc2.tarvo.com", "svc1.tarvo.com:8080",
                                        "svc2.tarvo.com", "svc1.tarvo.com:8080"}));
    EXPECT_EQ(o.deployment.dataHosts, std::vector<std::string>(6, "data.tarvo.com"));
    EXPECT_EQ(o.deployment.webSiteHost, "www.tarvo.com");
    EXPECT_EQ(o.deployment.homeSiteHost, Deployment::Defaults().homeSiteHost);
    EXPECT_EQ(o.deployment.domain, "tarvo.net");
    // No key by default (such a client never replaces itself); the file's.
    EXPECT_EQ(Deployment::Defaults().updatePublicKey, "");
    EXPECT_EQ(o.deployment.updatePublicKey, "file-key");
    // An update host given as an https address counts by its host name.
    EXPECT_EQ(o.deployment.updateHost, "https://updates.tarvo.com:8443/");
    EXPECT_EQ(o.deployment.AllHosts().back(), "updates.tarvo.com:8443");

    // Flags beat the file; --deploy and the environment choose the file.
    WriteFile("other.ini", "[deployment]\ndomain=other.example\n");
    // TARVO_DEPLOY names other.ini, whose lower-case section and key are still read, and it is
    // chosen over the deploy.ini in the home directory.
    env["TARVO_DEPLOY"] = dir_ + "/other.ini";
    const std::string home = "--home=" + dir_;
    const char* argv2[] = {"tarvo",        home.c_str(), "--data-hosts", "x:1,y:2", "--update-host", "upd",
                           "--update-public-key=flag-key", nullptr};
    // argc 7 counts the program name and six arguments; --home uses the "=" form while
    // --data-hosts and --update-host take the next argument. Service hosts fall back to the
    // defaults because other.ini does not name them, so values from the first file do not carry
    // over.
    o = ResolveLaunch(7, const_cast<char**>(argv2), getenv);
    EXPECT_EQ(o.deployment.updatePublicKey, "flag-key");
    EXPECT_EQ(o.deployFile, dir_ + "/other.ini");
    EXPECT_EQ(o.deployment.domain, "other.example");
    EXPECT_EQ(o.deployment.serviceHosts, Deployment::Defaults().serviceHosts);
    EXPECT_EQ(o.deployment.dataHosts, (std::vector<std::string>{"x:1", "y:2", "x:1", "y:2", "x:1", "y:2"}));
    EXPECT_EQ(o.deployment.updateHost, "upd");

    // A missing deployment file leaves the defaults.
    env["TARVO_DEPLOY"] = dir_ + "/missing.ini";
    // With TARVO_DEPLOY naming a missing file, deployFile is empty and the defaults stay, even
    // though deploy.ini still sits in TARVO_HOME: there is no fallback to it.
    o = ResolveLaunch(1, const_cast<char**>(argv1), getenv);
    EXPECT_EQ(o.deployFile, "");
    EXPECT_EQ(o.deployment.domain, Deployment::Defaults().domain);
}

TEST_F(LaunchTest, ProgramDirectoryIsTheExecutablesWithoutOverrides) {
    // With getenv always returning nullptr, the program directory is the running executable's
    // directory with its slash kept, and the base name comes from that path, not from argv[0],
    // which says "whatever".
    const char* argv[] = {"whatever", nullptr};
    LaunchOptions o = ResolveLaunch(1, const_cast<char**>(argv), [](const char*) -> const char* { return nullptr; });
    ASSERT_FALSE(o.exePath.empty());
    EXPECT_EQ(o.programDir, o.exePath.substr(0, o.exePath.rfind('/') + 1));
    EXPECT_EQ(o.exeBaseName, "test_core_app");
}

}  // namespace
}  // namespace tarvo
