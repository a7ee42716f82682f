#pragma once
// The small byte codecs every request and reply goes through. They work on
// bytes (GBK on the wire); use the *Text helpers to go from and to UTF-8.
#include <string>
#include <string_view>

namespace tarvo {

// Letters and digits are kept, white space becomes "+", every other byte
// (GBK bytes and "-", "_", "." included) becomes "%XX" in upper case.
std::string UrlEncode(std::string_view bytes);
// "+" becomes a space, "%" with two hex digits (either case) the byte; the
// rest is copied.
std::string UrlDecode(std::string_view text);

std::string Base64Encode(std::string_view bytes);
// Lenient: pads with "=" to a multiple of four first; a character outside the
// alphabet contributes six zero bits.
std::string Base64Decode(std::string_view text);

// Status replies: padded Base64.
std::string DecodeStatusReply(std::string_view reply);
// Feed replies: Base64 skipping foreign characters, "@" to "%", URL-decoding.
std::string DecodeFeedReply(std::string_view reply);

// UTF-8 conveniences at the wire edge.
std::string UrlEncodeText(std::string_view utf8);      // GBK bytes of utf8, URL-encoded
std::string StatusReplyText(std::string_view reply);   // DecodeStatusReply, as UTF-8
std::string FeedReplyText(std::string_view reply);     // DecodeFeedReply, as UTF-8
std::string Base64EncodeText(std::string_view utf8);   // Base64 of the GBK bytes
std::string Base64DecodeText(std::string_view text);   // inverse of Base64EncodeText

// Decimal-to-integer as the client reads numbers: optional sign, leading
// digits, anything else gives 0 (no exceptions, saturates instead of overflowing).
long long ToInt(std::string_view text);

}  // namespace tarvo
