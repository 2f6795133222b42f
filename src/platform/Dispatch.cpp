#include "platform/Dispatch.h"

#include <QMetaObject>
#include <QThreadPool>

namespace platform {

void dispatchGlobal(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

void dispatchMain(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

void waitForGlobal()
{
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace platform
