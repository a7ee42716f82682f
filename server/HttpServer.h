#pragma once
// The HTTP/1.1 front of tarvo-server: a small fixed set of I/O threads, each
// running its own event loop, serves every connection. An open connection
// costs a little memory and never a thread, so idle, silent or slow clients
// cannot keep anyone else waiting.
//
// Each request is handed to the handler on the I/O thread that read it. A
// handler answers through its Reply, at once or later from any thread (slow
// work runs elsewhere and answers when done); the connection waits for that
// answer without holding its thread.
//
// Limits and time-outs (each a flag of tarvo-server, see ServerOptions):
// - a new connection must send its first request head within the head
//   deadline, and every request head (and its body) must arrive whole within
//   it, however slowly it trickles in;
// - between requests a keep-alive connection may stay idle for the keep-alive
//   time-out;
// - a request that cannot be read (malformed, request line or head or body
//   over its limit) is answered with a 4xx status and the connection closed;
// - beyond the connection cap a new connection is answered 503 and closed,
//   while the open ones keep being served.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/HttpMessage.h"

namespace tarvo {

struct HttpLimits {
    int ioThreads = 0;  // 0: one per core
    std::chrono::milliseconds headerTimeout{10000};
    std::chrono::milliseconds keepAliveTimeout{30000};
    std::chrono::milliseconds sendTimeout{10000};
    std::size_t maxConnections = 10000;
    std::size_t maxRequestLine = 8192;  // bytes of the request line
    std::size_t maxHeaderBytes = 16384; // bytes of the header fields
    std::size_t maxBodyBytes = 65536;
    // Body and type of the answers to requests refused before routing.
    std::string refusalBody;
    std::string refusalType = "text/plain";
};

using HttpHandler = std::function<void(HttpRequest&& request, Reply reply)>;

class HttpServer {
public:
    HttpServer(HttpLimits limits, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens on "host:port" (port 0 picks a free one; "[v6]:port"
    // for IPv6). False with `error` ("cannot listen on ADDRESS: reason").
    bool Listen(const std::string& address, int& boundPort, std::string& error);
    // Starts accepting on every address and the I/O threads.
    void Start();
    // Stops accepting and serving and joins the I/O threads; connections are
    // dropped. Safe to call twice.
    void Stop();

    int IoThreads() const;
    std::size_t OpenConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo
