/*
 * Checks PublishSubmission, which sends a PendingPosting as a Client_AddInfo request and acts on
 * the service's reply word. "AddOK" leads to fetching the new id (GetInfoID) and the service's
 * normalised text (GetNewString). The posting is then recorded in the local history and in the
 * resend list when a resend was chosen, and echoed into the FeedEngine's grid when the shown
 * listing would contain it. "Error" is resent up to four times, and other reply words map to
 * messages. PublishPosting enforces the member's publish interval; ResendPosting, used by the
 * resend scheduler, skips the interval, the messages and the resend step. The fixture wires both
 * to fakes for transport, clock and dispatch, and to a real database file.
 */
#include "core/publish/PublishSubmission.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/account/UserProfile.h"
#include "core/feed/FeedEngine.h"
#include "core/publish/ResendList.h"
#include "core/store/LocalDatabase.h"
#include "tests/core/feed/FeedEngineTestSupport.h"

namespace tarvo {
namespace {

using namespace testing_support;

// The content that Posting() sends by default, prefix included.
const std::string kText = "[济南0531] 济南到上海 有钢材30吨";

// Each of these profile values shows up as its own request parameter: user name, company, net
// phone, QQ, class and posting count (InfoNum).
UserProfile Member() {
    UserProfile m;
    m.userName = "demo user";
    m.memberId = 1001;
    m.publishPermission = 1;
    m.ownCity = "济南";
    m.company = "济南通达物流";
    m.netPhone = "81234567";
    m.qq = "5550001";
    m.memberClass = 3;
    m.postingCount = 21;
    return m;
}

PendingPosting Posting(const std::string& content = kText) {
    PendingPosting p;
    p.ownCity = "济南";
    p.startCity = "济南";
    p.content = content;
    p.flag = "1001";
    p.signature = "济南通达物流  Tel:0531-55501234";
    p.type = "0";
    p.infoType = "0";
    p.historyLine = "货源：济南到上海 有钢材30吨";
    return p;
}

class PublishSubmissionTest : public ::testing::Test {
protected:
    // The application object shares the fake transport, so the listing fetches below go through
    // the same scripted replies.
    PublishSubmissionTest() : app(transport, TestDeployment(), ::testing::TempDir()) {
        // ctest runs the cases of this program side by side, and opening a
        // database compacts it through a temporary file beside it: one
        // directory each.
        dbDir = ::testing::TempDir() + "/publish_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                "_" + std::to_string(::getpid());
        // Starts from an empty directory so no history left by an earlier run can satisfy the
        // history assertions.
        std::filesystem::remove_all(dbDir);
        std::filesystem::create_directories(dbDir);
        dbPath = LocalDatabase::PathIn(dbDir);
        LocalDatabase::EnsureFile(dbPath);
        EXPECT_TRUE(database.Open(dbPath));
        // The engine knows the member id, which it needs to tell the member's own rows apart in
        // the echo and own-postings cases.
        engine = std::make_unique<FeedEngine>(transport, app, clock, dispatcher, runner, host, table);
        engine->SetMemberId(member.memberId);
        // Records timer starts and stops so the tests can see when the resend timer runs.
        resends.SetTimerControl([this] { timer.push_back("start"); }, [this] { timer.push_back("stop"); });
        // The host picker always answers "svc1", which the request test expects as the request
        // host.
        submission = std::make_unique<PublishSubmission>(PublishSubmission::Services{
            transport, [] { return std::string("svc1"); }, clock, dispatcher, member, database, resends,
            engine.get()});
        // Collects every message meant for the user, in order.
        submission->SetMessageSink([this](const std::string& m) { messages.push_back(m); });
    }
    // Stops the engine before closing the database and removing its directory.
    ~PublishSubmissionTest() override {
        engine->Shutdown();
        database.Close();
        std::filesystem::remove_all(dbDir);
    }

