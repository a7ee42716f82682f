#pragma once
// Member-to-member scripts of the service host: favourites signs
// ("GetCollectInfo.asp"), the friends list ("GetFrindInfo.asp"), closing and
// deleting one's own postings ("SetInfo.asp"), and, through the modules they
// pull in, chat and online signs, registration and password change, and the
// software update.
#include <string>
#include <string_view>

namespace tarvo {

class RouteTable;
class ServerStore;

// Settings of these modules that a deployment may change.
struct SocialOptions {
    // Version the service offers to clients. The client's own version means
    // "no update".
    std::string clientVersion = "1.42.0.1";
    // The new program file served to clients that update; empty = none.
    std::string clientProgram;
    // When set, new registrations wait for an administrator ("RegNoGo");
    // otherwise they are approved at once ("RegSuccess").
    bool reviewMembers = false;
    // A member counts as online this long after the last online sign.
    int onlineSeconds = 150;
};

// Command-line flags of these modules, each taking one value:
//   --client-version X      version offered to clients (default 1.42.0.1)
//   --client-program FILE   program file served to updating clients
bool IsSocialFlag(std::string_view flag);
// Applies one flag; false with `message` filled when the value is unusable.
bool ApplySocialFlag(std::string_view flag, const std::string& value, SocialOptions& options,
                     std::string& message);
// Lines for the server's usage text.
std::string SocialUsage();

void RegisterSocialRoutes(RouteTable& routes, ServerStore& store);
void RegisterSocialRoutes(RouteTable& routes, ServerStore& store, const SocialOptions& options);

// --- helpers shared by the list replies of these modules ---------------------

// A field of a list reply ("@@" between records, "||" between fields) made
// unable to break the list: an "@" or "|" that touches another of its kind
// or the edge of the field becomes its full-width form. A lone "@" (an
// address) stays. The last field of a record runs to the record's end, so a
// "|" cannot break it and is kept there.
std::string ListField(std::string_view utf8, bool lastField = false);
// The member id of a favourites key "B<id>E"; 0 when the key is malformed.
long long MemberOfFlag(std::string_view flag);

}  // namespace tarvo
