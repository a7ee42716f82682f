#pragma once
// The rules the two search dialogs build their requests by: where a search
// starts from (the search origin), the keyword strings of the departure,
// arrival and advanced searches, and the texts the dialogs show. No widgets
// here, so every rule is tested without a display.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/SearchRequest.h"

namespace tarvo {

// What the main window tells a search dialog about itself.
struct SearchOriginInputs {
    std::string areaString;  // the areas it watches, joined by ","
    int listKind = 1;        // its listing mode (2 a member's postings, 3 favourites, 8 recently viewed)
    std::string ownCity;     // the logged-in member's own city
};

// The member's own city while several areas are watched or the main window
// lists something that is not a region (own or a friend's postings,
// favourites, recently viewed); otherwise the area string.
std::string SearchOrigin(const SearchOriginInputs& in);
// The same without the comma test: the area string as it is, or the own city
// for those listings.
std::string PlainOrigin(const SearchOriginInputs& in);

// A province double-clicked in the search dialog as a keyword: the text
// before "省" ("河南省" -> "河南"); names without it stay ("北京市").
std::string ProvinceKeyword(std::string_view province);

// Keywords of a list joined by "," in list order ("" for none).
std::string JoinKeywords(const std::vector<std::string>& keywords);

// Departure search: "city,keyword", or whichever of the two is there.
std::string DepartureKeywords(const std::string& city, const std::string& keyword);
// Arrival search from `city` to the plain origin: code = city, keywords =
// "origin,keyword" (or the origin alone). The caller has checked the city.
SearchRequest ArrivalSearch(const std::string& city, const std::string& keyword, const std::string& plainOrigin);

// Advanced search in another area. No request (nullopt) means: ask for a
// keyword (nationwide without one would list everything).
std::optional<SearchRequest> AdvancedSearch(const std::string& province, const std::string& city,
                                            const std::string& keyword);

namespace search_text {
inline constexpr const char* kNationwide = "全国";
inline constexpr const char* kDialogTitle = "搜索即时信息";
inline constexpr const char* kClearHistoryItem = "清除历史记录...";
// %s: the search origin.
inline constexpr const char* kSearchDialogTitle = "搜索即时信息：从［%s］出发";
inline constexpr const char* kDepartureGroup = "搜索从［%s］出发到其它城市的信息";
inline constexpr const char* kArrivalGroup = "搜索从其它城市到达［%s］的信息";
inline constexpr const char* kAdvancedGroup = "高级搜索：在其它城市中搜索关键字";
// The blank is the ideographic space U+3000.
inline constexpr const char* kDepartureLabel = "%s　→";
inline constexpr const char* kArrivalLabel = "→ %s";
inline constexpr const char* kRouteHint = "提示：如果输入多个关键字,请用逗号分隔,例如:北京,上海,广东";

// The dialogs' messages, blanks included.
inline constexpr const char* kPickCityToAdd = "      请选择您要添加的城市     ";
inline constexpr const char* kPickProvince = "      请选择一个省/直辖市     ";
inline constexpr const char* kPickCity = "      请选择一个地级市     ";
inline constexpr const char* kEnterExtraKeyword = "      请填写您要添加的附加关键字     ";
inline constexpr const char* kPickStartCity = "请选择起点城市";
inline constexpr const char* kEnterKeyword = "请填写您要搜索的关键字";
}  // namespace search_text

// printf-style "%s" filled with one text (the formats above).
std::string FormatWith(const char* format, const std::string& value);

}  // namespace tarvo
