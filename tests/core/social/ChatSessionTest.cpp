// One conversation against a scripted service: the opening order, the
// status replies, the message poll (also from an offline partner), sending
// with its storage before the request, the failure note, closing while a
// poll is out, and the history of the pair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/net/Codecs.h"
#include "core/social/ChatSession.h"
#include "tests/core/social/ChatFakes.h"

namespace tarvo {
namespace {

using namespace chat_test;

// The member running the session. Requests carry it as recvid or SendUserID, and stored lines are
// checked against it as receiver or sender. The partner's id, 88, comes from Make's default
// partner.
constexpr long kOwnId = 123;
// Make's host callback returns this value, and the opening test checks that the first request went
// to it.
const char* const kHost = "svc:80";

// Each view call is flattened into one record, so a test can compare the order of kinds first and
// then check the header or text of one entry.
struct Shown {
    std::string kind;  // "message", "own", "note", "online", "offline"
    std::string header;
    std::string text;
};

// Records every view call in arrival order. With the inline runner and dispatcher, these records
// are filled during the call that caused them, so a test can read them straight after.
class RecordingView : public ChatView {
public:
    void ShowOnline(bool online) override { shown.push_back({online ? "online" : "offline", "", ""}); }
    void ShowMessage(const std::string& header, const std::string& text, bool own) override {
        shown.push_back({own ? "own" : "message", header, text});
    }
    void ShowNote(const std::string& note) override { shown.push_back({"note", "", note}); }

    // Keeps only the kinds, so a whole sequence such as offline, note, message can be compared in
    // one expectation.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> out;
        for (const auto& s : shown) out.push_back(s.kind);
        return out;
    }
    std::vector<Shown> shown;
};

class ChatSessionTest : public ::testing::Test {
protected:
    // The directory name includes the process id and the test name, so concurrent runs and
    // separate tests never share a database file. It is removed first so that lines left by an
    // earlier run cannot show up in Stored(). The ASSERTs end the test if the file cannot be made
    // or opened.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("chat_session_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const std::string path = LocalDatabase::PathIn(dir_.string());
        ASSERT_TRUE(LocalDatabase::EnsureFile(path));
        ASSERT_TRUE(database_.Open(path));
    }
    void TearDown() override {
        // The session is released before the database it was built with is closed, and the
        // directory goes last.
        session_.reset();
        database_.Close();
        std::filesystem::remove_all(dir_);
    }

    // Jobs and posted work run at once unless `queued`.
    ChatSession& Make(bool queued = false, ChatPartner partner = {"上海远航货运代理", "55667788", "", "88"}) {
        // When queued, jobs and posted work both land in queue_, and the test steps through them
        // with RunFirst or RunAll. Otherwise both run inside the call. Assigning session_ destroys
        // any earlier session, which the status table relies on when it calls Make once per case.
        TaskRunner& runner = queued ? static_cast<TaskRunner&>(queue_) : inlineRunner_;
        Dispatcher& dispatcher = queued ? static_cast<Dispatcher&>(queue_) : inlineDispatcher_;
        session_ = std::make_unique<ChatSession>(
            ChatServices{transport_, [] { return std::string(kHost); }, dispatcher, runner, clock_, database_, sound_},
            partner, kOwnId, "济南通达物流有限公司", view_);
        return *session_;
    }

    // Returns the lines between kOwnId and partner 88, newest first; the line-break and history
    // tests index on that order.
    std::vector<ChatLine> Stored() { return database_.LastChatLines(kOwnId, 88); }

    std::filesystem::path dir_;
    LocalDatabase database_;
    ScriptedTransport transport_;
    InlineRunner inlineRunner_;
    InlineDispatcher inlineDispatcher_;
    Queue queue_;
    FakeClock clock_;
    RecordingSound sound_;
    RecordingView view_;
    // Held by pointer so Make can rebuild it with other runners or another partner partway through
    // a test.
    std::unique_ptr<ChatSession> session_;
};

