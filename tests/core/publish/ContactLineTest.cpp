/*
 * Checks how the contact details shown with a posting are assembled. BuildContactLine always
 * starts with the member's telephone, then adds, when ticked and long enough, the mobile, the
 * second telephone and the net phone in that order. The quick and phrase composers differ only in
 * trailing blanks. BuildSignature puts the ticked company and name ahead of "Tel:" and the contact
 * line. ContactChoice::Load reads the tick states from the settings file, and SaveContactBox
 * writes one box back when it is clicked.
 */
#include "core/publish/ContactLine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "core/account/UserProfile.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"

namespace tarvo {
namespace {

// Every optional value is filled and long enough, so each tick combination shows up in the line.
UserProfile Member() {
    UserProfile m;
    m.telephone = "0531-55501234";
    m.mobile = "13900001111";
    m.telephone2 = "0531-55505678";
    m.netPhone = "81234567";
    m.contactName = "王建国";
    m.company = "济南通达物流";
    return m;
}

// One tick combination with the exact line expected from the quick and from the phrase composer.
struct LineCase {
    const char* name;
    bool telephone2, netPhone, mobile;
    const char* quick;
    const char* phrase;
};
// Lets googletest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Every combination of the three optional values, in the arrangement each
// one has always had (trailing blanks included).
const LineCase kLineCases[] = {
    {"none", false, false, false, "0531-55501234", "0531-55501234"},
    {"mobile", false, false, true, "0531-55501234 13900001111", "0531-55501234 13900001111"},
    {"net", false, true, false, "0531-55501234 网电:81234567", "0531-55501234 网电:81234567 "},
    {"net_mobile", false, true, true, "0531-55501234 13900001111 网电:81234567",
     "0531-55501234 13900001111 网电:81234567"},
    {"tel2", true, false, false, "0531-55501234 0531-55505678 ", "0531-55501234 0531-55505678 "},
    {"tel2_mobile", true, false, true, "0531-55501234 13900001111 0531-55505678",
     "0531-55501234 13900001111 0531-55505678"},
    {"tel2_net", true, true, false, "0531-55501234 0531-55505678 网电:81234567",
     "0531-55501234 0531-55505678 网电:81234567"},
    {"all", true, true, true, "0531-55501234 13900001111 0531-55505678 网电:81234567",
     "0531-55501234 13900001111 0531-55505678 网电:81234567"},
};

class ContactLineTable : public ::testing::TestWithParam<LineCase> {};

// Across the table, the order is telephone, mobile, second telephone, then "网电:" plus net phone.
// The two composers disagree only when the net phone stands alone: the phrase composer adds a
// trailing blank there.
TEST_P(ContactLineTable, EachCombinationHasItsArrangement) {
    const LineCase& c = GetParam();
    ContactChoice choice;
    choice.telephone2 = c.telephone2;
    choice.netPhone = c.netPhone;
    choice.mobile = c.mobile;
    EXPECT_EQ(BuildContactLine(Member(), choice, ComposerKind::Quick), c.quick);
    EXPECT_EQ(BuildContactLine(Member(), choice, ComposerKind::Phrase), c.phrase);
}

// Uses each case's name as the test name, so a failure points straight at the combination.
INSTANTIATE_TEST_SUITE_P(Combinations, ContactLineTable, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Length is measured in GBK bytes, and a value under three bytes is dropped even when ticked.
TEST(ContactLineTest, ValuesShorterThanThreeGbkBytesAreLeftOut) {
    ContactChoice all;
    all.mobile = all.telephone2 = all.netPhone = true;
    UserProfile m = Member();
    m.mobile = "13";
    m.netPhone = "88";
    m.telephone2 = "号";  // one Chinese character: three bytes of UTF-8 but two of GBK
    // "13", "88" and "号" are each two GBK bytes, so all three are dropped and only the telephone
    // remains.
    EXPECT_EQ(BuildContactLine(m, all, ComposerKind::Quick), "0531-55501234");
    m.telephone2 = "号码";
    m.mobile = "139";
    // "139" has exactly three bytes and "号码" has four, so both are kept, mobile before second
    // telephone.
    EXPECT_EQ(BuildContactLine(m, all, ComposerKind::Quick), "0531-55501234 139 号码");

    // A member without a mobile never gets one into the line, ticked or not.
    m = Member();
    m.mobile.clear();
    ContactChoice mobileOnly;
    mobileOnly.mobile = true;
    // An empty mobile is skipped even though its box is ticked.
    EXPECT_EQ(BuildContactLine(m, mobileOnly, ComposerKind::Phrase), "0531-55501234");
}

TEST(ContactLineTest, TheTelephoneIsAlwaysPartOfTheLine) {
    ContactChoice choice;
    choice.telephone = false;
    // Unticking the telephone has no effect on the line.
    EXPECT_EQ(BuildContactLine(Member(), choice, ComposerKind::Quick), "0531-55501234");
}

// Traced from the four results: the signature is company plus a blank when present, then the name,
// then " Tel:" and the line. With the company only, that yields the double blank.
TEST(ContactLineTest, Signature) {
    const std::string line = "0531-55501234";
    ContactChoice c;
    EXPECT_EQ(BuildSignature(Member(), c, line), " Tel:0531-55501234");
    c.name = true;
    EXPECT_EQ(BuildSignature(Member(), c, line), "王建国 Tel:0531-55501234");
    c.company = true;
    EXPECT_EQ(BuildSignature(Member(), c, line), "济南通达物流 王建国 Tel:0531-55501234");
    c.name = false;
    EXPECT_EQ(BuildSignature(Member(), c, line), "济南通达物流  Tel:0531-55501234");
    // A ticked company the member does not have counts as absent.
    UserProfile noCompany = Member();
    noCompany.company.clear();
    // An empty company string counts as absent even when its box is ticked.
    EXPECT_EQ(BuildSignature(noCompany, c, line), " Tel:0531-55501234");
}

TEST(ContactLineTest, TickStatesComeFromTheSettingsFileAndGoBackOnEveryClick) {
    // The process id in the file name keeps concurrently running test programs from sharing one
    // settings file. Removing it first ensures the load below starts with no file.
    const std::string path = ::testing::TempDir() + "/contact_cfg_" + std::to_string(::getpid()) + ".dat";
    std::filesystem::remove(path);
    ProfileFile settings(path);

    // No file: only the telephone counts as ticked.
    ContactChoice fresh = ContactChoice::Load(settings);
    // The defaults equal a default-built choice, in which only the telephone is ticked.
    EXPECT_EQ(fresh, ContactChoice{});
    EXPECT_TRUE(fresh.telephone);

    // Only "1" ticks a box; "yes", an empty value or "0" do not.
    settings.Write(settings::kSectionSetting, settings::kKeyStrTel, "0");
    settings.Write(settings::kSectionSetting, settings::kKeyStrSj, "1");
    settings.Write(settings::kSectionSetting, settings::kKeyStrTel1, "yes");
    settings.Write(settings::kSectionSetting, settings::kKeyStrSj1, "");
    settings.Write(settings::kSectionSetting, settings::kKeyStrName1, "1");
    settings.Write(settings::kSectionSetting, settings::kKeyStrCompany, "0");
    ContactChoice loaded = ContactChoice::Load(settings);
    EXPECT_FALSE(loaded.telephone);
    EXPECT_TRUE(loaded.mobile);
    EXPECT_FALSE(loaded.telephone2);
    EXPECT_FALSE(loaded.netPhone);
    EXPECT_TRUE(loaded.name);
    EXPECT_FALSE(loaded.company);

    // Each click writes its box at once. The raw reads below confirm the value is stored as "1" or
    // "0" under the prefixed key names.
    EXPECT_TRUE(SaveContactBox(settings, ContactBox::Company, true));
    EXPECT_TRUE(SaveContactBox(settings, ContactBox::Mobile, false));
    EXPECT_EQ(settings.Read(settings::kSectionSetting, "strCompanytarvocom"), "1");
    EXPECT_EQ(settings.Read(settings::kSectionSetting, "strSjtarvocom"), "0");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarvo
