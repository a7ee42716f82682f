/*
 * A modal question box with "确定" and "取消". Ask shows it and returns true only on acceptance,
 * unless a process-wide interceptor has been set, in which case the interceptor's answer is
 * returned and no box is shown.
 */
#include "gui/widgets/ConfirmBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/widgets/NoticeBox.h"

namespace tarvo {
namespace {
ConfirmBox::Interceptor& CurrentInterceptor() {
    // One interceptor for the whole process, empty until SetInterceptor is called.
    static ConfirmBox::Interceptor interceptor;
    return interceptor;
}
}  // namespace

ConfirmBox::ConfirmBox(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("confirmBox"));
    setWindowTitle(NoticeBox::Title());
    setModal(true);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("confirmText"));
    label->setWordWrap(true);
    // Keeps short questions from producing a cramped box while long ones wrap.
    label->setMinimumWidth(260);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("confirmOk"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    // Nothing is lost by a stray Enter.
    cancel->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label, 1);
    layout->addLayout(buttons);
}

bool ConfirmBox::Ask(QWidget* parent, const QString& text) {
    // An empty function tests false, so the real box is shown.
    if (const auto& intercept = CurrentInterceptor()) return intercept(text);
    ConfirmBox box(text, parent);
    // Closing the box through its window frame rejects it, which counts as "取消".
    return box.exec() == QDialog::Accepted;
}

void ConfirmBox::SetInterceptor(Interceptor interceptor) { CurrentInterceptor() = std::move(interceptor); }

}  // namespace tarvo