    // The service accepting a posting: AddOK, then the id and the normalised text.
    void ScriptAccepted(const std::string& id, const std::string& normalized) {
        // Scripts the three replies in the order they are requested: the add, then the id, then
        // the normalised text.
        transport.Script("Client_AddInfo", EncodeStatus("AddOK"));
        transport.Script("GetInfoID", EncodeStatus(id));
        transport.Script("GetNewString", EncodeStatus(normalized));
    }
    void ScriptReply(const std::string& word) { transport.Script("Client_AddInfo", EncodeStatus(word)); }
    // Counts add requests only; the GetInfoID and GetNewString requests are not included.
    size_t Sends() { return transport.RequestsContaining("Client_AddInfo").size(); }

    void ShowListing(int mode, std::vector<std::string> sites, const std::vector<FeedRecord>& rows,
                     long total) {
        engine->SetMode(mode);
        engine->SetSiteList(std::move(sites));
        // Modes 2 and 3 answer in the status encoding and the others in the feed encoding, so the
        // script must match the mode set just above.
        transport.Script("GetTopDatas", mode == 2 || mode == 3 ? EncodeStatus(TopPageText(total, rows))
                                                               : EncodeFeed(TopPageText(total, rows)));
        engine->StartListingFetch();
        ASSERT_EQ(table.RowCount(), total);
    }

    FakeTransport transport;
    FakeClock clock;
    InlineDispatcher dispatcher;
    InlineTaskRunner runner;
    FakeHost host;
    FeedTable table;
    AppObject app;
    UserProfile member = Member();
    std::string dbDir;
    std::string dbPath;
    LocalDatabase database;
    ResendList resends;
    std::unique_ptr<FeedEngine> engine;
    std::unique_ptr<PublishSubmission> submission;
    std::vector<std::string> messages;
    std::vector<std::string> timer;
};

// An "AddError" reply still lets the request be inspected. Non-ASCII text is percent-encoded byte
// by byte, blanks become "+", hyphen and colon are escaped, and the old id goes last.
TEST_F(PublishSubmissionTest, TheRequestCarriesEveryValue) {
    ScriptReply("AddError");
    PendingPosting p = Posting("[济南0531] 上海");
    p.oldId = "77";
    submission->PublishPosting(p);
    const auto sent = transport.RequestsContaining("Client_AddInfo");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].host, "svc1");
    EXPECT_EQ(sent[0].path,
              "/vendra/client/SetInfo.asp?action=Client_AddInfo&InfoSign=0&AddSign=NewInfo"
              "&Msg_Code=%BC%C3%C4%CF&Msg_Type=0&Msg_InfoType=0"
              "&Msg_Content=%5B%BC%C3%C4%CF0531%5D+%C9%CF%BA%A3"
              "&Msg_Tel=%BC%C3%C4%CF%CD%A8%B4%EF%CE%EF%C1%F7++Tel%3A0531%2D55501234"
              "&Msg_Flag=1001&Msg_Company=%BC%C3%C4%CF%CD%A8%B4%EF%CE%EF%C1%F7&Msg_StartCity=%BC%C3%C4%CF"
              "&Msg_NetPhone=81234567&Msg_QQ=5550001&Msg_UserName=demo+user&Msg_Class=3&InfoNum=21"
              "&Msg_OldID=77");
}

// A 60-second interval: 59999 ms later the second posting is refused with a message naming the
// interval and is never sent. One more millisecond makes the submission ready again.
TEST_F(PublishSubmissionTest, ASecondPublishWithinTheIntervalIsRefused) {
    member.publishInterval = 60;
    ScriptAccepted("5001", kText);
    EXPECT_TRUE(submission->PublishPosting(Posting()));
    EXPECT_FALSE(submission->PublishReady());

    clock.SleepMs(59999);
    EXPECT_FALSE(submission->PublishPosting(Posting("[济南0531] 第二条")));
    EXPECT_EQ(messages, std::vector<std::string>{"您刚刚发布完信息,请 60 秒后发布!"});
    EXPECT_EQ(Sends(), 1u);

    clock.SleepMs(1);
    EXPECT_TRUE(submission->PublishReady());
    ScriptAccepted("5002", "[济南0531] 第二条");
    EXPECT_TRUE(submission->PublishPosting(Posting("[济南0531] 第二条")));
    EXPECT_EQ(Sends(), 2u);
}

