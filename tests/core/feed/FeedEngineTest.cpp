/*
 * Drives FeedEngine against fakes and checks what it asks for, writes and reports. The transport
 * answers by path fragment and records requests, the clock counts sleeps, and the runner is either
 * inline, finishing each fetch before the call returns, or a queue the test drains in a chosen
 * order to overlap fetches. The engine fills a FeedTable and tells FakeHost of counts, timers,
 * sounds, redraws and connection state, which tests read back. Case tables pin the exact request
 * for each mode and action, grid resizing and insert pacing; single tests cover superseded
 * fetches, scrolling, synchronisation, timers, recently viewed and connection reports.
 */
#include "core/feed/FeedEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FeedEngineTestSupport.h"
#include "core/feed/FeedParser.h"

namespace tarvo {
namespace {

using namespace testing_support;

class FeedEngineTest : public ::testing::Test {
protected:
    // Every engine uses svc1 as the service host and sees a live network; the probe order runs
    // from the last data host down, which is why UnusableNewPageReselectsTheDataHost probes data6.
    FeedEngineTest() : app(transport, TestDeployment(), ::testing::TempDir()) {
        app.SetServiceHost("svc1");
        app.SetNetworkCheck([] { return true; });
        app.SetProbeOrder([](int n) {
            std::vector<int> order;
            for (int i = n - 1; i >= 0; --i) order.push_back(i);
            return order;
        });
    }

    // Built on first use, with whichever runner the test chose.
    FeedEngine& Engine() {
        // Built lazily so a test can point runner at the queue before the first Engine() call;
        // after engine.reset() the next call builds a new one. Member id 42 is the one tests treat
        // as their own: own postings and the online-sign request use it.
        if (!engine) {
            engine = std::make_unique<FeedEngine>(transport, app, clock, dispatcher, *runner, host, table);
            engine->SetMemberId(42);
        }
        return *engine;
    }

    // A first page for the current mode, with the decoding that mode's host uses.
    void ScriptTop(long total, const std::vector<FeedRecord>& records, bool status = false) {
        const std::string text = TopPageText(total, records);
        // LoadListing passes status for modes 2 and 3, whose first pages come from svc1 in the
        // request table; other modes get the feed encoding.
        transport.Script("GetTopDatas", status ? EncodeStatus(text) : EncodeFeed(text));
    }
    // Sets mode and site list, scripts the first page and starts the fetch. With the inline runner
    // the grid is filled on return; with the queue the test must run it.
    void LoadListing(int mode, long total, const std::vector<FeedRecord>& records,
                     std::vector<std::string> sites = {"武汉"}) {
        Engine().SetMode(mode);
        Engine().SetSiteList(std::move(sites));
        ScriptTop(total, records, mode == 2 || mode == 3);
        Engine().StartListingFetch();
    }
    std::vector<std::string> ColumnOfIds() {
        std::vector<std::string> ids;
        for (int r = 0; r < table.RowCount(); ++r) ids.push_back(table.Cell(r, kColId));
        return ids;
    }

