// The feed engine with the real service client and real worker threads
// against a tarvo-server on a loopback port: the first page after login, a
// posting another member publishes arriving through the new-page poll, and a
// posting deleted on the service being marked after the next synchronisation.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/app/AppObject.h"
#include "core/feed/FeedEngine.h"
#include "core/feed/FeedTable.h"
#include "core/feed/TaskRunner.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/account/UserProfile.h"
#include "core/net/ServiceClient.h"
#include "server/ServerApp.h"
#include "server/ServerStore.h"
#include "tests/core/feed/FeedEngineTestSupport.h"

namespace tarvo {
namespace {

using testing_support::FakeHost;

// Posted work waits for the test thread, which plays the user-interface thread.
class PumpedDispatcher : public Dispatcher {
public:
    void Post(std::function<void()> work) override {
        std::lock_guard<std::mutex> lock(mutex_);
        work_.push_back(std::move(work));
    }
    void PumpOnce() {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (work_.empty()) return;
                next = std::move(work_.front());
                work_.pop_front();
            }
            next();
        }
    }
    // Runs posted work until `done` holds (checked on this thread), at most ~20 s.
    bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 4000; ++i) {
            PumpOnce();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        PumpOnce();
        return done();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

// Real sleeping, a hundred times faster, so a rolled-in batch does not hold
// the test for four seconds.
class FastClock : public Clock {
public:
    std::int64_t NowMs() override { return SystemClock::Instance().NowMs(); }
    void SleepMs(std::int64_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms / 100 + 1));
    }
};

class FeedEngineE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ServerOptions options;
        options.db = ":memory:";
        options.listen = {"127.0.0.1:0"};
        options.quiet = true;
        server = std::make_unique<ServerApp>(options);
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        hostName = "127.0.0.1:" + std::to_string(server->Ports().front());

        Deployment d;
        d.serviceHosts.assign(Deployment::kServiceHostCount, hostName);
        d.dataHosts.assign(Deployment::kDataHostCount, hostName);
        d.webSiteHost = d.homeSiteHost = d.updateHost = hostName;
        d.domain = "tarvo.test";
        app = std::make_unique<AppObject>(client, d, ::testing::TempDir());
        app->SetServiceHost(hostName);
        app->SetNetworkCheck([] { return true; });
    }
    void TearDown() override {
        if (engine) engine->Shutdown();
        runner.Shutdown();
        if (server) server->Stop();
    }

    long long AddMember(const std::string& user, const std::string& city) {
        Member m;
        m.userName = user;
        m.city = city;
        m.province = "湖北省";
        m.telephone = "027-88886666";
        m.contactName = "王先生";
        m.company = user + "物流";
        return server->Store().AddMember(m, "secret");
    }
    long long AddPosting(const std::string& content, long long poster) {
        Posting p;
        p.code = "武汉";
        p.kind = "0";
        p.infoClass = "0";
        p.content = content;
        p.contact = "0531-12345678";
        p.poster = poster;
        p.company = "测试物流";
        p.province = "湖北省";
        return server->Store().AddPosting(p);
    }
    int RowOf(const std::string& id) {
        for (int r = 0; r < table.RowCount(); ++r)
            if (table.Cell(r, kColId) == id) return r;
        return -1;
    }

    std::unique_ptr<ServerApp> server;
    std::string hostName;
    ServiceClient client;
    std::unique_ptr<AppObject> app;
    FastClock clock;
    PumpedDispatcher dispatcher;
    ThreadTaskRunner runner;
    FakeHost host;
    FeedTable table;
    std::unique_ptr<FeedEngine> engine;
};

