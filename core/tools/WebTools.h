#pragma once
// The service's web pages and the desktop's own tools as the client opens
// them: the tools menu, the value-added menu, the regional site, the member
// centre and the SMS page of a posting. Every page goes to the desktop's
// browser through the Launcher; nothing is reported back.
#include <string>
#include <vector>

namespace tarvo {

class Launcher;

namespace webtools {

// One entry of the tools or value-added menu.
struct WebCommand {
    enum class Kind { Page, Program };
    int id;
    const char* caption;
    Kind kind;
    // Page: a path on the web-site host ("%s" = login name in the value-added
    // menu). Program: the program's name as the service's documents give it.
    const char* target;
};

// "常用工具(&T)", in menu order; no login needed.
const std::vector<WebCommand>& ToolsMenu();
// "增值服务(&M)", in menu order; members only (not a guest).
const std::vector<WebCommand>& ServicesMenu();

inline constexpr int kCmdRegionalSite = 7355;     // "地区分站"
inline constexpr int kCmdMemberData = 32776;      // "用户资料"
inline constexpr int kCmdTrayRegionalSite = 7373; // "打开本地网站地址"
inline constexpr int kCmdTrayMemberCentre = 7374; // "进入我的会员中心"
inline constexpr int kCmdSendSms = 7376;          // "发送短信"

inline constexpr const char* kCalculator = "calc.exe";
inline constexpr const char* kTextEditor = "notepad.exe";

// Value-added pages, the regional site and the SMS page are for a logged-in
// member, never a guest.
inline bool MemberCommandAllowed(bool loggedIn, bool guest) { return loggedIn && !guest; }

// The page of a value-added command for the login name.
std::string ServicePageAddress(const WebCommand& command, const std::string& webSiteHost,
                               const std::string& loginName);
// A tool page.
std::string ToolPageAddress(const WebCommand& command, const std::string& webSiteHost);
// "/uindex.php?city=" with the city URL-encoded (GBK, two percent groups per
// Chinese character).
std::string RegionalSiteAddress(const std::string& homeSiteHost, const std::string& ownCity);
// "/users/?userid=<login name>" for a logged-in member; the bare "/users/"
// without a login or in a guest session.
std::string MemberCentreAddress(const std::string& homeSiteHost, const std::string& loginName, bool member);
// The SMS page of a posting: the login name, the posting text and the whole
// contact text as the mobile value, both URL-encoded (blanks as "+").
std::string SmsPageAddress(const std::string& webSiteHost, const std::string& loginName,
                           const std::string& postingText, const std::string& contactText);

// What stands in for a program of the service's documents on this desktop,
// in the order they are looked for ("calc.exe": calculators, "notepad.exe":
// text editors). Empty for any other name.
std::vector<std::string> ProgramCandidates(const std::string& name);
// The first candidate that is an executable file in one of the
// colon-separated directories of `pathList` ("" when there is none).
std::string FindProgram(const std::string& name, const std::string& pathList);

// Hands the address to the desktop's browser. Nothing is reported.
void OpenInBrowser(Launcher& launcher, const std::string& address);
// Starts the desktop's stand-in for `name` found on `pathList` (the PATH of
// the environment when null). A missing program stays silent; false then.
bool RunProgram(Launcher& launcher, const std::string& name, const char* pathList = nullptr);

}  // namespace webtools
}  // namespace tarvo
