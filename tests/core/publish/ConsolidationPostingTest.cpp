/*
 * Checks the consolidation composer in two steps: GenerateConsolidationText joins the structured
 * fields into one posting text, and PrepareConsolidationPosting turns composer input plus a member
 * profile into a PendingPosting or a refusal message. The generator must set a flag and return no
 * text when the pickup or destination city is empty. The preparation step must check permission,
 * empty text and length before it looks at the cargo kind. It decides between cargo ("0") and bulk
 * ("1") from the chosen list and from the text itself, then applies the member type's rights.
 */
#include "core/publish/ConsolidationPosting.h"

#include <gtest/gtest.h>

#include <string>

#include "core/account/UserProfile.h"

namespace tarvo {
namespace {

// Publish permission 1 lets the profile through the first check. Member type 0 is the type that
// every case below accepts for both cargo and bulk.
UserProfile Member(long memberType = 0) {
    UserProfile m;
    m.memberId = 2002;
    m.publishPermission = 1;
    m.memberType = memberType;
    m.ownCity = "上海";
    m.telephone = "021-55501234";
    m.netPhone = "81234567";
    m.contactName = "张伟";
    m.company = "上海远洋货代";
    return m;
}

// The default kind "货源" is the cargo entry of the list; the cases below pass "散货" for bulk.
ComposerInput Input(const std::string& text, const std::string& kind = "货源") {
    ComposerInput in;
    in.composer = ComposerKind::Consolidation;
    in.kind = kind;
    in.text = text;
    in.startCity = "上海市";
    return in;
}

// Every field is filled, so the expected text below shows the full order and which fields carry a
// unit.
ConsolidationFields Example() {
    ConsolidationFields f;
    f.time = "今天";
    f.pickupCity = "上海市";
    f.pickupCounty = "宝山区";
    f.movement = "进";
    f.destinationCity = "宁波";
    f.destinationCounty = "北仑区";
    f.containerType = "20";
    f.containerCount = "2";
    f.customs = "报关";
    f.load = "重箱";
    f.weight = "20";
    f.packing = "装箱";
    f.mode = "拼进";
    f.price = "500";
    return f;
}

TEST(ConsolidationPostingTest, GeneratesRouteAndDetailsWithoutSeparators) {
    // Traced: container type "20" followed by count "2" and its unit gives "202个". The weight gets
    // "吨" and the price gets "元", with nothing placed between pieces.
    EXPECT_EQ(GenerateConsolidationText(Example()).text, "今天上海市宝山区进宁波北仑区202个报关重箱20吨装箱拼进500元");

    // Empty fields add nothing, their units neither; 嫁/娶 follows the time.
    ConsolidationFields sparse;
    sparse.time = "明天";
    sparse.marriage = "外派";
    sparse.pickupCity = "天津";
    sparse.movement = "提";
    sparse.destinationCity = "青岛";
    // The doubled comma comes out single in the expected text "8,5吨".
    sparse.weight = "8,,5";
    EXPECT_EQ(GenerateConsolidationText(sparse).text, "明天外派天津提青岛8,5吨");

    ConsolidationFields noPickup = Example();
    noPickup.pickupCity.clear();
    const auto a = GenerateConsolidationText(noPickup);
    // A missing pickup city is reported through the flag, and the text comes back empty rather
    // than as a partial string.
    EXPECT_TRUE(a.pickupCityMissing);
    EXPECT_FALSE(a.text);
    ConsolidationFields noDestination = Example();
    noDestination.destinationCity.clear();
    const auto b = GenerateConsolidationText(noDestination);
    EXPECT_TRUE(b.destinationCityMissing);
    // Only the field that is actually empty gets flagged.
    EXPECT_FALSE(b.pickupCityMissing);
    EXPECT_FALSE(b.text);
}

TEST(ConsolidationPostingTest, ThePostingIsTheTextAloneAsInformationKindOne) {
    ComposerInput in = Input("今天上海市宝山区进宁波北仑区");
    in.oldId = "88";
    in.contacts.company = true;
    in.contacts.netPhone = true;
    // Company and net phone are ticked but the name is not. That leaves the double blank between
    // company and "Tel:" in the signature.
    const auto r = PrepareConsolidationPosting(in, Member());
    ASSERT_TRUE(r.posting) << r.message;
    const PendingPosting& p = *r.posting;
    EXPECT_EQ(p.content, "今天上海市宝山区进宁波北仑区");
    EXPECT_EQ(p.type, "0");
    // The consolidation composer marks its postings with information kind "1", where the phrase
    // composer uses "0". Unlike there, the content gets no bracketed city prefix.
    EXPECT_EQ(p.infoType, "1");
    EXPECT_EQ(p.ownCity, "上海");
    EXPECT_EQ(p.startCity, "上海市");
    EXPECT_EQ(p.oldId, "88");
    // The flag carries the member id as text.
    EXPECT_EQ(p.flag, "2002");
    // The contact line as the quick composer writes it: no blank after a lone net phone.
    EXPECT_EQ(p.signature, "上海远洋货代  Tel:021-55501234 网电:81234567");
    EXPECT_EQ(p.historyLine, "货源：今天上海市宝山区进宁波北仑区");
}

// One row of the kind-and-rights table. A null type means the posting must be refused with the
// given message.
struct KindCase {
    const char* kind;
    const char* text;
    long memberType;
    const char* type;        // nullptr: refused
    std::string_view message;
};

// Taken together, the rows show three rules. A text containing "散货" makes the posting bulk
// whatever list entry was chosen. Member type 1 may not post bulk. Member type 2 may not post
// cargo.
TEST(ConsolidationPostingTest, BulkByListOrByTextAndTheMemberTypesRights) {
    const KindCase cases[] = {
        {"货源", "上海到宁波 20尺", 0, "0", ""},
        {"散货", "上海到宁波 20尺", 0, "1", ""},
        {"货源", "上海到宁波 散货拼箱", 0, "1", ""},  // the text overrides the list
        {"货源", "上海到宁波 20尺", 1, "0", ""},
        {"散货", "上海到宁波 20尺", 1, nullptr, consolidation::kNoBulkRight},
        {"货源", "有散货", 1, nullptr, consolidation::kNoBulkRight},
        {"散货", "上海到宁波 20尺", 2, "1", ""},
        {"货源", "上海到宁波 20尺", 2, nullptr, publish_messages::kNoCargoRight},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, since all rows share one test body.
        SCOPED_TRACE(std::string(c.kind) + " " + c.text + " member type " + std::to_string(c.memberType));
        const auto r = PrepareConsolidationPosting(Input(c.text, c.kind), Member(c.memberType));
        if (c.type) {
            ASSERT_TRUE(r.posting) << r.message;
            EXPECT_EQ(r.posting->type, c.type);
            // The history line's label follows the resulting type, not the chosen list entry.
            EXPECT_EQ(r.posting->historyLine,
                      std::string(std::string(c.type) == "1" ? "散货" : "货源") + "：" + c.text);
        } else {
            EXPECT_FALSE(r.posting);
            EXPECT_EQ(r.message, c.message);
        }
    }
}

TEST(ConsolidationPostingTest, RefusalsBeforeTheKind) {
    UserProfile none = Member();
    none.publishPermission = 0;
    // Permission is checked first, before the text is looked at.
    EXPECT_EQ(PrepareConsolidationPosting(Input("有货"), none).message, publish_messages::kNoPermission);
    // An empty editor stops silently: no generator runs before publishing.
    const auto empty = PrepareConsolidationPosting(Input(""), Member());
    EXPECT_FALSE(empty.posting);
    EXPECT_TRUE(empty.message.empty());
    UserProfile limited = Member();
    limited.maxContentLength = 5;
    // With a limit of 5, the five-character text is refused and the four-character one passes, so
    // a text exactly at the limit counts as too long.
    EXPECT_EQ(PrepareConsolidationPosting(Input("上海到宁波"), limited).message, publish_messages::kTooLong);
    EXPECT_TRUE(PrepareConsolidationPosting(Input("上海到宁"), limited).posting);
}

}  // namespace
}  // namespace tarvo
