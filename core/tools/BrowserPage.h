#pragma once
// What the browser dialog shows for each page kind: where the page comes
// from and the window title. The kind is a number the caller chooses before
// opening the dialog (the member page of a posting's poster, the member's own
// postings, the welcome page, the help page).
#include <string>

namespace tarvo {

enum BrowserPageKind : int {
    kBrowserWelcome = 1,       // web-site host, the welcome page of the login name
    kBrowserRegistration = 2,  // home-site member centre, with the user-type chooser
    kBrowserHelp = 7,          // the program's own page "web07.htm"
    kBrowserMyPostings = 8,    // service host, the member's own postings
    kBrowserMemberInfo = 9,    // service host, a member's data page
};

// The values a page address may carry.
struct BrowserPageArgs {
    std::string loginName;       // kinds 1 and 2
    long memberId = 0;           // kind 8: the logged-in member
    std::string shownMemberId;   // kind 9: whose data page (a posting's poster, or the member)
};

struct BrowserHosts {
    std::string webSite;
    std::string homeSite;
    std::string service;
};

struct BrowserPage {
    enum class Source { None, Host, Resource };
    Source source = Source::None;
    std::string host;      // Source::Host
    std::string path;      // Source::Host: path and query
    std::string resource;  // Source::Resource: file name among the program's pages
    std::string title;
    bool userTypeChooser = false;  // kind 2 shows "用户类型：" with the three member types

    // The full address for a host page ("" otherwise).
    std::string Address() const;
};

inline constexpr const char* kBrowserDefaultTitle = "浏览";
inline constexpr const char* kBrowserHelpResource = "web07.htm";

// The page of a kind. An unknown kind shows nothing under the dialog's own
// title "浏览". Names and ids go into the address URL-encoded (letters and
// digits stay as they are), so no value can add a query key of its own.
BrowserPage ResolveBrowserPage(int kind, const BrowserPageArgs& args, const BrowserHosts& hosts);

}  // namespace tarvo
