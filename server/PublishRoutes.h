#pragma once
// Publishing: "Client_AddInfo", the new posting's id and the service's
// normalised text.
#include <string>
#include <string_view>

namespace tarvo {

class RouteTable;
class ServerStore;

// The service's version of a posting text: control characters and runs of
// white space (the ideographic space included) become one blank, blanks at
// both ends are dropped, and "@" and "|" become their full-width forms so
// that the text can never cut a feed record. Applying it twice changes
// nothing.
std::string NormalizePostingText(std::string_view utf8);

// Longest posting text accepted, in GBK bytes, when the member has no
// limit of their own.
inline constexpr long long kDefaultMaxContentBytes = 1000;

void RegisterPublishRoutes(RouteTable& routes, ServerStore& store);

}  // namespace tarvo
