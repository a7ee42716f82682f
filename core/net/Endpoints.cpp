/*
 * Turns printf-style path templates into strings of any length and joins a path to a host, either
 * for requests or for browser pages. FormatPath wraps FormatPathV, which formats into a 512-byte
 * stack buffer first and formats a second time only when the result is longer. RequestUrl adds
 * ":80" unless HasPort finds a port already.
 */
#include "core/net/Endpoints.h"

#include <cstdio>
#include <vector>

namespace tarvo {

std::string FormatPathV(const char* fmt, std::va_list args) {
    if (fmt == nullptr) {
        return {};
    }
    // vsnprintf uses up the va_list it is given, so each pass formats from its own copy and `args`
    // stays usable for the second pass.
    std::va_list copy;
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) {
        return {};
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        return std::string(small, static_cast<std::size_t>(n));
    }
    // n does not count the terminator, so a 600-character result needs 601 bytes.
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    va_copy(copy, args);
    n = std::vsnprintf(big.data(), big.size(), fmt, copy);
    va_end(copy);
    if (n < 0) {
        return {};
    }
    return std::string(big.data(), static_cast<std::size_t>(n));
}

std::string FormatPath(const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::string out = FormatPathV(fmt, args);
    va_end(args);
    return out;
}

namespace {

bool HasPort(const std::string& host) {
    // "name:port"; a bracketed IPv6 literal carries its port after "]".
    auto colon = host.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    auto bracket = host.rfind(']');
    // "[::1]:8080" has its last colon after "]", so it carries a port; in "[::1]" the last colon
    // comes before "]", so it does not.
    return bracket == std::string::npos || colon > bracket;
}

}  // namespace

std::string RequestUrl(const std::string& host, const std::string& path) {
    if (HasPort(host)) {
        return "http://" + host + path;
    }
    return "http://" + host + ":80" + path;
}

std::string PageUrl(const std::string& host, const std::string& path) {
    return "http://" + host + path;
}

}  // namespace tarvo