// Here the "AddError" reply gives the duplicate message, yet the attempt still starts the
// 30-second interval, so the next posting is refused without a send.
TEST_F(PublishSubmissionTest, ARefusedAttemptStillStartsTheInterval) {
    member.publishInterval = 30;
    ScriptReply("AddError");
    EXPECT_FALSE(submission->PublishPosting(Posting()));
    EXPECT_FALSE(submission->PublishPosting(Posting("[济南0531] 别的")));
    EXPECT_EQ(messages, (std::vector<std::string>{std::string(publish_messages::kDuplicate),
                                                  "您刚刚发布完信息,请 30 秒后发布!"}));
    EXPECT_EQ(Sends(), 1u);
}

// Three "Error" replies and then acceptance make four sends, with 300 ms slept in all between them
// and no message.
TEST_F(PublishSubmissionTest, ErrorIsSentAgainUpToFourTimes) {
    for (int i = 0; i < 3; ++i) ScriptReply("Error");
    ScriptAccepted("5001", kText);
    EXPECT_TRUE(submission->PublishPosting(Posting()));
    EXPECT_EQ(Sends(), 4u);
    EXPECT_EQ(clock.Slept(), 300);
    EXPECT_TRUE(messages.empty());

    transport.ClearRequests();
    // With five "Error" replies scripted, sending stops after the fourth and the network-failure
    // message is shown.
    for (int i = 0; i < 5; ++i) ScriptReply("Error");
    EXPECT_FALSE(submission->PublishPosting(Posting("[济南0531] 另一条")));
    EXPECT_EQ(Sends(), 4u);
    EXPECT_EQ(messages, std::vector<std::string>{std::string(publish_messages::kNetworkFailed)});
}

TEST_F(PublishSubmissionTest, RefusalsShowTheirMessages) {
    // "AddFull" maps to the quota message.
    ScriptReply("AddFull");
    EXPECT_FALSE(submission->PublishPosting(Posting()));
    // No answer at all is no success: the posting may never have arrived.
    EXPECT_FALSE(submission->PublishPosting(Posting()));
    EXPECT_EQ(messages, (std::vector<std::string>{std::string(publish_messages::kQuotaReached),
                                                  std::string(publish_messages::kNetworkFailed)}));
    EXPECT_EQ(Sends(), 2u);
    // Neither refusal leaves a history row.
    EXPECT_TRUE(database.ReadHistory().empty());
}

// An unrecognised page is treated as accepted. No id is fetched, no history is recorded, and no
// resend entry is added even though one was pending, so the timer never starts.
TEST_F(PublishSubmissionTest, AnUnexpectedPageCountsAsSuccessWithoutRecordingAnything) {
    resends.SetPending(10, 10);
    transport.Script("Client_AddInfo", "<html><body>500 Internal Server Error</body></html>");
    EXPECT_TRUE(submission->PublishPosting(Posting()));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(transport.RequestsContaining("GetInfoID").empty());
    EXPECT_TRUE(database.ReadHistory().empty());
    EXPECT_TRUE(resends.Empty());
    EXPECT_TRUE(timer.empty());
}

