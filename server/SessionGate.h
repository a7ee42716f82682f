#pragma once
// The check in front of every member-scoped route: under `--auth strict`
// (the default) such a request must carry the session of the member who owns
// what it reads or changes, the owner being named by the one table of
// core/net/MemberScope.h (for most requests the member id they carry; for a
// chat fetch the recipient; for a friend deletion the keeper of the friend
// record; for an online-status check or another member's postings any
// member). `--auth open` lets the documents' bare forms through, for a
// client that knows nothing of sessions.
#include <string>

#include "server/HttpMessage.h"

namespace tarvo {

class ServerStore;
class Sessions;

enum class AuthMode { kStrict, kOpen };

class SessionGate {
public:
    SessionGate(AuthMode mode, Sessions& sessions, ServerStore& store);

    // True when the request may go on to its route.
    bool Allows(const HttpRequest& request) const;

    // The answer to a refused request: the status word "Error" (403).
    static HttpResponse Refusal();

private:
    AuthMode mode_;
    Sessions& sessions_;
    ServerStore& store_;
};

}  // namespace tarvo
