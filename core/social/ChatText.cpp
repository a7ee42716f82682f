/*
 * Turns typed chat text into the form that is checked, sent and stored, turns received or stored
 * text back for display, and reads the service's chat replies. Records splits a reply at its "@@"
 * markers and Fields cuts one record at "||". The two reply parsers differ only in whether an
 * unterminated last record counts and in how many fields they need. WithCrLf makes line breaks CR
 * LF, the form CheckChatText expects.
 */
#include "core/social/ChatText.h"

#include <cstdio>

namespace tarvo {

namespace {

constexpr std::string_view kRecordEnd = "@@";
constexpr std::string_view kFieldSeparator = "||";
constexpr std::string_view kBreak = "<br>";

// The records of a reply: the texts between the first "@@" and each
// following one. A last record without its "@@" is kept when `keepOpenEnd`.
std::vector<std::string_view> Records(std::string_view reply, bool keepOpenEnd) {
    std::vector<std::string_view> records;
    // Text before the first marker is dropped: "x@@a@@b" gives "a", and also "b" only when
    // keepOpenEnd is set.
    std::size_t at = reply.find(kRecordEnd);
    if (at == std::string_view::npos) return records;
    std::size_t start = at + kRecordEnd.size();
    // The loop ends once start reaches the end, so a reply ending in "@@" adds no empty record,
    // but two adjacent markers do yield an empty one.
    while (start < reply.size()) {
        const std::size_t end = reply.find(kRecordEnd, start);
        if (end == std::string_view::npos) {
            if (keepOpenEnd) records.push_back(reply.substr(start));
            break;
        }
        records.push_back(reply.substr(start, end - start));
        start = end + kRecordEnd.size();
    }
    return records;
}

// Cuts `record` into `count` fields; the last runs to the end. False when
// there are fewer separators.
bool Fields(std::string_view record, std::size_t count, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    // Needs count - 1 separators; for count 3, "a||b||c||d" gives "a", "b" and "c||d". On false,
    // out holds the fields read so far.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t sep = record.find(kFieldSeparator, start);
        if (sep == std::string_view::npos) return false;
        out.push_back(record.substr(start, sep - start));
        start = sep + kFieldSeparator.size();
    }
    out.push_back(record.substr(start));
    return true;
}

}  // namespace

std::string ChatKey(const ChatPartner& partner) {
    return partner.company + "(" + partner.memberId + ")";
}

std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR followed by LF is one break, not two: "a\r\nb\nc" becomes "a\r\nb\r\nc".
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::size_t ChatCharacterCount(std::string_view crlfText) {
    // One character per UTF-8 lead byte (or stray byte): each becomes one
    // GBK character of one, two or four bytes.
    std::size_t count = 0;
    for (unsigned char c : crlfText) {
        // Bytes of the form 10xxxxxx continue a character and are not counted: a three-byte
        // Chinese character followed by CR LF counts 1 + 2 = 3.
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

ChatTextCheck CheckChatText(std::string_view crlfText) {
    // Only a lone break counts as empty; "\r\n\r\n" or a single space passes.
    if (crlfText.empty() || crlfText == "\r\n") return ChatTextCheck::kEmpty;
    // Exactly 100 is kOk; 101 is kTooLong.
    if (ChatCharacterCount(crlfText) > kChatMaxCharacters) return ChatTextCheck::kTooLong;
    return ChatTextCheck::kOk;
}

std::string ToChatWire(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += kBreak;
            // Pairs CR LF as WithCrLf does, so "a\r\nb" becomes "a<br>b" with one marker.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += kBreak;
        } else {
            out += c;
        }
    }
    return out;
}

std::string FromChatWire(std::string_view wire) {
    std::string out;
    out.reserve(wire.size());
    std::size_t start = 0;
    while (true) {
        // Breaks come back as a bare "\n", and a literal "<br>" typed into a message is shown as a
        // break too.
        const std::size_t at = wire.find(kBreak, start);
        if (at == std::string_view::npos) {
            out += wire.substr(start);
            break;
        }
        out += wire.substr(start, at - start);
        out += '\n';
        start = at + kBreak.size();
    }
    return out;
}

std::vector<std::string> ParseChatMessages(std::string_view reply) {
    std::vector<std::string> texts;
    std::vector<std::string_view> fields;
    for (std::string_view record : Records(reply, false)) {
        // Only the third field is kept, and it may itself contain "||"; an unterminated last
        // record is not read.
        if (!Fields(record, 3, fields)) continue;
        texts.emplace_back(fields[2]);
    }
    return texts;
}

std::vector<ChatPartner> ParseWaitingSenders(std::string_view reply) {
    std::vector<ChatPartner> senders;
    std::vector<std::string_view> fields;
    for (std::string_view record : Records(reply, true)) {
        // Unlike ParseChatMessages, an unterminated last record is kept here.
        if (!Fields(record, 4, fields) || fields[3].empty()) continue;
        senders.push_back(ChatPartner{std::string(fields[0]), std::string(fields[1]),
                                      std::string(fields[2]), std::string(fields[3])});
    }
    return senders;
}

long ParseOnlineStatus(std::string_view reply) {
    if (reply.empty() || reply == "Error") return 0;
    std::size_t i = 0;
    while (i < reply.size() && (reply[i] == ' ' || reply[i] == '\t' || reply[i] == '\r' || reply[i] == '\n')) ++i;
    bool negative = false;
    if (i < reply.size() && (reply[i] == '-' || reply[i] == '+')) {
        negative = reply[i] == '-';
        ++i;
    }
    long value = 0;
    // Digits are added only while the value is below 100000000: "1234567890" reads as 123456789.
    for (; i < reply.size() && reply[i] >= '0' && reply[i] <= '9'; ++i) {
        // Saturate rather than overflow; any large number is just "not 0 or 1".
        if (value < 100000000) value = value * 10 + (reply[i] - '0');
    }
    return negative ? -value : value;
}

std::string ChatClockText(int hour, int minute, int second) {
    char text[32];
    // The hour is not padded: 9, 5, 7 gives "9:05:07".
    std::snprintf(text, sizeof text, "%d:%s%d:%s%d", hour, minute < 10 ? "0" : "", minute,
                  second < 10 ? "0" : "", second);
    return text;
}

std::string ChatHeader(std::string_view sender, std::string_view clock) {
    std::string header(sender);
    header += ' ';
    header += clock;
    header += ' ';
    // The trailing space is kept: "A" and "9:05:07" give "A 9:05:07 ".
    return header;
}

std::string ChatSendFailedNote(std::string_view wireText) {
    std::string note = "　您刚才发送的消息：＂";
    note += wireText;
    note += "＂没有发送成功(服务器超时)。　 \n";
    return note;
}

}  // namespace tarvo
