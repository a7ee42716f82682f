/*
 * Drives SearchPaneEngine through fake transport, clock, runners and host, and follows a search
 * pane's whole life. It covers the first page from GetTopDatas, fills of blank rows from
 * GetCurDatas after scrolling, and timer polls from GetNewDatas that insert new matches on top.
 * The fixture scripts each reply before the call that sends the request, and records what the
 * engine shows through the host, sound and notifier fakes. Swapping the inline runner for a queue
 * keeps a request in flight, so tests can check how Stop, Resume and a new search treat its late
 * reply.
 */
#include "core/search/SearchPaneEngine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"
#include "tests/core/feed/FeedEngineTestSupport.h"

namespace tarvo {
namespace {

using namespace testing_support;

// Keeps played sound names in order, so tests can check which arrivals chime.
class RecordingSound : public Sound {
public:
    void Play(const std::string& name) override { played.push_back(name); }
    std::vector<std::string> played;
};

class RecordingNotifier : public Notifier {
public:
    void Notify(const std::string& title, const std::string& message) override {
        notes.emplace_back(title, message);
    }
    std::vector<std::pair<std::string, std::string>> notes;
};

// Host whose answers tests set through its public fields. Each shown count is stamped with the
// fake clock's time, which lets tests measure the pauses between inserted rows. MemberId answers
// 42, the poster the tests use for the member's own postings.
class FakePaneHost : public SearchPaneHost {
public:
    explicit FakePaneHost(Clock& clock) : clock_(clock) {}
    void ShowCount(long total) override {
        counts.push_back(total);
        countTimes.push_back(clock_.NowMs());
    }
    void Redraw() override { ++redraws; }
    int FirstVisibleRow() override { return firstVisible; }
    void StartTimer(int ms) override {
        timerRunning = true;
        timers.push_back("start " + std::to_string(ms));
    }
    void StopTimer() override {
        timerRunning = false;
        timers.push_back("stop");
    }
    bool MainFeedRunning() override { return mainRunning; }
    long MemberId() override { return 42; }
    bool ConsolidationListing() override { return consolidation; }
    bool MainWindowHidden() override { return hidden; }
    std::string DeletedList() override { return deleted; }
    std::string ClosedList() override { return closed; }
    bool ContactsShown() override { return contacts; }

    std::vector<long> counts;
    std::vector<std::int64_t> countTimes;
    std::vector<std::string> timers;
    bool timerRunning = false;
    int redraws = 0;
    int firstVisible = 0;
    bool mainRunning = true;
    bool consolidation = false;
    bool hidden = false;
    bool contacts = true;
    std::string deleted, closed;

private:
    Clock& clock_;
};

// 济南, 钢材 and 煤炭 as they go on the wire.
const std::string kJinan = "%BC%C3%C4%CF";
const std::string kSteel = "%B8%D6%B2%C4";
// Two keywords joined by a comma, with the comma itself percent-escaped.
const std::string kSteelCoal = "%B8%D6%B2%C4%2C%C3%BA%CC%BF";

// The default content holds 济南 and 钢材, so the record matches the usual search, and poster 77
// differs from the member id 42.
FeedRecord Match(const std::string& id, const std::string& content = "济南到上海 钢材30吨",
                 const std::string& poster = "77", const std::string& kind = "0") {
    FeedRecord r = Rec(id, poster, kind);
    r.content = content;
    return r;
}

class SearchPaneEngineTest : public ::testing::Test {
protected:
    // The app keeps its files in a per-test temporary directory. The settings file is removed, so
    // sound settings start absent. The network check always reports a connection.
    SearchPaneEngineTest()
        : app(transport, TestDeployment(),
              ::testing::TempDir() + "/tarvo_pane_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/"),
          host(clock) {
        app.SetNetworkCheck([] { return true; });
        std::filesystem::create_directories(std::filesystem::path(app.Settings().Path()).parent_path());
        std::remove(app.Settings().Path().c_str());
    }

    // Built on first use, so a test can point runner at the queue before the engine takes it.
    SearchPaneEngine& Engine() {
        if (!engine)
            engine = std::make_unique<SearchPaneEngine>(transport, app, clock, dispatcher, *runner, sound, notifier,
                                                        host, table);
        return *engine;
    }
    // The reply is scripted before Show, because with the inline runner the request runs inside
    // Show.
    void Search(const std::string& code, const std::string& keywords, long total,
                const std::vector<FeedRecord>& records) {
        transport.Script("action=GetTopDatas", EncodeFeed(TopPageText(total, records)));
        Engine().Show(SearchRequest{code, keywords});
    }
    void Tick(const std::vector<FeedRecord>& records) {
        transport.Script("action=GetNewDatas", EncodeFeed(NewPageText(records)));
        Engine().OnTimer();
    }
    // Rows not yet filled give an empty id.
    std::vector<std::string> Ids() {
        std::vector<std::string> ids;
        for (int r = 0; r < table.RowCount(); ++r) ids.push_back(table.Cell(r, kColId));
        return ids;
    }

