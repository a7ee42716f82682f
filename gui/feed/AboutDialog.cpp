/*
 * Builds the modal version box from the application object. The home-site address is worked out
 * once in the constructor and kept in homeAddress_. It is shown HTML-escaped inside the link label
 * and handed unchanged to the launcher when the link is clicked. The launcher is held by
 * reference, so it must outlive the dialog.
 */
#include "gui/feed/AboutDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/net/Endpoints.h"

namespace tarvo {

AboutDialog::AboutDialog(AppObject& app, Launcher& launcher, QWidget* parent)
    : QDialog(parent), launcher_(launcher) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("版本信息"));
    setModal(true);
    // PageUrl with the path "/" gives the root address of the home site; the same string is both
    // displayed and opened, so the shown link and the page opened cannot disagree.
    homeAddress_ = QString::fromStdString(PageUrl(app.HomeSiteHost(), "/"));

    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("aboutBanner"));
    banner->setAlignment(Qt::AlignCenter);
    QFont bannerFont = banner->font();
    bannerFont.setPixelSize(28);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    banner->setText(QStringLiteral("Tarvo"));
    banner->setStyleSheet(QStringLiteral("color: rgb(255,255,255); background: rgb(31,78,140); padding: 12px;"));

    auto* version = new QLabel(QStringLiteral("Tarvo %1").arg(QString::fromStdString(app.Version())), this);
    version->setObjectName(QStringLiteral("aboutVersion"));

    auto* phone = new QLabel(QStringLiteral("联系电话：400-555-0188　010-5550-0142"), this);
    phone->setObjectName(QStringLiteral("aboutPhone"));

    auto* homeCaption = new QLabel(QStringLiteral("首　　页："), this);
    link_ = new QLabel(this);
    link_->setObjectName(QStringLiteral("lbl1167"));
    QFont linkFont = link_->font();
    linkFont.setPixelSize(12);
    link_->setFont(linkFont);
    // The address is escaped before it goes into the rich-text anchor, so characters such as "&"
    // or "<" in the host show as text. The href is a fixed word that nothing reads, because the
    // click handler opens homeAddress_ instead.
    link_->setText(QStringLiteral("<a href=\"home\" style=\"color: rgb(0,0,255);\">%1</a>")
                       .arg(homeAddress_.toHtmlEscaped()));
    link_->setTextFormat(Qt::RichText);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    link_->setCursor(Qt::PointingHandCursor);
    // linkActivated passes the href as an argument; the lambda drops it and always opens the
    // stored address.
    connect(link_, &QLabel::linkActivated, this, [this] { OpenHomePage(); });

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("aboutOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* home = new QHBoxLayout;
    home->addWidget(homeCaption);
    home->addWidget(link_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(version);
    layout->addWidget(phone);
    layout->addLayout(home);
    layout->addLayout(buttons);
}

void AboutDialog::OpenHomePage() { launcher_.OpenUrl(homeAddress_.toStdString()); }

}  // namespace tarvo
