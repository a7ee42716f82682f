#pragma once
// A request as the routes see it and the answer they give, free of any HTTP
// library: the HTTP front (HttpServer) fills one and sends the other, and the
// routes, the tests and the store never see the library behind it.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tarvo {

struct HttpRequest {
    std::string method;         // "GET", "HEAD", ...
    std::string target;         // the request target exactly as received
    std::string path;           // the target's path, percent groups decoded
    // Query values, decoded ("+" is a blank, "%XX" a byte); the bytes are
    // GBK on this service. A key may occur more than once; the first counts.
    std::multimap<std::string, std::string> params;
    std::string host;           // the Host header
    std::string remoteAddress;  // the peer's address, no port
    std::string localAddress;   // the address the request arrived on
    int localPort = 0;

    bool HasParam(const std::string& key) const { return params.find(key) != params.end(); }
    // The first value of `key` as raw bytes; "" when missing.
    const std::string& ParamBytes(const std::string& key) const;

    // Splits `target` into path and query the way this service reads them.
    void SetTarget(std::string_view target);
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::string location;  // a redirect's address; "" for none
    // Close the connection after this answer.
    bool close = false;

    void SetContent(std::string bytes, std::string type) {
        body = std::move(bytes);
        contentType = std::move(type);
    }
    void Redirect(std::string address) {
        status = 302;
        location = std::move(address);
    }
};

// Hands a request's answer back to the HTTP front. Callable from any thread,
// once; the front resumes the connection on its own I/O thread.
using Reply = std::function<void(HttpResponse)>;

// "%XX" groups to bytes; with `plusIsBlank` a "+" becomes a blank. A "%" not
// followed by two hexadecimal digits is kept as it is.
std::string PercentDecode(std::string_view text, bool plusIsBlank);

}  // namespace tarvo
