/*
 * Checks RegionCatalogue's static region tables against lists written out here. These are the
 * publish table of province→city and city→county rows, its phrase-dialog copy, and four city
 * tables that spell provinces and cities differently. The short county table, the area-code table
 * and each picker's province list are checked as well. Lookups go through ChildrenOf(table,
 * parent), which returns children in table order, and ProvinceList(list). AreaCodeOf matches a
 * place name against area-code rows, and MatchesOwnRegion picks the preselected item for the
 * member's own region. A final test runs the table generator in check mode so the committed tables
 * must match their data.
 */
#include "core/regions/RegionCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarvo {
namespace {

using Names = std::vector<std::string>;

Names Split(const std::string& text) {
    // Lists below are written "a、b、c" as the pickers show them.
    Names out;
    // Splits at every 、, so adjacent separators give empty names, and an empty string gives one
    // empty name rather than none.
    std::string::size_type start = 0;
    const std::string sep = "、";
    while (true) {
        auto pos = text.find(sep, start);
        // When pos is npos, pos - start wraps to a huge unsigned length, so substr takes the rest
        // of the text.
        out.push_back(text.substr(start, pos - start));
        if (pos == std::string::npos)
            return out;
        // sep.size() is the byte length of 、, so scanning resumes after the whole separator rather
        // than inside it.
        start = pos + sep.size();
    }
}

// Counts province→city rows by summing the children of each listed province; rows under parents
// missing from the list are not counted.
std::size_t ProvinceToCityRows(RegionTableId table, ProvinceListId list) {
    std::size_t n = 0;
    for (const std::string& p : RegionCatalogue::ProvinceList(list))
        n += RegionCatalogue::ChildrenOf(table, p).size();
    return n;
}

// The publish pickers' cities of every province, in display order.
const std::vector<std::pair<std::string, std::string>> kPublishCities = {
    {"北京", "北京市"},
    {"天津", "天津市"},
    {"上海", "上海市"},
    {"重庆", "重庆市"},
    {"山东省", "济南、青岛、济宁、枣庄、菏泽、泰安、莱芜、临沂、滨州、德州、东营、聊城、日照、威海、潍坊、烟台、淄博"},
    {"广东省", "广州、潮州、东莞、佛山、河源、惠州、江门、揭阳、茂名、梅州、清远、汕头、汕尾、韶关、深圳、阳江、云浮、湛江、肇庆、中山、珠海"},
    {"江苏省", "南京、连云港、常州、淮安、南通、苏州、宿迁、泰州、无锡、徐州、盐城、扬州、镇江"},
    {"浙江省", "杭州、湖州、嘉兴、金华、丽水、宁波、绍兴、台州、温州、舟山、衢州"},
    {"福建省", "福州、龙岩、南平、宁德、莆田、泉州、三明、厦门、漳州"},
    {"湖南省", "长沙、常德、郴州、衡阳、怀化、娄底、邵阳、湘潭、湘西、益阳、永州、岳阳、张家界、株洲"},
    {"湖北省", "武汉、宜昌、鄂州、恩施、黄冈、黄石、荆门、荆州、潜江、神农架、十堰、随州、天门、仙桃、咸宁、襄樊、孝感"},
    {"辽宁省", "沈阳、鞍山、本溪、朝阳、大连、丹东、抚顺、阜新、葫芦岛、锦州、辽阳、盘锦、铁岭、营口"},
    {"吉林省", "长春、白城、白山、吉林、辽源、四平、松原、通化、延边"},
    {"云南省", "昆明、保山、楚雄、大理、德宏、迪庆、红河、丽江、临沧、怒江、曲靖、思茅、文山、西双版纳、玉溪、昭通"},
    {"四川省", "成都、阿坝、巴中、达州、德阳、甘孜、广安、广元、乐山、凉山、眉山、绵阳、南充、内江、攀枝花、遂宁、雅安、宜宾、资阳、自贡、泸州"},
    {"安徽省", "合肥、安庆、蚌埠、巢湖、池州、亳州、滁州、阜阳、淮北、淮南、黄山、六安、马鞍山、宿州、铜陵、芜湖、宣城"},
    {"江西省", "南昌、宜春、抚州、赣州、吉安、景德镇、九江、萍乡、上饶、新余、鹰潭"},
    {"黑龙江", "哈尔滨、大庆、大兴安岭、鹤岗、黑河、鸡西、佳木斯、牡丹江、七台河、齐齐哈尔、双鸭山、绥化、伊春"},
    {"河北省", "石家庄、保定、沧州、承德、邯郸、衡水、廊坊、秦皇岛、唐山、邢台、张家口、康保"},
    {"陕西省", "西安、安康、宝鸡、汉中、商洛、铜川、渭南、咸阳、延安、榆林"},
    {"海南省", "海口、白沙、保亭、昌江、澄迈、定安、东方、乐东、陵水、琼海、琼中、三亚、屯昌、万宁、文昌、五指山、儋州"},
    {"河南省", "郑州、安阳、鹤壁、济源、焦作、开封、洛阳、南阳、平顶山、三门峡、商丘、新乡、信阳、许昌、周口、驻马店、漯河、濮阳"},
    {"山西省", "太原、长治、大同、晋城、晋中、临汾、吕梁、朔州、忻州、阳泉、运城"},
    {"内蒙古", "呼和浩特、阿拉善盟、巴彦淖尔盟、包头、赤峰、鄂尔多斯、呼伦贝尔、通辽、乌海、乌兰察布盟、锡林郭勒盟、兴安盟"},
    {"广西", "南宁、百色、北海、崇左、防城港、桂林、贵港、河池、贺州、来宾、柳州、钦州、梧州、玉林"},
    {"贵州省", "贵阳、安顺、毕节、六盘水、黔东南、黔南、黔西南、铜仁、遵义"},
    {"宁夏", "银川、固原、石嘴山、吴忠"},
    {"青海省", "西宁、果洛、海北、海东、海南、海西、黄南、玉树"},
    {"新疆", "乌鲁木齐、阿克苏、阿拉尔、巴音郭楞、博尔塔拉、昌吉、哈密、和田、喀什、克拉玛依、克孜勒苏、石河子、图木舒克、吐鲁番、五家渠、伊犁"},
    {"西藏", "拉萨、阿里、昌都、林芝、那曲、日喀则、山南"},
    {"甘肃省", "兰州、白银、定西、甘南、嘉峪关、金昌、酒泉、临夏、陇南、平凉、庆阳、天水、武威、张掖"},
};

// Cities that have no county rows in the publish table; the test below checks these 27 against
// every non-municipal city.
const Names kCitiesWithoutCounties = Split(
    "鄂州、潜江、神农架、天门、仙桃、康保、海口、白沙、保亭、昌江、澄迈、定安、东方、乐东、陵水、"
    "琼海、琼中、三亚、屯昌、万宁、文昌、五指山、儋州、阿拉尔、石河子、图木舒克、五家渠");

// ---- publish region table ----------------------------------------------

TEST(PublishRegionTable, ProvinceListAndCitiesInDisplayOrder) {
    // Content and order must both match, since ChildrenOf keeps table order.
    for (const auto& [province, cities] : kPublishCities)
        EXPECT_EQ(RegionCatalogue::ChildrenOf(RegionTableId::Publish, province), Split(cities))
            << province;
    EXPECT_EQ(RegionCatalogue::ProvinceList(ProvinceListId::Publish),
              Split("北京、天津、上海、重庆、湖北省、江西省、山东省、河南省、江苏省、广东省、浙江省、"
                    "福建省、湖南省、辽宁省、吉林省、云南省、四川省、安徽省、黑龙江、河北省、陕西省、"
                    "海南省、山西省、内蒙古、广西、贵州省、宁夏、青海省、新疆、西藏、甘肃省"));
    // 359 is one row for each of the four municipalities plus the 355 cities of the other
    // provinces.
    EXPECT_EQ(ProvinceToCityRows(RegionTableId::Publish, ProvinceListId::Publish), 359u);
    // The province blocks come first and in list order.
    const auto& rows = RegionCatalogue::Table(RegionTableId::Publish);
    ASSERT_GE(rows.size(), 359u);
    EXPECT_EQ(rows.front().parent, "北京");
    // Row 358 is the last province→city row, so all 359 such rows come before any county row.
    EXPECT_EQ(rows[358].parent, "甘肃省");
    EXPECT_EQ(rows[358].child, "张掖");
}

TEST(PublishRegionTable, MunicipalityBlocks) {
    struct Case {
        std::string municipality;
        std::size_t rows;  // reached from the 2006 division list; see data/regions/README.md
    };
    // Each municipality's block has 20, 20, 21 or 42 rows, counting the leading own-name row and
    // the closing 市区 row.
    for (const Case& c : {Case{"北京", 20}, Case{"天津", 20}, Case{"上海", 21}, Case{"重庆", 42}}) {
        const std::string full = c.municipality + "市";
        // A municipality's only child is its own name with 市, and that name is the parent of the
        // district block.
        EXPECT_EQ(RegionCatalogue::ChildrenOf(RegionTableId::Publish, c.municipality), Names{full});
        Names districts = RegionCatalogue::ChildrenOf(RegionTableId::Publish, full);
        ASSERT_EQ(districts.size(), c.rows) << full;
        EXPECT_EQ(districts.front(), full);
        EXPECT_EQ(districts.back(), "市区");
    }
    Names beijing = RegionCatalogue::ChildrenOf(RegionTableId::Publish, "北京市");
    EXPECT_EQ(Names(beijing.begin(), beijing.begin() + 3), (Names{"北京市", "朝阳区", "崇文区"}));
    // std::count of exactly 1 rules out both a missing row and a doubled row for each district.
    for (const char* d : {"东城区", "海淀区", "昌平区", "密云县", "延庆县"})
        EXPECT_EQ(std::count(beijing.begin(), beijing.end(), d), 1) << d;
}

TEST(PublishRegionTable, CountyBlocksAsWritten) {
    // Blocks are compared as stored: the own-name row 张掖市 comes first, and both 山丹 and 山丹县 are
    // present.
    EXPECT_EQ(RegionCatalogue::ChildrenOf(RegionTableId::Publish, "张掖"),
              (Names{"张掖市", "甘州区", "肃南", "山丹", "民乐县", "临泽县", "高台县", "山丹县"}));
    EXPECT_EQ(RegionCatalogue::ChildrenOf(RegionTableId::Publish, "济宁"),
              (Names{"济宁市", "市中区", "任城区", "嘉祥县", "微山县", "鱼台县", "金乡县", "汶上县",
                     "泗水县", "梁山县", "曲阜市", "兖州市", "邹城市"}));
    // Prefectures that are no city have no own-name row; autonomous
    // counties carry no suffix.
    Names yanbian = RegionCatalogue::ChildrenOf(RegionTableId::Publish, "延边");
    ASSERT_FALSE(yanbian.empty());
    // For 延边 the first row is a county-level city, not an own-name row.
    EXPECT_EQ(yanbian.front(), "延吉市");
    Names xining = RegionCatalogue::ChildrenOf(RegionTableId::Publish, "西宁");
    EXPECT_NE(std::find(xining.begin(), xining.end(), "大通"), xining.end());
    // A city without county-level units still lists itself.
    EXPECT_EQ(RegionCatalogue::ChildrenOf(RegionTableId::Publish, "东莞"), Names{"东莞市"});
    // 东莞 and 济源 have no counties but still get one own-name row, unlike the names in
    // kCitiesWithoutCounties, whose lookup is empty.
    EXPECT_EQ(RegionCatalogue::ChildrenOf(RegionTableId::Publish, "济源"), Names{"济源市"});
}

TEST(PublishRegionTable, CitiesWithAndWithoutCounties) {
    ASSERT_EQ(kCitiesWithoutCounties.size(), 27u);
    std::set<std::string> without(kCitiesWithoutCounties.begin(), kCitiesWithoutCounties.end());
    std::size_t cities = 0;
    for (const auto& [province, list] : kPublishCities) {
        // Municipalities are skipped because their child is the 市 form, which is checked in
        // MunicipalityBlocks.
        if (province == "北京" || province == "天津" || province == "上海" || province == "重庆")
            continue;
        for (const std::string& city : Split(list)) {
            ++cities;
            auto counties = RegionCatalogue::ChildrenOf(RegionTableId::Publish, city);
            // An empty county list must go with membership in the without set, and a non-empty
            // list with absence from it.
            EXPECT_EQ(counties.empty(), without.count(city) == 1) << city;
        }
    }
    // 359 province→city rows minus the four municipality rows.
    EXPECT_EQ(cities, 355u);
}

TEST(PublishRegionTable, LookupsThatFindNothing) {
    // Parents are matched exactly: a province without 省, a 市-suffixed city, an empty string, the
    // text "NULL" and a doubled 市 all find nothing.
    for (const char* parent : {"湖北", "湖北市", "", "NULL", "北京市市", "济宁市"})
        EXPECT_TRUE(RegionCatalogue::ChildrenOf(RegionTableId::Publish, parent).empty()) << parent;
}

TEST(PublishRegionTable, SameCountyNameUnderSeveralCities) {
    std::size_t n = 0;
    // The bool adds 0 or 1, so n counts rows with child 市中区 under every parent.
    for (const RegionPair& row : RegionCatalogue::Table(RegionTableId::Publish))
        n += row.child == "市中区";
    // Six in the 2006 division list (济南, 枣庄, 济宁, 广元, 内江, 乐山).
    EXPECT_EQ(n, 6u);
}

TEST(PublishRegionTable, PhraseDialogCopyLacksOnlyKangbao) {
    const auto& full = RegionCatalogue::Table(RegionTableId::Publish);
    const auto& copy = RegionCatalogue::Table(RegionTableId::PublishPhraseDialog);
    // The copy has exactly one row fewer; the walk below finds out which one.
    ASSERT_EQ(copy.size() + 1, full.size());
    std::size_t j = 0;
    std::vector<std::pair<std::string, std::string>> dropped;
    // j advances only when the copy's next row equals the current full row, so every unmatched
    // full row is recorded as dropped. A reordered copy would leave j short of copy.size().
    for (const RegionPair& row : full) {
        if (j < copy.size() && copy[j].parent == row.parent && copy[j].child == row.child)
            ++j;
        else
            dropped.emplace_back(row.parent, row.child);
    }
    EXPECT_EQ(j, copy.size());
    EXPECT_EQ(dropped, (std::vector<std::pair<std::string, std::string>>{{"河北省", "康保"}}));
    Names hebei = RegionCatalogue::ChildrenOf(RegionTableId::PublishPhraseDialog, "河北省");
    // Without 康保, 河北省 keeps 11 cities and ends at 张家口, its list in kPublishCities minus the last
    // entry.
    ASSERT_EQ(hebei.size(), 11u);
    EXPECT_EQ(hebei.back(), "张家口");
}

TEST(PublishRegionTable, RowCounts) {
    // Stated 3,403 (359 + 3,044); the 2006 division list gives more county
    // rows. data/regions/README.md explains the difference.
    EXPECT_EQ(RegionCatalogue::Table(RegionTableId::Publish).size(), 3459u);
    // One row shorter than the publish table: the dropped 康保 row.
    EXPECT_EQ(RegionCatalogue::Table(RegionTableId::PublishPhraseDialog).size(), 3458u);
}

// ---- city tables --------------------------------------------------------

struct CityForm {
    // Each table is paired with the province list whose spelling its parents use.
    RegionTableId table;
    ProvinceListId list;
    const char* shandong;       // the province as the consumer writes it
    const char* beijingChild;   // the municipality's single child
    const char* shandongFirst;  // first cities of 山东
};

class CityTables : public ::testing::TestWithParam<CityForm> {};

// Each form is read with its own province spelling; its municipality has one child, and 山东's
// cities lead in the form's own order.
TEST_P(CityTables, MunicipalityAndOrder) {
    const CityForm& f = GetParam();
    EXPECT_EQ(RegionCatalogue::ChildrenOf(f.table, "北京"), Names{f.beijingChild});
    Names shandong = RegionCatalogue::ChildrenOf(f.table, f.shandong);
    Names lead = Split(f.shandongFirst);
    ASSERT_GE(shandong.size(), lead.size());
    EXPECT_EQ(Names(shandong.begin(), shandong.begin() + lead.size()), lead);
    // 山东 keeps all 17 cities in every form.
    EXPECT_EQ(shandong.size(), 17u);
}

TEST_P(CityTables, SameCitiesAsPublishTableWithTheirNamingDifferences) {
    const CityForm& f = GetParam();
    // All 360 rows must be reached from the form's province list, so no row sits under an unlisted
    // parent. This is 359 less 康保 plus the two extra 新疆 cities checked below.
    EXPECT_EQ(RegionCatalogue::Table(f.table).size(), 360u);
    EXPECT_EQ(ProvinceToCityRows(f.table, f.list), 360u);

    Names innerMongolia = RegionCatalogue::ChildrenOf(f.table, "内蒙古");
    for (const char* league : {"阿拉善", "巴彦淖尔", "乌兰察布", "锡林郭勒"})
        EXPECT_EQ(std::count(innerMongolia.begin(), innerMongolia.end(), league), 1) << league;
    // Only 兴安盟 keeps 盟; the other leagues appear without it.
    for (const std::string& c : innerMongolia)
        EXPECT_TRUE(c == "兴安盟" || c.find("盟") == std::string::npos) << c;

    Names xinjiang = RegionCatalogue::ChildrenOf(f.table, "新疆");
    EXPECT_EQ(xinjiang.size(), 18u);
    auto at = [&](const char* name) { return std::find(xinjiang.begin(), xinjiang.end(), name); };
    // An iterator difference of 1 places 阿勒泰 right after 阿拉尔 and 塔城 right after 石河子.
    EXPECT_EQ(at("阿勒泰") - at("阿拉尔"), 1);
    EXPECT_EQ(at("塔城") - at("石河子"), 1);

    // Every province of the consumer's list has cities; 康保 is not one.
    for (const std::string& p : RegionCatalogue::ProvinceList(f.list)) {
        // 全国 in the route-search list has no cities here, which is asserted separately below.
        if (p == "全国")
            continue;
        Names cities = RegionCatalogue::ChildrenOf(f.table, p);
        EXPECT_FALSE(cities.empty()) << p;
        EXPECT_EQ(std::count(cities.begin(), cities.end(), "康保"), 0) << p;
    }
    EXPECT_TRUE(RegionCatalogue::ChildrenOf(f.table, "全国").empty());
}

// The forms differ in province spelling (山东 or 山东省), in the municipality's child (北京 or 北京市) and
// in city order.
INSTANTIATE_TEST_SUITE_P(
    Forms, CityTables,
    ::testing::Values(
        CityForm{RegionTableId::CityShort, ProvinceListId::MainTree, "山东", "北京",
                 "济宁、枣庄、菏泽、泰安、莱芜、临沂、济南、青岛"},
        CityForm{RegionTableId::CityMunicipalityFull, ProvinceListId::MultiArea, "山东", "北京市",
                 "济宁、枣庄、菏泽、泰安、莱芜、临沂、济南、青岛"},
        CityForm{RegionTableId::CitySearch, ProvinceListId::RouteSearch, "山东省", "北京市",
                 "济南、青岛、济宁"},
        CityForm{RegionTableId::CityRegistration, ProvinceListId::Registration, "山东省", "北京",
                 "济南、青岛、济宁"}));

TEST(CityTables, AllFourHoldTheSameRelation) {
    // Read back through each table's own province spelling, the four tables
    // must agree on which cities belong to which province.
    auto relation = [](RegionTableId table, ProvinceListId list) {
        std::map<std::string, std::multiset<std::string>> out;
        for (const std::string& p : RegionCatalogue::ProvinceList(list)) {
            if (p == "全国")
                continue;
            // Given three-byte UTF-8 characters, six bytes are two characters, so 山东 and 山东省 share
            // a key and 黑龙江 becomes 黑龙 in every form.
            std::string key = p.substr(0, 6);  // first two characters
            for (std::string c : RegionCatalogue::ChildrenOf(table, p)) {
                // A trailing three-byte 市 is stripped so 北京市 and 北京 compare equal; the size test
                // keeps a lone 市 from becoming empty.
                if (c.size() > 3 && c.substr(c.size() - 3) == "市")
                    c.resize(c.size() - 3);
                // A multiset keeps duplicates, so a city listed twice under one province makes the
                // relations differ.
                out[key].insert(c);
            }
        }
        return out;
    };
    auto reference = relation(RegionTableId::CityShort, ProvinceListId::MainTree);
    // 31 keys, one per province, with 全国 skipped.
    EXPECT_EQ(reference.size(), 31u);
    EXPECT_EQ(relation(RegionTableId::CityMunicipalityFull, ProvinceListId::MultiArea), reference);
    EXPECT_EQ(relation(RegionTableId::CitySearch, ProvinceListId::RouteSearch), reference);
    EXPECT_EQ(relation(RegionTableId::CityRegistration, ProvinceListId::Registration), reference);
}

// ---- short county table -------------------------------------------------

TEST(ShortCountyTable, ProvincesCitiesAndShortCounties) {
    // Here a 市-suffixed municipality maps to its short name, and that short name is the parent of
    // the district rows.
    EXPECT_EQ(RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, "北京市"), Names{"北京"});
    Names beijing = RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, "北京");
    // 18 rows against 20 in the publish block, which also carries the own-name and 市区 rows.
    ASSERT_EQ(beijing.size(), 18u);
    EXPECT_EQ(beijing[0], "朝阳");
    EXPECT_EQ(beijing[1], "崇文");

    Names shandong = RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, "山东省");
    ASSERT_EQ(shandong.size(), 17u);
    EXPECT_EQ(shandong[0], "济南");

    // Short county rows have no own-name row and no 县, 区 or 市 suffix; 市中区 and 任城区 have no short
    // form here.
    EXPECT_EQ(RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, "济宁"),
              (Names{"嘉祥", "微山", "鱼台", "金乡", "汶上", "泗水", "梁山", "曲阜", "兖州", "邹城"}));
    // The doubled 山丹 of the publish table appears once here.
    EXPECT_EQ(RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, "张掖"),
              (Names{"肃南", "山丹", "民乐", "临泽", "高台"}));
    // One-character stems keep their suffix.
    Names chongqing = RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, "重庆");
    // 忠县 keeps 县 because its stem is one character, while 渝中 loses 区.
    EXPECT_NE(std::find(chongqing.begin(), chongqing.end(), "忠县"), chongqing.end());
    EXPECT_NE(std::find(chongqing.begin(), chongqing.end(), "渝中"), chongqing.end());
    // Leagues are looked up by the name the city list shows.
    EXPECT_FALSE(RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, "阿拉善").empty());
    // 塔城, which the publish table lacks, has a county block here, while 海口 has none.
    EXPECT_FALSE(RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, "塔城").empty());
    EXPECT_TRUE(RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, "海口").empty());
}

