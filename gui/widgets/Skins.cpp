/*
 * Maps a skin value to a style sheet bundled in the resources and applies it to the whole
 * application.
 */
#include "gui/widgets/Skins.h"

#include <QApplication>
#include <QFile>

namespace tarvo {

QString SkinStyleSheet(const std::string& skinValue) {
    // Only the three known values reach the file path. An empty sheet, returned here or when the
    // file fails to open, clears any style.
    if (skinValue != "1" && skinValue != "2" && skinValue != "3") return {};
    QFile file(QStringLiteral(":/skins/skin%1.qss").arg(QString::fromStdString(skinValue)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

void ApplySkin(const std::string& skinValue) {
    // Without a widget application object nothing is applied.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(SkinStyleSheet(skinValue));
}

}  // namespace tarvo
