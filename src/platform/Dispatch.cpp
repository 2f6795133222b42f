/*
 * Thin wrappers over Qt's global thread pool and queued invocation.
 */
#include "platform/Dispatch.h"

#include <QCoreApplication>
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

void dispatchMainIfAlive(const QPointer<QObject>& guard, std::function<void()> work)
{
    // Posted to the application object, not the guarded one, so it is queued whatever becomes of
    // that object; the guard is tested only when the call runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, work = std::move(work)] {
            if (guard)
                work();
        },
        Qt::QueuedConnection);
}

void waitForGlobal()
{
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace platform
