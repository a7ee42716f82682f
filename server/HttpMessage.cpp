/*
 * Decodes percent-encoded text and splits a request target into a decoded path and a multimap of
 * decoded query parameters. SetTarget drops any fragment, decodes the path without turning "+"
 * into a blank, and decodes each query key and value with it.
 */
#include "server/HttpMessage.h"

namespace tarvo {

namespace {

// Returns -1 for any non-hex character, which makes PercentDecode keep the "%" as it is.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsBlank) {
    // Decoded output is never longer than the input, so the buffer is sized once and trimmed at
    // the end.
    std::string out(text.size(), '\0');
    char* o = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A "%4" at the very end fails this check and is copied unchanged.
        if (c == '%' && i + 2 < text.size()) {
            int hi = HexValue(text[i + 1]);
            int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                *o++ = static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        *o++ = (plusIsBlank && c == '+') ? ' ' : c;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

const std::string& HttpRequest::ParamBytes(const std::string& key) const {
    // A static empty string keeps the returned reference valid when the key is absent.
    static const std::string kNone;
    auto it = params.find(key);
    return it == params.end() ? kNone : it->second;
}

void HttpRequest::SetTarget(std::string_view text) {
    target = std::string(text);
    params.clear();
    std::string_view rest = text.substr(0, text.find('#'));
    std::size_t mark = rest.find('?');
    path = PercentDecode(rest.substr(0, mark), false);
    if (mark == std::string_view::npos) return;
    std::string_view query = rest.substr(mark + 1);
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // Empty pieces, as in "a=1&&b=2", are skipped.
        if (!pair.empty()) {
            std::size_t eq = pair.find('=');
            std::string key = PercentDecode(pair.substr(0, eq), true);
            // A pair without "=" stores its key with an empty value.
            std::string value =
                eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
            params.emplace(std::move(key), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
}

}  // namespace tarvo
