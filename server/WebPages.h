#pragma once
// The web pages of the service: the member pages and tools of the web site
// ("/client/", "/payph/"), the portal pages of the home site ("/", "/uindex.php",
// "/users/", "/help/help.asp", ...) and the member pages of the service host
// ("/vendra/manager/"). One server answers every host role, so the pages are
// told apart by path alone.
//
// Pages go out GBK-encoded with a matching charset, like every other reply of
// the service: the client's panes read them through the same byte edge as the
// status replies, and browsers follow the declared charset.
#include <optional>
#include <string>
#include <string_view>

#include "server/HttpMessage.h"

namespace tarvo {

class PasswordGate;
class RouteTable;
class ServerStore;

// Text made safe to place in HTML text or a quoted attribute.
std::string HtmlEscape(std::string_view utf8);
// A whole page around `bodyHtml`, with the site's header and footer.
std::string HtmlPage(std::string_view title, std::string_view bodyHtml);
// The route of an endpoint: its path before any "?".
std::string ScriptRoute(std::string_view endpoint);
// A query value as UTF-8 (query bytes are GBK on this service).
std::string QueryText(const HttpRequest& req, const char* key);

// A redirect target ("myweb" of the sign-in hand-over) as a path of this
// site: every control character removed first (browsers drop tabs and line
// breaks from an address, so "/\t/evil.example" would be read as
// "//evil.example"), then only a path beginning with one "/" that is not
// followed by "/" or "\" is kept; a backslash anywhere is refused (browsers
// read it as "/"). Bytes above 0x7F and blanks are percent-encoded. Nothing
// for anything else.
std::optional<std::string> SameSitePath(std::string_view target);

// The sign-in hand-over ("/user/user_ch.asp") checks a password: through
// `passwords`, like every other password check.
void RegisterWebPages(RouteTable& routes, ServerStore& store, PasswordGate& passwords);

}  // namespace tarvo
