#pragma once
// Host probes, login, the post-login notice and the advertisement sign.
#include <string>

namespace tarvo {

class PasswordGate;
class RouteTable;
class ServerStore;
class Sessions;
struct Member;

// The delimiter between the fields of the login member record.
inline constexpr const char* kMemberFieldDelimiter = "@@@@@";
inline constexpr int kMemberRecordFields = 43;

// The login reply of a member: a lead-in, then the 43 fields each preceded
// by "@@@@@", closed by a last "@@@@@". `postingsToday` fills field 24.
std::string MemberRecord(const Member& member, long long postingsToday);

// Both password checks (the login and the post-login notice) run through
// `passwords`. A successful login opens a session in `sessions` and sends
// its token after the 43 fields, closed by one more "@@@@@" (a client
// that reads only the 43 fields never sees it). `advSign` is the plain
// reply of "/client/getadvsign.php".
void RegisterAccountRoutes(RouteTable& routes, ServerStore& store, PasswordGate& passwords, Sessions& sessions,
                           const std::string& advSign);

}  // namespace tarvo