TEST_F(FeedEngineE2ETest, FirstPageNewPostingAndDeletionReachTheFeed) {
    const long long alice = AddMember("alice", "武汉");
    const long long bob = AddMember("bob", "济南");
    const long long first = AddPosting("武汉到北京 求车 9.6米", bob);
    const long long second = AddPosting("济南到武汉 整车货物", bob);
    AddPosting("上海到广州 零担", bob);  // not an arrival listing of 武汉

    // Login as alice.
    const std::string login = StatusReplyText(client.Get(
        hostName, FormatPath(endpoints::kLogin, UrlEncodeText("alice").c_str(), UrlEncodeText("secret").c_str())));
    ASSERT_NE(login.find("@@@@@"), std::string::npos) << login;

    engine = std::make_unique<FeedEngine>(client, *app, clock, dispatcher, runner, host, table);
    engine->SetMemberId(alice);
    engine->SetHomeRegion("武汉");
    engine->StartFirstFetchAfterLogin();  // arrival listing by the home region
    engine->SetSiteList({"武汉"});          // as the main window does right after
    ASSERT_TRUE(dispatcher.PumpUntil([&] {
        return engine->ListingIdle() && !host.timers.empty() && host.timers.back() == "start 1 30000";
    }));
    EXPECT_EQ(engine->Total(), 2);
    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_GE(RowOf(std::to_string(first)), 0);
    EXPECT_GE(RowOf(std::to_string(second)), 0);
    EXPECT_NE(table.Cell(RowOf(std::to_string(second)), kColDisplay).find("济南到武汉 整车货物"),
              std::string::npos);

    // Bob logs in on a client of his own and publishes through the service
    // (his session goes with it); alice's next poll brings it in at the top.
    ServiceClient bobClient;
    const std::string bobLogin = StatusReplyText(bobClient.Get(
        hostName, FormatPath(endpoints::kLogin, UrlEncodeText("bob").c_str(), UrlEncodeText("secret").c_str())));
    bobClient.SetSessionToken(UserProfile::SessionTokenOf(bobLogin));
    ASSERT_FALSE(bobClient.SessionToken().empty()) << bobLogin;
    const std::string added = StatusReplyText(bobClient.Get(
        hostName,
        FormatPath(endpoints::kAddInfo, UrlEncodeText("武汉").c_str(), "1", "0",
                   UrlEncodeText("武汉到长沙 回程车 便宜").c_str(), UrlEncodeText("13900000000").c_str(),
                   std::to_string(bob).c_str(), UrlEncodeText("bob物流").c_str(), UrlEncodeText("济南").c_str(),
                   "", "", "bob", 1, 1, "")));
    ASSERT_EQ(added, "AddOK");
    const std::string published = std::to_string(server->Store().NewestPostingOf(bob));

    engine->OnTimer(FeedEngine::kNewPageTimer);
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return engine->Total() == 3 && !engine->NewPagePollRunning(); }));
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.Cell(0, kColId), published);
    EXPECT_EQ(table.Cell(0, kColKindText), "车源");
    EXPECT_NE(table.Cell(0, kColDisplay).find("武汉到长沙 回程车 便宜"), std::string::npos);
    EXPECT_EQ(host.sounds, (std::vector<std::string>{"1"}));
    EXPECT_EQ(host.counts.back(), 3);

    // Bob deletes his first posting; the next synchronisation marks it.
    const std::string deleted = StatusReplyText(bobClient.Get(
        hostName, FormatPath(endpoints::kSetDelInfo, std::to_string(first).c_str(), static_cast<int>(bob))));
    ASSERT_EQ(deleted, "SetOK");

    engine->OnTimer(FeedEngine::kSyncTimer);
    const int row = RowOf(std::to_string(first));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return table.Cell(row, kColDisplay) == "Ξ该条信息已被删除!§"; }))
        << table.Cell(row, kColDisplay);
    EXPECT_TRUE(IsListed(table.DeletedList(), std::to_string(first)));
    EXPECT_FALSE(engine->DeletedMaxId().empty());
    // The other rows keep their text.
    EXPECT_NE(table.Cell(RowOf(std::to_string(second)), kColDisplay), "Ξ该条信息已被删除!§");
}

}  // namespace
}  // namespace tarvo