// Interval 5 and 3 remaining are pending, so the accepted posting gets a resend entry with exactly
// those values.
TEST_F(PublishSubmissionTest, AcceptanceRecordsHistoryAndTheResendEntry) {
    resends.SetPending(5, 3);
    ScriptAccepted("5001", "[济南0531] 济南到上海 有钢材30吨 normalised");
    PendingPosting p = Posting();
    p.oldId = "77";
    p.startCity = "历城";
    EXPECT_TRUE(submission->PublishPosting(p));
    EXPECT_TRUE(messages.empty());

    const auto history = database.ReadHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].code, "济南");
    EXPECT_EQ(history[0].type, "0");
    EXPECT_EQ(history[0].infoType, "0");
    // The history keeps the content as sent, with its own start city and the fetched id.
    EXPECT_EQ(history[0].content, kText);  // the text as sent
    EXPECT_EQ(history[0].startCity, "历城");
    EXPECT_EQ(history[0].infoId, "5001");

    EXPECT_EQ(timer, std::vector<std::string>{"start"});
    ASSERT_EQ(resends.Count(), 1);
    const ResendEntry e = resends.Entries()[0];
    EXPECT_EQ(e.interval, 5);
    EXPECT_EQ(e.remaining, 3);
    EXPECT_EQ(e.postingId, "5001");
    EXPECT_EQ(e.oldId, "77");
    EXPECT_EQ(e.ownCity, "济南");
    EXPECT_EQ(e.startCity, "历城");
    // The resend entry, unlike the history, stores the normalised text returned by GetNewString.
    EXPECT_EQ(e.content, "[济南0531] 济南到上海 有钢材30吨 normalised");  // the service's version
    EXPECT_EQ(e.signature, p.signature);
    EXPECT_EQ(e.flag, "1001");
    // The id is looked up by the member's flag; the normalised text is requested with the sent
    // content, encoded like the add request.
    EXPECT_EQ(transport.RequestsContaining("GetInfoID")[0].path,
              "/vendra/client/GetInfo.asp?action=GetInfoID&Msg_Flag=1001");
    EXPECT_EQ(transport.RequestsContaining("GetNewString")[0].path,
              "/vendra/client/GetNewString.asp?action=GetNew&oldString=%5B%BC%C3%C4%CF0531%5D+%BC%C3%C4%CF%B5%BD"
              "%C9%CF%BA%A3+%D3%D0%B8%D6%B2%C430%B6%D6");
}

// The same text published twice yields one resend entry, and the timer starts only for the first.
TEST_F(PublishSubmissionTest, TheResendListGetsEachTextOnceAndOnlyWhenChosen) {
    resends.SetPending(10, 10);
    ScriptAccepted("5001", kText);
    EXPECT_TRUE(submission->PublishPosting(Posting()));
    resends.SetPending(10, 10);
    ScriptAccepted("5002", kText);
    EXPECT_TRUE(submission->PublishPosting(Posting()));
    EXPECT_EQ(resends.Count(), 1);
    EXPECT_EQ(timer, std::vector<std::string>{"start"});  // started while the list was empty only

    // A pending interval of zero means no resend was chosen, so no entry is added. Three accepted
    // postings, two with the same text, leave two history rows.
    resends.SetPending(0, 0);  // "不自动重发"
    ScriptAccepted("5003", "[济南0531] 第三条");
    EXPECT_TRUE(submission->PublishPosting(Posting("[济南0531] 第三条")));
    EXPECT_EQ(resends.Count(), 1);
    EXPECT_EQ(database.ReadHistory().size(), 2u);
}

TEST_F(PublishSubmissionTest, AFullResendListRefusesTheEntryButThePostingIsPublished) {
    // Fills the list to capacity, which the count check below shows to be 200, with distinct
    // texts.
    for (int i = 0; i < ResendList::kCapacity; ++i) {
        resends.SetPending(10, 10);
        ResendEntry e;
        e.postingId = std::to_string(i + 1);
        e.content = "旧" + std::to_string(i);
        resends.AppendAccepted(e);
    }
    resends.SetPending(10, 10);
    ScriptAccepted("5001", kText);
    EXPECT_TRUE(submission->PublishPosting(Posting()));
    // The full list refuses the entry and says so, but the posting itself is still published and
    // recorded in the history.
    EXPECT_EQ(messages, std::vector<std::string>{std::string(publish_messages::kResendListFull)});
    EXPECT_EQ(resends.Count(), 200);
    EXPECT_FALSE(resends.ContainsContent(kText));
    EXPECT_EQ(database.ReadHistory().size(), 1u);
}

