#pragma once
// Member-to-member scripts of the service host: favourites signs
// ("GetCollectInfo.asp"), the friends list ("GetFrindInfo.asp"), and closing
// and deleting one's own postings ("SetInfo.asp").
#include <string>
#include <string_view>

namespace tarvo {

class RouteTable;
class ServerStore;

void RegisterSocialRoutes(RouteTable& routes, ServerStore& store);

// The member id of a favourites key "B<id>E"; 0 when the key is malformed.
long long MemberOfFlag(std::string_view flag);

}  // namespace tarvo
