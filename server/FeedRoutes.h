#pragma once
// Feed pages: the listings by region, keyword and member, favourites, the
// search pages, and the deleted / closed sequences.
#include <string>
#include <string_view>
#include <vector>

#include "core/feed/FeedRecord.h"

namespace tarvo {

class RouteTable;
class ServerStore;
struct Posting;

// The record of a posting as pages carry it. A "@" or "|" inside a field
// would cut the record on the client, so such characters are sent as their
// full-width forms; an empty code, contact or poster goes out as a value the
// client's strict reading accepts.
FeedRecord RecordOf(const Posting& posting);

// Page texts. A top page: "OK", the total, "@@", records each closed by
// "@@". New and further pages: "OK@@", then the records.
std::string TopPageText(long long total, const std::vector<Posting>& postings);
std::string RecordsPageText(const std::vector<Posting>& postings);

// Splits a comma-separated list (ASCII or full-width commas), trims blanks
// and drops empty pieces.
std::vector<std::string> SplitList(std::string_view text);

// Records a new page carries at most.
inline constexpr long long kNewPageLimit = 200;
// Sequence entries a synchronisation reply carries at most (the oldest ones
// above the mark, so that the next request continues where it stopped).
inline constexpr long long kSequenceLimit = 2000;

// `pageSize`: records of a first or further page.
void RegisterFeedRoutes(RouteTable& routes, ServerStore& store, int pageSize);

}  // namespace tarvo
