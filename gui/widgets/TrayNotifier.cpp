/*
 * Shows notifications as tray balloon messages, but only while the tray icon exists and is
 * visible.
 */
#include "gui/widgets/TrayNotifier.h"

namespace tarvo {

void TrayNotifier::Notify(const std::string& title, const std::string& message) {
    // tray_ is a QPointer, so an icon that has been destroyed reads as null here.
    if (!tray_ || !tray_->isVisible()) return;
    tray_->showMessage(QString::fromStdString(title), QString::fromStdString(message),
                       QSystemTrayIcon::Information);
}

}  // namespace tarvo
