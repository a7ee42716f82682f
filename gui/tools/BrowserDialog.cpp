/*
 * Builds a window that shows one resolved page: a fixed-height strip with an optional user-type
 * chooser and the page address, above an HtmlPane that takes the rest of the height. The
 * constructor loads the page according to its source and always sets the title from it. Open
 * resolves the page from the kind, the arguments and the application's hosts, then either runs a
 * stack dialog modally or creates a heap window whose life ends with the main window or its own
 * close. OpenMemberPage fills the arguments from the member's profile and goes through Open.
 */
#include "gui/tools/BrowserDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app/AppObject.h"
#include "gui/feed/MainWindow.h"
#include "gui/widgets/HtmlPane.h"

namespace tarvo {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

BrowserDialog::BrowserDialog(Transport& transport, Launcher& launcher, BrowserPage page, QWidget* parent)
    : QDialog(parent), page_(std::move(page)) {
    setObjectName(QStringLiteral("browserDialog"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/feed2.png")));
    // A window of its own, with minimise and maximise like any browser.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("browserStrip"));
    strip->setFixedHeight(kStripHeight);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 2, 6, 2);
    // The page decides whether the chooser exists; without it userType_ stays null, which is what
    // UserTypeChooser() returns.
    if (page_.userTypeChooser) {
        auto* label = new QLabel(QStringLiteral("用户类型："), strip);
        label->setObjectName(QStringLiteral("lbl1112"));
        userType_ = new QComboBox(strip);
        userType_->setObjectName(QStringLiteral("combo1111"));
        userType_->addItems({QStringLiteral("物流会员"), QStringLiteral("货主会员"), QStringLiteral("车主会员")});
        row->addWidget(label);
        row->addWidget(userType_);
    }
    address_ = new QLabel(strip);
    address_->setObjectName(QStringLiteral("browserAddress"));
    // Selectable so the address can be copied out, though it is not editable.
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address_->setStyleSheet(QStringLiteral("color: #606060;"));
    // Stretch 1 gives the address all the strip width left after the label and chooser.
    row->addWidget(address_, 1);

    pane_ = new HtmlPane(transport, launcher, this);
    pane_->setObjectName(QStringLiteral("frame1098"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    // The strip keeps its fixed height and the pane, with stretch 1, takes every remaining pixel.
    layout->addWidget(pane_, 1);
    resize(820, 600);

    // A page that cannot be fetched leaves the pane empty; the title is set
    // all the same.
    switch (page_.source) {
        // Only a host page shows an address; a resource page is read from the ":/html/" resource
        // prefix and leaves the address label empty, and None loads nothing.
        case BrowserPage::Source::Host:
            address_->setText(Q(page_.Address()));
            pane_->Load(page_.host, page_.path);
            break;
        case BrowserPage::Source::Resource:
            pane_->LoadResource(QStringLiteral(":/html/") + Q(page_.resource));
            break;
        case BrowserPage::Source::None:
            break;
    }
    setWindowTitle(Q(page_.title));
}

BrowserDialog* BrowserDialog::Open(MainWindow& window, int kind, const BrowserPageArgs& args, bool modal) {
    AppObject& app = window.App();
    // The hosts are read once here, so a later change of host does not affect a dialog already
    // open.
    const BrowserHosts hosts{app.WebSiteHost(), app.HomeSiteHost(), app.ServiceHost()};
    const BrowserPage page = ResolveBrowserPage(kind, args, hosts);
    if (modal) {
        // Parented to the main window and living on the stack, this dialog is destroyed when exec
        // returns, so there is nothing left to return but null.
        BrowserDialog dialog(app.GetTransport(), window.GetLauncher(), page, &window);
        dialog.exec();
        return nullptr;
    }
    // Owned by nobody, so the desktop gives it a task-bar button of its own;
    // it must still not outlive the window whose launcher its links use.
    auto* dialog = new BrowserDialog(app.GetTransport(), window.GetLauncher(), page, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The QPointer turns null once close has deleted the dialog, so the destroyed handler then
    // deletes null, which does nothing, instead of deleting twice.
    QPointer<BrowserDialog> guard(dialog);
    QObject::connect(&window, &QObject::destroyed, dialog, [guard] { delete guard.data(); });
    dialog->show();
    return dialog;
}

BrowserDialog* BrowserDialog::OpenMemberPage(MainWindow& window, const std::string& memberId) {
    BrowserPageArgs args;
    // The viewer is described by the logged-in profile; only the member to show comes from the
    // caller.
    args.loginName = window.Profile().userName;
    args.memberId = window.Profile().memberId;
    args.shownMemberId = memberId;
    return Open(window, kBrowserMemberInfo, args);
}

}  // namespace tarvo
