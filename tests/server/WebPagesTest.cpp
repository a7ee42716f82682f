/*
 * Checks the served web pages end to end through SocialTestServer, plus the SameSitePath redirect
 * filter on its own. The fixture stores one member whose name carries markup and one posting,
 * before each test. Page() fetches a path, expects status 200 and converts the GBK body to UTF-8
 * so assertions can use Chinese literals. The tests cover headline text per page, HTML escaping of
 * stored and echoed text, regional filtering, tool results, and where sign-in redirects may lead.
 */
#include <gtest/gtest.h>

#include "core/net/Endpoints.h"
#include "tests/server/SocialTestServer.h"

namespace tarvo {
namespace {

using test::SocialTestServer;

class WebPages : public ::testing::Test {
protected:
    void SetUp() override {
        // The name deliberately carries a script tag so StoredTextIsEscapedAndListed can prove it
        // comes back escaped.
        member_ = s_.AddMember("alice", "甲物流<script>alert(1)</script>");
        // The posting text mentions 济南, which the regional-site checks later match on.
        s_.AddPosting(member_, "济南到广州 二十吨 钢材 求车");
    }
    // A page as its reader sees it: GBK bytes turned into text.
    std::string Page(const std::string& path, test::Answer* raw = nullptr) {
        test::Answer a = s_.Get(path);
        // Callers that need status or headers pass raw and get the whole undecoded answer copied
        // out.
        if (raw) {
            *raw = a;
        }
        // EXPECT_EQ is non-fatal, so a wrong status is reported but the body is still decoded and
        // searched.
        EXPECT_EQ(a.status, 200) << path;
        return GbkToUtf8(a.body);
    }

