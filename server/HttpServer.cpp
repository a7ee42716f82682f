#include "server/HttpServer.h"

// Boost 1.74's awaitable header uses std::exchange without including
// <utility>; GCC 12's headers no longer bring it in by themselves.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvo {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Every connection lives on one loop and one thread: the loop's own executor
// type, not a type-erased one, keeps the per-request cost down.
using Executor = asio::io_context::executor_type;
using Socket = tcp::socket::rebind_executor<Executor>::other;
using Acceptor = tcp::acceptor::rebind_executor<Executor>::other;
using Timer = asio::steady_timer::rebind_executor<Executor>::other;
template <typename T>
using Awaitable = asio::awaitable<T, Executor>;
constexpr asio::use_awaitable_t<Executor> kAwait;
using SteadyClock = std::chrono::steady_clock;

namespace {

// After a refused request the client may still be sending (a 1 MiB request
// line, say). Closing with unread data resets the connection, and a reset can
// destroy our answer before the client reads it; so what still comes is read
// and dropped, for a short while and up to a bound.
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 4u << 20;

// The first read of a request; a request line and a few headers fit.
constexpr std::size_t kFirstRead = 2048;
constexpr std::size_t kRead = 4096;

// The answer of a request, handed over from whatever thread the route
// answers on.
class ReplySlot {
public:
    void Fulfil(HttpResponse response) {
        std::function<void()> resume;
        {
            std::lock_guard lock(mutex_);
            if (ready_) return;
            response_ = std::move(response);
            ready_ = true;
            resume = std::move(resume_);
        }
        if (resume) resume();
    }
    bool Ready() {
        std::lock_guard lock(mutex_);
        return ready_;
    }
    // Runs `resume` once the answer is there (at once when it already is).
    void OnReady(std::function<void()> resume) {
        {
            std::lock_guard lock(mutex_);
            if (!ready_) {
                resume_ = std::move(resume);
                return;
            }
        }
        resume();
    }
    HttpResponse Take() { return std::move(response_); }

private:
    std::mutex mutex_;
    bool ready_ = false;
    HttpResponse response_;
    std::function<void()> resume_;
};

// A route that drops its Reply without answering would leave the connection
// waiting for good; the last copy going away answers 500 instead.
struct ReplyGuard {
    explicit ReplyGuard(std::shared_ptr<ReplySlot> s) : slot(std::move(s)) {}
    ReplyGuard(const ReplyGuard&) = delete;
    ReplyGuard& operator=(const ReplyGuard&) = delete;
    std::shared_ptr<ReplySlot> slot;
    ~ReplyGuard() {
        HttpResponse failed;
        failed.status = 500;
        failed.body = "Error";
        failed.close = true;
        slot->Fulfil(std::move(failed));
    }
};

struct ConnectionCount {
    std::atomic<std::size_t>& open;
    ~ConnectionCount() { open.fetch_sub(1, std::memory_order_relaxed); }
};

bool SplitAddress(const std::string& address, std::string& host, std::string& port) {
    std::size_t colon = address.rfind(':');
    if (colon == std::string::npos) return false;
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return !host.empty() && !port.empty();
}

// True when the request line in `buffer` (the start of a refused head) is
// longer than `limit` or not even complete within the head limit.
bool RequestLineTooLong(const beast::flat_buffer& buffer, std::size_t limit) {
    auto data = buffer.data();
    std::string_view text(static_cast<const char*>(data.data()), data.size());
    std::size_t end = text.find('\n');
    return end == std::string_view::npos || end > limit + 1;
}

// Connection troubles that end a connection without an answer: the peer went
// away, stayed silent past a deadline, or the server is stopping.
bool QuietEnd(const error_code& ec) {
    return ec == http::error::end_of_stream || ec == http::error::partial_message ||
           ec == beast::error::timeout || ec == asio::error::eof ||
           ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
           ec == asio::error::broken_pipe || ec == asio::error::not_connected ||
           ec.category() != http::make_error_code(http::error::end_of_stream).category();
}


// A connection's current deadline, checked by its loop's sweeper.
struct Watched {
    Socket* socket = nullptr;
    SteadyClock::time_point deadline = SteadyClock::time_point::max();
};

// One event loop, run by one thread, with the deadlines of its connections.
// Deadlines are seconds long, so one coarse sweep a fraction of the
// shortest time-out replaces a timer armed and cancelled on every read and
// write.
struct Loop {
    std::list<Watched> watched;  // destroyed after the loop (its connections)
    asio::io_context context{1};
};

class WatchGuard {
public:
    WatchGuard(Loop& loop, Socket& socket) : loop_(loop) {
        loop_.watched.push_front(Watched{&socket});
        it_ = loop_.watched.begin();
    }
    ~WatchGuard() { loop_.watched.erase(it_); }
    WatchGuard(const WatchGuard&) = delete;
    WatchGuard& operator=(const WatchGuard&) = delete;
    void ExpiresAfter(std::chrono::milliseconds t) { it_->deadline = SteadyClock::now() + t; }

private:
    Loop& loop_;
    std::list<Watched>::iterator it_;
};

const char* Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The status line and headers of an answer; the body follows unless the
// request was HEAD.
void WriteHead(std::string& out, const HttpResponse& response, bool keepAlive) {
    out.clear();
    out += "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += Reason(response.status);
    out += "\r\nContent-Type: ";
    out += response.contentType;
    out += "\r\nContent-Length: ";
    out += std::to_string(response.body.size());
    if (!response.location.empty()) {
        out += "\r\nLocation: ";
        for (char c : response.location) {
            if (c != '\r' && c != '\n') out += c;
        }
    }
    out += keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
}

}  // namespace

