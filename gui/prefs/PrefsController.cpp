/*
 * Adds the preference commands to the main window: a multi-area button and a settings button on
 * the top bar, and a settings command in the system menu. The multi-area button pops up a menu
 * that is rebuilt on every click from the stored value. From that menu the member opens the dialog
 * or reapplies the stored cities. The dialog's callback stores the value and passes it to
 * ApplyMultiArea, which replaces the site list and restarts the listing. Each entry point does
 * nothing until the member is logged in.
 */
#include "gui/prefs/PrefsController.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "core/app/AppObject.h"
#include "core/feed/FeedEngine.h"
#include "core/prefs/MultiAreaChoice.h"
#include "gui/prefs/MultiAreaDialog.h"
#include "gui/prefs/SettingsDialog.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/Skins.h"

namespace tarvo {

// Returns null when not logged in. If a dialog is already visible, it is raised and returned
// instead of opening a second one.
MultiAreaDialog* OpenMultiAreaDialog(MainWindow& window) {
    if (!window.LoggedIn()) return nullptr;
    // One at a time; a dialog already closed is on its way out.
    for (MultiAreaDialog* open : window.findChildren<MultiAreaDialog*>()) {
        if (!open->isVisible()) continue;
        open->raise();
        open->activateWindow();
        return open;
    }
    // The dialog is a child of the window, so this captured pointer cannot outlive the window.
    MainWindow* w = &window;
    auto* dialog = new MultiAreaDialog(
        [w](const std::string& value) {
            MultiAreaChoice::WriteStored(w->App().Settings(), value);
            ApplyMultiArea(*w, value);
        },
        &window);
    // Deleted when closed, so no pointer to it is kept. Until that deletion runs, it is an
    // invisible child, which the loop above skips.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
    return dialog;
}

void ApplyMultiArea(MainWindow& window, const std::string& value) {
    const std::vector<std::string> cities = MultiAreaChoice::Split(value);
    // An empty split or a logged-out window changes nothing here. The dialog's callback has
    // already stored the value by this point.
    if (cities.empty() || !window.LoggedIn()) return;
    window.SetSiteList(cities);
    // The listing starts anew; a fetch of the old site list still in flight
    // is dropped by the engine.
    window.Engine().StartListingFetch();
    // Scrolls to the top first and then calls the engine's settle step, so the engine works from
    // the new top position.
    window.Grid()->ScrollToTop();
    window.Engine().OnScrollSettled();
}

PrefsController::PrefsController(MainWindow& window) : window_(window) {
    window_.AddTopBarButton(kCmdMultiAreaButton, QStringLiteral("多地区定制"), QStringLiteral("多地区定制"),
                            [this] {
                                QMenu* menu = BuildMultiAreaMenu();
                                QWidget* button = window_.TopBarWidget(kCmdMultiAreaButton);
                                // Opens the menu just under the button's bottom-left corner.
                                menu->popup(button->mapToGlobal(QPoint(0, button->height())));
                            });
    window_.AddTopBarButton(kCmdSettingsButton, QStringLiteral("设置"), QStringLiteral("系统设置"),
                            [this] { OpenSettings(); });
    QMenu* system = window_.FeatureMenu(MainWindow::MenuSlot::System);
    // The last argument places the settings command ahead of the cancel-auto-login command.
    window_.AddCommand(system, kCmdSettings, QStringLiteral("系统设置"), [this] { OpenSettings(); },
                       window_.CommandAction(MainWindow::kCmdCancelAutoLogin));
}

void PrefsController::OpenSettings() {
    if (!window_.LoggedIn()) return;
    SettingsDialog::Services services;
    services.settings = &window_.App().Settings();
    services.onSaved = [this] { window_.ReapplyListLook(); };
    services.applySkin = [](const std::string& skin) { ApplySkin(skin); };
    // Runs modally on the stack. A save reapplies the list look, and a skin choice goes to
    // ApplySkin.
    SettingsDialog dialog(services, &window_);
    dialog.exec();
}

QMenu* PrefsController::BuildMultiAreaMenu() {
    // Deletes the previous menu first. The QPointer is null on the first call or after the menu
    // was destroyed, and deleting null does nothing.
    delete menu_.data();
    menu_ = new QMenu(&window_);
    menu_->setObjectName(QStringLiteral("menuMultiArea"));
    // Building the menu takes the stored choice as the window's value.
    multiAreaValue_ = MultiAreaChoice::ReadStored(window_.App().Settings());
    QAction* open = menu_->addAction(QStringLiteral("多地区定制"));
    open->setObjectName(QStringLiteral("act%1").arg(kCmdMultiAreaDialog));
    connect(open, &QAction::triggered, this, [this] { OpenMultiAreaDialog(window_); });
    // The stored entry appears only when a value is stored, and the joined value itself is its
    // text.
    if (!multiAreaValue_.empty()) {
        QAction* stored = menu_->addAction(QString::fromStdString(multiAreaValue_));
        stored->setObjectName(QStringLiteral("act%1").arg(kCmdMultiAreaStored));
        connect(stored, &QAction::triggered, this, [this] { ApplyStoredMultiArea(); });
    }
    return menu_;
}

void PrefsController::ApplyStoredMultiArea() {
    if (!window_.LoggedIn() || multiAreaValue_.empty()) return;
    // Switches to departure mode before applying; the dialog's confirm path does not change the
    // mode.
    window_.Engine().SetMode(FeedEngine::kModeDeparture);
    ApplyMultiArea(window_, multiAreaValue_);
}

void PrefsController::Shutdown() {
    // Closing the dialog also deletes it, because of WA_DeleteOnClose.
    if (auto* dialog = window_.findChild<MultiAreaDialog*>()) dialog->close();
}

}  // namespace tarvo
