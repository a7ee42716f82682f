#pragma once
// The polling engine behind the main window's feed: first pages of a listing,
// further pages fetched lazily as the user scrolls, the five-second poll for
// new postings, the thirty-second deleted/closed synchronisation and the
// online sign.
//
// Threads: the public methods are called on the user-interface thread. Each
// request runs as a job on the TaskRunner; what a job brings back is applied
// to the table and the host through the Dispatcher, so the table is only ever
// touched on the user-interface thread. A listing change bumps a generation
// number; every write a job posts checks it first, so a superseded fetch (or
// a poll of the previous listing) never writes again. Idle flags are atomics;
// no lock is held across a request or a pause, and no job is ever killed:
// Shutdown lets running jobs finish their current step and waits for them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Effects.h"
#include "core/feed/FeedRecord.h"
#include "core/feed/FeedTable.h"
#include "core/feed/SelectedPosting.h"
#include "core/feed/TaskRunner.h"
#include "core/net/Transport.h"

namespace tarvo {

class AppObject;

// The main window, as the engine sees it. Every call arrives on the
// user-interface thread.
class FeedHost {
public:
    virtual ~FeedHost() = default;
    virtual void SetCount(long total) = 0;       // "共 %ld 条信息"
    virtual void ShowFeedView() = 0;             // leave the welcome page
    virtual void Redraw() = 0;
    virtual int FirstVisibleRow() = 0;
    virtual void StartTimer(int id, int ms) = 0;
    virtual void StopTimer(int id) = 0;
    // "0" cargo, "1" vehicle, others silent; the host checks the sound setting.
    virtual void PlayArrivalSound(const std::string& kind) = 0;
    virtual bool LoggedIn() = 0;
    virtual void RunLoginSequence() = 0;
    // After every first page: rewrite the caption label from the site list.
    virtual void UpdateCaption() {}
    // The outcome of every page request (first, further and new page):
    // false when the reply was empty or unusable (no "@@"), which is what a
    // service that cannot be reached gives. Reported quietly, never as a
    // message box.
    virtual void ReportFeedRequest(bool ok) { (void)ok; }
    // The first page of the listing could not be fetched: the count must not
    // read as an empty listing. Default: a count of 0.
    virtual void ShowListingFailed() { SetCount(0); }
};

class FeedEngine {
public:
    // Listing modes.
    static constexpr int kModeDeparture = 0;
    static constexpr int kModeArrival = 1;
    static constexpr int kModeMember = 2;
    static constexpr int kModeFavourites = 3;
    static constexpr int kModeConsolidation = 4;
    static constexpr int kModeRecent = 8;

    // Main-window timers.
    static constexpr int kNewPageTimer = 0;
    static constexpr int kSyncTimer = 1;
    static constexpr int kChatTimer = 6;
    static constexpr int kOnlineSignTimer = 7;
    static constexpr int kResendTimer = 60;
    static constexpr int kNewPageIntervalMs = 5000;
    static constexpr int kSyncIntervalMs = 30000;

    // A batch of new postings is spread over this time; a single one waits this long.
    static constexpr int kBatchSpreadMs = 4000;
    static constexpr int kSinglePauseMs = 600;
    static constexpr int kSyncPauseMs = 400;
    // Rows below the first visible one examined after a scroll.
    static constexpr int kRowsExaminedAfterScroll = 50;
    // Rows rebuilt after a synchronisation, the first visible one included.
    static constexpr int kRowsRefreshed = 31;
    // The grid never grows beyond this many rows, whatever total a reply
    // claims; the count label still shows the claimed total.
    static constexpr long kMaxGridRows = 5000000;
    // Longest single sleep inside a pause, so that Shutdown is never kept
    // waiting longer than this.
    static constexpr int kPauseSliceMs = 100;

    static constexpr const char* kNationwide = "全国信息";

    FeedEngine(Transport& transport, AppObject& app, Clock& clock, Dispatcher& dispatcher,
               TaskRunner& runner, FeedHost& host, FeedTable& table);
    ~FeedEngine();  // Shutdown()
    FeedEngine(const FeedEngine&) = delete;
    FeedEngine& operator=(const FeedEngine&) = delete;

    // ---- Feed state (set on the user-interface thread, read from any) ------
    void SetMemberId(long id);
    void SetHomeRegion(std::string region);
    void SetSiteList(std::vector<std::string> sites);
    void SetMode(int mode);
    void SetInfoType(int infoType);
    void SetMemberFlag(std::string flag);
    // Rolling on/off. Once logged in, a change also starts or stops timer 0.
    void SetRolling(bool on);

    long MemberId() const;
    std::string HomeRegion() const;
    std::vector<std::string> SiteList() const;
    int Mode() const;
    int InfoType() const;
    std::string MemberFlag() const;
    bool Rolling() const;
    long Total() const { return total_.load(); }
    int FurtherStartRow() const { return furtherStart_.load(); }
    std::string DeletedMaxId() const;
    std::string ClosedMaxId() const;
    // No first-page or further-page fetch of the current listing is running.
    bool ListingIdle() const { return listingIdle_.load(); }
    bool NewPagePollRunning() const { return pollRunning_.load(); }

    // The site list as the "Code"/"KeyWords" value, before URL-encoding:
    // "全国信息" when any entry is that, else the entries joined by ",".
    std::string CodeText() const;

