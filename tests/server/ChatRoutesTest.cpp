/*
 * Drives the chat routes through a test server: message relay between two members, escaping of
 * list separators, refused sends, the poll that announces waiting senders, and online signs
 * against an injected clock. Send and Poll build endpoint paths, and Texts splits replies of the
 * form "OK@@record@@record@@". Sends take the recipient first and then the sender, while polls
 * take the partner first and then the reader, so Poll(s, alice, bob) reads what alice sent to bob.
 * Polling a conversation removes what it returns, so a second poll answers "OK@@".
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/net/Endpoints.h"
#include "server/ChatRoutes.h"
#include "tests/server/SocialTestServer.h"

namespace tarvo {
namespace {

using test::ModuleTestServer;
using test::SocialTestServer;

// The text is URL-encoded; both ids are narrowed to int to fill the path format.
std::string Send(SocialTestServer& s, long long to, long long from, const std::string& text) {
    return s.Status(FormatPath(endpoints::kSendMsgInfo, static_cast<int>(to), static_cast<int>(from),
                               UrlEncodeText(text).c_str()));
}

std::string Poll(SocialTestServer& s, long long partner, long long me) {
    return s.Status(FormatPath(endpoints::kGetMsgInfo, std::to_string(partner).c_str(), static_cast<int>(me)));
}

// The texts of a message list, as the chat window cuts them.
std::vector<std::string> Texts(const std::string& reply) {
    std::vector<std::string> out;
    // Everything up to the first "@@" is the status prefix. For "OK@@a||b||hi@@" the one record is
    // "a||b||hi", and the text is "hi", everything after its second "||"; a record with fewer than
    // two "||" gives "?".
    std::size_t at = reply.find("@@");
    if (at == std::string::npos) {
        return out;
    }
    at += 2;
    // Cutting stops at the last "@@", so text after it is not taken as a record.
    for (std::size_t end = reply.find("@@", at); end != std::string::npos; end = reply.find("@@", at)) {
        std::string record = reply.substr(at, end - at);
        std::size_t first = record.find("||");
        std::size_t second = first == std::string::npos ? first : record.find("||", first + 2);
        out.push_back(second == std::string::npos ? "?" : record.substr(second + 2));
        at = end + 2;
    }
    return out;
}

TEST(ChatRelay, AMessageReachesThePartnerExactlyOnce) {
    SocialTestServer s;
    long long alice = s.AddMember("alice", "甲物流");
    long long bob = s.AddMember("bob", "乙运输");

    EXPECT_EQ(Send(s, bob, alice, "你好<br>明天有车吗?"), "AddOK");
    EXPECT_EQ(Send(s, bob, alice, "It's 10 tons"), "AddOK");
    // The sender's own window (polling bob -> alice) sees nothing.
    EXPECT_TRUE(Texts(Poll(s, bob, alice)).empty());

    std::string first = Poll(s, alice, bob);
    EXPECT_EQ(Texts(first), (std::vector<std::string>{"你好<br>明天有车吗?", "It's 10 tons"})) << first;
    // Each record names the sender in its second field.
    EXPECT_NE(first.find("||" + std::to_string(alice) + "||"), std::string::npos);
    // The first poll removed both messages, so the same poll now returns only the status and
    // terminator.
    std::string again = Poll(s, alice, bob);
    EXPECT_EQ(again, "OK@@");
    EXPECT_TRUE(Texts(again).empty());
}

TEST(ChatRelay, SeparatorsInATextCannotSplitTheList) {
    SocialTestServer s;
    long long alice = s.AddMember("alice", "甲物流");
    long long bob = s.AddMember("bob", "乙运输");
    ASSERT_EQ(Send(s, bob, alice, "a@@b||c@"), "AddOK");
    ASSERT_EQ(Send(s, bob, alice, "mail me: x@y.cn"), "AddOK");
    std::vector<std::string> texts = Texts(Poll(s, alice, bob));
    ASSERT_EQ(texts.size(), 2u);
    // Every '@' in the first text is sent back as the fullwidth '＠', including the trailing single
    // one, while "||" stays; Texts still reads it whole because it keeps all text after the second
    // "||".
    EXPECT_EQ(texts[0], "a＠＠b||c＠");
    // A single '@' inside an ordinary address comes back unchanged.
    EXPECT_EQ(texts[1], "mail me: x@y.cn");
}

TEST(ChatRelay, RefusedMessages) {
    SocialTestServer s;
    long long alice = s.AddMember("alice", "甲物流");
    long long bob = s.AddMember("bob", "乙运输");
    // Refused in turn: empty text, a message to oneself, an unknown recipient, an unknown sender
    // and a 2000-character text.
    EXPECT_EQ(Send(s, bob, alice, ""), "AddError");
    EXPECT_EQ(Send(s, alice, alice, "给自己"), "AddError");
    EXPECT_EQ(Send(s, 9999, alice, "无人"), "AddError");
    EXPECT_EQ(Send(s, bob, 9999, "冒名"), "AddError");
    EXPECT_EQ(Send(s, bob, alice, std::string(2000, 'x')), "AddError");
    // None of the refused sends was stored, so the conversation is empty.
    EXPECT_EQ(Poll(s, alice, bob), "OK@@");
}

TEST(ChatRelay, IncomingPollNamesEachWaitingSenderOnce) {
    SocialTestServer s;
    long long alice = s.AddMember("alice", "甲物流");
    long long bob = s.AddMember("bob", "乙运输");
    long long carol = s.AddMember("carol", "丙车队");
    auto incoming = [&](long long who) {
        return s.Status(FormatPath(endpoints::kAutoGetSendInfo, static_cast<int>(who)));
    };
    EXPECT_EQ(incoming(bob), "OK@@");

    ASSERT_EQ(Send(s, bob, alice, "一"), "AddOK");
    ASSERT_EQ(Send(s, bob, carol, "二"), "AddOK");
    ASSERT_EQ(Send(s, bob, alice, "三"), "AddOK");
    // Each sender with waiting messages is named once, in the order of their first waiting
    // message, with their name, two fixed middle fields and their id; alice's two messages give a
    // single entry.
    EXPECT_EQ(incoming(bob), "OK@@甲物流||10001||20002||" + std::to_string(alice) + "@@丙车队||10001||20002||" +
                                 std::to_string(carol) + "@@");
    // Announcing a sender is reported only once, even though the messages themselves stay waiting.
    EXPECT_EQ(incoming(bob), "OK@@");
    // The chat window still receives the announced messages.
    EXPECT_EQ(Texts(Poll(s, alice, bob)), (std::vector<std::string>{"一", "三"}));
    // A new message announces its sender again.
    ASSERT_EQ(Send(s, bob, alice, "四"), "AddOK");
    EXPECT_EQ(incoming(bob), "OK@@甲物流||10001||20002||" + std::to_string(alice) + "@@");
}

TEST(ChatOnline, SignSignOffAndExpiry) {
    std::atomic<long long> now{1'000'000};
    ModuleTestServer s([&now](RouteTable& routes, ServerStore& store) {
        // Signs last 150 units of the injected clock, read through the atomic so the test can move
        // time between requests.
        RegisterChatRoutes(routes, store, 150, [&now] { return now.load(); });
    });
    long long alice = s.Store().AddMember(test::SampleMember("alice", "甲物流"), "secret");
    ASSERT_GT(alice, 0);
    auto online = [&] {
        return s.Status(FormatPath(endpoints::kGetOnLineSign, std::to_string(alice).c_str()));
    };
    auto sign = [&] { return s.Status(FormatPath(endpoints::kAddOnLineSign, static_cast<int>(alice))); };

    EXPECT_EQ(online(), "0");
    EXPECT_EQ(sign(), "SetOK");
    EXPECT_EQ(online(), "1");
    // At exactly 150 units after the sign the member is still online; one unit later the sign has
    // expired.
    now += 150;
    EXPECT_EQ(online(), "1");
    now += 1;
    EXPECT_EQ(online(), "0");
    EXPECT_EQ(sign(), "SetOK");
    EXPECT_EQ(online(), "1");
    // Signing off ends the sign at once, without waiting for expiry.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetOffLineSign, static_cast<int>(alice))), "SetOK");
    EXPECT_EQ(online(), "0");
    // Signing in again after signing off.
    EXPECT_EQ(sign(), "SetOK");
    EXPECT_EQ(online(), "1");

    // Unknown members are never online and cannot sign.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kAddOnLineSign, 4242)), "Error");
    EXPECT_EQ(s.Status(FormatPath(endpoints::kGetOnLineSign, "4242")), "0");
    // An id that is not a number, even one shaped as an SQL condition, reads as not online.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kGetOnLineSign, UrlEncode("x' OR 1=1 --").c_str())), "0");
}

}  // namespace
}  // namespace tarvo
