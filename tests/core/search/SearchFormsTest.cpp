/*
 * Checks the pure helpers that turn search dialog inputs into area codes, keyword strings and
 * requests, and that fill the dialog texts.
 */
#include "core/search/SearchForms.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

// The own city, passed third, replaces the area for a comma list of areas and for the listings of
// kinds 2, 3 and 8, while PlainOrigin keeps the comma list; an empty area gives an empty origin.
TEST(SearchFormsTest, OriginIsTheOwnCityForSeveralAreasAndForListingsThatAreNotRegions) {
    struct Case {
        std::string area;
        int kind;
        std::string origin, plain;
    };
    const Case cases[] = {
        {"烟台", 0, "烟台", "烟台"},
        {"烟台", 1, "烟台", "烟台"},
        {"烟台", 4, "烟台", "烟台"},
        {"济南,青岛", 1, "济南市区", "济南,青岛"},  // several areas: the origin, not the plain origin
        {"我的信息", 2, "济南市区", "济南市区"},
        {"收藏的信息", 3, "济南市区", "济南市区"},
        {"最近查看", 8, "济南市区", "济南市区"},
        {"", 1, "", ""},
    };
    for (const Case& c : cases) {
        const SearchOriginInputs in{c.area, c.kind, "济南市区"};
        EXPECT_EQ(SearchOrigin(in), c.origin) << c.area << " " << c.kind;
        EXPECT_EQ(PlainOrigin(in), c.plain) << c.area << " " << c.kind;
    }
}

// Text from the province character on is dropped; names without it pass unchanged.
TEST(SearchFormsTest, ProvinceKeywordDropsEverythingFromSheng) {
    EXPECT_EQ(ProvinceKeyword("河南省"), "河南");
    EXPECT_EQ(ProvinceKeyword("北京市"), "北京市");
    EXPECT_EQ(ProvinceKeyword("黑龙江"), "黑龙江");
    EXPECT_EQ(ProvinceKeyword(""), "");
}

// Empty parts are left out of the comma join. AdvancedSearch prefers the city over the province
// and yields no request when the search is nationwide and has neither city nor keyword.
TEST(SearchFormsTest, KeywordStringsOfTheThreeRouteSearches) {
    EXPECT_EQ(DepartureKeywords("青岛", "钢材"), "青岛,钢材");
    EXPECT_EQ(DepartureKeywords("青岛", ""), "青岛");
    EXPECT_EQ(DepartureKeywords("", "钢材"), "钢材");
    EXPECT_EQ(DepartureKeywords("", ""), "");

    // Arriving at the plain origin, which keeps the watched areas' comma list.
    EXPECT_EQ(ArrivalSearch("上海", "煤炭", "济南,青岛"), (SearchRequest{"上海", "济南,青岛,煤炭"}));
    EXPECT_EQ(ArrivalSearch("上海", "", "济南,青岛"), (SearchRequest{"上海", "济南,青岛"}));

    EXPECT_EQ(AdvancedSearch("全国", "", "大米"), (SearchRequest{"全国", "大米"}));
    EXPECT_EQ(AdvancedSearch("山东省", "青岛", "大米"), (SearchRequest{"青岛", "大米"}));
    EXPECT_EQ(AdvancedSearch("山东省", "青岛", ""), (SearchRequest{"青岛", ""}));
    EXPECT_EQ(AdvancedSearch("全国", "", ""), std::nullopt);
}

// FormatWith puts the city into the text's placeholder.
TEST(SearchFormsTest, KeywordListsJoinWithCommasAndTextsFillTheirPlace) {
    EXPECT_EQ(JoinKeywords({}), "");
    EXPECT_EQ(JoinKeywords({"山东"}), "山东");
    EXPECT_EQ(JoinKeywords({"山东", "青岛", "胶州"}), "山东,青岛,胶州");
    EXPECT_EQ(FormatWith(search_text::kSearchDialogTitle, "济南"), "搜索即时信息：从［济南］出发");
    EXPECT_EQ(FormatWith(search_text::kDepartureLabel, "济南"), "济南\u3000→");
    EXPECT_EQ(FormatWith(search_text::kArrivalLabel, "济南"), "→ 济南");
}

}  // namespace
}  // namespace tarvo
