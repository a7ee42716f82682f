/*
 * Keeps the feed grid filled from the service. A listing starts with one top page, fetched on the
 * task runner and then applied on the dispatcher. Blank rows are filled by further pages once
 * scrolling settles. Timers poll for new postings, sync the deleted and closed lists, and forward
 * chat, resend and online-sign work. Each job carries the generation it began under, so results
 * for a replaced listing are dropped. Settings live under stateMutex_, and the shared Life block
 * lets Shutdown wait for running job bodies and silence posted work.
 */
#include "core/feed/FeedEngine.h"

#include <algorithm>

#include "core/app/AppObject.h"
#include "core/feed/FeedParser.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"

namespace tarvo {

// Shared through a shared_ptr with every job and posted closure, so the stopping flag and the
// counter stay readable even while closures are still queued.
struct FeedEngine::Life {
    std::mutex mutex;
    std::condition_variable idle;
    std::atomic<bool> stopping{false};
    // Changed only under mutex; Shutdown waits on idle until it reaches zero.
    int active = 0;  // jobs inside their body
};

namespace {

// What a page request must bring back to count as answered: every page the
// service sends, even an empty one, carries "@@"; a failed request is empty
// and an error page has none.
bool UsablePage(std::string_view text) { return text.find("@@") != std::string_view::npos; }

// Counts non-overlapping "@@" markers, resuming two past each match: "@@a@@b@@" gives 3, while
// "@@@" gives 1.
int CountMarkers(std::string_view text) {
    int n = 0;
    for (size_t pos = text.find("@@"); pos != std::string_view::npos; pos = text.find("@@", pos + 2)) ++n;
    return n;
}

// A synchronisation reply: records "sequence id||posting id" between "@@"
// markers, newest first. The first valid sequence id is the new high-water mark.
struct SyncReply {
    std::optional<std::string> maxId;
    std::vector<std::string> postingIds;
};

// Each record is the text between one marker and the next, so text after the last marker is
// ignored: "@@9||p1@@8||p2@@" gives maxId "9" and ids p1, p2.
SyncReply ParseSyncReply(std::string_view text) {
    SyncReply out;
    size_t pos = text.find("@@");
    while (pos != std::string_view::npos) {
        size_t start = pos + 2;
        if (start >= text.size()) break;
        size_t next = text.find("@@", start);
        if (next == std::string_view::npos) break;
        std::string_view record = text.substr(start, next - start);
        pos = next;

        size_t sep = record.find("||");
        std::string_view seq = record.substr(0, sep);
        std::string_view posting =
            sep == std::string_view::npos ? std::string_view() : record.substr(sep + 2);
        // A bad record is skipped but does not end the walk: "@@||x@@" has an empty sequence and
        // counts for nothing; a record without "||" can set the mark but adds no posting id.
        if (seq.empty() || seq.find_first_of("@|") != std::string_view::npos) continue;
        // Only the first valid record sets the mark, since replies list the newest first.
        if (!out.maxId) out.maxId = std::string(seq);
        if (!posting.empty()) out.postingIds.emplace_back(posting);
    }
    return out;
}

// The recently-viewed entries keep the kind text; a page carries a kind code.
std::string KindCodeOf(const std::string& kindText) {
    // Any kind text other than these two maps to "2".
    if (kindText == "货源") return "0";
    if (kindText == "车源") return "1";
    return "2";
}

}  // namespace

// Holds references only, so every collaborator must outlive the engine; the Life block is the one
// piece the engine owns and shares.
FeedEngine::FeedEngine(Transport& transport, AppObject& app, Clock& clock, Dispatcher& dispatcher,
                       TaskRunner& runner, FeedHost& host, FeedTable& table)
    : transport_(transport),
      app_(app),
      clock_(clock),
      dispatcher_(dispatcher),
      runner_(runner),
      host_(host),
      table_(table),
      life_(std::make_shared<Life>()) {}

// Waits for any job body still running, since jobs capture this.
FeedEngine::~FeedEngine() { Shutdown(); }

// ---- State -------------------------------------------------------------------

void FeedEngine::SetMemberId(long id) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    memberId_ = id;
}
void FeedEngine::SetHomeRegion(std::string region) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    homeRegion_ = std::move(region);
}
void FeedEngine::SetSiteList(std::vector<std::string> sites) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    siteList_ = std::move(sites);
}
void FeedEngine::SetMode(int mode) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    mode_ = mode;
}
void FeedEngine::SetInfoType(int infoType) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    infoType_ = infoType;
}
void FeedEngine::SetMemberFlag(std::string flag) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    memberFlag_ = std::move(flag);
}

