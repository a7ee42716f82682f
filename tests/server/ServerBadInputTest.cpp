// Hostile and broken requests against every service script: missing keys,
// non-numeric and overflowing ids, malformed percent groups, values of 1 MiB,
// unknown actions. Each gets a defined reply, the service keeps running, and
// nothing is half written.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <string>
#include <vector>

#include "core/feed/FeedParser.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/TextCodec.h"
#include "server/ServerStore.h"
#include "ServerTestSupport.h"

namespace tarvo::test {
namespace {

// Every script and action the client calls, as the client writes them.
const std::vector<const char*>& Endpoints() {
    static const std::vector<const char*> list{
        endpoints::kTestInfo,        endpoints::kAddOnLineSign,     endpoints::kSetOffLineSign,
        endpoints::kLogin,           endpoints::kRegister,          endpoints::kModifyPassword,
        endpoints::kUpdateVersionAuto, endpoints::kUpdateVersionHand, endpoints::kTopDatasMode0,
        endpoints::kTopDatasMode1,   endpoints::kTopDatasMode4,     endpoints::kCurDatasMode0,
        endpoints::kNewDatasMode0,   endpoints::kNewDatasMode1,     endpoints::kNewDatasMode4,
        endpoints::kTopDatasMode2,   endpoints::kTopDatasMode3,     endpoints::kDelMaxId,
        endpoints::kSuccessMaxId,    endpoints::kNewDelInfoId,      endpoints::kNewSuccessInfoId,
        endpoints::kAddInfo,         endpoints::kGetInfoId,         endpoints::kGetNewString,
        endpoints::kSearchTopDatas0, endpoints::kSearchNewDatas0,   endpoints::kSearchCurDatas,
        endpoints::kSetCollect,      endpoints::kCancelCollect,     endpoints::kAddFriend,
        endpoints::kDelFriend,       endpoints::kGetFriends,        endpoints::kSetSuccessInfo,
        endpoints::kSetDelInfo,      endpoints::kGetOnLineSign,     endpoints::kGetMsgInfo,
        endpoints::kSendMsgInfo,     endpoints::kAutoGetSendInfo};
    return list;
}

struct Query {
    std::string script;
    std::string action;
    std::vector<std::string> keys;  // every key but "action", in order
};

Query Parse(const char* endpoint) {
    Query q;
    std::string text(endpoint);
    std::size_t mark = text.find('?');
    q.script = text.substr(0, mark);
    if (mark == std::string::npos) return q;
    std::string rest = text.substr(mark + 1);
    while (!rest.empty()) {
        std::size_t amp = rest.find('&');
        std::string pair = rest.substr(0, amp);
        std::string key = pair.substr(0, pair.find('='));
        std::string value = pair.substr(key.size() + (pair.size() > key.size() ? 1 : 0));
        if (key == "action") {
            q.action = value;
        } else {
            q.keys.push_back(key);
        }
        if (amp == std::string::npos) break;
        rest = rest.substr(amp + 1);
    }
    return q;
}

// Feed scripts answer feed replies, the rest status replies.
bool IsFeedScript(const std::string& script) {
    return script.find(".jsp") != std::string::npos;
}

std::string Decode(const std::string& script, const std::string& body) {
    return IsFeedScript(script) ? FeedReplyText(body) : StatusReplyText(body);
}

class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Started());
        member_ = server_.AddMember("sender", "sender123");
        other_ = server_.AddMember("reader", "reader123");
        ASSERT_GT(member_, 0);
        ASSERT_GT(other_, 0);
        posting_ = server_.AddPosting("济南", "济南到广州 有钢材30吨", "0", "0", member_, "山东省");
        ASSERT_GT(posting_, 0);
        port_ = std::stoi(server_.Host().substr(server_.Host().rfind(':') + 1));
    }

    // Rows of every table a request could write to.
    std::map<std::string, long long> Counts() {
        std::map<std::string, long long> counts;
        for (const char* table : {"members", "postings", "deleted_seq", "closed_seq", "favourites",
                                  "friends", "chat_messages", "online_signs"}) {
            auto n = server_.Store().Scalar(std::string("SELECT COUNT(*) FROM ") + table);
            counts[table] = n ? std::get<long long>(*n) : -1;
        }
        auto hashes = server_.Store().Scalar("SELECT group_concat(password_hash) FROM members");
        counts["passwords changed"] = hashes == passwords_ ? 0 : 1;
        auto marks = server_.Store().Scalar("SELECT SUM(closed) + SUM(deleted) FROM postings");
        counts["marks"] = marks ? std::get<long long>(*marks) : -1;
        return counts;
    }

    void RememberPasswords() {
        passwords_ = server_.Store().Scalar("SELECT group_concat(password_hash) FROM members");
    }

    httplib::Result RawGet(const std::string& target) {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(10, 0);
        return client.Get(target.c_str());
    }

    // Builds "script?action=A&k1=v&k2=v..." with every value `value`
    // (already in wire form).
    static std::string Target(const Query& q, const std::string& value, bool withKeys = true) {
        std::string target = q.script;
        char sep = '?';
        if (!q.action.empty()) {
            target += "?action=" + q.action;
            sep = '&';
        }
        if (!withKeys) return target;
        for (const std::string& key : q.keys) {
            target += sep + key + "=" + value;
            sep = '&';
        }
        return target;
    }

    TestServer server_;
    long long member_ = 0;
    long long other_ = 0;
    long long posting_ = 0;
    int port_ = 0;
    std::optional<SqlValue> passwords_;
};

