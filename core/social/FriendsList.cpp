/*
 * Keeps the friend rows in a vector in the order they were added, and parses the friends reply
 * into such rows. Each lookup scans the vector from the front, so it is linear in the number of
 * rows.
 */
#include "core/social/FriendsList.h"

#include <algorithm>
#include <string_view>

namespace tarvo {

bool FriendsList::Append(FriendRow row) {
    // FindRecord treats an empty id as absent, so this check never refuses a row with an empty
    // record id.
    if (FindRecord(row.recordId)) return false;
    rows_.push_back(std::move(row));
    return true;
}

bool FriendsList::RemoveRecord(const std::string& recordId) {
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const FriendRow& r) { return r.recordId == recordId; });
    if (it == rows_.end()) return false;
    rows_.erase(it);
    return true;
}

std::optional<FriendRow> FriendsList::FindRecord(const std::string& recordId) const {
    if (recordId.empty()) return std::nullopt;
    for (const FriendRow& r : rows_) {
        if (r.recordId == recordId) return r;
    }
    return std::nullopt;
}

bool FriendsList::HasMember(const std::string& memberId) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const FriendRow& r) { return r.memberId == memberId; });
}

namespace {

// The fields of one record; the last runs to the end of the record.
std::optional<FriendRow> ParseRecord(std::string_view record) {
    std::string fields[5];
    std::size_t at = 0;
    // Four separators are required; the fifth field keeps any further "||".
    for (int i = 0; i < 4; ++i) {
        const std::size_t bar = record.find("||", at);
        if (bar == std::string_view::npos) return std::nullopt;
        fields[i] = std::string(record.substr(at, bar - at));
        at = bar + 2;
    }
    fields[4] = std::string(record.substr(at));
    if (fields[0].empty()) return std::nullopt;
    return FriendRow{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

}  // namespace

std::vector<FriendRow> ParseFriendsReply(const std::string& text) {
    std::vector<FriendRow> rows;
    std::size_t at = text.find("@@");
    if (at == std::string::npos) return rows;
    at += 2;
    while (at < text.size()) {
        std::size_t end = text.find("@@", at);
        // Unlike the chat replies, a last record without its "@@" is still read; the step below
        // then moves at past the end, which ends the loop.
        if (end == std::string::npos) end = text.size();
        if (auto row = ParseRecord(std::string_view(text).substr(at, end - at))) rows.push_back(std::move(*row));
        at = end + 2;
    }
    return rows;
}

}  // namespace tarvo