    SocialTestServer s_;
    // Holds the id returned by AddMember; it is zero only before SetUp runs.
    long long member_ = 0;
};

TEST_F(WebPages, EveryPageTheClientOpensAnswersWithChineseText) {
    std::string id = std::to_string(member_);
    // The city is percent-encoded once and reused for the regional-site path.
    std::string city = UrlEncodeText("济南");
    struct Case {
        std::string path;
        const char* expected;
    };
    const Case cases[] = {
        {FormatPath(endpoints::kWelcome, "alice"), "Tarvonet欢迎您"},
        {FormatPath(endpoints::kSoftTop, "alice"), "货源车源"},
        {FormatPath(endpoints::kSoftCenter, "alice"), "分站代理"},
        {FormatPath(endpoints::kSoftBottom, "alice"), "核实对方身份"},
        {FormatPath(endpoints::kLoginBig, "alice"), "欢迎回来"},
        {FormatPath(endpoints::kPay, "alice"), "在线交费"},
        {endpoints::kToolEmap, "电子地图"},
        {endpoints::kToolWnl, "电子日历"},
        {endpoints::kToolPost, "邮编"},
        {endpoints::kToolCnlow, "法律法规"},
        {endpoints::kToolMaps, "交通地图"},
        {endpoints::kToolMobile, "手机号码查询"},
        {endpoints::kToolWeather, "天气预报"},
        {endpoints::kToolGxgl, "国家高速公路"},
        {endpoints::kToolKuaidi, "快递单查询"},
        {endpoints::kToolSfzid, "身份证号码校验"},
        {endpoints::kToolWeizhang, "违章记录查询"},
        {FormatPath(endpoints::kSmsSend1, "alice"), "发布短信"},
        {FormatPath(endpoints::kSms, "alice"), "短信使用说明"},
        {FormatPath(endpoints::kSfzidCheck, "alice"), "身份证核查"},
        {FormatPath(endpoints::kSfzHelp, "alice"), "身份证核查使用说明"},
        {FormatPath(endpoints::kSmsSend2, "alice", UrlEncodeText("济南到广州 钢材").c_str(),
                    UrlEncodeText("138 0000 0000").c_str()),
         "济南到广州 钢材"},
        {"/", "最新信息"},
        {FormatPath(endpoints::kRegionalSite, city.c_str()), "济南分站"},
        {FormatPath(endpoints::kUsersCentre, "alice"), "会员中心"},
        {endpoints::kUsersRoot, "请先登录"},
        {endpoints::kHelp, "帮助中心"},
        {endpoints::kZhuanxian, "物流专线"},
        {endpoints::kHyts, "会员提示"},
        {endpoints::kNetPhoneDownload, "NetPhoneProgram"},
        {endpoints::kService, "服务项目"},
        {endpoints::kAbout, "关于我们"},
        {FormatPath(endpoints::kShowMemberInfo, id.c_str()), "查看会员资料"},
        {FormatPath(endpoints::kMyInfos, static_cast<int>(member_)), "我发布的信息"},
    };
    // Each page must contain its expected text, declare charset=gbk in the markup, and name GBK in
    // the Content-Type header; all three are checked independently.
    for (const Case& c : cases) {
        test::Answer raw;
        std::string page = Page(c.path, &raw);
        EXPECT_NE(page.find(c.expected), std::string::npos) << c.path;
        EXPECT_NE(page.find("charset=gbk"), std::string::npos) << c.path;
        EXPECT_NE(raw.contentType.find("GBK"), std::string::npos) << c.path;
    }
}

TEST_F(WebPages, StoredTextIsEscapedAndListed) {
    // The member info page shows the stored name and the member's posting together.
    std::string page = Page(FormatPath(endpoints::kShowMemberInfo, std::to_string(member_).c_str()));
    // The raw tag must be gone and its entity-escaped form present, so escaping rather than
    // stripping is what passes.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page.find("济南到广州 二十吨 钢材 求车"), std::string::npos);

    std::string regional = Page(FormatPath(endpoints::kRegionalSite, UrlEncodeText("济南").c_str()));
    EXPECT_NE(regional.find("济南到广州 二十吨 钢材 求车"), std::string::npos);
    // A city with no postings must not list the 济南 posting, showing the listing is filtered by
    // city.
    std::string elsewhere = Page(FormatPath(endpoints::kRegionalSite, UrlEncodeText("拉萨").c_str()));
    EXPECT_EQ(elsewhere.find("济南到广州"), std::string::npos);

    // Text echoed from the query string gets the same escaping; the apostrophe must become &#39;.
    std::string echoed = Page(FormatPath(endpoints::kSmsSend2, "alice", UrlEncode("<b>'x'</b>").c_str(), ""));
    EXPECT_EQ(echoed.find("<b>'x'</b>"), std::string::npos);
    EXPECT_NE(echoed.find("&lt;b&gt;&#39;x&#39;&lt;/b&gt;"), std::string::npos);

    // An id with no member still answers 200 with a not-found message, not an error status.
    EXPECT_NE(Page(FormatPath(endpoints::kShowMemberInfo, "424242")).find("没有找到"), std::string::npos);
}

TEST_F(WebPages, ToolsComputeTheirAnswers) {
    struct Case {
        std::string path;
        const char* expected;
    };
    // In the first ID the 17th digit is 2, which is even, and the page is expected to report 女.
    // The second ID differs only in its final check character and must be rejected.
    const Case cases[] = {
        {"/client/tools/sfzid.htm?id=11010519491231002X", "出生日期：1949年12月31日，性别：女"},
        {"/client/tools/sfzid.htm?id=110105194912310021", "校验位错误"},
        {"/client/tools/sfzid.htm?id=12345", "号码应为18位"},
        {"/client/tools/mobile.htm?m=13912345678", "中国移动"},
        {"/client/tools/mobile.htm?m=18612345678", "中国联通"},
        {"/client/tools/mobile.htm?m=18912345678", "中国电信"},
        {"/client/tools/mobile.htm?m=1234", "不是有效的11位手机号码"},
        {"/client/tools/wnl.htm?y=2024&m=2", "2024年2月"},
        {"/client/tools/wnl.htm?y=2024&m=10", "国庆节"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(Page(c.path).find(c.expected), std::string::npos) << c.path;
    }
    // February of a leap year has its 29th day and no 30th.
    std::string feb = Page("/client/tools/wnl.htm?y=2024&m=2");
    EXPECT_NE(feb.find(">29</td>"), std::string::npos);
    EXPECT_EQ(feb.find(">30</td>"), std::string::npos);
}

TEST_F(WebPages, SignInHandOverOnlyFollowsLocalPages) {
    auto hand = [&](const std::string& password, const std::string& target) {
        return s_.Get(FormatPath(endpoints::kUserCh, "alice", password.c_str(), UrlEncode(target).c_str()));
    };
    // The test expects both "SECRET" and "secret" to be accepted for alice.
    test::Answer ok = hand("SECRET", "/hyts.asp");
    EXPECT_EQ(ok.status, 302);
    EXPECT_EQ(ok.location, "/hyts.asp");

    // A target starting with // names another host, so the redirect falls back to the member's own
    // users page instead.
    test::Answer away = hand("secret", "//evil.example/");
    EXPECT_EQ(away.status, 302);
    EXPECT_EQ(away.location, "/users/?userid=alice");

    // A wrong password answers 200 with an error page rather than redirecting.
    test::Answer wrong = hand("wrong", "/hyts.asp");
    EXPECT_EQ(wrong.status, 200);
    EXPECT_NE(GbkToUtf8(wrong.body).find("用户名或密码错误"), std::string::npos);

    // The reported escape: a tab between the slashes, which browsers drop,
    // and the other control characters with it.
    for (const char* escape : {"/%09/evil.example", "/%0D%0A/evil.example", "%09//evil.example", "/%00/evil.example",
                               "/%5C/evil.example", "/%09%5Cevil.example"}) {
        // Each escape is passed already percent-encoded, so the server must decode it before
        // judging the target.
        test::Answer tab = s_.Get(FormatPath(endpoints::kUserCh, "alice", "secret", escape));
        EXPECT_EQ(tab.status, 302) << escape;
        EXPECT_EQ(tab.location, "/users/?userid=alice") << escape;
    }
}

// Redirect targets: same-site paths only, judged after every control
// character is gone, as a browser reads the address.
TEST(SameSitePath, OnlyPathsOfThisSite) {
    // A null kept means SameSitePath must return nullopt; otherwise it must return exactly that
    // string.
    const struct {
        std::string target;
        const char* kept;  // nullptr: refused
    } cases[] = {
        {"/hyts.asp", "/hyts.asp"},
        {"/users/?userid=alice&x=1", "/users/?userid=alice&x=1"},
        {"/", "/"},
        {"/a b/\xe4\xb8\xad", "/a%20b/%E4%B8%AD"},
        {"/hy\tts.asp\r\n", "/hyts.asp"},
        {"//evil.example/", nullptr},
        {"/\\evil.example", nullptr},
        {"/\t/evil.example", nullptr},
        {"/\n/evil.example", nullptr},
        {"/\r\n/evil.example", nullptr},
        {std::string("/\0/evil.example", 15), nullptr},
        {"/\x7f/evil.example", nullptr},
        {"\t//evil.example", nullptr},
        {"/ok/..\\evil", nullptr},
        {"http://evil.example/", nullptr},
        {"https:evil.example", nullptr},
        {"javascript:alert(1)", nullptr},
        {"evil.example", nullptr},
        {" /hyts.asp", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // The result is compared as an optional, so an empty kept path differs from a refusal.
        const std::optional<std::string> kept = SameSitePath(c.target);
        if (c.kept) {
            EXPECT_EQ(kept, std::optional<std::string>(c.kept)) << c.target;
        } else {
            EXPECT_EQ(kept, std::nullopt) << c.target;
        }
    }
}

}  // namespace
}  // namespace tarvo