TEST_F(BadInputTest, EveryScriptAnswersBrokenValuesWithADefinedReply) {
    struct Variant {
        const char* name;
        std::string value;  // wire form; "" with withKeys=false drops every key
        bool withKeys;
        bool mayWrite;      // a value that could be a real name may be stored
    };
    const Variant variants[] = {
        {"missing keys", "", false, false},
        {"empty values", "", true, false},
        {"non-numeric", "abc", true, true},
        {"overflowing number", "99999999999999999999999", true, true},
        {"negative number", "-1", true, true},
        {"malformed percent groups", "%zz%4%", true, true},
        {"truncated GBK pair", "%B8", true, true},
        {"NUL and separators", "%00%7C%7C@@%26", true, true},
    };
    for (const char* endpoint : Endpoints()) {
        const Query q = Parse(endpoint);
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(endpoint) + " / " + v.name);
            RememberPasswords();
            auto before = Counts();
            auto res = RawGet(Target(q, v.value, v.withKeys));
            ASSERT_TRUE(res) << "no reply";
            EXPECT_EQ(res->status, 200);
            // The normalised form of an empty text is empty; every other
            // reply carries at least a status word.
            if (q.script != "/vendra/client/GetNewString.asp" || (v.withKeys && !v.value.empty())) {
                EXPECT_FALSE(Decode(q.script, res->body).empty()) << res->body;
            }
            if (!v.mayWrite) {
                EXPECT_EQ(Counts(), before);
            }
        }
    }
    // Still serving.
    EXPECT_EQ(server_.Get(endpoints::kCheckWeb), "TestOK");
}

