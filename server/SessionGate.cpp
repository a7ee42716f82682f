/*
 * Decides whether a request may reach its route. Open mode passes everything. In strict mode, a
 * path and action with no entry in the member-scope table also pass. A scoped request needs a live
 * session, and that session's member must equal the owner the table entry names: any member, the
 * member id carried under the entry's key, or the keeper of the friend record that key names.
 */
#include "server/SessionGate.h"

#include "core/net/MemberScope.h"
#include "server/RouteTable.h"
#include "server/ServerStore.h"
#include "server/Sessions.h"

namespace tarvo {

SessionGate::SessionGate(AuthMode mode, Sessions& sessions, ServerStore& store)
    : mode_(mode), sessions_(sessions), store_(store) {}

bool SessionGate::Allows(const HttpRequest& request) const {
    if (mode_ == AuthMode::kOpen) return true;
    // The same path and action the route table dispatches on.
    const MemberScopedRoute* route = FindMemberScoped(request.path, request.ParamBytes("action"));
    // Routes that are not member-scoped need no session at all.
    if (!route) return true;
    const std::optional<long long> member = sessions_.MemberOf(request.ParamBytes(kSessionKey));
    if (!member) return false;
    switch (route->owner) {
    case SessionOwner::kAnyMember:
        return true;
    case SessionOwner::kMember:
        // Both sides are optionals, so a missing or unparsable owner id never equals the session's
        // member and the request is refused.
        return OwnerMemberId(request.ParamBytes(route->key)) == member;
    case SessionOwner::kFriendRecord: {
        const std::optional<long long> record = OwnerMemberId(request.ParamBytes(route->key));
        // An unknown record gives no owner, which never matches the member.
        return record && store_.FriendRecordOwner(*record) == member;
    }
    }
    // Any owner value not handled above is refused.
    return false;
}

HttpResponse SessionGate::Refusal() {
    HttpResponse res = StatusResponse("Error");
    res.status = 403;
    return res;
}

}  // namespace tarvo
