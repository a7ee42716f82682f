// Publishing: the reply words, republishing, the new id and the normalised
// text; SQL-looking text stored and found verbatim.
#include <gtest/gtest.h>

#include "core/feed/FeedParser.h"
#include "server/PublishRoutes.h"
#include "ServerTestSupport.h"

namespace tarvo::test {
namespace {

// The defaults form a posting the service accepts; flag and userName are filled by Base(), and an
// empty oldId makes the request a fresh posting rather than a republish.
struct Submission {
    std::string code = "济南";
    std::string type = "0";
    std::string infoType = "0";
    std::string content = "[济南0531] 济南到广州 有钢材30吨";
    std::string tel = "通达物流 王先生 Tel:0531-88886666";
    std::string flag;
    std::string company = "通达物流";
    std::string startCity = "历下区";
    std::string userName;
    std::string oldId;
};

// Only the free-text fields go through UrlEncodeText; type, infoType, flag, userName and oldId are
// inserted raw, so tests can send malformed values such as "12;DROP" exactly as written. The fixed
// "8001" and "123456" come back in the feed as netPhone and qq.
std::string AddInfoPath(const Submission& s) {
    return FormatPath(endpoints::kAddInfo, UrlEncodeText(s.code).c_str(), s.type.c_str(),
                      s.infoType.c_str(), UrlEncodeText(s.content).c_str(),
                      UrlEncodeText(s.tel).c_str(), s.flag.c_str(), UrlEncodeText(s.company).c_str(),
                      UrlEncodeText(s.startCity).c_str(), "8001", "123456", s.userName.c_str(), 1, 0,
                      s.oldId.c_str());
}

// One server is shared by every test in the suite, so each test that publishes first calls
// ClearPostings; the two members stay for the whole suite.
class PublishTest : public ::testing::Test {
protected:
    // The first member may publish two texts a day, which DailyQuotaCountsDistinctTexts relies on;
    // the second has publishPermission 0 and is used only to check a refusal.
    static void SetUpTestSuite() {
        server_ = new TestServer();
        Member limited;
        limited.dailyQuota = 2;
        memberId_ = server_->AddMember("shipper", "ship1234", limited);
        Member barred;
        barred.publishPermission = 0;
        barredId_ = server_->AddMember("reader", "read1234", barred);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // flag carries the member id as decimal text, and userName must match it.
    Submission Base() const {
        Submission s;
        s.flag = std::to_string(memberId_);
        s.userName = "shipper";
        return s;
    }
    std::string Publish(const Submission& s) { return server_->Status(AddInfoPath(s)); }
    // Asks the service for the member's newest posting id; the first test treats "0" as no
    // posting.
    std::string NewestId() {
        return server_->Status(FormatPath(endpoints::kGetInfoId, std::to_string(memberId_).c_str()));
    }
    // Deletes rows directly through the store rather than through a route, leaving members and
    // every other table as they are.
    void ClearPostings() { server_->Store().Exec("DELETE FROM postings"); }

    static TestServer* server_;
    static long long memberId_;
    static long long barredId_;
};

TestServer* PublishTest::server_ = nullptr;
long long PublishTest::memberId_ = 0;
long long PublishTest::barredId_ = 0;

TEST_F(PublishTest, AcceptedPostingIsListedWithItsIdAndSameTextIsRefused) {
    ClearPostings();
    Submission s = Base();
    ASSERT_EQ(Publish(s), "AddOK");
    std::string id = NewestId();
    ASSERT_NE(id, "0");

    // The city code alone finds the posting; page.records holds the parsed rows and total their
    // count.
    TopPage page = ParseTopPage(server_->Feed(
        FormatPath(endpoints::kTopDatasMode0, UrlEncodeText("济南").c_str(), 8)));
    ASSERT_EQ(page.records.size(), 1u);
    const FeedRecord& r = page.records[0];
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.code, "济南");
    EXPECT_EQ(r.content, s.content);
    EXPECT_EQ(r.contact, s.tel);
    EXPECT_EQ(r.netPhone, "8001");
    EXPECT_EQ(r.qq, "123456");
    EXPECT_EQ(r.extra8, "shipper");
    EXPECT_EQ(r.poster, std::to_string(memberId_));
    EXPECT_EQ(r.company, "通达物流");
    // Found by its departure city too.
    TopPage departure = ParseTopPage(server_->Feed(
        FormatPath(endpoints::kTopDatasMode0, UrlEncodeText("历下区").c_str(), 8)));
    EXPECT_EQ(departure.total, 1);

