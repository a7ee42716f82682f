// Password checks: the failed-login throttle (as a rule, and through the
// service), and the bounded hashing pool under a burst of logins.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/net/ServiceClient.h"
#include "server/LoginThrottle.h"
#include "server/PasswordGate.h"
#include "ServerTestSupport.h"

namespace tarvo::test {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

std::string LoginPath(const std::string& user, const std::string& password) {
    return FormatPath(endpoints::kLogin, UrlEncodeText(user).c_str(), UrlEncodeText(password).c_str());
}

ThrottleSettings Settings() {
    ThrottleSettings s;
    s.freeFailures = 2;
    s.accountFreeFailures = 4;
    s.firstDelay = Ms(1000);
    s.maxDelay = Ms(5000);
    s.forgetAfter = Ms(60000);
    return s;
}

TEST(LoginThrottle, DelaysGrowPerAddressThenPerAccountAndStopAtTheCap) {
    LoginThrottle throttle(Settings());
    auto t = LoginThrottle::Clock::now();
    // One address: two free failures, then 1 s, 2 s, 4 s, then the cap.
    const long long expected[] = {0, 0, 1000, 2000, 4000, 5000, 5000};
    for (long long delay : expected) {
        EXPECT_TRUE(throttle.Admit("7", "10.0.0.1", t).check);
        EXPECT_EQ(throttle.Failed("7", "10.0.0.1", t).count(), delay);
        t += Ms(60000 - 1);  // a patient guesser: every slot has passed
    }
    // Another account is not touched.
    EXPECT_EQ(throttle.Admit("8", "10.0.0.1", t).wait.count(), 0);
    EXPECT_EQ(throttle.Failed("8", "10.0.0.1", t).count(), 0);

    // Guessing one account from many addresses: each address is new, the
    // account-wide count still grows (four free failures).
    LoginThrottle spread(Settings());
    t = LoginThrottle::Clock::now();
    std::vector<long long> delays;
    for (int i = 0; i < 6; ++i) delays.push_back(spread.Failed("9", "10.0.1." + std::to_string(i), t).count());
    EXPECT_EQ(delays, (std::vector<long long>{0, 0, 0, 0, 1000, 2000}));
}

TEST(LoginThrottle, ParallelChecksAreSpacedAndThoseTooFarOutAreNotMade) {
    LoginThrottle throttle(Settings());
    auto t = LoginThrottle::Clock::now();
    for (int i = 0; i < 3; ++i) throttle.Failed("7", "a", t);  // now 1 s apart
    // Many checks arriving at once get slots one delay apart...
    std::vector<long long> waits;
    for (int i = 0; i < 8; ++i) {
        auto admission = throttle.Admit("7", "a", t);
        waits.push_back(admission.check ? admission.wait.count() : -1);
    }
    // ...and beyond the cap they are answered as wrong without a check.
    EXPECT_EQ(waits, (std::vector<long long>{0, 1000, 2000, 3000, 4000, 5000, -1, -1}));
    EXPECT_EQ(throttle.Admit("7", "a", t).wait.count(), 5000);

    // A right password clears the account; old failures are forgotten.
    throttle.Succeeded("7", "a");
    EXPECT_EQ(throttle.Admit("7", "a", t).wait.count(), 0);
    for (int i = 0; i < 3; ++i) throttle.Failed("7", "b", t);
    EXPECT_EQ(throttle.Failed("7", "b", t).count(), 2000);
    EXPECT_EQ(throttle.Admit("7", "b", t + Ms(70000)).wait.count(), 0);
}

TEST(PasswordGate, FailedLoginsAreAnsweredLateWithPassErrorWithoutHoldingTheService) {
    ServerOptions options;
    options.http.ioThreads = 1;
    options.passwords.throttle.freeFailures = 1;
    options.passwords.throttle.firstDelay = Ms(3000);
    options.passwords.throttle.maxDelay = Ms(3000);
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_GT(server.AddMember("guard01", "Right123"), 0);

    EXPECT_EQ(server.Status(LoginPath("guard01", "wrong1")), "PassError");  // free
    // The second failure is held back 3 s, and still says "PassError".
    auto started = std::chrono::steady_clock::now();
    auto late = std::async(std::launch::async, [&] {
        ServiceClient client;
        std::string reply = StatusReplyText(client.Get(server.Host(), LoginPath("guard01", "wrong2")));
        return std::make_pair(reply, std::chrono::steady_clock::now());
    });
    // While it waits, the one I/O thread serves everybody else.
    while (server.App().Passwords().PendingTimers() == 0 && late.wait_for(0ms) != std::future_status::ready) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(server.Get(endpoints::kCheckWeb), "TestOK");
    auto probed = std::chrono::steady_clock::now();
    auto [reply, answered] = late.get();
    EXPECT_EQ(reply, "PassError");
    EXPECT_GE(answered - started, Ms(3000));
    EXPECT_LT(probed, answered);

    // The right password still logs in (its check waits its turn).
    EXPECT_EQ(server.Status(LoginPath("guard01", "Right123")).rfind("LoginOK", 0), 0u);
    // The password change goes through the same throttle and keeps its word.
    int id = static_cast<int>(server.Store().FindMemberByName("guard01")->id);
    std::string change = FormatPath(endpoints::kModifyPassword, id, "NewPass9") + "&oldpassword=nope99";
    EXPECT_EQ(server.Status(change), "PassError");
}

// Peak resident memory of a process, in KiB.
long PeakKib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

TEST(PasswordGate, ABurstOfLoginsHashesAFewAtATimeAndMemoryStaysBounded) {
#ifndef TARVO_SERVER_EXE
    GTEST_SKIP() << "needs the tarvo-server executable";
#else
    // The real executable, so that its peak memory is its own.
    auto dir = std::filesystem::temp_directory_path() / ("tarvo-burst-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string portFile = (dir / "port").string();
    std::string db = (dir / "burst.db").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(TARVO_SERVER_EXE, TARVO_SERVER_EXE, "--demo", "--quiet", "--db", db.c_str(), "--listen",
              "127.0.0.1:0", "--port-file", portFile.c_str(), "--hash-threads", "2", "--threads", "1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int port = 0;
    for (int i = 0; i < 600 && port == 0; ++i) {
        std::ifstream in(portFile);
        in >> port;
        if (port == 0) std::this_thread::sleep_for(50ms);
    }
    ASSERT_GT(port, 0);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const long before = PeakKib(pid);

    // Twenty logins at once, half of them wrong; every one gets its word.
    std::vector<std::future<std::string>> logins;
    for (int i = 0; i < 20; ++i) {
        logins.push_back(std::async(std::launch::async, [&, i] {
            ServiceClient client;
            std::string user = "member" + std::string(i < 9 ? "00" : "0") + std::to_string(i + 1);
            return StatusReplyText(client.Get(host, LoginPath(user, i % 2 ? "tarvo123" : "wrong")));
        }));
    }
    for (int i = 0; i < 20; ++i) {
        std::string reply = logins[i].get();
        if (i % 2) {
            EXPECT_EQ(reply.rfind("LoginOK", 0), 0u) << i;
        } else {
            EXPECT_EQ(reply, "PassError") << i;
        }
    }
    const long after = PeakKib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dir);

    // Each hash holds 64 MiB: twenty at once would add over a gigabyte;
    // two hashers add at most about 128 MiB over what seeding already used.
    ASSERT_GT(before, 0);
    EXPECT_LT(after, before + 200 * 1024) << "peak " << after / 1024 << " MiB, before " << before / 1024 << " MiB";
#endif
}

}  // namespace
}  // namespace tarvo::test
