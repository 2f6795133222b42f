#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QTimer>

#include <atomic>
#include <memory>

class DeepFillUndoImagesQueue;

// What the quick repair needs of the editing screen.
class QuickRepairHost
{
public:
    virtual ~QuickRepairHost() = default;
    // No stroke may start while a repair runs.
    virtual void setCanvasUserInteractionEnabled(bool enabled) = 0;
    // The circular progress view (100 x 100 points, centred in the editor) of a large repair.
    virtual void setQuickRepairProgressVisible(bool visible) { (void)visible; }
    virtual void setQuickRepairProgress(double fraction) { (void)fraction; }
    // The hand-back: repairedPhoto is the new working and displayed image; the canvas is cleaned,
    // undo becomes available and the photo counts as edited and unsaved.
    virtual void quickRepairDidFinish(const QImage& repairedPhoto) = 0;
};

// The immediate repair of a detected line: completes the crop around the line on the background
// pool, pastes it into the photo, records the step in the history and hands the photo back.
// Large crops show a progress view refreshed from the engine's reports.
class QuickRepair : public QObject
{
    Q_OBJECT

public:
    // Crops with a longer side above this show progress; smaller ones finish too fast to need it.
    static constexpr int kProgressThreshold = 800;
    static constexpr int kProgressIntervalMs = 500;

    QuickRepair(QuickRepairHost* host, std::shared_ptr<DeepFillUndoImagesQueue> history, QObject* parent = nullptr);

    // photo: the working image; crop: its pixels inside rect; mask: the line mask of crop's size.
    void performQuickRepairImageComplete(const QImage& photo, const QImage& crop, const QImage& mask, QRectF rect);

    bool isRunning() const { return m_running; }
    double progress() const { return m_progress.load(); }
    QTimer* progressTimer() { return &m_timer; }

    // Timer handler: shows the engine's last fraction and stops at 1.
    void changeProgress();

signals:
    void finished(const QImage& repairedPhoto);

private:
    void handBack(const QImage& composed);

    QuickRepairHost* m_host;
    std::shared_ptr<DeepFillUndoImagesQueue> m_history;
    std::shared_ptr<std::atomic<double>> m_sharedProgress = std::make_shared<std::atomic<double>>(0.0);
    std::atomic<double>& m_progress = *m_sharedProgress;
    QTimer m_timer;
    bool m_running = false;
    bool m_showsProgress = false;
};
