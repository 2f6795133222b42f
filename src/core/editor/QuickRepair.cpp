#include "core/editor/QuickRepair.h"

#include "core/editor/RepairComposition.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/platform/Dispatch.h"

#include <QPointer>

#include <algorithm>

QuickRepair::QuickRepair(QuickRepairHost* host, std::shared_ptr<DeepFillUndoImagesQueue> history, QObject* parent)
    : QObject(parent), m_host(host), m_history(std::move(history))
{
    m_timer.setInterval(kProgressIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &QuickRepair::changeProgress);
}

void QuickRepair::performQuickRepairImageComplete(const QImage& photo, const QImage& crop, const QImage& mask, QRectF rect)
{
    if (m_running)
        return;
    m_running = true;
    m_host->setCanvasUserInteractionEnabled(false);

    m_progress.store(0.0);
    m_showsProgress = std::max(crop.width(), crop.height()) > kProgressThreshold;
    if (m_showsProgress) {
        m_host->setQuickRepairProgress(0.0);
        m_host->setQuickRepairProgressVisible(true);
        m_timer.start();
    }

    // The background work owns copies of everything it touches; the hand-back is dropped if this
    // object is gone by then.
    QuickRepair* self = this;
    const QPointer<QObject> guard(this);
    auto progress = m_sharedProgress;
    auto history = m_history;
    platform::dispatchGlobal([self, guard, progress, history, photo, crop, mask, rect] {
        const QImage repaired = patchmatchrepair::performQuickRepair(crop, mask, progress.get());
        // The whole crop is the texture rectangle; only the line and its feathered edge go back.
        const QImage composed =
            composeRepairedPatch(photo, repaired, mask, QPointF(0, 0), rect, nullptr, repaircomposition::Sharpening::None);
        // Handed to the history's writer before the result shows, so an undo pressed at once
        // already finds the step.
        if (history)
            history->recordStepInBackground(photo, composed);
        platform::dispatchMainIfAlive(guard, [self, composed] { self->handBack(composed); });
    });
}

void QuickRepair::changeProgress()
{
    const double p = m_progress.load();
    m_host->setQuickRepairProgress(p);
    if (p >= 1.0)
        m_timer.stop();
}

void QuickRepair::handBack(const QImage& composed)
{
    m_timer.stop();
    if (m_showsProgress)
        m_host->setQuickRepairProgressVisible(false);
    m_showsProgress = false;
    m_progress.store(0.0);
    m_host->quickRepairDidFinish(composed);
    m_host->setCanvasUserInteractionEnabled(true);
    m_running = false;
    emit finished(composed);
}
