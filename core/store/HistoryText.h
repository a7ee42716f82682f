#pragma once
// How the member's own postings are labelled wherever they are listed (the
// history dialog, the resend manager): the category word from a posting's
// information kind and type, and the history's shortened display text.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvo {

// Information kind "0" (ordinary): type "0" "货源", "1" "车源", other "信息".
// Kind "1" (consolidation): type "0" "货源", other "散货". Any other kind:
// empty.
std::string CategoryWord(std::string_view infoType, std::string_view type);

// The first `count` characters of a UTF-8 text, a Chinese character
// counting one (a double-byte character of the service's encoding is never
// cut in half).
std::string FirstCharacters(std::string_view utf8, std::size_t count);

// The history grid shows this many characters of a posting.
inline constexpr std::size_t kHistoryShownCharacters = 39;

// The history grid's text of a posting: "[已成交]" in front once it is
// marked closed (`success` "1"), then cut to its first 39 characters.
std::string HistoryDisplayText(std::string_view content, std::string_view success);

// What "使用" hands to a composer: "车源：<content>" for type "1", else
// "货源：<content>".
std::string HistoryUseLine(std::string_view type, std::string_view content);

}  // namespace tarvo