TEST_F(PublishSubmissionTest, TheEchoReplacesTheEarlierCopyAndKeepsTheCount) {
    // The departure listing for a site list holding the member's own city.
    FeedRecord earlier = Rec("4000", "1001", "0");
    earlier.content = kText;
    FeedRecord other = Rec("3999", "2002", "0");
    other.content = kText;  // same text, another poster: stays
    // A departure listing for a site list that includes the member's own city, so the posting
    // belongs to it.
    ShowListing(0, {"上海", "济南"}, {earlier, other, Rec("3998")}, 3);
    // Cleared so the last reported count comes from the echo.
    host.counts.clear();

    ScriptAccepted("5001", kText);
    EXPECT_TRUE(submission->PublishPosting(Posting()));
    ASSERT_EQ(table.RowCount(), 3);
    // The new copy takes the top row and the member's earlier copy of the same text is gone, so
    // the row count and the total stay at 3.
    EXPECT_EQ(table.Cell(0, kColId), "5001");
    EXPECT_EQ(table.Cell(0, kColKindText), "货源");
    EXPECT_EQ(table.Cell(0, kColContent), kText);
    EXPECT_EQ(table.Cell(0, kColPoster), "1001");
    EXPECT_EQ(table.Cell(0, kColContact), Posting().signature);
    EXPECT_EQ(table.Cell(0, kColCompany), "济南通达物流");
    EXPECT_EQ(table.Cell(1, kColId), "3999");
    EXPECT_EQ(table.Cell(2, kColId), "3998");
    EXPECT_EQ(engine->Total(), 3);
    EXPECT_EQ(host.counts.back(), 3);
}

TEST_F(PublishSubmissionTest, NoEchoWhileRollingIsStoppedOrForOtherListings) {
    ShowListing(0, {"济南"}, {Rec("3998")}, 1);
    // With rolling stopped, the grid is left as it is.
    engine->SetRolling(false);
    ScriptAccepted("5001", kText);
    EXPECT_TRUE(submission->PublishPosting(Posting()));
    EXPECT_EQ(table.Cell(0, kColId), "3998");
    engine->SetRolling(true);

    // Mode 3 is the favourites listing, which never takes an echo.
    ShowListing(3, {"收藏的信息"}, {Rec("3998")}, 1);  // favourites
    ScriptAccepted("5002", "[济南0531] 二");
    EXPECT_TRUE(submission->PublishPosting(Posting("[济南0531] 二")));
    EXPECT_EQ(table.Cell(0, kColId), "3998");

    // An id the service did not give stays out of the grid: it would become
    // the new-page poll's mark.
    ShowListing(0, {"济南"}, {Rec("3998")}, 1);
    // GetInfoID answering "Error" leaves the history row with an empty id and keeps the grid
    // unchanged.
    ScriptAccepted("Error", "[济南0531] 三");
    EXPECT_TRUE(submission->PublishPosting(Posting("[济南0531] 三")));
    EXPECT_EQ(table.Cell(0, kColId), "3998");
    ASSERT_FALSE(database.ReadHistory().empty());
    EXPECT_EQ(database.ReadHistory().front().infoId, "");

    // Echoed or not, the search pane hears of every accepted posting, with
    // the posting as it was sent.
    std::vector<std::string> heard, heardContent;
    // The listener hears of the accepted posting even though rolling is stopped and nothing is
    // echoed.
    submission->SetAcceptedListener([&](const FeedRecord& r, const PendingPosting& p) {
        heard.push_back(r.id);
        heardContent.push_back(p.content);
    });
    engine->SetRolling(false);
    ScriptAccepted("5004", "[济南0531] 四");
    submission->PublishPosting(Posting("[济南0531] 四"));
    EXPECT_EQ(heard, std::vector<std::string>{"5004"});
    EXPECT_EQ(heardContent, std::vector<std::string>{"[济南0531] 四"});
}

