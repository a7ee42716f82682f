#include "core/account/AccountText.h"

#include "core/net/TextCodec.h"

namespace tarvo::accounttext {

bool LengthIn(std::string_view utf8, std::size_t min, std::size_t max) {
    const std::size_t n = GbkLength(utf8);
    return n >= min && n <= max;
}

bool HasChineseByte(std::string_view utf8) {
    // Any byte of 0x80 or more in UTF-8 is also one in GBK (and the other
    // way round): both encode ASCII, and only ASCII, as single low bytes.
    for (unsigned char c : utf8)
        if (c >= 0x80) return true;
    return false;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace tarvo::accounttext
