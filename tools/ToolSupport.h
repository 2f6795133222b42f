#pragma once

#include <QEventLoop>
#include <QTimer>

// Lets the event loop run for ms milliseconds: animations, timers and queued hand-backs of the
// real screens happen meanwhile, as they would for a person looking at them.
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
