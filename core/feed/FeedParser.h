#pragma once
// Cutting feed pages into records, the two validation regimes, and building
// the grid row and display text of a record. Pages are parsed as UTF-8
// (FeedReplyText / StatusReplyText first), so a GBK trail byte that happens
// to be "@" or "|" can never split a record.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/feed/FeedRecord.h"

namespace tarvo {

struct TopPage {
    long total = 0;  // postings the listing holds on the service, never negative
    std::vector<FeedRecord> records;
};

// Every parser fills an empty time with the local time; `now` replaces the
// clock (tests), nullopt reads the system's local time.
using LocalNow = std::optional<std::tm>;

// Two lead-in characters, the total, "@@", then records each closed by "@@".
// Lenient regime: empty fields 1-5, 10 and 12 become "0". A total of 0 gives
// no records, whatever follows.
TopPage ParseTopPage(std::string_view text, LocalNow now = std::nullopt);

// Any text up to the first "@@", then records. nullopt: no "@@" at all, the
// page is unusable. Strict regime; records posted by ownMemberId (when it is
// not 0) are left out.
std::optional<std::vector<FeedRecord>> ParseNewPage(std::string_view text, long ownMemberId,
                                                    LocalNow now = std::nullopt);

// Same shape as a new page, strict regime, no own-posting rule.
std::optional<std::vector<FeedRecord>> ParseFurtherPage(std::string_view text,
                                                        LocalNow now = std::nullopt);

// The fields of one record (text between two "@@"), split at the first
// thirteen "||"; missing fields are empty. No validation.
FeedRecord SplitRecord(std::string_view record);

// "货源", "车源", "散货", "信息" from kind and class; an unknown class gives the
// kind unchanged.
std::string KindText(const std::string& kind, const std::string& cls);

// "2015-8-5 9:5:7" -> "8-5 9:05". A time that does not read as at least
// year-month-day hour:minute is returned unchanged.
std::string ShortTime(const std::string& time);

// The local time as an empty time field is filled: "2015-8-5 9:05:07".
std::string LocalTimeText(LocalNow now = std::nullopt);

// "content Ψcontact§ δ[short time]§", "Ξ【已成交】§" in front when closed,
// and only "Ξ该条信息已被删除!§" when the id is in the deleted list.
std::string DisplayText(const FeedRecord& record, bool contactsShown,
                        std::string_view deletedList);
// The same, from the parts a grid row keeps (rebuilding rows in view).
std::string DisplayText(const std::string& id, const std::string& content,
                        const std::string& contact, const std::string& time,
                        const std::string& closed, bool contactsShown,
                        std::string_view deletedList);
std::string DisplayTextFromRow(const FeedRow& row, bool contactsShown,
                               std::string_view deletedList);

// The 19 columns of a record.
FeedRow MakeRow(const FeedRecord& record, bool contactsShown, std::string_view deletedList);

// Back from a row to the record. The row keeps the kind text, not the kind,
// so the kind is mapped back through the class ("货源" -> "0", "车源"/"散货"
// -> "1", "信息" -> "2"); with an unknown class the kind text is the kind.
// KindText(RecordFromRow(row)) therefore equals the row's kind text.
FeedRecord RecordFromRow(const FeedRow& row);

}  // namespace tarvo
