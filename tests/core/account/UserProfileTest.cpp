/*
 * Checks how UserProfile reads a member record: a head, then fields each introduced by "@@@@@".
 * ApplyMemberRecord assigns fields to members by position. Integer members take a field's leading
 * digits and keep their old value when the field is empty, while text members are cleared first
 * and cut to capacity on whole characters. Every raw field stays readable through RawField by its
 * 1-based position.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/account/UserProfile.h"

namespace tarvo {
namespace {

using Fields = std::array<std::string, UserProfile::kFieldCount>;

// The closing delimiter adds one empty field after the last one, as the split test shows.
std::string Record(const Fields& f, const std::string& head = "OK") {
    std::string r = head;
    for (const auto& v : f) r += "@@@@@" + v;
    return r + "@@@@@";
}

// Field n (1-based) reads "tn" and integer fields read 100 + n, so each member's value shows its
// position: field 20, publishInterval, gets 120.
Fields FullFields() {
    Fields f;
    for (int i = 0; i < UserProfile::kFieldCount; ++i) f[i] = "t" + std::to_string(i + 1);
    // Integer members get numbers.
    for (int n : {1, 7, 8, 9, 20, 21, 22, 23, 24, 25, 26, 27}) f[n - 1] = std::to_string(100 + n);
    f[1] = "张三";
    f[3] = "北京快运有限公司";
    f[4] = "010-5550-0142";
    f[13] = "上海市";
    f[14] = "上海";
    return f;
}

// Field 14 holds the city with its final 市; the member drops it while RawField(14) keeps it, and
// positions past the record read as empty.
TEST(UserProfileTest, FieldsLandInTheirMembersInReplyOrder) {
    UserProfile p;
    p.ApplyMemberRecord(Record(FullFields()));
    EXPECT_EQ(p.memberId, 101);
    EXPECT_EQ(p.contactName, "张三");
    EXPECT_EQ(p.text3, "t3");
    EXPECT_EQ(p.company, "北京快运有限公司");
    EXPECT_EQ(p.telephone, "010-5550-0142");
    EXPECT_EQ(p.mobile, "t6");
    EXPECT_EQ(p.int7, 107);
    EXPECT_EQ(p.publishPermission, 108);
    EXPECT_EQ(p.titleText1, "t10");
    EXPECT_EQ(p.titleText2, "t11");
    EXPECT_EQ(p.netPhone, "t12");
    EXPECT_EQ(p.telephone2, "t13");
    EXPECT_EQ(p.ownCity, "上海");
    EXPECT_EQ(p.ownProvince, "上海");
    EXPECT_EQ(p.publishInterval, 120);
    EXPECT_EQ(p.postingCount, 121);
    EXPECT_EQ(p.maxContentLength, 122);
    EXPECT_EQ(p.memberType, 125);
    EXPECT_EQ(p.memberClass, 126);
    EXPECT_EQ(p.int27, 127);
    EXPECT_EQ(p.text28, "t28");
    EXPECT_EQ(p.qq, "t29");
    EXPECT_EQ(p.vehicleDescription3, "t36");
    EXPECT_EQ(p.vehicleDescription1, "t37");
    EXPECT_EQ(p.vehicleDescription2, "t38");
    EXPECT_EQ(p.vehicleLoad, "t39");
    EXPECT_EQ(p.vehicleLength, "t40");
    EXPECT_EQ(p.text43, "t43");
    // The raw texts are kept as received, the city included.
    EXPECT_EQ(p.RawField(14), "上海市");
    EXPECT_EQ(p.RawField(43), "t43");
    EXPECT_EQ(p.RawField(44), "");
}

TEST(UserProfileTest, EmptyFieldLeavesIntegerUnchangedAndTextsStartCleared) {
    UserProfile p;
    p.memberId = 77;
    p.memberClass = 3;
    p.contactName = "old name";
    p.qq = "12345";
    Fields f = FullFields();
    f[0] = "";   // member id
    f[25] = "";  // member class
    f[1] = "";   // contact name
    p.ApplyMemberRecord(Record(f));
    EXPECT_EQ(p.memberId, 77);
    EXPECT_EQ(p.memberClass, 3);
    EXPECT_EQ(p.contactName, "");  // text members are cleared before a record is read
    EXPECT_EQ(p.qq, "t29");

    // A shorter record leaves the missing members as they were (integers)
    // or cleared (texts).
    p.ApplyMemberRecord("x@@@@@5@@@@@李四");
    // This record has just two fields, so only member id and contact name are set from it.
    EXPECT_EQ(p.memberId, 5);
    EXPECT_EQ(p.contactName, "李四");
    EXPECT_EQ(p.memberClass, 3);
    EXPECT_EQ(p.qq, "");
    EXPECT_EQ(p.RawField(3), "");
}

// A text with no delimiter has no fields, and the head before the first delimiter is never a
// field.
TEST(UserProfileTest, SplitIgnoresTheHeadAndTakesTheTailAsLastField) {
    EXPECT_EQ(UserProfile::SplitMemberRecord("no delimiter").size(), 0u);
    EXPECT_EQ(UserProfile::SplitMemberRecord("head@@@@@a@@@@@@@@@@c"),
              (std::vector<std::string>{"a", "", "c"}));
    // Six "@" are a delimiter followed by a field starting with "@".
    EXPECT_EQ(UserProfile::SplitMemberRecord("@@@@@@x@@@@@"), (std::vector<std::string>{"@x", ""}));
    // Never more than 43 fields.
    std::string many;
    for (int i = 0; i < 60; ++i) many += "@@@@@" + std::to_string(i);
    EXPECT_EQ(UserProfile::SplitMemberRecord(many).size(), 43u);
}

// Only the four listed names, each followed directly by 市, lose it; a longer name, another city, a
// name already without 市 and 市 alone all stay as given.
TEST(UserProfileTest, OwnCityDropsTheFinalShiForTheFourMunicipalitiesOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"北京市", "北京"},   {"天津市", "天津"},   {"上海市", "上海"},   {"重庆市", "重庆"},
        {"上海市区", "上海市区"}, {"广州市", "广州市"}, {"北京", "北京"},   {"", ""},
        {"市", "市"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserProfile::OwnCityName(c.in), c.out) << c.in;
        Fields f = FullFields();
        f[13] = c.in;
        UserProfile p;
        p.ApplyMemberRecord(Record(f));
        EXPECT_EQ(p.ownCity, c.out) << c.in;
    }
}

// Each capacity keeps one byte spare: 20 bytes hold 18 (nine two-byte characters, since a tenth
// would reach 20), QQ's 30 hold 29, and "a运输" in 5 keeps "a运" at 3 bytes because adding 输 would
// reach 5.
TEST(UserProfileTest, OverlongTextsAreCutToCapacityOnWholeCharacters) {
    Fields f = FullFields();
    f[1] = std::string();
    for (int i = 0; i < 15; ++i) f[1] += "货";  // 30 GBK bytes into 20-byte member
    f[28] = std::string(40, '9');                // QQ: 30 bytes
    f[2] = "a运输";                              // 5 bytes into a 5-byte member: 4 fit
    UserProfile p;
    p.ApplyMemberRecord(Record(f));
    EXPECT_EQ(p.contactName, "货货货货货货货货货");  // 9 characters = 18 bytes
    EXPECT_EQ(p.qq, std::string(29, '9'));
    EXPECT_EQ(p.text3, "a运");
    EXPECT_EQ(p.RawField(29), std::string(40, '9'));
}

// Leading digits are read, so "123abc" gives 123, no digits give 0, and a number too long for an
// int still reads as positive.
TEST(UserProfileTest, BadNumbersReadAsTheirLeadingDigits) {
    Fields f = FullFields();
    f[0] = "123abc";
    f[19] = "abc";
    f[20] = "99999999999999999999999";
    UserProfile p;
    p.ApplyMemberRecord(Record(f));
    EXPECT_EQ(p.memberId, 123);
    EXPECT_EQ(p.publishInterval, 0);
    EXPECT_GT(p.postingCount, 0);
}

}  // namespace
}  // namespace tarvo
