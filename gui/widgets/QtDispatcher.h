#pragma once
// Posts work onto the user-interface thread. Work posted after `context` is
// destroyed is dropped, so a worker that finishes during shutdown never
// touches a window that no longer exists.
#include <QObject>
#include <QPointer>

#include "core/common/Effects.h"

namespace tarvo {

class QtDispatcher : public Dispatcher {
public:
    explicit QtDispatcher(QObject* context) : context_(context) {}
    void Post(std::function<void()> work) override;

private:
    QPointer<QObject> context_;
};

}  // namespace tarvo
