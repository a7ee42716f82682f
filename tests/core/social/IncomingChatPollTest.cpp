// The incoming-chat poll: its request, the senders in reply order, one poll
// at a time, nothing after shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/social/IncomingChatPoll.h"
#include "tests/core/social/ChatFakes.h"

namespace tarvo {
namespace {

using namespace chat_test;

TEST(IncomingChatPollTest, AsksForWaitingSendersAndHandsThemOverInOrder) {
    ScriptedTransport transport;
    InlineRunner runner;
    InlineDispatcher dispatcher;
    IncomingChatPoll poll(transport, [] { return std::string("svc:80"); }, dispatcher, runner);

    transport.Script("AutoGetSendInfo", "OK@@上海远航货运代理||55667788||||88@@李四||||0531-1||78@@");
    std::vector<ChatPartner> got;
    int calls = 0;
    auto handler = [&](const std::vector<ChatPartner>& senders) {
        got = senders;
        ++calls;
    };
    poll.Poll(123, handler);
    const auto sent = transport.AllSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].host, "svc:80");
    EXPECT_EQ(sent[0].path, "/vendra/client/ChatInfo.asp?action=AutoGetSendInfo&userid=123");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (ChatPartner{"上海远航货运代理", "55667788", "", "88"}));
    EXPECT_EQ(got[1].memberId, "78");

    // Nobody waiting, or no answer: the handler is not called.
    transport.Script("AutoGetSendInfo", "OK@@");
    poll.Poll(123, handler);
    poll.Poll(123, handler);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(poll.Running());
}

TEST(IncomingChatPollTest, OnePollAtATimeAndNothingAfterShutdown) {
    ScriptedTransport transport;
    Queue queue;
    IncomingChatPoll poll(transport, [] { return std::string("svc:80"); }, queue, queue);
    int calls = 0;
    auto handler = [&](const std::vector<ChatPartner>&) { ++calls; };

    transport.Script("AutoGetSendInfo", "OK@@a||||||1@@");
    poll.Poll(5, handler);
    poll.Poll(5, handler);  // still running: skipped
    EXPECT_EQ(queue.Pending(), 1u);
    queue.RunAll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(transport.AllSent().size(), 1u);

    transport.Script("AutoGetSendInfo", "OK@@a||||||1@@");
    poll.Poll(5, handler);
    queue.RunFirst();   // the reply is in, its delivery is posted
    poll.Shutdown();
    queue.RunAll();
    EXPECT_EQ(calls, 1);
    poll.Poll(5, handler);
    EXPECT_EQ(queue.Pending(), 0u);
}

}  // namespace
}  // namespace tarvo