// The timer is touched only on a real change and only while logged in; otherwise just the flag
// changes, and BeginListing starts the timer later.
void FeedEngine::SetRolling(bool on) {
    bool changed;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        changed = rolling_ != on;
        rolling_ = on;
    }
    if (!changed || !host_.LoggedIn()) return;
    if (on)
        host_.StartTimer(kNewPageTimer, kNewPageIntervalMs);
    else
        host_.StopTimer(kNewPageTimer);
}

long FeedEngine::MemberId() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return memberId_;
}
std::string FeedEngine::HomeRegion() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return homeRegion_;
}
std::vector<std::string> FeedEngine::SiteList() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return siteList_;
}
int FeedEngine::Mode() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return mode_;
}
int FeedEngine::InfoType() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return infoType_;
}
std::string FeedEngine::MemberFlag() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return memberFlag_;
}
bool FeedEngine::Rolling() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return rolling_;
}
std::string FeedEngine::DeletedMaxId() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return deletedMaxId_;
}
std::string FeedEngine::ClosedMaxId() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return closedMaxId_;
}

// A site list holding kNationwide yields kNationwide alone; otherwise the sites are comma-joined,
// e.g. {"A","B"} gives "A,B", and an empty list gives "".
std::string FeedEngine::CodeText() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (std::find(siteList_.begin(), siteList_.end(), kNationwide) != siteList_.end())
        return kNationwide;
    std::string joined;
    for (const auto& site : siteList_) {
        if (!joined.empty()) joined += ',';
        joined += site;
    }
    return joined;
}

// Copies the settings under one lock so a background job works from a consistent set even if
// setters run meanwhile; the code is URL-encoded here once.
FeedEngine::Listing FeedEngine::Snapshot(const std::string& codeText) const {
    Listing l;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        l.mode = mode_;
        l.infoType = infoType_;
        l.memberFlag = memberFlag_;
        l.memberId = memberId_;
    }
    l.code = UrlEncodeText(codeText);
    l.total = total_.load();
    return l;
}

// ---- Requests ----------------------------------------------------------------

std::optional<FeedEngine::Request> FeedEngine::TopRequest(const Listing& l) {
    using namespace endpoints;
    const char* code = l.code.c_str();
    // Departure, arrival and consolidation read the data host with feed decoding; member and
    // favourites read the service host with status decoding; any other mode, recently viewed
    // included, yields no request.
    switch (l.mode) {
        case kModeDeparture:
            return Request{HostRole::kData, ReplyKind::kFeed, FormatPath(kTopDatasMode0, code, l.infoType)};
        case kModeArrival:
            return Request{HostRole::kData, ReplyKind::kFeed, FormatPath(kTopDatasMode1, code, l.infoType)};
        case kModeConsolidation:
            return Request{HostRole::kData, ReplyKind::kFeed, FormatPath(kTopDatasMode4, code, l.infoType)};
        case kModeMember:
            return Request{HostRole::kService, ReplyKind::kStatus,
                           FormatPath(kTopDatasMode2, l.memberFlag.c_str())};
        case kModeFavourites:
            return Request{HostRole::kService, ReplyKind::kStatus,
                           FormatPath(kTopDatasMode3, l.memberFlag.c_str())};
        default:
            return std::nullopt;
    }
}

