#include "core/net/TextCodec.h"

#include <iconv.h>

#include <cerrno>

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

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) { return Convert("GB18030", "UTF-8", utf8, "?"); }

std::string GbkToUtf8(std::string_view gbk) {
    return Convert("UTF-8", "GB18030", gbk, "\xEF\xBF\xBD");
}

std::size_t GbkLength(std::string_view utf8) { return Utf8ToGbk(utf8).size(); }

}  // namespace tarvo
