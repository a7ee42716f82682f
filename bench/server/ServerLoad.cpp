// tarvo-server-load: loopback load generator for tarvo-server.
//
// Starts `tarvo-server --demo` on an ephemeral loopback port (or uses a
// running one with --port), finds the newest id of the 济南 keyword listing,
// then keeps N connections busy with the commonest request of a running
// client, the new-page poll that finds nothing:
//
//   /vendra/client2/GetSearchInfo.jsp?action=GetNewDatas&maxid=<newest id>
//       &KeyWords=<济南, URL-encoded GBK>&inType=8&Code=&InfoType=0&tmp=<n>
//
// One thread drives every connection through epoll, so the generator itself
// costs little of the machine it shares with the server. It stops after the
// time limit or the request limit, whichever comes first, and prints requests
// per second and latency percentiles. Every reply is checked against the
// empty new page; anything else counts as an error.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/feed/FeedParser.h"
#include "core/net/Codecs.h"

#ifndef TARVO_SERVER_EXE
#define TARVO_SERVER_EXE "tarvo-server"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string server = TARVO_SERVER_EXE;
    int port = 0;            // > 0: use a running server on 127.0.0.1:port
    int connections = 100;
    double seconds = 10;
    long long maxRequests = 5'000'000;
    bool keepAlive = true;
    int serverThreads = 0;   // > 0: passed to the started server as --threads
};

