/*
 * Free functions that reach a member outside the program: a chat address opened through the
 * window's launcher, a net-phone dial through the installed program, and the member page in the
 * browser dialog. Each checks its own precondition first (an empty number, a missing program, an
 * empty or "0" member id) and then shows a notice or does nothing instead of launching.
 */
#include "gui/social/ContactActions.h"

#include <QString>

#include "core/app/AppObject.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "gui/feed/MainWindow.h"
#include "gui/tools/BrowserDialog.h"
#include "gui/widgets/NoticeBox.h"

namespace tarvo {

std::string QqSiteName(const AppObject& app) { return app.InstanceName(); }

NetPhone NetPhoneOf(const AppObject& app) {
    const Deployment& d = app.GetDeployment();
    std::string download = d.netPhoneDownload;
    // An empty configured download address falls back to the page built from the website host, so
    // the install message can still be followed by a page.
    if (download.empty()) download = PageUrl(d.webSiteHost, endpoints::kNetPhoneDownload);
    return NetPhone(d.netPhoneProgram, download);
}

void QqChat(MainWindow& window, QWidget* parent, const std::string& number, bool checkNumber) {
    if (checkNumber && number.empty()) {
        NoticeBox::Show(parent, QString::fromUtf8(kNoQqMessage));
        return;
    }
    window.GetLauncher().OpenUrl(QqAddress(number, QqSiteName(window.App())));
}

void NetPhoneCall(MainWindow& window, QWidget* parent, const std::string& number) {
    const NetPhone phone = NetPhoneOf(window.App());
    // The program check comes before the number check: without the program the member is sent to
    // the download page even when the number is empty.
    if (!phone.Installed()) {
        NoticeBox::Show(parent, QString::fromUtf8(kNetPhoneMissingMessage));
        window.GetLauncher().OpenUrl(phone.DownloadAddress());
        return;
    }
    if (number.empty()) {
        NoticeBox::Show(parent, QString::fromUtf8(kNoNetPhoneMessage));
        return;
    }
    // The program is started and not waited for; a failure to start is
    // not reported, as a failed dial never was.
    phone.Dial(window.GetLauncher(), number);
}

void MemberPage(MainWindow& window, const std::string& memberId) {
    if (memberId.empty() || memberId == "0") return;
    BrowserDialog::OpenMemberPage(window, memberId);
}

}  // namespace tarvo
