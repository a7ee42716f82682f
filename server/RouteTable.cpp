/*
 * Turns UTF-8 reply text into the GBK-based forms the client reads, reads GBK query values back as
 * UTF-8, and maps each request to a handler by script path and "action" value. Add and AddAsync
 * split an endpoint string into script and action, and Find looks a request up by lower-cased
 * path, then by its exact action, then by the script's "" entry. The callback form of Dispatch
 * turns the lookup result into a 404, an "Error" status or the handler's answer. The blocking form
 * runs the callback form and waits on shared state for the first answer.
 */
#include "server/RouteTable.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"

namespace tarvo {

// ---- Replies ------------------------------------------------------------------

std::string PlainReply(std::string_view utf8) {
    return Utf8ToGbk(utf8);
}

std::string StatusReply(std::string_view utf8) {
    return Base64Encode(Utf8ToGbk(utf8));
}

std::string FeedReply(std::string_view utf8) {
    std::string encoded = UrlEncode(Utf8ToGbk(utf8));
    // URL-encoding leaves every non-ASCII GBK byte as "%XX"; the swap makes it "@XX", so a byte
    // 0xB0 goes out as "@B0" inside the Base64.
    std::replace(encoded.begin(), encoded.end(), '%', '@');
    return Base64Encode(encoded);
}

void SendReply(HttpResponse& res, std::string bytes) {
    res.status = 200;
    res.SetContent(std::move(bytes), "text/html; charset=GBK");
}

void SendStatus(HttpResponse& res, std::string_view utf8) {
    SendReply(res, StatusReply(utf8));
}

void HtmlReply(HttpResponse& res, const std::string& utf8Html) {
    SendReply(res, Utf8ToGbk(utf8Html));
}

HttpResponse StatusResponse(std::string_view utf8) {
    HttpResponse res;
    SendStatus(res, utf8);
    return res;
}

std::string ListField(std::string_view text, bool lastField) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Only the separator characters are checked; in the last field a "|" is passed through
        // untouched.
        if (c == '@' || (c == '|' && !lastField)) {
            // A character counts as touching when it starts or ends the field or has the same
            // character beside it: "a@b" stays, "@b" and "a@" change, and in "a@@b" both "@"
            // change because each has the other as a neighbour.
            bool touches = i == 0 || i + 1 == text.size() || text[i - 1] == c || text[i + 1] == c;
            if (touches) {
                out += c == '@' ? "＠" : "｜";
                continue;
            }
        }
        out += c;
    }
    return out;
}

// ---- Query ----------------------------------------------------------------------

std::string Param(const HttpRequest& req, const char* key) {
    auto it = req.params.find(key);
    if (it == req.params.end()) return {};
    return GbkToUtf8(it->second);
}

bool HasParam(const HttpRequest& req, const char* key) {
    return req.params.find(key) != req.params.end();
}

long long IntParam(const HttpRequest& req, const char* key, long long fallback) {
    auto it = req.params.find(key);
    if (it == req.params.end()) return fallback;
    const std::string& v = it->second;
    std::size_t i = 0;
    // An optional leading sign is skipped, so "-12" and "+7" are read, while "", "-" and "12a"
    // give `fallback` before ToInt is reached.
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    if (i == v.size()) return fallback;
    for (std::size_t j = i; j < v.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(v[j]))) return fallback;
    }
    return ToInt(v);
}

// ---- Routes -----------------------------------------------------------------------

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string RouteTable::ScriptOf(std::string_view endpoint) {
    // Everything before the first "?" is the script; an endpoint without "?" is all script.
    return std::string(endpoint.substr(0, endpoint.find('?')));
}

std::string RouteTable::ActionOf(std::string_view endpoint) {
    std::size_t q = endpoint.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = endpoint.substr(q + 1);
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // Only a pair that starts with exactly "action=" counts, and the first such pair wins:
        // "S.asp?x=1&action=Reg&action=Y" gives "Reg". The value is taken as written, without
        // decoding.
        if (pair.substr(0, 7) == "action=") return std::string(pair.substr(7));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

void RouteTable::Add(std::string_view endpoint, RouteHandler handler) {
    AddAction(ScriptOf(endpoint), ActionOf(endpoint), std::move(handler));
}

void RouteTable::AddAsync(std::string_view endpoint, AsyncRouteHandler handler) {
    AddAsyncAction(ScriptOf(endpoint), ActionOf(endpoint), std::move(handler));
}

void RouteTable::AddAction(const std::string& script, const std::string& action, RouteHandler handler) {
    // The script is stored lower-cased so Find matches any letter case; the action keeps its case.
    // Assigning a whole Route clears the other handler, so a pair never holds both kinds.
    routes_[Lower(script)][action] = Route{std::move(handler), {}};
}

void RouteTable::AddAsyncAction(const std::string& script, const std::string& action,
                                AsyncRouteHandler handler) {
    routes_[Lower(script)][action] = Route{{}, std::move(handler)};
}

bool RouteTable::Has(const std::string& script, const std::string& action) const {
    auto it = routes_.find(Lower(script));
    return it != routes_.end() && it->second.count(action) > 0;
}

const RouteTable::Route* RouteTable::Find(const HttpRequest& req, bool& knownScript) const {
    auto it = routes_.find(Lower(req.path));
    knownScript = it != routes_.end();
    if (!knownScript) return nullptr;
    const auto& actions = it->second;
    // The raw action bytes are compared; when no handler has that action, the script's "" handler
    // serves the request if it has one.
    auto a = actions.find(req.ParamBytes("action"));
    if (a == actions.end()) a = actions.find("");
    return a == actions.end() ? nullptr : &a->second;
}

void RouteTable::Dispatch(const HttpRequest& req, Reply reply) const {
    bool known = false;
    const Route* route = Find(req, known);
    if (!known) {
        HttpResponse res;
        res.status = 404;
        res.SetContent("Error", "text/plain");
        reply(std::move(res));
        return;
    }
    if (!route) {
        // A known script asked for an action it does not have.
        reply(StatusResponse("Error"));
        return;
    }
    try {
        // Each Route holds exactly one of the two handlers, so the one that is set decides how the
        // answer is delivered.
        if (route->later) {
            route->later(req, reply);
            return;
        }
        HttpResponse res;
        route->now(req, res);
        reply(std::move(res));
    } catch (const std::exception&) {
        // A failing handler must never take the service down; the client
        // treats "Error" as a failure and retries where it can. (A reply
        // already given stands; the second one is dropped.)
        reply(StatusResponse("Error"));
    }
}

bool RouteTable::Dispatch(const HttpRequest& req, HttpResponse& res) const {
    bool known = false;
    // The lookup comes first so an unknown path returns false here instead of being answered 404
    // by the callback form.
    Find(req, known);
    if (!known) return false;
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool ready = false;
        HttpResponse res;
    };
    // The callback holds its own reference to the shared state, so a second call of `reply` made
    // after this function has returned still finds valid state.
    auto wait = std::make_shared<Wait>();
    Dispatch(req, [wait](HttpResponse answer) {
        std::lock_guard lock(wait->mutex);
        // Only the first answer is kept; later ones are dropped.
        if (wait->ready) return;
        wait->res = std::move(answer);
        wait->ready = true;
        wait->done.notify_all();
    });
    std::unique_lock lock(wait->mutex);
    // The predicate covers an answer given before the wait begins (the synchronous handlers reply
    // inside Dispatch) and spurious wake-ups.
    wait->done.wait(lock, [&] { return wait->ready; });
    res = std::move(wait->res);
    return true;
}

}  // namespace tarvo
