#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace platform {

// Runs work on the global background pool.
void dispatchGlobal(std::function<void()> work);

// Hands work to the thread of context (normally the main thread) through its event loop.
// Dropped silently when context is destroyed before the call runs. context must be alive when
// this is called; from a thread that cannot know, use dispatchMainIfAlive.
void dispatchMain(QObject* context, std::function<void()> work);

// Hands work to the main thread, where it runs only if guard's object still exists. Make the
// guard on the main thread (before the background work starts) and hand it over.
void dispatchMainIfAlive(const QPointer<QObject>& guard, std::function<void()> work);

// Waits for everything started with dispatchGlobal; for tests and orderly shutdown.
void waitForGlobal();

// Runs work on the global pool one item at a time, in the order it was handed over: a serial
// queue for writes whose order matters (a file must exist before a list names it).
class SerialQueue
{
public:
    SerialQueue();
    // Waits for the work already handed over.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void dispatch(std::function<void()> work);
    // Returns once everything handed over so far has run. Work the pool has not started yet runs
    // on the calling thread, so a wait never depends on a free pool thread. Never call it from
    // the queue's own work.
    void waitForIdle();

private:
    struct State;
    static void drain(const std::shared_ptr<State>& state);
    // Shared with the pool's runner, which may outlive this object by a moment.
    std::shared_ptr<State> m_state;
};

}  // namespace platform