// One listing state and posting type pair with whether the posting belongs to that listing.
struct ListingCase {
    const char* name;
    ListingState listing;
    const char* type;
    const char* infoType;
    bool belongs;
};
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

// The posting: own city 济南, departure 历城, text "[济南0531] 济南到上海 有钢材30吨", member 1001.
const ListingCase kListingCases[] = {
    {"departure_own_city", {0, 8, "上海,济南", ""}, "0", "0", true},
    {"departure_start_city", {0, 8, "历城", ""}, "0", "0", true},
    {"departure_elsewhere", {0, 8, "武汉", ""}, "0", "0", false},
    {"departure_nationwide", {0, 8, "全国信息", ""}, "0", "0", false},
    {"departure_consolidation_posting", {0, 8, "济南", ""}, "0", "1", false},
    {"departure_cargo_only_vehicle_posting", {0, 0, "济南", ""}, "1", "0", false},
    {"departure_vehicle_only", {0, 1, "济南", ""}, "1", "0", true},
    {"consolidation_listing", {4, 8, "济南", ""}, "0", "1", true},
    {"consolidation_listing_ordinary_posting", {4, 8, "济南", ""}, "0", "0", false},
    {"arrival_keyword_in_text", {1, 8, "北京,上海", ""}, "0", "0", true},
    {"arrival_last_piece_counts", {1, 8, "北京,钢材", ""}, "0", "0", true},
    {"arrival_no_keyword", {1, 8, "北京,广州", ""}, "0", "0", false},
    {"arrival_empty_code", {1, 8, "", ""}, "0", "0", false},
    {"arrival_cargo_only", {1, 0, "上海", ""}, "0", "0", true},
    {"arrival_vehicle_only", {1, 1, "上海", ""}, "0", "0", false},
    {"own_postings", {2, 8, "我的信息", "1001"}, "0", "0", true},
    {"friends_postings", {2, 8, "张伟", "2002"}, "0", "0", false},
    {"favourites", {3, 8, "收藏的信息", "B1001E"}, "0", "0", false},
    {"recently_viewed", {8, 8, "最近查看", ""}, "0", "0", false},
};