    FakeTransport transport;
    FakeClock clock;
    InlineDispatcher dispatcher;
    InlineTaskRunner inlineRunner;
    QueueRunner queue;
    TaskRunner* runner = &inlineRunner;
    RecordingSound sound;
    RecordingNotifier notifier;
    AppObject app;
    FakePaneHost host;
    FeedTable table;
    std::unique_ptr<SearchPaneEngine> engine;
};

// The fill starts at StartNum 1, the row after the single delivered record, and the poll sends
// maxid 900, the top row's id. Only InfoType follows the host's consolidation answer.
TEST_F(SearchPaneEngineTest, TheThreeRequestsCarryTheSearchAsTheServiceExpectsIt) {
    Search("济南", "钢材", 60, {Match("900")});
    Engine().OnScrollSettled();
    Tick({});
    host.consolidation = true;
    transport.Script("action=GetTopDatas", EncodeFeed("OK0@@"));
    Engine().Show(SearchRequest{"济南", "钢材"});

    const auto requests = transport.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& r : requests) EXPECT_EQ(r.host, "data1");
    EXPECT_EQ(requests[0].path, "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&Code=" + kJinan +
                                    "&KeyWords=" + kSteel + "&inType=8&InfoType=0");
    EXPECT_EQ(requests[1].path, "/vendra/client2/GetSearchInfo.jsp?action=GetCurDatas&Code=" + kJinan +
                                    "&StartNum=1&TotalNum=60&KeyWords=" + kSteel + "&inType=8&InfoType=0");
    EXPECT_EQ(requests[2].path, "/vendra/client2/GetSearchInfo.jsp?action=GetNewDatas&maxid=900&Code=" + kJinan +
                                    "&KeyWords=" + kSteel + "&inType=8&InfoType=0");
    // While the main window lists consolidation postings.
    EXPECT_EQ(requests[3].path, "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&Code=" + kJinan +
                                    "&KeyWords=" + kSteel + "&inType=8&InfoType=1");
}

// A zero total clears the 150 stale rows yet still starts the 5000 ms poll timer. With no row
// shown, the poll sends an empty maxid, and the polled match becomes the only row and the count.
TEST_F(SearchPaneEngineTest, ACountOfZeroEmptiesTheGridAndStillPolls) {
    table.SetRowCount(150);
    Search("济南", "钢材", 0, {});
    EXPECT_EQ(table.RowCount(), 0);
    ASSERT_EQ(host.counts, std::vector<long>{0});
    EXPECT_EQ(MatchCountText(host.counts.back()), "共 0 条匹配信息");
    EXPECT_TRUE(host.timerRunning);
    EXPECT_EQ(host.timers.back(), "start 5000");

    Tick({Match("901")});
    const auto polls = transport.RequestsContaining("GetNewDatas");
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_NE(polls[0].path.find("maxid=&Code="), std::string::npos);
    EXPECT_EQ(Ids(), std::vector<std::string>{"901"});
    EXPECT_EQ(host.counts.back(), 1);
}

// A failed first page leaves the engine idle but not ready, so the timer stays off and even an
// explicit OnTimer sends no poll.
TEST_F(SearchPaneEngineTest, AFailedFirstPageShowsZeroAndDoesNotPoll) {
    Engine().Show(SearchRequest{"济南", "钢材"});  // nothing scripted: the request fails
    EXPECT_EQ(host.counts, std::vector<long>{0});
    EXPECT_FALSE(host.timerRunning);
    EXPECT_TRUE(Engine().Idle());
    EXPECT_FALSE(Engine().Ready());
    Engine().OnTimer();
    EXPECT_TRUE(transport.RequestsContaining("GetNewDatas").empty());
}

// A total of 250 builds 250 rows, of which only the 40 delivered rows carry text. Any first
// visible row from 0 to 39 asks from row 40, the first blank one, and a view starting at blank row
// 120 asks from 120.
TEST_F(SearchPaneEngineTest, TotalOf250With40RecordsFillsFromRow40OnTheNextScroll) {
    std::vector<FeedRecord> records;
    for (int i = 0; i < 40; ++i) records.push_back(Match(std::to_string(2000 - i)));
    Search("济南", "钢材", 250, records);
    ASSERT_EQ(table.RowCount(), 250);
    for (int r = 0; r < 40; ++r) EXPECT_TRUE(table.HasText(r)) << r;
    for (int r = 40; r < 250; ++r) EXPECT_FALSE(table.HasText(r)) << r;
    EXPECT_EQ(host.counts.back(), 250);

    // A page button ("首页" leaves row 0 on top) or a scroll of any size
    // within the delivered rows.
    for (int first : {0, 3, 39}) {
        transport.ClearRequests();
        host.firstVisible = first;
        Engine().OnScrollSettled();
        const auto fills = transport.RequestsContaining("GetCurDatas");
        ASSERT_EQ(fills.size(), 1u) << first;
        EXPECT_NE(fills[0].path.find("&StartNum=40&TotalNum=250&"), std::string::npos) << fills[0].path;
    }
    // Scrolled into the blank rows: from the first one in view.
    transport.ClearRequests();
    // Filled rows land from StartNum down: 1500 in row 120 and 1499 in row 121.
    transport.Script("GetCurDatas", EncodeFeed(NewPageText({Match("1500"), Match("1499")})));
    host.firstVisible = 120;
    Engine().OnScrollSettled();
    ASSERT_EQ(transport.RequestsContaining("GetCurDatas").size(), 1u);
    EXPECT_NE(transport.Requests()[0].path.find("&StartNum=120&TotalNum=250&"), std::string::npos);
    EXPECT_EQ(table.Cell(120, kColId), "1500");
    EXPECT_EQ(table.Cell(121, kColId), "1499");
    EXPECT_TRUE(Engine().Idle());
}

// The pause before each inserted row depends on the batch's @@ count: six gives 800 ms, zero or
// one gives 600, two gives 4000 and three gives 2000.
TEST_F(SearchPaneEngineTest, NewMatchesAreSpacedByTheirBatchAndWaitForTheReply) {
    EXPECT_EQ(SearchPaneEngine::InsertPauseMs(6), 800);
    EXPECT_EQ(SearchPaneEngine::InsertPauseMs(1), 600);
    EXPECT_EQ(SearchPaneEngine::InsertPauseMs(0), 600);
    EXPECT_EQ(SearchPaneEngine::InsertPauseMs(2), 4000);
    EXPECT_EQ(SearchPaneEngine::InsertPauseMs(3), 2000);

    Search("济南", "钢材", 1, {Match("100")});
    EXPECT_EQ(clock.Slept(), 400);  // after the first page's reply
    host.countTimes.clear();
    const std::int64_t start = clock.NowMs();
    // Six "@@": the lead-in's and five records'.
    Tick({Match("101"), Match("102"), Match("103"), Match("104"), Match("105")});
    EXPECT_EQ(Ids(), (std::vector<std::string>{"105", "104", "103", "102", "101", "100"}));
    ASSERT_EQ(host.countTimes.size(), 5u);
    // The first of the five rows shows 400 ms after the tick, and each later row 800 ms after the
    // one before, which is InsertPauseMs(6). Rows go on top, so the newest id leads and the count
    // reaches 1 + 5 = 6.
    EXPECT_EQ(host.countTimes[0] - start, 400);
    for (size_t i = 1; i < host.countTimes.size(); ++i)
        EXPECT_EQ(host.countTimes[i] - host.countTimes[i - 1], 800) << i;
    EXPECT_EQ(host.counts.back(), 6);
    EXPECT_TRUE(Engine().Ready());
}

// Poster 42 is the member id, so only that match is left out. Poster 0 is kept, and two insertions
// bring the count to 3.
TEST_F(SearchPaneEngineTest, TheMembersOwnNewMatchIsSkipped) {
    Search("济南", "钢材", 1, {Match("100")});
    Tick({Match("101", "济南 钢材", "42"), Match("102", "济南 钢材", "77"), Match("103", "济南 钢材", "0")});
    EXPECT_EQ(Ids(), (std::vector<std::string>{"103", "102", "100"}));
    EXPECT_EQ(host.counts.back(), 3);
}

TEST_F(SearchPaneEngineTest, EveryKeywordIsMarkedAndStaysMarkedWhenRowsAreRebuilt) {
    // Marks wrap each keyword in η and §; empty items of the keyword list are ignored.
    EXPECT_EQ(HighlightKeywords("运钢材和煤炭,钢材", "钢材,煤炭"), "运η钢材§和η煤炭§,η钢材§");
    EXPECT_EQ(HighlightKeywords("钢材", ""), "钢材");
    EXPECT_EQ(HighlightKeywords("钢材", ",,钢,"), "η钢§材");
    // A keyword inside an earlier mark is marked again.
    EXPECT_EQ(HighlightKeywords("钢材", "钢材,钢"), "ηη钢§材§");

    Search("济南", "钢材,煤炭", 2, {Match("100", "济南发钢材 另有煤炭"), Match("99", "济南发大米")});
    const std::string text = table.Cell(0, kColDisplay);
    EXPECT_NE(text.find("η钢材§"), std::string::npos) << text;
    EXPECT_NE(text.find("η煤炭§"), std::string::npos) << text;
    EXPECT_EQ(table.Cell(0, kColContent), "济南发钢材 另有煤炭");  // the data column stays plain

    // The main feed learns that the posting was closed: the row is rebuilt
    // with the closed notice and keeps its marks.
    host.closed = "B100E";
    Engine().RefreshVisibleTexts();
    const std::string rebuilt = table.Cell(0, kColDisplay);
    EXPECT_EQ(rebuilt.rfind("Ξ【已成交】§", 0), 0u) << rebuilt;
    EXPECT_NE(rebuilt.find("η钢材§"), std::string::npos);
    EXPECT_EQ(table.Cell(0, kColClosed), "1");
    // Contacts hidden in the main window: rows from the top follow.
    host.contacts = false;
    // With contacts hidden, RefreshTopTexts rewrites rows from the top, row 1 included, to show
    // the double-click prompt.
    Engine().RefreshTopTexts();
    EXPECT_NE(table.Cell(1, kColDisplay).find("双击查看电话"), std::string::npos);
}

TEST_F(SearchPaneEngineTest, TitleAndCountTexts) {
    // An empty code is titled as nationwide.
    EXPECT_EQ(SearchTitle(SearchRequest{"", "大米"}), "在[全国]中搜索即时信息[大米]");
    EXPECT_EQ(SearchTitle(SearchRequest{"烟台", "钢材,煤炭"}), "在[烟台]中搜索即时信息[钢材,煤炭]");
    EXPECT_EQ(MatchCountText(250), "共 250 条匹配信息");
}

// With the queue runner the poll stays pending across Stop. When it completes, its two records are
// dropped and the total stays 1. Resume restarts the timer, so the next tick inserts 103.
TEST_F(SearchPaneEngineTest, StopLetsARunningPollFinishAndDropsItsRows) {
    runner = &queue;
    Search("济南", "钢材", 1, {Match("100")});
    queue.RunAll();
    transport.Script("action=GetNewDatas", EncodeFeed(NewPageText({Match("101"), Match("102")})));
    Engine().OnTimer();
    ASSERT_EQ(queue.Pending(), 1u);
    Engine().Stop();
    EXPECT_FALSE(host.timerRunning);
    queue.RunAll();  // the poll ends by itself
    EXPECT_EQ(Ids(), std::vector<std::string>{"100"});
    EXPECT_EQ(Engine().Total(), 1);

    // Rolling again, the next tick polls again.
    Engine().Resume();
    EXPECT_TRUE(host.timerRunning);
    transport.Script("action=GetNewDatas", EncodeFeed(NewPageText({Match("103")})));
    Engine().OnTimer();
    queue.RunAll();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"103", "100"}));
}

