/*
 * Byte-level codecs for the service's wire text: URL encoding and decoding, Base64 in both
 * directions, and a lenient decoder for feed replies. That decoder combines Base64 with URL
 * decoding, where "@" stands for "%". The *Text wrappers route the same codecs through Utf8ToGbk
 * or GbkToUtf8. ToInt is a saturating integer parser used on service fields.
 */
#include "core/net/Codecs.h"

#include <array>
#include <climits>
#include <cstdint>

#include "core/net/TextCodec.h"

namespace tarvo {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for any character outside the alphabet, "=" and whitespace included; the callers rely
// on that to pad or skip.
constexpr int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

constexpr int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsWhite(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decodes groups of four sextets. `values` holds the sextet values of the
// input; `drop` is how many bytes to remove from the end for trailing "=".
std::string DecodeSextets(const std::string& values, std::size_t drop) {
    std::string out;
    out.reserve(values.size() / 4 * 3);
    // Only whole groups of four are read. Base64Decode always pads its input to a multiple of
    // four, so nothing is lost there.
    for (std::size_t i = 0; i + 3 < values.size(); i += 4) {
        unsigned v = (static_cast<unsigned char>(values[i]) << 18) |
                     (static_cast<unsigned char>(values[i + 1]) << 12) |
                     (static_cast<unsigned char>(values[i + 2]) << 6) |
                     static_cast<unsigned char>(values[i + 3]);
        out.push_back(static_cast<char>((v >> 16) & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
        out.push_back(static_cast<char>(v & 0xFF));
    }
    // Clamping keeps a drop larger than the output from wrapping the size; the result is then
    // empty.
    if (drop > out.size()) drop = out.size();
    out.resize(out.size() - drop);
    return out;
}

}  // namespace

std::string UrlEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        // Only ASCII letters and digits pass unchanged, and any ASCII whitespace becomes "+".
        // Everything else, "-", "." and bytes of 0x80 and up included, becomes %XX in upper-case
        // hex. Example: "a b/" becomes "a+b%2F".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out.push_back(static_cast<char>(c));
        } else if (IsWhite(c)) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    // One leftover byte gives two characters plus "==", and two leftover bytes give three
    // characters plus "=". Example: "M" (0x4D) becomes "TQ==".
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Unlike DecodeFeedReply, a foreign character is not skipped but counts as a zero sextet in its
// place.
std::string Base64Decode(std::string_view text) {
    std::string padded(text);
    while (padded.size() % 4 != 0) padded.push_back('=');
    std::string values;
    values.reserve(padded.size());
    for (char c : padded) {
        int v = Base64Value(static_cast<unsigned char>(c));
        values.push_back(static_cast<char>(v < 0 ? 0 : v));
    }
    // One byte less per trailing "=".
    std::size_t trailing = 0;
    // Padding added above counts as trailing "=". Example: "TQ" becomes "TQ==", which decodes to
    // 0x4D 0x00 0x00; dropping two bytes leaves "M".
    for (std::size_t i = padded.size(); i > 0 && padded[i - 1] == '='; --i) ++trailing;
    return DecodeSextets(values, trailing);
}

// Status replies are plain Base64; only the feed decoder does the "@" and URL steps.
std::string DecodeStatusReply(std::string_view reply) { return Base64Decode(reply); }

std::string DecodeFeedReply(std::string_view reply) {
    // Foreign characters, "=" among them, are skipped rather than zeroed. A
    // short last group of two or three sextets still carries one or two bytes,
    // which is what its "=" padding would have said.
    //
    // Replies run to a mebibyte and more, so this is done in two passes over
    // one buffer: Base64 into it, then "@" to "%" and URL-decoding in place
    // (the decoded text is never longer than what it is decoded from).
    static constexpr auto kSextet = [] {
        std::array<signed char, 256> t{};
        for (int c = 0; c < 256; ++c) t[c] = static_cast<signed char>(Base64Value(static_cast<unsigned char>(c)));
        return t;
    }();
    // The same, already shifted into place for each position of a group; a
    // foreign character sets the top bit.
    static constexpr auto kShifted = [] {
        std::array<std::array<std::uint32_t, 256>, 4> t{};
        for (int pos = 0; pos < 4; ++pos)
            for (int c = 0; c < 256; ++c) {
                const int v = Base64Value(static_cast<unsigned char>(c));
                // Example: "B" (value 1) is 1 << 18 at position 0 and 1 at position 3. OR-ing four
                // entries sets the top bit if any of the four characters is foreign.
                t[pos][c] = v < 0 ? 0x80000000u : static_cast<std::uint32_t>(v) << (18 - 6 * pos);
            }
        return t;
    }();
    static constexpr auto kHex = [] {
        std::array<signed char, 256> t{};
        for (int c = 0; c < 256; ++c) t[c] = static_cast<signed char>(HexValue(static_cast<unsigned char>(c)));
        return t;
    }();

    // Every four input characters yield at most three bytes, and the extra three leave room for
    // the short last group, so the writes never go past the buffer.
    std::string out(reply.size() / 4 * 3 + 3, '\0');
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(reply.data());
    const auto* const end = p + reply.size();
    unsigned acc = 0;
    int pending = 0;  // sextets in acc
    while (p < end) {
        // Whole groups of four alphabet characters, the usual case.
        if (pending == 0 && end - p >= 4) {
            const std::uint32_t v = kShifted[0][p[0]] | kShifted[1][p[1]] | kShifted[2][p[2]] | kShifted[3][p[3]];
            if (!(v & 0x80000000u)) {
                *o++ = static_cast<char>((v >> 16) & 0xFF);
                *o++ = static_cast<char>((v >> 8) & 0xFF);
                *o++ = static_cast<char>(v & 0xFF);
                p += 4;
                continue;
            }
        }
        const int v = kSextet[*p++];
        // A foreign character is dropped without touching the accumulator or the pending count.
        if (v < 0) continue;
        acc = (acc << 6) | static_cast<unsigned>(v);
        if (++pending == 4) {
            *o++ = static_cast<char>((acc >> 16) & 0xFF);
            *o++ = static_cast<char>((acc >> 8) & 0xFF);
            *o++ = static_cast<char>(acc & 0xFF);
            acc = 0;
            pending = 0;
        }
    }
    // A single leftover sextet holds no whole byte and is dropped. Example: "TQ" leaves acc =
    // 0x4D0; shifting it by 12 gives 0x4D0000, which yields the byte "M".
    if (pending >= 2) {
        acc <<= 6 * (4 - pending);
        *o++ = static_cast<char>((acc >> 16) & 0xFF);
        if (pending == 3) *o++ = static_cast<char>((acc >> 8) & 0xFF);
    }
    const std::size_t size = static_cast<std::size_t>(o - out.data());

    // "@" stands for "%"; then URL-decoding as UrlDecode does it. Hex digits
    // are never "@" nor "%", so the group test can look at the raw bytes.
    char* const buf = out.data();
    std::size_t w = 0;
    // The read index r never falls behind the write index w, so decoding in place never overwrites
    // a byte that is still to be read. Example: "@41" becomes "A".
    for (std::size_t r = 0; r < size; ++r) {
        char c = buf[r];
        if (c == '@') c = '%';
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && r + 2 < size) {
            const int hi = kHex[static_cast<unsigned char>(buf[r + 1])];
            const int lo = kHex[static_cast<unsigned char>(buf[r + 2])];
            // OR-ing the two values is negative if either is -1, so one test checks both digits.
            if ((hi | lo) >= 0) {
                c = static_cast<char>(hi * 16 + lo);
                r += 2;
            }
        }
        buf[w++] = c;
    }
    out.resize(w);
    return out;
}

// The text wrappers pass UTF-8 text through Utf8ToGbk before encoding, and decoded bytes through
// GbkToUtf8 after decoding.
std::string UrlEncodeText(std::string_view utf8) { return UrlEncode(Utf8ToGbk(utf8)); }
std::string StatusReplyText(std::string_view reply) { return GbkToUtf8(DecodeStatusReply(reply)); }
std::string FeedReplyText(std::string_view reply) { return GbkToUtf8(DecodeFeedReply(reply)); }
std::string Base64EncodeText(std::string_view utf8) { return Base64Encode(Utf8ToGbk(utf8)); }
std::string Base64DecodeText(std::string_view text) { return GbkToUtf8(Base64Decode(text)); }

// Skips leading whitespace, takes an optional sign, then reads digits up to the first non-digit.
// With no digits the result is 0. Examples: "  +7" gives 7, "-12x" gives -12, "abc" gives 0.
long long ToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsWhite(static_cast<unsigned char>(text[i]))) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        neg = text[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the value so far exceeds (LLONG_MAX - 9) / 10, another digit could overflow. The
        // result then saturates to LLONG_MAX, or to LLONG_MIN with a minus sign.
        if (v > (LLONG_MAX - 9) / 10) return neg ? LLONG_MIN : LLONG_MAX;
        v = v * 10 + (text[i] - '0');
    }
    return neg ? -v : v;
}

}  // namespace tarvo