std::optional<FeedEngine::Request> FeedEngine::FurtherRequest(const Listing& l, long start) {
    using namespace endpoints;
    const char* code = l.code.c_str();
    const long total = l.total;
    switch (l.mode) {
        case kModeDeparture:
            return Request{HostRole::kData, ReplyKind::kFeed,
                           FormatPath(kCurDatasMode0, code, start, total, l.infoType)};
        case kModeArrival:
            // The arrival path takes start and total before the code, unlike its neighbours.
            return Request{HostRole::kData, ReplyKind::kFeed,
                           FormatPath(kCurDatasMode1, start, total, code, l.infoType)};
        case kModeConsolidation:
            return Request{HostRole::kData, ReplyKind::kFeed,
                           FormatPath(kCurDatasMode4, code, start, total, l.infoType)};
        case kModeMember:
            return Request{HostRole::kService, ReplyKind::kStatus,
                           FormatPath(kCurDatasMode2, start, total, l.memberFlag.c_str())};
        case kModeFavourites:
            return Request{HostRole::kService, ReplyKind::kStatus,
                           FormatPath(kCurDatasMode3, start, total, l.memberFlag.c_str())};
        default:
            return std::nullopt;
    }
}

std::optional<FeedEngine::Request> FeedEngine::NewRequest(const Listing& l, const std::string& maxId) {
    using namespace endpoints;
    const char* code = l.code.c_str();
    const char* max = maxId.c_str();
    switch (l.mode) {
        case kModeDeparture:
            return Request{HostRole::kData, ReplyKind::kFeed, FormatPath(kNewDatasMode0, max, code, l.infoType)};
        case kModeArrival:
            return Request{HostRole::kData, ReplyKind::kFeed, FormatPath(kNewDatasMode1, max, code, l.infoType)};
        case kModeConsolidation:
            return Request{HostRole::kData, ReplyKind::kFeed, FormatPath(kNewDatasMode4, max, code, l.infoType)};
        default:
            return std::nullopt;  // own postings, favourites and recently viewed do not roll
    }
}

std::string FeedEngine::Fetch(const Request& request) {
    // The host is read per request, so a reselection applies from the next one on.
    const std::string host = request.host == HostRole::kData ? app_.DataHost() : app_.ServiceHost();
    const std::string reply = transport_.Get(host, request.path);
    // Decoded to UTF-8 before any cutting at "@@" and "||".
    return request.reply == ReplyKind::kFeed ? FeedReplyText(reply) : StatusReplyText(reply);
}

// ---- First pages ---------------------------------------------------------------

void FeedEngine::StartFirstFetchAfterLogin() { BeginListing(HomeRegion(), true); }

// Stopping the new-page timer first keeps a poll from inserting into the old grid while the new
// listing loads; the completion restarts it when rolling.
void FeedEngine::StartListingFetch() {
    host_.ShowFeedView();
    host_.StopTimer(kNewPageTimer);
    BeginListing(CodeText(), false);
}

// Bumping the generation invalidates every job still in flight, and clearing listingIdle_ keeps
// further-page fetches out until the top page is applied.
void FeedEngine::BeginListing(const std::string& codeText, bool firstAfterLogin) {
    // Whatever an earlier listing or further-page fetch still brings is dropped.
    const std::uint64_t generation = ++generation_;
    listingIdle_.store(false);
    listingInFlight_ = true;
    listingFailed_ = false;
    listingCode_ = codeText;
    const Listing listing = Snapshot(codeText);
    std::string localPage;
    // Built here, before the job starts, so the job reads only its own copy of the recently-viewed
    // entries.
    if (listing.mode == kModeRecent) localPage = RecentlyViewedPage();

    Spawn([this, generation, listing, localPage = std::move(localPage), firstAfterLogin] {
        std::string text;
        bool failed = false;
        // The recently-viewed listing needs no network, reports no request and cannot fail.
        if (listing.mode == kModeRecent) {
            text = localPage;
        } else if (auto request = TopRequest(listing)) {
            text = Fetch(*request);
            // A page counts as failed when it lacks "@@"; a mode with no request parses empty
            // text.
            failed = !UsablePage(text);
            ReportRequest(!failed);
        }
        TopPage page = ParseTopPage(text);
        Post([this, generation, mode = listing.mode, page = std::move(page), firstAfterLogin, failed] {
            // A stale result is discarded whole, leaving the flags as the newer listing set them.
            if (!CurrentListing(generation)) return;
            ApplyTopPage(page.total, page.records, failed);
            listingFailed_ = failed;
            listingIdle_.store(true);
            listingInFlight_ = false;
            // After login the timer starts for any mode; a recently-viewed listing opened later
            // does not start polling.
            if (Rolling() && (firstAfterLogin || mode != kModeRecent))
                host_.StartTimer(kNewPageTimer, kNewPageIntervalMs);
        });
        // Only the first listing after login fetches the marks, in the same job, after its page
        // has been posted.
        if (firstAfterLogin) FetchHighWaterMarks();
    });
}