TEST(ShortCountyTable, EverySearchProvinceHasCitiesAndNoSuffixesRemain) {
    for (const std::string& p : RegionCatalogue::ProvinceList(ProvinceListId::Search))
        EXPECT_FALSE(RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, p).empty()) << p;
    const std::set<std::string> provinces = [] {
        auto l = RegionCatalogue::ProvinceList(ProvinceListId::Search);
        return std::set<std::string>(l.begin(), l.end());
    }();
    for (const RegionPair& row : RegionCatalogue::Table(RegionTableId::ShortCounty)) {
        // Rows whose parent is a search-list province are province→city rows and are skipped; only
        // the rows below them are checked for suffixes.
        if (provinces.count(std::string(row.parent)))
            continue;
        std::string c(row.child);
        // More than six bytes means at least a two-character stem before the suffix, so
        // one-character stems such as 忠县 pass.
        bool suffixed = c.size() > 6 && (c.ends_with("县") || c.ends_with("区") || c.ends_with("市"));
        EXPECT_FALSE(suffixed) << row.parent << " -> " << c;
    }
    // Stated 2,759; see data/regions/README.md.
    EXPECT_EQ(RegionCatalogue::Table(RegionTableId::ShortCounty).size(), 2646u);
}

// ---- area codes ---------------------------------------------------------

