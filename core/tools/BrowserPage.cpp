/*
 * Turns a browser page kind into a BrowserPage. The onHost helper fills host, path and title for
 * pages fetched from one of the three hosts. The help kind points at a bundled resource instead.
 * Address joins host and path only for host pages.
 */
#include "core/tools/BrowserPage.h"

#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"

namespace tarvo {

std::string BrowserPage::Address() const {
    // Resource and None pages have no URL, so callers get an empty string for them.
    return source == Source::Host ? PageUrl(host, path) : std::string();
}

BrowserPage ResolveBrowserPage(int kind, const BrowserPageArgs& args, const BrowserHosts& hosts) {
    BrowserPage page;
    page.title = kBrowserDefaultTitle;
    // onHost captures page by reference, so each case only picks a host, a path and a title; the
    // registration case sets userTypeChooser on its own afterwards.
    auto onHost = [&page](const std::string& host, std::string path, const char* title) {
        page.source = BrowserPage::Source::Host;
        page.host = host;
        page.path = std::move(path);
        page.title = title;
    };
    switch (kind) {
        case kBrowserWelcome:
            onHost(hosts.webSite, FormatPath(endpoints::kWelcome, UrlEncodeText(args.loginName).c_str()),
                   "Tarvo欢迎您");
            break;
        case kBrowserRegistration:
            // The portal's member centre, which points newcomers at the
            // registration dialog; the chooser above it names the member types.
            onHost(hosts.homeSite, endpoints::kUsersRoot, "注册会员");
            page.userTypeChooser = true;
            break;
        case kBrowserHelp:
            page.source = BrowserPage::Source::Resource;
            page.resource = kBrowserHelpResource;
            page.title = "帮助";
            break;
        case kBrowserMyPostings:
            onHost(hosts.service, FormatPath(endpoints::kMyInfos, static_cast<int>(args.memberId)), "我发布的信息");
            break;
        case kBrowserMemberInfo:
            onHost(hosts.service, FormatPath(endpoints::kShowMemberInfo, UrlEncodeText(args.shownMemberId).c_str()),
                   "查看会员资料");
            break;
        default:
            break;
    }
    return page;
}

}  // namespace tarvo
