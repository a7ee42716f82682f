#pragma once
// A question the member answers before something cannot be undone: a small
// modal box titled like the notice box, with "确定" and "取消".
#include <QDialog>
#include <QString>
#include <functional>

namespace tarvo {

class ConfirmBox : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmBox(const QString& text, QWidget* parent = nullptr);

    // True when the member chose "确定"; the interceptor answers instead
    // when one is set.
    static bool Ask(QWidget* parent, const QString& text);

    // Tests answer here instead of a box that would block them. Pass an
    // empty function to restore the real box.
    using Interceptor = std::function<bool(const QString&)>;
    static void SetInterceptor(Interceptor interceptor);
};

}  // namespace tarvo
