// Demo data and the traffic simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/feed/FeedParser.h"
#include "server/DemoData.h"
#include "server/Simulator.h"
#include "ServerTestSupport.h"

namespace tarvo::test {
namespace {

ServerOptions DemoOptions() {
    ServerOptions o;
    o.demo = true;
    o.pageSize = 500;
    return o;
}

TEST(ServerDemoTest, DemoServiceHasALoginPostingsAFriendAndFavourites) {
    TestServer server(DemoOptions());
    ASSERT_TRUE(server.Started());

    std::string record = server.Status(FormatPath(endpoints::kLogin, kDemoUser, kDemoPassword));
    ASSERT_EQ(record.rfind("LoginOK@@@@@", 0), 0u) << record;
    auto demo = server.Store().FindMemberByName(kDemoUser);
    ASSERT_TRUE(demo.has_value());
    EXPECT_EQ(server.Status(FormatPath(endpoints::kLogin, "pending", "pending1")), "NotGoInSign");

    TopPage all = ParseTopPage(server.Feed(
        FormatPath(endpoints::kTopDatasMode0, UrlEncodeText("全国信息").c_str(), 8)));
    EXPECT_GE(all.total, 150);  // ordinary postings; consolidation ones are listed apart
    EXPECT_EQ(static_cast<long>(all.records.size()), all.total);
    int cargo = 0, vehicle = 0, closed = 0;
    for (const FeedRecord& r : all.records) {
        cargo += r.kind == "0";
        vehicle += r.kind == "1";
        closed += r.closed == "1";
    }
    EXPECT_GT(cargo, 50);
    EXPECT_GT(vehicle, 30);
    EXPECT_GT(closed, 5);
    // Every demo record survives the client's strict reading.
    auto strict = ParseFurtherPage(server.Feed(
        FormatPath(endpoints::kCurDatasMode0, UrlEncodeText("全国信息").c_str(), 0L, 0L, 8)));
    ASSERT_TRUE(strict.has_value());
    EXPECT_EQ(strict->size(), all.records.size());
    EXPECT_GT(server.Store().MaxDeletedSeq(), 0);

    TopPage consolidation = ParseTopPage(server.Feed(
        FormatPath(endpoints::kTopDatasMode4, UrlEncodeText("全国信息").c_str(), 8)));
    EXPECT_GT(consolidation.total, 0);

    std::string flag = "B" + std::to_string(demo->id) + "E";
    TopPage favourites = ParseTopPage(server.Status(FormatPath(endpoints::kTopDatasMode3, flag.c_str())));
    EXPECT_EQ(favourites.total, 2);
    auto friends = server.Store().Scalar("SELECT COUNT(*) FROM friends WHERE member_id=?", {demo->id});
    ASSERT_TRUE(friends.has_value());
    EXPECT_GE(std::get<long long>(*friends), 1);
}

TEST(ServerDemoTest, SimulatorPublishesAndSometimesClosesOrDeletes) {
    ServerStore store(":memory:");
    Member m;
    m.userName = "sim";
    m.city = "济南";
    m.province = "山东省";
    m.telephone = "0531-1";
    ASSERT_GT(store.AddMember(m, "sim12345"), 0);
    Simulator simulator(store, 1000, 42);
    for (int i = 0; i < 40; ++i) simulator.Step();
    auto max = store.Scalar("SELECT MAX(id) FROM postings");
    ASSERT_TRUE(max.has_value());
    EXPECT_EQ(std::get<long long>(*max), 40);
    EXPECT_GT(store.MaxClosedSeq() + store.MaxDeletedSeq(), 0);
    EXPECT_GT(store.PostingCount(), 30);
}

TEST(ServerDemoTest, SimulatorThreadRollsAndStops) {
    ServerStore store(":memory:");
    Simulator simulator(store, 100, 7);
    simulator.Start();
    for (int i = 0; i < 200 && store.PostingCount() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    simulator.Stop();  // wakes the sleeping thread; must not hang
    EXPECT_GT(store.PostingCount(), 0);
    long long after = store.PostingCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(store.PostingCount(), after);
}

}  // namespace
}  // namespace tarvo::test
