/*
 * Checks PreparePosting for the phrase and quick composers, which turns the editor text and the
 * member profile into a PendingPosting or a refusal. Permission is checked first, then empty text,
 * then the member type's right to post cargo or vehicles, then the length. An accepted posting
 * gets a bracketed city prefix on its content, the member's signature, a type taken from the
 * chosen list entry ("0" cargo, "1" vehicles), information kind "0" and a history line.
 */
#include "core/publish/PublishAction.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/account/UserProfile.h"

namespace tarvo {
namespace {

// Member type 0 may post both cargo and vehicles.
UserProfile Member() {
    UserProfile m;
    m.memberId = 1001;
    m.publishPermission = 1;
    m.memberType = 0;
    m.ownCity = "济南";
    m.telephone = "0531-55501234";
    m.contactName = "王建国";
    m.company = "济南通达物流";
    return m;
}

// The default kind "即时货源" is a cargo list entry; vehicle entries are passed explicitly below.
ComposerInput Input(const std::string& text, const std::string& kind = "即时货源") {
    ComposerInput in;
    in.composer = ComposerKind::Phrase;
    in.kind = kind;
    in.text = text;
    in.startCity = "济南";
    return in;
}

TEST(PublishActionTest, FillsThePendingPosting) {
    ComposerInput in = Input("济南到上海 有钢材30吨");
    in.oldId = "77";
    in.contacts.company = true;
    // The old id must be carried over unchanged. Ticking the company puts it ahead of the
    // telephone in the signature.
    auto r = PreparePosting(in, Member());
    ASSERT_TRUE(r.posting) << r.message;
    const PendingPosting& p = *r.posting;
    EXPECT_EQ(p.oldId, "77");
    EXPECT_EQ(p.ownCity, "济南");
    EXPECT_EQ(p.startCity, "济南");
    // The prefix goes on the content only; the history line below keeps the bare text.
    EXPECT_EQ(p.content, "[济南0531] 济南到上海 有钢材30吨");
    EXPECT_EQ(p.flag, "1001");
    EXPECT_EQ(p.signature, "济南通达物流  Tel:0531-55501234");
    EXPECT_EQ(p.type, "0");
    EXPECT_EQ(p.infoType, "0");
    EXPECT_EQ(p.historyLine, "货源：济南到上海 有钢材30吨");
    EXPECT_TRUE(r.message.empty());

    // A vehicle entry yields type "1" and a history line labelled "车源".
    auto v = PreparePosting(Input("有车", "即时车源"), Member());
    ASSERT_TRUE(v.posting);
    EXPECT_EQ(v.posting->type, "1");
    EXPECT_EQ(v.posting->historyLine, "车源：有车");
    // The longer-term vehicle entry maps to the same type as the immediate one.
    EXPECT_EQ(PreparePosting(Input("有车", "长期车源"), Member()).posting->type, "1");
}

// One refusal scenario: profile values, composer, list entry, text and the message expected.
struct RefusalCase {
    const char* name;
    long permission;
    long memberType;
    ComposerKind composer;
    const char* kind;
    const char* text;
    std::string_view message;  // empty: refused silently
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Taken together, the rows show four rules. A missing permission wins even over an empty text. An
// empty text is reported by the phrase composer but passes silently in the quick one. Member type
// 1 may not post vehicles. Member type 2 may not post cargo.
const RefusalCase kRefusals[] = {
    {"no_permission", 0, 0, ComposerKind::Phrase, "即时货源", "有货", publish_messages::kNoPermission},
    {"permission_before_empty_text", 0, 0, ComposerKind::Phrase, "即时货源", "", publish_messages::kNoPermission},
    {"empty_phrase", 1, 0, ComposerKind::Phrase, "即时货源", "", publish_messages::kEmpty},
    {"empty_quick_is_silent", 1, 0, ComposerKind::Quick, "即时货源", "", ""},
    {"shipper_vehicle", 1, 1, ComposerKind::Phrase, "即时车源", "有车", publish_messages::kNoVehicleRight},
    {"owner_cargo", 1, 2, ComposerKind::Quick, "即时货源", "有货", publish_messages::kNoCargoRight},
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};
TEST_P(Refusals, StopWithTheirMessage) {
    const RefusalCase& c = GetParam();
    UserProfile m = Member();
    m.publishPermission = c.permission;
    m.memberType = c.memberType;
    ComposerInput in = Input(c.text, c.kind);
    in.composer = c.composer;
    auto r = PreparePosting(in, m);
    EXPECT_FALSE(r.posting);
    EXPECT_EQ(r.message, c.message);
}
INSTANTIATE_TEST_SUITE_P(Cases, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PublishActionTest, MemberTypesMayPublishTheirOwnKind) {
    UserProfile m = Member();
    m.memberType = 1;
    // Type 1 may still post cargo and type 2 may still post vehicles.
    EXPECT_TRUE(PreparePosting(Input("有货"), m).posting);
    m.memberType = 2;
    EXPECT_TRUE(PreparePosting(Input("有车", "即时车源"), m).posting);
}

TEST(PublishActionTest, ATextAsLongAsTheLimitIsRefused) {
    UserProfile m = Member();
    m.maxContentLength = 10;
    // Characters are counted, a Chinese character as one.
    const std::string nine = "济南到上海有钢材3";
    ASSERT_EQ(CharacterCount(nine), 9u);
    // Limit 10: nine characters pass, ten are refused as too long, and eleven are refused too.
    EXPECT_TRUE(PreparePosting(Input(nine), m).posting);
    auto atLimit = PreparePosting(Input(nine + "0"), m);
    EXPECT_FALSE(atLimit.posting);
    EXPECT_EQ(atLimit.message, publish_messages::kTooLong);
    EXPECT_FALSE(PreparePosting(Input(nine + "0吨"), m).posting);

    m.maxContentLength = 0;  // no limit
    // With the limit at zero, even 5000 characters pass.
    EXPECT_TRUE(PreparePosting(Input(std::string(5000, 'x')), m).posting);
}

}  // namespace
}  // namespace tarvo
