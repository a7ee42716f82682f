#include "server/ServerApp.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"
#include "server/RequestLog.h"
#include "server/ServerStore.h"

#if __has_include("server/AccountRoutes.h")
#include "server/AccountRoutes.h"
#define TARVO_HAVE_ACCOUNT_ROUTES 1
#endif
#if __has_include("server/FeedRoutes.h")
#include "server/FeedRoutes.h"
#define TARVO_HAVE_FEED_ROUTES 1
#endif
#if __has_include("server/PublishRoutes.h")
#include "server/PublishRoutes.h"
#define TARVO_HAVE_PUBLISH_ROUTES 1
#endif
#if __has_include("server/DemoData.h")
#include "server/DemoData.h"
#define TARVO_HAVE_DEMO_DATA 1
#endif
#if __has_include("server/Simulator.h")
#include "server/Simulator.h"
#define TARVO_HAVE_SIMULATOR 1
#endif
// Modules written alongside: social, chat, registration, update and the web
// pages. Each provides its registration function in its own header.
#if __has_include("server/SocialRoutes.h")
#include "server/SocialRoutes.h"
#define TARVO_HAVE_SOCIAL_ROUTES 1
#endif
#if __has_include("server/WebPages.h")
#include "server/WebPages.h"
#define TARVO_HAVE_WEB_PAGES 1
#endif

namespace tarvo {

#if !defined(TARVO_HAVE_SIMULATOR)
class Simulator {};
#endif

// ---- Replies ----------------------------------------------------------------

std::string PlainReply(std::string_view utf8) {
    return Utf8ToGbk(utf8);
}

std::string StatusReply(std::string_view utf8) {
    return Base64Encode(Utf8ToGbk(utf8));
}

std::string FeedReply(std::string_view utf8) {
    std::string encoded = UrlEncode(Utf8ToGbk(utf8));
    std::replace(encoded.begin(), encoded.end(), '%', '@');
    return Base64Encode(encoded);
}

void SendReply(httplib::Response& res, std::string bytes) {
    res.status = 200;
    res.set_content(std::move(bytes), "text/html; charset=GBK");
}

// ---- Query ------------------------------------------------------------------

std::string Param(const httplib::Request& req, const char* key) {
    auto it = req.params.find(key);
    if (it == req.params.end()) return {};
    return GbkToUtf8(it->second);
}

bool HasParam(const httplib::Request& req, const char* key) {
    return req.params.find(key) != req.params.end();
}

long long IntParam(const httplib::Request& req, const char* key, long long fallback) {
    auto it = req.params.find(key);
    if (it == req.params.end()) return fallback;
    const std::string& v = it->second;
    std::size_t i = 0;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    if (i == v.size()) return fallback;
    for (std::size_t j = i; j < v.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(v[j]))) return fallback;
    }
    return ToInt(v);
}

// ---- Routes -----------------------------------------------------------------

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string RegexEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string RouteTable::ScriptOf(std::string_view endpoint) {
    return std::string(endpoint.substr(0, endpoint.find('?')));
}

std::string RouteTable::ActionOf(std::string_view endpoint) {
    std::size_t q = endpoint.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = endpoint.substr(q + 1);
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (pair.substr(0, 7) == "action=") return std::string(pair.substr(7));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

void RouteTable::Add(std::string_view endpoint, RouteHandler handler) {
    AddAction(ScriptOf(endpoint), ActionOf(endpoint), std::move(handler));
}

void RouteTable::AddAction(const std::string& script, const std::string& action,
                           RouteHandler handler) {
    routes_[Lower(script)][action] = std::move(handler);
}

bool RouteTable::Has(const std::string& script, const std::string& action) const {
    auto it = routes_.find(Lower(script));
    return it != routes_.end() && it->second.count(action) > 0;
}

bool RouteTable::Dispatch(const httplib::Request& req, httplib::Response& res) const {
    auto it = routes_.find(Lower(req.path));
    if (it == routes_.end()) return false;
    const auto& actions = it->second;
    auto a = actions.find(req.get_param_value("action"));
    if (a == actions.end()) a = actions.find("");
    if (a == actions.end()) {
        // A known script asked for an action it does not have.
        SendReply(res, StatusReply("Error"));
        return true;
    }
    try {
        a->second(req, res);
    } catch (const std::exception&) {
        // A failing handler must never take the service down; the client
        // treats "Error" as a failure and retries where it can.
        SendReply(res, StatusReply("Error"));
    }
    return true;
}

void RouteTable::Install(httplib::Server& server) const {
    for (const auto& [script, actions] : routes_) {
        (void)actions;
        // Paths compare without regard to letter case, as the original
        // service's scripts did.
        std::string pattern;
        for (char c : script) {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                pattern += '[';
                pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                pattern += ']';
            } else {
                pattern += RegexEscape(std::string(1, c));
            }
        }
        server.Get(pattern, [this](const httplib::Request& req, httplib::Response& res) {
            if (!Dispatch(req, res)) {
                res.status = 404;
                res.set_content("Error", "text/plain");
            }
        });
    }
}

