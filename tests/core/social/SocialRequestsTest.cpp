// Favourites, friends and own postings as the service hears them: the
// friends-list reply, the checks before a friend is added and their order,
// the request paths with what they encode, the reply words, and the
// requests running on workers with their answers dropped after shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/social/FriendsList.h"
#include "core/social/SocialRequests.h"
#include "core/social/SocialService.h"
#include "tests/core/social/ChatFakes.h"

namespace tarvo {
namespace {

using namespace chat_test;

TEST(FriendsListTest, ReplyRecordsInOrderWithTheLastFieldToTheEnd) {
    const auto rows = ParseFriendsReply("OK@@7||个体车主||12345||0531-1||501@@8||个体车主||||||502@@"
                                        "9||王||1||2||503||x@@");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (FriendRow{"7", "个体车主", "12345", "0531-1", "501"}));
    EXPECT_EQ(rows[1], (FriendRow{"8", "个体车主", "", "", "502"}));
    // The fifth field runs to the end of its record, "||" and all.
    EXPECT_EQ(rows[2].memberId, "503||x");

    struct Case {
        const char* reply;
        std::size_t rows;
    };
    const Case cases[] = {
        {"", 0},                                 // no answer
        {"Error", 0},                            // no "@@": no list, no message
        {"OK@@", 0},                             // no friends
        {"OK@@1||a||b||c||9", 1},                // a last record without its "@@"
        {"OK@@1||a||b||9@@2||c||d||e||10@@", 1},  // four fields: skipped
        {"OK@@||a||b||c||9@@", 0},               // no record id: nothing to delete it by
        {"@@@@@@", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFriendsReply(c.reply).size(), c.rows) << c.reply;
}

TEST(FriendsListTest, FriendsAreFoundByRecordNeverByName) {
    FriendsList list;
    list.Replace(ParseFriendsReply("OK@@7||个体车主||1||2||501@@8||个体车主||3||4||502@@"));
    EXPECT_EQ(list.FindRecord("8")->memberId, "502");
    EXPECT_FALSE(list.FindRecord(""));
    EXPECT_FALSE(list.FindRecord("502"));
    EXPECT_TRUE(list.HasMember("501"));
    EXPECT_FALSE(list.HasMember("7"));
    // Removing one of two friends of the same name leaves the other.
    EXPECT_TRUE(list.RemoveRecord("8"));
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].recordId, "7");
    EXPECT_FALSE(list.RemoveRecord("8"));
    // The same record twice (two adds crossing) stays one row.
    EXPECT_TRUE(list.Append({"9", "王", "", "", "503"}));
    EXPECT_FALSE(list.Append({"9", "王", "", "", "503"}));
    EXPECT_EQ(list.Rows().size(), 2u);
}

TEST(AddFriendTest, ChecksAfterTheQuestionInTheirOrder) {
    FriendsList friends;
    friends.Replace(ParseFriendsReply("OK@@7||老王||1||2||501@@"));
    struct Case {
        const char* poster;
        const char* company;
        long ownId;
        AddFriendCheck expected;
    };
    const Case cases[] = {
        {"502", "个体车主", 123, AddFriendCheck::kSend},
        {"501", "老王", 123, AddFriendCheck::kDuplicate},
        {"501", "", 501, AddFriendCheck::kDuplicate},  // the duplicate check comes first
        {"502", "", 502, AddFriendCheck::kNoCompany},  // then the company
        {"123", "济南物流", 123, AddFriendCheck::kSelf},
        {"0123", "济南物流", 123, AddFriendCheck::kSelf},  // compared as numbers
        {"1234", "济南物流", 123, AddFriendCheck::kSend},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckAddFriend(c.poster, c.company, c.ownId, friends), c.expected) << c.poster;

    EXPECT_FALSE(CanAddFriend(""));
    EXPECT_FALSE(CanAddFriend("0"));
    EXPECT_TRUE(CanAddFriend("88"));
    EXPECT_EQ(AddFriendQuestion("88", "上海远航"), "确定要将＂88(上海远航)＂添加为好友吗?");
    EXPECT_EQ(AddFriendRefusal(AddFriendCheck::kDuplicate, "501", "老王"),
              "＂501(老王)＂已经添加到好友列表,请不要重复添加!");
    EXPECT_EQ(AddFriendRefusal(AddFriendCheck::kNoCompany, "502", ""), "您要添加好友的公司名称为空,无法添加为好友!");
    EXPECT_EQ(AddFriendRefusal(AddFriendCheck::kSelf, "123", "x"), "您不能添加自己为好友!");
    EXPECT_EQ(DeleteFriendQuestion("502", "个体车主"), "确定要删除好友＂502(个体车主)＂吗?");
}

