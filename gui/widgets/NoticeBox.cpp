/*
 * Shows a modal box with a fixed title and one OK button. Tests can set a process-wide
 * interceptor; while it is set, Show passes the text to it instead of building a box.
 */
#include "gui/widgets/NoticeBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo {
namespace {
// Set by SetInterceptor and read by Show; an empty function means the real box is shown.
NoticeBox::Interceptor& CurrentInterceptor() {
    static NoticeBox::Interceptor interceptor;
    return interceptor;
}
}  // namespace

const QString& NoticeBox::Title() {
    static const QString title = QStringLiteral(" 友 情 提 示 ");
    return title;
}

NoticeBox::NoticeBox(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("noticeBox"));
    setWindowTitle(Title());
    setModal(true);
    label_ = new QLabel(text, this);
    label_->setObjectName(QStringLiteral("noticeText"));
    label_->setWordWrap(true);
    label_->setMinimumWidth(260);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("noticeOk"));
    ok->setDefault(true);
    // OK accepts the dialog, which ends exec in Show.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    // A stretch of 1 gives the wrapped label any extra height.
    layout->addWidget(label_, 1);
    layout->addLayout(buttons);
}

QString NoticeBox::Text() const { return label_->text(); }

void NoticeBox::Show(QWidget* parent, const QString& text) {
    if (const auto& intercept = CurrentInterceptor()) {
        intercept(text);
        return;
    }
    // The box lives on the stack, and exec blocks until it is closed.
    NoticeBox box(text, parent);
    box.exec();
}

void NoticeBox::SetInterceptor(Interceptor interceptor) { CurrentInterceptor() = std::move(interceptor); }

}  // namespace tarvo
