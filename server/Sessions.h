#pragma once
// Member sessions. A login opens one and hands its token to the client;
// member-scoped requests carry the token back (core/net/MemberScope.h). The
// token is 256 random bits written as 64 hexadecimal digits; the store keeps
// only its hash, so a copy of the database opens no session. A session ends
// at the member's sign-off or after a day without use.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

class ServerStore;

class Sessions {
public:
    static constexpr long long kIdleSeconds = 24 * 3600;
    // Seconds since the epoch; tests pass their own clock.
    using Clock = std::function<long long()>;

    explicit Sessions(ServerStore& store, Clock clock = {}, long long idleSeconds = kIdleSeconds);

    // A new session of the member: its token, "" when the store fails.
    std::string Open(long long memberId);
    // The member whose session the token is; nothing for a malformed,
    // unknown, ended or expired token.
    std::optional<long long> MemberOf(std::string_view token);
    // Ends the session (a sign-off). Unknown tokens are ignored.
    void End(std::string_view token);

    // The form the store keeps a token in.
    static std::string Hash(std::string_view token);

private:
    long long Now() const;

    ServerStore& store_;
    Clock clock_;
    long long idleSeconds_;
};

}  // namespace tarvo
