/*
 * Pure string rules behind the search dialogs: the origin a search starts from, the keyword
 * strings of the departure, arrival and advanced searches, and filling a display format with one
 * value. Each function works only on its arguments and keeps no state, so the dialogs may call
 * them in any order.
 */
#include "core/search/SearchForms.h"

namespace tarvo {

namespace {

// List kinds 2, 3 and 8 list no region, so both origin rules fall back to the member's own city
// for them.
bool NotARegionListing(int listKind) { return listKind == 2 || listKind == 3 || listKind == 8; }

}  // namespace

std::string SearchOrigin(const SearchOriginInputs& in) {
    // A comma means several watched areas, which cannot serve as one origin. For example,
    // areaString "烟台,青岛" with listKind 1 yields ownCity.
    if (in.areaString.find(',') != std::string::npos || NotARegionListing(in.listKind)) return in.ownCity;
    return in.areaString;
}

std::string PlainOrigin(const SearchOriginInputs& in) {
    return NotARegionListing(in.listKind) ? in.ownCity : in.areaString;
}

std::string ProvinceKeyword(std::string_view province) {
    // The text before the first "省" is kept. Without one, the whole name is copied unchanged.
    const std::size_t at = province.find("省");
    return std::string(at == std::string_view::npos ? province : province.substr(0, at));
}

std::string JoinKeywords(const std::vector<std::string>& keywords) {
    std::string joined;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0) joined += ',';
        joined += keywords[i];
    }
    return joined;
}

std::string DepartureKeywords(const std::string& city, const std::string& keyword) {
    if (!city.empty() && !keyword.empty()) return city + "," + keyword;
    return city.empty() ? keyword : city;
}

SearchRequest ArrivalSearch(const std::string& city, const std::string& keyword, const std::string& plainOrigin) {
    return SearchRequest{city, keyword.empty() ? plainOrigin : plainOrigin + "," + keyword};
}

std::optional<SearchRequest> AdvancedSearch(const std::string& province, const std::string& city,
                                            const std::string& keyword) {
    // A chosen city becomes the code. Nationwide with no city sends "全国" explicitly. With a
    // keyword a request is always made, a non-nationwide province is searched with no keywords,
    // and only nationwide without a keyword yields nullopt.
    std::string code = city;
    if (code.empty() && province == search_text::kNationwide) code = search_text::kNationwide;
    if (!keyword.empty()) return SearchRequest{code, keyword};
    if (province != search_text::kNationwide) return SearchRequest{code, ""};
    return std::nullopt;
}

std::string FormatWith(const char* format, const std::string& value) {
    std::string out(format);
    // Only the first "%s" is replaced. A format without one comes back unchanged.
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

}  // namespace tarvo
