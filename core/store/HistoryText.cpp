/*
 * Pure string helpers that label the member's postings. Nothing here touches storage or the
 * service.
 */
#include "core/store/HistoryText.h"

namespace tarvo {

std::string CategoryWord(std::string_view infoType, std::string_view type) {
    if (infoType == "0") {
        if (type == "0") return "货源";
        if (type == "1") return "车源";
        return "信息";
    }
    if (infoType == "1") return type == "0" ? "货源" : "散货";
    return {};
}

std::string FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Every byte that is not a continuation byte starts a character.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Returns at the lead byte of character count+1, so a multi-byte character is kept
            // whole. For example, "ab中c" with count 3 stops at byte 5 and gives "ab中".
            if (seen == count) return std::string(utf8.substr(0, i));
            ++seen;
        }
    }
    return std::string(utf8);
}

std::string HistoryDisplayText(std::string_view content, std::string_view success) {
    // The five-character prefix counts toward the limit, so a closed posting shows only 34
    // characters of its content.
    std::string text = success == "1" ? "[已成交]" + std::string(content) : std::string(content);
    return FirstCharacters(text, kHistoryShownCharacters);
}

std::string HistoryUseLine(std::string_view type, std::string_view content) {
    return std::string(type == "1" ? "车源" : "货源") + "：" + std::string(content);
}

}  // namespace tarvo