TEST(AreaCodes, Lookups) {
    // Both 北京市 and 北京 give 010. Names without a row, including 儋州, the empty string and "NULL",
    // give empty text. The Taiwan, Hong Kong and Macao codes carry leading zeros.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"北京市", "010"},   {"北京", "010"},     {"上海", "021"},     {"天津", "022"},
        {"重庆", "023"},     {"张掖", "0936"},    {"吉林", "0432"},    {"呼和浩特", "0471"},
        {"二连浩特", "0479"}, {"兴安盟", "0482"},  {"吕梁", "0358"},    {"冷水江", "0738"},
        {"武汉", "027"},     {"巢湖", "0565"},    {"台湾", "00886"},   {"台北", "008862"},
        {"台南", "0088689"}, {"高雄", "008867"},  {"香港", "000852"},  {"澳门", "000853"},
        {"儋州", ""},        {"", ""},            {"NULL", ""},        {"纽约", ""},
    };
    for (const auto& [place, code] : cases)
        EXPECT_EQ(RegionCatalogue::AreaCodeOf(place), code) << place;
}

TEST(AreaCodes, BlocksInOrder) {
    const auto& rows = RegionCatalogue::Table(RegionTableId::AreaCode);
    auto text = [&](std::size_t i) { return std::string(rows[i].parent) + " " + std::string(rows[i].child); };
    ASSERT_GT(rows.size(), 12u);
    // The order is fixed: three municipalities and 呼和浩特 lead, and the 重庆 rows, the Taiwan rows and
    // the two special administrative regions close the table.
    EXPECT_EQ(text(0), "北京市 010");
    EXPECT_EQ(text(1), "上海市 021");
    EXPECT_EQ(text(2), "天津市 022");
    EXPECT_EQ(text(3), "呼和浩特市 0471");
    const Names tail = {"重庆市 023",         "重庆市辖县 023",     "重庆市辖区 023",
                        "重庆市辖市 023",     "台湾省 00886",       "基隆 008862",
                        "台南 0088689",       "台北 008862",        "台中 008864",
                        "高雄 008867",        "香港特别行政区 000852", "澳门特别行政区 000853"};
    Names last;
    // Collects the last twelve rows so they are compared as one list.
    for (std::size_t i = rows.size() - tail.size(); i < rows.size(); ++i)
        last.push_back(text(i));
    EXPECT_EQ(last, tail);
    bool found = false;
    for (const RegionPair& row : rows) {
        EXPECT_EQ(row.parent.find("儋州"), std::string_view::npos);
        EXPECT_EQ(row.parent.find("自治州"), std::string_view::npos);
        // 吕梁 is stored as 吕梁地区, and AreaCodeOf("吕梁") still finds its 0358.
        found = found || (row.parent == "吕梁地区" && row.child == "0358");
    }
    EXPECT_TRUE(found);
}

