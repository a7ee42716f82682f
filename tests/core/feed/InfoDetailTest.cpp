// What the detail view shows of a posting and which buttons it allows, the
// source line and credit of its poster, and the plain text a person copies
// from a row.
#include <gtest/gtest.h>

#include <string>

#include "core/feed/FeedParser.h"
#include "core/feed/InfoDetail.h"

namespace tarvo {
namespace {

// Every field is set, so each button's condition holds unless a case clears a field; only the
// poster and the closed flag vary between cases.
SelectedPosting Posting(const std::string& poster, const std::string& closed = "0") {
    SelectedPosting p;
    p.id = "901";
    p.code = "北京";
    p.kindText = "货源";
    p.content = "北京到济南 钢材20吨";
    p.contact = "王先生 0531-1";
    p.poster = poster;
    p.time = "2026-12-12 10:05:00";
    p.netPhone = "021-5550199";
    p.closed = closed;
    p.qq = "55667788";
    p.company = "上海远航";
    p.extra8 = "shyh";
    p.extra9 = "5";
    return p;
}

// The content gets the kind text and a colon in front and the city comes from the code. A closed
// flag "1" gives closed whoever posted; otherwise poster "0" gives unknown and any other poster,
// empty included, gives open. Add friend and chat need a poster that is neither "0" nor empty; qq
// and net phone need their fields to be set.
TEST(InfoDetailTest, FieldsAndStatus) {
    const InfoDetail d = DescribePosting(Posting("88"), false);
    EXPECT_EQ(d.content, "货源:北京到济南 钢材20吨");
    EXPECT_EQ(d.contact, "王先生 0531-1");
    EXPECT_EQ(d.city, "北京");
    EXPECT_EQ(d.time, "2026-12-12 10:05:00");
    EXPECT_TRUE(d.memberSource);
    EXPECT_EQ(d.statusText, "未成交！");
    EXPECT_TRUE(d.collect && d.addFriend && d.chat && d.qq && d.netPhone && d.sms);

    struct Case {
        const char* poster;
        const char* closed;
        DetailStatus status;
        const char* text;
        bool friendAndChat;
    };
    const Case cases[] = {
        {"0", "0", DetailStatus::kUnknown, "未知！", false},
        {"0", "1", DetailStatus::kClosed, "已成交！", false},  // closed, whoever posted it
        {"88", "1", DetailStatus::kClosed, "已成交！", true},
        {"", "0", DetailStatus::kOpen, "未成交！", false},     // no member id: nobody to befriend
    };
    for (const Case& c : cases) {
        const InfoDetail x = DescribePosting(Posting(c.poster, c.closed), false);
        EXPECT_EQ(x.status, c.status) << c.poster << c.closed;
        EXPECT_EQ(x.statusText, c.text);
        EXPECT_EQ(x.addFriend, c.friendAndChat);
        EXPECT_EQ(x.chat, c.friendAndChat);
    }

    SelectedPosting bare = Posting("88");
    bare.qq.clear();
    bare.netPhone.clear();
    const InfoDetail b = DescribePosting(bare, false);
    EXPECT_FALSE(b.qq);
    EXPECT_FALSE(b.netPhone);
    EXPECT_TRUE(b.collect && b.addFriend && b.chat && b.sms);
}

// With the guest flag set, the contact is replaced by a fixed hotline number and every button is
// off.
TEST(InfoDetailTest, AGuestSeesTheHotlineAndNoButtons) {
    const InfoDetail d = DescribePosting(Posting("88"), true);
    EXPECT_EQ(d.contact, "400-555-0188");
    EXPECT_FALSE(d.collect || d.addFriend || d.chat || d.qq || d.netPhone || d.sms);
}

// Stars come from extra9: an empty level counts as 3, zero, negative or non-numeric levels give
// none, and an overflowing level is capped at kMaxCreditStars. For levels 1 to 6 the icon is 227
// plus the level, otherwise 0. A member poster is named by extra8, while poster "0" is staff with
// no credit.
TEST(InfoDetailTest, SourceAndCredit) {
    struct Case {
        const char* level;
        int stars;
        int icon;
    };
    const Case cases[] = {
        {"5", 5, 232}, {"", 3, 230}, {"1", 1, 228}, {"6", 6, 233}, {"7", 7, 0},
        {"0", 0, 0},   {"-2", 0, 0}, {"abc", 0, 0}, {"99999999999999999999", kMaxCreditStars, 0},
    };
    for (const Case& c : cases) {
        SelectedPosting p = Posting("88");
        p.extra9 = c.level;
        const PostingCredit credit = CreditOf(p);
        EXPECT_EQ(credit.source, "会员ID shyh");
        std::string stars;
        for (int i = 0; i < c.stars; ++i) stars += "★";
        EXPECT_EQ(credit.stars, stars) << c.level;
        EXPECT_EQ(credit.icon, c.icon) << c.level;
    }
    // The service's own postings: staff, no credit.
    const PostingCredit staff = CreditOf(Posting("0"));
    EXPECT_EQ(staff.source, "人工/坐席");
    EXPECT_TRUE(staff.stars.empty());
    EXPECT_EQ(staff.icon, 0);
}

// PlainText drops the six marker characters wherever they stand and keeps all text between them,
// turning DisplayText output into text a person can copy.
TEST(PlainTextTest, MarkersGoEverythingElseStays) {
    FeedRecord r;
    r.id = "9";
    r.content = "北京到济南";
    r.contact = "王先生 138";
    r.closed = "1";
    r.time = "2026-8-5 9:5:7";
    EXPECT_EQ(PlainText(DisplayText(r, true, "")), "【已成交】北京到济南 王先生 138 [8-5 9:05]");
    EXPECT_EQ(PlainText(DisplayText(r, false, "")), "【已成交】北京到济南 双击查看电话 [8-5 9:05]");
    EXPECT_EQ(PlainText(DisplayText(r, true, "B9E")), "该条信息已被删除!");
    // Every marker character goes, wherever it stands.
    EXPECT_EQ(PlainText("ΨΞδζη§a§ΨbΞ"), "ab");
    EXPECT_EQ(PlainText(""), "");
    // Other Greek letters and the section sign's neighbours are text.
    EXPECT_EQ(PlainText("αβγ¶"), "αβγ¶");
}

}  // namespace
}  // namespace tarvo
