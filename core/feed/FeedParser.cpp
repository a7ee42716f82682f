/*
 * Turns the service's feed pages into FeedRecord values, and records into grid rows and display
 * strings. Each page parser finds the first "@@" and cuts the pieces between markers with
 * CutRecords. SplitInto breaks every piece into fields at "||", and each record is then kept or
 * dropped by a validation regime: lenient for top pages, strict for new and further pages. Both
 * regimes fill a missing time from LocalTimeText. MakeRow and RecordFromRow convert between a
 * record and its row, where the kind is kept as text and mapped back through the class.
 */
#include "core/feed/FeedParser.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "core/net/Codecs.h"

namespace tarvo {

namespace {

// Markers match only as whole two-byte sequences, so a lone "@" or "|" inside a field never cuts
// it.
constexpr std::string_view kRecordMark = "@@";
constexpr std::string_view kFieldMark = "||";

std::string* FieldAt(FeedRecord& r, int i) {
    // Field order of a page record: index 0 is the id and index 13 the time; the index lists in
    // the validation regimes refer to positions in this table.
    static constexpr std::string FeedRecord::*kFields[kFeedRecordFields] = {
        &FeedRecord::id,      &FeedRecord::code,    &FeedRecord::kind,     &FeedRecord::cls,
        &FeedRecord::content, &FeedRecord::contact, &FeedRecord::netPhone, &FeedRecord::qq,
        &FeedRecord::extra8,  &FeedRecord::extra9,  &FeedRecord::poster,   &FeedRecord::company,
        &FeedRecord::closed,  &FeedRecord::time};
    return &(r.*kFields[i]);
}

// The fields of `record` into `r`, whose fields are all empty.
void SplitInto(std::string_view record, FeedRecord& r) {
    std::size_t pos = 0;
    // Only the first kFeedRecordFields - 1 separators are honoured; for example "a||b" fills id
    // "a" and code "b" and returns with every later field empty.
    for (int i = 0; i < kFeedRecordFields - 1; ++i) {
        std::size_t end = record.find(kFieldMark, pos);
        if (end == std::string_view::npos) {
            // Fewer separators than fields: this one runs to the end, the
            // rest stay empty.
            FieldAt(r, i)->assign(record.substr(pos));
            return;
        }
        FieldAt(r, i)->assign(record.substr(pos, end - pos));
        pos = end + kFieldMark.size();
    }
    // The time takes everything after the last honoured separator, so any further "||" stays
    // inside it.
    r.time.assign(record.substr(pos));
}

// Records are the pieces between one "@@" and the next, starting at the
// marker at `first`; a trailing piece without a closing "@@" is not a record.
std::vector<std::string_view> CutRecords(std::string_view text, std::size_t first) {
    std::vector<std::string_view> records;
    std::size_t mark = first;
    // Each closing marker doubles as the opening marker of the next record. For "x@@A@@B@@C" with
    // first at 1, the pieces are "A" and "B". "C" has no closing marker and is dropped, and "@@@@"
    // yields one empty piece.
    while (true) {
        std::size_t start = mark + kRecordMark.size();
        if (start >= text.size()) break;
        std::size_t next = text.find(kRecordMark, start);
        if (next == std::string_view::npos) break;
        records.push_back(text.substr(start, next - start));
        mark = next;
    }
    return records;
}

// Room for the records of a page, so that a long page is not moved record by
// record as it grows. Real records are longer than 32 bytes; a page of empty
// or tiny pieces, which mostly yield nothing, does not get room for each.
std::size_t ReserveFor(const std::vector<std::string_view>& pieces, std::string_view text) {
    // Example: 10 pieces in a 100-byte page reserve min(10, 100/32 + 1) = 4 slots.
    return std::min(pieces.size(), text.size() / 32 + 1);
}

// A shifted record (one whose cut went wrong) shows itself by a marker
// character in its id.
bool IdUsable(const std::string& id) {
    return !id.empty() && id.find_first_of("@|") == std::string::npos;
}

void FillTime(FeedRecord& r, const LocalNow& now) {
    if (r.time.empty()) r.time = LocalTimeText(now);
}

bool ApplyLenient(FeedRecord& r, const LocalNow& now) {
    if (!IdUsable(r.id)) return false;
    // Blank code, kind, class, content, contact, poster and closed fields become "0" instead of
    // rejecting the record, so only an unusable id drops it.
    for (int i : {1, 2, 3, 4, 5, 10, 12}) {
        std::string* f = FieldAt(r, i);
        if (f->empty()) *f = "0";
    }
    FillTime(r, now);
    return true;
}

bool ApplyStrict(FeedRecord& r, const LocalNow& now) {
    if (!IdUsable(r.id)) return false;
    // Code, kind, content, contact, poster and closed must all be present. Only the class may be
    // blank, and it then defaults to "0", which KindText reads as the land class.
    for (int i : {1, 2, 4, 5, 10, 12})
        if (FieldAt(r, i)->empty()) return false;
    if (r.cls.empty()) r.cls = "0";
    FillTime(r, now);
    return true;
}

// Text before the first "@@" is ignored. A page with a marker but no passing records gives an
// empty vector, not nullopt, so an empty page stays distinct from an unusable one.
std::optional<std::vector<FeedRecord>> ParseStrictPage(std::string_view text, long ownMemberId,
                                                       const LocalNow& now) {
    std::size_t first = text.find(kRecordMark);
    if (first == std::string_view::npos) return std::nullopt;
    const std::vector<std::string_view> pieces = CutRecords(text, first);
    std::vector<FeedRecord> out;
    out.reserve(ReserveFor(pieces, text));
    // Each record is split in place at the end of the list and taken back
    // when it does not pass.
    for (std::string_view piece : pieces) {
        FeedRecord& r = out.emplace_back();
        SplitInto(piece, r);
        // The own-posting filter applies only when ownMemberId is not 0; r is not touched after
        // pop_back.
        if (!ApplyStrict(r, now) || (ownMemberId != 0 && ToInt(r.poster) == ownMemberId)) out.pop_back();
    }
    return out;
}

// Offset just past the first `n` UTF-8 characters of `text`.
std::size_t SkipCharacters(std::string_view text, int n) {
    // Each step passes one lead byte, then any continuation bytes (10xxxxxx); a text shorter than
    // n characters gives its full size.
    std::size_t i = 0;
    for (int k = 0; k < n && i < text.size(); ++k) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

bool IsLand(const std::string& cls) { return cls == "陆运" || cls == "0"; }
bool IsConsolidation(const std::string& cls) { return cls == "拼箱" || cls == "1"; }

}  // namespace

FeedRecord SplitRecord(std::string_view record) {
    FeedRecord r;
    SplitInto(record, r);
    return r;
}

TopPage ParseTopPage(std::string_view text, LocalNow now) {
    TopPage page;
    // The two lead-in characters are counted as UTF-8 characters, not bytes, and no marker is
    // searched for inside them. Example: "ab123@@r@@" reads total 123 and the piece "r".
    std::size_t lead = SkipCharacters(text, 2);
    std::size_t first = text.find(kRecordMark, lead);
    if (first == std::string_view::npos) return page;
    long long total = ToInt(text.substr(lead, first - lead));
    // A total of 0 or below returns total 0 with no records, even when records follow.
    if (total <= 0) return page;
    // Clamped so that a total read as long long cannot overflow a narrower long.
    page.total = total > LONG_MAX ? LONG_MAX : static_cast<long>(total);
    const std::vector<std::string_view> pieces = CutRecords(text, first);
    page.records.reserve(ReserveFor(pieces, text));
    for (std::string_view piece : pieces) {
        FeedRecord& r = page.records.emplace_back();
        SplitInto(piece, r);
        if (!ApplyLenient(r, now)) page.records.pop_back();
    }
    return page;
}

std::optional<std::vector<FeedRecord>> ParseNewPage(std::string_view text, long ownMemberId,
                                                    LocalNow now) {
    return ParseStrictPage(text, ownMemberId, now);
}

std::optional<std::vector<FeedRecord>> ParseFurtherPage(std::string_view text, LocalNow now) {
    return ParseStrictPage(text, 0, now);
}

// Land class: kinds "0" and "1" have their own texts, and any other kind is shown generically.
// Consolidation class: only "0" differs from the rest.
std::string KindText(const std::string& kind, const std::string& cls) {
    if (IsLand(cls)) {
        if (kind == "0") return "货源";
        if (kind == "1") return "车源";
        return "信息";
    }
    if (IsConsolidation(cls)) return kind == "0" ? "货源" : "散货";
    return kind;
}

// Needs year through minute; seconds are optional and never shown. Example: "2015-8-5 9:5:7" reads
// 2015, 8, 5, 9, 5, 7 and gives "8-5 9:05".
std::string ShortTime(const std::string& time) {
    // Reads "%d-%d-%d %d:%d:%d" the way scanf would (blanks before each
    // number, an optional sign), but without scanf's undefined behaviour on
    // numbers too large for an int.
    int values[6] = {};
    const char separators[] = {'-', '-', ' ', ':', ':'};
    std::size_t i = 0;
    int n = 0;
    for (; n < 6; ++n) {
        if (n > 0) {
            char sep = separators[n - 1];
            // The blank between date and time is not a literal: the whitespace skip below stands
            // in for it, as in scanf.
            if (sep != ' ') {
                if (i >= time.size() || time[i] != sep) break;
                ++i;
            }
        }
        while (i < time.size() && std::isspace(static_cast<unsigned char>(time[i]))) ++i;
        bool neg = false;
        if (i < time.size() && (time[i] == '-' || time[i] == '+')) neg = time[i++] == '-';
        if (i >= time.size() || !std::isdigit(static_cast<unsigned char>(time[i]))) break;
        long long v = 0;
        for (; i < time.size() && std::isdigit(static_cast<unsigned char>(time[i])); ++i)
            if (v < 100000000) v = v * 10 + (time[i] - '0');
        values[n] = static_cast<int>(neg ? -v : v);
    }
    // n counts the numbers read before the first mismatch; fewer than five means there is no
    // hour:minute, so the text is kept.
    if (n < 5) return time;
    int month = values[1], day = values[2], hour = values[3], minute = values[4];
    char buf[64];
    // Only the minute is zero-padded, and only below 10; month, day and hour print as read.
    std::snprintf(buf, sizeof buf, minute > 9 ? "%d-%d %d:%d" : "%d-%d %d:0%d", month, day, hour,
                  minute);
    return buf;
}

std::string LocalTimeText(LocalNow now) {
    std::tm tm{};
    if (now) {
        tm = *now;
    } else {
        std::time_t t = std::time(nullptr);
        localtime_r(&t, &tm);
    }
    char buf[96];
    // Minutes and seconds get two digits while the date and hour do not, a form ShortTime reads
    // back.
    std::snprintf(buf, sizeof buf, "%d-%d-%d %d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string DisplayText(const std::string& id, const std::string& content,
                        const std::string& contact, const std::string& time,
                        const std::string& closed, bool contactsShown,
                        std::string_view deletedList) {
    std::string text;
    // A deleted posting shows only the notice; its closed mark, content and contact are all
    // dropped.
    if (IsListed(deletedList, id)) {
        text += kMarkNotice;
        text += "该条信息已被删除!";
        text += kMarkEnd;
        return text;
    }
    if (closed == "1") {
        text += kMarkNotice;
        text += "【已成交】";
        text += kMarkEnd;
    }
    text += content;
    text += ' ';
    text += kMarkContact;
    // With contacts hidden, a fixed prompt replaces the contact, so the real contact never enters
    // the display text.
    text += contactsShown ? contact : std::string("双击查看电话");
    text += kMarkEnd;
    text += ' ';
    text += kMarkTime;
    text += '[';
    text += ShortTime(time);
    text += ']';
    text += kMarkEnd;
    return text;
}

std::string DisplayText(const FeedRecord& r, bool contactsShown, std::string_view deletedList) {
    return DisplayText(r.id, r.content, r.contact, r.time, r.closed, contactsShown, deletedList);
}

std::string DisplayTextFromRow(const FeedRow& row, bool contactsShown,
                               std::string_view deletedList) {
    return DisplayText(row[kColId], row[kColContent], row[kColContact], row[kColTime],
                       row[kColClosed], contactsShown, deletedList);
}

FeedRow MakeRow(const FeedRecord& r, bool contactsShown, std::string_view deletedList) {
    FeedRow row;
    row[kColId] = r.id;
    row[kColCode] = r.code;
    row[kColKindText] = KindText(r.kind, r.cls);
    row[kColContent] = r.content;
    row[kColContact] = r.contact;
    row[kColPoster] = r.poster;
    row[kColTime] = r.time;
    // Kind icon "2" only for the "货源" text; below, the chat icon is "5" only for a poster other
    // than "0", and the QQ and net-phone icons switch on whether those fields are empty.
    row[kColKindIcon] = row[kColKindText] == "货源" ? "2" : "3";
    row[kColDisplay] = DisplayText(r, contactsShown, deletedList);
    row[kColNetPhone] = r.netPhone;
    row[kColChatIcon] = (!r.poster.empty() && r.poster != "0") ? "5" : "8";
    row[kColQqIcon] = r.qq.empty() ? "7" : "6";
    row[kColNetPhoneIcon] = r.netPhone.empty() ? "1" : "0";
    row[kColClosed] = r.closed;
    row[kColQq] = r.qq;
    row[kColCompany] = r.company;
    row[kColExtra8] = r.extra8;
    row[kColExtra9] = r.extra9;
    row[kColClass] = r.cls;
    return row;
}

FeedRecord RecordFromRow(const FeedRow& row) {
    FeedRecord r;
    r.id = row[kColId];
    r.code = row[kColCode];
    r.cls = row[kColClass];
    const std::string& kindText = row[kColKindText];
    // Reverses KindText. On the land class, any text other than "货源" or "车源" becomes "2", so a
    // kind such as "5" comes back as "2", though the kind text itself still round-trips.
    if (IsLand(r.cls))
        r.kind = kindText == "货源" ? "0" : kindText == "车源" ? "1" : "2";
    else if (IsConsolidation(r.cls))
        r.kind = kindText == "货源" ? "0" : "1";
    else
        r.kind = kindText;
    r.content = row[kColContent];
    r.contact = row[kColContact];
    r.netPhone = row[kColNetPhone];
    r.qq = row[kColQq];
    r.extra8 = row[kColExtra8];
    r.extra9 = row[kColExtra9];
    r.poster = row[kColPoster];
    r.company = row[kColCompany];
    r.closed = row[kColClosed];
    r.time = row[kColTime];
    return r;
}

}  // namespace tarvo