// Both marks are fetched one after the other on the job thread and stored together on the
// dispatcher; the sync timer starts only after they are stored, so the first sync uses them.
void FeedEngine::FetchHighWaterMarks() {
    auto mark = [this](const char* path) {
        std::string text = Fetch(Request{HostRole::kService, ReplyKind::kStatus, path});
        // "Error" is a failure like an empty reply: synchronise from the empty mark.
        if (text == "Error") text.clear();
        return text;
    };
    std::string deleted = mark(endpoints::kDelMaxId);
    std::string closed = mark(endpoints::kSuccessMaxId);
    Post([this, deleted = std::move(deleted), closed = std::move(closed)] {
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            deletedMaxId_ = deleted;
            closedMaxId_ = closed;
        }
        host_.StartTimer(kSyncTimer, kSyncIntervalMs);
    });
}

// Sizes and blanks the grid for the total, then fills rows from the page's records as far as the
// grid reaches; rows beyond stay blank for OnScrollSettled to fetch.
void FeedEngine::ApplyTopPage(long total, const std::vector<FeedRecord>& records, bool failed) {
    total_.store(total);
    host_.UpdateCaption();
    if (failed)
        host_.ShowListingFailed();
    else
        host_.SetCount(total);
    SizeGrid(total);
    const int rows = table_.RowCount();
    for (size_t i = 0; i < records.size() && static_cast<int>(i) < rows; ++i)
        table_.FillRow(static_cast<int>(i), records[i]);
    host_.Redraw();
}

// A total of zero or less removes every row. E.g. total 50 over 300 existing rows: cells are
// blanked, the count is set to 50, then blanked again; a large total is capped at kMaxGridRows.
void FeedEngine::SizeGrid(long total) {
    const int before = table_.RowCount();
    if (total <= 0) {
        if (before > 100) table_.BlankAllCells();
        table_.RemoveAllRows();
        return;
    }
    if (total <= 100 && before > 100) table_.BlankAllCells();
    table_.SetRowCount(static_cast<int>(std::min(total, kMaxGridRows)));
    table_.BlankAllCells();
}

// The generation bump drops late replies, and idle is set true so a later further-page fetch is
// not blocked.
void FeedEngine::ClearListing() {
    ++generation_;
    listingIdle_.store(true);
    listingInFlight_ = false;
    listingFailed_ = false;
    host_.StopTimer(kNewPageTimer);
    total_.store(0);
    SizeGrid(0);
    host_.SetCount(0);
    host_.Redraw();
}

// ---- Further pages ---------------------------------------------------------------

void FeedEngine::OnScrollSettled() {
    // If the first visible row is blank, fetching starts there. Otherwise the next
    // kRowsExaminedAfterScroll rows are walked, rebuilding filled ones, until the first blank row,
    // which is fetched. An empty grid, or a first row past the end, does nothing.
    const int rows = table_.RowCount();
    const int first = std::max(0, host_.FirstVisibleRow());
    if (first >= rows) return;

    int fetchFrom = -1;
    if (!table_.HasText(first)) {
        fetchFrom = first;
    } else {
        const int last = std::min(rows - 1, first + kRowsExaminedAfterScroll);
        for (int row = first + 1; row <= last; ++row) {
            if (!table_.HasText(row)) {
                fetchFrom = row;
                break;
            }
            table_.RebuildRowText(row);
        }
    }
    host_.Redraw();
    if (fetchFrom >= 0) StartFurtherPage(fetchFrom);
}

