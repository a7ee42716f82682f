/*
 * Checks the quick publish text generator. BuildRoute joins a departure choice and an arrival into
 * a "from->to" route, and CargoText and VehicleText add the goods or vehicle clauses to a route.
 * QuickGenerator.Generate combines these and keeps a list of the arrivals it has been given. The
 * tests press Generate repeatedly to show that only distinct arrivals are added and that the text
 * follows the arrival passed in. They also show that an arrival left unchosen falls back to the
 * last arrival added. ReplaceAll and CutAtProvinceSuffix are checked on their own edge cases.
 */
#include "core/publish/QuickGenerator.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/account/UserProfile.h"

namespace tarvo {
namespace {

// Departure used by most tests: a province with its 省 suffix, a chosen city, and the county picker
// still on its placeholder, so route text starts with "湖北武汉".
const RegionChoice kWuhan{"湖北省", "武汉", "请选择县级市"};

// Cargo row with only goods and both units set; every other field is empty, so CargoText gives the
// bare "有普货,求车" form.
CargoFields Cargo() {
    CargoFields c;
    c.goods = "普货";
    c.unit = "吨";
    c.priceUnit = "吨";
    return c;
}

// Vehicle row whose axle field is just "车"; for a shipper VehicleText turns it into "有车,求普货".
VehicleFields Vehicle() {
    VehicleFields v;
    v.unit = "吨";
    v.axle = "车";
    v.goods = "普货";
    return v;
}

TEST(QuickGeneratorTest, RouteLeavesOutPlaceholderEmptyAndCityNamedCounty) {
    // The province loses 省, the placeholder county is dropped, and the arrival string is appended
    // unchanged after "->".
    EXPECT_EQ(BuildRoute(kWuhan, "北京北京市"), "湖北武汉->北京北京市");
    EXPECT_EQ(BuildRoute({"湖北省", "武汉", ""}, "北京"), "湖北武汉->北京");
    // A county equal to the city name is left out, so the city is not written twice.
    EXPECT_EQ(BuildRoute({"湖北省", "武汉", "武汉"}, "北京"), "湖北武汉->北京");
    EXPECT_EQ(BuildRoute({"湖北省", "武汉", "黄陂区"}, "北京"), "湖北武汉黄陂区->北京");
    // A municipality has no 省 to cut, so its province stays whole before "北京市".
    EXPECT_EQ(BuildRoute({"北京", "北京市", "请选择县级市"}, "上海"), "北京北京市->上海");
}

// One row of the CargoText table; name is both the generated test suffix and what PrintTo shows.
struct CargoCase {
    const char* name;
    CargoFields fields;
    const char* text;
};
// gtest calls PrintTo to show a failing parameter; printing only the name avoids a byte dump of
// the struct.
void PrintTo(const CargoCase& c, std::ostream* os) { *os << c.name; }

// Fields are positional; in the second case "钢材","30","吨" become "有钢材30吨" and "2","9.6","高栏"
// become "求2辆9.6米高栏车". In the doubled_words case "货货" collapses to "货" and "平板车" is not followed
// by another "车".
const CargoCase kCargoCases[] = {
    {"defaults", Cargo(), "湖北武汉->山东济南,有普货,求车"},
    {"quantity_and_vehicle",
     {"钢材", "30", "吨", "2", "9.6", "高栏", "", "", "吨"},
     "湖北武汉->山东济南,有钢材30吨,求2辆9.6米高栏车"},
    {"price_and_note",
     {"普货", "", "吨", "", "", "", "急走", "150", "吨"},
     "湖北武汉->山东济南,有普货,求车,150元/吨,急走"},
    {"note_only_leaves_no_double_comma",
     {"普货", "", "吨", "", "", "", "急走", "", "吨"},
     "湖北武汉->山东济南,有普货,求车,急走"},
    {"doubled_words_collapse",
     {"货货", "", "吨", "", "", "平板车", "", "", "吨"},
     "湖北武汉->山东济南,有货,求平板车"},
    {"empty_goods", {"", "", "吨", "", "", "", "", "", "吨"}, "湖北武汉->山东济南,有,求车"},
};

// Each case runs as its own test named after CargoCase::name, so a failure names its case.
class CargoTable : public ::testing::TestWithParam<CargoCase> {};
TEST_P(CargoTable, Text) {
    EXPECT_EQ(CargoText("湖北武汉->山东济南", GetParam().fields), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Cases, CargoTable, ::testing::ValuesIn(kCargoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuickGeneratorTest, VehicleTextAndTheVehicleOwnersRegisteredVehicle) {
    UserProfile shipper;
    // memberType 0 makes VehicleText build the clause from the row's fields.
    shipper.memberType = 0;
    VehicleFields v{"9.6", "高栏", "车", "2", "20", "吨", "普货"};
    // Length gains 米, count gains 辆, and weight takes its unit with the goods:
    // "有9.6米高栏车2辆,求20吨普货".
    EXPECT_EQ(VehicleText("济南->上海", v, shipper), "济南->上海,有9.6米高栏车2辆,求20吨普货");
    EXPECT_EQ(VehicleText("济南->上海", Vehicle(), shipper), "济南->上海,有车,求普货");

    // A vehicle owner offers the registered vehicle, whatever the row holds.
    UserProfile owner;
    // With memberType 2 the row is ignored and the profile's three descriptions, length and load
    // are written.
    owner.memberType = 2;
    owner.vehicleDescription1 = "豫A12345";
    owner.vehicleDescription2 = "高栏车";
    owner.vehicleDescription3 = "常跑郑州到全国";
    owner.vehicleLength = "9.6米";
    owner.vehicleLoad = "30";
    // Profile parts are joined by single spaces; the load becomes "载重30吨", and a length already
    // ending in 米 gets no second 米.
    EXPECT_EQ(VehicleText("郑州->上海", v, owner), "郑州->上海,豫A12345 高栏车 常跑郑州到全国 9.6米 载重30吨");
    owner.vehicleLoad.clear();
    owner.vehicleLength = "13";
    // An empty load drops its part and its separating space, and a bare length "13" gains 米.
    EXPECT_EQ(VehicleText("郑州->上海", v, owner), "郑州->上海,豫A12345 高栏车 常跑郑州到全国 13米");
}

TEST(QuickGeneratorTest, PressingTwiceAddsAnArrivalOnceAndANewArrivalReplacesTheText) {
    QuickGenerator gen;
    UserProfile m;
    const RegionChoice jinan{"山东省", "济南", "请选择县级市"};
    auto out = gen.Generate("即时货源", kWuhan, jinan, Cargo(), Vehicle(), m);
    ASSERT_TRUE(out.text);
    EXPECT_EQ(*out.text, "湖北武汉->山东济南,有普货,求车");
    // A second press with the same arrival gives the same text and leaves one arrival listed.
    out = gen.Generate("即时货源", kWuhan, jinan, Cargo(), Vehicle(), m);
    EXPECT_EQ(*out.text, "湖北武汉->山东济南,有普货,求车");
    EXPECT_EQ(gen.Arrivals(), std::vector<std::string>{"山东济南"});

    const RegionChoice beijing{"北京", "北京市", "朝阳区"};
    // A new arrival is appended and the text switches to it.
    out = gen.Generate("即时货源", kWuhan, beijing, Cargo(), Vehicle(), m);
    EXPECT_EQ(*out.text, "湖北武汉->北京北京市朝阳区,有普货,求车");
    EXPECT_EQ(gen.Arrivals().size(), 2u);

    // Back to the first arrival: the text is for the arrival on screen.
    out = gen.Generate("即时货源", kWuhan, jinan, Cargo(), Vehicle(), m);
    EXPECT_EQ(*out.text, "湖北武汉->山东济南,有普货,求车");
    // Re-choosing an arrival already listed adds nothing, so the count stays at two.
    EXPECT_EQ(gen.Arrivals().size(), 2u);
}

TEST(QuickGeneratorTest, WithoutAnArrivalNothingIsGenerated) {
    QuickGenerator gen;
    UserProfile m;
    const RegionChoice unchosen{"山东省", "请选择地级市", "请选择县级市"};
    // The arrival city still shows its 地级市 placeholder, and no arrival has been added yet, so
    // Generate gives no text.
    auto out = gen.Generate("即时货源", kWuhan, unchosen, Cargo(), Vehicle(), m);
    EXPECT_TRUE(out.arrivalCityMissing);
    EXPECT_TRUE(out.noArrival);
    EXPECT_FALSE(out.text);

    // Once an arrival was added, a later unchosen city keeps generating for it.
    gen.AddArrival({"山东省", "济南", "请选择县级市"});
    // The kind 即时车源 switches to the vehicle form, so the text reads "有车,求普货" for the added 济南
    // arrival.
    out = gen.Generate("即时车源", kWuhan, unchosen, Cargo(), Vehicle(), m);
    EXPECT_TRUE(out.arrivalCityMissing);
    EXPECT_FALSE(out.noArrival);
    EXPECT_EQ(*out.text, "湖北武汉->山东济南,有车,求普货");

    // Clear empties both the arrival list and the remembered last arrival.
    gen.Clear();
    EXPECT_TRUE(gen.Arrivals().empty());
    EXPECT_TRUE(gen.LastArrival().empty());
}

TEST(QuickGeneratorTest, ReplaceIsOnePassLeftToRight) {
    // ReplaceAll does not rescan its own output: "货货货" has its first pair replaced, and scanning
    // resumes after it, leaving "货"+"货".
    EXPECT_EQ(ReplaceAll("货货货", "货货", "货"), "货货");
    EXPECT_EQ(ReplaceAll("a,,,b", ",,", ","), "a,,b");
    EXPECT_EQ(CutAtProvinceSuffix("湖北省"), "湖北");
    // Only a trailing 省 is cut; other endings such as 自治区 are kept.
    EXPECT_EQ(CutAtProvinceSuffix("内蒙古自治区"), "内蒙古自治区");
}

}  // namespace
}  // namespace tarvo
