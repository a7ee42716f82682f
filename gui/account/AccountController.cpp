/*
 * Registers the change-password command in the main window's system menu. When run, it opens a
 * modal change-password dialog whose services come from the application object.
 */
#include "gui/account/AccountController.h"

#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "gui/account/ChangePasswordDialog.h"

namespace tarvo {

AccountController::AccountController(MainWindow& window) : window_(window) {
    window_.AddCommand(window_.FeatureMenu(MainWindow::MenuSlot::System), kCmdChangePassword,
                       QStringLiteral("修改密码"), [this] { ChangePassword(); },
                       window_.CommandAction(MainWindow::kCmdManualUpdate));
}

void AccountController::ChangePassword() {
    if (!window_.LoggedIn() || window_.IsGuest()) return;
    AppObject& app = window_.App();
    ChangePasswordDialog::Services services;
    services.transport = &app.GetTransport();
    services.clock = &SystemClock::Instance();
    // The host is read through the lambda when it is needed, so a host selected after the dialog
    // opens is still the one used.
    services.serviceHost = [&app] { return app.ServiceHost(); };
    services.settings = &app.Settings();
    ChangePasswordDialog dialog(services, window_.Profile(), &window_);
    dialog.exec();
}

}  // namespace tarvo
