#include "gui/widgets/QtDispatcher.h"

#include <QMetaObject>

namespace tarvo {

void QtDispatcher::Post(std::function<void()> work) {
    // QPointer reads are racy across threads only while the object is being
    // destroyed; invokeMethod with a context drops the call in that case.
    QObject* target = context_.data();
    if (!target) return;
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

}  // namespace tarvo