TEST_F(SearchPaneEngineTest, ASearchMadeWhileTheFeedIsStoppedPollsOnceItRolls) {
    // While the main feed is stopped, a finished search does not start its timer; Resume starts
    // it, and the next tick inserts on top.
    host.mainRunning = false;
    Search("济南", "钢材", 1, {Match("100")});
    EXPECT_FALSE(host.timerRunning);
    Engine().Resume();
    Tick({Match("101")});
    EXPECT_EQ(Ids(), (std::vector<std::string>{"101", "100"}));
}

// The first search's fill is still queued when the second search is shown. Running it first must
// leave the new grid alone: three rows for the new total with the last still blank, and the new
// request as current.
TEST_F(SearchPaneEngineTest, ANewSearchTakesOverFromAFillStillOnItsWay) {
    runner = &queue;
    Search("济南", "钢材", 100, {Match("100")});
    queue.RunAll();
    transport.Script("GetCurDatas", EncodeFeed(NewPageText({Match("50"), Match("49")})));
    Engine().OnScrollSettled();
    ASSERT_EQ(queue.Pending(), 1u);
    ASSERT_FALSE(Engine().Idle());

    Search("青岛", "煤炭", 3, {Match("300"), Match("299")});
    queue.RunFirst();  // the old fill
    queue.RunFirst();  // the new first page
    EXPECT_EQ(transport.RequestsContaining("GetTopDatas").size(), 2u);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"300", "299", ""}));
    EXPECT_EQ(Engine().Total(), 3);
    EXPECT_TRUE(Engine().Idle());
    EXPECT_EQ(Engine().Current(), (SearchRequest{"青岛", "煤炭"}));
}

