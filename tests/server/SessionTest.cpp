// Member sessions: the login opens one, member-scoped requests need the
// session of the member who owns what they read or change (--auth strict),
// sign-off and a day without use end it, and --auth open serves the
// documents' bare forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/account/UserProfile.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/MemberScope.h"
#include "core/net/TextCodec.h"
#include "server/ServerStore.h"
#include "server/Sessions.h"
#include "tests/server/ServerTestSupport.h"

namespace tarvo {
namespace {

using test::TestServer;

constexpr long long kDay = 24 * 3600;

std::string Id(long long id) { return std::to_string(id); }
int Int(long long id) { return static_cast<int>(id); }

// A server whose clock the test moves.
struct Exchange {
    explicit Exchange(AuthMode auth) : server(Options(), auth) {}
    ServerOptions Options() {
        ServerOptions o;
        o.clock = [this] { return now.load(); };
        return o;
    }

    // Logs in; the session token of the reply ("" when none).
    std::string Login(const std::string& user, const std::string& password) {
        const std::string reply =
            server.Status(FormatPath(endpoints::kLogin, UrlEncodeText(user).c_str(), UrlEncodeText(password).c_str()));
        return UserProfile::SessionTokenOf(reply);
    }
    // The decoded reply of `path` sent with `token` ("" = none).
    std::string As(const std::string& token, const std::string& path) {
        return server.Status(token.empty() ? path : path + "&sid=" + token);
    }