// With inline runners, Open runs the status check and then the first poll entirely inside the
// call. The expected kinds pin the note after the status and before any message.
TEST_F(ChatSessionTest, OfflinePartnerGetsTheNoteAndHisWaitingMessageIsStillShown) {
    transport_.Script("GetOnLineSign", "0");
    transport_.Script("GetMsgInfo", "OK@@31||88||您好，车还在吗？@@");
    Make().Open();

    // Status check, then the note, then the first poll and its message.
    EXPECT_EQ(view_.Kinds(), (std::vector<std::string>{"offline", "note", "message"}));
    EXPECT_EQ(view_.shown[1].text, kChatOfflineNote);
    EXPECT_EQ(view_.shown[2].text, "您好，车还在吗？");
    // The header starts with the partner's name and a space, and the time follows.
    EXPECT_EQ(view_.shown[2].header.rfind("上海远航货运代理 ", 0), 0u) << view_.shown[2].header;
    EXPECT_FALSE(session_->Online());

    const auto sent = transport_.AllSent();
    // Exactly two requests, status first and then the poll, both carrying the partner id 88, with
    // the poll also carrying the own id.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].host, kHost);
    EXPECT_EQ(sent[0].path, "/vendra/client/ChatInfo.asp?action=GetOnLineSign&userid=88");
    EXPECT_EQ(sent[1].path, "/vendra/client/ChatInfo.asp?action=GetMsgInfo&userid=88&recvid=123");

    // Stored as received by the member, with its sound, after the pause.
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].recvUserId, kOwnId);
    EXPECT_EQ(stored[0].sendUserId, 88);
    EXPECT_EQ(stored[0].content, "您好，车还在吗？");
    EXPECT_EQ(sound_.played, (std::vector<std::string>{"QQMSG"}));
    // Each received message costs one pause of kMessagePauseMs. The fake clock only records it and
    // advances, so the test never waits.
    EXPECT_EQ(clock_.slept_, (std::vector<std::int64_t>{ChatSession::kMessagePauseMs}));
    EXPECT_TRUE(session_->PollReady());
}

// When the partner is online and the poll comes back empty, the view gets only the status, and no
// sound is played.
TEST_F(ChatSessionTest, OnlinePartnerGetsNoNote) {
    transport_.Script("GetOnLineSign", "1");
    transport_.Script("GetMsgInfo", "OK@@");
    Make().Open();
    EXPECT_EQ(view_.Kinds(), (std::vector<std::string>{"online"}));
    EXPECT_TRUE(session_->Online());
    EXPECT_TRUE(sound_.played.empty());
}

// "1" and "0" set the state and tell the view. "2" and "-1" parse to numbers other than 0 or 1, so
// the state stays online and the view hears nothing. "Error", "" and "abc" parse to 0, so the
// partner goes offline and the view is told.
TEST_F(ChatSessionTest, StatusRepliesOtherThanZeroOrOneKeepTheState) {
    struct Case {
        const char* reply;
        bool online;
        bool shown;  // the view was told
    };
    const std::vector<Case> cases = {
        {"1", true, true}, {"0", false, true}, {"2", true, false}, {"Error", false, true},
        {"", false, true}, {"abc", false, true}, {"-1", true, false},
    };
    // Each case rebuilds a session that starts online, so every reply is judged from the same
    // state.
    for (const Case& c : cases) {
        transport_.Script("GetOnLineSign", "1");
        transport_.Script("GetMsgInfo", "OK@@");
        view_.shown.clear();
        Make().Open();
        ASSERT_TRUE(session_->Online());
        view_.shown.clear();
        // No answer is produced by scripting nothing, because the transport returns "" for any
        // unscripted request.
        if (*c.reply) transport_.Script("GetOnLineSign", c.reply);  // "" = no answer
        session_->CheckStatus();
        EXPECT_EQ(session_->Online(), c.online) << c.reply;
        EXPECT_EQ(view_.shown.size(), c.shown ? 1u : 0u) << c.reply;
    }
}

// A second PollMessages while the first job still waits adds no job. A reply with no records still
// frees the flag and shows nothing, so the next poll goes out.
TEST_F(ChatSessionTest, OnePollAtATimeAndTheFlagComesBackAfterAnyReply) {
    Make(true);
    session_->PollMessages();
    session_->PollMessages();  // the first is still out
    EXPECT_EQ(queue_.Pending(), 1u);
    EXPECT_FALSE(session_->PollReady());
    transport_.Script("GetMsgInfo", "no records at all");
    queue_.RunAll();
    EXPECT_TRUE(session_->PollReady());
    session_->PollMessages();
    queue_.RunAll();
    EXPECT_EQ(transport_.SentContaining("GetMsgInfo").size(), 2u);
    EXPECT_TRUE(view_.shown.empty());
}

