// Demo data and the traffic simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/feed/FeedParser.h"
#include "server/DemoData.h"
#include "server/Simulator.h"
#include "ServerTestSupport.h"

namespace tarvo::test {
namespace {

// A page size of 500 lets one top page carry enough records for the kind, closed and poster
// tallies below to pass their thresholds. It also sets the 500-record stride of the further-page
// starts.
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
    // rfind with position 0 only tests for a match at the very start, so this is a starts-with
    // check on the reply.
    ASSERT_EQ(record.rfind("LoginOK@@@@@", 0), 0u) << record;
    auto demo = server.Store().FindMemberByName(kDemoUser);
    ASSERT_TRUE(demo.has_value());
    EXPECT_EQ(demo->city, kDemoCity);
    EXPECT_EQ(server.Status(FormatPath(endpoints::kLogin, "pending", "pending1")), "NotGoInSign");
    // Generated members share one password; letter case is ignored as for
    // everyone, and a wrong password is still refused.
    EXPECT_EQ(server.Status(FormatPath(endpoints::kLogin, "member001", kDemoMemberPassword))
                  .rfind("LoginOK@@@@@", 0),
              0u);
    // An upper-cased name and password still log in a generated member, so both comparisons ignore
    // letter case; the next check shows a changed digit is still refused.
    EXPECT_EQ(server.Status(FormatPath(endpoints::kLogin, "MEMBER150", "TARVO123")).rfind("LoginOK", 0),
              0u);
    EXPECT_NE(server.Status(FormatPath(endpoints::kLogin, "member150", "tarvo124")).rfind("LoginOK", 0),
              0u);
    EXPECT_GE(server.Store().MemberCount(), 300);
    // Members live across many cities, not all in one.
    auto cities = server.Store().Scalar("SELECT COUNT(DISTINCT city) FROM members");
    ASSERT_TRUE(cities.has_value());
    // std::get throws if the scalar does not hold a long long, which would fail the test rather
    // than compare wrong values.
    EXPECT_GE(std::get<long long>(*cities), 20);

    TopPage all = ParseTopPage(server.Feed(
        FormatPath(endpoints::kTopDatasMode0, UrlEncodeText("全国信息").c_str(), 8)));
    // Ordinary postings; consolidation ones are listed apart.
    EXPECT_GE(all.total, 1600);
    // The total counts ordinary postings only, so it is held between 1600 and 2000 while the
    // consolidation postings are checked separately below.
    EXPECT_LE(all.total, 2000);
    // The total is far above 500, yet the page stops at the server's page size.
    ASSERT_EQ(all.records.size(), 500u);  // the page size of this server
    int cargo = 0, vehicle = 0, closed = 0, members = 0;
    for (const FeedRecord& r : all.records) {
        cargo += r.kind == "0";
        vehicle += r.kind == "1";
        closed += r.closed == "1";
        // Kind "0" and "1" are tallied separately, closed "1" marks a closed posting, and a poster
        // other than "0" marks a posting tied to a member.
        members += r.poster != "0";
    }
    EXPECT_GT(cargo, 150);
    EXPECT_GT(vehicle, 100);
    EXPECT_GT(closed, 20);
    EXPECT_GT(members, 80);
    // Every demo record survives the client's strict reading, further pages
    // included.
    for (long start : {0L, 500L, 1000L, 1500L}) {
        auto strict = ParseFurtherPage(server.Feed(FormatPath(
            endpoints::kCurDatasMode0, UrlEncodeText("全国信息").c_str(), start, start, 8)));
        ASSERT_TRUE(strict.has_value()) << start;
        EXPECT_FALSE(strict->empty()) << start;
    }
    // Seeding must have advanced both the deletion and the closing sequences, the latter past 100.
    EXPECT_GT(server.Store().MaxDeletedSeq(), 0);
    EXPECT_GT(server.Store().MaxClosedSeq(), 100);

    // The demo member's own city has traffic of its own.
    TopPage jinan = ParseTopPage(server.Feed(
        FormatPath(endpoints::kTopDatasMode0, UrlEncodeText("济南").c_str(), 8)));
    EXPECT_GT(jinan.total, 20);

    TopPage consolidation = ParseTopPage(server.Feed(
        FormatPath(endpoints::kTopDatasMode4, UrlEncodeText("全国信息").c_str(), 8)));
    EXPECT_GT(consolidation.total, 0);