// ---- Options ----------------------------------------------------------------

std::string ServerUsage() {
    std::string usage = "usage: tarvo-server [options]\n"
           "  --listen HOST:PORT   address to serve (repeatable; default 127.0.0.1:8080;\n"
           "                       port 0 picks a free port)\n"
           "  --db FILE            database file (default tarvo-server.db; :memory: allowed)\n"
           "  --demo               seed demo members and postings into an empty database\n"
           "  --simulate [SECONDS] publish, close and delete postings now and then and write\n"
           "                       to the demo member; SECONDS is the mean pause (default 4)\n"
           "  --simulate-interval MS  the same mean pause in milliseconds\n"
           "  --port-file FILE     write the bound port(s) to FILE, one per line\n"
           "  --adv-sign TEXT      reply of /client/getadvsign.php (default 1|1)\n"
           "  --page-size N        records of a first or further page (default 30)\n"
           "  --threads N          worker threads, shared by every listen address (default 128)\n"
           "  --request-log FILE   append one line per request to FILE: the time and the\n"
           "                       request target as received\n"
           "  --quiet              no start-up messages\n"
           "  --version            print the server version and exit\n"
           "  --help               this text\n";
#if defined(TARVO_HAVE_SOCIAL_ROUTES)
    usage += SocialUsage();
#endif
    return usage;
}

bool ParseServerOptions(int argc, char** argv, ServerOptions& options, std::string& message,
                        bool& help) {
    help = false;
    std::vector<std::string> listen;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        std::size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto next = [&](std::string& out) {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                message = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto number = [&](int& out, int min) {
            std::string text;
            if (!next(text)) return false;
            long long n = ToInt(text);
            if (text.empty() || n < min || n > 1000000000 || std::to_string(n) != text) {
                message = arg + ": bad number " + text;
                return false;
            }
            out = static_cast<int>(n);
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        } else if (arg == "--version") {
            options.showVersion = true;
            return true;
        } else if (arg == "--listen") {
            std::string text;
            if (!next(text)) return false;
            std::size_t colon = text.rfind(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
                message = "--listen wants HOST:PORT, got " + text;
                return false;
            }
            std::string port = text.substr(colon + 1);
            long long p = ToInt(port);
            if (std::to_string(p) != port || p < 0 || p > 65535) {
                message = "--listen: bad port " + port;
                return false;
            }
            listen.push_back(text);
        } else if (arg == "--db") {
            if (!next(options.db)) return false;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--simulate") {
            options.simulate = true;
            // An optional mean pause in seconds: "--simulate 4", "--simulate=0.5".
            std::string seconds;
            if (hasValue) {
                seconds = value;
            } else if (i + 1 < argc && argv[i + 1][0] != '-') {
                seconds = argv[++i];
            }
            if (!seconds.empty() || hasValue) {
                char* end = nullptr;
                double s = std::strtod(seconds.c_str(), &end);
                if (seconds.empty() || end != seconds.c_str() + seconds.size() || !(s >= 0.1) ||
                    s > 86400) {
                    message = "--simulate: bad number of seconds " + seconds;
                    return false;
                }
                options.simulateIntervalMs = static_cast<int>(s * 1000 + 0.5);
            }
        } else if (arg == "--simulate-interval") {
            if (!number(options.simulateIntervalMs, 100)) return false;
        } else if (arg == "--port-file") {
            if (!next(options.portFile)) return false;
        } else if (arg == "--adv-sign") {
            if (!next(options.advSign)) return false;
        } else if (arg == "--page-size") {
            if (!number(options.pageSize, 1)) return false;
        } else if (arg == "--threads") {
            if (!number(options.threads, 1)) return false;
            if (options.threads > 1024) {
                message = "--threads: at most 1024";
                return false;
            }
        } else if (arg == "--request-log") {
            if (!next(options.requestLog)) return false;
        } else if (arg == "--quiet") {
            options.quiet = true;
#if defined(TARVO_HAVE_SOCIAL_ROUTES)
        } else if (IsSocialFlag(arg)) {
            std::string text;
            if (!next(text)) return false;
            SocialOptions scratch;
            if (!ApplySocialFlag(arg, text, scratch, message)) return false;
            options.socialFlags.emplace_back(arg, text);
#endif
        } else {
            message = "unknown option " + arg;
            return false;
        }
    }
    if (!listen.empty()) options.listen = listen;
    if (options.listen.empty()) options.listen.push_back("127.0.0.1:8080");
    return true;
}

