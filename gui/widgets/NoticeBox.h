#pragma once
// The one way the client shows a message after start-up: a small modal box
// titled " 友 情 提 示 " with the text and one "确定" button.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;

namespace tarvo {

class NoticeBox : public QDialog {
    Q_OBJECT
public:
    explicit NoticeBox(const QString& text, QWidget* parent = nullptr);

    QString Text() const;

    // Shows `text` modally, or hands it to the interceptor when one is set.
    static void Show(QWidget* parent, const QString& text);

    // Tests read messages here instead of a box that would block them.
    // Pass an empty function to restore the real box.
    using Interceptor = std::function<void(const QString&)>;
    static void SetInterceptor(Interceptor interceptor);

    static const QString& Title();

private:
    QLabel* label_;
};

}  // namespace tarvo
