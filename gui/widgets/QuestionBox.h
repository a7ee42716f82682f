#pragma once
// The modal question with "确定" and "取消" that comes before a step the
// member may regret (adding or deleting a friend). True for OK.
//
//   if (!QuestionBox::Ask(this, "提示", text)) return;
#include <QString>
#include <functional>

class QWidget;

namespace tarvo {

class QuestionBox {
public:
    static bool Ask(QWidget* parent, const QString& title, const QString& text);

    // Tests answer here instead of a box that would block them; the
    // interceptor sees the title and the text. Empty: the real box again.
    using Interceptor = std::function<bool(const QString& title, const QString& text)>;
    static void SetInterceptor(Interceptor interceptor);
};

}  // namespace tarvo
