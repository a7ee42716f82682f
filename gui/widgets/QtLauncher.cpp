/*
 * Implements the launcher with Qt's desktop services and detached processes; each call returns
 * whether the start succeeded.
 */
#include "gui/widgets/QtLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace tarvo {

bool QtLauncher::OpenUrl(const std::string& address) {
    // fromUserInput accepts an address without a scheme, so "example.com" is opened as an http
    // address.
    QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
    if (!url.isValid()) return false;
    return QDesktopServices::openUrl(url);
}

bool QtLauncher::Run(const std::string& program, const std::string& argument) {
    QStringList args;
    // An empty argument passes no argument at all rather than an empty one.
    if (!argument.empty()) args << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), args);
}

}  // namespace tarvo
