// tarvo-server-load: loopback load generator for tarvo-server.
//
// Starts `tarvo-server --demo` on an ephemeral loopback port with a
// throw-away database file (or uses a running one with --port), finds the
// newest id of the 济南 keyword listing, then keeps N connections busy with
// the commonest request of a running client, the new-page poll that finds
// nothing:
//
//   /vendra/client2/GetSearchInfo.jsp?action=GetNewDatas&maxid=<newest id>
//       &KeyWords=<济南, URL-encoded GBK>&inType=8&Code=&InfoType=0&tmp=<n>
//
// With --path it asks for that path instead and takes the first answer's
// body as the expected one (so the same load can be put on another server,
// e.g. nginx serving the same reply as a file).
//
// Besides the busy connections it can hold others open (--idle K: keep-alive
// connections polling every few seconds like real clients; --silent K: TCP
// connections that never send a byte) and meanwhile measure a fresh client,
// a new connection with one request every 100 ms (--fresh).
//
// One thread drives every connection through epoll, so the generator itself
// costs little of the machine it shares with the server. It stops after the
// time limit or the request limit, whichever comes first, and prints requests
// per second, latency percentiles and maximum, the requests not answered
// within the deadline (answered late, or not at all), and each busy
// connection's time from connect to its first answer. Every answer is
// checked against the expected body; anything else counts as an error.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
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
// Default server executable unless the build defines TARVO_SERVER_EXE; execv is given it as it
// stands, so a name without a slash is looked up in the working directory, not on PATH.
#define TARVO_SERVER_EXE "tarvo-server"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Command-line settings, filled by ParseOptions and then read through a reference by Load for the
// whole run; the defaults are the ones Usage prints.
struct Options {
    std::string server = TARVO_SERVER_EXE;
    int port = 0;            // > 0: use a running server on 127.0.0.1:port
    std::string path;        // with a running server: the path to ask for
    int connections = 100;
    double seconds = 10;
    // Counts every request issued by any kind of connection (Load's issued_), not only those of
    // the busy ones.
    long long maxRequests = 5'000'000;
    bool keepAlive = true;
    int serverThreads = 0;   // > 0: passed to the started server as --threads
    // Also sets how long the run waits past the time limit for requests still in flight: the limit
    // plus this plus 500 ms.
    double deadlineMs = 2000;
    int idle = 0;            // held keep-alive connections polling now and then
    double idleIntervalS = 4;
    int silent = 0;          // held connections that never send anything
    bool fresh = false;      // measure a fresh client every 100 ms
    std::string saveBody;    // write the expected answer's body to this file
};

void Usage() {
    std::printf(
        "usage: tarvo-server-load [options]\n"
        "  --connections N   busy connections (default 100; 0 with --idle/--silent/--fresh)\n"
        "  --seconds S       time limit (default 10, at most 300)\n"
        "  --requests N      request limit (default 5000000)\n"
        "  --close           a new connection per request (default: keep-alive)\n"
        "  --deadline MS     an answer later than this counts as unanswered (default 2000)\n"
        "  --idle K          also hold K keep-alive connections, each polling every 4 s\n"
        "  --idle-interval S their pause between polls (default 4)\n"
        "  --silent K        also hold K TCP connections that never send a byte\n"
        "  --fresh           measure a fresh client: a new connection, one request, every 100 ms\n"
        "  --server EXE      tarvo-server to start (default: the one built alongside)\n"
        "  --server-threads N  --threads of the started server\n"
        "  --port P          use a server already running on 127.0.0.1:P\n"
        "  --path PATH       with --port: ask for PATH; its first answer is the expected one\n"
        "  --save-body FILE  write the expected answer's body to FILE (to serve it elsewhere)\n");
}

