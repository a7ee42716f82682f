// Feed, search, member and favourites pages, and the deleted / closed
// sequences, read back with the client's own parsers.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/feed/FeedParser.h"
#include "server/FeedRoutes.h"
#include "ServerTestSupport.h"

namespace tarvo::test {
namespace {

// Reduces parsed records to their ids in reply order, so whole listings compare as one vector.
std::vector<std::string> Ids(const std::vector<FeedRecord>& records) {
    std::vector<std::string> ids;
    for (const auto& r : records) ids.push_back(r.id);
    return ids;
}

std::string Id(long long id) {
    return std::to_string(id);
}

class FeedTest : public ::testing::Test {
protected:
    FeedTest() : server_(Options()) {}

    // A page size of 3 keeps listings short, so a handful of postings already spans more than one
    // page.
    static ServerOptions Options() {
        ServerOptions o;
        o.pageSize = 3;
        return o;
    }

    // Builds a first-page path for a listing format from a URL-encoded region and a kind filter,
    // and parses it with the client's own top-page reader.
    TopPage Top(const char* fmt, const std::string& code, int inType = 8) {
        return ParseTopPage(server_.Feed(FormatPath(fmt, UrlEncodeText(code).c_str(), inType)));
    }

    TestServer server_;
};

TEST_F(FeedTest, TopPageCarriesTotalAndNewestRecordsFirst) {
    std::vector<long long> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(server_.AddPosting("济南", "济南到广州 钢材" + std::to_string(i), "0", "0", 0, "山东省"));
    }
    server_.AddPosting("广州", "广州到北京 家电", "0", "0", 0, "广东省");

    // Five postings match, and the page holds the three newest while total still counts all five.
    TopPage page = Top(endpoints::kTopDatasMode0, "济南");
    EXPECT_EQ(page.total, 5);
    EXPECT_EQ(Ids(page.records), (std::vector<std::string>{Id(ids[4]), Id(ids[3]), Id(ids[2])}));
    const FeedRecord& r = page.records.front();
    EXPECT_EQ(r.code, "济南");
    EXPECT_EQ(r.kind, "0");
    EXPECT_EQ(r.cls, "0");
    EXPECT_EQ(r.content, "济南到广州 钢材4");
    // The contact text is what the test server's AddPosting fills in; poster is "0" because the
    // posting belongs to member 0.
    EXPECT_EQ(r.contact, "联系人 Tel:0531-12345678");
    EXPECT_EQ(r.poster, "0");
    EXPECT_EQ(r.closed, "0");
    EXPECT_FALSE(r.time.empty());