TEST(AreaCodes, Counts) {
    // Stated 472 rows, 15 of them with three digits; the 2006 lists give
    // these (data/regions/README.md).
    const auto& rows = RegionCatalogue::Table(RegionTableId::AreaCode);
    // Every one of the 329 rows must hold digits only.
    EXPECT_EQ(rows.size(), 329u);
    std::map<std::size_t, std::size_t> byLength;
    std::size_t international = 0;
    for (const RegionPair& row : rows) {
        ++byLength[row.child.size()];
        international += row.child.starts_with("00");
        for (char ch : row.child)
            EXPECT_TRUE(ch >= '0' && ch <= '9') << row.parent;
    }
    // 18 three-digit codes. The 8 codes starting with 00 are exactly the six Taiwan rows plus Hong
    // Kong and Macao.
    EXPECT_EQ(byLength[3], 18u);
    EXPECT_EQ(international, 8u);
}

TEST(AreaCodes, EveryPickerCityFindsItsOwnRowOrNone) {
    // Substring matching must never hand a city another place's code.
    for (RegionTableId table : {RegionTableId::CityShort, RegionTableId::CityRegistration}) {
        for (const RegionPair& row : RegionCatalogue::Table(table)) {
            std::string code = RegionCatalogue::AreaCodeOf(row.child);
            if (code.empty())
                continue;
            bool own = false;
            for (const RegionPair& a : RegionCatalogue::Table(RegionTableId::AreaCode)) {
                // The first area-code row whose name contains the city is the one a substring
                // match would return, so it must also start with the city name.
                if (a.parent.find(row.child) != std::string_view::npos) {
                    own = a.parent.starts_with(row.child);
                    break;
                }
            }
            EXPECT_TRUE(own) << row.child;
        }
    }
}