// Close ends the search for good: unlike after Stop, a later Resume restarts neither the timer nor
// polling.
TEST_F(SearchPaneEngineTest, AClosedSearchNoLongerPolls) {
    Search("济南", "钢材", 1, {Match("100")});
    Engine().Close();
    EXPECT_FALSE(host.timerRunning);
    Engine().Resume();
    Engine().OnTimer();
    EXPECT_TRUE(transport.RequestsContaining("GetNewDatas").empty());
    EXPECT_FALSE(Engine().Active());
}

// Only kKeySound decides here. Kinds 0 and 1 play STOCK and CAR, and kind 2 plays nothing. All
// three arrivals are announced because the window is hidden, and each message starts with the
// content followed by the number the test records carry.
TEST_F(SearchPaneEngineTest, ArrivalsPlayTheSearchSoundAndAreAnnouncedWhileTheWindowIsHidden) {
    Search("济南", "钢材", 1, {Match("100")});
    Tick({Match("101", "济南 钢材", "77", "0")});
    EXPECT_TRUE(sound.played.empty());  // "Soundtarvocom" absent: off
    EXPECT_TRUE(notifier.notes.empty());

    ASSERT_TRUE(app.Settings().Write(settings::kSectionSetting, settings::kKeySound, "1"));
    // The feed's own setting does not matter here.
    ASSERT_TRUE(app.Settings().Write(settings::kSectionSetting, settings::kKeySound2, "0"));
    host.hidden = true;
    Tick({Match("102", "济南 钢材", "77", "0"), Match("103", "济南 钢材", "77", "1"),
          Match("104", "济南 钢材", "77", "2")});
    EXPECT_EQ(sound.played, (std::vector<std::string>{"STOCK", "CAR"}));
    ASSERT_EQ(notifier.notes.size(), 3u);
    EXPECT_EQ(notifier.notes[0].first, "搜索即时信息");
    EXPECT_EQ(notifier.notes[0].second.rfind("济南 钢材 13800000000", 0), 0u) << notifier.notes[0].second;
}

