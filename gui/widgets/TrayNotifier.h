#pragma once
// Desktop notifications through the tray icon's message balloon. Without a
// tray (no desktop tray, or the icon already gone at exit) nothing is shown.
#include <QPointer>
#include <QSystemTrayIcon>

#include "core/common/Effects.h"

namespace tarvo {

class TrayNotifier : public Notifier {
public:
    explicit TrayNotifier(QSystemTrayIcon* tray) : tray_(tray) {}
    void Notify(const std::string& title, const std::string& message) override;

private:
    QPointer<QSystemTrayIcon> tray_;
};

}  // namespace tarvo