    // Declaration order matters: engine is last, so it is destroyed first while the transport,
    // app, clock, runners, host and table it was built with still exist, and app comes after
    // transport, which it is given.
    FakeTransport transport;
    FakeClock clock;
    InlineDispatcher dispatcher;
    InlineTaskRunner inlineRunner;
    QueueRunner queue;
    // Defaults to the inline runner; tests switch to &queue before the engine is built, since
    // Engine() reads it only when constructing.
    TaskRunner* runner = &inlineRunner;
    FakeHost host;
    FeedTable table;
    AppObject app;
    std::unique_ptr<FeedEngine> engine;
};

// ---- The requests -------------------------------------------------------------

enum class Action { kListing, kFurther, kNewPage };

struct RequestCase {
    const char* name;
    Action action;
    int mode;
    int infoType;
    std::vector<std::string> sites;
    // Member flag sent as Msg_Flag by modes 2 and 3.
    std::string flag;
    std::string host;  // "" = no request at all
    std::string path;
};

const std::string kWuhan = "%CE%E4%BA%BA";  // 武汉 in GBK, URL-encoded

// Mode 0 sends sites as Code, mode 1 comma-joins them (%2C) as KeyWords, mode 4 with two sites
// sends a single Code value, and an empty list sends an empty value. Modes 2 and 3 go to svc1 with
// Msg_Flag, and their further pages use the client rather than the client2 path. Further pages
// carry StartNum from the first blank row in view and TotalNum from the total; new pages carry
// maxid from the top row; modes 2 and 3 never poll.
const RequestCase kRequestCases[] = {
    {"top0", Action::kListing, 0, 0, {"武汉"}, "", "data1",
     "/vendra/client2/GetInfo.jsp?action=GetTopDatas&Code=" + kWuhan + "&inType=0&InfoType=0"},
    {"top0_empty_site_list", Action::kListing, 0, 8, {}, "", "data1",
     "/vendra/client2/GetInfo.jsp?action=GetTopDatas&Code=&inType=8&InfoType=0"},
    {"top1_comma_join", Action::kListing, 1, 8, {"武汉", "北京"}, "", "data1",
     "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&KeyWords=" + kWuhan +
         "%2C%B1%B1%BE%A9&inType=8&Code=&InfoType=0"},
    {"top4_nationwide_wins", Action::kListing, 4, 1, {"上海", "全国信息"}, "", "data1",
     "/vendra/client2/GetInfo.jsp?action=GetTopDatas&Code=%C8%AB%B9%FA%D0%C5%CF%A2&inType=1&InfoType=1"},
    {"top2", Action::kListing, 2, 8, {"我的信息"}, "42", "svc1",
     "/vendra/client2/GetInfoByID.asp?action=GetTopDatas&Msg_Flag=42"},
    {"top3", Action::kListing, 3, 8, {"收藏的信息"}, "B42E", "svc1",
     "/vendra/client2/GetCollectInfo.asp?action=GetTopDatas&Msg_Flag=B42E"},
    {"further0", Action::kFurther, 0, 0, {"武汉"}, "", "data1",
     "/vendra/client2/GetInfo.jsp?action=GetCurDatas&Code=" + kWuhan +
         "&StartNum=100&TotalNum=300&inType=0&InfoType=0"},
    {"further1", Action::kFurther, 1, 8, {"武汉"}, "", "data1",
     "/vendra/client2/GetSearchInfo.jsp?action=GetCurDatas&StartNum=100&TotalNum=300&KeyWords=" +
         kWuhan + "&inType=8&Code=&InfoType=0"},
    {"further4", Action::kFurther, 4, 1, {"武汉"}, "", "data1",
     "/vendra/client2/GetInfo.jsp?action=GetCurDatas&Code=" + kWuhan +
         "&StartNum=100&TotalNum=300&inType=1&InfoType=1"},
    {"further2", Action::kFurther, 2, 8, {"我的信息"}, "42", "svc1",
     "/vendra/client/GetInfoByID.asp?action=GetCurDatas&StartNum=100&TotalNum=300&Msg_Flag=42"},
    {"further3", Action::kFurther, 3, 8, {"收藏的信息"}, "B42E", "svc1",
     "/vendra/client/GetCollectInfo.asp?action=GetCurDatas&StartNum=100&TotalNum=300&Msg_Flag=B42E"},
    {"new0", Action::kNewPage, 0, 0, {"武汉"}, "", "data1",
     "/vendra/client2/GetInfo.jsp?action=GetNewDatas&maxid=77&Code=" + kWuhan + "&inType=0&InfoType=0"},
    {"new1", Action::kNewPage, 1, 8, {"武汉"}, "", "data1",
     "/vendra/client2/GetSearchInfo.jsp?action=GetNewDatas&maxid=77&KeyWords=" + kWuhan +
         "&inType=8&Code=&InfoType=0"},
    {"new4", Action::kNewPage, 4, 1, {"武汉"}, "", "data1",
     "/vendra/client2/GetInfo.jsp?action=GetNewDatas&maxid=77&Code=" + kWuhan + "&inType=1&InfoType=1"},
    {"new2_does_not_roll", Action::kNewPage, 2, 8, {"我的信息"}, "42", "", ""},
    {"new3_does_not_roll", Action::kNewPage, 3, 8, {"收藏的信息"}, "B42E", "", ""},
};

class FeedEngineRequestTest : public FeedEngineTest,
                              public ::testing::WithParamInterface<RequestCase> {};

TEST_P(FeedEngineRequestTest, SendsTheRequestOfTheListing) {
    const RequestCase& c = GetParam();
    Engine().SetInfoType(c.infoType);
    Engine().SetMemberFlag(c.flag);
    // Listing cases start a fetch with nothing scripted; the request is still recorded, which is
    // all that is checked.
    if (c.action == Action::kListing) {
        Engine().SetMode(c.mode);
        Engine().SetSiteList(c.sites);
        Engine().StartListingFetch();
    } else {
        // A listing of 300 postings with one delivered, whatever the decoding of its host.
        LoadListing(c.mode, 300, {Rec("77")}, c.sites);
        ASSERT_EQ(table.RowCount(), 300);
        ASSERT_EQ(table.Cell(0, kColId), "77");
        transport.ClearRequests();
        if (c.action == Action::kFurther) {
            // Row 100 is blank, so the settled scroll asks for a further page starting there.
            host.firstVisible = 100;
            Engine().OnScrollSettled();
        } else {
            transport.Script("GetNewDatas", EncodeFeed("@@"));  // usable, nothing new
            // maxid comes from the top row, 77; for modes 2 and 3 no request is sent at all.
            Engine().OnTimer(FeedEngine::kNewPageTimer);
        }
    }
    const auto requests = transport.Requests();
    if (c.host.empty()) {
        EXPECT_TRUE(requests.empty());
    } else {
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], (Request{c.host, c.path}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FeedEngineRequestTest, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first fetch after login searches with the home region as keywords through the mode-1
// endpoint, ignoring the site list, then asks svc1 for the deleted and closed max ids, stores
// both, and starts timer 0 every 5000 ms and timer 1 every 30000 ms.
TEST_F(FeedEngineTest, FirstFetchUsesHomeRegionThenFetchesMarksAndStartsTimers) {
    Engine().SetHomeRegion("武汉");
    Engine().SetSiteList({"北京"});  // not used by the first fetch
    ScriptTop(2, {Rec("9"), Rec("8")});
    transport.Script("GetDelInfo.asp?action=GetMaxID", EncodeStatus("1234"));
    transport.Script("GetSuccessInfo.asp?action=GetMaxID", EncodeStatus("555"));

    Engine().StartFirstFetchAfterLogin();

    EXPECT_EQ(transport.Requests(),
              (std::vector<Request>{
                  {"data1", "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&KeyWords=" + kWuhan +
                                "&inType=8&Code=&InfoType=0"},
                  {"svc1", "/vendra/client/GetDelInfo.asp?action=GetMaxID"},
                  {"svc1", "/vendra/client/GetSuccessInfo.asp?action=GetMaxID"},
              }));
    EXPECT_EQ(ColumnOfIds(), (std::vector<std::string>{"9", "8"}));
    EXPECT_EQ(Engine().Total(), 2);
    EXPECT_EQ(host.counts, (std::vector<long>{2}));
    EXPECT_EQ(host.captions, 1);
    EXPECT_EQ(Engine().DeletedMaxId(), "1234");
    EXPECT_EQ(Engine().ClosedMaxId(), "555");
    EXPECT_EQ(host.timers, (std::vector<std::string>{"start 0 5000", "start 1 30000"}));
    EXPECT_TRUE(Engine().ListingIdle());
}

// The deleted request gets no reply and the closed one a status "Error"; both marks stay empty,
// and the next sync still asks, with an empty maxid.
TEST_F(FeedEngineTest, FailedMarkRequestLeavesAnEmptyMarkAndSyncAsksFromIt) {
    ScriptTop(0, {});
    transport.Script("GetSuccessInfo.asp?action=GetMaxID", EncodeStatus("Error"));
    Engine().StartFirstFetchAfterLogin();  // deleted mark: no reply at all
    EXPECT_EQ(Engine().DeletedMaxId(), "");
    EXPECT_EQ(Engine().ClosedMaxId(), "");

    transport.ClearRequests();
    Engine().OnTimer(FeedEngine::kSyncTimer);
    EXPECT_EQ(transport.Requests(),
              (std::vector<Request>{
                  {"svc1", "/vendra/client/GetDelInfo.asp?action=GetNewDelInfoID&maxid="},
                  {"svc1", "/vendra/client/GetSuccessInfo.asp?action=GetNewSuccessInfoID&maxid="},
              }));
}

// ---- Grid sizing ----------------------------------------------------------------

struct ResetLog : FeedTableObserver {
    explicit ResetLog(FeedTable& t) : table(t) {}
    // The row count at each wholesale change, and whether row 0 still had cells.
    void OnTableReset() override {
        // RowAt(0) non-null means row 0 still held a record when the reset was announced.
        resets.push_back(std::to_string(table.RowCount()) + (table.RowAt(0) ? " filled" : " blank"));
    }
    void OnRowsInserted(int, int) override {}
    void OnRowsChanged(int first, int) override { changed.push_back(first); }
    FeedTable& table;
    std::vector<std::string> resets;
    std::vector<int> changed;
};

struct SizingCase {
    const char* name;
    int rowsBefore;
    long total;
    int rowsAfter;
    std::vector<std::string> resets;
};

// The 150-row grid gets an extra blanking reset before the resize that the 50-row grid does not; a
// longer listing is announced filled first, then blank.
const SizingCase kSizingCases[] = {
    // Empty listing after a long one: cells blanked first, then every row removed.
    {"empty_after_long", 150, 0, 0, {"150 blank", "0 blank"}},
    {"empty_after_short", 50, 0, 0, {"0 blank"}},
    // A short listing after a long one is blanked before and after resizing.
    {"short_after_long", 150, 80, 80, {"150 blank", "80 blank", "80 blank"}},
    {"long_after_short", 50, 300, 300, {"300 filled", "300 blank"}},
    {"long_after_long", 150, 1000000, 1000000, {"1000000 filled", "1000000 blank"}},
};

class FeedEngineSizingTest : public FeedEngineTest, public ::testing::WithParamInterface<SizingCase> {};

TEST_P(FeedEngineSizingTest, SizesTheGridToTheTotal) {
    const SizingCase& c = GetParam();
    // Pre-fills rows as "old<n>" before attaching the log, so only the engine's changes are
    // recorded.
    table.SetRowCount(c.rowsBefore);
    for (int r = 0; r < c.rowsBefore; ++r) table.FillRow(r, Rec("old" + std::to_string(r)));
    ResetLog log(table);
    table.SetObserver(&log);

    std::vector<FeedRecord> records;
    if (c.total > 0) records = {Rec("1"), Rec("2")};
    LoadListing(0, c.total, records);

    EXPECT_EQ(table.RowCount(), c.rowsAfter);
    EXPECT_EQ(log.resets, c.resets);
    // The two delivered records fill rows 0 and 1 and each announces a change; row 2 must be
    // blank, not left over from the old grid.
    if (c.total > 0) {
        EXPECT_EQ(table.Cell(0, kColId), "1");
        EXPECT_EQ(table.Cell(1, kColId), "2");
        EXPECT_EQ(table.RowAt(2), nullptr);  // the old row 2 is gone
        EXPECT_EQ(log.changed, (std::vector<int>{0, 1}));
    }
    EXPECT_EQ(Engine().Total(), c.total);
    EXPECT_EQ(host.counts.back(), c.total);
    // Detaches the observer because log is a local that is destroyed before table.
    table.SetObserver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, FeedEngineSizingTest, ::testing::ValuesIn(kSizingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A listing of 5 is replaced by a fetch with nothing scripted: the total and grid drop to 0, and
// the count 0 is reported after the earlier 5.
TEST_F(FeedEngineTest, FailedFirstPageGivesTotalZeroAndAnEmptyGrid) {
    LoadListing(0, 5, {Rec("1")});
    ASSERT_EQ(table.RowCount(), 5);
    Engine().StartListingFetch();  // nothing scripted: the request fails
    EXPECT_EQ(Engine().Total(), 0);
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(host.counts, (std::vector<long>{5, 0}));
    EXPECT_TRUE(Engine().ListingIdle());
}

// The grid stops at kMaxGridRows while Total and the reported count keep the full 99999999999,
// which needs a long.
TEST_F(FeedEngineTest, AbsurdTotalIsCappedInTheGridButShownInTheCount) {
    LoadListing(0, 99999999999L, {Rec("1")});
    EXPECT_EQ(table.RowCount(), FeedEngine::kMaxGridRows);
    EXPECT_EQ(Engine().Total(), 99999999999L);
    EXPECT_EQ(host.counts.back(), 99999999999L);
}

// A listing fetch shows the feed view, stops timer 0 and restarts it at 5000 ms only while
// rolling. With rolling off, SetRolling(false) logs one stop and the fetch another, with no
// restart.
TEST_F(FeedEngineTest, ListingFetchShowsFeedViewAndRestartsTimerZero) {
    LoadListing(1, 1, {Rec("1")});
    EXPECT_EQ(host.feedViewShown, 1);
    EXPECT_EQ(host.timers, (std::vector<std::string>{"stop 0", "start 0 5000"}));

    host.timers.clear();
    Engine().SetRolling(false);
    LoadListing(1, 1, {Rec("1")});
    EXPECT_EQ(host.timers, (std::vector<std::string>{"stop 0", "stop 0"}));
}

// ---- New postings -----------------------------------------------------------------

struct PacingCase {
    const char* name;
    int records;
    // Expected milliseconds between successive insertions, and the sleep taken for each.
    std::int64_t gap;
};
const PacingCase kPacingCases[] = {
    // One record still makes two markers: 4000 / 1. The 600 ms pause belongs
    // to pages with fewer than two markers, which hold no record to insert.
    {"one_record_4000", 1, 4000},
    {"two_records_2000_apart", 2, 2000},  // three "@@": 4000 / 2
    {"three_records_1333_apart", 3, 1333},  // four markers: 4000 / 3
};

class FeedEnginePacingTest : public FeedEngineTest, public ::testing::WithParamInterface<PacingCase> {};

// Starts from a listing of 10 holding one record. Poster 7 is not the member, so every fresh
// record is inserted; the observer stamps each insertion with the clock's time. With three records
// the gaps are 1333 and the sleeps total 3999.
TEST_P(FeedEnginePacingTest, InsertsNewPostingsAtTheTopSpreadOverFourSeconds) {
    const PacingCase& c = GetParam();
    LoadListing(0, 10, {Rec("50")});
    std::vector<FeedRecord> fresh;
    // Ids 51 upward; the third field alternates "0" and "1", and the first sound played is the
    // first record's "0".
    for (int i = 0; i < c.records; ++i) fresh.push_back(Rec(std::to_string(51 + i), "7", i % 2 ? "1" : "0"));
    transport.Script("GetNewDatas", EncodeFeed(NewPageText(fresh)));

    struct Times : FeedTableObserver {
        explicit Times(FakeClock& c) : clock(c) {}
        void OnTableReset() override {}
        void OnRowsInserted(int, int) override { at.push_back(clock.NowMs()); }
        void OnRowsChanged(int, int) override {}
        FakeClock& clock;
        std::vector<std::int64_t> at;
    } times(clock);
    table.SetObserver(&times);
    const auto sleptBefore = clock.Slept();

    Engine().OnTimer(FeedEngine::kNewPageTimer);

    ASSERT_EQ(times.at.size(), static_cast<size_t>(c.records));
    for (size_t i = 1; i < times.at.size(); ++i) EXPECT_EQ(times.at[i] - times.at[i - 1], c.gap);
    EXPECT_EQ(clock.Slept() - sleptBefore, c.gap * c.records);
    // Page order, each to the top: the last record of the page ends on top.
    EXPECT_EQ(table.Cell(0, kColId), std::to_string(50 + c.records));
    EXPECT_EQ(table.Cell(c.records, kColId), "50");
    EXPECT_EQ(Engine().Total(), 10 + c.records);
    EXPECT_EQ(host.counts.back(), 10 + c.records);
    EXPECT_EQ(host.sounds.size(), static_cast<size_t>(c.records));
    EXPECT_EQ(host.sounds[0], "0");
    // The poll has finished within the timer call because the inline runner runs it at once.
    EXPECT_FALSE(Engine().NewPagePollRunning());
    table.SetObserver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, FeedEnginePacingTest, ::testing::ValuesIn(kPacingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The only new record is the member's own (poster 42), so nothing is inserted or sounded, yet the
// page counts as usable and no host check follows.
TEST_F(FeedEngineTest, OwnPostingOnlyInsertsNothing) {
    LoadListing(0, 3, {Rec("50")});
    transport.Script("GetNewDatas", EncodeFeed(NewPageText({Rec("51", "42")})));  // member 42 is us
    Engine().OnTimer(FeedEngine::kNewPageTimer);
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.Cell(0, kColId), "50");
    EXPECT_EQ(Engine().Total(), 3);
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_TRUE(transport.RequestsContaining("checkwebx").empty());  // a usable page
}

// An "Error" page is unusable: the data host is reselected with the descending probe order, so
// data6 is checked first and passes with a plain TestOK; the grid is left alone and the next poll
// goes to data6.
TEST_F(FeedEngineTest, UnusableNewPageReselectsTheDataHost) {
    LoadListing(0, 3, {Rec("50")});
    transport.Script("GetNewDatas", EncodeFeed("Error"));
    transport.Script("checkwebx", "TestOK");
    Engine().OnTimer(FeedEngine::kNewPageTimer);

    EXPECT_EQ(transport.RequestsContaining("checkwebx"),
              (std::vector<Request>{{"data6", "/vendra/client/checkwebx.htm"}}));
    EXPECT_EQ(app.DataHost(), "data6");
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_FALSE(Engine().NewPagePollRunning());

    transport.ClearRequests();
    Engine().OnTimer(FeedEngine::kNewPageTimer);
    ASSERT_FALSE(transport.Requests().empty());
    EXPECT_EQ(transport.Requests()[0].host, "data6");  // the next poll uses the new host
}

// The first LoadListing uses the inline runner; the engine is then rebuilt on the queue and its
// listing drained. A second tick while a poll is queued adds nothing and a tick after it ran
// queues one more, so only two GetNewDatas requests go out.
TEST_F(FeedEngineTest, OnlyOnePollAtATime) {
    LoadListing(0, 3, {Rec("50")});
    runner = &queue;  // the engine already exists; swap in a queue for the polls
    engine.reset();
    Engine();
    LoadListing(0, 3, {Rec("50")});
    queue.RunAll();
    transport.ClearRequests();

    Engine().OnTimer(FeedEngine::kNewPageTimer);
    Engine().OnTimer(FeedEngine::kNewPageTimer);  // finds the first still running
    EXPECT_EQ(queue.Pending(), 1u);
    queue.RunAll();
    Engine().OnTimer(FeedEngine::kNewPageTimer);
    EXPECT_EQ(queue.Pending(), 1u);
    queue.RunAll();
    EXPECT_EQ(transport.RequestsContaining("GetNewDatas").size(), 2u);
}

// Stopping rolling stops timer 0 at once; a tick that still arrives sends no poll while the sync
// timer keeps sending both id requests. Restarting rolling restarts timer 0 at 5000 ms and polling
// resumes.
TEST_F(FeedEngineTest, RollingStoppedSendsNoPollButSynchronisationContinues) {
    LoadListing(0, 3, {Rec("50")});
    host.timers.clear();
    Engine().SetRolling(false);
    EXPECT_EQ(host.timers, (std::vector<std::string>{"stop 0"}));
    transport.ClearRequests();

    Engine().OnTimer(FeedEngine::kNewPageTimer);  // a tick already queued when rolling stopped
    Engine().OnTimer(FeedEngine::kSyncTimer);
    EXPECT_TRUE(transport.RequestsContaining("GetNewDatas").empty());
    EXPECT_EQ(transport.RequestsContaining("GetNewDelInfoID").size(), 1u);
    EXPECT_EQ(transport.RequestsContaining("GetNewSuccessInfoID").size(), 1u);

    Engine().SetRolling(true);
    EXPECT_EQ(host.timers.back(), "start 0 5000");
    Engine().OnTimer(FeedEngine::kNewPageTimer);
    EXPECT_EQ(transport.RequestsContaining("GetNewDatas").size(), 1u);
}

// ---- Superseded fetches -----------------------------------------------------------

TEST_F(FeedEngineTest, CategorySwitchedDuringFetchShowsOnlyTheNewCategory) {
    // Runs with the old reply arriving first and then last. Each round rebuilds engine, host and
    // table on the queue; the second StartListingFetch supersedes the first, whose 500-row reply
    // must never reach the grid, the count or the timer.
    for (bool oldFinishesFirst : {false, true}) {
        SCOPED_TRACE(oldFinishesFirst ? "old reply first" : "old reply last");
        engine.reset();
        runner = &queue;
        host = FakeHost();
        table.RemoveAllRows();

        Engine().SetMode(0);
        Engine().SetSiteList({"武汉"});
        Engine().StartListingFetch();
        Engine().SetSiteList({"北京"});
        Engine().StartListingFetch();
        ASSERT_EQ(queue.Pending(), 2u);

        // Scripts are keyed by the start of each encoded Code, so the two queued fetches get
        // different replies.
        transport.Script("GetTopDatas&Code=%CE%E4", EncodeFeed(TopPageText(500, {Rec("1"), Rec("2")})));
        transport.Script("GetTopDatas&Code=%B1%B1", EncodeFeed(TopPageText(2, {Rec("30"), Rec("31")})));
        if (oldFinishesFirst) {
            queue.RunFirst();
            EXPECT_EQ(table.RowCount(), 0);  // dropped, even before the new one arrives
            queue.RunFirst();
        } else {
            queue.RunLast();
            queue.RunFirst();
        }
        EXPECT_EQ(ColumnOfIds(), (std::vector<std::string>{"30", "31"}));
        EXPECT_EQ(Engine().Total(), 2);
        EXPECT_EQ(host.counts, (std::vector<long>{2}));
        EXPECT_TRUE(Engine().ListingIdle());
        EXPECT_EQ(std::count(host.timers.begin(), host.timers.end(), "start 0 5000"), 1);
    }
}

// A further page and a poll of the 300-row listing are queued, then a new listing starts. Running
// the stale two first writes nothing: row 100 stays blank, row 0 keeps 77 and no sound plays; the
// grid changes only when the new page runs.
TEST_F(FeedEngineTest, SupersededFurtherPageAndPollWriteNothing) {
    runner = &queue;
    LoadListing(0, 300, {Rec("77")});
    queue.RunAll();

    host.firstVisible = 100;
    Engine().OnScrollSettled();              // further page of the old listing in flight
    Engine().OnTimer(FeedEngine::kNewPageTimer);  // and a poll
    ASSERT_EQ(queue.Pending(), 2u);
    transport.Script("GetCurDatas", EncodeFeed(NewPageText({Rec("900")})));
    transport.Script("GetNewDatas", EncodeFeed(NewPageText({Rec("901", "7")})));

    host.firstVisible = 0;
    LoadListing(0, 2, {Rec("30"), Rec("31")}, {"北京"});
    queue.RunFirst();  // further page
    queue.RunFirst();  // poll
    EXPECT_EQ(table.RowCount(), 300);  // still the old grid: the new page has not arrived
    EXPECT_EQ(table.RowAt(100), nullptr);
    EXPECT_EQ(table.Cell(0, kColId), "77");
    queue.RunAll();
    EXPECT_EQ(ColumnOfIds(), (std::vector<std::string>{"30", "31"}));
    EXPECT_EQ(Engine().Total(), 2);
    EXPECT_TRUE(host.sounds.empty());
}

// The second fetch is still queued when ClearListing runs; draining the queue afterwards must not
// refill the grid, and timer 0 ends stopped.
TEST_F(FeedEngineTest, ClearListingEmptiesGridAndDropsRunningFetch) {
    runner = &queue;
    LoadListing(0, 5, {Rec("1")});
    queue.RunAll();
    LoadListing(0, 5, {Rec("2")});
    Engine().ClearListing();
    queue.RunAll();
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(Engine().Total(), 0);
    EXPECT_EQ(host.timers.back(), "stop 0");
    EXPECT_TRUE(Engine().ListingIdle());
}

// ---- Scrolling and further pages ---------------------------------------------------

TEST_F(FeedEngineTest, ScrollIntoBlankRowsFetchesOnePageFromTheFirstBlankRow) {
    // Rows 0..2 are filled, so a scroll at row 0 fetches from row 3, the first blank one; the
    // second settle finds that fetch pending and queues nothing. Rec("5", "") has an empty poster
    // and is skipped, so only row 3 is filled.
    runner = &queue;
    LoadListing(0, 300, {Rec("1"), Rec("2"), Rec("3")});
    queue.RunAll();
    transport.ClearRequests();

    host.firstVisible = 0;
    Engine().OnScrollSettled();
    Engine().OnScrollSettled();  // the first fetch is still running: no second one
    ASSERT_EQ(queue.Pending(), 1u);
    EXPECT_FALSE(Engine().ListingIdle());
    EXPECT_EQ(Engine().FurtherStartRow(), 3);

    transport.Script("GetCurDatas", EncodeFeed(NewPageText({Rec("4"), Rec("5", "")})));
    queue.RunAll();
    const auto requests = transport.RequestsContaining("GetCurDatas");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].path.find("StartNum=3&TotalNum=300"), std::string::npos);
    EXPECT_EQ(table.Cell(3, kColId), "4");
    EXPECT_EQ(table.RowAt(4), nullptr);  // strict regime: empty poster skipped
    EXPECT_TRUE(Engine().ListingIdle());
}

// The engine looks at 51 rows from the first visible one, up to firstVisible + 50: from 5 that is
// rows 5..55, all filled, so no request; from 6 it reaches row 56, the first blank; from 120 the
// first blank is row 120 itself.
TEST_F(FeedEngineTest, FurtherPageExaminesFiftyOneRowsFromTheTopOfTheView) {
    std::vector<FeedRecord> page;
    for (int i = 0; i < 56; ++i) page.push_back(Rec(std::to_string(1000 + i)));
    LoadListing(0, 300, page);  // rows 0..55 filled
    transport.ClearRequests();

    host.firstVisible = 5;  // rows 5..55 all filled
    Engine().OnScrollSettled();
    EXPECT_TRUE(transport.Requests().empty());

    host.firstVisible = 6;  // row 56 is the 51st row of the view and blank
    Engine().OnScrollSettled();
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_NE(transport.Requests()[0].path.find("StartNum=56&"), std::string::npos);

    host.firstVisible = 120;  // the top row of the view is blank itself
    transport.ClearRequests();
    Engine().OnScrollSettled();
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_NE(transport.Requests()[0].path.find("StartNum=120&"), std::string::npos);
}

// Hiding contacts and settling a scroll over filled rows rebuilds their display text with contacts
// off, without any request.
TEST_F(FeedEngineTest, ScrollRebuildsRowsInViewWithCurrentContactsState) {
    LoadListing(0, 3, {Rec("1"), Rec("2"), Rec("3")});
    transport.ClearRequests();
    table.SetContactsShown(false);
    host.firstVisible = 0;
    Engine().OnScrollSettled();
    EXPECT_TRUE(transport.Requests().empty());  // every row is filled
    EXPECT_EQ(table.Cell(1, kColDisplay), DisplayText(Rec("2"), false, ""));
    EXPECT_EQ(table.Cell(2, kColDisplay), DisplayText(Rec("3"), false, ""));
}

// A further page with no "@@" fills nothing and leaves the listing idle; unlike an unusable
// new-page poll, it triggers no data-host check.
TEST_F(FeedEngineTest, FurtherPageWithoutMarkersFillsNothing) {
    LoadListing(0, 300, {Rec("1")});
    host.firstVisible = 0;
    transport.Script("GetCurDatas", EncodeFeed("Error"));
    Engine().OnScrollSettled();
    EXPECT_EQ(table.RowAt(1), nullptr);
    EXPECT_TRUE(Engine().ListingIdle());
    EXPECT_TRUE(transport.RequestsContaining("checkwebx").empty());
}

// ---- Deleted and closed synchronisation --------------------------------------------

TEST_F(FeedEngineTest, SynchronisationRaisesMarksAndMarksRowsInView) {
    // Each well-formed record holds two fields split by "||": the deleted mark ends at 7 and ids
    // 105 and 98 are listed as B<id>E joined by "|"; the closed mark ends at 12 with B7E. One sync
    // pause follows each list. Row 2, id 198, is not marked although it ends in 98.
    LoadListing(0, 4, {Rec("105"), Rec("98"), Rec("198"), Rec("7")});
    transport.Script("GetNewDelInfoID", EncodeStatus("x@@7||105@@6||98@@"));
    transport.Script("GetNewSuccessInfoID", EncodeStatus("@@||1@@a|b||2@@12||7@@"));
    const auto sleptBefore = clock.Slept();
    host.redraws = 0;

    Engine().OnTimer(FeedEngine::kSyncTimer);

    EXPECT_EQ(Engine().DeletedMaxId(), "7");
    EXPECT_EQ(table.DeletedList(), "B105E|B98E");
    EXPECT_EQ(Engine().ClosedMaxId(), "12");  // the two malformed records are ignored
    EXPECT_EQ(table.ClosedList(), "B7E");
    EXPECT_EQ(clock.Slept() - sleptBefore, 2 * FeedEngine::kSyncPauseMs);

    EXPECT_EQ(table.Cell(0, kColDisplay), "Ξ该条信息已被删除!§");
    EXPECT_EQ(table.Cell(1, kColDisplay), "Ξ该条信息已被删除!§");
    EXPECT_EQ(table.Cell(2, kColDisplay), DisplayText(Rec("198"), true, ""));
    EXPECT_EQ(table.Cell(3, kColClosed), "1");
    EXPECT_EQ(table.Cell(3, kColDisplay).rfind("Ξ【已成交】§", 0), 0u);
    EXPECT_GE(host.redraws, 2);

    // The next round asks from the new marks; an empty reply keeps marks and lists.
    transport.ClearRequests();
    // The second round sends the new marks as maxid.
    Engine().OnTimer(FeedEngine::kSyncTimer);
    EXPECT_EQ(transport.Requests(),
              (std::vector<Request>{
                  {"svc1", "/vendra/client/GetDelInfo.asp?action=GetNewDelInfoID&maxid=7"},
                  {"svc1", "/vendra/client/GetSuccessInfo.asp?action=GetNewSuccessInfoID&maxid=12"},
              }));
    EXPECT_EQ(Engine().DeletedMaxId(), "7");
    EXPECT_EQ(table.DeletedList(), "B105E|B98E");
}

// All 50 ids are in the deleted list, so rebuilt rows show the deleted text: from first visible
// row 10, rows 10..40 (31 rows) are rebuilt while 9 and 41 are not, and the refreshed handler runs
// once.
TEST_F(FeedEngineTest, RefreshVisibleRowsTouchesThirtyOneRowsFromTheFirstVisible) {
    std::vector<FeedRecord> page;
    for (int i = 0; i < 50; ++i) page.push_back(Rec(std::to_string(i)));
    LoadListing(0, 50, page);
    for (int i = 0; i < 50; ++i) table.AppendDeleted(std::to_string(i));
    int refreshed = 0;
    Engine().SetRowsRefreshedHandler([&] { ++refreshed; });
    host.firstVisible = 10;
    Engine().RefreshVisibleRows();
    EXPECT_NE(table.Cell(9, kColDisplay), "Ξ该条信息已被删除!§");
    EXPECT_EQ(table.Cell(10, kColDisplay), "Ξ该条信息已被删除!§");
    EXPECT_EQ(table.Cell(40, kColDisplay), "Ξ该条信息已被删除!§");
    EXPECT_NE(table.Cell(41, kColDisplay), "Ξ该条信息已被删除!§");
    EXPECT_EQ(refreshed, 1);
}

// ---- Timers ------------------------------------------------------------------------

TEST_F(FeedEngineTest, TimerBeforeLoginRunsTheLoginSequenceInstead) {
    // Before login every timer id, known or not, runs the login sequence (five calls, five runs)
    // and nothing else. After login, ids 6, 7 and 60 between them call the chat and resend
    // handlers once each and send one online-sign request for member 42.
    int chats = 0, resends = 0;
    Engine().SetChatPollHandler([&] { ++chats; });
    Engine().SetResendHandler([&] { ++resends; });
    host.loggedIn = false;
    for (int id : {0, 1, 6, 7, 60}) Engine().OnTimer(id);
    EXPECT_EQ(host.loginRuns, 5);
    EXPECT_TRUE(transport.Requests().empty());
    EXPECT_EQ(chats + resends, 0);

    host.loggedIn = true;
    for (int id : {6, 7, 60}) Engine().OnTimer(id);
    EXPECT_EQ(chats, 1);
    EXPECT_EQ(resends, 1);
    EXPECT_EQ(transport.Requests(),
              (std::vector<Request>{{"svc1", "/vendra/client/ChatInfo.asp?action=AddOnLineSign&userid=42"}}));
}

// ---- Recently viewed and the selected posting --------------------------------------

TEST_F(FeedEngineTest, RecentlyViewedKeepsOneEntryPerIdNewestLast) {
    // Adding an id already present replaces the entry with the newer record and moves it to the
    // end; a record with an empty id is ignored.
    Engine().AddRecentlyViewed(Rec("1"));
    Engine().AddRecentlyViewed(Rec("2"));
    FeedRecord again = Rec("1");
    again.content = "changed";
    Engine().AddRecentlyViewed(again);
    Engine().AddRecentlyViewed(Rec(""));  // a blank row adds nothing
    ASSERT_EQ(Engine().RecentlyViewed().size(), 2u);
    EXPECT_EQ(Engine().RecentlyViewed()[0].id, "2");
    EXPECT_EQ(Engine().RecentlyViewed()[1].content, "changed");
}

// kModeRecent lists the remembered records from memory, sends nothing and does not start timer 0.
// Kind text follows the record's fields: the default Rec gives 货源, a third Rec argument "1" gives
// 车源, and cls 拼箱 turns that into 散货.
TEST_F(FeedEngineTest, RecentlyViewedListingIsBuiltLocally) {
    FeedRecord vehicle = Rec("2", "7", "1");
    FeedRecord consolidation = Rec("3", "7", "1");
    consolidation.cls = "拼箱";  // kind text "散货"
    Engine().AddRecentlyViewed(Rec("1"));
    Engine().AddRecentlyViewed(vehicle);
    Engine().AddRecentlyViewed(consolidation);
    Engine().SetMode(FeedEngine::kModeRecent);
    Engine().StartListingFetch();

    EXPECT_TRUE(transport.Requests().empty());
    EXPECT_EQ(Engine().Total(), 3);
    EXPECT_EQ(ColumnOfIds(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(table.Cell(0, kColKindText), "货源");
    EXPECT_EQ(table.Cell(1, kColKindText), "车源");
    EXPECT_EQ(table.Cell(2, kColKindText), "散货");
    EXPECT_EQ(host.timers, (std::vector<std::string>{"stop 0"}));  // no rolling here

    // Opening a row of this listing does not reorder it.
    SelectedPosting selected;
    // Filling from a row of this listing leaves the remembered order as it was, whereas in the
    // next test filling from a listing row adds the record.
    Engine().FillSelectedPosting(selected, table.RowAt(0));
    EXPECT_EQ(selected.id, "1");
    EXPECT_EQ(Engine().RecentlyViewed().back().id, "3");
}

// Copies the row's record fields into selected and adds the record to recently viewed; a blank row
// clears selected and adds nothing.
TEST_F(FeedEngineTest, FillSelectedPostingCopiesTheRowAndRemembersIt) {
    LoadListing(0, 3, {Rec("1"), Rec("2", "7", "1")});
    SelectedPosting selected;
    Engine().FillSelectedPosting(selected, table.RowAt(1));
    EXPECT_EQ(selected.id, "2");
    EXPECT_EQ(selected.kindText, "车源");
    EXPECT_EQ(selected.poster, "7");
    EXPECT_EQ(selected.qq, "123");
    EXPECT_EQ(selected.extra8, "user");
    EXPECT_EQ(selected.cls, "陆运");
    ASSERT_EQ(Engine().RecentlyViewed().size(), 1u);
    EXPECT_EQ(Engine().RecentlyViewed()[0], Rec("2", "7", "1"));

    Engine().FillSelectedPosting(selected, table.RowAt(2));  // blank row: overwritten, not remembered
    EXPECT_TRUE(selected.Empty());
    EXPECT_EQ(Engine().RecentlyViewed().size(), 1u);
}

// While rolling, the member's own posting goes to the top and raises the total; with rolling off
// it returns false and the grid keeps two rows.
TEST_F(FeedEngineTest, OwnPostingIsInsertedOnlyWhileRolling) {
    LoadListing(0, 1, {Rec("1")});
    EXPECT_TRUE(Engine().InsertOwnPosting(Rec("2", "42")));
    EXPECT_EQ(table.Cell(0, kColId), "2");
    EXPECT_EQ(Engine().Total(), 2);
    Engine().SetRolling(false);
    EXPECT_FALSE(Engine().InsertOwnPosting(Rec("3", "42")));
    EXPECT_EQ(table.RowCount(), 2);
}


// RemovePosting returns how many rows went; the total and grid shrink together and the new count
// is reported once. Removing nothing reports nothing. RemoveRows offers only the two delivered
// rows left, ids 3 and 1, so 39 drops to 37.
TEST_F(FeedEngineTest, RemovingAPostingLowersTheTotalAndTheCount) {
    LoadListing(0, 40, {Rec("3"), Rec("2"), Rec("1")});
    ASSERT_EQ(table.RowCount(), 40);
    host.counts.clear();

    EXPECT_EQ(Engine().RemovePosting("2"), 1);
    EXPECT_EQ(Engine().Total(), 39);
    EXPECT_EQ(table.RowCount(), 39);
    EXPECT_EQ(host.counts, std::vector<long>{39});
    EXPECT_EQ(table.Cell(1, kColId), "1");
    EXPECT_EQ(table.RowAt(2), nullptr);

    // Nothing removed, nothing shown.
    EXPECT_EQ(Engine().RemovePosting("2"), 0);
    EXPECT_EQ(Engine().RemoveRows([](const FeedRow&) { return false; }), 0);
    EXPECT_EQ(host.counts.size(), 1u);

    // Only delivered rows are offered; the blank ones stand for postings
    // still on the service.
    EXPECT_EQ(Engine().RemoveRows([](const FeedRow&) { return true; }), 2);
    EXPECT_EQ(Engine().Total(), 37);
    EXPECT_EQ(table.RowCount(), 37);
}

// ---- Connection state -------------------------------------------------------------

// Every page request tells the window whether it was answered, so an outage
// can be told from a quiet market: empty replies and pages without "@@" are
// failures, anything the service sends as a page (even an empty one) is not.
TEST_F(FeedEngineTest, PageRequestsReportWhetherTheServiceAnswered) {
    LoadListing(0, 60, {Rec("50")});
    EXPECT_EQ(host.reports, (std::vector<bool>{true}));

    Engine().OnTimer(FeedEngine::kNewPageTimer);  // nothing scripted: the request fails
    transport.Script("GetNewDatas", EncodeFeed("Error"));
    Engine().OnTimer(FeedEngine::kNewPageTimer);  // an answer, but not a page
    transport.Script("GetNewDatas", EncodeFeed("ok@@"));
    Engine().OnTimer(FeedEngine::kNewPageTimer);  // nothing new, connection fine
    EXPECT_EQ(host.reports, (std::vector<bool>{true, false, false, true}));

    host.reports.clear();
    // Row 30 is blank, so the first settle asks for a further page that gets no reply; the second,
    // now scripted, succeeds.
    host.firstVisible = 30;
    Engine().OnScrollSettled();  // a further page, unanswered
    transport.Script("GetCurDatas", EncodeFeed("@@" + SerializeRecord(Rec("20")) + "@@"));
    host.firstVisible = 40;
    Engine().OnScrollSettled();
    EXPECT_EQ(host.reports, (std::vector<bool>{false, true}));
    EXPECT_EQ(transport.RequestsContaining("GetCurDatas").size(), 2u);
}

// A first page fetched during an outage is labelled a failure, not an empty
// listing; the next tick asks for the first page again (not for new postings
// above an empty grid), and when it comes the listing shows with its total.
TEST_F(FeedEngineTest, FailedFirstPageIsLabelledAndFetchedAgainOnTheNextTick) {
    // With nothing scripted the first page fails, giving one failure label and a false report;
    // each later tick asks GetTopDatas again and counts another failure until a good page arrives.
    Engine().SetMode(0);
    Engine().SetSiteList({"武汉"});
    Engine().StartListingFetch();  // nothing scripted: the request fails
    EXPECT_EQ(host.listingFailures, 1);
    EXPECT_EQ(host.reports, (std::vector<bool>{false}));
    EXPECT_EQ(table.RowCount(), 0);

    transport.ClearRequests();
    Engine().OnTimer(FeedEngine::kNewPageTimer);  // still down
    EXPECT_EQ(transport.RequestsContaining("GetNewDatas").size(), 0u);
    EXPECT_EQ(transport.RequestsContaining("GetTopDatas").size(), 1u);
    EXPECT_EQ(host.listingFailures, 2);

    ScriptTop(120, {Rec("9"), Rec("8")});
    host.counts.clear();
    Engine().OnTimer(FeedEngine::kNewPageTimer);  // back
    EXPECT_EQ(host.listingFailures, 2);
    EXPECT_EQ(host.counts, (std::vector<long>{120}));
    EXPECT_EQ(table.RowCount(), 120);
    EXPECT_EQ(table.Cell(0, kColId), "9");
    EXPECT_EQ(host.reports, (std::vector<bool>{false, false, true}));

    // From now on the ticks poll for new postings again.
    transport.ClearRequests();
    transport.Script("GetNewDatas", EncodeFeed("ok@@"));
    Engine().OnTimer(FeedEngine::kNewPageTimer);
    EXPECT_EQ(transport.RequestsContaining("GetTopDatas").size(), 0u);
    EXPECT_EQ(transport.RequestsContaining("GetNewDatas").size(), 1u);
}

TEST_F(FeedEngineTest, FailedFirstPageIsNotFetchedAgainWhileRollingIsStopped) {
    // With rolling off, a tick does not retry the failed first page; an explicit StartListingFetch
    // does, and its success does not add to the failure count.
    Engine().SetRolling(false);
    Engine().SetMode(0);
    Engine().SetSiteList({"武汉"});
    Engine().StartListingFetch();
    EXPECT_EQ(host.listingFailures, 1);
    transport.ClearRequests();
    Engine().OnTimer(FeedEngine::kNewPageTimer);
    EXPECT_TRUE(transport.Requests().empty());

    // Choosing the listing again asks again, and a good answer clears the label.
    ScriptTop(3, {Rec("1")});
    host.counts.clear();
    Engine().StartListingFetch();
    EXPECT_EQ(host.counts, (std::vector<long>{3}));
    EXPECT_EQ(host.listingFailures, 1);
}

}  // namespace
}  // namespace tarvo
