// The codecs on every kind of input the network can deliver: random bytes,
// cut-off groups, foreign characters. Every result is defined, nothing
// crashes, and whatever was encoded comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"

namespace tarvo {
namespace {

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Random text over `alphabet`.
std::string RandomText(std::mt19937& rng, std::size_t n, const std::string& alphabet) {
    std::string s(n, '\0');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// What the URL codec gives back: every white-space byte as a blank.
std::string WhiteAsBlank(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') c = ' ';
    return s;
}

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates).
bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string Utf8Of(unsigned cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(CodecsRandom, Base64AndUrlRoundTripEveryLength) {
    std::mt19937 rng(20260312);
    // Lengths 0..200 cover every remainder modulo 3 and 4 many times over.
    for (std::size_t n = 0; n <= 200; ++n) {
        for (int round = 0; round < 5; ++round) {
            const std::string bytes = RandomBytes(rng, n);
            const std::string b64 = Base64Encode(bytes);
            ASSERT_EQ(b64.size(), (n + 2) / 3 * 4) << n;
            ASSERT_TRUE(std::all_of(b64.begin(), b64.end(), [](char c) { return IsBase64Char(c) || c == '='; }));
            ASSERT_EQ(Base64Decode(b64), bytes) << n;
            ASSERT_EQ(DecodeStatusReply(b64), bytes) << n;
            // Stored without its padding, the value decodes the same.
            std::string bare = b64;
            while (!bare.empty() && bare.back() == '=') bare.pop_back();
            ASSERT_EQ(Base64Decode(bare), bytes) << n;

            const std::string url = UrlEncode(bytes);
            ASSERT_TRUE(std::all_of(url.begin(), url.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' ||
                       c == '+';
            })) << url;
            ASSERT_EQ(UrlDecode(url), WhiteAsBlank(bytes)) << n;

            // The feed wire form: URL-encoded, "%" written as "@", Base64.
            std::string wire = url;
            std::replace(wire.begin(), wire.end(), '%', '@');
            ASSERT_EQ(DecodeFeedReply(Base64Encode(wire)), WhiteAsBlank(bytes)) << n;
        }
    }
}

TEST(CodecsRandom, FeedDecoderMatchesItsDefinitionOnAnyText) {
    // A feed reply is Base64 with foreign characters skipped, then "@" for
    // "%", then URL-decoding: the composition of the plain codecs. Random
    // text heavy in the characters that matter, and bytes of every value.
    const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/====@@%%**\r\n \x80\xFF";
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t n = rng() % 64;
        const std::string reply = (round % 4 == 0) ? RandomBytes(rng, n) : RandomText(rng, n, alphabet);
        std::string kept;
        std::copy_if(reply.begin(), reply.end(), std::back_inserter(kept), IsBase64Char);
        std::string bytes = Base64Decode(kept);
        std::replace(bytes.begin(), bytes.end(), '@', '%');
        ASSERT_EQ(DecodeFeedReply(reply), UrlDecode(bytes)) << reply;
        // The status decoder never gives more than three bytes per four characters.
        ASSERT_LE(DecodeStatusReply(reply).size(), (n + 3) / 4 * 3);
    }
    // Wire text whose decoded form is all "@", "+", hex digits and cut-off groups.
    const std::string urlish = "@%+0123456789ABCDEFabcdefxG";
    for (int round = 0; round < 20000; ++round) {
        std::string wire = RandomText(rng, rng() % 32, urlish);
        std::string expect = wire;
        std::replace(expect.begin(), expect.end(), '@', '%');
        ASSERT_EQ(DecodeFeedReply(Base64Encode(wire)), UrlDecode(expect)) << wire;
    }
}

TEST(CodecsBadInput, MalformedBase64AndCutOffPercentGroups) {
    const std::pair<std::string, std::string> base64[] = {
        {"Z", ""},           // one sextet carries no whole byte
        {"Zg", "f"},         // two carry one
        {"Zm8", "fo"},       // three carry two
        {"Zg=", "f"},        // short padding
        {"=", ""},           // padding alone
        {"====", ""},
        {"Zm9vYg", "foob"},  // a last group cut short
    };
    for (const auto& [in, out] : base64) EXPECT_EQ(Base64Decode(in), out) << in;

    const std::pair<std::string, std::string> url[] = {
        {"%", "%"},     {"%4", "%4"},   {"a%4", "a%4"}, {"%4G", "%4G"}, {"%G1", "%G1"},
        {"%%41", "%A"}, {"%41%", "A%"}, {"%+1", "% 1"}, {"%%", "%%"},   {"+%2B+", " + "},
        {"%00", std::string(1, '\0')},
    };
    for (const auto& [in, out] : url) EXPECT_EQ(UrlDecode(in), out) << in;

    // The same groups cut off inside a feed reply.
    for (const auto& [in, out] : url) {
        std::string wire = in;
        std::replace(wire.begin(), wire.end(), '%', '@');
        EXPECT_EQ(DecodeFeedReply(Base64Encode(wire)), out) << in;
    }
    // A reply cut off mid-group keeps the whole bytes it carries.
    const std::string full = Base64Encode("3@@12@@");
    EXPECT_EQ(DecodeFeedReply(full.substr(0, 6)), "3%%1");
    EXPECT_EQ(DecodeFeedReply(full.substr(0, 5)), "3%%");
}

TEST(TextCodecBadInput, InvalidGbkGivesReplacementCharactersNeverACrash) {
    const std::string kBad = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"\xFF", kBad},                                  // no lead byte
        {"\x81", kBad},                                  // lead byte at the end
        {"a\x81", "a" + kBad},
        {"\x81\x20z", kBad + " z"},                      // trail byte out of range
        {"\x81\x30", kBad + "0"},                        // four-byte form cut after two
        {"\x81\x30\x81", kBad + "0" + kBad},             // ... and after three
        {"\xB1\xB1\xFF\xBE\xA9", "北" + kBad + "京"},      // a bad byte between characters
        {std::string("\x00x", 2), std::string("\x00x", 2)},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(GbkToUtf8(in), out);

