/*
 * Adds the web tool commands to the main window's menus and runs them. The constructor walks the
 * tools and services tables, adds the regional-site entry, places member data in the System menu
 * next to the manual-update action, and places two tray entries next to exit. A command either
 * runs a desktop program or opens an address in the desktop browser through the window's launcher.
 * Each handler reads hosts and profile when it is clicked. Most handlers first check that a
 * non-guest member is logged in and otherwise do nothing.
 */
#include "gui/tools/ToolsController.h"

#include <QMenu>

#include "core/app/AppObject.h"
#include "core/feed/SelectedPosting.h"
#include "core/tools/WebTools.h"
#include "gui/tools/BrowserDialog.h"

namespace tarvo {

using namespace webtools;

void OpenSmsPage(MainWindow& window, const std::string& postingText, const std::string& contactText) {
    // Logged-out members and guests get no page and no message.
    if (!MemberCommandAllowed(window.LoggedIn(), window.IsGuest())) return;
    OpenInBrowser(window.GetLauncher(), SmsPageAddress(window.App().WebSiteHost(), window.Profile().userName,
                                                       postingText, contactText));
}

void OpenSmsPage(MainWindow& window, const SelectedPosting& posting) {
    OpenSmsPage(window, posting.content, posting.contact);
}

ToolsController::ToolsController(MainWindow& window) : window_(window) {
    QMenu* tools = window_.FeatureMenu(MainWindow::MenuSlot::Tools);
    for (const WebCommand& command : ToolsMenu()) {
        // The separator goes in just before command 7274, so that command and every entry after it
        // form their own group.
        if (command.id == 7274) tools->addSeparator();  // the desktop's own programs last
        window_.AddCommand(tools, command.id, QString::fromUtf8(command.caption), [this, &command] {
            Launcher& launcher = window_.GetLauncher();
            // Program commands run their target directly; every other kind is turned into an
            // address on the current web site host.
            if (command.kind == WebCommand::Kind::Program) {
                RunProgram(launcher, command.target);
            } else {
                OpenInBrowser(launcher, ToolPageAddress(command, window_.App().WebSiteHost()));
            }
        });
    }
    tools->addSeparator();
    window_.AddCommand(tools, kCmdRegionalSite, QStringLiteral("地区分站"), [this] { OpenRegionalSite(); });

    QMenu* services = window_.FeatureMenu(MainWindow::MenuSlot::Services);
    for (const WebCommand& command : ServicesMenu()) {
        window_.AddCommand(services, command.id, QString::fromUtf8(command.caption), [this, &command] {
            // Checked on each click rather than when the menu is built, so logging in later makes
            // the services work without rebuilding the menu.
            if (!MemberSession()) return;
            OpenInBrowser(window_.GetLauncher(),
                          ServicePageAddress(command, window_.App().WebSiteHost(), window_.Profile().userName));
        });
    }

    // The manual-update action is given as the position of the new entry; the tray entries below
    // use the exit action the same way.
    window_.AddCommand(window_.FeatureMenu(MainWindow::MenuSlot::System), kCmdMemberData, QStringLiteral("用户资料"),
                       [this] { OpenMemberData(); }, window_.CommandAction(MainWindow::kCmdManualUpdate));

    QMenu* tray = window_.TrayMenu();
    QAction* exit = window_.CommandAction(MainWindow::kCmdTrayExit);
    window_.AddCommand(tray, kCmdTrayRegionalSite, QStringLiteral("打开本地网站地址"), [this] { OpenRegionalSite(); },
                       exit);
    window_.AddCommand(tray, kCmdTrayMemberCentre, QStringLiteral("进入我的会员中心"), [this] { OpenMemberCentre(); },
                       exit);
}

bool ToolsController::MemberSession() const { return MemberCommandAllowed(window_.LoggedIn(), window_.IsGuest()); }

void ToolsController::OpenRegionalSite() {
    if (!MemberSession()) return;
    // The address is built from the home site host and the member's own city.
    OpenInBrowser(window_.GetLauncher(), RegionalSiteAddress(window_.App().HomeSiteHost(), window_.Profile().ownCity));
}

void ToolsController::OpenMemberCentre() {
    // Unlike the others, this one opens for anyone; whether a member session exists is passed into
    // the address instead.
    OpenInBrowser(window_.GetLauncher(),
                  MemberCentreAddress(window_.App().HomeSiteHost(), window_.Profile().userName, MemberSession()));
}

void ToolsController::OpenMemberData() {
    if (!MemberSession()) return;
    // The member's own numeric id is passed as a decimal string, the form OpenMemberPage takes for
    // any member.
    BrowserDialog::OpenMemberPage(window_, std::to_string(window_.Profile().memberId));
}

}  // namespace tarvo
