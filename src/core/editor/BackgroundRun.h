#pragma once

#include "core/platform/Dispatch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One piece of work at a time on the global pool, and what the person sees of it: the progress
// the work reports (from any thread), a cancel flag the work looks at, and the hand-back of the
// result on this object's thread. A hand-back is dropped when its run was cancelled, when another
// run started since, or when this object is gone; the work owns copies of what it reads.
//
// Every function belongs to the thread that made the object (the main thread).
class BackgroundRun : public QObject
{
    Q_OBJECT

public:
    // What the work sees of its own run; safe from any thread.
    class Control
    {
    public:
        bool isCancelled() const { return m_cancel->load(); }
        // A fraction done, 0 to 1.
        void reportProgress(double fraction) const { m_progress->store(fraction); }
        // For engines that take the flags themselves.
        std::atomic<double>* progress() const { return m_progress.get(); }
        const std::atomic<bool>* cancelFlag() const { return m_cancel.get(); }

    private:
        friend class BackgroundRun;
        std::shared_ptr<std::atomic<double>> m_progress = std::make_shared<std::atomic<double>>(0.0);
        std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    };

    explicit BackgroundRun(QObject* parent = nullptr);
    // A run under way is cancelled: its hand-back never arrives.
    ~BackgroundRun() override;

    bool isRunning() const { return m_running; }

    // Starts work on the pool; finished(result) runs on this object's thread when it is done,
    // unless the run was cancelled or superseded meanwhile. Refused (false) while a run is under way.
    template <typename Result>
    bool start(std::function<Result(const Control&)> work, std::function<void(Result)> finished)
    {
        if (m_running)
            return false;
        begin();
        const Control control = m_control;
        const std::uint64_t run = m_run;
        const QPointer<QObject> guard(this);
        auto* self = this;
        platform::dispatchGlobal([=, work = std::move(work), finished = std::move(finished)]() mutable {
            Result result = work(control);
            if (control.isCancelled())
                return;
            platform::dispatchMainIfAlive(guard, [self, run, result = std::move(result),
                                                  finished = std::move(finished)]() mutable {
                if (!self->handBack(run))
                    return;
                finished(std::move(result));
            });
        });
        return true;
    }

    // Ends the run under way at once: the work sees its flag, its hand-back is dropped and the
    // progress display stops. Nothing when idle.
    void cancel();

    // The progress display of the run under way, every intervalMs until it reaches 1: the fraction
    // the work last reported, or with an estimate per tick, that much more each tick (for work
    // that cannot report, such as a network's one prediction). Starts at 0.
    void showProgress(int intervalMs, std::optional<double> estimatePerTick = std::nullopt);
    // The fraction the display shows: 0 to 1.
    double shownProgress() const { return m_shown; }
    // What the work reported last, as it stands now.
    double reportedProgress() const { return m_control.progress()->load(); }
    bool isProgressTimerActive() const { return m_timer.isActive(); }

signals:
    void progressChanged(double shownProgress);

private:
    void begin();
    // Whether the hand-back of run is still wanted; the run ends with it.
    bool handBack(std::uint64_t run);
    void end();
    void tick();

    Control m_control;
    bool m_running = false;
    // Numbers the runs, so that a stale hand-back is recognised.
    std::uint64_t m_run = 0;
    QTimer m_timer;
    std::optional<double> m_estimatePerTick;
    double m_shown = 0;
};