    // Publishing the same text again without oldId is refused.
    EXPECT_EQ(Publish(s), "AddError");
    // Blanks the service would drop anyway do not make the text new.
    Submission spaced = s;
    // Leading blanks and a trailing tab are dropped before texts are compared, so this counts as
    // the same text.
    spaced.content = "  " + s.content + "\t";
    EXPECT_EQ(Publish(spaced), "AddError");
    // The same text as a vehicle source is still the same text.
    Submission asTruck = s;
    asTruck.type = "1";
    // Changing type from cargo to vehicle does not get past the duplicate check.
    EXPECT_EQ(Publish(asTruck), "AddError");
}

// With a daily quota of 2, the third distinct text gets AddFull.
TEST_F(PublishTest, DailyQuotaCountsDistinctTexts) {
    ClearPostings();
    Submission s = Base();
    s.content = "第一条";
    EXPECT_EQ(Publish(s), "AddOK");
    s.content = "第二条";
    EXPECT_EQ(Publish(s), "AddOK");
    s.content = "第三条";
    EXPECT_EQ(Publish(s), "AddFull");
    // A republished text replaces its old posting and does not count again.
    Submission again = Base();
    again.content = "第二条";
    // NewestId returns the second posting; republishing it succeeds even though the quota is used
    // up.
    again.oldId = NewestId();
    EXPECT_EQ(Publish(again), "AddOK");
}

TEST_F(PublishTest, RepublishedPostingReplacesTheOldOne) {
    ClearPostings();
    Submission s = Base();
    s.content = "青岛到上海 有木材20吨";
    ASSERT_EQ(Publish(s), "AddOK");
    std::string oldId = NewestId();
    // Records the highest deletion sequence before the republish, so the deletion query below
    // should list exactly one newer entry. If the mark is 4, the reply is "OK@@5||<oldId>@@".
    long long deletedMark = server_->Store().MaxDeletedSeq();

    Submission again = s;
    again.oldId = oldId;
    ASSERT_EQ(Publish(again), "AddOK");
    std::string newId = NewestId();
    EXPECT_NE(newId, oldId);

    TopPage page = ParseTopPage(server_->Feed(
        FormatPath(endpoints::kTopDatasMode0, UrlEncodeText("济南").c_str(), 8)));
    ASSERT_EQ(page.total, 1);
    EXPECT_EQ(page.records[0].id, newId);
    // Other clients learn that the old one is gone.
    EXPECT_EQ(server_->Status(FormatPath(endpoints::kNewDelInfoId, std::to_string(deletedMark).c_str())),
              "OK@@" + std::to_string(deletedMark + 1) + "||" + oldId + "@@");

    // Someone else's posting is never replaced.
    long long foreign = server_->AddPosting("济南", "别人的货", "0", "0", 0, "山东省");
    Submission hijack = Base();
    hijack.content = "新的货";
    hijack.oldId = std::to_string(foreign);
    // The request is still accepted, but as a new posting; the foreign one is left undeleted.
    EXPECT_EQ(Publish(hijack), "AddOK");
    EXPECT_FALSE(server_->Store().FindPosting(foreign)->deleted);
}

// Each case changes one field of an otherwise valid request. A PostingCount of zero afterwards
// shows that no refused case wrote a row.
TEST_F(PublishTest, MalformedRequestsAnswerError) {
    ClearPostings();
    auto with = [&](auto change) {
        Submission s = Base();
        s.content = "格式检查";
        change(s);
        return Publish(s);
    };
    EXPECT_EQ(with([](Submission& s) { s.content = ""; }), "Error");
    EXPECT_EQ(with([](Submission& s) { s.content = " \t "; }), "Error");
    EXPECT_EQ(with([](Submission& s) { s.type = "9"; }), "Error");
    EXPECT_EQ(with([](Submission& s) { s.infoType = "x"; }), "Error");
    EXPECT_EQ(with([](Submission& s) { s.flag = "abc"; }), "Error");
    // Numeric, but no member has this id.
    EXPECT_EQ(with([](Submission& s) { s.flag = "999999"; }), "Error");
    EXPECT_EQ(with([](Submission& s) { s.userName = "reader"; }), "Error");  // id of someone else
    EXPECT_EQ(with([](Submission& s) { s.userName = ""; }), "Error");        // no name is no exception
    EXPECT_EQ(with([](Submission& s) { s.oldId = "12;DROP"; }), "Error");
    EXPECT_EQ(with([&](Submission& s) {
                  // Id and name match, but this member has no publish permission.
                  s.flag = std::to_string(barredId_);
                  s.userName = "reader";
              }),
              "Error");
    // 1200 bytes is more than the service accepts for a posting text.
    EXPECT_EQ(with([](Submission& s) { s.content = std::string(1200, 'x'); }), "Error");
    // Only the script, the action and Msg_Type, with every other key missing.
    EXPECT_EQ(server_->Status("/vendra/client/SetInfo.asp?action=Client_AddInfo&Msg_Type=0"), "Error");
    EXPECT_EQ(server_->Store().PostingCount(), 0);
    // The well-formed version of the same request is accepted.
    EXPECT_EQ(with([](Submission&) {}), "AddOK");
}

// The search term is a fragment of the injected text. Finding exactly one record with the text and
// company unchanged, and a PostingCount of 1, shows the text was stored as data and the table
// still stands.
TEST_F(PublishTest, QuotesAndSqlLookingTextAreStoredAndFoundVerbatim) {
    ClearPostings();
    Submission s = Base();
    s.content = "O'Brien's 货'); DROP TABLE postings;-- 50% \"引号\"";
    s.company = "甲'乙";
    ASSERT_EQ(Publish(s), "AddOK");
    TopPage found = ParseTopPage(server_->Feed(FormatPath(
        endpoints::kSearchTopDatas0, "", UrlEncodeText("'); DROP TABLE").c_str())));
    ASSERT_EQ(found.total, 1);
    EXPECT_EQ(found.records[0].content, s.content);
    EXPECT_EQ(found.records[0].company, "甲'乙");
    EXPECT_EQ(server_->Store().PostingCount(), 1);
}

// Outer blanks are trimmed, and the CR LF with its following space, as well as the ideographic
// space, each become a single ASCII space.
TEST_F(PublishTest, NormalisedTextAndNewIdReplies) {
    EXPECT_EQ(server_->Status(FormatPath(endpoints::kGetNewString,
                                         UrlEncodeText("  济南到广州\r\n 钢材　30吨  ").c_str())),
              "济南到广州 钢材 30吨");
    // An id that is not a number answers Error.
    EXPECT_EQ(server_->Status(FormatPath(endpoints::kGetInfoId, "nobody")), "Error");
}

// Whitespace runs of any kind, ideographic spaces included, collapse to one ASCII space. "@@" and
// "||", which separate reply fields elsewhere, become full-width characters, and "%" is left
// alone.
TEST(NormalizePostingTextTest, Cases) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"a  b", "a b"},
        {"\t济南\n到\r\n广州 ", "济南 到 广州"},
        {"钢材　　30吨", "钢材 30吨"},  // ideographic spaces
        {"a@@b||c", "a＠＠b｜｜c"},
        {"50% off", "50% off"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizePostingText(c.in), c.out) << c.in;
        // Normalising twice must give the same result as normalising once.
        EXPECT_EQ(NormalizePostingText(NormalizePostingText(c.in)), NormalizePostingText(c.in));
    }
}

}  // namespace
}  // namespace tarvo::test