    // ---- Work (user-interface thread) --------------------------------------
    // The first page of the current mode for the home region, then the two
    // high-water marks and timer 1.
    void StartFirstFetchAfterLogin();
    // The first page of the current mode for the site list; supersedes any
    // listing or further-page fetch still running.
    void StartListingFetch();
    // Empties the grid for a listing that shows nothing ("全国信息" or an
    // empty site list); supersedes running fetches and stops timer 0.
    void ClearListing();
    // The grid stopped scrolling: rebuild the rows in view and fetch the
    // first blank one's page.
    void OnScrollSettled();
    // Timers 0, 1, 6, 7 and 60; before a login the login sequence runs instead.
    // While rolling, a tick after a first page that could not be fetched asks
    // for that first page again instead of polling an empty grid.
    void OnTimer(int id);
    // Rebuilds the 31 rows from the first visible one with the current lists
    // and contacts state.
    void RefreshVisibleRows();
    // "AddOnLineSign" on a worker; the reply is not inspected.
    void SendOnlineSign();
    // The member's own accepted posting, when it belongs to the current
    // listing: inserted at the top like a new posting while rolling is on.
    // Returns whether it was inserted.
    bool InsertOwnPosting(const FeedRecord& record);
    // A posting the member has just added to the listing on screen (a
    // favourite collected from the search pane while the favourites are
    // listed): a new top row, the total one higher, no sound, rolling or not.
    void AddToListing(const FeedRecord& record);
    // Takes the filled rows `match` accepts out of the grid, lowers the
    // total by one for each and shows the new count. Returns how many went.
    // Own-posting echoes, favourites and deleted own postings all use it.
    int RemoveRows(const std::function<bool(const FeedRow&)>& match);
    // The rows of one posting, by its service id.
    int RemovePosting(const std::string& id);

    // ---- Recently viewed and the selected posting (user-interface thread) ---
    // Removes an entry with the same id, then appends. Empty ids are ignored.
    void AddRecentlyViewed(const FeedRecord& record);
    const std::vector<FeedRecord>& RecentlyViewed() const { return recent_; }
    // The top page the "最近查看" listing is built from.
    std::string RecentlyViewedPage() const;
    // Copies the row (nullptr: a blank row) into `target` and, unless the
    // current listing is the recently-viewed one, appends it to that list.
    void FillSelectedPosting(SelectedPosting& target, const FeedRow* row);

    // ---- Periodic jobs owned elsewhere --------------------------------------
    // Timer 6 (incoming chat poll) and timer 60 (resend pass) are dispatched
    // here after the login check; their owners install the work.
    void SetChatPollHandler(std::function<void()> handler);
    void SetResendHandler(std::function<void()> handler);
    // Called after RefreshVisibleRows, so the search pane can rebuild its rows.
    void SetRowsRefreshedHandler(std::function<void()> handler);

    // Refuses new work, drops results not yet applied, cuts pauses short and
    // waits for the running jobs to return. Call on the user-interface thread.
    void Shutdown();

private:
    enum class HostRole { kService, kData };
    enum class ReplyKind { kFeed, kStatus };
    struct Request {
        HostRole host = HostRole::kData;
        ReplyKind reply = ReplyKind::kFeed;
        std::string path;
    };
    // What a job needs to know about the listing, copied when it starts.
    struct Listing {
        int mode = 1;
        int infoType = 8;
        std::string code;  // URL-encoded
        std::string memberFlag;
        long memberId = 0;
        long total = 0;
    };
    struct Life;  // shared with jobs and posted work, outlives the engine if need be

    Listing Snapshot(const std::string& codeText) const;
    static std::optional<Request> TopRequest(const Listing& l);
    static std::optional<Request> FurtherRequest(const Listing& l, long startRow);
    static std::optional<Request> NewRequest(const Listing& l, const std::string& maxId);
    std::string Fetch(const Request& request);

    void BeginListing(const std::string& codeText, bool firstAfterLogin);
    void ApplyTopPage(long total, const std::vector<FeedRecord>& records, bool failed);
    // Reports a page request's outcome to the host (from any thread).
    void ReportRequest(bool ok);
    void SizeGrid(long total);
    void InsertTopRecord(const FeedRecord& record);
    void StartFurtherPage(int row);
    void PollNewPage();
    void SynchroniseLists();
    void Synchronise(bool closed);
    void FetchHighWaterMarks();

    // Runs on the TaskRunner unless shutting down; Shutdown waits for it.
    void Spawn(std::function<void()> job);
    // Runs on the user-interface thread unless shut down by then.
    void Post(std::function<void()> work);
    bool CurrentListing(std::uint64_t generation) const;
    // Sleeps through the clock in short slices; returns early on Shutdown.
    void Pause(std::int64_t ms);
    bool Stopping() const;

    Transport& transport_;
    AppObject& app_;
    Clock& clock_;
    Dispatcher& dispatcher_;
    TaskRunner& runner_;
    FeedHost& host_;
    FeedTable& table_;
    std::shared_ptr<Life> life_;

    mutable std::mutex stateMutex_;  // guards the settings below
    int mode_ = kModeArrival;
    int infoType_ = 8;
    std::string homeRegion_;
    std::vector<std::string> siteList_;
    std::string memberFlag_;
    long memberId_ = 0;
    bool rolling_ = true;
    std::string deletedMaxId_;
    std::string closedMaxId_;

    std::atomic<long> total_{0};
    std::atomic<int> furtherStart_{0};
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> listingIdle_{true};
    std::atomic<bool> pollRunning_{false};
    std::atomic<bool> syncRunning_[2] = {false, false};
    bool listingInFlight_ = false;  // user-interface thread only
    bool listingFailed_ = false;    // user-interface thread only: last first page unusable
    std::string listingCode_;       // user-interface thread only: its code text

    std::vector<FeedRecord> recent_;  // user-interface thread only

    std::function<void()> chatPoll_;
    std::function<void()> resend_;
    std::function<void()> rowsRefreshed_;
};

}  // namespace tarvo