// Two records, two messages. "<br>" becomes a newline for the view but is stored as it arrived.
// The sound and the pause happen once per message.
TEST_F(ChatSessionTest, ReceivedLineBreaksAreShownAsLinesAndStoredAsBr) {
    transport_.Script("GetMsgInfo", "OK@@1||88||第一行<br>第二行@@2||88||再见@@");
    Make().PollMessages();
    ASSERT_EQ(view_.Kinds(), (std::vector<std::string>{"message", "message"}));
    EXPECT_EQ(view_.shown[0].text, "第一行\n第二行");
    EXPECT_EQ(view_.shown[1].text, "再见");
    const auto stored = Stored();  // newest first
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].content, "第一行<br>第二行");
    EXPECT_EQ(stored[0].content, "再见");
    EXPECT_EQ(sound_.played.size(), 2u);
    EXPECT_EQ(clock_.slept_.size(), 2u);
}

// The onGet hook runs as the send request leaves, so its snapshot proves the line was stored
// first. The newline travels and is stored as "<br>", while the view shows the typed text under
// the own company's name.
TEST_F(ChatSessionTest, SentMessageIsShownAndStoredBeforeItsRequest) {
    Make();
    std::vector<ChatLine> storedAtRequest;
    transport_.onGet = [&](const std::string& path) {
        if (path.find("SendMsgInfo") != std::string::npos) storedAtRequest = Stored();
    };
    transport_.Script("SendMsgInfo", "AddOK");
    EXPECT_EQ(session_->Send("第一行\n第二行"), ChatTextCheck::kOk);

    ASSERT_EQ(storedAtRequest.size(), 1u);
    EXPECT_EQ(storedAtRequest[0].recvUserId, 88);
    EXPECT_EQ(storedAtRequest[0].sendUserId, kOwnId);
    EXPECT_EQ(storedAtRequest[0].content, "第一行<br>第二行");
    const auto sent = transport_.SentContaining("SendMsgInfo");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/vendra/client/ChatInfo.asp?action=SendMsgInfo&RecvUserID=88&SendUserID=123&RTFContent=" +
                                UrlEncodeText("第一行<br>第二行"));
    ASSERT_EQ(view_.Kinds(), (std::vector<std::string>{"own"}));
    EXPECT_EQ(view_.shown[0].text, "第一行\n第二行");
    EXPECT_EQ(view_.shown[0].header.rfind("济南通达物流有限公司 ", 0), 0u);
}

// Three failure forms: "Error", no answer, and "AddError". Each still shows the own line and then
// the note quoting the wire text. All three stay stored, three lines in total.
TEST_F(ChatSessionTest, FailedSendLeavesTheNoteAndKeepsTheMessage) {
    Make();
    for (const char* reply : {"Error", "", "AddError"}) {
        view_.shown.clear();
        if (*reply) transport_.Script("SendMsgInfo", reply);
        session_->Send("a\r\nb");
        ASSERT_EQ(view_.Kinds(), (std::vector<std::string>{"own", "note"})) << reply;
        EXPECT_EQ(view_.shown[1].text, ChatSendFailedNote("a<br>b"));
    }
    EXPECT_EQ(Stored().size(), 3u);
}

// Empty text, a lone line break and 101 characters are refused before the view, the database or
// the transport are touched.
TEST_F(ChatSessionTest, RefusedTextIsNeitherShownNorStoredNorSent) {
    Make();
    EXPECT_EQ(session_->Send(""), ChatTextCheck::kEmpty);
    EXPECT_EQ(session_->Send("\n"), ChatTextCheck::kEmpty);
    EXPECT_EQ(session_->Send(std::string(101, 'x')), ChatTextCheck::kTooLong);
    EXPECT_TRUE(view_.shown.empty());
    EXPECT_TRUE(Stored().empty());
    EXPECT_TRUE(transport_.AllSent().empty());
}