    // The favourites flag wraps the member id in "B" and "E"; for example, id 7 gives "B7E".
    std::string flag = "B" + std::to_string(demo->id) + "E";
    TopPage favourites = ParseTopPage(server.Status(FormatPath(endpoints::kTopDatasMode3, flag.c_str())));
    // The demo member has exactly two favourites.
    EXPECT_EQ(favourites.total, 2);
    auto friends = server.Store().Scalar("SELECT COUNT(*) FROM friends WHERE member_id=?", {demo->id});
    ASSERT_TRUE(friends.has_value());
    EXPECT_GE(std::get<long long>(*friends), 3);
}

TEST(ServerDemoTest, SeedingIsDeterministic) {
    // Two separate in-memory stores are seeded on their own. Matching concatenations of every
    // member and posting row show that seeding yields the same values each time.
    ServerStore a(":memory:");
    ServerStore b(":memory:");
    SeedDemoData(a);
    SeedDemoData(b);
    const char* sql =
        "SELECT group_concat(user_name || company || city || mobile, '|') FROM members";
    EXPECT_EQ(a.Scalar(sql), b.Scalar(sql));
    const char* postings = "SELECT group_concat(content || contact || closed || deleted, '|') FROM postings";
    EXPECT_EQ(a.Scalar(postings), b.Scalar(postings));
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
    // Forty steps run on a store that holds a single member.
    for (int i = 0; i < 40; ++i) simulator.Step();
    auto max = store.Scalar("SELECT MAX(id) FROM postings");
    ASSERT_TRUE(max.has_value());
    // A max id of 40 in a fresh store means each step published exactly one posting. A count above
    // 30 still allows some of them to have been closed or deleted.
    EXPECT_EQ(std::get<long long>(*max), 40);
    EXPECT_GT(store.MaxClosedSeq() + store.MaxDeletedSeq(), 0);
    EXPECT_GT(store.PostingCount(), 30);
}

TEST(ServerDemoTest, SimulatorWritesToTheDemoMemberWhoseChatPollFindsIt) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    long long demo = server.AddMember(kDemoUser, kDemoPassword);
    long long other = server.AddMember("other", "other123");
    ASSERT_GT(demo, 0);
    ASSERT_GT(other, 0);
    Simulator simulator(server.Store(), 1000, 11);
    for (int i = 0; i < 40; ++i) simulator.Step();

    // The incoming-chat poll names the sender once, and the sender's
    // messages are then fetched once.
    std::string senders = server.Status(FormatPath(endpoints::kAutoGetSendInfo, static_cast<int>(demo)));
    // The poll reply must start with "OK@@" and name the other member as "||id@@".
    ASSERT_EQ(senders.rfind("OK@@", 0), 0u) << senders;
    EXPECT_NE(senders.find("||" + std::to_string(other) + "@@"), std::string::npos) << senders;
    // A second poll right after returns the bare "OK@@", because the first poll already reported
    // the sender.
    EXPECT_EQ(server.Status(FormatPath(endpoints::kAutoGetSendInfo, static_cast<int>(demo))), "OK@@");
    std::string messages = server.Status(FormatPath(endpoints::kGetMsgInfo, std::to_string(other).c_str(), static_cast<int>(demo)));
    EXPECT_NE(messages.find("||" + std::to_string(other) + "||"), std::string::npos) << messages;
    // A repeated fetch returns only "OK@@", so each message is delivered once.
    EXPECT_EQ(server.Status(FormatPath(endpoints::kGetMsgInfo, std::to_string(other).c_str(), static_cast<int>(demo))), "OK@@");
}

TEST(ServerDemoTest, SimulatedMembersWhoWriteAreOnlineSoTheDemoMemberCanAnswer) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    long long demo = server.AddMember(kDemoUser, kDemoPassword);
    std::vector<long long> others;
    for (int i = 0; i < 5; ++i) others.push_back(server.AddMember("other" + std::to_string(i), "other123"));
    auto online = [&](long long id) {
        return server.Status(FormatPath(endpoints::kGetOnLineSign, std::to_string(id).c_str()));
    };
    // Before the simulator runs, no added member is online.
    for (long long id : others) ASSERT_EQ(online(id), "0");

    Simulator simulator(server.Store(), 1000, 11);
    for (int i = 0; i < 40; ++i) simulator.Step();
    std::string senders = server.Status(FormatPath(endpoints::kAutoGetSendInfo, static_cast<int>(demo)));
    int writers = 0;
    for (long long id : others) {
        const bool wrote = senders.find("||" + std::to_string(id) + "@@") != std::string::npos;
        writers += wrote;
        // A member's online flag must match whether they wrote: writers show "1" and silent
        // members stay "0".
        EXPECT_EQ(online(id), wrote ? "1" : "0") << id;
        if (!wrote) continue;
        // The demo member's answer is accepted.
        EXPECT_EQ(server.Status(FormatPath(endpoints::kSendMsgInfo, static_cast<int>(id), static_cast<int>(demo),
                                           UrlEncodeText("在的").c_str())),
                  "AddOK");
    }
    // At least one of the five members must have written within 40 steps, so the loop above tests
    // something.
    EXPECT_GT(writers, 0);
}

TEST(ServerDemoTest, SimulatorThreadRollsAndStops) {
    ServerStore store(":memory:");
    // With a 100 interval, a first posting should appear well within the polling loop below.
    Simulator simulator(store, 100, 7);
    simulator.Start();
    // The loop waits at most 200 × 10 ms, about 2 s, and ends at the first stored posting.
    for (int i = 0; i < 200 && store.PostingCount() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    simulator.Stop();  // wakes the sleeping thread; must not hang
    EXPECT_GT(store.PostingCount(), 0);
    long long after = store.PostingCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // No posting arrives over 300 ms after Stop, three times the interval, so the thread has
    // ended.
    EXPECT_EQ(store.PostingCount(), after);
}

}  // namespace
}  // namespace tarvo::test
