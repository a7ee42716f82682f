/*
 * Serves the posting listings and the sequences of deleted and closed postings. Each listing route
 * builds a ListingFilter from its request parameters and passes it to ServePage. ServePage
 * dispatches on the action parameter to a first page with a total, a page at an offset, or the
 * postings above a known id. Postings are rendered through RecordOf and SerializeRecord into
 * "@@"-separated pages. All handlers capture the store by reference, so the store must outlive the
 * route table.
 */
#include "server/FeedRoutes.h"


#include <algorithm>

#include "core/net/Endpoints.h"
#include "server/RouteTable.h"
#include "server/ServerStore.h"

namespace tarvo {
namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        // Searching resumes after the inserted text, so a replacement that contains the searched
        // text does not loop.
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

// Replaces the separators with their fullwidth forms, so a field can never produce the "@@" or
// "||" delimiters of a reply: "a@b|c" becomes "a＠b｜c".
std::string CleanField(std::string text) {
    text = ReplaceAll(std::move(text), "@", "＠");
    return ReplaceAll(std::move(text), "|", "｜");
}

// Strips only spaces and tabs, at both ends.
std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return std::string(text.substr(b, e - b));
}

// inType: 8 all, 0 cargo, 1 vehicle; anything else counts as 8.
int InTypeParam(const HttpRequest& req) {
    long long v = IntParam(req, "inType", 8);
    return (v == 0 || v == 1) ? static_cast<int>(v) : 8;
}

// InfoType: 0 ordinary, 1 consolidation; missing or other: no filter.
int InfoTypeParam(const HttpRequest& req) {
    long long v = IntParam(req, "InfoType", -1);
    return (v == 0 || v == 1) ? static_cast<int>(v) : -1;
}

