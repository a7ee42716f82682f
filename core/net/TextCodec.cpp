#include "core/net/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarvo {
namespace {

// iconv descriptors are not safe to share between threads; one per call is
// cheap enough for the sizes we convert (replies of a few hundred kilobytes).
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts with iconv; on an invalid or incomplete sequence, appends
// `replacement`, skips one input byte and carries on.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement) {
    std::string out;
    if (in.empty()) return out;
    Iconv cv(to, from);
    if (!cv.ok()) return out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[4096];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: one bad byte, replaced; then resynchronise.
        out.append(replacement);
        ++src;
        --srcLeft;
        iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none for these encodings, but harmless).
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cv.get(), nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    return out;
}


// UTF-8 of every two-byte GB18030 sequence iconv accepts; length 0 for the
// rest, which take the slow path.
struct PairTable {
    struct Entry {
        char utf8[4];
        unsigned char length;
    };
    std::vector<Entry> entries;  // (lead - 0x81) * 256 + trail
    bool ok = false;             // iconv knows GB18030
};

const PairTable& Pairs() {
    static const PairTable table = [] {
        PairTable t;
        t.entries.resize(126 * 256, PairTable::Entry{{}, 0});
        Iconv cv("UTF-8", "GB18030");
        if (!cv.ok()) return t;
        t.ok = true;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char buf[8];
                char* src = in;
                size_t srcLeft = 2;
                char* dst = buf;
                size_t dstLeft = sizeof buf;
                const size_t r = iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft);
                iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
                const size_t len = static_cast<size_t>(dst - buf);
                if (r == static_cast<size_t>(-1) || srcLeft != 0 || len == 0 || len > 4) continue;
                PairTable::Entry& e = t.entries[(lead - 0x81) * 256 + trail];
                std::memcpy(e.utf8, buf, len);
                e.length = static_cast<unsigned char>(len);
            }
        }
        return t;
    }();
    return table;
}

// Converts the one character `in` starts with, as iconv reads it, and
// returns how many bytes it took; a broken or cut-off sequence gives U+FFFD
// and one byte. GB18030 characters are at most four bytes long.
std::size_t SlowCharacter(std::string_view in, std::string& out) {
    // Rare enough that a descriptor per thread, kept, beats one per call.
    thread_local Iconv cv("UTF-8", "GB18030");
    const std::size_t most = in.size() < 4 ? in.size() : 4;
    for (std::size_t len = 1; len <= most; ++len) {
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = len;
        char buf[16];
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t r = iconv(cv.get(), &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) {
            out.append(buf, static_cast<size_t>(dst - buf));
            return len;
        }
        iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
        if (errno != EINVAL) break;  // EILSEQ: not a character at all
    }
    out.append("\xEF\xBF\xBD");
    return 1;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) { return Convert("GB18030", "UTF-8", utf8, "?"); }

std::string GbkToUtf8(std::string_view gbk) {
    // Replies are mostly ASCII and two-byte characters: those go through a
    // table built once from iconv itself, so the result is iconv's. Anything
    // else (four-byte GB18030 forms, broken bytes, a lead byte at the end) is
    // handed to iconv one character at a time, as the general conversion does.
    const PairTable& table = Pairs();
    if (!table.ok) return Convert("UTF-8", "GB18030", gbk, "\xEF\xBF\xBD");
    // Written through a pointer, a block of input at a time: the buffer is
    // first made large enough for the block's worst case (three bytes out
    // per byte in, for U+FFFD), plus room for a character that runs past it.
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kSlack = 16;
    const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t n = gbk.size();
    std::string out(n + n / 2 + kSlack, '\0');
    std::size_t w = 0;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t stop = n - i < kBlock ? n : i + kBlock;
        const std::size_t need = w + 3 * (stop - i) + kSlack;
        if (out.size() < need) out.resize(std::max(need, out.size() * 2));
        char* o = out.data() + w;
        while (i < stop) {
            const unsigned char c = p[i];
            if (c < 0x80) {
                // Numbers, separators and times come in runs of ASCII.
                std::uint64_t word;
                if (i + 8 <= stop && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0)) {
                    std::memcpy(o, &word, 8);
                    o += 8;
                    i += 8;
                } else {
                    *o++ = static_cast<char>(c);
                    ++i;
                }
                continue;
            }
            if (i + 1 < n && c >= 0x81 && c <= 0xFE) {
                const PairTable::Entry& e = table.entries[(c - 0x81) * 256 + p[i + 1]];
                if (e.length > 0) {
                    std::memcpy(o, e.utf8, 4);
                    o += e.length;
                    i += 2;
                    continue;
                }
            }
            std::string one;
            i += SlowCharacter(gbk.substr(i), one);
            std::memcpy(o, one.data(), one.size());
            o += one.size();
        }
        w = static_cast<std::size_t>(o - out.data());
    }
    out.resize(w);
    return out;
}

std::size_t GbkLength(std::string_view utf8) { return Utf8ToGbk(utf8).size(); }

}  // namespace tarvo