// ---- Application --------------------------------------------------------------

namespace {
std::mutex gWaitMutex;
std::condition_variable gWaitCv;

// The HTTP library listens with a backlog of five, fixed inside the shared
// library. Under a burst of new connections (many clients polling at once)
// the kernel then drops SYNs and each dropped one costs the client a second.
// Listening again on the same socket only changes the backlog, so find our
// listening socket on `port` and widen it.
void WidenListenBacklog(int port) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd < 0 || fd == dirfd(dir)) continue;
        int listening = 0;
        socklen_t size = sizeof listening;
        if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 ||
            !listening) {
            continue;
        }
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            continue;
        }
        int bound = 0;
        if (local.ss_family == AF_INET) {
            bound = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
        } else if (local.ss_family == AF_INET6) {
            bound = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
        }
        if (bound == port) listen(static_cast<int>(fd), SOMAXCONN);
    }
    closedir(dir);
}
}  // namespace

// A server's task queue that hands its connections to the pool shared by
// every listen address. A server shuts its queue down when it stops; the
// shared pool is shut down once, by ServerApp::Stop, after every server.
class SharedQueue : public httplib::TaskQueue {
public:
    explicit SharedQueue(httplib::ThreadPool& pool) : pool_(pool) {}
    void enqueue(std::function<void()> fn) override { pool_.enqueue(std::move(fn)); }
    void shutdown() override {}

private:
    httplib::ThreadPool& pool_;
};

std::string ServerVersionText() {
#if defined(TARVO_SERVER_VERSION)
    return std::string("tarvo-server ") + TARVO_SERVER_VERSION;
#else
    return "tarvo-server";
#endif
}

ServerApp::ServerApp(ServerOptions options) : options_(std::move(options)) {
    if (options_.listen.empty()) options_.listen.push_back("127.0.0.1:8080");
}

ServerApp::~ServerApp() {
    Stop();
}

void ServerApp::BuildRoutes() {
#if defined(TARVO_HAVE_ACCOUNT_ROUTES)
    RegisterAccountRoutes(routes_, *store_, options_);
#endif
#if defined(TARVO_HAVE_FEED_ROUTES)
    RegisterFeedRoutes(routes_, *store_, options_);
#endif
#if defined(TARVO_HAVE_PUBLISH_ROUTES)
    RegisterPublishRoutes(routes_, *store_, options_);
#endif
#if defined(TARVO_HAVE_SOCIAL_ROUTES)
    SocialOptions social;
    std::string ignored;
    for (const auto& [flag, value] : options_.socialFlags) {
        ApplySocialFlag(flag, value, social, ignored);
    }
    RegisterSocialRoutes(routes_, *store_, social);
#endif
}

