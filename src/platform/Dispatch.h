#pragma once

#include <QObject>

#include <functional>

namespace platform {

// Runs work on the global background pool.
void dispatchGlobal(std::function<void()> work);

// Hands work to the thread of context (normally the main thread) through its event loop.
// Dropped silently when context is destroyed before the call runs.
void dispatchMain(QObject* context, std::function<void()> work);

// Waits for everything started with dispatchGlobal; for tests and orderly shutdown.
void waitForGlobal();

}  // namespace platform