    // Random bytes: always well-formed UTF-8, at most one character per byte,
    // and pure ASCII comes through unchanged.
    std::mt19937 rng(99);
    for (int round = 0; round < 5000; ++round) {
        const std::string in = RandomBytes(rng, rng() % 40);
        const std::string out = GbkToUtf8(in);
        ASSERT_TRUE(ValidUtf8(out)) << round;
        const auto chars = std::count_if(out.begin(), out.end(),
                                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        ASSERT_LE(static_cast<std::size_t>(chars), in.size());
        std::string ascii = in;
        for (char& c : ascii) c = static_cast<char>(c & 0x7F);
        ASSERT_EQ(GbkToUtf8(ascii), ascii);
    }

    // Invalid UTF-8 going out: each bad byte becomes "?".
    EXPECT_EQ(Utf8ToGbk("a\xFF" "b"), "a?b");
    EXPECT_EQ(Utf8ToGbk("\xE5\x8C"), "??");
    EXPECT_EQ(GbkLength("a\xFF"), 2u);
}

TEST(TextCodecRoundTrip, CharactersOfEveryFormComeBack) {
    // Ranges with one-, two- and four-byte GB18030 forms: ASCII, Latin-1,
    // CJK, full-width forms, Hangul and Tibetan (four bytes), emoji and CJK
    // extension B (four bytes, outside the basic plane).
    const std::pair<unsigned, unsigned> ranges[] = {
        {0x20, 0x7E},       {0xA0, 0xFF},       {0x4E00, 0x9FA5},   {0xFF01, 0xFF5E},
        {0xAC00, 0xD7A3},   {0x0F00, 0x0FBF},   {0x1F600, 0x1F64F}, {0x20000, 0x2A6D6},
    };
    std::mt19937 rng(2026);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int k = 0; k < 40; ++k) {
            const auto& [lo, hi] = ranges[rng() % std::size(ranges)];
            text += Utf8Of(lo + rng() % (hi - lo + 1));
        }
        const std::string gbk = Utf8ToGbk(text);
        ASSERT_EQ(GbkToUtf8(gbk), text);
        ASSERT_EQ(FeedReplyText([&] {
                      std::string w = UrlEncode(gbk);
                      std::replace(w.begin(), w.end(), '%', '@');
                      return Base64Encode(w);
                  }()),
                  text);
    }
}

}  // namespace
}  // namespace tarvo