void Usage() {
    std::printf(
        "usage: tarvo-server-load [options]\n"
        "  --connections N   concurrent connections (default 100)\n"
        "  --seconds S       time limit (default 10, at most 300)\n"
        "  --requests N      request limit (default 5000000)\n"
        "  --close           a new connection per request (default: keep-alive)\n"
        "  --server EXE      tarvo-server to start (default: the one built alongside)\n"
        "  --server-threads N  --threads of the started server\n"
        "  --port P          use a tarvo-server already running on 127.0.0.1:P\n");
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--close") {
            o.keepAlive = false;
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            std::exit(0);
        } else if ((v = value()) == nullptr) {
            std::fprintf(stderr, "tarvo-server-load: %s needs a value\n", arg.c_str());
            return false;
        } else if (arg == "--connections") {
            o.connections = std::atoi(v);
        } else if (arg == "--seconds") {
            o.seconds = std::atof(v);
        } else if (arg == "--requests") {
            o.maxRequests = std::atoll(v);
        } else if (arg == "--server") {
            o.server = v;
        } else if (arg == "--server-threads") {
            o.serverThreads = std::atoi(v);
        } else if (arg == "--port") {
            o.port = std::atoi(v);
        } else {
            std::fprintf(stderr, "tarvo-server-load: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    // Bounded whatever the command line says: loopback, at most five
    // minutes, at most a thousand connections.
    if (o.connections < 1 || o.connections > 1000 || o.seconds <= 0 || o.seconds > 300 ||
        o.maxRequests < 1) {
        std::fprintf(stderr, "tarvo-server-load: option out of range\n");
        return false;
    }
    return true;
}

// ---- The server under test ----------------------------------------------------

pid_t StartServer(const Options& o, int& port) {
    char portFile[] = "/tmp/tarvo-server-load-XXXXXX";
    int fd = mkstemp(portFile);
    if (fd < 0) return -1;
    close(fd);
    std::remove(portFile);
    std::vector<std::string> args{o.server, "--demo",      "--db",        ":memory:", "--quiet",
                                  "--listen", "127.0.0.1:0", "--port-file", portFile};
    if (o.serverThreads > 0) {
        args.push_back("--threads");
        args.push_back(std::to_string(o.serverThreads));
    }
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::perror("tarvo-server-load: cannot start the server");
        _exit(127);
    }
    port = 0;
    for (int i = 0; i < 600 && port == 0; ++i) {
        std::ifstream in(portFile);
        in >> port;
        int status = 0;
        if (port == 0 && waitpid(pid, &status, WNOHANG) == pid) return -1;
        if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::remove(portFile);
    if (port == 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// ---- A blocking GET for the set-up --------------------------------------------

int ConnectLoopback(int port, bool nonBlocking) {
    int fd = socket(AF_INET, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string SimpleGet(int port, const std::string& path) {
    int fd = ConnectLoopback(port, false);
    if (fd < 0) return {};
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return {};
    }
    std::string reply;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) reply.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    std::size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

// ---- The load -----------------------------------------------------------------

struct Connection {
    int fd = -1;
    std::string out;
    std::size_t sent = 0;
    std::string in;
    Clock::time_point started;
    bool busy = false;
};

struct Totals {
    long long done = 0;
    long long errors = 0;
    long long reconnects = 0;
    std::vector<uint32_t> latencyUs;
};

class Load {
public:
    Load(const Options& o, int port, std::string prefix, std::string expectedBody)
        : o_(o), port_(port), prefix_(std::move(prefix)), expected_(std::move(expectedBody)) {}

    Totals Run() {
        epoll_ = epoll_create1(0);
        connections_.resize(static_cast<std::size_t>(o_.connections));
        totals_.latencyUs.reserve(static_cast<std::size_t>(std::min<long long>(o_.maxRequests, 20'000'000)));
        start_ = Clock::now();
        deadline_ = start_ + std::chrono::microseconds(static_cast<long long>(o_.seconds * 1e6));
        for (std::size_t i = 0; i < connections_.size(); ++i) Open(i);
        std::vector<epoll_event> events(connections_.size());
        while (true) {
            Clock::time_point now = Clock::now();
            if (now >= deadline_ || issued_ >= o_.maxRequests) {
                if (InFlight() == 0 || now >= deadline_ + std::chrono::seconds(5)) break;
            }
            int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
            for (int k = 0; k < n; ++k) Handle(events[k].data.u64, events[k].events);
        }
        elapsed_ = std::chrono::duration<double>(Clock::now() - start_).count();
        for (auto& c : connections_) {
            if (c.fd >= 0) close(c.fd);
        }
        close(epoll_);
        return std::move(totals_);
    }

    double Elapsed() const { return elapsed_; }

private:
    long long InFlight() const {
        long long n = 0;
        for (const auto& c : connections_) n += c.busy;
        return n;
    }

    bool MayIssue() const {
        return issued_ < o_.maxRequests && Clock::now() < deadline_;
    }

    void Open(std::size_t i) {
        Connection& c = connections_[i];
        if (c.fd >= 0) {
            epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
            close(c.fd);
            c.fd = -1;
        }
        c.busy = false;
        if (!MayIssue()) return;
        c.fd = ConnectLoopback(port_, true);
        if (c.fd < 0) {
            ++totals_.errors;
            return;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.u64 = i;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &ev);
        Issue(i);
    }

    void Issue(std::size_t i) {
        Connection& c = connections_[i];
        if (!MayIssue()) {
            c.busy = false;
            return;
        }
        ++issued_;
        c.out = "GET " + prefix_ + std::to_string(issued_) +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: tarvo-server-load\r\n" +
                (o_.keepAlive ? "" : "Connection: close\r\n") + "\r\n";
        c.sent = 0;
        c.in.clear();
        c.busy = true;
        c.started = Clock::now();
        Flush(i);
    }

    void Flush(std::size_t i) {
        Connection& c = connections_[i];
        while (c.sent < c.out.size()) {
            ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN) return;
                Fail(i);
                return;
            }
            c.sent += static_cast<std::size_t>(n);
        }
    }

    void Fail(std::size_t i) {
        if (connections_[i].busy) ++totals_.errors;
        ++totals_.reconnects;
        Open(i);
    }

    void Handle(std::size_t i, uint32_t events) {
        Connection& c = connections_[i];
        if (c.fd < 0) return;
        if (events & EPOLLOUT) Flush(i);
        if (!(events & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP))) return;
        char buffer[16384];
        while (true) {
            ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.in.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // Closed by the server (or an error): finish what we have.
            if (!Complete(i)) {
                Fail(i);
            } else {
                ++totals_.reconnects;
                Open(i);
            }
            return;
        }
        if (Complete(i)) {
            bool closeNow = !o_.keepAlive || closing_;
            if (closeNow) {
                if (!o_.keepAlive) ++totals_.reconnects;
                Open(i);
            } else {
                Issue(i);
            }
        }
    }

    // True when a whole reply is in; it is then checked and counted.
    bool Complete(std::size_t i) {
        Connection& c = connections_[i];
        if (!c.busy) return false;
        std::size_t head = c.in.find("\r\n\r\n");
        if (head == std::string::npos) return false;
        std::size_t length = 0;
        std::size_t at = FindHeader(c.in, head, "content-length:");
        if (at != std::string::npos) length = std::strtoul(c.in.c_str() + at, nullptr, 10);
        if (c.in.size() < head + 4 + length) return false;
        closing_ = FindHeader(c.in, head, "connection: close") != std::string::npos;
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - c.started).count();
        totals_.latencyUs.push_back(static_cast<uint32_t>(std::min<long long>(us, UINT32_MAX)));
        bool ok = c.in.compare(0, 12, "HTTP/1.1 200") == 0 &&
                  c.in.compare(head + 4, length, expected_) == 0 && length == expected_.size();
        if (!ok) ++totals_.errors;
        ++totals_.done;
        c.busy = false;
        return true;
    }

    static std::size_t FindHeader(const std::string& text, std::size_t end, const char* lowerName) {
        std::size_t n = std::strlen(lowerName);
        for (std::size_t i = 0; i + n <= end; ++i) {
            if (strncasecmp(text.c_str() + i, lowerName, n) == 0) return i + n;
        }
        return std::string::npos;
    }

    const Options& o_;
    int port_;
    std::string prefix_;
    std::string expected_;
    int epoll_ = -1;
    std::vector<Connection> connections_;
    Totals totals_;
    long long issued_ = 0;
    bool closing_ = false;
    Clock::time_point start_, deadline_;
    double elapsed_ = 0;
};

