#include "gui/widgets/QtDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tarvo {

void QtDispatcher::Post(std::function<void()> work) {
    // The context is only looked at on the user-interface thread, where it
    // cannot be in the middle of being destroyed; the worker merely copies the
    // guard. The application object outlives every window.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QPointer<QObject> context = context_;
    QMetaObject::invokeMethod(
        app,
        [context, work = std::move(work)] {
            if (context) work();
        },
        Qt::QueuedConnection);
}

}  // namespace tarvo
