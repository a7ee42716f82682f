#pragma once
// The search results pane without its widgets: a second, keyword-filtered
// feed below the main one. A search brings a first page with the number of
// matches; rows further down are filled as the member scrolls to them; while
// the main feed runs, new matches are asked for every five seconds and
// rolled in at the top, each keyword marked "η%s§" in the row text.
//
// Threads: the public methods are called on the user-interface thread. Each
// request runs as a job on the TaskRunner and hands its rows back through the
// Dispatcher, so the pane's table is only touched on the user-interface
// thread. A new search or a closed one bumps a generation number; Stop and
// every new first page bump the poll's epoch. Work carrying an old number is
// dropped when it arrives. No job is ever killed: Stop lets a running poll
// finish and drops its rows.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/Effects.h"
#include "core/feed/FeedRecord.h"
#include "core/feed/FeedTable.h"
#include "core/feed/TaskRunner.h"
#include "core/net/Transport.h"
#include "core/search/SearchRequest.h"

namespace tarvo {

class AppObject;

// The pane's window and the main window around it, as the engine sees them.
// Every call arrives on the user-interface thread.
class SearchPaneHost {
public:
    virtual ~SearchPaneHost() = default;
    virtual void ShowCount(long total) = 0;  // "共 %ld 条匹配信息"
    virtual void Redraw() = 0;
    virtual int FirstVisibleRow() = 0;
    // The pane's five-second timer.
    virtual void StartTimer(int ms) = 0;
    virtual void StopTimer() = 0;
    // The main feed rolls (not stopped with "停止").
    virtual bool MainFeedRunning() = 0;
    virtual long MemberId() = 0;
    // The main window lists consolidation postings ("拼箱").
    virtual bool ConsolidationListing() = 0;
    // The main window is hidden in the tray: new matches are announced on the desktop.
    virtual bool MainWindowHidden() = 0;
    // The main feed's deleted and closed lists and contacts state, which the
    // pane's rows follow.
    virtual std::string DeletedList() = 0;
    virtual std::string ClosedList() = 0;
    virtual bool ContactsShown() = 0;
};

// What the pane needs of the member's own accepted posting.
struct EchoPosting {
    std::string ownCity;
    std::string startCity;
    std::string content;    // as composed
    std::string signature;  // the contact line sent with it
};

// "在[%s]中搜索即时信息[%s]"; an empty code reads "全国".
std::string SearchTitle(const SearchRequest& request);
// "共 %ld 条匹配信息"
std::string MatchCountText(long total);
// Every occurrence of each comma-separated keyword wrapped in "η…§", the
// keywords taken in order (a keyword found inside an earlier mark is marked
// again). Empty pieces mark nothing.
std::string HighlightKeywords(const std::string& text, const std::string& keywords);
// Whether the member's own posting belongs in the pane of `request`: the code
// is empty or names its own or its departure city, and the keywords are empty
// or one of them occurs in "content signature".
bool EchoMatches(const SearchRequest& request, const EchoPosting& posting);

class SearchPaneEngine {
public:
    static constexpr int kTimerMs = 5000;
    // After each first-page and new-match reply.
    static constexpr int kReplyPauseMs = 400;
    // A batch of new matches is spread over this time; a single one waits this long.
    static constexpr int kBatchSpreadMs = 4000;
    static constexpr int kSinglePauseMs = 600;
    static constexpr int kRowsExaminedAfterScroll = 50;
    // Rows rebuilt after the main feed's lists changed: the first visible and 30 below.
    static constexpr int kRowsRefreshed = 31;
    // Rows rebuilt from the top when contacts or the list look change.
    static constexpr int kTopRowsRefreshed = 29;
    static constexpr long kMaxGridRows = 5000000;
    static constexpr int kPauseSliceMs = 100;
    static constexpr const char* kNotifyTitle = "搜索即时信息";

    // The pause after each new match of a reply with `markers` "@@" in it:
    // a batch is spread over about four seconds.
    static int InsertPauseMs(int markers) { return markers >= 2 ? kBatchSpreadMs / (markers - 1) : kSinglePauseMs; }

    SearchPaneEngine(Transport& transport, AppObject& app, Clock& clock, Dispatcher& dispatcher, TaskRunner& runner,
                     Sound& sound, Notifier& notifier, SearchPaneHost& host, FeedTable& table);
    ~SearchPaneEngine();  // Shutdown()
    SearchPaneEngine(const SearchPaneEngine&) = delete;
    SearchPaneEngine& operator=(const SearchPaneEngine&) = delete;

    // A new search: it replaces the last one for every later request and
    // starts its first page (a first page or fill of the old search still on
    // its way is dropped).
    void Show(const SearchRequest& request);
    // "关闭搜索": the timer stops and nothing more arrives for this search.
    void Close();
    // The main feed stopped: the timer stops; a poll still running finishes
    // and its rows are dropped.
    void Stop();
    // The main feed rolls again: the timer runs again (it polls once a
    // search has brought its first page).
    void Resume();
    // The five-second tick.
    void OnTimer();
    // The grid stopped scrolling: rebuild the rows in view and fill the first blank one's page.
    void OnScrollSettled();
    // The main feed's deleted or closed lists changed: rows in view rebuilt.
    void RefreshVisibleTexts();
    // Contacts shown or hidden, or the list look changed: rows from the top
    // rebuilt (the caller scrolls the grid to the top first).
    void RefreshTopTexts();
    // The member's own accepted posting: at the top when it matches the
    // search and the main feed runs; an earlier copy of the same text leaves
    // the grid. Returns whether it was inserted.
    bool EchoOwnPosting(const FeedRecord& record, const EchoPosting& posting);

    const SearchRequest& Current() const { return current_; }
    bool Active() const { return active_; }
    long Total() const { return total_; }
    bool Idle() const { return idle_; }
    // A tick may start a new-match request.
    bool Ready() const { return ready_; }
    int FillStartRow() const { return fillStart_; }

    // Refuses new work, drops results not yet applied, cuts pauses short and
    // waits for the running jobs. Call on the user-interface thread.
    void Shutdown();

private:
    struct Life;

    std::string Fetch(const std::string& path);
    void StartFirstPage();
    void ApplyFirstPage(long total, const std::vector<FeedRecord>& records, bool usable);
    void SizeGrid(long total);
    void StartFill(int row);
    void PollNewMatches();
    void InsertMatch(const FeedRecord& record, bool announce);
    void FollowMainLists();
    void RebuildRows(int first, int count);

    void Spawn(std::function<void()> job);
    void Post(std::function<void()> work);
    void Pause(std::int64_t ms);
    bool Stopping() const;

    Transport& transport_;
    AppObject& app_;
    Clock& clock_;
    Dispatcher& dispatcher_;
    TaskRunner& runner_;
    Sound& sound_;
    Notifier& notifier_;
    SearchPaneHost& host_;
    FeedTable& table_;
    std::shared_ptr<Life> life_;

    // User-interface thread only.
    SearchRequest current_;
    bool active_ = false;
    bool firstPageInFlight_ = false;
    bool pollRunning_ = false;
    long total_ = 0;
    int fillStart_ = 0;
    std::uint64_t generation_ = 0;  // the search whose rows the table holds
    std::uint64_t pollEpoch_ = 0;   // polls started before the last Stop or search are dropped
    // Atomic only so tests on other threads may read them.
    std::atomic<bool> idle_{true};
    std::atomic<bool> ready_{false};
};

}  // namespace tarvo
