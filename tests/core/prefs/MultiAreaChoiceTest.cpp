// The multi-area choice: four cities at most, duplicates ignored, the stored
// "+" value and the dialog's lists.
#include <gtest/gtest.h>

#include "core/prefs/MultiAreaChoice.h"
#include "core/prefs/SettingsKeys.h"
#include "tests/core/prefs/PrefsTestFile.h"

namespace tarvo {
namespace {

using Add = MultiAreaChoice::AddResult;

// Adding checks the empty name first, then a repeat, then the limit of four, so a repeat reports
// AlreadyChosen even when the list is full.
TEST(MultiAreaChoiceTest, FourCitiesNoDuplicatesInOrder) {
    MultiAreaChoice choice;
    EXPECT_EQ(choice.Add(""), Add::NoCity);
    EXPECT_EQ(choice.Add("北京市"), Add::Added);
    EXPECT_EQ(choice.Add("天津市"), Add::Added);
    EXPECT_EQ(choice.Add("北京市"), Add::AlreadyChosen);
    EXPECT_EQ(choice.Add("济南"), Add::Added);
    EXPECT_EQ(choice.Add("青岛"), Add::Added);
    EXPECT_EQ(choice.Add("烟台"), Add::Full);
    // A city already chosen is ignored even when the list is full.
    EXPECT_EQ(choice.Add("济南"), Add::AlreadyChosen);
    // Cities keep the order in which they were added.
    EXPECT_EQ(choice.Cities(), (std::vector<std::string>{"北京市", "天津市", "济南", "青岛"}));
    EXPECT_EQ(choice.Joined(), "北京市+天津市+济南+青岛");

    // Valid indexes are 0 to size-1: with four cities, 4 and -1 are refused and the list is
    // unchanged.
    EXPECT_FALSE(choice.RemoveAt(4));
    EXPECT_FALSE(choice.RemoveAt(-1));
    // Removing index 1 drops the second city, which frees a slot for the add below.
    EXPECT_TRUE(choice.RemoveAt(1));
    EXPECT_EQ(choice.Joined(), "北京市+济南+青岛");
    EXPECT_EQ(choice.Add("烟台"), Add::Added);
    choice.Clear();
    // Clear empties the list, and an empty list joins to an empty string.
    EXPECT_TRUE(choice.Empty());
    EXPECT_EQ(choice.Joined(), "");
}

TEST(MultiAreaChoiceTest, StoredValueIsCutAtPlus) {
    EXPECT_EQ(MultiAreaChoice::Split("北京+天津"), (std::vector<std::string>{"北京", "天津"}));
    EXPECT_EQ(MultiAreaChoice::Split("北京"), (std::vector<std::string>{"北京"}));
    EXPECT_EQ(MultiAreaChoice::Split(""), std::vector<std::string>{});
    // Empty pieces from a leading, doubled or trailing "+" are dropped, not returned as empty
    // cities.
    EXPECT_EQ(MultiAreaChoice::Split("+北京++天津+"), (std::vector<std::string>{"北京", "天津"}));
}

TEST(MultiAreaChoiceTest, ListsComeFromTheCatalogue) {
    const std::vector<std::string> provinces = MultiAreaChoice::Provinces();
    // The catalogue holds 31 provinces in a fixed order, checked at the first, fifth and last
    // positions.
    ASSERT_EQ(provinces.size(), 31u);
    EXPECT_EQ(provinces.front(), "北京");
    EXPECT_EQ(provinces[4], "湖北");
    EXPECT_EQ(provinces.back(), "甘肃");
    EXPECT_EQ(MultiAreaChoice::CitiesOf("北京"), std::vector<std::string>{"北京市"});
    const std::vector<std::string> hubei = MultiAreaChoice::CitiesOf("湖北");
    ASSERT_FALSE(hubei.empty());
    EXPECT_EQ(hubei.front(), "武汉");
    // A province not in the catalogue gives an empty list.
    EXPECT_TRUE(MultiAreaChoice::CitiesOf("nowhere").empty());
}

class MultiAreaStoreTest : public testing::PrefsFileTest {};

TEST_F(MultiAreaStoreTest, WrittenToSettingAndReadBack) {
    EXPECT_EQ(MultiAreaChoice::ReadStored(*settings_), "");
    EXPECT_TRUE(MultiAreaChoice::WriteStored(*settings_, "北京市+天津市"));
    // WriteStored puts the joined string unchanged under the [Setting] key read here directly, and
    // ReadStored gives "" while the key is absent.
    EXPECT_EQ(settings_->Read(settings::kSectionSetting, "MutiArea_tarvocom", ""), "北京市+天津市");
    EXPECT_EQ(MultiAreaChoice::ReadStored(*settings_), "北京市+天津市");
}

}  // namespace
}  // namespace tarvo