TEST_F(BadInputTest, ValuesOfOneMebibyteAreRefusedWithoutAWrite) {
    // Through the handlers directly: the HTTP layer refuses a request line
    // that long before any handler sees it (below).
    const std::string huge = Utf8ToGbk(std::string(1 << 20, 'x'));
    for (const char* endpoint : Endpoints()) {
        const Query q = Parse(endpoint);
        SCOPED_TRACE(endpoint);
        HttpRequest req;
        req.method = "GET";
        req.path = q.script;
        req.params.emplace("action", q.action);
        for (const std::string& key : q.keys) req.params.emplace(key, huge);
        RememberPasswords();
        auto before = Counts();
        HttpResponse res;
        // Routes() is the table the live server dispatches with.
        ASSERT_TRUE(server_.App().Routes().Dispatch(req, res));
        EXPECT_EQ(res.status, 200);
        std::string reply = Decode(q.script, res.body);
        EXPECT_FALSE(reply.empty());
        EXPECT_EQ(Counts(), before) << reply;
    }

    // Over HTTP: a publish whose text is 1 MiB answers "Error" (with the
    // status of an over-long request) and leaves no posting.
    std::string text = UrlEncode(Utf8ToGbk(std::string(1 << 20, 'x')));
    std::string path =
        FormatPath(endpoints::kAddInfo, UrlEncodeText("济南").c_str(), "0", "0", text.c_str(),
                   "0531-1", std::to_string(member_).c_str(), "", "", "", "", "sender", 1, 1, "");
    auto before = Counts();
    auto res = RawGet(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 414);
    EXPECT_EQ(StatusReplyText(res->body), "Error");
    EXPECT_EQ(Counts(), before);
    EXPECT_EQ(server_.Get(endpoints::kCheckWeb), "TestOK");
}

TEST_F(BadInputTest, PublishRefusalsLeaveNoRowAndRepublishKeepsTheOldPosting) {
    auto publish = [&](const std::string& content, const std::string& oldId) {
        return server_.Status(FormatPath(
            endpoints::kAddInfo, UrlEncodeText("济南").c_str(), "0", "0", UrlEncodeText(content).c_str(),
            "0531-1", std::to_string(member_).c_str(), "", "", "", "", "sender", 1, 1, oldId.c_str()));
    };
    auto before = Counts();
    // Too long for the member (1000 GBK bytes when no limit is set), yet
    // short enough for the request line.
    EXPECT_EQ(publish(std::string(1300, 'y'), ""), "Error");
    EXPECT_EQ(publish(std::string(4, 'y') + std::string(1200, 'z'), std::to_string(posting_)), "Error");
    EXPECT_EQ(publish("济南到上海 有大米20吨", "12abc"), "Error");
    EXPECT_EQ(Counts(), before);
    // A refused republish does not take the old posting away.
    auto old = server_.Store().FindPosting(posting_);
    ASSERT_TRUE(old.has_value());
    EXPECT_FALSE(old->deleted);
}

TEST_F(BadInputTest, UnknownScriptsActionsAndMethods) {
    struct Case {
        std::string target;
        int status;
        std::string reply;  // decoded status reply; "" = not checked
    };
    const Case cases[] = {
        {"/vendra/client/SetInfo.asp?action=NoSuchAction", 200, "Error"},
        {"/vendra/client/SetInfo.asp", 200, "Error"},
        {"/vendra/client/ChatInfo.asp?action=", 200, "Error"},
        {"/vendra/client/ChatInfo.asp?action=%zz", 200, "Error"},
        {"/vendra/client/ChatInfo.asp?action=SendMsgInfo&action=GetMsgInfo", 200, ""},
        {"/vendra/client/NoSuchScript.asp?action=Login_Client", 404, ""},
        {"/vendra/client2/GetInfo.jsp?action=Nothing", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto res = RawGet(c.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (!c.reply.empty()) {
            EXPECT_EQ(StatusReplyText(res->body), c.reply);
        }
    }
    // Only GET is served; a POST is refused without touching the store.
    auto before = Counts();
    httplib::Client client("127.0.0.1", port_);
    auto post = client.Post("/vendra/client/SetInfo.asp?action=Client_AddInfo", std::string(1 << 20, 'x'),
                            "application/x-www-form-urlencoded");
    if (post) {
        EXPECT_GE(post->status, 400);
    }
    EXPECT_EQ(Counts(), before);
    EXPECT_EQ(server_.Get(endpoints::kCheckWeb), "TestOK");
}

}  // namespace
}  // namespace tarvo::test
