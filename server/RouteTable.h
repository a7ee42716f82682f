#pragma once
// The route table of tarvo-server and the helpers every route family uses to
// read a request and write its reply.
//
// One process answers every host role (service, data, web site, home site);
// requests are told apart by path alone, compared without regard to letter
// case as the original service's scripts were. A script such as
// "/vendra/client/SetInfo.asp" serves several families, told apart by its
// "action" value, so families register (endpoint, handler) pairs:
//
//     routes.Add(endpoints::kSetCollect, [&store](const HttpRequest& req, HttpResponse& res) {...});
//
// The endpoint strings are those of core/net/Endpoints.h: the part before "?"
// is the script, the literal "action=" value (when there is one) the action.
// Most handlers answer at once on the I/O thread that read the request (the
// store answers them in microseconds); a handler with slow work (password
// hashing) registers with AddAsync and answers through its Reply when done.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "server/HttpMessage.h"

namespace tarvo {

// ---- Reply forms --------------------------------------------------------------
// Plain reply: the GBK bytes of the text.
std::string PlainReply(std::string_view utf8);
// Status reply: Base64 of the GBK bytes.
std::string StatusReply(std::string_view utf8);
// Feed reply: the GBK bytes URL-encoded, every "%" written as "@", then
// Base64 — the inverse of the client's feed decoding.
std::string FeedReply(std::string_view utf8);
// Puts reply bytes into the response (status 200, text/html, GBK charset).
void SendReply(HttpResponse& res, std::string bytes);
// A status word as the whole answer.
void SendStatus(HttpResponse& res, std::string_view utf8);
// A UTF-8 page sent as GBK with its charset.
void HtmlReply(HttpResponse& res, const std::string& utf8Html);
HttpResponse StatusResponse(std::string_view utf8);
// A field of a list reply ("@@" between records, "||" between fields) made
// unable to break the list: an "@" or "|" that touches another of its kind
// or the edge of the field becomes its full-width form. A lone "@" (an
// address) stays. The last field of a record runs to the record's end, so a
// "|" cannot break it and is kept there.
std::string ListField(std::string_view utf8, bool lastField = false);

// ---- Query access ---------------------------------------------------------------
// A query value as UTF-8. Query values arrive URL-encoded GBK; the HTTP
// front has already turned "%XX" into bytes, so this is the GBK-to-UTF-8
// step. Keys are case-sensitive. A missing key gives "".
std::string Param(const HttpRequest& req, const char* key);
bool HasParam(const HttpRequest& req, const char* key);
// A decimal query value; missing or malformed gives `fallback`.
long long IntParam(const HttpRequest& req, const char* key, long long fallback = 0);

// ---- Routes ---------------------------------------------------------------------
using RouteHandler = std::function<void(const HttpRequest&, HttpResponse&)>;
using AsyncRouteHandler = std::function<void(const HttpRequest&, Reply)>;

class RouteTable {
public:
    // Registers `handler` for the script and action of `endpoint` (a path of
    // core/net/Endpoints.h, placeholders allowed). An endpoint without an
    // action is the script's handler for requests whose action has no handler
    // of its own (web pages register so). A later registration of the same
    // pair replaces the earlier.
    void Add(std::string_view endpoint, RouteHandler handler);
    void AddAsync(std::string_view endpoint, AsyncRouteHandler handler);
    // Registers `handler` for an explicit script path and action ("" = any).
    void AddAction(const std::string& script, const std::string& action, RouteHandler handler);
    void AddAsyncAction(const std::string& script, const std::string& action, AsyncRouteHandler handler);
    bool Has(const std::string& script, const std::string& action) const;

    // Finds and runs the handler; `reply` gets the answer, at once or later.
    // A path nobody serves answers 404; a known script asked for an action
    // it does not have answers the status reply "Error"; a handler that
    // throws answers "Error" too, and the service goes on.
    void Dispatch(const HttpRequest& req, Reply reply) const;
    // Dispatch for callers that wait: returns the answer (for a slow route,
    // once it is there). False when no route serves the path.
    bool Dispatch(const HttpRequest& req, HttpResponse& res) const;

    // The script path and action of an endpoint string.
    static std::string ScriptOf(std::string_view endpoint);
    static std::string ActionOf(std::string_view endpoint);

private:
    struct Route {
        RouteHandler now;
        AsyncRouteHandler later;
    };
    const Route* Find(const HttpRequest& req, bool& knownScript) const;

    // script (lower case) -> action -> handler
    std::map<std::string, std::map<std::string, Route>, std::less<>> routes_;
};

}  // namespace tarvo