struct HttpServer::Impl {
    HttpLimits limits;
    HttpHandler handler;
    std::vector<std::unique_ptr<Loop>> loops;
    using WorkGuard = asio::executor_work_guard<Executor>;
    std::vector<WorkGuard> work;
    std::vector<std::unique_ptr<Acceptor>> acceptors;
    std::vector<std::thread> threads;
    std::atomic<std::size_t> open{0};
    std::atomic<std::size_t> next{0};
    bool started = false;
    bool stopped = false;
    std::mutex stateMutex;

    Loop& NextLoop() { return *loops[next.fetch_add(1, std::memory_order_relaxed) % loops.size()]; }

    Awaitable<void> Accept(Acceptor& acceptor);
    Awaitable<void> Sweep(Loop& loop);
    Awaitable<void> Session(Loop& loop, Socket socket);
    Awaitable<void> Refuse(Socket& socket, WatchGuard& watch, int status);
    // Fills `response` (GCC 12 mishandles a class returned through co_await).
    Awaitable<void> Dispatch(HttpRequest request, HttpResponse& response);
};

Awaitable<void> HttpServer::Impl::Accept(Acceptor& acceptor) {
    Timer pause(acceptor.get_executor());
    while (acceptor.is_open()) {
        error_code ec;
        Loop& loop = NextLoop();
        Socket socket(loop.context);
        co_await acceptor.async_accept(socket, asio::redirect_error(kAwait, ec));
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            // Out of descriptors or memory: give the open connections a
            // moment to end instead of spinning on the error.
            pause.expires_after(std::chrono::milliseconds(50));
            co_await pause.async_wait(asio::redirect_error(kAwait, ec));
            continue;
        }
        if (open.load(std::memory_order_relaxed) >= limits.maxConnections) {
            // Refused at once, without reading anything: a short 503 and
            // the connection closed. The open connections go on as before.
            static const char kBusy[] =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            socket.non_blocking(true, ec);
            socket.write_some(asio::buffer(kBusy, sizeof kBusy - 1), ec);
            socket.shutdown(tcp::socket::shutdown_both, ec);
            socket.close(ec);
            continue;
        }
        open.fetch_add(1, std::memory_order_relaxed);
        socket.set_option(tcp::no_delay(true), ec);
        asio::co_spawn(loop.context.get_executor(), Session(loop, std::move(socket)), asio::detached);
    }
}

Awaitable<void> HttpServer::Impl::Sweep(Loop& loop) {
    auto shortest = std::min({limits.headerTimeout, limits.keepAliveTimeout, limits.sendTimeout});
    auto tick = std::clamp<std::chrono::milliseconds>(shortest / 8, std::chrono::milliseconds(10),
                                                      std::chrono::milliseconds(250));
    Timer timer(loop.context.get_executor());
    while (true) {
        timer.expires_after(tick);
        error_code ec;
        co_await timer.async_wait(asio::redirect_error(kAwait, ec));
        if (ec) co_return;
        auto now = SteadyClock::now();
        for (Watched& w : loop.watched) {
            if (w.deadline <= now) {
                // The connection's pending read or write ends with an error
                // and the connection with it.
                w.socket->close(ec);
                w.deadline = SteadyClock::time_point::max();
            }
        }
    }
}

Awaitable<void> HttpServer::Impl::Dispatch(HttpRequest request, HttpResponse& response) {
    auto slot = std::make_shared<ReplySlot>();
    {
        auto guard = std::make_shared<ReplyGuard>(slot);
        Reply reply = [guard](HttpResponse answer) { guard->slot->Fulfil(std::move(answer)); };
        try {
            handler(std::move(request), std::move(reply));
        } catch (const std::exception&) {
            HttpResponse failed;
            failed.status = 500;
            failed.body = "Error";
            slot->Fulfil(std::move(failed));
        }
    }
    if (!slot->Ready()) {
        // The answer comes from another thread: wait on a timer that the
        // answer cancels, through this connection's own loop.
        Executor executor = co_await asio::this_coro::executor;
        auto wake = std::make_shared<Timer>(executor, Timer::time_point::max());
        slot->OnReady([wake, executor] { asio::post(executor, [wake] { wake->cancel(); }); });
        while (!slot->Ready()) {
            error_code ec;
            co_await wake->async_wait(asio::redirect_error(kAwait, ec));
        }
    }
    response = slot->Take();
}

