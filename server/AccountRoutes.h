#pragma once
// Host probes, login, the post-login notice and the advertisement sign.
#include <string>

namespace tarvo {

class PasswordGate;
class RouteTable;
class ServerStore;
struct Member;

// The delimiter between the fields of the login member record.
inline constexpr const char* kMemberFieldDelimiter = "@@@@@";
inline constexpr int kMemberRecordFields = 43;

// The login reply of a member: a lead-in, then the 43 fields each preceded
// by "@@@@@", closed by a last "@@@@@". `postingsToday` fills field 24.
std::string MemberRecord(const Member& member, long long postingsToday);

// Both password checks (the login and the post-login notice) run through
// `passwords`. `advSign` is the plain reply of "/client/getadvsign.php".
void RegisterAccountRoutes(RouteTable& routes, ServerStore& store, PasswordGate& passwords,
                           const std::string& advSign);

}  // namespace tarvo