// ---- own-region preselection -------------------------------------------

TEST(OwnRegion, Matches) {
    struct Case {
        const char* item;
        const char* own;
        bool match;
    };
    // The item may carry a 省 or 市 suffix but the own value may not, and an empty value on either
    // side never matches.
    for (const Case& c : {Case{"湖北省", "湖北", true}, Case{"湖北", "湖北", true},
                          Case{"北京市", "北京", true}, Case{"北京", "北京", true},
                          Case{"湖南省", "湖北", false}, Case{"北京", "北京市", false},
                          Case{"湖北省", "", false}, Case{"", "湖北", false}})
        EXPECT_EQ(RegionCatalogue::MatchesOwnRegion(c.item, c.own), c.match)
            << c.item << " / " << c.own;
}

TEST(OwnRegion, PublishPickerPreselection) {
    struct Case {
        const char* ownProvince;
        const char* ownCity;
        const char* province;
        const char* city;
    };
    // Returns the first matching item, so list order decides between several matches.
    auto firstMatch = [](const Names& items, const std::string& own) -> std::string {
        for (const std::string& item : items)
            if (RegionCatalogue::MatchesOwnRegion(item, own))
                return item;
        return "";
    };
    // For 北京 the province item is 北京 and the city item is 北京市, the municipality's only child.
    for (const Case& c : {Case{"湖北", "武汉", "湖北省", "武汉"}, Case{"北京", "北京", "北京", "北京市"},
                          Case{"吉林", "吉林", "吉林省", "吉林"}, Case{"甘肃", "张掖", "甘肃省", "张掖"},
                          Case{"海南", "三亚", "海南省", "三亚"}}) {
        std::string province = firstMatch(RegionCatalogue::ProvinceList(ProvinceListId::Publish), c.ownProvince);
        EXPECT_EQ(province, c.province);
        EXPECT_EQ(firstMatch(RegionCatalogue::ChildrenOf(RegionTableId::Publish, province), c.ownCity), c.city);
    }
}