// Msg_Flag of the member listings: the member id, or "B<id>E".
long long MemberFlag(const std::string& flag) {
    // Accepts "42" and "B42E" alike, both giving 42. An empty value, a non-digit or more than 18
    // digits gives 0, which the member listings answer with an empty page. Eighteen digits always
    // fit a long long, so std::stoll stays in range.
    std::string digits = flag;
    if (digits.size() >= 2 && digits.front() == 'B' && digits.back() == 'E') {
        digits = digits.substr(1, digits.size() - 2);
    }
    if (digits.empty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    return std::stoll(digits);
}

// A mark or id parameter: empty counts as 0, anything not a plain
// non-negative number is refused.
bool MarkParam(const HttpRequest& req, const char* key, long long& out) {
    std::string text = Param(req, key);
    if (text.empty()) {
        out = 0;
        return true;
    }
    // The 18-digit cap keeps std::stoll in range; a sign, a space or any other non-digit makes the
    // parameter invalid.
    if (text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    out = std::stoll(text);
    return true;
}

enum class Form { Feed, Status };

// The member listings use the Status wrapper; the region and keyword listings use Feed.
void SendPage(HttpResponse& res, Form form, const std::string& text) {
    SendReply(res, form == Form::Feed ? FeedReply(text) : StatusReply(text));
}

// The three page actions of one listing, whatever the filter.
void ServePage(const HttpRequest& req, HttpResponse& res, ServerStore& store,
               const ListingFilter& filter, int pageSize, Form form) {
    // GetTopDatas sends "OK<total>@@" and the first page. GetCurDatas sends the page at StartNum,
    // with a negative value clamped to 0. GetNewDatas sends up to kNewPageLimit postings above
    // maxid. Any other action gets "Error".
    std::string action = req.ParamBytes("action");
    if (action == "GetTopDatas") {
        long long total = store.CountListing(filter);
        SendPage(res, form, TopPageText(total, store.ListingPage(filter, 0, pageSize)));
    } else if (action == "GetCurDatas") {
        long long start = std::max(0LL, IntParam(req, "StartNum", 0));
        SendPage(res, form, RecordsPageText(store.ListingPage(filter, start, pageSize)));
    } else if (action == "GetNewDatas") {
        long long maxId = 0;
        if (!MarkParam(req, "maxid", maxId)) {
            SendPage(res, form, "Error");
            return;
        }
        // A maxid not below the newest id means nothing newer exists, whatever the filter.
        if (maxId >= store.NewestPostingId()) {
            // Nothing can lie above the newest posting: the empty page,
            // without asking the database (most polls find nothing).
            static const std::string kEmptyFeed = FeedReply(RecordsPageText({}));
            // Both empty replies are built once, on first use, and reused for every empty poll.
            static const std::string kEmptyStatus = StatusReply(RecordsPageText({}));
            SendReply(res, form == Form::Feed ? kEmptyFeed : kEmptyStatus);
            return;
        }
        SendPage(res, form, RecordsPageText(store.ListingNewer(filter, maxId, kNewPageLimit)));
    } else {
        SendPage(res, form, "Error");
    }
}

// Entries (5, 120) and (6, 131) give "OK@@5||120@@6||131@@".
std::string SequenceText(const std::vector<ServerStore::SeqEntry>& entries) {
    std::string text = "OK@@";
    for (const auto& e : entries) {
        text += std::to_string(e.seq) + "||" + std::to_string(e.postingId) + "@@";
    }
    return text;
}

}  // namespace

// Empty code, kind, class, content and contact get defaults ("全国" or "0"); other empty fields stay
// empty. A poster id of zero or below is written as 0.
FeedRecord RecordOf(const Posting& p) {
    FeedRecord r;
    r.id = std::to_string(p.id);
    r.code = CleanField(p.code.empty() ? "全国" : p.code);
    r.kind = CleanField(p.kind.empty() ? "0" : p.kind);
    r.cls = CleanField(p.infoClass.empty() ? "0" : p.infoClass);
    r.content = CleanField(p.content.empty() ? "0" : p.content);
    r.contact = CleanField(p.contact.empty() ? "0" : p.contact);
    r.netPhone = CleanField(p.netPhone);
    r.qq = CleanField(p.qq);
    r.extra8 = CleanField(p.userName);
    r.extra9 = CleanField(p.memberClass);
    r.poster = std::to_string(p.poster > 0 ? p.poster : 0);
    r.company = CleanField(p.company);
    r.closed = p.closed ? "1" : "0";
    r.time = CleanField(p.time);
    return r;
}

// A total of 57 gives the header "OK57@@", followed by the serialized records, each followed by
// "@@".
std::string TopPageText(long long total, const std::vector<Posting>& postings) {
    std::string text = "OK" + std::to_string(total) + "@@";
    for (const Posting& p : postings) text += SerializeRecord(RecordOf(p)) + "@@";
    return text;
}

std::string RecordsPageText(const std::vector<Posting>& postings) {
    std::string text = "OK@@";
    for (const Posting& p : postings) text += SerializeRecord(RecordOf(p)) + "@@";
    return text;
}

// Fullwidth commas become ASCII commas first; then pieces are trimmed and empty ones dropped. "济南，
// 青岛,," gives {"济南", "青岛"}, and an empty text gives an empty list.
std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> out;
    std::string normalised = ReplaceAll(std::string(text), "，", ",");
    std::string_view rest = normalised;
    while (true) {
        std::size_t comma = rest.find(',');
        std::string piece = Trim(rest.substr(0, comma));
        if (!piece.empty()) out.push_back(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

void RegisterFeedRoutes(RouteTable& routes, ServerStore& store, int pageSize) {
    // A page size of zero or below falls back to 30.
    if (pageSize <= 0) pageSize = 30;

    // Departure and consolidation listings by region.
    auto byRegion = [&store, pageSize](const HttpRequest& req, HttpResponse& res) {
        ListingFilter filter;
        filter.regions = SplitList(Param(req, "Code"));
        filter.inType = InTypeParam(req);
        filter.infoType = InfoTypeParam(req);
        ServePage(req, res, store, filter, pageSize, Form::Feed);
    };
    // Keyword listings and searches: any keyword in the text, optionally
    // within the regions of Code.
    auto byKeyword = [&store, pageSize](const HttpRequest& req, HttpResponse& res) {
        ListingFilter filter;
        filter.keywords = SplitList(Param(req, "KeyWords"));
        filter.regions = SplitList(Param(req, "Code"));
        filter.inType = InTypeParam(req);
        filter.infoType = InfoTypeParam(req);
        ServePage(req, res, store, filter, pageSize, Form::Feed);
    };
    // One member's postings (own or a friend's).
    auto byMember = [&store, pageSize](const HttpRequest& req, HttpResponse& res) {
        ListingFilter filter;
        filter.poster = MemberFlag(Param(req, "Msg_Flag"));
        // A flag that parses to 0 skips the store and answers an empty page in status form:
        // "OK0@@" for a first page and "OK@@" for any other action.
        if (filter.poster <= 0) {
            SendPage(res, Form::Status, req.ParamBytes("action") == "GetTopDatas" ? "OK0@@" : "OK@@");
            return;
        }
        ServePage(req, res, store, filter, pageSize, Form::Status);
    };
    // A member's favourites.
    auto favourites = [&store, pageSize](const HttpRequest& req, HttpResponse& res) {
        ListingFilter filter;
        filter.favouritesOf = MemberFlag(Param(req, "Msg_Flag"));
        if (filter.favouritesOf <= 0) {
            SendPage(res, Form::Status, req.ParamBytes("action") == "GetTopDatas" ? "OK0@@" : "OK@@");
            return;
        }
        ServePage(req, res, store, filter, pageSize, Form::Status);
    };

    // First pages come from "/vendra/client2/", further pages of the member
    // listings from "/vendra/client/"; both scripts answer every page action.
    for (const char* dir : {"/vendra/client2/", "/vendra/client/"}) {
        // Two directories, three actions and four scripts make 24 registrations that share the
        // four handlers.
        for (const char* action : {"GetTopDatas", "GetCurDatas", "GetNewDatas"}) {
            std::string d(dir);
            routes.AddAction(d + "GetInfo.jsp", action, byRegion);
            routes.AddAction(d + "GetSearchInfo.jsp", action, byKeyword);
            routes.AddAction(d + "GetInfoByID.asp", action, byMember);
            routes.AddAction(d + "GetCollectInfo.asp", action, favourites);
        }
    }

    // Answers only the highest sequence number of deletions, as a status reply.
    routes.Add(endpoints::kDelMaxId, [&store](const HttpRequest&, HttpResponse& res) {
        SendReply(res, StatusReply(std::to_string(store.MaxDeletedSeq())));
    });
    routes.Add(endpoints::kSuccessMaxId, [&store](const HttpRequest&, HttpResponse& res) {
        SendReply(res, StatusReply(std::to_string(store.MaxClosedSeq())));
    });
    routes.Add(endpoints::kNewDelInfoId, [&store](const HttpRequest& req, HttpResponse& res) {
        long long mark = 0;
        // An invalid maxid gets "Error". An empty one counts as 0, so the reply lists up to
        // kSequenceLimit entries from the start of the sequence.
        if (!MarkParam(req, "maxid", mark)) {
            SendReply(res, StatusReply("Error"));
            return;
        }
        SendReply(res, StatusReply(SequenceText(store.DeletedSince(mark, kSequenceLimit))));
    });
    routes.Add(endpoints::kNewSuccessInfoId,
               [&store](const HttpRequest& req, HttpResponse& res) {
                   long long mark = 0;
                   if (!MarkParam(req, "maxid", mark)) {
                       SendReply(res, StatusReply("Error"));
                       return;
                   }
                   SendReply(res,
                             StatusReply(SequenceText(store.ClosedSince(mark, kSequenceLimit))));
               });
}

}  // namespace tarvo
