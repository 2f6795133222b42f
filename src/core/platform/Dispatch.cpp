/*
 * Hands work to the global thread pool or to an object's event loop, and runs a serial queue on
 * that pool. The queue's shared state holds a mutex-guarded list, a busy flag and whether a drain
 * task is scheduled. dispatch schedules at most one drain at a time, and drain and waitForIdle
 * both take items through runNext, with busy keeping them from running two items at once.
 */
#include "core/platform/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <mutex>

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

struct SerialQueue::State
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> work;
    bool busy = false;  // an item is running
    bool runnerScheduled = false;

    // Runs the next item with the lock released; the caller holds the lock and has checked that
    // nothing runs and something waits.
    void runNext(std::unique_lock<std::mutex>& lock)
    {
        std::function<void()> item = std::move(work.front());
        work.pop_front();
        busy = true;
        lock.unlock();
        item();
        item = nullptr;  // whatever it holds goes before the next item starts
        lock.lock();
        busy = false;
        changed.notify_all();
    }
};

SerialQueue::SerialQueue() : m_state(std::make_shared<State>()) {}

SerialQueue::~SerialQueue()
{
    waitForIdle();
}

void SerialQueue::dispatch(std::function<void()> work)
{
    std::lock_guard lock(m_state->mutex);
    m_state->work.push_back(std::move(work));
    // A scheduled drain takes this item too, because it stops only after finding the list empty
    // under this same lock.
    if (m_state->runnerScheduled)
        return;
    m_state->runnerScheduled = true;
    dispatchGlobal([state = m_state] { drain(state); });
}

void SerialQueue::drain(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        // A waitForIdle on another thread may be running an item, so drain waits for it instead of
        // starting the next item beside it.
        state->changed.wait(lock, [&] { return !state->busy; });
        if (state->work.empty()) {
            state->runnerScheduled = false;
            return;
        }
        state->runNext(lock);
    }
}

void SerialQueue::waitForIdle()
{
    std::unique_lock lock(m_state->mutex);
    while (m_state->busy || !m_state->work.empty()) {
        if (!m_state->busy)
            m_state->runNext(lock);
        else
            m_state->changed.wait(lock);
    }
}

}  // namespace platform
