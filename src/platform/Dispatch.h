#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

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

}  // namespace platform