TEST_F(SearchPaneEngineTest, TheMembersOwnPostingIsEchoedWhenItMatches) {
    // The member's posting replaces the earlier row with the same text instead of adding a row, so
    // the total stays 2. It is marked like any match and plays no sound.
    Search("济南", "钢材", 2, {Match("100", "[济南0531] 钢材30吨", "42"), Match("99")});
    FeedRecord own = Match("150", "[济南0531] 钢材30吨", "42");
    const EchoPosting posting{"济南", "济南", "[济南0531] 钢材30吨", "王先生"};

    EXPECT_TRUE(Engine().EchoOwnPosting(own, posting));
    // The earlier copy of the same text went; the total stays.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"150", "99"}));
    EXPECT_EQ(Engine().Total(), 2);
    EXPECT_NE(table.Cell(0, kColDisplay).find("η钢材§"), std::string::npos);
    EXPECT_TRUE(sound.played.empty());

    // Not while the main feed is stopped, not without its keyword, not
    // without an id, not for a search elsewhere.
    host.mainRunning = false;
    EXPECT_FALSE(Engine().EchoOwnPosting(Match("151", "钢材", "42"), posting));
    host.mainRunning = true;
    EXPECT_FALSE(Engine().EchoOwnPosting(Match("152", "大米", "42"), EchoPosting{"济南", "济南", "大米", "王先生"}));
    EXPECT_FALSE(Engine().EchoOwnPosting(Match("", "钢材", "42"), posting));
    EXPECT_FALSE(EchoMatches(SearchRequest{"青岛", "钢材"}, posting));
    // The keyword may be in the signature; the departure city counts like the own city.
    EXPECT_TRUE(EchoMatches(SearchRequest{"青岛,烟台", "王先生"}, EchoPosting{"济南", "烟台", "大米", "王先生"}));
    EXPECT_TRUE(EchoMatches(SearchRequest{"", ""}, posting));
    // A nationwide search holds every city.
    EXPECT_TRUE(EchoMatches(SearchRequest{"全国", "钢材"}, posting));
    EXPECT_FALSE(EchoMatches(SearchRequest{"全国", "钢材"}, EchoPosting{"", "", "大米", ""}));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"150", "99"}));
}

}  // namespace
}  // namespace tarvo
