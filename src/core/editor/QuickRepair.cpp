/*
 * Runs one PatchMatch completion of a line's crop on a BackgroundRun and turns its result into the
 * whole repaired photo. performQuickRepairImageComplete checks its input, starts the run and only
 * then decides whether progress shows; the finishing callback clears that flag and emits finished,
 * while cancel stops the run, clears it and emits cancelled.
 */
#include "core/editor/QuickRepair.h"

#include "core/editor/RepairComposition.h"
#include "core/engines/RepairEngines.h"

#include <algorithm>

using repairengines::RepairPhotoAlgorithmType;

QuickRepair::QuickRepair(QObject* parent) : QObject(parent)
{
    connect(&m_run, &BackgroundRun::progressChanged, this, &QuickRepair::progressChanged);
}

bool QuickRepair::performQuickRepairImageComplete(const QImage& photo, const QImage& crop,
                                                  const imaging::RepairMask& mask, QRectF rect)
{
    // The mask must match the crop pixel for pixel, as the engine and the composition index both
    // alike.
    if (isRunning() || photo.isNull() || crop.isNull() || mask.size() != crop.size())
        return false;
    repairengines::EngineInput input;
    input.crop = crop;
    input.mask = mask;
    input.road = repairengines::Road::QuickRepair;
    // The engine's function is looked up here and captured by value, so the worker never touches
    // this object.
    const auto run = repairengines::findEngine(RepairPhotoAlgorithmType::PatchMatch)->run;
    m_run.start<QImage>(
        [input, photo, rect, run](const BackgroundRun::Control& control) mutable {
            input.progress = control.progress();
            input.cancel = control.cancelFlag();
            const QImage repaired = run(input);
            // A cancelled run composes nothing and hands back a null image.
            if (control.isCancelled())
                return QImage();
            // The whole crop is the texture rectangle; only the line and its feathered edge go back.
            return composeRepairedPatch(photo, repaired, input.mask, QPointF(0, 0), rect, nullptr,
                                        repaircomposition::Sharpening::None);
        },
        [this](QImage composed) {
            m_showsProgress = false;
            emit finished(composed);
        });
    // A crop 1200x300 has a longer side of 1200, above 800, so it shows progress.
    m_showsProgress = std::max(crop.width(), crop.height()) > kProgressThreshold;
    if (m_showsProgress)
        m_run.showProgress(kProgressIntervalMs);
    emit started(m_showsProgress);
    return true;
}

void QuickRepair::cancel()
{
    if (!isRunning())
        return;
    m_run.cancel();
    m_showsProgress = false;
    emit cancelled();
}
