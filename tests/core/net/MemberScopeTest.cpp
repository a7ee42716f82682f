// Which requests carry the member's session, whose session each needs, and
// how the service client adds it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/net/Endpoints.h"
#include "core/net/MemberScope.h"
#include "core/net/ServiceClient.h"

namespace tarvo {
namespace {

// A 64-character run of hex digits that IsSessionToken accepts (checked further down); every test
// here uses it as the session value.
const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Every endpoint of the client's table, filled as a caller fills it, and
// what the table says of it. A new member-scoped endpoint missing from the
// table shows up here as a request without the session.
TEST(MemberScope, EveryEndpointIsClassified) {
    using namespace endpoints;
    using O = SessionOwner;
    // One expected classification: the path as a caller builds it with FormatPath, whether
    // FindMemberScoped should find a row for it, and, for rows found, the owner and key that row
    // must name. For unscoped cases the owner and key are placeholders that are never compared.
    struct Case {
        std::string path;
        bool scoped;
        O owner;
        const char* key;
    };
    const Case cases[] = {
        {FormatPath(kAddOnLineSign, 7), true, O::kMember, "userid"},
        {FormatPath(kSetOffLineSign, 7), true, O::kMember, "userid"},
        {FormatPath(kGetOnLineSign, "8"), true, O::kAnyMember, ""},
        {FormatPath(kModifyPassword, 7, "new"), true, O::kMember, "thisid"},
        {FormatPath(kModifyPasswordWithOld, 7, "new", "old"), true, O::kMember, "thisid"},
        {FormatPath(kAddInfo, "c", "0", "0", "t", "tel", "7", "co", "s", "", "", "u", 1, 1, ""), true, O::kMember,
         "Msg_Flag"},
        {FormatPath(kGetInfoId, "7"), true, O::kMember, "Msg_Flag"},
        {FormatPath(kSetSuccessInfo, "5", 7), true, O::kMember, "Msg_Flag"},
        {FormatPath(kSetDelInfo, "5", 7), true, O::kMember, "Msg_Flag"},
        {FormatPath(kTopDatasMode2, "7"), true, O::kAnyMember, ""},
        {FormatPath(kCurDatasMode2, 30L, 90L, "7"), true, O::kAnyMember, ""},
        {FormatPath(kTopDatasMode3, "B7E"), true, O::kMember, "Msg_Flag"},
        {FormatPath(kCurDatasMode3, 30L, 90L, "B7E"), true, O::kMember, "Msg_Flag"},
        {FormatPath(kSetCollect, "5", "B7E"), true, O::kMember, "Msg_Flag"},
        {FormatPath(kCancelCollect, "5", "B7E"), true, O::kMember, "Msg_Flag"},
        {FormatPath(kGetFriends, 7), true, O::kMember, "UserID"},
        {FormatPath(kAddFriend, "co", "", "", "8", 7), true, O::kMember, "UserID"},
        {FormatPath(kDelFriend, "3"), true, O::kFriendRecord, "UserID"},
        {FormatPath(kSendMsgInfo, 8, 7, "hi"), true, O::kMember, "SendUserID"},
        {FormatPath(kGetMsgInfo, "8", 7), true, O::kMember, "recvid"},
        {FormatPath(kAutoGetSendInfo, 7), true, O::kMember, "userid"},
        // Public or session-opening requests go out in their documented form.
        {kTestInfo, false, O::kAnyMember, ""},
        {kCheckWeb, false, O::kAnyMember, ""},
        {FormatPath(kLogin, "demo", "pw"), false, O::kAnyMember, ""},
        {FormatPath(kRegister, "u", "p", "n", 0, "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""), false,
         O::kAnyMember, ""},
        {kUpdateVersionAuto, false, O::kAnyMember, ""},
        {kUpdateVersionHand, false, O::kAnyMember, ""},
        {FormatPath(kTopDatasMode0, "c", 8), false, O::kAnyMember, ""},
        {FormatPath(kNewDatasMode1, "9", "k", 8), false, O::kAnyMember, ""},
        {FormatPath(kSearchTopDatas0, "c", "k"), false, O::kAnyMember, ""},
        {kDelMaxId, false, O::kAnyMember, ""},
        {FormatPath(kNewSuccessInfoId, "3"), false, O::kAnyMember, ""},
        {FormatPath(kGetNewString, "t"), false, O::kAnyMember, ""},
        {FormatPath(kSoftLogin, "demo", "pw"), false, O::kAnyMember, ""},
        {FormatPath(kMyInfos, 7), false, O::kAnyMember, ""},
        {kAdvSign, false, O::kAnyMember, ""},
    };
    // ASSERT_EQ stops the test at the first path classified the wrong way. The continue skips
    // owner and key for unscoped paths, since there is no row to read them from.
    for (const Case& c : cases) {
        const MemberScopedRoute* row = FindMemberScoped(c.path);
        ASSERT_EQ(row != nullptr, c.scoped) << c.path;
        if (!row) continue;
        EXPECT_EQ(row->owner, c.owner) << c.path;
        EXPECT_EQ(row->key, c.key) << c.path;
    }
}

// The script path matches whatever its letter case, but the action value must match exactly. So an
// upper-cased directory and script still find the chat row, while an all-lower-case action finds
// nothing.
TEST(MemberScope, ScriptsCompareWithoutCaseActionsExactly) {
    EXPECT_NE(FindMemberScoped("/VENDRA/client/chatinfo.ASP?action=GetMsgInfo&userid=1&recvid=2"), nullptr);
    EXPECT_EQ(FindMemberScoped("/vendra/client/ChatInfo.asp?action=getmsginfo&userid=1&recvid=2"), nullptr);
    // Every action of the favourites script, whichever directory.
    EXPECT_NE(FindMemberScoped("/vendra/client/GetCollectInfo.asp?action=GetNewDatas&Msg_Flag=B1E"), nullptr);
    // A different directory and a different script, still found: the lookup is not tied to the
    // client directory alone.
    EXPECT_NE(FindMemberScoped("/vendra/client2/GetInfoByID.asp?action=GetNewDatas&Msg_Flag=1"), nullptr);
    // The action is the query's first "action=" pair, not a value that
    // merely contains the word.
    EXPECT_EQ(FindMemberScoped("/vendra/client/ChatInfo.asp?x=action=GetMsgInfo"), nullptr);
}

TEST(MemberScope, SessionGoesAtTheEndOfTheQueryBeforeTheCacheBuster) {
    const std::string chat = FormatPath(endpoints::kGetMsgInfo, "8", 7);
    EXPECT_EQ(WithSession(chat, kToken), chat + "&sid=" + kToken);
    EXPECT_EQ(ServiceClient::BuildUrl("svc:8080", WithSession(chat, kToken), 42),
              "http://svc:8080" + chat + "&sid=" + kToken + "&tmp=42");
    // Not member-scoped, no session, or something that is not a token: the
    // documented form, unchanged.
    const std::string feed = FormatPath(endpoints::kTopDatasMode0, "c", 8);
    // A valid token still leaves a path alone when no row matches it.
    EXPECT_EQ(WithSession(feed, kToken), feed);
    // Each value fails a different check: empty, too short, the token with an extra query pair, a
    // percent escape, 200 characters, or a trailing blank. In every case the path comes back
    // unchanged and IsSessionToken is false, so nothing that could add or alter query pairs is
    // ever spliced in.
    for (const std::string& bad : {std::string(), std::string("short"), kToken + "&userid=1",
                                   kToken.substr(0, 40) + "%26x", std::string(200, 'a'), kToken + " "}) {
        EXPECT_EQ(WithSession(chat, bad), chat) << bad;
        EXPECT_FALSE(IsSessionToken(bad)) << bad;
    }
    // Together with the next line, the accepted alphabet includes upper- and lower-case letters,
    // digits, "-" and "_". It also shows that 32 characters are enough.
    EXPECT_TRUE(IsSessionToken(kToken));
    EXPECT_TRUE(IsSessionToken("AZaz09-_AZaz09-_AZaz09-_AZaz09-_"));
}

// OwnerMemberId accepts a bare decimal number or one wrapped in "B" and "E", and leading zeros are
// dropped. It returns nullopt for empty input, zero, signs, stray characters, an unclosed wrapper,
// inner blanks, or a value too large to fit.
TEST(MemberScope, OwnerIdsInBothForms) {
    EXPECT_EQ(OwnerMemberId("123"), 123);
    EXPECT_EQ(OwnerMemberId("B123E"), 123);
    EXPECT_EQ(OwnerMemberId("007"), 7);
    for (const char* bad : {"", "0", "B0E", "BE", "-5", "+5", "12a", "B12", "1 2", "9999999999999999999"}) {
        EXPECT_FALSE(OwnerMemberId(bad).has_value()) << bad;
    }
}

// The real client on the wire: once a login set the session, member-scoped
// requests carry it and others do not; without one nothing is added.
TEST(MemberScope, ServiceClientAddsTheSessionToMemberRequestsOnly) {
    // The handler runs on the server's own threads, so each target is appended under the mutex.
    httplib::Server server;
    std::mutex mutex;
    std::vector<std::string> targets;
    server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        targets.push_back(req.target);
        res.set_content("OK", "text/html");
    });
    // The port is taken from those free on loopback. listen_after_bind runs on its own thread, and
    // the loop waits at most 400 × 5 ms = 2 s for it to start.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    for (int i = 0; i < 400 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string host = "127.0.0.1:" + std::to_string(port);