bool ServerApp::Start(std::string& error) {
    try {
        store_ = std::make_unique<ServerStore>(options_.db);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    BuildRoutes();
    if (!options_.requestLog.empty()) {
        requestLog_ = std::make_unique<RequestLog>();
        if (!requestLog_->Open(options_.requestLog, error)) return false;
    }

    pool_ = std::make_unique<httplib::ThreadPool>(static_cast<std::size_t>(std::max(1, options_.threads)));

    // Every address is bound before anything is written to the store, so a
    // start that fails on a busy port leaves the database as it was.
    for (const std::string& address : options_.listen) {
        std::size_t colon = address.rfind(':');
        std::string host = address.substr(0, colon);
        int port = static_cast<int>(ToInt(address.substr(colon + 1)));
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
        }
        auto server = std::make_unique<httplib::Server>();
        // Every address serves from the one worker pool (see SharedQueue).
        httplib::ThreadPool* pool = pool_.get();
        server->new_task_queue = [pool] { return new SharedQueue(*pool); };
        // A client polls every few seconds on one connection; let it keep
        // that connection instead of reconnecting every fifth request.
        server->set_keep_alive_max_count(1000);
        // Headers and body go out in separate writes; without this the body
        // waits for the client's delayed acknowledgement (about 40 ms).
        server->set_tcp_nodelay(true);
        // A request the HTTP layer refuses before routing (a request line
        // over its limit, a malformed request) still gets a body the client
        // can read: the status word "Error".
        server->set_error_handler(httplib::Server::HandlerWithResponse(
            [](const httplib::Request&, httplib::Response& res) {
                if (res.status != 414 && res.status != 400) {
                    return httplib::Server::HandlerResponse::Unhandled;
                }
                res.set_content(StatusReply("Error"), "text/html; charset=GBK");
                return httplib::Server::HandlerResponse::Handled;
            }));
        // Every request, whatever answers it, is logged as it arrives.
        if (requestLog_) {
            RequestLog* log = requestLog_.get();
            server->set_pre_routing_handler([log](const httplib::Request& req, httplib::Response&) {
                log->Write(req.target);
                return httplib::Server::HandlerResponse::Unhandled;
            });
        }
        routes_.Install(*server);
#if defined(TARVO_HAVE_WEB_PAGES)
        RegisterWebPages(*server, *store_);
#endif
        int bound = -1;
        errno = 0;
        if (port == 0) {
            bound = server->bind_to_any_port(host);
        } else if (server->bind_to_port(host, port)) {
            bound = port;
        }
        if (bound <= 0) {
            int code = errno;
            error = "cannot listen on " + address;
            if (code == EADDRINUSE) {
                error += ": address in use";
            } else if (code == EACCES) {
                error += ": permission denied";
            } else if (code == EADDRNOTAVAIL) {
                error += ": no such local address";
            } else if (code != 0) {
                error += std::string(": ") + std::strerror(code);
            }
            Stop();
            return false;
        }
        WidenListenBacklog(bound);
        ports_.push_back(bound);
        servers_.push_back(std::move(server));
    }

#if defined(TARVO_HAVE_DEMO_DATA)
    if (options_.demo && store_->MemberCount() == 0) SeedDemoData(*store_);
#endif

    for (auto& server : servers_) {
        httplib::Server* raw = server.get();
        threads_.emplace_back([raw] { raw->listen_after_bind(); });
    }
    // A stop before the accept loop runs would be lost; wait for every loop.
    for (auto& server : servers_) {
        for (int i = 0; i < 500 && !server->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    if (!options_.portFile.empty()) {
        std::string temp = options_.portFile + ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            for (int p : ports_) out << p << '\n';
            if (!out) {
                error = "cannot write " + options_.portFile;
                Stop();
                return false;
            }
        }
        if (std::rename(temp.c_str(), options_.portFile.c_str()) != 0) {
            error = "cannot write " + options_.portFile;
            Stop();
            return false;
        }
    }

#if defined(TARVO_HAVE_SIMULATOR)
    if (options_.simulate) {
        simulator_ = std::make_unique<Simulator>(*store_, options_.simulateIntervalMs);
        simulator_->Start();
    }
#endif
    return true;
}

void ServerApp::Stop() {
    if (stopped_.exchange(true)) return;
#if defined(TARVO_HAVE_SIMULATOR)
    if (simulator_) simulator_->Stop();
#endif
    for (auto& server : servers_) server->stop();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
    // The workers may still be finishing connections of the servers; they
    // end before the servers go away.
    if (pool_) pool_->shutdown();
    servers_.clear();
    {
        std::lock_guard lock(gWaitMutex);
    }
    gWaitCv.notify_all();
}

void ServerApp::Wait() {
    std::unique_lock lock(gWaitMutex);
    gWaitCv.wait(lock, [this] { return stopped_.load(); });
}

}  // namespace tarvo
