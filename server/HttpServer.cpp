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
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvo {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// After a refused request the client may still be sending (a 1 MiB request
// line, say). Closing with unread data resets the connection, and a reset can
// destroy our answer before the client reads it; so what still comes is read
// and dropped, for a short while and up to a bound.
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 4u << 20;

// The first read of a request; a request line and a few headers fit.
constexpr std::size_t kFirstRead = 2048;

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

}  // namespace

struct HttpServer::Impl {
    HttpLimits limits;
    HttpHandler handler;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;
    std::vector<WorkGuard> work;
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::vector<std::thread> threads;
    std::atomic<std::size_t> open{0};
    std::atomic<std::size_t> next{0};
    bool started = false;
    bool stopped = false;
    std::mutex stateMutex;

    asio::io_context& NextContext() {
        return *contexts[next.fetch_add(1, std::memory_order_relaxed) % contexts.size()];
    }

    asio::awaitable<void> Accept(tcp::acceptor& acceptor);
    asio::awaitable<void> Session(tcp::socket socket);
    asio::awaitable<void> Refuse(beast::tcp_stream& stream, int status);
    // Fills `response` (GCC 12 mishandles a class returned through co_await).
    asio::awaitable<void> Dispatch(HttpRequest request, HttpResponse& response);
};

asio::awaitable<void> HttpServer::Impl::Accept(tcp::acceptor& acceptor) {
    asio::steady_timer pause(acceptor.get_executor());
    while (acceptor.is_open()) {
        error_code ec;
        tcp::socket socket = co_await acceptor.async_accept(asio::any_io_executor(NextContext().get_executor()),
                                                             asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            // Out of descriptors or memory: give the open connections a
            // moment to end instead of spinning on the error.
            pause.expires_after(std::chrono::milliseconds(50));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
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
        asio::any_io_executor executor = socket.get_executor();
        asio::co_spawn(executor, Session(std::move(socket)), asio::detached);
    }
}

asio::awaitable<void> HttpServer::Impl::Dispatch(HttpRequest request, HttpResponse& response) {
    auto slot = std::make_shared<ReplySlot>();
    {
        auto guard = std::make_shared<ReplyGuard>(slot);
        Reply reply = [guard](HttpResponse response) { guard->slot->Fulfil(std::move(response)); };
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
        asio::any_io_executor executor = co_await asio::this_coro::executor;
        auto wake = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
        slot->OnReady([wake, executor] { asio::post(executor, [wake] { wake->cancel(); }); });
        while (!slot->Ready()) {
            error_code ec;
            co_await wake->async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
    }
    response = slot->Take();
}

asio::awaitable<void> HttpServer::Impl::Refuse(beast::tcp_stream& stream, int status) {
    http::response<http::string_body> answer{static_cast<http::status>(status), 11};
    answer.set(http::field::content_type, limits.refusalType);
    answer.keep_alive(false);
    answer.body() = limits.refusalBody;
    answer.prepare_payload();
    error_code ec;
    stream.expires_after(limits.sendTimeout);
    co_await http::async_write(stream, answer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.expires_after(kLingerTime);
    static thread_local char sink[16384];
    std::size_t drained = 0;
    while (drained < kLingerBytes) {
        std::size_t n = co_await stream.async_read_some(asio::buffer(sink),
                                                        asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
        drained += n;
    }
}

asio::awaitable<void> HttpServer::Impl::Session(tcp::socket socket) {
    ConnectionCount count{open};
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
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    bool first = true;
    while (true) {
        // Waiting for a request to begin: a new connection gets the head
        // deadline, a kept-alive one the idle time-out.
        if (buffer.size() == 0) {
            stream.expires_after(first ? limits.headerTimeout : limits.keepAliveTimeout);
            std::size_t n = co_await stream.async_read_some(buffer.prepare(kFirstRead),
                                                            asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
            buffer.commit(n);
        }
        first = false;

        // From its first byte, the whole request must arrive within the
        // head deadline.
        stream.expires_after(limits.headerTimeout);
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(
            std::min<std::size_t>(limits.maxRequestLine + limits.maxHeaderBytes + 4, UINT32_MAX)));
        parser.body_limit(limits.maxBodyBytes);
        co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            int status = 0;
            if (ec == http::error::header_limit) {
                status = RequestLineTooLong(buffer, limits.maxRequestLine) ? 414 : 431;
            } else if (ec == http::error::body_limit) {
                status = 413;
            } else if (!QuietEnd(ec)) {
                status = 400;
            }
            if (status != 0) co_await Refuse(stream, status);
            break;
        }
        auto& message = parser.get();
        if (message.target().size() > limits.maxRequestLine) {
            co_await Refuse(stream, 414);
            break;
        }

        const bool head = message.method() == http::verb::head;
        bool keepAlive = message.keep_alive();
        HttpResponse response;
        if (message.method() != http::verb::get && !head) {
            response.status = 405;
            response.body = limits.refusalBody;
            response.contentType = limits.refusalType;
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

        http::response<http::string_body> answer{static_cast<http::status>(response.status), message.version()};
        answer.set(http::field::content_type, response.contentType);
        if (!response.location.empty()) answer.set(http::field::location, response.location);
        answer.keep_alive(keepAlive);
        if (head) {
            answer.content_length(response.body.size());
        } else {
            answer.body() = std::move(response.body);
            answer.prepare_payload();
        }
        stream.expires_after(limits.sendTimeout);
        co_await http::async_write(stream, answer, asio::redirect_error(asio::use_awaitable, ec));
        if (ec || !keepAlive) break;
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.socket().close(ec);
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler) : impl_(std::make_unique<Impl>()) {
    impl_->limits = std::move(limits);
    impl_->handler = std::move(handler);
    int threads = impl_->limits.ioThreads;
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    impl_->limits.ioThreads = threads;
    for (int i = 0; i < threads; ++i) {
        // Each loop is run by one thread only.
        impl_->contexts.push_back(std::make_unique<asio::io_context>(1));
        impl_->work.emplace_back(impl_->contexts.back()->get_executor());
    }
}

HttpServer::~HttpServer() {
    Stop();
    // Acceptors before their loops; the loops' destruction drops every
    // connection still open.
    impl_->acceptors.clear();
    impl_->work.clear();
    impl_->contexts.clear();
}

bool HttpServer::Listen(const std::string& address, int& boundPort, std::string& error) {
    std::string host;
    std::string port;
    error = "cannot listen on " + address;
    if (!SplitAddress(address, host, port)) return false;
    asio::io_context& context = *impl_->contexts[impl_->acceptors.size() % impl_->contexts.size()];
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
    auto acceptor = std::make_unique<tcp::acceptor>(context);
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
    for (auto& context : impl_->contexts) {
        asio::io_context* loop = context.get();
        impl_->threads.emplace_back([loop] { loop->run(); });
    }
}

void HttpServer::Stop() {
    std::lock_guard lock(impl_->stateMutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
    for (auto& context : impl_->contexts) context->stop();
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