TEST(AddFriendTest, Replies) {
    struct Case {
        const char* reply;
        AddFriendReply::Kind kind;
        const char* record;
    };
    const Case cases[] = {
        {"AddOK@@1234", AddFriendReply::Kind::kAdded, "1234"},
        {"AddOK||77", AddFriendReply::Kind::kAdded, "77"},  // any two-character separator
        {"AddOK@@", AddFriendReply::Kind::kNoRecord, ""},
        {"AddOK", AddFriendReply::Kind::kNoRecord, ""},
        {"AddOK@", AddFriendReply::Kind::kNoRecord, ""},
        {"Error", AddFriendReply::Kind::kNetworkError, ""},
        {"AddError", AddFriendReply::Kind::kOther, ""},
        {"", AddFriendReply::Kind::kOther, ""},
    };
    for (const Case& c : cases) {
        const AddFriendReply r = ParseAddFriendReply(c.reply);
        EXPECT_EQ(r.kind, c.kind) << c.reply;
        EXPECT_EQ(r.recordId, c.record) << c.reply;
    }
}

TEST(SocialPathsTest, RequestsInTheirFormWithValuesEncoded) {
    EXPECT_EQ(FriendsListPath(123), "/vendra/client/GetFrindInfo.asp?action=GetFrindInfo&UserID=123");
    EXPECT_EQ(CollectPath("901", 123), "/vendra/client/GetCollectInfo.asp?action=SetCollectSign&InfoID=901&Msg_Flag=B123E");
    EXPECT_EQ(UncollectPath("901", 123),
              "/vendra/client/GetCollectInfo.asp?action=CancelCollectSign&InfoID=901&Msg_Flag=B123E");
    // The record id goes as UserID.
    EXPECT_EQ(DeleteFriendPath("1234"), "/vendra/client/GetFrindInfo.asp?action=DelFrindInfo&UserID=1234");
    EXPECT_EQ(MarkClosedPath("901", 123), "/vendra/client/SetInfo.asp?action=SetSuccessInfoSign&thisid=901&Msg_Flag=123");
    EXPECT_EQ(DeletePostingPath("901", 123), "/vendra/client/SetInfo.asp?action=SetDelInfoSign&thisid=901&Msg_Flag=123");
    // 个体车主 in GBK; numbers go as they are.
    EXPECT_EQ(AddFriendPath("个体车主", "12345", "8123", "88", 123),
              "/vendra/client/GetFrindInfo.asp?action=AddFrindInfo&Msg_Company=%B8%F6%CC%E5%B3%B5%D6%F7"
              "&Msg_QQ=12345&Msg_NetPhone=8123&Msg_Flag=88&UserID=123");
    // Values from a row can never add keys of their own.
    EXPECT_EQ(AddFriendPath("a&b", "1&UserID=9", "x y", "8&UserID=9", 123),
              "/vendra/client/GetFrindInfo.asp?action=AddFrindInfo&Msg_Company=a%26b&Msg_QQ=1%26UserID%3D9"
              "&Msg_NetPhone=x+y&Msg_Flag=8%26UserID%3D9&UserID=123");
    EXPECT_EQ(DeleteFriendPath("5&UserID=6"), "/vendra/client/GetFrindInfo.asp?action=DelFrindInfo&UserID=5%26UserID%3D6");
    EXPECT_EQ(CollectPath("1&x=2", 1), "/vendra/client/GetCollectInfo.asp?action=SetCollectSign&InfoID=1%26x%3D2&Msg_Flag=B1E");
}

