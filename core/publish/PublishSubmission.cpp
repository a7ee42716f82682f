/*
 * Builds the AddInfo request from a PendingPosting and the member's profile, sends it with
 * retries, and maps the service's status word to a Reply. PublishPosting first checks the publish
 * interval, then turns refusals into messages; on "AddOK" it runs Accept and appends a resend
 * entry. ResendPosting sends the same request and runs Accept with the echo posted through the
 * dispatcher. Accept fetches the new id and the normalised text, builds the feed row, echoes it
 * and writes the history row. The interval state is shared by PublishPosting and PublishReady.
 */
#include "core/publish/PublishSubmission.h"

#include <cstdio>

#include "core/account/UserProfile.h"
#include "core/feed/FeedEngine.h"
#include "core/feed/FeedParser.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/Transport.h"
#include "core/publish/ResendList.h"
#include "core/store/LocalDatabase.h"

namespace tarvo {
namespace {

// Accepts one to 18 ASCII digits. Anything else, such as "Error" or an empty reply, gives false,
// and Accept then clears the id.
bool IsDecimal(const std::string& text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Comma-separated pieces of a listing's code text, empty ones left out.
std::vector<std::string> CodePieces(const std::string& code) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The loop runs while start is at most the size, so the piece after the last comma is taken.
    // For example, "上海,,宁波," gives "上海" and "宁波".
    while (start <= code.size()) {
        std::size_t comma = code.find(',', start);
        if (comma == std::string::npos) comma = code.size();
        if (comma > start) pieces.push_back(code.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

bool Contains(const std::string& text, const std::string& part) {
    // An empty name is no region: it would otherwise match every listing.
    return !part.empty() && text.find(part) != std::string::npos;
}

}  // namespace

PublishSubmission::PublishSubmission(Services services) : s_(std::move(services)) {}

void PublishSubmission::SetMessageSink(std::function<void(const std::string&)> sink) {
    messages_ = std::move(sink);
}

void PublishSubmission::SetAcceptedListener(AcceptedListener listener) {
    accepted_ = std::move(listener);
}

// Messages are dropped while no sink is set.
void PublishSubmission::Message(std::string_view text) {
    if (messages_) messages_(std::string(text));
}

// True when no interval was ever started, or when the clock has reached readyAtMs_.
bool PublishSubmission::PublishReady() const {
    return !intervalRunning_ || s_.clock.NowMs() >= readyAtMs_;
}

// ---- The request --------------------------------------------------------------

std::string PublishSubmission::AddInfoPath(const PendingPosting& p) const {
    const UserProfile& m = s_.member;
    // Every value is URL-encoded: the ids and numbers come out unchanged, and
    // a user name, QQ or net-phone text with a blank, "&" or a Chinese
    // character can no longer break the request.
    return FormatPath(endpoints::kAddInfo, UrlEncodeText(p.ownCity).c_str(), UrlEncodeText(p.type).c_str(),
                      UrlEncodeText(p.infoType).c_str(), UrlEncodeText(p.content).c_str(),
                      UrlEncodeText(p.signature).c_str(), UrlEncodeText(p.flag).c_str(),
                      UrlEncodeText(m.company).c_str(), UrlEncodeText(p.startCity).c_str(),
                      UrlEncodeText(m.netPhone).c_str(), UrlEncodeText(m.qq).c_str(),
                      UrlEncodeText(m.userName).c_str(), static_cast<int>(m.memberClass),
                      static_cast<int>(m.postingCount), UrlEncodeText(p.oldId).c_str());
}

// Repeats the GET only while the reply is "Error", up to 4 times, pausing 100 ms between attempts
// but not after the last: at worst four requests and 300 ms of sleep. Any other non-empty word
// becomes Other.
PublishSubmission::Reply PublishSubmission::Send(const PendingPosting& posting) {
    const std::string path = AddInfoPath(posting);
    std::string reply;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        reply = StatusReplyText(s_.transport.Get(s_.serviceHost(), path));
        if (reply != "Error") break;
        if (attempt < kAttempts) s_.clock.SleepMs(kRetryPauseMs);
    }
    if (reply == "AddOK") return Reply::Accepted;
    if (reply == "AddError") return Reply::Duplicate;
    if (reply == "AddFull") return Reply::QuotaReached;
    // No answer at all (no connection, a time-out) is a failure like
    // "Error": nothing says the posting arrived.
    if (reply == "Error" || reply.empty()) return Reply::Failed;
    return Reply::Other;
}

// The reply is returned unchecked; Accept validates it with IsDecimal.
std::string PublishSubmission::FetchNewPostingId(const std::string& flag) {
    return StatusReplyText(
        s_.transport.Get(s_.serviceHost(), FormatPath(endpoints::kGetInfoId, UrlEncodeText(flag).c_str())));
}

// The reply may be "Error" or empty; Accept falls back to the text as sent in that case.
std::string PublishSubmission::NormalizeContent(const std::string& text) {
    return StatusReplyText(
        s_.transport.Get(s_.serviceHost(), FormatPath(endpoints::kGetNewString, UrlEncodeText(text).c_str())));
}

// ---- The two operations -----------------------------------------------------------

bool PublishSubmission::PublishPosting(const PendingPosting& posting) {
    using namespace publish_messages;
    // An interval of zero or less skips the gate and leaves the interval state untouched. With 30
    // s, an attempt at 1000 ms sets readyAtMs_ to 31000; an attempt at 20000 ms is refused with
    // "30", and that refusal does not move readyAtMs_.
    const long interval = s_.member.publishInterval;
    if (interval > 0) {
        // The interval counts from the start of every attempt, refused ones
        // by the service included.
        const std::int64_t now = s_.clock.NowMs();
        if (intervalRunning_ && now < readyAtMs_) {
            char text[128];
            std::snprintf(text, sizeof text, kIntervalFormat, static_cast<int>(interval));
            Message(text);
            return false;
        }
        intervalRunning_ = true;
        readyAtMs_ = now + static_cast<std::int64_t>(interval) * 1000;
    }

    // Other returns true without Accept, so it gets no id, echo, history row or resend entry.
    switch (Send(posting)) {
        case Reply::Failed: Message(kNetworkFailed); return false;
        case Reply::Duplicate: Message(kDuplicate); return false;
        case Reply::QuotaReached: Message(kQuotaReached); return false;
        case Reply::Other: return true;
        case Reply::Accepted: break;
    }

    std::string normalized, id;
    Accept(posting, true, &normalized, &id);

    // The resend list: its timer runs from the first accepted posting on.
    if (s_.resends.Empty()) s_.resends.StartResendTimer();
    ResendEntry entry;
    entry.postingId = id;
    entry.oldId = posting.oldId;
    entry.ownCity = posting.ownCity;
    entry.startCity = posting.startCity;
    entry.type = posting.type;
    entry.infoType = posting.infoType;
    entry.content = normalized;
    entry.signature = posting.signature;
    entry.flag = posting.flag;
    // A full list only adds a message; the publication still counts as done.
    if (s_.resends.AppendAccepted(entry) == ResendList::AppendResult::Full) Message(kResendListFull);
    return true;
}

// Duplicate, QuotaReached and Other count as sent without acceptance; only Failed returns false.
bool PublishSubmission::ResendPosting(const PendingPosting& record, std::string* newId) {
    switch (Send(record)) {
        case Reply::Failed: return false;
        case Reply::Accepted: Accept(record, false, nullptr, newId); return true;
        default: return true;
    }
}

void PublishSubmission::Accept(const PendingPosting& posting, bool onUiThread, std::string* normalizedOut,
                               std::string* idOut) {
    // The history row keeps the content as sent, while the feed row and the outputs carry the
    // normalised text.
    std::string id = FetchNewPostingId(posting.flag);
    if (!IsDecimal(id)) id.clear();
    std::string normalized = NormalizeContent(posting.content);
    // Without the service's version the text as sent is the best there is.
    if (normalized.empty() || normalized == "Error") normalized = posting.content;

    const UserProfile& m = s_.member;
    FeedRecord record;
    record.id = id;
    record.code = posting.ownCity;
    record.kind = posting.type;
    record.cls = posting.infoType;
    record.content = normalized;
    record.contact = posting.signature;
    record.netPhone = m.netPhone;
    record.qq = m.qq;
    record.extra8 = m.userName;
    record.extra9 = std::to_string(m.memberClass);
    record.poster = posting.flag;
    record.company = m.company;
    record.closed.assign(1, '0');  // open (assign: GCC 12 warns falsely on = "0")
    record.time = LocalTimeText();

    if (onUiThread) {
        Echo(record, posting);
    } else {
        // The record and posting are captured by value because the worker's locals are gone by the
        // time the task runs. `this` is captured too, so the object must outlive every posted
        // task.
        s_.dispatcher.Post([this, record, posting] { Echo(record, posting); });
    }

    s_.history.SavePosting(posting.ownCity, posting.type, posting.infoType, posting.content, posting.startCity,
                           id);
    if (normalizedOut) *normalizedOut = normalized;
    if (idOut) *idOut = id;
}

// The listener is called whether or not the feed exists, the id is known or the row belongs to the
// listing.
void PublishSubmission::Echo(const FeedRecord& record, const PendingPosting& posting) {
    FeedEngine* feed = s_.feed;
    // Without an id the row would become the new-page poll's mark and stop
    // the feed; the posting comes with the next listing instead.
    if (feed != nullptr && !record.id.empty() && feed->Rolling()) {
        const ListingState listing{feed->Mode(), feed->InfoType(), feed->CodeText(), feed->MemberFlag()};
        if (BelongsToListing(listing, posting)) {
            const std::string kindText = KindTextOfType(posting.type);
            // Rows of the same kind text, content and poster are removed first, so a republished
            // text shows once, at the top.
            feed->RemoveRows([&](const FeedRow& row) {
                return row[kColKindText] == kindText && row[kColContent] == record.content &&
                       row[kColPoster] == record.poster;
            });
            feed->InsertOwnPosting(record);
        }
    }
    if (accepted_) accepted_(record, posting);
}

// ---- Listing rules ------------------------------------------------------------------

std::string PublishSubmission::KindTextOfType(const std::string& type) {
    if (type == "0") return "货源";
    if (type == "1") return "车源";
    return "信息";
}

// A departure listing takes only ordinary postings (infoType "0") and a consolidation listing only
// "1"; both match by a substring of the code text. An arrival listing matches when any code piece
// appears in the content. A member listing compares flags. Every other mode, such as favourites or
// recent, never matches.
bool PublishSubmission::BelongsToListing(const ListingState& l, const PendingPosting& p) {
    bool belongs = false;
    if ((l.mode == FeedEngine::kModeDeparture && p.infoType == "0") ||
        (l.mode == FeedEngine::kModeConsolidation && p.infoType == "1")) {
        belongs = Contains(l.codeText, p.ownCity) || Contains(l.codeText, p.startCity);
    } else if (l.mode == FeedEngine::kModeArrival) {
        for (const auto& piece : CodePieces(l.codeText)) {
            if (Contains(p.content, piece)) {
                belongs = true;
                break;
            }
        }
    } else if (l.mode == FeedEngine::kModeMember) {
        belongs = !l.memberFlag.empty() && l.memberFlag == p.flag;
    }
    // A listing infoType of 0 to 2 keeps only postings of that Type; for example, 1 keeps only
    // "1", while 8 keeps all.
    if (belongs && l.infoType >= 0 && l.infoType <= 2) belongs = p.type == std::to_string(l.infoType);
    return belongs;
}

}  // namespace tarvo
