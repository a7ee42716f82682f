/*
 * Builds the HTML pages the server sends over HTTP and registers each one under its path in a
 * RouteTable. The pages are the portal, the panes and strips shown inside the client, notices for
 * the paid services, a set of small tools, and member pages. Each page function builds its body by
 * joining strings. Postings and members come from ServerStore through wrappers that turn
 * exceptions into empty results. The body then goes to HtmlPage, or to StripPage, which adds the
 * surrounding document. Text that comes from requests or from the store is passed through
 * HtmlEscape before it is joined; fixed markup is not. The route handlers keep a pointer to the
 * store and a reference to the password gate, so both must outlive the route table.
 */
#include "server/WebPages.h"


#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/TextCodec.h"
#include "server/PasswordGate.h"
#include "server/RouteTable.h"
#include "server/ServerStore.h"

namespace tarvo {

namespace {

// HtmlPage writes this name unescaped into every page header and footer, and several pages also
// use it in their titles and bodies.
constexpr const char* kSiteName = "Tarvonet 货运信息网";
constexpr const char* kHotline = "400-555-0188";
constexpr const char* kOfficeLine = "010-5550-0142";

std::string Str(long long n) { return std::to_string(n); }

// Defaults to 1970-01-01. Today fills every field, so the defaults only apply to a LocalDate built
// without it.
struct LocalDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

// localtime_r counts months from 0 and years from 1900, so both are shifted to get calendar
// values. Because it uses the server's local time zone, "today" follows the host's clock settings.
LocalDate Today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Century years are leap years only when divisible by 400. For example, 1900 gives false and 2000
// gives true.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month m must be in 1..12 because days[m - 1] is not bounds-checked. CalendarPage clamps the
// month first, and CheckIdCard tests the month range before it calls this.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// 0 = Sunday.
int Weekday(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February are counted as the end of the previous year, so a leap day falls after
    // the month offsets. Example for 2024-01-01: y becomes 2023, and 2023 + 505 - 20 + 5 + t[0]=0
    // + 1 = 2514. Since 2514 % 7 = 1, the result is Monday.
    if (m < 3) {
        y -= 1;
    }
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

// Both the address and the visible text are escaped, so a quote in an href cannot end the
// attribute early. Callers pass plain text, not markup.
std::string Link(std::string_view href, std::string_view text) {
    return "<a href=\"" + HtmlEscape(href) + "\">" + HtmlEscape(text) + "</a>";
}

// The main site's menu, shown at the top of every portal page.
std::string SiteMenu() {
    return "<p class=\"menu\">" + Link("/", "首页") + " | " + Link("/zhuanxian.asp", "物流专线") + " | " +
           Link("/users/", "会员中心") + " | " + Link("/service.asp", "服务项目") + " | " +
           Link("/help/help.asp", "帮助中心") + " | " + Link("/Bottom/about.asp", "关于我们") + "</p>";
}

// Kind "0" always gets the cargo label, even when the class marks consolidation. For any other
// kind, consolidation (class "1" or the literal class name) takes priority. Otherwise kind "1"
// gets the truck label and any other kind gets the generic label.
std::string KindName(const Posting& p) {
    bool consolidation = p.infoClass == "1" || p.infoClass == "拼箱";
    if (p.kind == "0") {
        return "货源";
    }
    if (p.kind == "1") {
        return consolidation ? "散货" : "车源";
    }
    return consolidation ? "散货" : "信息";
}

// A table of postings for the portal pages. Contacts are shown: the exchange
// exists so that shippers and carriers can reach each other.
std::string PostingTable(const std::vector<Posting>& postings) {
    // An empty list, which includes a store error turned into an empty list by Latest, produces a
    // one-line notice instead of a table with only a header.
    if (postings.empty()) {
        return "<p>暂时没有信息。</p>";
    }
    std::string html =
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">"
        "<tr bgcolor=\"#dfe9f5\"><th>类别</th><th>信息内容</th><th>联系方式</th><th>发布者</th><th>发布时间</th></tr>";
    for (const Posting& p : postings) {
        // The content is escaped before the closed-deal marker is added in front. Escaping after
        // the prefix would turn the font tag into visible text.
        std::string content = HtmlEscape(p.content);
        if (p.closed) {
            content = "<font color=\"#0000ff\">【已成交】</font>" + content;
        }
        html += "<tr><td>" + HtmlEscape(KindName(p)) + "</td><td>" + content + "</td><td>" + HtmlEscape(p.contact) +
                "</td><td>" + HtmlEscape(p.company) + "</td><td>" + HtmlEscape(p.time) + "</td></tr>";
    }
    html += "</table>";
    return html;
}

// Only 1 and 2 have their own labels. Every other value, including 0 and negative numbers, falls
// back to the generic logistics-member label.
const char* MemberTypeName(long long type) {
    switch (type) {
    case 1:
        return "货主会员";
    case 2:
        return "车主会员";
    default:
        return "物流会员";
    }
}

std::string MemberTable(const Member& m) {
    // An empty value is shown as a dash, so every row has a visible cell. The label and value are
    // escaped separately.
    auto row = [](std::string_view label, std::string_view value) {
        return "<tr><th bgcolor=\"#dfe9f5\" width=\"120\">" + HtmlEscape(label) + "</th><td>" +
               (value.empty() ? std::string("—") : HtmlEscape(value)) + "</td></tr>";
    };
    std::string html = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" width=\"100%\">";
    html += row("会员编号", Str(m.id));
    html += row("公司名称", m.company);
    html += row("联 系 人", m.contactName);
    html += row("会员类型", MemberTypeName(m.memberType));
    // Joined values like this one always contain at least a space, so they are never empty and
    // never show the dash placeholder.
    html += row("所在地区", m.province + " " + m.city);
    html += row("联系电话", m.telephone);
    html += row("手机号码", m.mobile);
    html += row("ＱＱ号码", m.qq);
    html += row("网络电话", m.netPhone);
    html += row("详细地址", m.address);
    // Vehicle rows appear only for member type 2, the type that MemberTypeName labels as vehicle
    // owners.
    if (m.memberType == 2) {
        html += row("车辆情况", m.vehicleDesc1 + " " + m.vehicleDesc2 + " " + m.vehicleDesc3);
        html += row("载重(吨)", m.vehicleLoad);
        html += row("车长(米)", m.vehicleLength);
    }
    html += row("注册时间", m.registered);
    html += "</table>";
    return html;
}

// An empty name returns without touching the store. A store exception is caught and becomes
// nullopt, so callers see a lookup failure exactly as they see an unknown member.
std::optional<Member> MemberByName(ServerStore& store, const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    try {
        return store.FindMemberByName(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Asks for the first page (offset 0) of up to count postings. On any store exception it returns an
// empty list, which PostingTable shows as the no-information notice.
std::vector<Posting> Latest(ServerStore& store, const ListingFilter& filter, long long count) {
    try {
        return store.ListingPage(filter, 0, count);
    } catch (const std::exception&) {
        return {};
    }
}

// Returns 0 on a store exception, so a failed count is shown as zero rather than as an error page.
long long CountOf(ServerStore& store, const ListingFilter& filter) {
    try {
        return store.CountListing(filter);
    } catch (const std::exception&) {
        return 0;
    }
}

// ---------------------------------------------------------------- portal

std::string HomePage(ServerStore& store) {
    // The cargo and truck filters differ from the default filter only in inType (0 and 1). The
    // default filter is used for the latest-postings table.
    ListingFilter all;
    ListingFilter cargo;
    cargo.inType = 0;
    ListingFilter trucks;
    trucks.inType = 1;
    std::string body = SiteMenu();
    body += "<h2>欢迎来到" + std::string(kSiteName) + "</h2>";
    body += "<p>本网为货主、车主和物流公司提供货源、车源信息的发布与查询。安装 Tarvo 客户端后，"
            "信息实时滚动到您的桌面，一键收藏、加为好友、网内聊天。</p>";
    // Each count is its own store query, so the two numbers come from separate calls. Either one
    // can fall back to 0 by itself.
    body += "<p>当前在线信息：货源 <b>" + Str(CountOf(store, cargo)) + "</b> 条，车源 <b>" +
            Str(CountOf(store, trucks)) + "</b> 条。</p>";
    body += "<h3>最新信息</h3>" + PostingTable(Latest(store, all, 20));
    body += "<h3>地区分站</h3><p>";
    // Each city name is URL-encoded in the query and escaped again in Link. The link leads to the
    // regional route, which reads it back with QueryText.
    for (const char* city : {"北京", "上海", "天津", "重庆", "广州", "武汉", "济南", "郑州", "成都", "西安", "沈阳", "杭州"}) {
        body += Link("/uindex.php?city=" + UrlEncodeText(city), city) + " ";
    }
    body += "</p>";
    return HtmlPage(kSiteName, body);
}

std::string RegionalPage(ServerStore& store, const std::string& city) {
    std::string body = SiteMenu();
    // With no city parameter, the page shows only a prompt and makes no store calls.
    if (city.empty()) {
        body += "<h2>地区分站</h2><p>请从首页选择您所在的城市。</p>";
        return HtmlPage("地区分站", body);
    }
    ListingFilter filter;
    // The count and the latest list both use this filter, which has the single city as its only
    // region.
    filter.regions = {city};
    body += "<h2>" + HtmlEscape(city) + "分站</h2>";
    body += "<p>" + HtmlEscape(city) + "地区共有信息 <b>" + Str(CountOf(store, filter)) +
            "</b> 条。以下为最新发布的信息，更多信息请使用 Tarvo 客户端查看。</p>";
    body += PostingTable(Latest(store, filter, 30));
    body += "<p>" + HtmlEscape(city) + "分站代理加盟热线：" + kHotline + "</p>";
    // The title is built from unescaped text; HtmlPage escapes the title when it writes it.
    return HtmlPage(city + "分站 - " + kSiteName, body);
}

std::string UsersPage(ServerStore& store, const std::string& userName) {
    std::string body = SiteMenu() + "<h2>会员中心</h2>";
    // The userid parameter is looked up as a member name, not a numeric id. An unknown or empty
    // name leads to the login instructions instead.
    std::optional<Member> m = MemberByName(store, userName);
    if (!m) {
        body += "<p>请先登录 Tarvo 客户端，再从托盘菜单“进入我的会员中心”进入。</p>"
                "<p>还不是会员？在客户端登录窗口点击“注册会员”即可免费注册。</p>";
        return HtmlPage("会员中心", body);
    }
    ListingFilter mine;
    // Once the member is found, their postings are counted and listed by numeric id through the
    // poster filter.
    mine.poster = m->id;
    body += "<p>" + HtmlEscape(m->company) + "，您好！您已发布信息 <b>" + Str(CountOf(store, mine)) + "</b> 条。</p>";
    body += MemberTable(*m);
    body += "<p>如需修改会员资料，请致电客服 " + std::string(kHotline) + "。修改密码请使用客户端“修改密码”菜单。</p>";
    body += "<h3>我最近发布的信息</h3>" + PostingTable(Latest(store, mine, 20));
    return HtmlPage("会员中心", body);
}

std::string ZhuanxianPage(ServerStore& store) {
    ListingFilter lines;
    // Only the infoType filter is set; the page shows up to 30 of the newest matching postings.
    lines.infoType = 1;
    std::string body = SiteMenu() + "<h2>物流专线与拼箱</h2>";
    body += "<p>零担专线、拼箱拼车信息。专线公司可在客户端“发布拼箱”发布线路与运价。</p>";
    body += PostingTable(Latest(store, lines, 30));
    return HtmlPage("物流专线", body);
}

// Fixed text only. Like the other informational portal pages that follow, it reads nothing from
// the store and only inserts the hotline constant.
std::string HytsPage() {
    std::string body = SiteMenu() + "<h2>会员提示</h2>";
    body += "<ol>"
            "<li>交易前请核实对方身份和车辆证件，查看对方的“发布者资料”。</li>"
            "<li>不要在未见到货物或车辆前支付定金、信息费。</li>"
            "<li>签订运输合同，写明货物名称、数量、运价、到达时间和违约责任。</li>"
            "<li>贵重货物请办理货物运输保险。</li>"
            "<li>发现虚假信息请拨打客服电话 " +
            std::string(kHotline) + " 举报，我们将及时删除并处理发布者。</li>"
                                    "</ol>";
    return HtmlPage("会员提示", body);
}

std::string NetPhoneDownloadPage() {
    std::string body = SiteMenu() + "<h2>网络电话</h2>";
    body += "<p>用网络电话可以直接拨打发布者的网络电话号码。</p>"
            "<ol>"
            "<li>向网络电话服务商索取 Linux 版安装程序并安装。</li>"
            "<li>Tarvo 在 <b>/opt/headcall/bin/headcall</b> 找到网络电话程序；装在别处时，"
            "在客户端目录的 deploy.ini 中写明 <b>NetPhoneProgram=程序路径</b>。</li>"
            "<li>重新点击“网络电话”按钮即可拨号。</li>"
            "</ol>"
            "<p>如果您不会安装，请联系客服：" +
            std::string(kHotline) + "。</p>";
    return HtmlPage("网络电话下载", body);
}

std::string ServicePage() {
    std::string body = SiteMenu() + "<h2>服务项目</h2>";
    body += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" width=\"100%\">"
            "<tr bgcolor=\"#dfe9f5\"><th>项目</th><th>内容</th></tr>"
            "<tr><td>信息发布</td><td>货源、车源、拼箱信息实时发布，按地区、关键字推送。</td></tr>"
            "<tr><td>信息查询</td><td>全国货源车源按出发地、到达地、关键字查询。</td></tr>"
            "<tr><td>会员通讯</td><td>网内聊天、好友列表、QQ与网络电话联系。</td></tr>"
            "<tr><td>短信服务</td><td>把货源车源信息以短信发送到客户手机（需开通）。</td></tr>"
            "<tr><td>身份核查</td><td>司机、货主身份证信息核查，降低交易风险（需开通）。</td></tr>"
            "<tr><td>地区代理</td><td>各地分站招募代理，详询 " +
            std::string(kHotline) + "。</td></tr></table>";
    return HtmlPage("服务项目", body);
}

std::string AboutPage() {
    std::string body = SiteMenu() + "<h2>关于我们</h2>";
    body += "<p>" + std::string(kSiteName) +
            "是面向货主、车主和物流公司的货运信息交易平台。会员通过 Tarvo 客户端发布和接收货源、车源信息，"
            "信息按地区实时滚动，成交后一键标记。</p>";
    body += "<p>总部咨询电话：" + std::string(kHotline) + "　" + kOfficeLine + "</p>";
    body += "<p>工作时间：每天 8:00 - 20:00</p>";
    return HtmlPage("关于我们", body);
}

std::string HelpPage() {
    std::string body = SiteMenu() + "<h2>帮助中心</h2>";
    body += "<h3>一、登录与注册</h3><p>在登录窗口输入帐号和密码，点击“登 录”。没有帐号可点击“注册会员”，"
            "也可以点击“无帐户体验”先浏览信息。勾选“记住密码”和“自动登录”后，下次启动将自动登录。</p>";
    body += "<h3>二、查看信息</h3><p>在右侧地区列表点击城市即可查看该城市的信息，新信息每隔几秒自动出现在最上方。"
            "“快捷选择”可切换出发、到达、货源、车源；双击信息可以看到更多资料。</p>";
    body += "<h3>三、发布信息</h3><p>点击“发布1”或“发布2”，选择出发地和到达地，从常用词语中选择或直接输入内容，"
            "点击“发布”。可以设置自动重发。</p>";
    body += "<h3>四、搜索</h3><p>“搜索1”“搜索2”按地区和关键字查询，结果显示在信息栏下方，并持续显示新的匹配信息。</p>";
    body += "<h3>五、收藏、好友与聊天</h3><p>在信息上点击右键，可收藏信息、加为好友、网内聊天、QQ聊天或拨打网络电话。"
            "好友显示在“好友列表”中。</p>";
    body += "<h3>六、常见问题</h3><p>登录失败：请检查网络连接，或确认帐号已开通。忘记密码：请联系客服 " +
            std::string(kHotline) + "。</p>";
    return HtmlPage("帮助中心", body);
}

// Used both when the member or password is missing and when the password check fails. The caller
// therefore gets the same page in either case.
std::string UserCheckFailedPage() {
    return HtmlPage("会员登录", SiteMenu() + "<h2>会员登录</h2><p>用户名或密码错误，请通过 Tarvo 客户端重新进入。</p>");
}

// ---------------------------------------------------------------- web site

std::string WelcomePage(ServerStore& store, const std::string& userName) {
    // A missing or unknown userid still produces the page, with a generic greeting instead of a
    // personal one.
    std::optional<Member> m = MemberByName(store, userName);
    ListingFilter all;
    std::string body = "<h2>Tarvonet欢迎您！</h2>";
    if (m) {
        // The company name is preferred; the user name is shown when the company field is empty.
        body += "<p>尊敬的 <b>" + HtmlEscape(m->company.empty() ? m->userName : m->company) +
                "</b>，欢迎使用 Tarvo 货运信息客户端。</p>";
    } else {
        body += "<p>欢迎使用 Tarvo 货运信息客户端。</p>";
    }
    body += "<p>平台现有信息 <b>" + Str(CountOf(store, all)) + "</b> 条。点击右侧城市列表即可查看各地货源车源。</p>";
    body += "<h3>最新信息</h3>" + PostingTable(Latest(store, all, 10));
    body += "<p>使用提示：请勿发布虚假信息；交易前请核实对方身份。客服电话：" + std::string(kHotline) + "</p>";
    return HtmlPage("Tarvonet欢迎您", body);
}

// The three advertisement strips of the main window: short, no site menu.
std::string StripPage(const char* title, const std::string& text) {
    // Builds its own short document with the same charset declarations as HtmlPage, but without
    // the site header, menu or footer, so it fits the narrow strips.
    std::string html = "<!DOCTYPE html><html><head><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html; charset=gbk\"><meta charset=\"gbk\"><title>";
    html += HtmlEscape(title);
    html += "</title></head><body bgcolor=\"#f4f8fc\" style=\"margin:2px;font-size:12px\">";
    // The text is inserted as markup without escaping. Callers pass fixed markup or, as
    // LoginAdPage does, escape user text beforehand.
    html += text;
    html += "</body></html>";
    return html;
}

std::string LoginAdPage(const std::string& userName) {
    std::string text = "<table width=\"100%\" cellpadding=\"6\"><tr><td bgcolor=\"#1f5f9f\">"
                       "<font color=\"#ffffff\" size=\"4\"><b>Tarvonet 货运信息网</b></font><br>"
                       "<font color=\"#ffffff\">货源车源　实时滚动　一点即达</font></td></tr><tr><td>";
    // A non-empty name gets a welcome-back line and an empty name gets the registration pitch.
    // Either way the hotline is added after it.
    if (!userName.empty()) {
        text += "欢迎回来，" + HtmlEscape(userName) + "！";
    } else {
        text += "新会员注册即可免费发布信息。";
    }
    text += "　全国服务热线：" + std::string(kHotline) + "</td></tr></table>";
    return StripPage("Tarvonet", text);
}

// The account line appears only when a name is given; the price table is fixed.
std::string PayPage(const std::string& userName) {
    std::string body = "<h2>在线交费</h2>";
    if (!userName.empty()) {
        body += "<p>会员帐号：<b>" + HtmlEscape(userName) + "</b></p>";
    }
    body += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" width=\"100%\">"
            "<tr bgcolor=\"#dfe9f5\"><th>服务</th><th>期限</th><th>费用</th></tr>"
            "<tr><td>普通会员（发布与查看信息）</td><td>一年</td><td>360 元</td></tr>"
            "<tr><td>高级会员（另含短信与身份核查各 200 次）</td><td>一年</td><td>680 元</td></tr>"
            "<tr><td>短信服务包</td><td>500 条</td><td>50 元</td></tr>"
            "</table>";
    body += "<p>交费方式：请致电客服 " + std::string(kHotline) +
            " 办理，客服将为您开具收据并在到款后当日开通服务。请勿向任何个人帐户汇款。</p>";
    return HtmlPage("在线交费", body);
}

// Each value is escaped with HtmlEscape, which also encodes double quotes. This keeps the user
// name and mobile number inside their value attributes and the content inside the textarea.
std::string SmsSendPage(const std::string& userName, const std::string& content, const std::string& mobile) {
    std::string body = "<h2>发布短信</h2>";
    body += "<p>发送帐号：" + HtmlEscape(userName.empty() ? std::string("（未登录）") : userName) + "</p>";
    body += "<form method=\"get\" action=\"/client/smssend2.php\">"
            "<input type=\"hidden\" name=\"userid\" value=\"" +
            HtmlEscape(userName) +
            "\">"
            "<p>手机号码：<br><input type=\"text\" name=\"mobile\" size=\"40\" value=\"" +
            HtmlEscape(mobile) +
            "\"></p>"
            "<p>短信内容（每条不超过70字）：<br><textarea name=\"content\" rows=\"5\" cols=\"50\">" +
            HtmlEscape(content) + "</textarea></p></form>";
    body += "<p><b>短信服务尚未为您的帐号开通。</b>开通后即可把货源车源信息直接发送到客户手机，"
            "开通请致电 " +
            std::string(kHotline) + "。</p>";
    return HtmlPage("发布短信", body);
}

std::string SmsHelpPage() {
    std::string body = "<h2>短信使用说明</h2><ol>"
                       "<li>在信息上点击右键，选择“发送短信”，信息内容和联系方式会自动填入。</li>"
                       "<li>每条短信不超过70个字，超出部分自动分为多条发送。</li>"
                       "<li>短信按条计费，从您的短信余额中扣除。</li>"
                       "<li>禁止发送广告、诈骗等违法内容，违者停止服务。</li>"
                       "</ol><p>开通与充值请致电 " +
                       std::string(kHotline) + "。</p>";
    return HtmlPage("短信使用说明", body);
}

// Links to the local ID-number tool, which checks only the number's format while the service
// itself is not enabled.
std::string IdCheckServicePage(const std::string& userName) {
    std::string body = "<h2>身份证核查</h2>";
    if (!userName.empty()) {
        body += "<p>会员帐号：" + HtmlEscape(userName) + "</p>";
    }
    body += "<p>身份证核查服务把姓名和身份证号码与公安部门的登记信息比对，帮助您确认司机或货主的真实身份。</p>"
            "<p><b>该服务尚未为您的帐号开通</b>，开通请致电 " +
            std::string(kHotline) +
            "。</p>"
            "<p>您可以先使用" +
            Link("/client/tools/sfzid.htm", "身份证号码校验工具") + "检查号码本身是否有效。</p>";
    return HtmlPage("身份证核查", body);
}

std::string IdCheckHelpPage() {
    std::string body = "<h2>身份证核查使用说明</h2><ol>"
                       "<li>输入对方的姓名和18位身份证号码。</li>"
                       "<li>核查结果显示“一致”“不一致”或“无此号码”。</li>"
                       "<li>每次核查按次计费；查询记录仅您本人可见。</li>"
                       "<li>请在征得对方同意后进行核查，不得用于其他用途。</li>"
                       "</ol>";
    return HtmlPage("身份证核查使用说明", body);
}

// ---------------------------------------------------------------- tools

std::string ToolPage(std::string_view title, std::string_view body) {
    // Puts the tool menu above the given body. The title goes to HtmlPage, which escapes it; the
    // body is inserted as markup.
    return HtmlPage(title, "<p class=\"menu\">" + Link("/client/tools/emap.htm", "电子地图") + " | " +
                               Link("/client/tools/wnl.htm", "电子日历") + " | " +
                               Link("/client/tools/post.htm", "邮编电话") + " | " +
                               Link("/client/tools/mobile.htm", "手机查询") + " | " +
                               Link("/client/tools/sfzid.htm", "身份证查询") + " | " +
                               Link("/client/tools/gxgl/", "国道查询") + "</p>" + std::string(body));
}

std::string CalendarPage(int year, int month) {
    LocalDate today = Today();
    // Any year outside 1900–2100 or month outside 1–12, including 0 for a missing parameter, is
    // replaced by the current year and month.
    if (year < 1900 || year > 2100 || month < 1 || month > 12) {
        year = today.year;
        month = today.month;
    }
    struct Holiday {
        int m, d;
        const char* name;
    };
    static const Holiday holidays[] = {{1, 1, "元旦"},     {3, 8, "妇女节"},   {3, 12, "植树节"}, {5, 1, "劳动节"},
                                       {5, 4, "青年节"},   {6, 1, "儿童节"},   {7, 1, "建党节"},  {8, 1, "建军节"},
                                       {9, 10, "教师节"},  {10, 1, "国庆节"}};
    // The month wraps across year boundaries for the navigation links. For example, January 2025
    // links back to 2024-12 and forward to 2025-02.
    int prevY = month == 1 ? year - 1 : year;
    int prevM = month == 1 ? 12 : month - 1;
    int nextY = month == 12 ? year + 1 : year;
    int nextM = month == 12 ? 1 : month + 1;
    std::string body = "<h2>电子日历</h2><p>" +
                       Link("/client/tools/wnl.htm?y=" + Str(prevY) + "&m=" + Str(prevM), "《 上个月") + "　<b>" +
                       Str(year) + "年" + Str(month) + "月</b>　" +
                       Link("/client/tools/wnl.htm?y=" + Str(nextY) + "&m=" + Str(nextM), "下个月 》") + "</p>";
    body += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\"><tr bgcolor=\"#dfe9f5\">";
    for (const char* w : {"日", "一", "二", "三", "四", "五", "六"}) {
        body += std::string("<th>") + w + "</th>";
    }
    body += "</tr><tr>";
    // The weekday of the 1st (0 = Sunday) sets how many empty cells come before it. For example,
    // when the 1st is a Saturday, six empty cells come first.
    int first = Weekday(year, month, 1);
    for (int i = 0; i < first; ++i) {
        body += "<td></td>";
    }
    int days = DaysInMonth(year, month);
    for (int d = 1; d <= days; ++d) {
        // Each day's column comes from its offset from the first cell. A new row starts whenever
        // the column returns to 0, except on day 1, because the first row was already opened. The
        // last row is not padded.
        int col = (first + d - 1) % 7;
        if (col == 0 && d != 1) {
            body += "</tr><tr>";
        }
        std::string cell = Str(d);
        // Holidays are matched on fixed month and day only, so each one shows on the same date
        // every year.
        for (const Holiday& h : holidays) {
            if (h.m == month && h.d == d) {
                cell += "<br><font color=\"#cc0000\" size=\"2\">" + std::string(h.name) + "</font>";
            }
        }
        bool isToday = year == today.year && month == today.month && d == today.day;
        // Columns 0 and 6, Sunday and Saturday, are shown in red text.
        std::string color = col == 0 || col == 6 ? " style=\"color:#cc0000\"" : "";
        body += std::string("<td align=\"center\"") + (isToday ? " bgcolor=\"#ffe58a\"" : "") + color + ">" + cell +
                "</td>";
    }
    // The footer always shows the real current date, even when the page shows another month.
    body += "</tr></table><p>今天是 " + Str(today.year) + "年" + Str(today.month) + "月" + Str(today.day) + "日。</p>";
    return ToolPage("电子日历", body);
}

std::string PostCodePage() {
    struct City {
        const char* name;
        const char* area;
        const char* post;
    };
    // The rows are written in the order of this table; nothing sorts them.
    static const City cities[] = {
        {"北京", "010", "100000"},     {"上海", "021", "200000"},   {"天津", "022", "300000"},
        {"重庆", "023", "400000"},     {"石家庄", "0311", "050000"}, {"太原", "0351", "030000"},
        {"呼和浩特", "0471", "010000"}, {"沈阳", "024", "110000"},   {"长春", "0431", "130000"},
        {"哈尔滨", "0451", "150000"},  {"南京", "025", "210000"},   {"杭州", "0571", "310000"},
        {"合肥", "0551", "230000"},    {"福州", "0591", "350000"},  {"南昌", "0791", "330000"},
        {"济南", "0531", "250000"},    {"郑州", "0371", "450000"},  {"武汉", "027", "430000"},
        {"长沙", "0731", "410000"},    {"广州", "020", "510000"},   {"深圳", "0755", "518000"},
        {"南宁", "0771", "530000"},    {"海口", "0898", "570000"},  {"成都", "028", "610000"},
        {"贵阳", "0851", "550000"},    {"昆明", "0871", "650000"},  {"拉萨", "0891", "850000"},
        {"西安", "029", "710000"},     {"兰州", "0931", "730000"},  {"西宁", "0971", "810000"},
        {"银川", "0951", "750000"},    {"乌鲁木齐", "0991", "830000"},
    };
    std::string body = "<h2>邮编电话区号</h2><p>各省会城市及直辖市的长途区号与邮政编码：</p>"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"
                       "<tr bgcolor=\"#dfe9f5\"><th>城市</th><th>区号</th><th>邮编</th></tr>";
    for (const City& c : cities) {
        body += std::string("<tr><td>") + c.name + "</td><td>" + c.area + "</td><td>" + c.post + "</td></tr>";
    }
    body += "</table><p>客户端注册时选择城市，区号会自动填入。</p>";
    return ToolPage("邮编电话", body);
}

// The carrier of a mainland mobile number by its first three digits.
const char* MobileCarrier(const std::string& number) {
    // Accepts only strings of exactly 11 characters that start with '1'. Anything else returns
    // nullptr, which MobilePage shows as an invalid number.
    if (number.size() != 11 || number[0] != '1') {
        return nullptr;
    }
    // All 11 characters must be ASCII digits, so letters, spaces or a leading '+' return nullptr
    // before any prefix lookup.
    for (char c : number) {
        if (c < '0' || c > '9') {
            return nullptr;
        }
    }
    static const char* mobile[] = {"134", "135", "136", "137", "138", "139", "147", "150", "151", "152", "157",
                                   "158", "159", "172", "178", "182", "183", "184", "187", "188", "195", "197", "198"};
    static const char* unicom[] = {"130", "131", "132", "145", "155", "156", "166", "167",
                                   "171", "175", "176", "185", "186", "196"};
    static const char* telecom[] = {"133", "149", "153", "173", "174", "177", "180",
                                    "181", "189", "190", "191", "193", "199"};
    // Only the first three digits are matched. For example, 13812345678 gives "138", which is in
    // the first table, so that table's carrier label is returned.
    std::string prefix = number.substr(0, 3);
    for (const char* p : mobile) {
        if (prefix == p) {
            return "中国移动";
        }
    }
    for (const char* p : unicom) {
        if (prefix == p) {
            return "中国联通";
        }
    }
    for (const char* p : telecom) {
        if (prefix == p) {
            return "中国电信";
        }
    }
    // This prefix is checked separately after the three tables. A valid 11-digit number whose
    // prefix is in none of them returns nullptr.
    if (prefix == "192") {
        return "中国广电";
    }
    return nullptr;
}

std::string MobilePage(const std::string& number) {
    std::string body = "<h2>手机号码查询</h2>"
                       "<form method=\"get\" action=\"/client/tools/mobile.htm\">手机号码："
                       "<input type=\"text\" name=\"m\" maxlength=\"11\" value=\"" +
                       HtmlEscape(number) + "\"> <input type=\"submit\" value=\"查询\"></form>";
    // An empty parameter shows just the form; only a non-empty value is checked.
    if (!number.empty()) {
        const char* carrier = MobileCarrier(number);
        if (carrier) {
            body += "<p>号码 " + HtmlEscape(number) + " 属于 <b>" + carrier + "</b>。</p>";
        } else {
            body += "<p>号码 " + HtmlEscape(number) + " 不是有效的11位手机号码。</p>";
        }
    }
    return ToolPage("手机查询", body);
}

// valid starts false and reason is filled only on failure. birth and sex are filled only after
// every check passes, so callers read them only when valid is true.
struct IdCardInfo {
    bool valid = false;
    std::string reason;
    std::string birth;
    const char* sex = "";
};

// Checks an 18-digit resident identity number: digits, a real birth date and
// the ISO 7064 check character.
IdCardInfo CheckIdCard(std::string id) {
    IdCardInfo info;
    // Only a lowercase x in the last position is uppercased, so the check character can be
    // compared with the table, which contains only uppercase X.
    if (!id.empty() && id.back() == 'x') {
        id.back() = 'X';
    }
    // The length is checked after the case change, so an input that is only "x" still fails here.
    if (id.size() != 18) {
        info.reason = "号码应为18位";
        return info;
    }
    // Only the first 17 characters must be digits; the 18th is compared later with the computed
    // check character, which may be X.
    for (std::size_t i = 0; i < 17; ++i) {
        if (id[i] < '0' || id[i] > '9') {
            info.reason = "前17位应为数字";
            return info;
        }
    }
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    // Each of the first 17 digits is multiplied by its positional weight and the products are
    // added up.
    for (int i = 0; i < 17; ++i) {
        sum += (id[i] - '0') * weights[i];
    }
    // sum % 11 indexes the check table. For example, a remainder of 0 requires '1' and a remainder
    // of 2 requires 'X'. A mismatch is reported before the date is looked at.
    if (checks[sum % 11] != id[17]) {
        info.reason = "校验位错误";
        return info;
    }
    // The birth date sits at offsets 6–13 as year, month and day. These characters were already
    // confirmed as digits, so stoi receives only digit strings here.
    int y = std::stoi(id.substr(6, 4));
    int m = std::stoi(id.substr(10, 2));
    int d = std::stoi(id.substr(12, 2));
    // The month range is tested before DaysInMonth is called. Short-circuit evaluation keeps an
    // out-of-range month from indexing past its table.
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) {
        info.reason = "出生日期无效";
        return info;
    }
    info.valid = true;
    info.birth = Str(y) + "年" + Str(m) + "月" + Str(d) + "日";
    // The parity of the 17th digit (index 16) picks the sex label: odd gives the first label, even
    // the second.
    info.sex = (id[16] - '0') % 2 == 1 ? "男" : "女";
    return info;
}

std::string IdCardPage(const std::string& id) {
    std::string body = "<h2>身份证号码校验</h2>"
                       "<form method=\"get\" action=\"/client/tools/sfzid.htm\">身份证号码："
                       "<input type=\"text\" name=\"id\" maxlength=\"18\" size=\"24\" value=\"" +
                       HtmlEscape(id) + "\"> <input type=\"submit\" value=\"校验\"></form>";
    // An empty parameter shows only the form; any other input gets either the parsed details or
    // the failure reason.
    if (!id.empty()) {
        IdCardInfo info = CheckIdCard(id);
        if (info.valid) {
            body += "<p>号码格式有效。出生日期：" + info.birth + "，性别：" + info.sex + "。</p>";
        } else {
            body += "<p>号码无效：" + info.reason + "。</p>";
        }
    }
    body += "<p>说明：本工具只检查号码的编码规则，不能证明持证人身份，核实身份请使用“身份证核查”服务。</p>";
    return ToolPage("身份证查询", body);
}

std::string ExpresswayPage() {
    struct Road {
        const char* number;
        const char* name;
        const char* route;
    };
    static const Road roads[] = {
        {"G1", "京哈高速", "北京—哈尔滨"},        {"G2", "京沪高速", "北京—上海"},
        {"G3", "京台高速", "北京—台北"},          {"G4", "京港澳高速", "北京—香港、澳门"},
        {"G5", "京昆高速", "北京—昆明"},          {"G6", "京藏高速", "北京—拉萨"},
        {"G7", "京新高速", "北京—乌鲁木齐"},      {"G15", "沈海高速", "沈阳—海口"},
        {"G20", "青银高速", "青岛—银川"},         {"G25", "长深高速", "长春—深圳"},
        {"G30", "连霍高速", "连云港—霍尔果斯"},   {"G35", "济广高速", "济南—广州"},
        {"G40", "沪陕高速", "上海—西安"},         {"G42", "沪蓉高速", "上海—成都"},
        {"G45", "大广高速", "大庆—广州"},         {"G50", "沪渝高速", "上海—重庆"},
        {"G55", "二广高速", "二连浩特—广州"},     {"G60", "沪昆高速", "上海—昆明"},
        {"G65", "包茂高速", "包头—茂名"},         {"G70", "福银高速", "福州—银川"},
        {"G75", "兰海高速", "兰州—海口"},         {"G85", "银昆高速", "银川—昆明"},
    };
    std::string body = "<h2>国家高速公路主要线路</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"
                       "<tr bgcolor=\"#dfe9f5\"><th>编号</th><th>名称</th><th>起止</th></tr>";
    for (const Road& r : roads) {
        body += std::string("<tr><td>") + r.number + "</td><td>" + r.name + "</td><td>" + r.route + "</td></tr>";
    }
    body += "</table><p>出车前请留意沿线交通管制与天气，货车限行以当地交通管理部门公告为准。</p>";
    return ToolPage("国道查询", body);
}

// Used by the link-list tools. The title, intro and note are plain text and are escaped here, and
// each link goes through Link.
std::string LinksPage(std::string_view title, std::string_view intro,
                      std::initializer_list<std::pair<const char*, const char*>> links, std::string_view note) {
    std::string body = "<h2>" + HtmlEscape(title) + "</h2><p>" + HtmlEscape(intro) + "</p><ul>";
    // Each pair is written as {visible text, address}, which is why the binding order is text then
    // href.
    for (const auto& [text, href] : links) {
        body += "<li>" + Link(href, text) + "</li>";
    }
    body += "</ul>";
    // An empty note leaves out the closing paragraph.
    if (!note.empty()) {
        body += "<p>" + HtmlEscape(note) + "</p>";
    }
    return ToolPage(title, body);
}

std::string LawPage() {
    std::string body = "<h2>法律法规</h2><p>与货物运输相关的主要法律法规：</p><table border=\"1\" cellspacing=\"0\" "
                       "cellpadding=\"5\" width=\"100%\"><tr bgcolor=\"#dfe9f5\"><th>名称</th><th>要点</th></tr>"
                       "<tr><td>《中华人民共和国民法典》合同编·运输合同</td><td>承运人应在约定期限内将货物安全运到；"
                       "货物毁损、灭失的，承运人承担赔偿责任，不可抗力等法定情形除外。</td></tr>"
                       "<tr><td>《中华人民共和国道路运输条例》</td><td>从事道路货物运输经营须取得道路运输经营许可证，"
                       "车辆须有道路运输证，驾驶员须有从业资格证。</td></tr>"
                       "<tr><td>《中华人民共和国道路交通安全法》</td><td>货车不得超载，载物长、宽、高不得违反装载要求。</td></tr>"
                       "<tr><td>《道路危险货物运输管理规定》</td><td>危险货物须由具备资质的企业、车辆和人员承运。</td></tr>"
                       "<tr><td>《超限运输车辆行驶公路管理规定》</td><td>超限运输须事先办理许可，按核定路线、时间行驶。</td></tr>"
                       "</table><p>以上为要点摘录，具体以法律法规原文为准。</p>";
    return ToolPage("法律法规", body);
}

// ---------------------------------------------------------------- manager

std::string MemberInfoPage(ServerStore& store, long long id) {
    std::optional<Member> m;
    // A non-positive id skips the store entirely. A store exception is caught and leaves m empty,
    // so failures and unknown ids show the same not-found page.
    if (id > 0) {
        try {
            m = store.FindMember(id);
        } catch (const std::exception&) {
        }
    }
    if (!m) {
        return HtmlPage("查看会员资料", "<h2>查看会员资料</h2><p>没有找到该会员的资料。</p>");
    }
    ListingFilter theirs;
    theirs.poster = m->id;
    // The heading uses the company name, or the user name when the company is empty.
    std::string body = "<h2>" + HtmlEscape(m->company.empty() ? m->userName : m->company) + "</h2>" + MemberTable(*m);
    body += "<h3>最近发布的信息</h3>" + PostingTable(Latest(store, theirs, 10));
    return HtmlPage("查看会员资料", body);
}

std::string MyInfosPage(ServerStore& store, long long id) {
    ListingFilter mine;
    mine.poster = id > 0 ? id : -1;
    // A non-positive id returns the login prompt before any store call.
    if (id <= 0) {
        return HtmlPage("我发布的信息", "<h2>我发布的信息</h2><p>请先登录。</p>");
    }
    // Up to 100 of the member's newest postings are listed; the count covers everything the poster
    // filter matches.
    std::string body = "<h2>我发布的信息</h2><p>共 " + Str(CountOf(store, mine)) + " 条（已删除的信息不显示）。</p>";
    body += PostingTable(Latest(store, mine, 100));
    return HtmlPage("我发布的信息", body);
}

// ToInt's result is narrowed to int. CalendarPage replaces out-of-range results with the current
// month.
int PageInt(const HttpRequest& req, const char* key) {
    return static_cast<int>(ToInt(req.ParamBytes(key)));
}

}  // namespace

// Turns a redirect target into a path on this site, or returns nullopt. Control characters are
// removed, the address is checked, and bytes that cannot appear raw in a Location value are
// percent-encoded.
std::optional<std::string> SameSitePath(std::string_view target) {
    std::string path;
    for (char c : target) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7F are dropped before any checks. For example, a tab before
        // "/users/" is removed and the path is then accepted.
        if (u < 0x20 || u == 0x7F) continue;
        path += c;
    }
    // The path is rejected when it is empty, does not start with '/', starts with "//", or
    // contains a backslash anywhere. Only a single leading slash passes.
    if (path.empty() || path[0] != '/' || (path.size() > 1 && path[1] == '/') ||
        path.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char u : path) {
        // Bytes of 0x80 and above, and spaces, are written as %XX with uppercase hex. For example,
        // a space becomes %20 and byte 0xE4 becomes %E4. All other bytes are copied unchanged.
        if (u >= 0x80 || u == ' ') {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += static_cast<char>(u);
        }
    }
    return out;
}

// Works byte by byte and replaces only the five ASCII characters that have meaning in HTML. Bytes
// of multibyte UTF-8 characters are never in that ASCII range, so they pass through whole.
std::string HtmlEscape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Wraps every full page in the same document: charset declarations, escaped title, shared style,
// site header and footer.
std::string HtmlPage(std::string_view title, std::string_view bodyHtml) {
    std::string html = "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html; charset=gbk\"><meta charset=\"gbk\"><title>";
    html += HtmlEscape(title);
    html += "</title><style>body{font-family:\"宋体\",\"SimSun\",sans-serif;font-size:14px;margin:12px;}"
            "h2{color:#1f5f9f;}th{text-align:left;}.menu{background:#dfe9f5;padding:4px;}"
            ".foot{color:#777777;font-size:12px;}</style></head><body>";
    html += "<table width=\"100%\" cellpadding=\"6\"><tr><td bgcolor=\"#1f5f9f\"><font color=\"#ffffff\" size=\"4\"><b>";
    html += kSiteName;
    html += "</b></font></td></tr></table>";
    // The body is inserted as markup without escaping, so callers must escape any request or store
    // text they put in it.
    html += bodyHtml;
    html += "<hr><p class=\"foot\">";
    html += kSiteName;
    html += "　总部咨询电话：";
    html += kHotline;
    html += "　";
    html += kOfficeLine;
    html += "</p></body></html>";
    return html;
}

// Cuts an endpoint at its first '?' so the route key is only the script path. For example,
// "/a.php?x=1" becomes "/a.php", and an endpoint without '?' is returned whole.
std::string ScriptRoute(std::string_view endpoint) {
    std::size_t q = endpoint.find('?');
    return std::string(endpoint.substr(0, q));
}

// Passes a query parameter's raw bytes through GbkToUtf8, so page functions receive the text in
// the same form HtmlEscape works on.
std::string QueryText(const HttpRequest& req, const char* key) {
    return GbkToUtf8(req.ParamBytes(key));
}

void RegisterWebPages(RouteTable& routes, ServerStore& store, PasswordGate& passwords) {
    using Request = HttpRequest;
    using Response = HttpResponse;
    // Handlers capture this pointer instead of the reference parameter, so the store must stay
    // alive for as long as the routes can be called.
    ServerStore* s = &store;
    // A page answers whatever its query holds.
    auto page = [&routes](const std::string& path, RouteHandler handler) {
        // Every page is registered with an empty second argument through AddAction, and the
        // handler fills its response synchronously.
        routes.AddAction(path, "", std::move(handler));
    };

    // Embedded panes of the main window and the login dialog.
    page(ScriptRoute(endpoints::kWelcome), [s](const Request& req, Response& res) {
        // The name comes from the userid parameter. An unknown name still gets the generic
        // welcome.
        HtmlReply(res, WelcomePage(*s, QueryText(req, "userid")));
    });
    page(ScriptRoute(endpoints::kSoftTop), [](const Request&, Response& res) {
        HtmlReply(res, StripPage("Tarvonet", "<b><font color=\"#1f5f9f\">Tarvonet 货运信息网</font></b>　"
                                             "货源车源实时滚动，双击信息可以看到更多资料。"));
    });
    page(ScriptRoute(endpoints::kSoftCenter), [](const Request&, Response& res) {
        HtmlReply(res, StripPage("Tarvonet", "<font color=\"#cc0000\">诚招各地分站代理</font>，详询 " +
                                                 std::string(kHotline) + "。"));
    });
    page(ScriptRoute(endpoints::kSoftBottom), [](const Request&, Response& res) {
        HtmlReply(res, StripPage("Tarvonet", "交易前请核实对方身份，谨防虚假信息。客服电话：" + std::string(kHotline)));
    });
    page(ScriptRoute(endpoints::kLoginBig), [](const Request& req, Response& res) {
        HtmlReply(res, LoginAdPage(QueryText(req, "u")));
    });
    page(ScriptRoute(endpoints::kPay), [](const Request& req, Response& res) {
        HtmlReply(res, PayPage(QueryText(req, "u")));
    });

    // Value-added pages.
    page(ScriptRoute(endpoints::kSmsSend1), [](const Request& req, Response& res) {
        HtmlReply(res, SmsSendPage(QueryText(req, "userid"), "", ""));
    });
    page(ScriptRoute(endpoints::kSmsSend2), [](const Request& req, Response& res) {
        HtmlReply(res, SmsSendPage(QueryText(req, "userid"), QueryText(req, "content"), QueryText(req, "mobile")));
    });
    page(ScriptRoute(endpoints::kSms), [](const Request&, Response& res) { HtmlReply(res, SmsHelpPage()); });
    page(ScriptRoute(endpoints::kSfzidCheck), [](const Request& req, Response& res) {
        HtmlReply(res, IdCheckServicePage(QueryText(req, "userid")));
    });
    page(ScriptRoute(endpoints::kSfzHelp), [](const Request&, Response& res) { HtmlReply(res, IdCheckHelpPage()); });

    // Tools.
    page(endpoints::kToolWnl, [](const Request& req, Response& res) {
        // Both parameters go through PageInt; missing or out-of-range values fall back to the
        // current month in CalendarPage.
        HtmlReply(res, CalendarPage(PageInt(req, "y"), PageInt(req, "m")));
    });
    page(endpoints::kToolPost, [](const Request&, Response& res) { HtmlReply(res, PostCodePage()); });
    page(endpoints::kToolMobile, [](const Request& req, Response& res) {
        // The number is passed as raw bytes without conversion. Only ASCII digits can pass
        // MobileCarrier, and the value is escaped when echoed back.
        HtmlReply(res, MobilePage(req.ParamBytes("m")));
    });
    page(endpoints::kToolSfzid, [](const Request& req, Response& res) {
        HtmlReply(res, IdCardPage(req.ParamBytes("id")));
    });
    page(endpoints::kToolCnlow, [](const Request&, Response& res) { HtmlReply(res, LawPage()); });
    // The same page is registered under three spellings of its path, so each one answers without a
    // redirect.
    for (const char* path : {"/client/tools/gxgl", "/client/tools/gxgl/", "/client/tools/gxgl/index.htm"}) {
        page(path, [](const Request&, Response& res) { HtmlReply(res, ExpresswayPage()); });
    }
    page(endpoints::kToolEmap, [](const Request&, Response& res) {
        HtmlReply(res, LinksPage("电子地图", "查询城市街道、物流园区和货运站的位置：",
                                 {{"高德地图", "https://www.amap.com/"}, {"百度地图", "https://map.baidu.com/"},
                                  {"天地图（国家地理信息公共服务平台）", "https://www.tianditu.gov.cn/"}},
                                 "提示：在地图中搜索“物流园”“货运站”可找到附近的配货场所。"));
    });
    page(endpoints::kToolMaps, [](const Request&, Response& res) {
        HtmlReply(res, LinksPage("交通地图", "规划货车路线、查看实时路况：",
                                 {{"高德地图路线规划", "https://www.amap.com/dir"},
                                  {"百度地图路况", "https://map.baidu.com/"},
                                  {"中国公路信息服务网", "https://www.gdgs.gov.cn/"}},
                                 "货车出行请避开城市限行时段，超限车辆须按许可路线行驶。"));
    });
    page(endpoints::kToolWeather, [](const Request&, Response& res) {
        HtmlReply(res, LinksPage("天气预报", "出车前查看沿途天气，雨雪大雾天气请减速慢行：",
                                 {{"中国天气网", "https://www.weather.com.cn/"},
                                  {"中央气象台", "https://www.nmc.cn/"}},
                                 "天气信息由气象部门发布。"));
    });
    page(endpoints::kToolKuaidi, [](const Request&, Response& res) {
        HtmlReply(res, LinksPage("快递单查询", "按快递公司查询运单：",
                                 {{"中国邮政EMS", "https://www.ems.com.cn/"}, {"顺丰速运", "https://www.sf-express.com/"},
                                  {"中通快递", "https://www.zto.com/"}, {"圆通速递", "https://www.yto.net.cn/"},
                                  {"韵达快递", "https://www.yundaex.com/"}},
                                 "请在快递公司网站输入运单号查询。"));
    });
    page(endpoints::kToolWeizhang, [](const Request&, Response& res) {
        HtmlReply(res, LinksPage("违章记录查询", "机动车违法记录以公安交通管理部门的登记为准：",
                                 {{"交通安全综合服务管理平台", "https://gab.122.gov.cn/"}},
                                 "查询需要车牌号码和车辆识别代号后六位。"));
    });

    // Portal.
    for (const char* path : {"/", "/index.htm", "/index.html", "/index.php", "/index.asp"}) {
        // Each of these five paths is a separate registration that shows the same home page.
        page(path, [s](const Request&, Response& res) { HtmlReply(res, HomePage(*s)); });
    }
    page(ScriptRoute(endpoints::kRegionalSite), [s](const Request& req, Response& res) {
        HtmlReply(res, RegionalPage(*s, QueryText(req, "city")));
    });
    for (const char* path : {"/users", "/users/"}) {
        // The users page is registered both with and without the trailing slash.
        page(path, [s](const Request& req, Response& res) { HtmlReply(res, UsersPage(*s, QueryText(req, "userid"))); });
    }
    page(endpoints::kZhuanxian, [s](const Request&, Response& res) { HtmlReply(res, ZhuanxianPage(*s)); });
    page(endpoints::kHyts, [](const Request&, Response& res) { HtmlReply(res, HytsPage()); });
    page(endpoints::kService, [](const Request&, Response& res) { HtmlReply(res, ServicePage()); });
    page(endpoints::kNetPhoneDownload, [](const Request&, Response& res) { HtmlReply(res, NetPhoneDownloadPage()); });
    page(endpoints::kAbout, [](const Request&, Response& res) { HtmlReply(res, AboutPage()); });
    page(endpoints::kHelp, [](const Request&, Response& res) { HtmlReply(res, HelpPage()); });
    // Sign-in hand-over from the client to a portal page. Only pages of this
    // site are followed, so the address cannot be used to send members
    // elsewhere.
    routes.AddAsyncAction(ScriptRoute(endpoints::kUserCh), "", [s, &passwords](const Request& req, Reply reply) {
        // The name and password are converted with QueryText before use; the original username
        // bytes are used again below for the fallback address.
        std::string name = QueryText(req, "username");
        std::string password = QueryText(req, "password");
        std::optional<Member> m = MemberByName(*s, name);
        // An unknown name or an empty password is answered at once with the failure page, without
        // calling the password gate.
        if (!m || password.empty()) {
            HttpResponse res;
            HtmlReply(res, UserCheckFailedPage());
            reply(std::move(res));
            return;
        }
        // The target comes from the raw myweb bytes and is used only when SameSitePath accepts it.
        std::optional<std::string> local = SameSitePath(req.ParamBytes("myweb"));
        // The fallback URL-encodes the raw username bytes. The users page reads them back with
        // QueryText, so the name there matches the one looked up here.
        std::string next = local ? *local : std::string("/users/?userid=") + UrlEncode(req.ParamBytes("username"));
        const long long id = m->id;
        // The gate receives the member id, the caller's address, a function that checks the
        // password against the store, a function that builds the response from the result, and the
        // reply callback.
        passwords.Check(
            id, req.remoteAddress,
            [s, id, password] {
                // A store exception during the check counts as a wrong password.
                try {
                    return s->CheckPassword(id, password);
                } catch (const std::exception&) {
                    return false;
                }
            },
            [next](bool right) {
                // A correct password redirects to the target chosen above; a wrong one gets the
                // same failure page as an unknown member.
                HttpResponse res;
                if (right) {
                    res.Redirect(next);
                } else {
                    HtmlReply(res, UserCheckFailedPage());
                }
                return res;
            },
            std::move(reply));
    });

    // Member pages of the service host, shown in the client's browser dialog.
    page(ScriptRoute(endpoints::kShowMemberInfo), [s](const Request& req, Response& res) {
        // Here userid is read as a numeric id through ToInt, unlike the portal and welcome pages,
        // which treat userid as a name.
        HtmlReply(res, MemberInfoPage(*s, ToInt(req.ParamBytes("userid"))));
    });
    page(ScriptRoute(endpoints::kMyInfos), [s](const Request& req, Response& res) {
        // Also reads userid as a numeric id; MyInfosPage shows the login prompt for any value that
        // is not positive.
        HtmlReply(res, MyInfosPage(*s, ToInt(req.ParamBytes("userid"))));
    });
}

}  // namespace tarvo