Awaitable<void> HttpServer::Impl::Refuse(Socket& socket, WatchGuard& watch, int status) {
    HttpResponse answer;
    answer.status = status;
    answer.SetContent(limits.refusalBody, limits.refusalType);
    std::string out;
    WriteHead(out, answer, false);
    out += answer.body;
    error_code ec;
    watch.ExpiresAfter(limits.sendTimeout);
    co_await asio::async_write(socket, asio::buffer(out), asio::redirect_error(kAwait, ec));
    if (ec) co_return;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    watch.ExpiresAfter(std::chrono::duration_cast<std::chrono::milliseconds>(kLingerTime));
    static thread_local char sink[16384];
    std::size_t drained = 0;
    while (drained < kLingerBytes) {
        std::size_t n = co_await socket.async_read_some(asio::buffer(sink), asio::redirect_error(kAwait, ec));
        if (ec) break;
        drained += n;
    }
}

Awaitable<void> HttpServer::Impl::Session(Loop& loop, Socket socket) {
    ConnectionCount count{open};
    WatchGuard watch(loop, socket);
    error_code ec;
    std::string remote;
    std::string local;
    int localPort = 0;
    {
        auto peer = socket.remote_endpoint(ec);
        if (!ec) remote = peer.address().to_string();
        auto mine = socket.local_endpoint(ec);
        if (!ec) {
            local = mine.address().to_string();
            localPort = mine.port();
        }
    }
    // Writes that cannot finish at once must not block the loop.
    socket.non_blocking(true, ec);
    beast::flat_buffer buffer;
    std::string out;
    bool first = true;
    while (true) {
        // Waiting for a request to begin: a new connection gets the head
        // deadline, a kept-alive one the idle time-out.
        if (buffer.size() == 0) {
            watch.ExpiresAfter(first ? limits.headerTimeout : limits.keepAliveTimeout);
            std::size_t n =
                co_await socket.async_read_some(buffer.prepare(kFirstRead), asio::redirect_error(kAwait, ec));
            if (ec) break;
            buffer.commit(n);
        }
        first = false;

        // From its first byte, the whole request must arrive within the
        // head deadline. The parser takes what has arrived; more is read
        // only while it needs more (usually the first read held it all).
        watch.ExpiresAfter(limits.headerTimeout);
        http::request_parser<http::string_body> parser;
        parser.eager(true);
        parser.header_limit(static_cast<std::uint32_t>(
            std::min<std::size_t>(limits.maxRequestLine + limits.maxHeaderBytes + 4, UINT32_MAX)));
        parser.body_limit(limits.maxBodyBytes);
        std::size_t parsed = 0;  // bytes of the head the parser has taken (the request line first)
        while (true) {
            if (buffer.size() > 0) {
                std::size_t used = parser.put(buffer.data(), ec);
                if (ec == http::error::header_limit) break;  // the rest of the head stays for Refuse
                buffer.consume(used);
                parsed += used;
                if (ec == http::error::need_more) ec = {};
                if (ec || parser.is_done()) break;
            }
            std::size_t n = co_await socket.async_read_some(buffer.prepare(kRead), asio::redirect_error(kAwait, ec));
            if (ec) {
                if (ec == asio::error::eof) parser.put_eof(ec);
                if (!ec) ec = http::error::partial_message;
                break;
            }
            buffer.commit(n);
        }
        if (ec) {
            int status = 0;
            if (ec == http::error::header_limit) {
                // Nothing taken yet: the request line itself did not fit.
                status = parsed == 0 && RequestLineTooLong(buffer, limits.maxRequestLine) ? 414 : 431;
            } else if (ec == http::error::body_limit) {
                status = 413;
            } else if (!QuietEnd(ec)) {
                status = 400;
            }
            if (status != 0) co_await Refuse(socket, watch, status);
            break;
        }
        auto& message = parser.get();
        if (message.target().size() > limits.maxRequestLine) {
            co_await Refuse(socket, watch, 414);
            break;
        }

        const bool head = message.method() == http::verb::head;
        bool keepAlive = message.keep_alive();
        HttpResponse response;
        if (message.method() != http::verb::get && !head) {
            response.status = 405;
            response.SetContent(limits.refusalBody, limits.refusalType);
        } else {
            HttpRequest request;
            request.method = std::string(message.method_string());
            request.SetTarget(std::string_view(message.target().data(), message.target().size()));
            auto host = message.find(http::field::host);
            if (host != message.end()) request.host = std::string(host->value());
            request.remoteAddress = remote;
            request.localAddress = local;
            request.localPort = localPort;
            co_await Dispatch(std::move(request), response);
        }
        keepAlive = keepAlive && !response.close;

        WriteHead(out, response, keepAlive);
        if (!head) out += response.body;
        // A short answer nearly always fits the socket's buffer at once;
        // only what does not is left to an asynchronous write.
        std::size_t written = socket.write_some(asio::buffer(out), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            ec = {};
            written = 0;
        }
        if (ec) break;
        if (written < out.size()) {
            watch.ExpiresAfter(limits.sendTimeout);
            co_await asio::async_write(socket, asio::buffer(out.data() + written, out.size() - written),
                                       asio::redirect_error(kAwait, ec));
            if (ec) break;
        }
        if (!keepAlive) break;
    }
    socket.shutdown(tcp::socket::shutdown_send, ec);
    socket.close(ec);
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler) : impl_(std::make_unique<Impl>()) {
    impl_->limits = std::move(limits);
    impl_->handler = std::move(handler);
    int threads = impl_->limits.ioThreads;
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    impl_->limits.ioThreads = threads;
    for (int i = 0; i < threads; ++i) {
        // Each loop is run by one thread only.
        impl_->loops.push_back(std::make_unique<Loop>());
        impl_->work.emplace_back(impl_->loops.back()->context.get_executor());
    }
}