// Returns false on a missing value, an unknown option or an out-of-range setting, and main then
// prints the usage. Numbers go through atoi/atof, so text that is not a number reads as 0 and is
// caught below wherever 0 is out of range.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances i only when a next argument exists, so an option consumes its value; at the end
        // of the line it yields nullptr.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--close") {
            o.keepAlive = false;
        } else if (arg == "--fresh") {
            o.fresh = true;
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
        } else if (arg == "--deadline") {
            o.deadlineMs = std::atof(v);
        } else if (arg == "--idle") {
            o.idle = std::atoi(v);
        } else if (arg == "--idle-interval") {
            o.idleIntervalS = std::atof(v);
        } else if (arg == "--silent") {
            o.silent = std::atoi(v);
        } else if (arg == "--server") {
            o.server = v;
        } else if (arg == "--server-threads") {
            o.serverThreads = std::atoi(v);
        } else if (arg == "--port") {
            o.port = std::atoi(v);
        } else if (arg == "--path") {
            o.path = v;
        } else if (arg == "--save-body") {
            o.saveBody = v;
        } else {
            std::fprintf(stderr, "tarvo-server-load: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    // Bounded whatever the command line says: loopback, at most five
    // minutes, at most a few thousand connections.
    bool anything = o.connections > 0 || o.idle > 0 || o.silent > 0 || o.fresh;
    // The !anything test rejects a run with nothing to drive, such as --connections 0 alone;
    // --path needs --port and must start with '/', since it becomes the request target.
    if (o.connections < 0 || o.connections > 5000 || o.idle < 0 || o.idle > 5000 || o.silent < 0 ||
        o.silent > 5000 || !anything || o.seconds <= 0 || o.seconds > 300 || o.maxRequests < 1 ||
        o.deadlineMs <= 0 || o.idleIntervalS < 0.1 || (!o.path.empty() && o.port <= 0) ||
        (!o.path.empty() && o.path[0] != '/')) {
        std::fprintf(stderr, "tarvo-server-load: option out of range\n");
        return false;
    }
    return true;
}

// ---- The server under test ----------------------------------------------------

pid_t StartServer(const Options& o, int& port, std::string& dbFile) {
    // mkdtemp replaces the X's in place, hence a writable array. Returns the child's pid, or -1
    // when the directory, fork, the start or the port report fails.
    char dir[] = "/tmp/tarvo-server-load-XXXXXX";
    if (!mkdtemp(dir)) return -1;
    std::string portFile = std::string(dir) + "/port";
    dbFile = std::string(dir) + "/load.db";
    // Port 0 lets the kernel choose a free loopback port; the server writes the chosen one to the
    // port file, the only way this process learns it.
    std::vector<std::string> args{o.server, "--demo",      "--db",        dbFile,  "--quiet",
                                  "--listen", "127.0.0.1:0", "--port-file", portFile};
    if (o.serverThreads > 0) {
        args.push_back("--threads");
        args.push_back(std::to_string(o.serverThreads));
    }
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::vector<char*> argv;
        // The child points argv at the strings in args, which stay alive because a successful
        // execv never returns.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::perror("tarvo-server-load: cannot start the server");
        // _exit rather than exit, so the forked child does not run the parent's exit handlers or
        // flush its copied stdio buffers a second time.
        _exit(127);
    }
    port = 0;
    // Up to 600 tries 50 ms apart, about 30 s; a port file that is missing or not yet written
    // leaves port at 0.
    for (int i = 0; i < 600 && port == 0; ++i) {
        std::ifstream in(portFile);
        in >> port;
        int status = 0;
        // A child that has already exited, for instance because execv failed, ends the wait at
        // once; WNOHANG keeps this check from blocking.
        if (port == 0 && waitpid(pid, &status, WNOHANG) == pid) return -1;
        if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::remove(portFile.c_str());
    // No port in time: the server is stopped and reaped so no stray process is left behind.
    if (port == 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Empty when a running server is used or mkdtemp failed, and then nothing is removed. The
// companion files with the -wal and -shm suffixes go too; rmdir only succeeds once the directory
// is empty.
void RemoveDatabase(const std::string& dbFile) {
    if (dbFile.empty()) return;
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((dbFile + suffix).c_str());
    std::string dir = dbFile.substr(0, dbFile.rfind('/'));
    rmdir(dir.c_str());
}

// ---- A blocking GET for the set-up --------------------------------------------

int ConnectLoopback(int port, bool nonBlocking) {
    // TCP_NODELAY sends each small request at once instead of holding it back to merge with later
    // writes.
    int fd = socket(AF_INET, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // In non-blocking mode connect normally fails with EINPROGRESS; the descriptor is still
    // returned, and its completion shows up later as EPOLLOUT.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// Blocking set-up request: Connection: close makes the server end the reply by closing, so reading
// to end of stream gets it whole. Returns the bytes after the first blank line, or an empty string
// on any failure.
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
    // +4 skips the blank line that ends the headers.
    std::size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

// ---- The load -----------------------------------------------------------------

enum class Kind { Busy, Idle, Silent, Fresh };

// One socket slot. out and sent are the request and how much of it has gone; in gathers the reply;
// opened is the connect time (first-answer and fresh latency), started the issue time; busy means
// a request awaits its answer.
struct Connection {
    Kind kind = Kind::Busy;
    int fd = -1;
    std::string out;
    std::size_t sent = 0;
    std::string in;
    Clock::time_point opened;
    Clock::time_point started;
    Clock::time_point nextIssue;
    bool busy = false;
    bool answeredOnce = false;
};

// Latencies are in microseconds, clamped by Micros to what a uint32_t holds.
struct Totals {
    long long done = 0;
    long long errors = 0;
    long long reconnects = 0;
    long long late = 0;          // answered after the deadline
    long long unanswered = 0;    // no answer at all (connection lost, or still waiting at the end)
    std::vector<uint32_t> latencyUs;
    std::vector<uint32_t> firstReplyUs;  // busy connections: connect to first answer
    std::vector<uint32_t> idleUs;        // the held keep-alive connections' polls
    std::vector<uint32_t> freshUs;       // fresh client: connect to answer
    long long silentClosed = 0;          // held silent connections the server closed
};

// Drives all connections from one thread. Run creates the slots, then loops: it issues due idle
// polls and fresh clients by the clock, waits on epoll and lets Handle read replies; a busy
// connection issues its next request as soon as Complete accepts an answer.
class Load {
public:
    // o_ is a reference, so the Options must outlive the Load. With numbered set, the request
    // counter is appended to prefix, giving each request its own tmp=<n>.
    Load(const Options& o, int port, std::string prefix, bool numbered, std::string expectedBody)
        : o_(o), port_(port), prefix_(std::move(prefix)), numbered_(numbered), expected_(std::move(expectedBody)) {}

    Totals Run() {
        epoll_ = epoll_create1(0);
        for (int i = 0; i < o_.silent; ++i) Add(Kind::Silent);
        for (int i = 0; i < o_.idle; ++i) Add(Kind::Idle);
        // deadline_ must be set before the first Open, because Open refuses to connect once
        // MayIssue is false.
        start_ = Clock::now();
        deadline_ = start_ + std::chrono::microseconds(static_cast<long long>(o_.seconds * 1e6));
        // Silent and idle slots connect here without sending anything; Open issues requests only
        // for busy and fresh slots.
        for (std::size_t i = 0; i < connections_.size(); ++i) Open(i);
        // Idle pollers spread their first polls over one interval.
        auto interval = std::chrono::microseconds(static_cast<long long>(o_.idleIntervalS * 1e6));
        int k = 0;
        for (auto& c : connections_) {
            // First polls spread evenly: with 4 idle slots and a 4 s interval they fall at 0, 1, 2
            // and 3 s after the start.
            if (c.kind == Kind::Idle) c.nextIssue = start_ + interval * (k++) / std::max(1, o_.idle);
        }
        for (int i = 0; i < o_.connections; ++i) {
            Add(Kind::Busy);
            // Each busy slot sends its first request as soon as it is opened.
            Open(connections_.size() - 1);
        }
        // The fresh slot is only added here; the timer below opens it first 100 ms after the
        // start.
        if (o_.fresh) freshIndex_ = Add(Kind::Fresh);
        Clock::time_point nextFresh = start_ + std::chrono::milliseconds(100);
        // Sized once: no slot is added after this point, so the indices held in epoll data stay
        // valid.
        std::vector<epoll_event> events(connections_.size() + 1);
        while (true) {
            Clock::time_point now = Clock::now();
            if (now >= deadline_ || issued_ >= o_.maxRequests) {
                // Past either limit the loop keeps collecting answers in flight, but at most until
                // the grace period ends: with 10 s and a 2000 ms deadline it stops by 12.5 s.
                if (InFlight() == 0 || now >= deadline_ + std::chrono::milliseconds(static_cast<long long>(o_.deadlineMs) + 500)) break;
            }
            for (std::size_t i = 0; i < connections_.size(); ++i) {
                Connection& c = connections_[i];
                if (c.kind == Kind::Idle && c.fd >= 0 && !c.busy && now >= c.nextIssue && MayIssue()) {
                    c.nextIssue = now + interval;
                    Issue(i);
                }
            }
            // A new fresh client starts only when the previous one has its answer; each one is a
            // new connection.
            if (o_.fresh && now >= nextFresh && !connections_[freshIndex_].busy && MayIssue()) {
                nextFresh = now + std::chrono::milliseconds(100);
                Open(freshIndex_);
            }
            // The 5 ms timeout lets the timed idle polls and fresh clients run even when no socket
            // is active.
            int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 5);
            for (int e = 0; e < n; ++e) Handle(events[e].data.u64, events[e].events);
        }
        elapsed_ = std::chrono::duration<double>(Clock::now() - start_).count();
        for (auto& c : connections_) {
            // A request still waiting when the run ends counts as never answered.
            if (c.busy) ++totals_.unanswered;
            if (c.fd >= 0) close(c.fd);
        }
        close(epoll_);
        return std::move(totals_);
    }

    double Elapsed() const { return elapsed_; }

private:
    std::size_t Add(Kind kind) {
        connections_.emplace_back();
        connections_.back().kind = kind;
        return connections_.size() - 1;
    }

    long long InFlight() const {
        long long n = 0;
        for (const auto& c : connections_) n += c.busy;
        return n;
    }

    // False also stops Open from reconnecting, so connections wind down once a limit is reached.
    bool MayIssue() const { return issued_ < o_.maxRequests && Clock::now() < deadline_; }

    // Removes any old socket from epoll before closing it, then connects again unless a limit has
    // been reached. A slot whose connect fails keeps fd -1 and is counted as an error.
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
        c.opened = Clock::now();
        c.answeredOnce = false;
        if (c.fd < 0) {
            ++totals_.errors;
            return;
        }
        epoll_event ev{};
        // Edge-triggered, so every readiness change must be drained to EAGAIN. EPOLLOUT fires once
        // the non-blocking connect completes, which sends whatever Issue could not.
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.u64 = i;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &ev);
        if (c.kind == Kind::Busy || c.kind == Kind::Fresh) Issue(i);
    }

    // issued_ rises before the request is built, so numbered paths run tmp=1, 2, 3 and so on,
    // while the set-up answer came from tmp=0.
    void Issue(std::size_t i) {
        Connection& c = connections_[i];
        if (!MayIssue()) {
            c.busy = false;
            return;
        }
        ++issued_;
        // A fresh client always asks the server to close, so it measures one request on a brand
        // new connection.
        bool closeAfter = !o_.keepAlive || c.kind == Kind::Fresh;
        c.out = "GET " + prefix_ + (numbered_ ? std::to_string(issued_) : std::string()) +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: tarvo-server-load\r\n" +
                (closeAfter ? "Connection: close\r\n" : "") + "\r\n";
        c.sent = 0;
        c.in.clear();
        c.busy = true;
        c.started = Clock::now();
        // Sending at once may fail on a socket still connecting; Flush then returns and the
        // EPOLLOUT event resumes it.
        Flush(i);
    }

    void Flush(std::size_t i) {
        Connection& c = connections_[i];
        while (c.sent < c.out.size()) {
            ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0) {
                // Nothing can be sent yet (buffer full or connect pending): wait for EPOLLOUT.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN) return;
                Fail(i);
                return;
            }
            c.sent += static_cast<std::size_t>(n);
        }
    }

    // An outstanding request on a failed connection counts as an error and as unanswered; the slot
    // then reconnects, which is a no-op once MayIssue is false.
    void Fail(std::size_t i) {
        Connection& c = connections_[i];
        if (c.busy) {
            ++totals_.errors;
            ++totals_.unanswered;
        }
        if (c.kind == Kind::Silent) ++totals_.silentClosed;
        ++totals_.reconnects;
        Open(i);
    }

    void Handle(std::size_t i, uint32_t events) {
        Connection& c = connections_[i];
        // The slot may have been closed or reopened by an earlier event in the same batch.
        if (c.fd < 0) return;
        if (events & EPOLLOUT) Flush(i);
        if (!(events & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP))) return;
        char buffer[16384];
        while (true) {
            // Edge-triggered reads must continue until EAGAIN, or the remaining bytes would not be
            // reported again.
            ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.in.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // Closed by the server (or an error): finish what we have.
            if (!Complete(i)) {
                Fail(i);
            } else if (c.kind == Kind::Fresh) {
                epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
                close(c.fd);
                c.fd = -1;
            } else {
                // A busy slot whose server closed after a whole answer reconnects, and Open issues
                // its next request; an idle slot reconnects and waits for its next poll.
                ++totals_.reconnects;
                Open(i);
            }
            return;
        }
        if (Complete(i)) {
            if (c.kind == Kind::Fresh) {
                epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
                close(c.fd);
                c.fd = -1;
            } else if (c.kind == Kind::Idle) {
                // Waits for its next poll.
            } else if (!o_.keepAlive || closing_) {
                if (!o_.keepAlive) ++totals_.reconnects;
                Open(i);
            } else {
                // Keep-alive: the next request goes out on the same connection straight away.
                Issue(i);
            }
        }
    }

    static uint32_t Micros(Clock::duration d) {
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
        return static_cast<uint32_t>(std::clamp<long long>(us, 0, UINT32_MAX));
    }

    // True when a whole reply is in; it is then checked and counted.
    bool Complete(std::size_t i) {
        Connection& c = connections_[i];
        // Bytes on a slot with no request in flight (a silent one) never make an answer, so its
        // close ends in Fail.
        if (!c.busy) return false;
        std::size_t head = c.in.find("\r\n\r\n");
        if (head == std::string::npos) return false;
        std::size_t length = 0;
        std::size_t at = FindHeader(c.in, head, "content-length:");
        // Without Content-Length the body is taken as empty. FindHeader returns the offset after
        // the colon, and strtoul skips the space: "Content-Length: 5" gives 5.
        if (at != std::string::npos) length = std::strtoul(c.in.c_str() + at, nullptr, 10);
        // Headers are in but the body is not yet whole; wait for more.
        if (c.in.size() < head + 4 + length) return false;
        // Read by Handle right after this call, so the flag always describes the reply just
        // completed.
        closing_ = FindHeader(c.in, head, "connection: close") != std::string::npos;
        Clock::time_point now = Clock::now();
        uint32_t us = Micros(now - c.started);
        // With the default 2000 ms deadline, anything over 2,000,000 µs is late; a late answer
        // still counts as done.
        if (us > o_.deadlineMs * 1000) ++totals_.late;
        switch (c.kind) {
        case Kind::Busy:
            totals_.latencyUs.push_back(us);
            // Only the first answer after each Open goes into the connect-to-first-answer spread.
            if (!c.answeredOnce) totals_.firstReplyUs.push_back(Micros(now - c.opened));
            break;
        case Kind::Idle:
            totals_.idleUs.push_back(us);
            break;
        case Kind::Fresh:
            totals_.freshUs.push_back(Micros(now - c.opened));
            break;
        case Kind::Silent:
            break;
        }
        c.answeredOnce = true;
        // The status line must be HTTP/1.1 200 and the body must match the expected bytes in
        // content and length; any other answer counts as an error but still as done.
        bool ok = c.in.compare(0, 12, "HTTP/1.1 200") == 0 && c.in.compare(head + 4, length, expected_) == 0 &&
                  length == expected_.size();
        if (!ok) ++totals_.errors;
        ++totals_.done;
        c.busy = false;
        return true;
    }

    // Case-insensitive search within the headers, up to end, returning the offset just past the
    // match; it matches anywhere, not only at the start of a header line.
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
    bool numbered_;
    std::string expected_;
    int epoll_ = -1;
    std::vector<Connection> connections_;
    std::size_t freshIndex_ = 0;
    Totals totals_;
    long long issued_ = 0;
    bool closing_ = false;
    Clock::time_point start_, deadline_;
    double elapsed_ = 0;
};