class ListingTable : public ::testing::TestWithParam<ListingCase> {};
TEST_P(ListingTable, BelongsToListing) {
    const ListingCase& c = GetParam();
    PendingPosting p = Posting();
    p.startCity = "历城";
    p.type = c.type;
    p.infoType = c.infoType;
    // BelongsToListing is static and needs no fixture, only the listing state and the posting.
    EXPECT_EQ(PublishSubmission::BelongsToListing(c.listing, p), c.belongs);
}
INSTANTIATE_TEST_SUITE_P(Cases, ListingTable, ::testing::ValuesIn(kListingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The entry from the first publish is in the list before resending starts.
TEST_F(PublishSubmissionTest, ResendingHasNoIntervalNoMessagesAndNoResendStep) {
    member.publishInterval = 60;
    resends.SetPending(10, 10);
    ScriptAccepted("5001", kText);
    EXPECT_TRUE(submission->PublishPosting(Posting()));
    ASSERT_EQ(resends.Count(), 1);

    // Right after the publish, inside its interval.
    resends.SetPending(10, 10);
    ScriptAccepted("5002", kText + " 再");
    // Resending inside the 60-second interval still goes out. No second resend entry is added, but
    // its new text adds a history row.
    EXPECT_TRUE(submission->ResendPosting(Posting(kText + " 再")));
    EXPECT_EQ(resends.Count(), 1);
    EXPECT_EQ(database.ReadHistory().size(), 2u);

    ScriptReply("AddError");
    // An "AddError" reply counts as sent for a resend.
    EXPECT_TRUE(submission->ResendPosting(Posting()));
    for (int i = 0; i < 4; ++i) ScriptReply("Error");
    // Four "Error" replies, and then no reply at all, both make the resend fail, and neither shows
    // a message.
    EXPECT_FALSE(submission->ResendPosting(Posting()));
    EXPECT_FALSE(submission->ResendPosting(Posting()));  // no answer at all
    EXPECT_TRUE(messages.empty());
}


// The scheduler sending through the submission: every resend carries the id
// of the copy now on the service as Msg_OldID, and the entry takes the id of
// the new copy.
TEST_F(PublishSubmissionTest, ResendsReplaceTheCopyOnTheServiceEachTime) {
    InlineTaskRunner passes;
    // Each timer pass runs inline, and every send goes through ResendPosting so the new id comes
    // back into the entry.
    resends.SetPassRunner(&passes, &clock, [this](const PendingPosting& record) {
        ResendList::SendOutcome out;
        out.sent = submission->ResendPosting(record, &out.newId);
        return out;
    });
    ShowListing(0, {"济南"}, {Rec("3998")}, 1);
    // Interval 1 with three sends remaining, so each timer tick fires a resend.
    resends.SetPending(1, 3);
    PendingPosting p = Posting();
    p.oldId = "4000";  // published again from the history
    ScriptAccepted("5001", kText);
    ASSERT_TRUE(submission->PublishPosting(p));
    ASSERT_EQ(table.Cell(0, kColId), "5001");

    // Takes everything after "&Msg_OldID=", which is 11 characters long.
    auto oldIdOf = [](const Request& r) { return r.path.substr(r.path.rfind("&Msg_OldID=") + 11); };
    ScriptAccepted("5002", kText);
    resends.OnResendTimer();
    ScriptAccepted("5003", kText);
    resends.OnResendTimer();
    const auto sent = transport.RequestsContaining("Client_AddInfo");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(oldIdOf(sent[0]), "4000");
    EXPECT_EQ(oldIdOf(sent[1]), "5001");
    EXPECT_EQ(oldIdOf(sent[2]), "5002");
    ASSERT_EQ(resends.Count(), 1);
    EXPECT_EQ(resends.Entries()[0].postingId, "5003");
    // Two resends used two of the three remaining.
    EXPECT_EQ(resends.Entries()[0].remaining, 1);
    // Each of the two resends paused once before sending, and none needed a retry.
    EXPECT_EQ(clock.Slept(), 2 * ResendList::kPauseBeforeSendMs);

    // Each new copy tops the member's own feed in place of the last one, and
    // the history keeps one row, with the newest id.
    EXPECT_EQ(table.Cell(0, kColId), "5003");
    EXPECT_EQ(table.Cell(1, kColId), "3998");
    EXPECT_EQ(engine->Total(), 2);
    const auto history = database.ReadHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].infoId, "5003");
    EXPECT_TRUE(messages.empty());

    // Deleting the entry stops the timer; the next accepted posting starts
    // it again with the minute count at 0 and counts from there.
    EXPECT_EQ(resends.MinuteCount(), 2);
    // Removing by posting id reports one entry removed.
    EXPECT_EQ(resends.RemoveEntry("5003"), 1);
    EXPECT_EQ(timer, (std::vector<std::string>{"start", "stop"}));
    resends.SetPending(5, 3);
    ScriptAccepted("6001", "[济南0531] 新的一条");
    ASSERT_TRUE(submission->PublishPosting(Posting("[济南0531] 新的一条")));
    EXPECT_EQ(timer, (std::vector<std::string>{"start", "stop", "start"}));
    // The new entry restarts the timer, with the minute count back at 0 and the entry never sent
    // yet.
    EXPECT_EQ(resends.MinuteCount(), 0);
    EXPECT_EQ(resends.Entries()[0].lastSent, 0);
}

}  // namespace
}  // namespace tarvo