HttpServer::~HttpServer() {
    Stop();
    // Acceptors before their loops; the loops' destruction drops every
    // connection still open.
    impl_->acceptors.clear();
    impl_->work.clear();
    impl_->loops.clear();
}

bool HttpServer::Listen(const std::string& address, int& boundPort, std::string& error) {
    std::string host;
    std::string port;
    error = "cannot listen on " + address;
    if (!SplitAddress(address, host, port)) return false;
    asio::io_context& context = impl_->loops[impl_->acceptors.size() % impl_->loops.size()]->context;
    error_code ec;
    tcp::endpoint endpoint;
    asio::ip::address ip = asio::ip::make_address(host, ec);
    if (!ec) {
        endpoint = tcp::endpoint(ip, static_cast<unsigned short>(std::stoi(port)));
    } else {
        tcp::resolver resolver(context);
        auto results = resolver.resolve(host, port, tcp::resolver::passive, ec);
        if (ec || results.empty()) {
            error += ": unknown host";
            return false;
        }
        endpoint = results.begin()->endpoint();
    }
    auto acceptor = std::make_unique<Acceptor>(context);
    auto fail = [&](const error_code& code) {
        if (code == asio::error::address_in_use) {
            error += ": address in use";
        } else if (code == asio::error::access_denied) {
            error += ": permission denied";
        } else if (code == boost::system::errc::address_not_available) {
            error += ": no such local address";
        } else {
            error += ": " + code.message();
        }
        return false;
    };
    acceptor->open(endpoint.protocol(), ec);
    if (ec) return fail(ec);
    acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    acceptor->bind(endpoint, ec);
    if (ec) return fail(ec);
    // The system's widest backlog: a burst of new connections (every client
    // polling at once) must not lose SYNs, each of which costs a second.
    acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail(ec);
    boundPort = acceptor->local_endpoint(ec).port();
    impl_->acceptors.push_back(std::move(acceptor));
    error.clear();
    return true;
}

void HttpServer::Start() {
    std::lock_guard lock(impl_->stateMutex);
    if (impl_->started || impl_->stopped) return;
    impl_->started = true;
    for (auto& acceptor : impl_->acceptors) {
        asio::co_spawn(acceptor->get_executor(), impl_->Accept(*acceptor), asio::detached);
    }
    for (auto& loop : impl_->loops) {
        asio::co_spawn(loop->context.get_executor(), impl_->Sweep(*loop), asio::detached);
        asio::io_context* context = &loop->context;
        impl_->threads.emplace_back([context] { context->run(); });
    }
}

void HttpServer::Stop() {
    std::lock_guard lock(impl_->stateMutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
    for (auto& loop : impl_->loops) loop->context.stop();
    for (auto& thread : impl_->threads) {
        if (thread.joinable()) thread.join();
    }
    impl_->threads.clear();
    error_code ec;
    for (auto& acceptor : impl_->acceptors) acceptor->close(ec);
}

int HttpServer::IoThreads() const {
    return impl_->limits.ioThreads;
}

std::size_t HttpServer::OpenConnections() const {
    return impl_->open.load(std::memory_order_relaxed);
}

}  // namespace tarvo