// The scripts are consumed in order, so only the third send meets "Error" and only it yields a
// note.
TEST_F(ChatSessionTest, QuickSendsGoOutOnceEachInOrderWithTheirOwnText) {
    Make(true);
    transport_.Script("SendMsgInfo", "AddOK");
    transport_.Script("SendMsgInfo", "AddOK");
    transport_.Script("SendMsgInfo", "Error");
    session_->Send("一");
    session_->Send("二");
    session_->Send("三");
    // Later sends join the job that is already waiting instead of queueing their own.
    EXPECT_EQ(queue_.Pending(), 1u);  // one job drains them in order
    queue_.RunAll();
    const auto sent = transport_.SentContaining("SendMsgInfo");
    ASSERT_EQ(sent.size(), 3u);
    const char* texts[] = {"一", "二", "三"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(sent[i].path.find("RTFContent=" + UrlEncodeText(texts[i])), std::string::npos) << i;
    }
    ASSERT_EQ(view_.Kinds(), (std::vector<std::string>{"own", "own", "own", "note"}));
    EXPECT_EQ(view_.shown[3].text, ChatSendFailedNote("三"));
    // A later send starts a new job.
    transport_.Script("SendMsgInfo", "AddOK");
    session_->Send("四");
    queue_.RunAll();
    EXPECT_EQ(transport_.SentContaining("SendMsgInfo").size(), 4u);
}

// Close comes between issuing the poll and running its job. The job still runs and stores the
// message, but the view and the sound get nothing.
TEST_F(ChatSessionTest, ClosingWhilePollIsOutStoresTheMessageButShowsNothing) {
    Make(true);
    transport_.Script("GetMsgInfo", "OK@@1||88||晚到的消息@@");
    session_->PollMessages();
    session_->Close();
    queue_.RunAll();
    EXPECT_TRUE(view_.shown.empty());
    EXPECT_TRUE(sound_.played.empty());
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);  // the service handed it over once; it is not lost
    EXPECT_EQ(stored[0].content, "晚到的消息");
    // A closed session asks nothing more.
    session_->PollMessages();
    session_->CheckStatus();
    EXPECT_EQ(queue_.Pending(), 0u);
}

// Twelve lines alternate senders. Even numbers are sent by the own member. The extra line with
// member 99 must not appear.
TEST_F(ChatSessionTest, HistoryShowsTheLastTenOfThePairNewestFirst) {
    for (int i = 1; i <= 12; ++i) {
        const bool mine = i % 2 == 0;
        database_.AppendChat(mine ? 88 : kOwnId, mine ? kOwnId : 88, "消息" + std::to_string(i) + "<br>下一行");
    }
    database_.AppendChat(kOwnId, 99, "别人的");
    Make();
    std::vector<ChatHistoryEntry> entries;
    session_->LoadHistory([&](const ChatHistoryEntry& e) { entries.push_back(e); },
                          std::make_shared<std::atomic<bool>>(false));
    ASSERT_EQ(entries.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const int n = 12 - i;
        // Entry i is message 12 - i, and its "<br>" is turned back into a newline.
        EXPECT_EQ(entries[i].text, "消息" + std::to_string(n) + "\n下一行");
        const std::string sender = n % 2 == 0 ? "济南通达物流有限公司 " : "上海远航货运代理 ";
        EXPECT_EQ(entries[i].header.rfind(sender, 0), 0u) << entries[i].header;
        EXPECT_EQ(entries[i].header.size(), sender.size() + 19) << entries[i].header;  // "YYYY-MM-DD hh:mm:ss"
    }
    // Ten entries come with nine pauses of kHistoryPauseMs.
    EXPECT_EQ(clock_.slept_, std::vector<std::int64_t>(9, ChatSession::kHistoryPauseMs));
}

// The first job reads all five lines and posts each delivery separately. Once the flag is set, the
// four deliveries still queued reach nothing, so only one is counted.
TEST_F(ChatSessionTest, CancelledHistoryStopsDelivering) {
    for (int i = 0; i < 5; ++i) database_.AppendChat(kOwnId, 88, "x");
    Make(true);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    int delivered = 0;
    session_->LoadHistory([&](const ChatHistoryEntry&) { ++delivered; }, cancelled);
    queue_.RunFirst();   // the worker reads and posts all five
    queue_.RunFirst();   // the first reaches the panel
    cancelled->store(true);
    queue_.RunAll();
    EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace tarvo