// The request is built before listingIdle_ is claimed, so modes without further pages never claim
// it. The claim itself allows one page fetch at a time, and none while a top page loads.
void FeedEngine::StartFurtherPage(int row) {
    const Listing listing = Snapshot(CodeText());
    auto request = FurtherRequest(listing, row);
    if (!request) return;  // the recently-viewed listing has nothing to fetch
    bool idle = true;
    if (!listingIdle_.compare_exchange_strong(idle, false)) return;
    furtherStart_.store(row);
    const std::uint64_t generation = generation_.load();

    Spawn([this, generation, row, request = *request] {
        const std::string text = Fetch(request);
        ReportRequest(UsablePage(text));
        auto records = ParseFurtherPage(text);
        Post([this, generation, row, records = std::move(records)] {
            // On a stale result, idle is left for the newer listing, which sets it when its top
            // page lands.
            if (!CurrentListing(generation)) return;
            // An unparsable page fills nothing but still releases idle.
            if (records) {
                for (size_t i = 0; i < records->size(); ++i)
                    table_.FillRow(row + static_cast<int>(i), (*records)[i]);
            }
            host_.Redraw();
            listingIdle_.store(true);
        });
    });
}

// ---- New postings ----------------------------------------------------------------

void FeedEngine::PollNewPage() {
    // No poll while rolling is off or a top page is loading; a failed listing is reloaded instead.
    if (!Rolling() || listingInFlight_) return;
    if (listingFailed_) {
        // New postings above an empty grid would pose as the whole listing;
        // the first page, once it comes, brings the listing and its total.
        BeginListing(listingCode_, false);
        return;
    }
    const Listing listing = Snapshot(CodeText());
    // Row 0's id cell is the newest posting shown, and the poll asks for anything after it.
    auto request = NewRequest(listing, table_.Cell(0, kColId));
    if (!request) return;
    bool running = false;
    if (!pollRunning_.compare_exchange_strong(running, true)) return;  // previous poll still busy
    const std::uint64_t generation = generation_.load();

    Spawn([this, generation, memberId = listing.memberId, request = *request] {
        const std::string text = Fetch(request);
        ReportRequest(UsablePage(text));
        // An unusable reply leaves the grid alone and moves to another data host for the next
        // poll.
        if (!UsablePage(text)) {
            // Unusable reply: this data host may be down, pick another for next time.
            app_.SelectDataHost();
            pollRunning_.store(false);
            return;
        }
        const int markers = CountMarkers(text);
        // Spreads a batch over about kBatchSpreadMs: 5 markers give 4 gaps, so the pause is
        // kBatchSpreadMs/4; fewer than 2 markers pause kSinglePauseMs.
        const int pause = markers >= 2 ? kBatchSpreadMs / (markers - 1) : kSinglePauseMs;
        auto records = ParseNewPage(text, memberId);
        for (const auto& record : *records) {
            // Stops early on shutdown or a new listing; each insert checks the generation again on
            // the dispatcher, since it may change between posting and running.
            if (Stopping() || !CurrentListing(generation)) break;
            Post([this, generation, record] {
                if (CurrentListing(generation)) InsertTopRecord(record);
            });
            Pause(pause);
        }
        Post([this] { host_.Redraw(); });
        // Released on the job thread after the last insert is posted, not after it is applied.
        pollRunning_.store(false);
    });
}

// Shifts rows down, fills row 0, adds one to the total and plays the sound for the record's kind.
void FeedEngine::InsertTopRecord(const FeedRecord& record) {
    table_.InsertTopRow();
    table_.FillRow(0, record);
    const long total = ++total_;
    host_.SetCount(total);
    host_.PlayArrivalSound(record.kind);
    host_.Redraw();
}

// Inserts only while rolling; false tells the caller the posting was not shown.
bool FeedEngine::InsertOwnPosting(const FeedRecord& record) {
    if (!Rolling()) return false;
    InsertTopRecord(record);
    return true;
}

// Same as an arrival but silent, and done whether or not the feed is rolling.
void FeedEngine::AddToListing(const FeedRecord& record) {
    table_.InsertTopRow();
    table_.FillRow(0, record);
    const long total = ++total_;
    host_.SetCount(total);
    host_.Redraw();
}

