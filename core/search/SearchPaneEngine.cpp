/*
 * Logic of the search results pane: text helpers, then an engine that fetches a first page, fills
 * rows as the grid scrolls and polls for new matches. Every request runs through Spawn on the
 * TaskRunner and returns through Post onto the dispatcher. There, generation_ and pollEpoch_ are
 * compared with the values captured when the request started, so stale replies are dropped. idle_
 * keeps fills from overlapping, while ready_, pollRunning_ and firstPageInFlight_ allow one poll
 * at a time and none while a first page is pending. The shared Life block outlives the engine
 * inside pending jobs, so Shutdown can refuse new work and wait for running bodies.
 */
#include "core/search/SearchPaneEngine.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/app/AppObject.h"
#include "core/feed/FeedParser.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"

namespace tarvo {

// Held through shared_ptr by the engine, every queued job and every posted closure, so they can
// still read stopping after the engine is gone. The mutex guards active, and idle is signalled
// each time a job body ends.
struct SearchPaneEngine::Life {
    std::mutex mutex;
    std::condition_variable idle;
    std::atomic<bool> stopping{false};
    int active = 0;  // jobs inside their body
    // Mirrors of the engine's numbers for the workers: a poll stops pausing
    // as soon as its rows would be dropped anyway.
    std::atomic<std::uint64_t> pollEpoch{0};
};

namespace {

constexpr const char* kNationwide = "全国";

// Every page the service sends carries "@@", even an empty one; a failed
// request is empty and an error page has none.
bool UsablePage(std::string_view text) { return text.find("@@") != std::string_view::npos; }

// The count is non-overlapping because the search resumes two bytes past each hit: "@@@@" counts 2
// and "@@@" counts 1.
int CountMarkers(std::string_view text) {
    int n = 0;
    for (size_t pos = text.find("@@"); pos != std::string_view::npos; pos = text.find("@@", pos + 2)) ++n;
    return n;
}

// Empty pieces are dropped, so ",a,,b," yields {"a","b"} and an empty string yields nothing. The
// condition start <= size lets the piece after the last comma be examined.
std::vector<std::string> SplitKeywords(const std::string& keywords) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= keywords.size()) {
        const std::size_t comma = keywords.find(',', start);
        const std::size_t end = comma == std::string::npos ? keywords.size() : comma;
        if (end > start) out.push_back(keywords.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

bool Contains(const std::string& text, const std::string& part) {
    // An empty part never matches; find("") would otherwise report a hit at 0 and make every
    // posting a candidate.
    return !part.empty() && text.find(part) != std::string::npos;
}

// The kind text column 2 holds for a posting's kind flag.
std::string KindTextOfKind(const std::string& kind) {
    // Any flag other than "0" or "1" maps to the general text.
    if (kind == "0") return "货源";
    if (kind == "1") return "车源";
    return "信息";
}

}  // namespace

// ---- Texts and rules -------------------------------------------------------------

std::string SearchTitle(const SearchRequest& request) {
    return "在[" + (request.code.empty() ? std::string(kNationwide) : request.code) + "]中搜索即时信息[" +
           request.keywords + "]";
}

std::string MatchCountText(long total) { return "共 " + std::to_string(total) + " 条匹配信息"; }

std::string HighlightKeywords(const std::string& text, const std::string& keywords) {
    std::string out = text;
    for (const std::string& k : SplitKeywords(keywords)) {
        const std::string marked = std::string(kMarkHighlight) + k + std::string(kMarkEnd);
        // The search resumes just past the inserted mark, so the replaced keyword is not found
        // again at the same spot.
        for (std::size_t pos = out.find(k); pos != std::string::npos; pos = out.find(k, pos + marked.size())) {
            out.replace(pos, k.size(), marked);
        }
    }
    return out;
}

bool EchoMatches(const SearchRequest& request, const EchoPosting& posting) {
    // A nationwide search holds every city's postings.
    const bool candidate = request.code.empty() || request.code == kNationwide ||
                           Contains(request.code, posting.ownCity) || Contains(request.code, posting.startCity);
    if (!candidate) return false;
    if (request.keywords.empty()) return true;
    // One hit of any comma-separated keyword in content or signature is enough.
    const std::string text = posting.content + " " + posting.signature;
    for (const std::string& k : SplitKeywords(request.keywords)) {
        if (Contains(text, k)) return true;
    }
    return false;
}

// ---- Engine ----------------------------------------------------------------------

SearchPaneEngine::SearchPaneEngine(Transport& transport, AppObject& app, Clock& clock, Dispatcher& dispatcher,
                                   TaskRunner& runner, Sound& sound, Notifier& notifier, SearchPaneHost& host,
                                   FeedTable& table)
    : transport_(transport),
      app_(app),
      clock_(clock),
      dispatcher_(dispatcher),
      runner_(runner),
      sound_(sound),
      notifier_(notifier),
      host_(host),
      table_(table),
      life_(std::make_shared<Life>()) {
    // Every row text the pane builds, however it comes to be rebuilt, shows
    // the keywords of the search it belongs to.
    table_.SetDisplayDecorator([this](std::string text) { return HighlightKeywords(text, current_.keywords); });
}

// Shutdown first waits for the running jobs. The decorator, which captures this, is then removed
// so the table no longer calls into this engine.
SearchPaneEngine::~SearchPaneEngine() {
    Shutdown();
    table_.SetDisplayDecorator({});
}

std::string SearchPaneEngine::Fetch(const std::string& path) {
    // Decoded to UTF-8 before any cutting at "@@" and "||".
    return FeedReplyText(transport_.Get(app_.DataHost(), path));
}

void SearchPaneEngine::Show(const SearchRequest& request) {
    current_ = request;
    active_ = true;
    StartFirstPage();
}

void SearchPaneEngine::StartFirstPage() {
    // A new search supersedes whatever the last one still has on its way.
    const std::uint64_t generation = ++generation_;
    life_->pollEpoch.store(++pollEpoch_);
    idle_ = false;
    ready_ = false;
    // Polls are blocked until ApplyFirstPage, because a poll keys on row 0's id, which this page
    // is about to replace.
    firstPageInFlight_ = true;
    // The timer is restarted in ApplyFirstPage, and only while the main feed runs.
    host_.StopTimer();
    const std::string code = UrlEncodeText(current_.code);
    const std::string keywords = UrlEncodeText(current_.keywords);
    const std::string path = FormatPath(host_.ConsolidationListing() ? endpoints::kSearchTopDatas1
                                                                     : endpoints::kSearchTopDatas0,
                                        code.c_str(), keywords.c_str());
    Spawn([this, generation, path] {
        const std::string text = Fetch(path);
        // The pause runs on the worker and ends within one slice once shutdown begins.
        Pause(kReplyPauseMs);
        const bool usable = UsablePage(text);
        TopPage page = ParseTopPage(text);
        Post([this, generation, usable, page = std::move(page)] {
            if (generation != generation_) return;
            ApplyFirstPage(page.total, page.records, usable);
        });
    });
}

void SearchPaneEngine::ApplyFirstPage(long total, const std::vector<FeedRecord>& records, bool usable) {
    total_ = total;
    host_.ShowCount(total);
    FollowMainLists();
    SizeGrid(total);
    const int rows = table_.RowCount();
    // Records beyond the grid's row count are ignored.
    for (size_t i = 0; i < records.size() && static_cast<int>(i) < rows; ++i)
        table_.FillRow(static_cast<int>(i), records[i]);
    host_.Redraw();
    idle_ = true;
    firstPageInFlight_ = false;
    // A search that could not be fetched is not polled.
    if (!usable) return;
    // While an older poll still runs, ready_ stays false; that poll's completion sets it once no
    // first page is in flight.
    ready_ = !pollRunning_;
    if (host_.MainFeedRunning()) host_.StartTimer(kTimerMs);
}

void SearchPaneEngine::SizeGrid(long total) {
    const int before = table_.RowCount();
    // For example, total 0 removes every row, total 250 gives 250 rows, and total 8,000,000 is
    // capped at kMaxGridRows. A grid that held more than 100 rows is blanked before it shrinks.
    if (total <= 0) {
        if (before > 100) table_.BlankAllCells();
        table_.RemoveAllRows();
        return;
    }
    if (total <= 100 && before > 100) table_.BlankAllCells();
    table_.SetRowCount(static_cast<int>(std::min(total, kMaxGridRows)));
    // Every kept cell starts blank so OnScrollSettled can tell unfetched rows by their missing
    // text.
    table_.BlankAllCells();
}

void SearchPaneEngine::Close() {
    host_.StopTimer();
    active_ = false;
    ready_ = false;
    idle_ = true;
    firstPageInFlight_ = false;
    // The generation bump drops pending first pages and fills. The epoch bump drops a running
    // poll's rows, and active_ false keeps that poll from re-arming ready_.
    ++generation_;
    life_->pollEpoch.store(++pollEpoch_);
}

void SearchPaneEngine::Stop() {
    host_.StopTimer();
    // Only the epoch changes, so a first page or fill already on its way is still applied.
    life_->pollEpoch.store(++pollEpoch_);
}

void SearchPaneEngine::Resume() { host_.StartTimer(kTimerMs); }

void SearchPaneEngine::OnTimer() { PollNewMatches(); }

// ---- Page fill -------------------------------------------------------------------------

void SearchPaneEngine::OnScrollSettled() {
    if (!active_) return;
    const int rows = table_.RowCount();
    const int first = std::max(0, host_.FirstVisibleRow());
    if (first >= rows) return;
    FollowMainLists();
    int fillFrom = -1;
    // If the first visible row is blank, the fill starts there. Otherwise rows below it are
    // rebuilt up to the first blank one: with first 10, rows 11 to 14 filled and 15 blank, rows 11
    // to 14 are rebuilt and the fill starts at 15.
    if (!table_.HasText(first)) {
        fillFrom = first;
    } else {
        const int last = std::min(rows - 1, first + kRowsExaminedAfterScroll);
        for (int row = first + 1; row <= last; ++row) {
            if (!table_.HasText(row)) {
                fillFrom = row;
                break;
            }
            table_.RebuildRowText(row);
        }
    }
    host_.Redraw();
    if (fillFrom >= 0) StartFill(fillFrom);
}

void SearchPaneEngine::StartFill(int row) {
    // Only one fill runs at a time. A settle during a fill is ignored, and the next settle tries
    // again.
    if (!idle_) return;
    idle_ = false;
    fillStart_ = row;
    // The generation is only read here, so a new search or Close drops this fill's rows.
    const std::uint64_t generation = generation_;
    const std::string code = UrlEncodeText(current_.code);
    const std::string keywords = UrlEncodeText(current_.keywords);
    // Page fills ask for ordinary postings even during a consolidation search.
    const std::string path =
        FormatPath(endpoints::kSearchCurDatas, code.c_str(), static_cast<long>(row), total_, keywords.c_str());
    Spawn([this, generation, row, path] {
        auto records = ParseFurtherPage(Fetch(path));
        Post([this, generation, row, records = std::move(records)] {
            if (generation != generation_) return;
            if (records) {
                FollowMainLists();
                for (size_t i = 0; i < records->size(); ++i) table_.FillRow(row + static_cast<int>(i), (*records)[i]);
            }
            host_.Redraw();
            // idle_ is reset even when the reply did not parse, so a later scroll can ask again.
            idle_ = true;
        });
    });
}

// ---- New matches -----------------------------------------------------------------------

void SearchPaneEngine::PollNewMatches() {
    // A poll needs ready_, which a usable first page or the end of the last poll sets, no poll
    // running, and no first page pending.
    if (!ready_ || pollRunning_ || firstPageInFlight_) return;
    ready_ = false;
    pollRunning_ = true;
    const std::uint64_t generation = generation_;
    const std::uint64_t epoch = pollEpoch_;
    const long memberId = host_.MemberId();
    // Row 0 holds the newest match, so its id tells the service where to continue.
    const std::string maxId = table_.Cell(0, kColId);
    const std::string code = UrlEncodeText(current_.code);
    const std::string keywords = UrlEncodeText(current_.keywords);
    const std::string path = FormatPath(host_.ConsolidationListing() ? endpoints::kSearchNewDatas1
                                                                     : endpoints::kSearchNewDatas0,
                                        maxId.c_str(), code.c_str(), keywords.c_str());
    Spawn([this, generation, epoch, memberId, path] {
        const std::string text = Fetch(path);
        Pause(kReplyPauseMs);
        if (UsablePage(text)) {
            // For example, a reply with 5 markers gives 4000 / 4 = 1000 ms per row, and fewer than
            // 2 markers gives 600 ms.
            const int pause = InsertPauseMs(CountMarkers(text));
            // The member's own postings are left out here.
            auto records = ParseNewPage(text, memberId);
            // Each record is posted separately and followed by its pause, so matches roll in one
            // by one. The loop ends early on shutdown or when Stop or a new search bumps the
            // epoch.
            for (const FeedRecord& record : *records) {
                if (Stopping() || life_->pollEpoch.load() != epoch) break;
                Post([this, generation, epoch, record] {
                    // Checked again on arrival, because the epoch may change after the record was
                    // posted.
                    if (generation == generation_ && epoch == pollEpoch_) InsertMatch(record, true);
                });
                Pause(pause);
            }
        }
        Post([this] {
            host_.Redraw();
            pollRunning_ = false;
            // ready_ is re-armed only for an open search with no first page pending. Otherwise
            // ApplyFirstPage decides.
            if (active_ && !firstPageInFlight_) ready_ = true;
        });
    });
}

void SearchPaneEngine::InsertMatch(const FeedRecord& record, bool announce) {
    FollowMainLists();
    // Every existing row moves down one, and the count grows with it.
    table_.InsertTopRow();
    table_.FillRow(0, record);
    ++total_;
    host_.ShowCount(total_);
    if (announce) {
        if (app_.Settings().Read(settings::kSectionSetting, settings::kKeySound, settings::kDefaultSound) ==
            settings::kFlagOn) {
            // Sound plays only when the setting is on and only for kinds "0" and "1". The desktop
            // notice uses the decorated cell passed through PlainText.
            if (record.kind == "0") {
                sound_.Play("STOCK");
            } else if (record.kind == "1") {
                sound_.Play("CAR");
            }
        }
        if (host_.MainWindowHidden()) notifier_.Notify(kNotifyTitle, PlainText(table_.Cell(0, kColDisplay)));
    }
    host_.Redraw();
}

bool SearchPaneEngine::EchoOwnPosting(const FeedRecord& record, const EchoPosting& posting) {
    // Without an id the row would become the poll's mark and stop the pane;
    // the posting comes with the next search instead.
    if (!active_ || record.id.empty() || !host_.MainFeedRunning()) return false;
    if (!EchoMatches(current_, posting)) return false;
    const std::string kindText = KindTextOfKind(record.kind);
    // A copy with the same kind text, content and poster is removed, so the posting appears once,
    // at the top. InsertMatch then adds it back without sound or notice.
    const int removed = table_.RemoveRowsIf([&](const FeedRow& row) {
        return row[kColKindText] == kindText && row[kColContent] == record.content && row[kColPoster] == record.poster;
    });
    total_ = std::max(0L, total_ - removed);
    InsertMatch(record, false);
    return true;
}

// ---- Rebuilding rows ---------------------------------------------------------------------

void SearchPaneEngine::FollowMainLists() {
    // Run before any row is filled or rebuilt, so row texts follow the main feed's current lists.
    table_.SetDeletedList(host_.DeletedList());
    table_.SetClosedList(host_.ClosedList());
    table_.SetContactsShown(host_.ContactsShown());
}

void SearchPaneEngine::RebuildRows(int first, int count) {
    FollowMainLists();
    // Clamped at both ends: a negative first starts at 0, and end never passes the row count.
    // Blank rows are left for the page fill.
    const int end = std::min(table_.RowCount(), first + count);
    for (int row = std::max(0, first); row < end; ++row) {
        if (table_.HasText(row)) table_.RebuildRowText(row);
    }
    host_.Redraw();
}

void SearchPaneEngine::RefreshVisibleTexts() { RebuildRows(host_.FirstVisibleRow(), kRowsRefreshed); }

void SearchPaneEngine::RefreshTopTexts() { RebuildRows(0, kTopRowsRefreshed); }

// ---- Jobs --------------------------------------------------------------------------------

void SearchPaneEngine::Spawn(std::function<void()> job) {
    // A job queued before Shutdown checks stopping again under the mutex. Shutdown's wait
    // therefore counts only bodies that actually began.
    if (Stopping()) return;
    std::shared_ptr<Life> life = life_;
    runner_.Run([life, job = std::move(job)] {
        {
            std::lock_guard<std::mutex> lock(life->mutex);
            if (life->stopping.load()) return;
            ++life->active;
        }
        // Leave's destructor decrements active and wakes Shutdown whenever the body exits.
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

void SearchPaneEngine::Post(std::function<void()> work) {
    std::shared_ptr<Life> life = life_;
    dispatcher_.Post([life, work = std::move(work)] {
        // The closure holds Life rather than relying on the engine, so work arriving after
        // Shutdown is skipped.
        if (!life->stopping.load()) work();
    });
}

// Sleeping in slices of at most 100 ms ends a pause within one slice of shutdown. For example, 400
// ms is four slices.
void SearchPaneEngine::Pause(std::int64_t ms) {
    while (ms > 0 && !Stopping()) {
        const std::int64_t slice = std::min<std::int64_t>(ms, kPauseSliceMs);
        clock_.SleepMs(slice);
        ms -= slice;
    }
}

bool SearchPaneEngine::Stopping() const { return life_->stopping.load(); }

void SearchPaneEngine::Shutdown() {
    std::unique_lock<std::mutex> lock(life_->mutex);
    // stopping is set under the mutex that jobs hold while checking it and incrementing active, so
    // no body can start once the wait begins.
    life_->stopping.store(true);
    life_->idle.wait(lock, [this] { return life_->active == 0; });
}

}  // namespace tarvo