double Percentile(std::vector<uint32_t>& sorted, double p) {
    if (sorted.empty()) return 0;
    std::size_t at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)] / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        Usage();
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);

    int port = o.port;
    pid_t server = -1;
    if (port <= 0) {
        server = StartServer(o, port);
        if (server < 0) {
            std::fprintf(stderr, "tarvo-server-load: could not start %s --demo\n", o.server.c_str());
            return 1;
        }
    }

    // The client's view: the newest id of its 济南 keyword listing.
    const std::string keywords = tarvo::UrlEncodeText("济南");
    tarvo::TopPage top = tarvo::ParseTopPage(tarvo::FeedReplyText(SimpleGet(
        port, "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&KeyWords=" + keywords +
                  "&inType=8&Code=&InfoType=0&tmp=0")));
    long long maxId = 0;
    for (const auto& r : top.records) maxId = std::max(maxId, std::atoll(r.id.c_str()));
    const std::string prefix = "/vendra/client2/GetSearchInfo.jsp?action=GetNewDatas&maxid=" +
                               std::to_string(maxId) + "&KeyWords=" + keywords +
                               "&inType=8&Code=&InfoType=0&tmp=";
    const std::string expected = SimpleGet(port, prefix + "0");
    int status = 0;
    if (maxId <= 0 || tarvo::FeedReplyText(expected) != "OK@@") {
        std::fprintf(stderr, "tarvo-server-load: unexpected set-up replies (newest id %lld)\n", maxId);
        status = 1;
    } else {
        std::printf("tarvo-server-load: %d %s connections, %.0f s or %lld requests, 济南 listing, "
                    "maxid=%lld\n",
                    o.connections, o.keepAlive ? "keep-alive" : "per-request", o.seconds,
                    o.maxRequests, maxId);
        std::fflush(stdout);
        Load load(o, port, prefix, expected);
        Totals t = load.Run();
        std::sort(t.latencyUs.begin(), t.latencyUs.end());
        std::printf("requests   %lld in %.2f s, errors %lld, reconnects %lld\n", t.done, load.Elapsed(),
                    t.errors, t.reconnects);
        std::printf("throughput %.0f requests/s\n", static_cast<double>(t.done) / load.Elapsed());
        std::printf("latency    p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  max %.2f ms\n",
                    Percentile(t.latencyUs, 0.50), Percentile(t.latencyUs, 0.90),
                    Percentile(t.latencyUs, 0.99), t.latencyUs.empty() ? 0.0 : t.latencyUs.back() / 1000.0);
        if (t.errors > 0) status = 1;
    }

    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return status;
}
