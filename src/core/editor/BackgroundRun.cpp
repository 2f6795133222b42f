#include "core/editor/BackgroundRun.h"

#include <algorithm>

BackgroundRun::BackgroundRun(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &BackgroundRun::tick);
}

BackgroundRun::~BackgroundRun()
{
    // The hand-back is dropped with this object; the flag only spares the pool the rest of the work.
    if (m_running)
        m_control.m_cancel->store(true);
}

void BackgroundRun::begin()
{
    // Each run reports into its own values: a cancelled run may still report once before it stops.
    m_control = Control();
    ++m_run;
    m_running = true;
    m_shown = 0;
}

bool BackgroundRun::handBack(std::uint64_t run)
{
    if (run != m_run || !m_running)
        return false;
    end();
    return true;
}

void BackgroundRun::end()
{
    m_running = false;
    m_timer.stop();
    m_estimatePerTick.reset();
    m_shown = 0;
}

void BackgroundRun::cancel()
{
    if (!m_running)
        return;
    m_control.m_cancel->store(true);
    // A hand-back already on its way now carries a stale number.
    ++m_run;
    end();
}

void BackgroundRun::showProgress(int intervalMs, std::optional<double> estimatePerTick)
{
    if (!m_running)
        return;
    m_estimatePerTick = estimatePerTick;
    m_shown = 0;
    m_timer.start(intervalMs);
}

void BackgroundRun::tick()
{
    if (m_estimatePerTick)
        m_shown = std::clamp(m_shown + *m_estimatePerTick, 0.0, 1.0);
    else
        m_shown = std::clamp(reportedProgress(), 0.0, 1.0);
    emit progressChanged(m_shown);
    if (m_shown >= 1.0)
        m_timer.stop();
}
