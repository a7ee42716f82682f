#pragma once
// GBK lives only at the edges of the program: request bytes, reply bytes and
// the settings file. Everything inside is UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvo {

// UTF-8 to GBK bytes. Encodes as GB18030, which is byte-identical to GBK for
// every GBK character and can still carry the rest. Invalid UTF-8 input
// bytes become "?".
std::string Utf8ToGbk(std::string_view utf8);

// GBK (GB18030) bytes to UTF-8. Lenient: a broken sequence becomes U+FFFD and
// decoding goes on with the next byte, so one bad byte never loses a record.
std::string GbkToUtf8(std::string_view gbk);

// Length in GBK bytes of a UTF-8 text: the unit every input-length rule counts in.
std::size_t GbkLength(std::string_view utf8);

}  // namespace tarvo