// ---- province lists -------------------------------------------------------

TEST(ProvinceLists, LengthsAndHeads) {
    struct Case {
        ProvinceListId list;
        std::size_t size;
        const char* head;
    };
    // Each list must start with its expected head, hold no duplicates and no "NULL" entry;
    // RouteSearch has 32 because 全国 comes first.
    for (const Case& c : {
             Case{ProvinceListId::Publish, 31, "北京、天津、上海、重庆、湖北省、江西省"},
             Case{ProvinceListId::MainTree, 31, "北京、天津、上海、重庆、湖北、山东、江西、河北"},
             Case{ProvinceListId::MultiArea, 31, "北京、天津、上海、重庆、湖北、江西、山东、河北"},
             Case{ProvinceListId::Search, 31, "北京市、天津市、上海市、重庆市、山东省、河北省"},
             Case{ProvinceListId::RouteSearch, 32, "全国、北京、天津、上海、重庆、湖北省、江西省"},
             Case{ProvinceListId::Registration, 31, "北京、天津、上海、重庆、山东省、黑龙江、河南省、河北省"},
         }) {
        Names list = RegionCatalogue::ProvinceList(c.list);
        Names head = Split(c.head);
        ASSERT_EQ(list.size(), c.size) << c.head;
        EXPECT_EQ(Names(list.begin(), list.begin() + head.size()), head);
        EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << c.head;
        EXPECT_EQ(std::count(list.begin(), list.end(), "NULL"), 0);
    }
}

TEST(RegionCatalogue, OutOfRangeIdsGiveNothing) {
    // 99 lies outside the known ids, and each lookup must then return an empty result.
    EXPECT_TRUE(RegionCatalogue::Table(static_cast<RegionTableId>(99)).empty());
    EXPECT_TRUE(RegionCatalogue::ChildrenOf(static_cast<RegionTableId>(99), "北京").empty());
    EXPECT_TRUE(RegionCatalogue::ProvinceList(static_cast<ProvinceListId>(99)).empty());
}

TEST(RegionCatalogue, GeneratedTablesMatchTheData) {
    // The committed tables must be what the generator makes of data/regions/.
    if (std::system("python3 --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 not available";
    // TARVO_SOURCE_DIR supplies the source tree path. The test passes only if the script run with
    // --check exits with status 0.
    std::string cmd = std::string("python3 ") + TARVO_SOURCE_DIR + "/tools/regions/gen_region_tables.py --check";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace tarvo
