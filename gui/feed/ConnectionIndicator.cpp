#include "gui/feed/ConnectionIndicator.h"

namespace tarvo {

ConnectionIndicator::ConnectionIndicator(QWidget* parent) : QLabel(QString::fromUtf8(kOutageText), parent) {
    setObjectName(QStringLiteral("lblConnection"));
    // Readable on the dark caption bar, and unlike the bar's other colours.
    setStyleSheet(QStringLiteral("color: rgb(255,150,60); font-weight: bold;"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    hide();
}

void ConnectionIndicator::Report(bool ok) {
    if (outage_ == !ok) return;
    outage_ = !ok;
    setVisible(outage_);
}

}  // namespace tarvo
