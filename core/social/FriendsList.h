#pragma once
// The member's friends as the service keeps them: one row per friend record,
// loaded once after login and changed only by adding and deleting. A friend
// is always found by the record id the service gave the row (or by the
// friend's member id), never by the name shown: many carriers share a
// company name ("个体车主"), and acting on the first name that matches would
// delete or list the wrong friend.
#include <optional>
#include <string>
#include <vector>

namespace tarvo {

struct FriendRow {
    std::string recordId;  // column 0: the friend record, assigned by the service
    std::string name;      // column 1: the friend's company name, shown in the tree
    std::string qq;        // column 2
    std::string netPhone;  // column 3
    std::string memberId;  // column 4: the friend's member id

    bool operator==(const FriendRow&) const = default;
};

class FriendsList {
public:
    const std::vector<FriendRow>& Rows() const { return rows_; }
    bool Empty() const { return rows_.empty(); }
    void Replace(std::vector<FriendRow> rows) { rows_ = std::move(rows); }
    void Clear() { rows_.clear(); }

    // Appends at the end. A row whose record id is already listed is not
    // added twice (a second add of the same friend while the first was on
    // its way comes back with the same record); false then.
    bool Append(FriendRow row);
    // Removes the row of that record; false when there is none.
    bool RemoveRecord(const std::string& recordId);

    std::optional<FriendRow> FindRecord(const std::string& recordId) const;
    // Some row's member id (column 4) is exactly `memberId`.
    bool HasMember(const std::string& memberId) const;

private:
    std::vector<FriendRow> rows_;
};

// The friends-list reply, decoded to UTF-8: records separated by "@@" after
// the first "@@", each five fields separated by "||" in the column order,
// the fifth running to the end of the record. A reply without "@@" gives
// no rows. A record with fewer than five fields, or without a record id, is
// skipped: it could be neither deleted nor told apart.
std::vector<FriendRow> ParseFriendsReply(const std::string& text);

}  // namespace tarvo
