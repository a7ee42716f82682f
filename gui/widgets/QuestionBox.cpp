/*
 * Asks a yes/no question in a modal message box with relabelled buttons. When a test interceptor
 * is set, it gets the title and text instead and its answer is returned.
 */
#include "gui/widgets/QuestionBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace tarvo {
namespace {
QuestionBox::Interceptor& CurrentInterceptor() {
    static QuestionBox::Interceptor interceptor;
    return interceptor;
}
}  // namespace

bool QuestionBox::Ask(QWidget* parent, const QString& title, const QString& text) {
    if (const auto& intercept = CurrentInterceptor()) return intercept(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("questionBox"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Ok);
    // Any result other than OK counts as false.
    return box.exec() == QMessageBox::Ok;
}

void QuestionBox::SetInterceptor(Interceptor interceptor) { CurrentInterceptor() = std::move(interceptor); }

}  // namespace tarvo
