/*
 * Builds the addresses of the client's web pages and starts desktop tools. The two menus are
 * static tables read through ToolsMenu and ServicesMenu. Page entries become addresses on the
 * web-site host through ToolPageAddress or ServicePageAddress. Program entries go through
 * RunProgram, which maps the program name to local candidates, looks them up on the PATH and hands
 * the first hit to the Launcher. Each user-supplied value passes UrlEncodeText before FormatPath
 * puts it into a path.
 */
#include "core/tools/WebTools.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/common/Effects.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"

namespace tarvo::webtools {

namespace {
using Kind = WebCommand::Kind;
}  // namespace

// Built once on first call and returned by reference, so the entries and their strings stay valid
// for the life of the program.
const std::vector<WebCommand>& ToolsMenu() {
    static const std::vector<WebCommand> menu = {
        {7273, "电子地图", Kind::Page, endpoints::kToolEmap},
        {7276, "电子日历", Kind::Page, endpoints::kToolWnl},
        {7277, "邮编电话", Kind::Page, endpoints::kToolPost},
        {7280, "法律法规", Kind::Page, endpoints::kToolCnlow},
        {7367, "交通地图", Kind::Page, endpoints::kToolMaps},
        {7307, "手机查询", Kind::Page, endpoints::kToolMobile},
        {7304, "天气预报", Kind::Page, endpoints::kToolWeather},
        {7306, "国道查询", Kind::Page, endpoints::kToolGxgl},
        {32917, "快递单查询", Kind::Page, endpoints::kToolKuaidi},
        {7309, "身份证查询", Kind::Page, endpoints::kToolSfzid},
        {7279, "违章记录查询", Kind::Page, endpoints::kToolWeizhang},
        {7274, "系统计算器", Kind::Program, kCalculator},
        {7275, "系统计事本", Kind::Program, kTextEditor},
    };
    return menu;
}

const std::vector<WebCommand>& ServicesMenu() {
    static const std::vector<WebCommand> menu = {
        {32913, "发布短信", Kind::Page, endpoints::kSmsSend1},
        {32914, "短信使用说明", Kind::Page, endpoints::kSms},
        {32915, "身份证核查", Kind::Page, endpoints::kSfzidCheck},
        {32916, "身份证核查使用说明", Kind::Page, endpoints::kSfzHelp},
    };
    return menu;
}

// Login names go in URL-encoded: letters and digits stay as they are, and a
// "&" or blank in a name cannot cut the query.
std::string ServicePageAddress(const WebCommand& command, const std::string& webSiteHost,
                               const std::string& loginName) {
    return PageUrl(webSiteHost, FormatPath(command.target, UrlEncodeText(loginName).c_str()));
}

std::string ToolPageAddress(const WebCommand& command, const std::string& webSiteHost) {
    return PageUrl(webSiteHost, command.target);
}

std::string RegionalSiteAddress(const std::string& homeSiteHost, const std::string& ownCity) {
    return PageUrl(homeSiteHost, FormatPath(endpoints::kRegionalSite, UrlEncodeText(ownCity).c_str()));
}

std::string MemberCentreAddress(const std::string& homeSiteHost, const std::string& loginName, bool member) {
    // A guest session or an empty login name gets the bare member root, so no empty userid value
    // is formatted into the path.
    if (!member || loginName.empty()) return PageUrl(homeSiteHost, endpoints::kUsersRoot);
    return PageUrl(homeSiteHost, FormatPath(endpoints::kUsersCentre, UrlEncodeText(loginName).c_str()));
}

std::string SmsPageAddress(const std::string& webSiteHost, const std::string& loginName,
                           const std::string& postingText, const std::string& contactText) {
    // Each of the three values is encoded separately, so a "&" in the posting text stays inside
    // its own query value.
    return PageUrl(webSiteHost, FormatPath(endpoints::kSmsSend2, UrlEncodeText(loginName).c_str(),
                                           UrlEncodeText(postingText).c_str(), UrlEncodeText(contactText).c_str()));
}

std::vector<std::string> ProgramCandidates(const std::string& name) {
    if (name == kCalculator) {
        return {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "qalculate-qt",
                "xcalc"};
    }
    if (name == kTextEditor) {
        return {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "featherpad",
                "leafpad", "xedit"};
    }
    return {};
}

std::string FindProgram(const std::string& name, const std::string& pathList) {
    const std::vector<std::string> candidates = ProgramCandidates(name);
    // Candidates form the outer loop, so an earlier candidate anywhere on the path wins. For
    // example, gnome-calculator in /usr/bin beats kcalc in /usr/local/bin even when /usr/local/bin
    // is listed first.
    for (const std::string& candidate : candidates) {
        std::size_t start = 0;
        // Using <= lets the segment after the last colon be read. For "/usr/bin:/bin" the loop
        // reads "/usr/bin", then "/bin", then stops once start passes the end. An empty list
        // yields one empty entry, which is skipped.
        while (start <= pathList.size()) {
            std::size_t end = pathList.find(':', start);
            if (end == std::string::npos) end = pathList.size();
            const std::string dir = pathList.substr(start, end - start);
            start = end + 1;
            // An empty entry would mean the current directory: never look there.
            if (dir.empty()) continue;
            const std::filesystem::path file = std::filesystem::path(dir) / candidate;
            std::error_code ec;
            // A directory with the candidate's name can pass access(X_OK), so is_regular_file is
            // checked as well. The error_code overload keeps an unreadable directory from
            // throwing.
            if (std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0) return file.string();
        }
    }
    return {};
}

void OpenInBrowser(Launcher& launcher, const std::string& address) { (void)launcher.OpenUrl(address); }

bool RunProgram(Launcher& launcher, const std::string& name, const char* pathList) {
    // An explicit list wins over the environment; with neither, the empty list finds nothing and
    // the call returns false.
    const char* path = pathList ? pathList : std::getenv("PATH");
    const std::string program = FindProgram(name, path ? path : "");
    if (program.empty()) return false;
    return launcher.Run(program, "");
}

}  // namespace tarvo::webtools