    std::atomic<long long> now{1'700'000'000};
    TestServer server;
};

// One member-scoped request per route family and owner kind: how to send it
// for member `a` (who may own a friend record `record` and a posting
// `posting`), and the reply it gets when it is allowed.
struct Action {
    const char* name;
    std::function<std::string(long long a, long long b, long long record, long long posting)> path;
    std::string accepted;  // the reply, or its beginning when it ends in "*"
};

std::vector<Action> MemberActions() {
    using namespace endpoints;
    return {
        {"online sign", [](long long a, long long, long long, long long) { return FormatPath(kAddOnLineSign, Int(a)); },
         "SetOK"},
        {"friends list", [](long long a, long long, long long, long long) { return FormatPath(kGetFriends, Int(a)); },
         "OK@@*"},
        {"add friend",
         [](long long a, long long b, long long, long long) {
             return FormatPath(kAddFriend, "x", "", "", Id(b).c_str(), Int(a));
         },
         "AddOK@@*"},
        {"delete friend record",
         [](long long, long long, long long record, long long) { return FormatPath(kDelFriend, Id(record).c_str()); },
         "DelOK"},
        {"collect",
         [](long long a, long long, long long, long long p) {
             return FormatPath(kSetCollect, Id(p).c_str(), ("B" + Id(a) + "E").c_str());
         },
         "SetOK"},
        {"favourites page",
         [](long long a, long long, long long, long long) {
             return FormatPath(kTopDatasMode3, ("B" + Id(a) + "E").c_str());
         },
         "OK*"},
        {"favourites further page (other directory)",
         [](long long a, long long, long long, long long) {
             return FormatPath(kCurDatasMode3, 0L, 1L, ("B" + Id(a) + "E").c_str());
         },
         "OK@@*"},
        {"publish",
         [](long long a, long long, long long, long long) {
             return FormatPath(kAddInfo, UrlEncodeText("济南").c_str(), "0", "0",
                               UrlEncodeText("济南到上海 钢材 30吨").c_str(), "0531", Id(a).c_str(), "", "", "", "",
                               "alice", 1, 1, "");
         },
         "AddOK"},
        {"close own posting",
         [](long long a, long long, long long, long long p) { return FormatPath(kSetSuccessInfo, Id(p).c_str(), Int(a)); },
         "SetOK"},
        {"newest own posting id",
         [](long long a, long long, long long, long long) { return FormatPath(kGetInfoId, Id(a).c_str()); }, "*"},
        {"send chat",
         [](long long a, long long b, long long, long long) {
             return FormatPath(kSendMsgInfo, Int(b), Int(a), UrlEncodeText("你好").c_str());
         },
         "AddOK"},
        {"fetch chat (recipient)",
         [](long long a, long long b, long long, long long) { return FormatPath(kGetMsgInfo, Id(b).c_str(), Int(a)); },
         "OK@@*"},
        {"incoming-chat poll",
         [](long long a, long long, long long, long long) { return FormatPath(kAutoGetSendInfo, Int(a)); }, "OK@@*"},
        {"password change",
         [](long long a, long long, long long, long long) {
             return FormatPath(kModifyPasswordWithOld, Int(a), "secret2", "secret");
         },
         "ModifySuccess"},
        {"delete own posting",
         [](long long a, long long, long long, long long p) { return FormatPath(kSetDelInfo, Id(p).c_str(), Int(a)); },
         "SetOK"},
        {"sign-off", [](long long a, long long, long long, long long) { return FormatPath(kSetOffLineSign, Int(a)); },
         "SetOK"},
    };
}

bool Accepted(const std::string& reply, const std::string& expected) {
    if (!expected.empty() && expected.back() == '*') {
        return reply != "Error" && reply.rfind(expected.substr(0, expected.size() - 1), 0) == 0;
    }
    return reply == expected;
}

struct Members {
    long long alice = 0, bob = 0, carol = 0, record = 0, posting = 0;
};

Members Seed(TestServer& s) {
    Members m;
    m.alice = s.AddMember("alice", "secret");
    m.bob = s.AddMember("bob", "secret");
    m.carol = s.AddMember("carol", "secret");
    m.posting = s.AddPosting("济南", "alice的货 10吨", "0", "0", m.alice);
    // alice keeps carol as a friend: the record is alice's.
    m.record = s.Store().Insert("INSERT INTO friends (member_id, friend_id) VALUES (?, ?)", {m.alice, m.carol});
    return m;
}

// Alice's data with bob's session, with none, with an expired one or with
// something that is no session is refused under --auth strict, and nothing
// changes; with alice's own session every request is served.
TEST(Sessions, StrictServesAMembersDataOnlyWithThatMembersSession) {
    Exchange x(AuthMode::kStrict);
    ASSERT_TRUE(x.server.Started());
    const Members m = Seed(x.server);

    const std::string expired = x.Login("alice", "secret");
    ASSERT_TRUE(IsSessionToken(expired));
    x.now += kDay + 1;
    const std::string alice = x.Login("alice", "secret");
    const std::string bob = x.Login("bob", "secret");
    ASSERT_TRUE(IsSessionToken(alice) && IsSessionToken(bob));
    EXPECT_NE(alice, expired);

    const long long postings = x.server.Store().PostingCount();
    for (const Action& action : MemberActions()) {
        SCOPED_TRACE(action.name);
        const std::string path = action.path(m.alice, m.bob, m.record, m.posting);
        for (const std::string& wrong : {bob, std::string(), expired, std::string(64, 'f'), alice + "0"}) {
            EXPECT_EQ(x.As(wrong, path), "Error") << wrong;
        }
        EXPECT_EQ(x.server.Store().PostingCount(), postings);
        EXPECT_TRUE(x.server.Store().FindPosting(m.posting).has_value());
        EXPECT_FALSE(x.server.Store().FindPosting(m.posting)->closed);
        EXPECT_EQ(x.server.Store().FriendRecordOwner(m.record), m.alice);
    }
    for (const Action& action : MemberActions()) {
        SCOPED_TRACE(action.name);
        const std::string reply = x.As(alice, action.path(m.alice, m.bob, m.record, m.posting));
        EXPECT_TRUE(Accepted(reply, action.accepted)) << reply;
    }
    // The sign-off, last above, ended alice's session.
    EXPECT_EQ(x.As(alice, FormatPath(endpoints::kAddOnLineSign, Int(m.alice))), "Error");
    EXPECT_EQ(x.As(bob, FormatPath(endpoints::kAddOnLineSign, Int(m.bob))), "SetOK");
}

// The documents' bare forms, as a client that knows no sessions sends them.
TEST(Sessions, OpenServesTheBareForms) {
    Exchange x(AuthMode::kOpen);
    ASSERT_TRUE(x.server.Started());
    const Members m = Seed(x.server);
    for (const Action& action : MemberActions()) {
        SCOPED_TRACE(action.name);
        const std::string reply = x.As("", action.path(m.alice, m.bob, m.record, m.posting));
        EXPECT_TRUE(Accepted(reply, action.accepted)) << reply;
    }
    // A login still hands out a session (a client that has one sends it).
    EXPECT_TRUE(IsSessionToken(x.Login("bob", "secret")));
}

// Owner rules that are not "the id in the request": a chat fetch belongs to
// its recipient, a friend deletion to the keeper of the record, and an
// online-status check or another member's postings need any session.
TEST(Sessions, OwnersOtherThanTheRequestsMemberId) {
    Exchange x(AuthMode::kStrict);
    ASSERT_TRUE(x.server.Started());
    const Members m = Seed(x.server);
    const std::string alice = x.Login("alice", "secret");
    const std::string bob = x.Login("bob", "secret");
    const std::string carol = x.Login("carol", "secret");
    using namespace endpoints;

    // alice writes to bob.
    ASSERT_EQ(x.As(alice, FormatPath(kSendMsgInfo, Int(m.bob), Int(m.alice), UrlEncodeText("明天装车").c_str())),
              "AddOK");
    // carol asks for the messages alice sent to bob: with her own session
    // and bob as recipient refused; named as recipient herself she gets
    // nothing (none were for her). Neither read marks the message fetched.
    EXPECT_EQ(x.As(carol, FormatPath(kGetMsgInfo, Id(m.alice).c_str(), Int(m.bob))), "Error");
    EXPECT_EQ(x.As(carol, FormatPath(kGetMsgInfo, Id(m.alice).c_str(), Int(m.carol))), "OK@@");
    // Naming bob as the partner (userid) proves nothing either.
    EXPECT_EQ(x.As(alice, FormatPath(kGetMsgInfo, Id(m.alice).c_str(), Int(m.bob))), "Error");
    // bob still gets it, once.
    const std::string got = x.As(bob, FormatPath(kGetMsgInfo, Id(m.alice).c_str(), Int(m.bob)));
    EXPECT_NE(got.find("明天装车"), std::string::npos) << got;
    EXPECT_EQ(x.As(bob, FormatPath(kGetMsgInfo, Id(m.alice).c_str(), Int(m.bob))), "OK@@");

    // The friend record is alice's: carol (the friend it names) and bob
    // cannot delete it, and a record nobody keeps is refused as well.
    EXPECT_EQ(x.As(carol, FormatPath(kDelFriend, Id(m.record).c_str())), "Error");
    EXPECT_EQ(x.As(bob, FormatPath(kDelFriend, Id(m.record).c_str())), "Error");
    EXPECT_EQ(x.As(alice, FormatPath(kDelFriend, "99999")), "Error");
    EXPECT_EQ(x.As(alice, FormatPath(kDelFriend, Id(m.record).c_str())), "DelOK");

    // Any member may see whether another is online and list his postings.
    EXPECT_EQ(x.As(bob, FormatPath(kGetOnLineSign, Id(m.alice).c_str())), "0");
    EXPECT_EQ(x.As("", FormatPath(kGetOnLineSign, Id(m.alice).c_str())), "Error");
    const std::string page = x.As(bob, FormatPath(kTopDatasMode2, Id(m.alice).c_str()));
    EXPECT_EQ(page.rfind("OK1@@", 0), 0u) << page;
    EXPECT_EQ(x.As("", FormatPath(kTopDatasMode2, Id(m.alice).c_str())), "Error");
    // Public listings need nothing.
    const std::string feed = FeedReplyText(x.server.Get(FormatPath(kTopDatasMode0, UrlEncodeText("济南").c_str(), 8)));
    EXPECT_EQ(feed.rfind("OK1@@", 0), 0u) << feed;
}

// A day without use ends a session; use keeps it alive. The token is kept
// only hashed.
TEST(Sessions, ADayWithoutUseEndsASessionAndOnlyItsHashIsStored) {
    ServerStore store(":memory:");
    long long now = 5'000'000;
    Sessions sessions(store, [&now] { return now; });
    const std::string token = sessions.Open(42);
    ASSERT_TRUE(IsSessionToken(token));
    EXPECT_EQ(token.size(), 64u);
    EXPECT_NE(sessions.Open(42), token);
    for (const SqlRow& row : store.Query("SELECT token_hash FROM sessions")) {
        EXPECT_NE(row.Text(0), token);
    }
    EXPECT_EQ(store.SessionMember(Sessions::Hash(token), now, Sessions::kIdleSeconds), 42);

    now += kDay - 10;
    EXPECT_EQ(sessions.MemberOf(token), 42);  // used: the day starts again
    now += kDay - 10;
    EXPECT_EQ(sessions.MemberOf(token), 42);
    now += kDay + 1;
    EXPECT_EQ(sessions.MemberOf(token), std::nullopt);
    EXPECT_EQ(sessions.MemberOf(token), std::nullopt);

    const std::string other = sessions.Open(7);
    EXPECT_EQ(sessions.MemberOf(other), 7);
    sessions.End(other);
    EXPECT_EQ(sessions.MemberOf(other), std::nullopt);
    EXPECT_EQ(store.SessionCount(), 0);
    EXPECT_EQ(sessions.MemberOf("not a token"), std::nullopt);
}

// Every instance of one exchange (here two servers on one database file)
// knows every session.
TEST(Sessions, EveryInstanceOnOneStoreKnowsTheSession) {
    const std::string dir = ::testing::TempDir() + "tarvo-sessions-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto start = [&] {
        ServerOptions o;
        o.db = dir + "/exchange.db";
        o.listen = {"127.0.0.1:0"};
        o.quiet = true;
        auto app = std::make_unique<ServerApp>(o);
        std::string error;
        EXPECT_TRUE(app->Start(error)) << error;
        return app;
    };
    auto first = start();
    auto second = start();
    Member member;
    member.userName = "alice";
    member.telephone = "0531-88886666";
    const long long alice = first->Store().AddMember(member, "secret");
    ASSERT_GT(alice, 0);
    ServiceClient client;
    const std::string host1 = "127.0.0.1:" + std::to_string(first->Ports().front());
    const std::string host2 = "127.0.0.1:" + std::to_string(second->Ports().front());
    const std::string token = UserProfile::SessionTokenOf(
        StatusReplyText(client.Get(host1, FormatPath(endpoints::kLogin, "alice", "secret"))));
    ASSERT_TRUE(IsSessionToken(token));
    const std::string sign = FormatPath(endpoints::kAddOnLineSign, Int(alice));
    EXPECT_EQ(StatusReplyText(client.Get(host2, sign)), "Error");
    client.SetSessionToken(token);
    EXPECT_EQ(StatusReplyText(client.Get(host2, sign)), "SetOK");
    // Signed off at one, gone at the other.
    EXPECT_EQ(StatusReplyText(client.Get(host1, FormatPath(endpoints::kSetOffLineSign, Int(alice)))), "SetOK");
    EXPECT_EQ(StatusReplyText(client.Get(host2, sign)), "Error");
    second.reset();
    first.reset();
    std::filesystem::remove_all(dir);
}

#ifdef TARVO_SERVER_EXE
// What tarvo-server prints when it starts (run for a moment, then stopped).
std::string StartUpOutput(const std::string& flags) {
    const std::string command = "timeout -s TERM 2 " + std::string(TARVO_SERVER_EXE) +
                                " --listen 127.0.0.1:0 --db :memory: " + flags + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

TEST(Sessions, OpenModeSaysSoAtStartUp) {
    const std::string open = StartUpOutput("--auth open");
    EXPECT_NE(open.find("--auth open"), std::string::npos) << open;
    const std::string strict = StartUpOutput("");
    EXPECT_NE(strict.find("listening on"), std::string::npos) << strict;
    EXPECT_EQ(strict.find("--auth open"), std::string::npos) << strict;
    const std::string bad = StartUpOutput("--auth lax");
    EXPECT_NE(bad.find("--auth wants strict or open"), std::string::npos) << bad;
}
#endif

}  // namespace
}  // namespace tarvo