// The total is reduced by the rows removed and held at zero, e.g. total 3 with 5 removed gives 0;
// nothing is redrawn when no row matched.
int FeedEngine::RemoveRows(const std::function<bool(const FeedRow&)>& match) {
    const int removed = table_.RemoveRowsIf(match);
    if (removed == 0) return 0;
    // The total only changes on this thread; a table that held more rows
    // than the listing claimed never drives it below zero.
    const long total = std::max(0L, total_.load() - removed);
    total_.store(total);
    host_.SetCount(total);
    host_.Redraw();
    return removed;
}

int FeedEngine::RemovePosting(const std::string& id) {
    // An empty id returns at once, so blank rows whose id cell is empty are never removed.
    if (id.empty()) return 0;
    return RemoveRows([&id](const FeedRow& row) { return row[kColId] == id; });
}

// ---- Deleted and closed synchronisation --------------------------------------------

void FeedEngine::SynchroniseLists() {
    Synchronise(false);
    Synchronise(true);
}

void FeedEngine::Synchronise(bool closed) {
    // Index 0 guards the deleted sync and 1 the closed sync, so the two run independently.
    std::atomic<bool>& running = syncRunning_[closed ? 1 : 0];
    bool busy = false;
    // A synchronisation slower than the timer is not started a second time.
    if (!running.compare_exchange_strong(busy, true)) return;
    const std::string maxId = closed ? ClosedMaxId() : DeletedMaxId();
    Request request{HostRole::kService, ReplyKind::kStatus,
                    FormatPath(closed ? endpoints::kNewSuccessInfoId : endpoints::kNewDelInfoId,
                               maxId.c_str())};

    // running refers to a member of the engine; it is cleared after the result is posted, not
    // after it is applied.
    Spawn([this, closed, &running, request = std::move(request)] {
        const std::string text = Fetch(request);
        // Cut short on shutdown by Pause.
        Pause(kSyncPauseMs);
        SyncReply reply = ParseSyncReply(text);
        Post([this, closed, reply = std::move(reply)] {
            // Without a valid record the old mark stays, and the next sync asks again from it.
            if (reply.maxId) {
                std::lock_guard<std::mutex> lock(stateMutex_);
                (closed ? closedMaxId_ : deletedMaxId_) = *reply.maxId;
            }
            // The ids go to the table's deleted or closed lists; rebuilding the visible rows makes
            // the markings show.
            for (const auto& id : reply.postingIds) {
                if (closed)
                    table_.AppendClosed(id);
                else
                    table_.AppendDeleted(id);
            }
            RefreshVisibleRows();
        });
        running.store(false);
    });
}

// Rebuilds at most kRowsRefreshed rows from the first visible one, skipping blank rows, then tells
// the handler if one is set.
void FeedEngine::RefreshVisibleRows() {
    const int first = std::max(0, host_.FirstVisibleRow());
    const int end = std::min(table_.RowCount(), first + kRowsRefreshed);
    for (int row = first; row < end; ++row) {
        if (table_.HasText(row)) table_.RebuildRowText(row);
    }
    host_.Redraw();
    if (rowsRefreshed_) rowsRefreshed_();
}

// ---- Timers --------------------------------------------------------------------------

void FeedEngine::OnTimer(int id) {
    // While logged out, any timer runs the login sequence instead of its own job.
    if (!host_.LoggedIn()) {
        host_.RunLoginSequence();
        return;
    }
    switch (id) {
        case kNewPageTimer:
            PollNewPage();
            break;
        case kSyncTimer:
            SynchroniseLists();
            break;
        case kChatTimer:
            if (chatPoll_) chatPoll_();
            break;
        case kOnlineSignTimer:
            SendOnlineSign();
            break;
        case kResendTimer:
            if (resend_) resend_();
            break;
        default:
            break;
    }
}

