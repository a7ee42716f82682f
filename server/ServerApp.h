#pragma once
// tarvo-server: the reference Tarvonet service. One process answers every
// host role (service, data, web site, home site); requests are told apart by
// path alone.
//
// Route modules plug in through a RouteTable. A script such as
// "/vendra/client/SetInfo.asp" serves several modules, told apart by its
// "action" value, so modules register (endpoint, handler) pairs and the table
// installs one dispatching handler per script:
//
//     void RegisterSocialRoutes(RouteTable& routes, ServerStore& store);
//     routes.Add(endpoints::kSetCollect, [&store](const auto& req, auto& res) {...});
//
// The endpoint strings are those of core/net/Endpoints.h: the part before "?"
// is the script, the literal "action=" value (when there is one) the action.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
class ThreadPool;
struct Request;
struct Response;
}  // namespace httplib

namespace tarvo {

class RequestLog;
class ServerStore;
class Simulator;

// ---- Reply forms ------------------------------------------------------------
// Plain reply: the GBK bytes of the text.
std::string PlainReply(std::string_view utf8);
// Status reply: Base64 of the GBK bytes.
std::string StatusReply(std::string_view utf8);
// Feed reply: the GBK bytes URL-encoded, every "%" written as "@", then
// Base64 — the inverse of the client's feed decoding.
std::string FeedReply(std::string_view utf8);
// Puts reply bytes into the response (text/html, GBK charset).
void SendReply(httplib::Response& res, std::string bytes);

// ---- Query access -------------------------------------------------------------
// A query value as UTF-8. Query values arrive URL-encoded GBK; the HTTP
// library has already turned "%XX" into bytes, so this is the GBK-to-UTF-8
// step. Keys are case-sensitive. A missing key gives "".
std::string Param(const httplib::Request& req, const char* key);
bool HasParam(const httplib::Request& req, const char* key);
// A decimal query value; missing or malformed gives `fallback`.
long long IntParam(const httplib::Request& req, const char* key, long long fallback = 0);

// ---- Routes -------------------------------------------------------------------
using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

class RouteTable {
public:
    // Registers `handler` for the script and action of `endpoint` (a path of
    // core/net/Endpoints.h, placeholders allowed). An endpoint without an
    // action is the script's handler for requests whose action has no handler
    // of its own. A later registration of the same pair replaces the earlier.
    void Add(std::string_view endpoint, RouteHandler handler);
    // Registers `handler` for an explicit script path and action ("" = any).
    void AddAction(const std::string& script, const std::string& action, RouteHandler handler);
    bool Has(const std::string& script, const std::string& action) const;
    // Installs one GET handler per script on `server`. Scripts under
    // "/vendra/client" that get an action nobody handles answer the status
    // reply "Error".
    void Install(httplib::Server& server) const;
    // Finds and runs the handler; false when there is none.
    bool Dispatch(const httplib::Request& req, httplib::Response& res) const;

    // The script path and action of an endpoint string.
    static std::string ScriptOf(std::string_view endpoint);
    static std::string ActionOf(std::string_view endpoint);

private:
    // script (lower case) -> action -> handler
    std::map<std::string, std::map<std::string, RouteHandler>> routes_;
};

// ---- Options ------------------------------------------------------------------
struct ServerOptions {
    std::vector<std::string> listen;   // "host:port"; port 0 picks a free port
    std::string db = "tarvo-server.db";
    bool demo = false;
    bool simulate = false;
    int simulateIntervalMs = 4000;     // mean pause between simulated postings
    std::string portFile;              // written with the bound port(s), one per line
    std::string advSign = "1|1";       // plain reply of "/client/getadvsign.php"
    int pageSize = 30;                 // records of a first or further page
    // Worker threads, one pool for every listen address. A keep-alive
    // connection holds its thread while it stays open, so this bounds the
    // connections served at once; further ones wait until a thread is free.
    int threads = 128;
    bool quiet = false;
    bool showVersion = false;          // --version
    std::string requestLog;            // --request-log FILE: one line per request
    // Flags of the social module (registration review, update offer, ...),
    // kept as given and handed to that module when the routes are built.
    std::vector<std::pair<std::string, std::string>> socialFlags;
};

// Parses the command line; false (with a message) on a bad flag. `--help`
// sets `help`.
bool ParseServerOptions(int argc, char** argv, ServerOptions& options, std::string& message,
                        bool& help);
std::string ServerUsage();
// "tarvo-server <version>".
std::string ServerVersionText();

// ---- The application ----------------------------------------------------------
class ServerApp {
public:
    explicit ServerApp(ServerOptions options);
    ~ServerApp();
    ServerApp(const ServerApp&) = delete;
    ServerApp& operator=(const ServerApp&) = delete;

    // Opens the store, seeds the demo data when asked, builds the routes and
    // binds every listen address, then serves on one thread per address.
    // False with `error` filled when something cannot be done.
    bool Start(std::string& error);
    // Ports actually bound, in the order of the listen addresses.
    const std::vector<int>& Ports() const { return ports_; }
    // Stops serving and joins every thread. Safe to call twice.
    void Stop();
    // Blocks until Stop is called (from another thread or a signal).
    void Wait();

    ServerStore& Store() { return *store_; }
    const ServerOptions& Options() const { return options_; }
    const RouteTable& Routes() const { return routes_; }

private:
    void BuildRoutes();

    ServerOptions options_;
    std::unique_ptr<ServerStore> store_;
    RouteTable routes_;
    std::vector<std::unique_ptr<httplib::Server>> servers_;
    std::vector<std::thread> threads_;
    std::vector<int> ports_;
    std::unique_ptr<httplib::ThreadPool> pool_;  // workers of every server; shut down in Stop
    std::unique_ptr<Simulator> simulator_;
    std::unique_ptr<RequestLog> requestLog_;
    std::atomic<bool> stopped_{false};
};

}  // namespace tarvo