TEST(SocialPathsTest, FavouriteOutcomes) {
    struct Case {
        bool collect;
        const char* reply;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {true, "SetOK", true, "已成功添加到收藏"},
        {true, "SetError", false, "此信息已经收藏"},
        {true, "", false, "收藏失败,请稍后再试"},
        {true, "SetCancelOK", false, "收藏失败,请稍后再试"},
        {false, "SetCancelOK", true, "已成功取消收藏"},
        {false, "SetCancelError", false, "取消收藏错误"},
        {false, "Error", false, "操作失败,请稍后再试"},
        {false, "SetOK", false, "操作失败,请稍后再试"},
    };
    for (const Case& c : cases) {
        const FavouriteOutcome o = c.collect ? ClassifyCollectReply(c.reply) : ClassifyUncollectReply(c.reply);
        EXPECT_EQ(o.ok, c.ok) << c.reply;
        EXPECT_STREQ(o.message, c.message) << c.reply;
    }
}

TEST(SocialServiceTest, RequestsRunOnWorkersAndAnswerOnTheInterfaceThread) {
    ScriptedTransport transport;
    Queue workers;
    Queue interface;
    std::string host = "svc:1";
    SocialService social(transport, [&] { return host; }, interface, workers);

    transport.Script("action=GetFrindInfo", "OK@@7||个体车主||1||2||501@@8||个体车主||3||4||502@@");
    transport.Script("action=AddFrindInfo", "AddOK@@1234");
    transport.Script("action=DelFrindInfo", "DelError");
    transport.Script("SetCollectSign", "SetError");
    std::vector<FriendRow> loaded;
    AddFriendReply added;
    bool deleted = true;
    FavouriteOutcome collected{true, ""};
    social.LoadFriends(123, [&](std::vector<FriendRow> rows) { loaded = std::move(rows); });
    social.AddFriend({"", "上海远航", "55667788", "021-1", "88"}, 123, [&](AddFriendReply r) { added = r; });
    social.DeleteFriend("8", [&](bool ok) { deleted = ok; });
    social.Collect("901", 123, [&](FavouriteOutcome o) { collected = o; });
    social.MarkClosed("902", 123);
    // Nothing went out on the calling thread.
    EXPECT_TRUE(transport.AllSent().empty());
    host = "svc:2";  // the host was read when each request started
    workers.RunAll();
    const auto sent = transport.AllSent();
    ASSERT_EQ(sent.size(), 5u);
    for (const Sent& s : sent) EXPECT_EQ(s.host, "svc:1");
    EXPECT_EQ(sent[2].path, "/vendra/client/GetFrindInfo.asp?action=DelFrindInfo&UserID=8");
    EXPECT_EQ(sent[4].path, "/vendra/client/SetInfo.asp?action=SetSuccessInfoSign&thisid=902&Msg_Flag=123");
    // The answers wait for the interface thread; a request without a
    // callback posts nothing.
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(interface.Pending(), 4u);
    interface.RunAll();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].recordId, "8");
    EXPECT_EQ(added.kind, AddFriendReply::Kind::kAdded);
    EXPECT_EQ(added.recordId, "1234");
    EXPECT_FALSE(deleted);
    EXPECT_STREQ(collected.message, kAlreadyCollectedMessage);
}

TEST(SocialServiceTest, AnswersAfterShutdownAreDropped) {
    ScriptedTransport transport;
    Queue workers;
    Queue interface;
    SocialService social(transport, [] { return std::string("svc:1"); }, interface, workers);
    transport.Script("action=DelFrindInfo", "DelOK");
    int calls = 0;
    social.DeleteFriend("8", [&](bool) { ++calls; });
    social.Uncollect("9", 1, [&](FavouriteOutcome) { ++calls; });
    workers.RunFirst();  // the first request is answered and its answer posted
    social.Shutdown();
    workers.RunAll();    // the second still runs to its end: workers are never cut short
    interface.RunAll();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(transport.AllSent().size(), 2u);
    // Nothing new starts.
    social.Collect("9", 1, [&](FavouriteOutcome) { ++calls; });
    EXPECT_EQ(workers.Pending(), 0u);
}

}  // namespace
}  // namespace tarvo