// The member id is narrowed to int for the path; the reply is ignored.
void FeedEngine::SendOnlineSign() {
    Request request{HostRole::kService, ReplyKind::kStatus,
                    FormatPath(endpoints::kAddOnLineSign, static_cast<int>(MemberId()))};
    Spawn([this, request = std::move(request)] { Fetch(request); });
}

void FeedEngine::SetChatPollHandler(std::function<void()> handler) { chatPoll_ = std::move(handler); }
void FeedEngine::SetResendHandler(std::function<void()> handler) { resend_ = std::move(handler); }
void FeedEngine::SetRowsRefreshedHandler(std::function<void()> handler) {
    rowsRefreshed_ = std::move(handler);
}

// ---- Recently viewed ---------------------------------------------------------------------

void FeedEngine::AddRecentlyViewed(const FeedRecord& record) {
    // Entries with an empty id are ignored. An entry already present is removed and appended
    // again, so the list runs from oldest to latest view with no duplicates.
    if (record.id.empty()) return;
    std::erase_if(recent_, [&](const FeedRecord& r) { return r.id == record.id; });
    recent_.push_back(record);
}

std::string FeedEngine::RecentlyViewedPage() const {
    // A top page: lead-in "@@", the count, then every entry closed by "@@".
    std::string page = "@@" + std::to_string(recent_.size()) + "@@";
    for (const auto& entry : recent_) {
        FeedRecord r = entry;
        r.kind = KindCodeOf(KindText(entry.kind, entry.cls));
        page += SerializeRecord(r);
        page += "@@";
    }
    return page;
}

void FeedEngine::FillSelectedPosting(SelectedPosting& target, const FeedRow* row) {
    target = SelectedPosting::FromRow(row);
    // A posting opened from the recently-viewed listing is not re-added, so viewing it there does
    // not reorder it.
    if (Mode() != kModeRecent) AddRecentlyViewed(target.ToRecord());
}

// ---- Jobs ------------------------------------------------------------------------------

void FeedEngine::Spawn(std::function<void()> job) {
    // The count rises under the same mutex Shutdown holds when it sets stopping. So a job either
    // counts itself before Shutdown waits, or sees stopping and returns without running.
    if (Stopping()) return;
    std::shared_ptr<Life> life = life_;
    runner_.Run([life, job = std::move(job)] {
        {
            std::lock_guard<std::mutex> lock(life->mutex);
            if (life->stopping.load()) return;
            ++life->active;
        }
        // The destructor lowers the count and wakes Shutdown, even if the job throws.
        struct Leave {
            Life* life;
            ~Leave() {
                std::lock_guard<std::mutex> lock(life->mutex);
                --life->active;
                life->idle.notify_all();
            }
        } leave{life.get()};
        job();
    });
}

void FeedEngine::Post(std::function<void()> work) {
    std::shared_ptr<Life> life = life_;
    // Work posted before shutdown but run after it is dropped; the captured Life keeps the flag
    // readable.
    dispatcher_.Post([life, work = std::move(work)] {
        if (!life->stopping.load()) work();
    });
}

void FeedEngine::ReportRequest(bool ok) {
    // Posted so the host hears of each request on the dispatcher.
    Post([this, ok] { host_.ReportFeedRequest(ok); });
}

bool FeedEngine::CurrentListing(std::uint64_t generation) const {
    return generation == generation_.load();
}

// Sleeps in slices of at most kPauseSliceMs, so shutdown ends a pause within one slice, e.g. 2500
// ms with 1000 ms slices sleeps 1000, 1000, 500.
void FeedEngine::Pause(std::int64_t ms) {
    while (ms > 0 && !Stopping()) {
        const std::int64_t slice = std::min<std::int64_t>(ms, kPauseSliceMs);
        clock_.SleepMs(slice);
        ms -= slice;
    }
}

bool FeedEngine::Stopping() const { return life_->stopping.load(); }

// Sets stopping and waits until no job body is active; later Spawn and Post calls do nothing. A
// second call returns at once, since nothing is active.
void FeedEngine::Shutdown() {
    std::unique_lock<std::mutex> lock(life_->mutex);
    life_->stopping.store(true);
    life_->idle.wait(lock, [this] { return life_->active == 0; });
}

}  // namespace tarvo
