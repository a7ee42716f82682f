// Page kinds of the browser dialog: host, address and title of each.
#include <gtest/gtest.h>

#include "core/tools/BrowserPage.h"

using namespace tarvo;

namespace {

// Three hosts, one with a port: kind 1 uses the first, kind 2 the second, and kinds 8 and 9 the
// third, as the addresses below show.
const BrowserHosts kHosts{"web.example", "home.example", "svc.example:18080"};

struct KindCase {
    int kind;
    BrowserPage::Source source;
    const char* address;
    const char* title;
};

}  // namespace

TEST(BrowserPageTest, EveryKindHasItsPageAndTitle) {
    BrowserPageArgs args;
    args.loginName = "demo";
    args.memberId = 42;
    args.shownMemberId = "123";
    // Kind 7 is a local resource, so its Address() is empty; kinds 3 and 0 map to no page and get
    // only the generic title.
    const KindCase cases[] = {
        {1, BrowserPage::Source::Host, "http://web.example/client/welcome.php?userid=demo", "Tarvo欢迎您"},
        {2, BrowserPage::Source::Host, "http://home.example/users/", "注册会员"},
        {7, BrowserPage::Source::Resource, "", "帮助"},
        {8, BrowserPage::Source::Host, "http://svc.example:18080/vendra/manager/myinfos.asp?userid=42", "我发布的信息"},
        {9, BrowserPage::Source::Host, "http://svc.example:18080/vendra/manager/showmeminfo.asp?userid=123",
         "查看会员资料"},
        {3, BrowserPage::Source::None, "", "浏览"},
        {0, BrowserPage::Source::None, "", "浏览"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const BrowserPage page = ResolveBrowserPage(c.kind, args, kHosts);
        EXPECT_EQ(page.source, c.source);
        EXPECT_EQ(page.Address(), c.address);
        EXPECT_EQ(page.title, c.title);
        // Only kind 2 turns on the user-type chooser.
        EXPECT_EQ(page.userTypeChooser, c.kind == 2);
    }
    EXPECT_EQ(ResolveBrowserPage(7, args, kHosts).resource, "web07.htm");
}

TEST(BrowserPageTest, ValuesCannotAddQueryKeys) {
    BrowserPageArgs args;
    args.loginName = "a&b c";
    args.shownMemberId = "7&userid=8";
    // '&' becomes %26, '=' becomes %3D and a blank becomes '+', so each value stays inside its
    // single userid key.
    EXPECT_EQ(ResolveBrowserPage(1, args, kHosts).path, "/client/welcome.php?userid=a%26b+c");
    EXPECT_EQ(ResolveBrowserPage(9, args, kHosts).path, "/vendra/manager/showmeminfo.asp?userid=7%26userid%3D8");
}