    // The order matters. The first request goes out before any token, the second and third go out
    // with one set, and the fourth goes out after setting an empty token, which clears it. The
    // expected targets below follow this order.
    ServiceClient client;
    const std::string sign = FormatPath(endpoints::kAddOnLineSign, 7);
    const std::string feed = FormatPath(endpoints::kTopDatasMode0, "c", 8);
    client.Get(host, sign);
    client.SetSessionToken(kToken);
    EXPECT_EQ(client.SessionToken(), kToken);
    client.Get(host, sign);
    client.Get(host, feed);
    client.SetSessionToken("");
    client.Get(host, sign);
    // Stopping and joining the server thread before reading targets makes sure all four requests
    // are recorded, and no handler can still be writing to the vector.
    server.stop();
    thread.join();

    // Exactly four targets means each Get reached the server once.
    ASSERT_EQ(targets.size(), 4u);
    // The tick differs on every request, so each target is cut at its last "&tmp=" before
    // comparing.
    auto withoutTick = [](const std::string& t) { return t.substr(0, t.rfind("&tmp=")); };
    EXPECT_EQ(withoutTick(targets[0]), sign);
    EXPECT_EQ(withoutTick(targets[1]), sign + "&sid=" + kToken);
    EXPECT_EQ(withoutTick(targets[2]), feed);
    EXPECT_EQ(withoutTick(targets[3]), sign);
}

}  // namespace
}  // namespace tarvo
