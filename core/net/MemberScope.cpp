#include "core/net/MemberScope.h"

#include <cctype>

#include "core/net/Endpoints.h"

namespace tarvo {

namespace {

std::string_view ScriptOf(std::string_view path) {
    return path.substr(0, path.find('?'));
}

// The first "action=" value of the query ("" when none).
std::string_view ActionOf(std::string_view path) {
    const std::size_t q = path.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = path.substr(q + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (pair.substr(0, 7) == "action=") return pair.substr(7);
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

MemberScopedRoute Row(const char* endpoint, SessionOwner owner, const char* key) {
    return {std::string(ScriptOf(endpoint)), std::string(ActionOf(endpoint)), owner, key};
}

// A whole script, every action: the member listings answer their page
// actions under both directories, whichever the client happens to use.
MemberScopedRoute Script(std::string script, SessionOwner owner, const char* key) {
    return {std::move(script), "", owner, key};
}

std::vector<MemberScopedRoute> BuildTable() {
    using namespace endpoints;
    using O = SessionOwner;
    return {
        // Presence.
        Row(kAddOnLineSign, O::kMember, "userid"),
        Row(kSetOffLineSign, O::kMember, "userid"),
        Row(kGetOnLineSign, O::kAnyMember, ""),
        // Password change.
        Row(kModifyPassword, O::kMember, "thisid"),
        // Publishing, closing and deleting one's own postings.
        Row(kAddInfo, O::kMember, "Msg_Flag"),
        Row(kGetInfoId, O::kMember, "Msg_Flag"),
        Row(kSetSuccessInfo, O::kMember, "Msg_Flag"),
        Row(kSetDelInfo, O::kMember, "Msg_Flag"),
        // A member's postings (own or a friend's): any member may list them.
        Script("/vendra/client2/GetInfoByID.asp", O::kAnyMember, ""),
        Script("/vendra/client/GetInfoByID.asp", O::kAnyMember, ""),
        // Favourites: listing, collecting and uncollecting, keyed "B<id>E".
        Script("/vendra/client2/GetCollectInfo.asp", O::kMember, "Msg_Flag"),
        Script("/vendra/client/GetCollectInfo.asp", O::kMember, "Msg_Flag"),
        // Friends. A deletion names the friend record, not the member.
        Row(kGetFriends, O::kMember, "UserID"),
        Row(kAddFriend, O::kMember, "UserID"),
        Row(kDelFriend, O::kFriendRecord, "UserID"),
        // Chat. The message fetch belongs to its recipient (recvid), not to
        // the partner named in userid.
        Row(kSendMsgInfo, O::kMember, "SendUserID"),
        Row(kGetMsgInfo, O::kMember, "recvid"),
        Row(kAutoGetSendInfo, O::kMember, "userid"),
    };
}

}  // namespace

const std::vector<MemberScopedRoute>& MemberScopedRoutes() {
    static const std::vector<MemberScopedRoute> table = BuildTable();
    return table;
}

const MemberScopedRoute* FindMemberScoped(std::string_view path) {
    return FindMemberScoped(ScriptOf(path), ActionOf(path));
}

const MemberScopedRoute* FindMemberScoped(std::string_view script, std::string_view action) {
    for (const MemberScopedRoute& row : MemberScopedRoutes()) {
        if (!SameIgnoringCase(script, row.script)) continue;
        if (row.action.empty() || row.action == action) return &row;
    }
    return nullptr;
}

bool IsSessionToken(std::string_view token) {
    if (token.size() < 32 || token.size() > 128) return false;
    for (char c : token) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string WithSession(const std::string& path, const std::string& token) {
    if (!IsSessionToken(token) || !FindMemberScoped(path)) return path;
    return path + (path.find('?') == std::string::npos ? "?" : "&") + kSessionKey + "=" + token;
}

std::optional<long long> OwnerMemberId(std::string_view value) {
    if (value.size() >= 2 && value.front() == 'B' && value.back() == 'E') value = value.substr(1, value.size() - 2);
    if (value.empty() || value.size() > 18) return std::nullopt;
    long long id = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        id = id * 10 + (c - '0');
    }
    if (id <= 0) return std::nullopt;
    return id;
}

}  // namespace tarvo
