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
#include <string>
#include <string_view>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tarvo {

class ServerStore;

// Text made safe to place in HTML text or a quoted attribute.
std::string HtmlEscape(std::string_view utf8);
// A whole page around `bodyHtml`, with the site's header and footer.
std::string HtmlPage(std::string_view title, std::string_view bodyHtml);
// Sends a UTF-8 page as GBK with its charset.
void HtmlReply(httplib::Response& res, const std::string& utf8Html);
// The route of an endpoint: its path before any "?".
std::string ScriptRoute(std::string_view endpoint);
// A query value as UTF-8 (query bytes are GBK on this service).
std::string QueryText(const httplib::Request& req, const char* key);

void RegisterWebPages(httplib::Server& server, ServerStore& store);

}  // namespace tarvo