// Sorts the vector in place and picks the rounded nearest rank: with 101 values p 0.99 gives index
// 99, and p 1.0 gives the maximum. The result is in milliseconds.
double Percentile(std::vector<uint32_t>& values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)] / 1000.0;
}

// Prints nothing for a kind of connection that produced no answers.
void PrintSpread(const char* name, std::vector<uint32_t>& values) {
    if (values.empty()) return;
    std::printf("%-10s %zu: p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  max %.2f ms\n", name, values.size(),
                Percentile(values, 0.50), Percentile(values, 0.90), Percentile(values, 0.99),
                Percentile(values, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        Usage();
        return 2;
    }
    // A write to a socket the peer has closed would otherwise end the process; SimpleGet uses
    // plain write, which has no MSG_NOSIGNAL.
    signal(SIGPIPE, SIG_IGN);
    // Every held connection is a descriptor.
    rlimit limit{};
    // Up to 5000 busy, 5000 idle and 5000 silent connections need about 15,000 descriptors, so the
    // soft limit is raised toward the hard one, capped at 65536.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        setrlimit(RLIMIT_NOFILE, &limit);
    }

    int port = o.port;
    pid_t server = -1;
    std::string dbFile;
    if (port <= 0) {
        server = StartServer(o, port, dbFile);
        if (server < 0) {
            std::fprintf(stderr, "tarvo-server-load: could not start %s --demo\n", o.server.c_str());
            // Cleans up whatever StartServer created before it failed.
            RemoveDatabase(dbFile);
            return 1;
        }
    }

    std::string prefix;
    std::string expected;
    bool numbered = true;
    int status = 0;
    std::string what;
    // With --path the same path is sent every time, unnumbered, and its first answer is taken as
    // the expected body.
    if (!o.path.empty()) {
        prefix = o.path;
        numbered = false;
        expected = SimpleGet(port, prefix);
        what = o.path;
    } else {
        // The client's view: the newest id of its 济南 keyword listing.
        const std::string keywords = tarvo::UrlEncodeText("济南");
        tarvo::TopPage top = tarvo::ParseTopPage(tarvo::FeedReplyText(
            SimpleGet(port, "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&KeyWords=" + keywords +
                                "&inType=8&Code=&InfoType=0&tmp=0")));
        long long maxId = 0;
        // The newest id is the largest numeric one; an id that is not a number reads as 0.
        for (const auto& r : top.records) maxId = std::max(maxId, std::atoll(r.id.c_str()));
        prefix = "/vendra/client2/GetSearchInfo.jsp?action=GetNewDatas&maxid=" + std::to_string(maxId) +
                 "&KeyWords=" + keywords + "&inType=8&Code=&InfoType=0&tmp=";
        // The expected answer is taken at tmp=0 and the load sends tmp=1 onward, so every poll
        // must get the same bytes whatever its tmp value.
        expected = SimpleGet(port, prefix + "0");
        // An id of 0 means the top page had no records or no answer; a decoded reply other than
        // OK@@ means the poll found something or failed.
        if (maxId <= 0 || tarvo::FeedReplyText(expected) != "OK@@") {
            std::fprintf(stderr, "tarvo-server-load: unexpected set-up replies (newest id %lld)\n", maxId);
            status = 1;
        }
        what = "济南 new-page poll, maxid=" + std::to_string(maxId);
    }
    if (status == 0 && expected.empty()) {
        std::fprintf(stderr, "tarvo-server-load: no answer to %s\n", prefix.c_str());
        status = 1;
    }
    // Binary mode keeps the body byte for byte, so it can be served elsewhere as the same answer.
    if (status == 0 && !o.saveBody.empty()) {
        std::ofstream out(o.saveBody, std::ios::binary | std::ios::trunc);
        out << expected;
        if (!out) {
            std::fprintf(stderr, "tarvo-server-load: cannot write %s\n", o.saveBody.c_str());
            status = 1;
        }
    }
    if (status == 0) {
        std::printf("tarvo-server-load: %d %s connections", o.connections, o.keepAlive ? "keep-alive" : "per-request");
        if (o.idle > 0) std::printf(", %d idle (a poll every %.1f s)", o.idle, o.idleIntervalS);
        if (o.silent > 0) std::printf(", %d silent", o.silent);
        if (o.fresh) std::printf(", a fresh client every 100 ms");
        std::printf("; %.0f s or %lld requests; %s\n", o.seconds, o.maxRequests, what.c_str());
        std::fflush(stdout);
        // Load keeps a reference to o, which lives until main returns.
        Load load(o, port, prefix, numbered, expected);
        Totals t = load.Run();
        std::printf("requests   %lld in %.2f s, errors %lld, reconnects %lld\n", t.done, load.Elapsed(), t.errors,
                    t.reconnects);
        // Elapsed includes the grace period after the time limit, so the rate is over the whole
        // run.
        std::printf("throughput %.0f requests/s\n", static_cast<double>(t.done) / load.Elapsed());
        std::printf("unanswered within %.0f ms: %lld (answered late %lld, never answered %lld)\n", o.deadlineMs,
                    t.late + t.unanswered, t.late, t.unanswered);
        PrintSpread("latency", t.latencyUs);
        PrintSpread("first", t.firstReplyUs);
        PrintSpread("idle", t.idleUs);
        PrintSpread("fresh", t.freshUs);
        if (o.silent > 0) std::printf("silent     %d held, %lld closed by the server\n", o.silent, t.silentClosed);
        // Any error, including a wrong or missing answer, gives exit status 1.
        if (t.errors > 0) status = 1;
    }

    // server is positive only when this process started it; a server given by --port is left
    // running.
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    // Called after the server has exited, so its database files are no longer in use when they are
    // removed.
    RemoveDatabase(dbFile);
    return status;
}