    // Further pages go on from StartNum in the same newest-first order and
    // pass the strict reading.
    auto further = ParseFurtherPage(server_.Feed(
        FormatPath(endpoints::kCurDatasMode0, UrlEncodeText("济南").c_str(), 3L, 5L, 8)));
    // StartNum 3 with TotalNum 5 continues after the three shown on the first page, giving the
    // remaining two.
    ASSERT_TRUE(further.has_value());
    EXPECT_EQ(Ids(*further), (std::vector<std::string>{Id(ids[1]), Id(ids[0])}));
    auto beyond = ParseFurtherPage(server_.Feed(
        FormatPath(endpoints::kCurDatasMode0, UrlEncodeText("济南").c_str(), 9L, 5L, 8)));
    // A start past the end gives a reply that still parses, with no records in it.
    ASSERT_TRUE(beyond.has_value());  // usable, just empty
    EXPECT_TRUE(beyond->empty());
}

TEST_F(FeedTest, NewPageCarriesRecordsAboveMaxIdOldestFirst) {
    long long a = server_.AddPosting("青岛", "青岛 货一", "0", "0", 0, "山东省");
    long long b = server_.AddPosting("青岛", "青岛 货二", "1", "0", 0, "山东省");
    long long c = server_.AddPosting("青岛", "青岛 货三", "0", "0", 0, "山东省");
    auto page = [&](const std::string& maxid) {
        return ParseNewPage(server_.Feed(FormatPath(endpoints::kNewDatasMode0, maxid.c_str(),
                                                    UrlEncodeText("青岛").c_str(), 8)),
                            0);
    };
    // Records with ids above the mark come oldest first, the reverse of the top page.
    auto newer = page(Id(a));
    ASSERT_TRUE(newer.has_value());
    EXPECT_EQ(Ids(*newer), (std::vector<std::string>{Id(b), Id(c)}));
    auto none = page(Id(c));
    ASSERT_TRUE(none.has_value()) << "an empty new page must still be usable";
    EXPECT_TRUE(none->empty());
    // An empty mark lists every matching posting, oldest first.
    auto all = page("");
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(Ids(*all), (std::vector<std::string>{Id(a), Id(b), Id(c)}));
    // A malformed mark does not produce records.
    auto bad = page("1%20OR%201");
    // The mark is not read as a number, so the reply must either fail to parse or carry no
    // records.
    EXPECT_TRUE(!bad.has_value() || bad->empty());
}

TEST_F(FeedTest, RegionNamesMatchInEveryWrittenFormAndNationwideMatchesAll) {
    long long jinan = server_.AddPosting("济南", "济南 钢材", "0", "0", 0, "山东省");
    long long fromQingdao = server_.AddPosting("北京", "北京 家电", "0", "0", 0, "北京", "青岛");
    long long beijing = server_.AddPosting("北京", "北京 大米", "0", "0", 0, "北京");
    server_.AddPosting("广州", "广州 水果", "0", "0", 0, "广东省");

    // Postings are added with region code, content, kind, consolidation class, member id, province
    // and, for fromQingdao, a departure city; each case lists the ids its region should match.
    struct Case {
        std::string code;
        std::vector<long long> expected;  // newest first
    } cases[] = {
        {"济南", {jinan}},
        {"济南市", {jinan}},
        {"山东", {jinan}},                 // the poster's province
        {"山东省", {jinan}},
        {"青岛", {fromQingdao}},           // departure city
        {"北京市", {beijing, fromQingdao}},
        {"济南,青岛", {fromQingdao, jinan}},
        {"全国信息", {4 + jinan - 1, beijing, fromQingdao, jinan}},
        {"拉萨", {}},
    };
    for (const Case& c : cases) {
        TopPage page = ParseTopPage(server_.Feed(FormatPath(
            endpoints::kTopDatasMode0, UrlEncodeText(c.code).c_str(), 8)));
        std::vector<std::string> expected;
        for (long long id : c.expected) expected.push_back(Id(id));
        // Total counts every match, while the page holds at most three records, so the expected
        // ids are cut to the first three.
        EXPECT_EQ(page.total, static_cast<long>(c.expected.size())) << c.code;
        std::vector<std::string> got = Ids(page.records);
        // The page is capped at three records; compare what it holds.
        expected.resize(std::min<std::size_t>(expected.size(), 3));
        EXPECT_EQ(got, expected) << c.code;
    }
}

TEST_F(FeedTest, KindAndConsolidationFilters) {
    long long cargo = server_.AddPosting("郑州", "郑州 货", "0", "0", 0, "河南省");
    long long truck = server_.AddPosting("郑州", "郑州 车", "1", "0", 0, "河南省");
    long long lcl = server_.AddPosting("郑州", "郑州 拼箱", "0", "1", 0, "河南省");

    auto ids = [&](const char* fmt, int inType) {
        return Ids(Top(fmt, "郑州", inType).records);
    };
    // inType 8 lists both kinds, 0 only kind "0" and 1 only kind "1"; the consolidation posting
    // never appears in mode 0.
    EXPECT_EQ(ids(endpoints::kTopDatasMode0, 8), (std::vector<std::string>{Id(truck), Id(cargo)}));
    EXPECT_EQ(ids(endpoints::kTopDatasMode0, 0), (std::vector<std::string>{Id(cargo)}));
    EXPECT_EQ(ids(endpoints::kTopDatasMode0, 1), (std::vector<std::string>{Id(truck)}));
    // Mode 4 lists only the consolidation posting; filtering it by kind 1 leaves nothing because
    // it has kind "0".
    EXPECT_EQ(ids(endpoints::kTopDatasMode4, 8), (std::vector<std::string>{Id(lcl)}));
    EXPECT_EQ(ids(endpoints::kTopDatasMode4, 1), (std::vector<std::string>{}));
}

TEST_F(FeedTest, KeywordListingsAndSearchesMatchAnyKeyword) {
    long long steel = server_.AddPosting("济南", "济南到广州 有钢材30吨", "0", "0", 0, "山东省");
    long long coal = server_.AddPosting("太原", "太原到天津 煤炭", "0", "0", 0, "山西省");
    server_.AddPosting("广州", "广州到北京 家电", "0", "0", 0, "广东省");
    long long lcl = server_.AddPosting("济南", "济南 钢材拼箱", "0", "1", 0, "山东省");

    // Arrival listing: keywords only, ordinary postings.
    TopPage arrival = ParseTopPage(server_.Feed(
        FormatPath(endpoints::kTopDatasMode1, UrlEncodeText("钢材,煤炭").c_str(), 8)));
    // An ASCII comma separates keywords; the consolidation posting also contains "钢材" but is left
    // out of this listing.
    EXPECT_EQ(arrival.total, 2);
    EXPECT_EQ(Ids(arrival.records), (std::vector<std::string>{Id(coal), Id(steel)}));

    // Search pane: keywords within the regions of Code.
    TopPage search = ParseTopPage(server_.Feed(FormatPath(
        endpoints::kSearchTopDatas0, UrlEncodeText("济南").c_str(), UrlEncodeText("钢材，煤炭").c_str())));
    // In the search the fullwidth comma separates keywords as well; coal lies outside the region
    // and the consolidation posting is left out of search mode 0.
    EXPECT_EQ(Ids(search.records), (std::vector<std::string>{Id(steel)}));
    TopPage consolidation = ParseTopPage(server_.Feed(FormatPath(
        endpoints::kSearchTopDatas1, UrlEncodeText("全国").c_str(), UrlEncodeText("钢材").c_str())));
    EXPECT_EQ(Ids(consolidation.records), (std::vector<std::string>{Id(lcl)}));
    // An empty keyword string searches the whole region.
    TopPage region = ParseTopPage(server_.Feed(
        FormatPath(endpoints::kSearchTopDatas0, UrlEncodeText("太原").c_str(), "")));
    // Without keywords the search returns every posting in the region.
    EXPECT_EQ(Ids(region.records), (std::vector<std::string>{Id(coal)}));

    long long later = server_.AddPosting("济南", "又有钢材", "0", "0", 0, "山东省");
    auto fresh = ParseNewPage(server_.Feed(FormatPath(endpoints::kSearchNewDatas0, Id(steel).c_str(),
                                                      "", UrlEncodeText("钢材").c_str())),
                              0);
    ASSERT_TRUE(fresh.has_value());
    // The new-search page above steel's id returns only the later posting; lcl also lies above the
    // mark and matches the keyword but is a consolidation posting.
    EXPECT_EQ(Ids(*fresh), (std::vector<std::string>{Id(later)}));
}

TEST_F(FeedTest, DeletedPostingsLeaveListingsAndClosedOnesAreMarked) {
    long long a = server_.AddPosting("南京", "南京 一", "0", "0", 0, "江苏省");
    long long b = server_.AddPosting("南京", "南京 二", "0", "0", 0, "江苏省");
    long long c = server_.AddPosting("南京", "南京 三", "0", "0", 0, "江苏省");
    ASSERT_TRUE(server_.Store().DeletePosting(b));
    ASSERT_TRUE(server_.Store().ClosePosting(c));
    // Closing an already closed posting returns false and adds no second entry to the closed
    // sequence.
    EXPECT_FALSE(server_.Store().ClosePosting(c));  // already closed: no second entry

    TopPage page = Top(endpoints::kTopDatasMode0, "南京");
    EXPECT_EQ(page.total, 2);
    // The deleted posting is gone from both total and records, while the closed one stays listed
    // with closed set to "1".
    ASSERT_EQ(Ids(page.records), (std::vector<std::string>{Id(c), Id(a)}));
    EXPECT_EQ(page.records[0].closed, "1");
    EXPECT_EQ(page.records[1].closed, "0");
}

TEST_F(FeedTest, SequencesListNewestFirstAboveTheMark) {
    EXPECT_EQ(server_.Status(endpoints::kDelMaxId), "0");
    EXPECT_EQ(server_.Status(endpoints::kSuccessMaxId), "0");
    std::vector<long long> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(server_.AddPosting("武汉", "武汉 " + std::to_string(i)));
    server_.Store().DeletePosting(ids[1]);
    server_.Store().DeletePosting(ids[3]);
    server_.Store().ClosePosting(ids[0]);

    // Each sequence's highest number counts its entries: two deletions and one close.
    EXPECT_EQ(server_.Status(endpoints::kDelMaxId), "2");
    EXPECT_EQ(server_.Status(endpoints::kSuccessMaxId), "1");
    auto deleted = [&](const std::string& mark) {
        return server_.Status(FormatPath(endpoints::kNewDelInfoId, mark.c_str()));
    };
    // Entries are sequence number and posting id, newest first; a mark returns only entries
    // numbered above it, and a non-numeric mark gives "Error".
    EXPECT_EQ(deleted(""), "OK@@2||" + Id(ids[3]) + "@@1||" + Id(ids[1]) + "@@");
    EXPECT_EQ(deleted("1"), "OK@@2||" + Id(ids[3]) + "@@");
    EXPECT_EQ(deleted("2"), "OK@@");
    EXPECT_EQ(deleted("x"), "Error");
    EXPECT_EQ(server_.Status(FormatPath(endpoints::kNewSuccessInfoId, "0")),
              "OK@@1||" + Id(ids[0]) + "@@");
}

TEST_F(FeedTest, MemberAndFavouritePagesAreStatusReplies) {
    long long member = server_.AddMember("owner", "owner123");
    long long own1 = server_.AddPosting("济南", "自己的一", "0", "0", member, "山东省");
    long long other = server_.AddPosting("济南", "别人的", "0", "0", 0, "山东省");
    long long own2 = server_.AddPosting("济南", "自己的二", "1", "0", member, "山东省");
    ASSERT_TRUE(server_.Store().AddFavourite(member, other));

    // Member listings are read through Status, yet the client's top-page reader still parses them;
    // both of the member's postings are listed and the stranger's is not.
    TopPage mine = ParseTopPage(server_.Status(FormatPath(endpoints::kTopDatasMode2, Id(member).c_str())));
    EXPECT_EQ(mine.total, 2);
    EXPECT_EQ(Ids(mine.records), (std::vector<std::string>{Id(own2), Id(own1)}));
    EXPECT_EQ(mine.records[0].poster, Id(member));

    auto further = ParseFurtherPage(server_.Status(
        FormatPath(endpoints::kCurDatasMode2, 1L, 2L, Id(member).c_str())));
    // StartNum 1 skips the newest of the member's two postings.
    ASSERT_TRUE(further.has_value());
    EXPECT_EQ(Ids(*further), (std::vector<std::string>{Id(own1)}));

    // The favourites listing takes the member id wrapped between "B" and "E".
    std::string flag = "B" + Id(member) + "E";
    TopPage favourites = ParseTopPage(server_.Status(FormatPath(endpoints::kTopDatasMode3, flag.c_str())));
    EXPECT_EQ(favourites.total, 1);
    EXPECT_EQ(Ids(favourites.records), (std::vector<std::string>{Id(other)}));

    // A flag that names nobody gives an empty listing, not everybody's.
    TopPage nobody = ParseTopPage(server_.Status(FormatPath(endpoints::kTopDatasMode2, "x")));
    // A flag that does not name a member lists nothing rather than every posting.
    EXPECT_EQ(nobody.total, 0);
}

TEST_F(FeedTest, SeparatorsInsideFieldsNeverSplitARecord) {
    Posting p;
    p.code = "济南";
    p.kind = "0";
    p.infoClass = "0";
    // The content, contact and company carry "@@", "||" and a single '@' to check that separators
    // inside fields are widened.
    p.content = "钢材@@30吨||急 50%";
    p.contact = "张||三 @@ 0531";
    p.company = "甲@乙";
    long long id = server_.Store().AddPosting(p);
    TopPage page = Top(endpoints::kTopDatasMode0, "济南");
    ASSERT_EQ(page.records.size(), 1u);
    EXPECT_EQ(page.records[0].id, Id(id));
    // Each '@' becomes '＠' and each '|' becomes '｜', so the record still splits correctly; '%' is
    // left as it is.
    EXPECT_EQ(page.records[0].content, "钢材＠＠30吨｜｜急 50%");
    EXPECT_EQ(page.records[0].contact, "张｜｜三 ＠＠ 0531");
    EXPECT_EQ(page.records[0].company, "甲＠乙");
}

TEST_F(FeedTest, HostileParametersStillGiveUsablePages) {
    long long id = server_.AddPosting("济南", "济南 钢材", "0", "0", 0, "山东省");
    std::string many = "济南";
    for (int i = 0; i < 500; ++i) many += ",甲";
    // Five hundred extra keywords still give a usable page with the one match counted.
    TopPage page = Top(endpoints::kTopDatasMode0, many);
    EXPECT_EQ(page.total, 1);

    std::string code = UrlEncodeText("济南");
    // A negative or non-numeric StartNum lists from the start and returns the posting, a number
    // too large for any integer gives an empty list, and an unreadable inType does not stop the
    // reply.
    for (const char* start : {"-5", "abc", "99999999999999999999999"}) {
        std::string path = "/vendra/client2/GetInfo.jsp?action=GetCurDatas&Code=" + code +
                           "&StartNum=" + start + "&TotalNum=1&inType=zz&InfoType=0";
        auto records = ParseFurtherPage(server_.Feed(path));
        ASSERT_TRUE(records.has_value()) << start;
        if (std::string(start) == "99999999999999999999999") {
            EXPECT_TRUE(records->empty());
        } else {
            EXPECT_EQ(Ids(*records), (std::vector<std::string>{Id(id)})) << start;
        }
    }
    // Unknown action on a feed script.
    EXPECT_EQ(server_.Feed("/vendra/client2/GetInfo.jsp?action=Nothing"), "Error");
}

}  // namespace
}  // namespace tarvo::test
