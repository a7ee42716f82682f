#pragma once
// What a search asks the service for: an area and the keywords to look for
// in it. The search dialogs and the quick search build one; the results
// pane reads it afresh for every request it sends.
#include <string>

namespace tarvo {

struct SearchRequest {
    // An area name ("烟台"), several joined by ",", or "全国". Empty reads
    // as nationwide too (the title shows "全国"; the code sent stays empty).
    std::string code;
    // Keywords joined by ","; may be empty.
    std::string keywords;

    bool operator==(const SearchRequest&) const = default;
};

}  // namespace tarvo
