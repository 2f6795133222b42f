#pragma once

#include "core/editor/BackgroundRun.h"
#include "core/imaging/RepairMask.h"

#include <QImage>
#include <QObject>
#include <QRectF>

// The immediate repair of a detected line: completes the crop around the line on the background
// pool with PatchMatch, pastes it into the photo and hands the photo back. Large crops show their
// progress; a run can be stopped (Esc), and then nothing changes.
class QuickRepair : public QObject
{
    Q_OBJECT

public:
    // Crops with a longer side above this show progress; smaller ones finish too fast to need it.
    static constexpr int kProgressThreshold = 800;
    static constexpr int kProgressIntervalMs = 500;

    explicit QuickRepair(QObject* parent = nullptr);

    // photo: the working image; crop: its pixels inside rect; mask: the line's, of crop's size.
    // Refused (false) while a repair runs or when there is nothing to repair.
    bool performQuickRepairImageComplete(const QImage& photo, const QImage& crop, const imaging::RepairMask& mask,
                                         QRectF rect);

    bool isRunning() const { return m_run.isRunning(); }
    // This run shows its progress (a crop longer than kProgressThreshold).
    bool showsProgress() const { return m_showsProgress; }
    // The fraction shown: what the engine reported at the last tick.
    double progress() const { return m_run.shownProgress(); }
    bool isProgressTimerActive() const { return m_run.isProgressTimerActive(); }
    // The run under way stops: its answer is dropped and cancelled() follows. Nothing when idle.
    void cancel();

signals:
    // A run began; showsProgress: a progress view belongs on screen until it ends.
    void started(bool showsProgress);
    void progressChanged(double fraction);
    // The hand-back: the photo with the line repaired (an unchanged copy when the engine gave
    // nothing). The caller records it.
    void finished(const QImage& repairedPhoto);
    void cancelled();

private:
    BackgroundRun m_run;
    bool m_showsProgress = false;
};
