#pragma once
// Requests that read or change one member's data, and whose data that is.
//
// The service's documented requests carry nothing but ids, so anyone could
// read or change any member's data by naming another id. A login therefore
// opens a session: the login reply carries a token after the member record,
// and every request of the table below carries it as one more query value,
// "&sid=TOKEN", at the end of the query (before the cache-buster). The
// client's ServiceClient adds it to every path this table names, so a
// feature never handles the token itself; tarvo-server checks it against the
// owner the table names. A service that sends no token gets the documented
// forms unchanged.
//
// The one table serves both sides: the client to know where the token goes,
// the server to know whose token a request needs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// Whose session a request needs.
enum class SessionOwner {
    kMember,        // the member whose id is the value of `key` ("123" or "B123E")
    kFriendRecord,  // the owner of the friend record whose id is the value of `key`
    kAnyMember,     // any member with a valid session (public data, read by members)
};

struct MemberScopedRoute {
    std::string script;  // path without the query, e.g. "/vendra/client/ChatInfo.asp"
    std::string action;  // the "action" value; "" = every action of the script
    SessionOwner owner;
    std::string key;     // query key naming the owner; "" for kAnyMember
};

// The query key of the session token.
inline constexpr const char* kSessionKey = "sid";

// Every member-scoped request of the service, one row each.
const std::vector<MemberScopedRoute>& MemberScopedRoutes();

// The row a request path (query included, placeholders filled or not)
// belongs to; scripts compare without regard to letter case. Null for a
// request that is not member-scoped.
const MemberScopedRoute* FindMemberScoped(std::string_view path);
// The same for a script path and an action already taken apart (decoded).
const MemberScopedRoute* FindMemberScoped(std::string_view script, std::string_view action);

// A token as the service issues it: 32 to 128 characters from [0-9A-Za-z_-],
// so it can go into a query as it is. Anything else from a reply is ignored.
bool IsSessionToken(std::string_view token);

// `path` with "&sid=TOKEN" (or "?sid=TOKEN") appended when it is
// member-scoped and `token` is a session token; otherwise `path` unchanged.
std::string WithSession(const std::string& path, const std::string& token);

// A member id as an owner key carries it: decimal digits, or "B" digits "E"
// (the favourites key). Nothing for anything else or for 0.
std::optional<long long> OwnerMemberId(std::string_view value);

}  // namespace tarvo
