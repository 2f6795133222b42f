#pragma once

#include "core/editor/BackgroundRun.h"
#include "core/engines/RepairEngines.h"
#include "core/imaging/RepairMask.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <vector>

// One repair request from GO to done: the marks and the photo they were made on, the engine
// cycle with its crop factor, model loading, the runs on the background pool with their progress
// and cancel flag, and the alternatives obtained so far. It shows nothing: a view listens to its
// signals.
//
// Threads: every public function and every signal belongs to the thread that made the session
// (the main thread); engine runs and model loads happen on the global pool and are handed back.
class RepairSession : public QObject
{
    Q_OBJECT

public:
    using AlgorithmType = repairengines::RepairPhotoAlgorithmType;

    // Three engines times three crop factors.
    static constexpr int kMaximumAlternatives = 9;
    // The crop factor of a request's first run; the cycle then steps it down (see nextEngine).
    static constexpr int kFirstScaleFactor = 2;
    static constexpr int kProgressIntervalMs = 100;

    explicit RepairSession(QObject* parent = nullptr);
    // A run still under way is cancelled: its hand-back never arrives.
    ~RepairSession() override;

    // The DeepFill input cap of the device; the session's current cap starts from it and returns
    // to it when a request is done.
    void setMaxResolution(std::uint64_t maxResolution);
    std::uint64_t maxResolution() const { return m_maxResolution; }
    std::uint64_t currentMaxResolution() const { return m_currentMaxResolution; }

    // GO: a new request on photo with mask (of the photo's size) inside texture (the marks'
    // rectangle in photo pixels); the first run uses the first installed engine at factor 2.
    // Refused, with nothing changed, while a run is under way or when there is nothing to repair
    // (no photo, a mask of another size, an empty rectangle).
    bool go(const QImage& photo, const imaging::RepairMask& mask, QRectF texture);
    // The same with a chosen first engine and crop factor (0, 1 or 2), for scripts; refused for
    // any other engine number or factor.
    bool goWith(const QImage& photo, const imaging::RepairMask& mask, QRectF texture, AlgorithmType type,
                int scaleFactor);

    enum class Step {
        None,  // nowhere to go, or a run is under way
        Started,  // a run of the next engine began
        Moved  // the index moved to a stored alternative
    };
    // Try another: from the newest of fewer than nine alternatives, a run of the next engine in
    // the cycle; otherwise one step forward through the stored alternatives.
    Step tryAnother();
    // One step back through the stored alternatives.
    Step previous();
    // Accepts the shown result: the alternatives, the mask and the photo of the request are
    // dropped and the cap returns to the device's. The caller records the history step.
    void done();
    // Rejects every result: the request ends as with done() and its photo, as it was before GO, is
    // returned for the caller to show again; no history step. Null while a run is under way.
    QImage discard();
    // Ends the run under way at once: the engines stop early (PatchMatch) or their answer is
    // dropped (networks), and runCancelled is emitted before this returns. Like a failed run it
    // stores nothing and leaves the cycle advanced, so that trying again offers the next engine
    // rather than the one just abandoned. Nothing when idle.
    void cancel();

    // The photo of the request with alternative index pasted in; null for an unknown index or a
    // patch that cannot be decoded.
    QImage recomposite(std::uint64_t index) const;

    // The request's state, as GO and the runs left it.
    bool isRunning() const { return m_run.isRunning(); }
    const QImage& sourceImage() const { return m_sourceImage; }
    const imaging::RepairMask& maskImage() const { return m_maskImage; }
    QRectF textureRectInOriginalImg() const { return m_textureRect; }
    QPointF originalPointInCroppedImg() const { return m_originInCrop; }
    // The size of the last run's crop, kept after the crops are released.
    QSize lastCropSize() const { return m_lastCropSize; }
    AlgorithmType currentAlgorithmType() const { return m_type; }
    int scaleFactor() const { return m_scaleFactor; }
    const std::vector<QByteArray>& saveCurEditedImages() const { return m_alternatives; }
    qint64 curEditedImageIndex() const { return m_index; }
    // Network runs: the estimated increment per tick; PatchMatch: the last fraction it reported.
    double progress() const;
    // The value a progress view shows: 0 to 1.
    double shownProgress() const { return m_run.shownProgress(); }
    // What PatchMatch has reported of the run under way, as it stands now (not only at a tick).
    double engineProgress() const { return m_run.reportedProgress(); }
    bool isProgressTimerActive() const { return m_run.isProgressTimerActive(); }
    bool holdsModel(AlgorithmType type) const { return m_model && m_modelType == type; }

    // Whether a network whose model does not load is passed over: runFailed reports it once, then
    // the cycle goes on at once with the next engine (PatchMatch at the latest), and later cycles of
    // this session leave that network out. On by default, so that a damaged or half-downloaded
    // model never stops object removal; a script that named its engine turns it off to fail instead.
    void setGoesOnAfterFailedLoad(bool goesOn) { m_goesOnAfterFailedLoad = goesOn; }

signals:
    // A run of currentAlgorithmType() at scaleFactor() began: from here to its end no other run can
    // start.
    void runStarted();
    // The engine itself began (after its model loaded): the progress display starts at 0.
    void engineStarted();
    void progressChanged(double shownProgress);
    // The hand-back of a run: composed is the request's photo with the repaired patch pasted in,
    // or an unchanged copy when the engine gave nothing (then no alternative was stored).
    void resultReady(const QImage& composed, bool stored);
    // The model of a network could not be loaded; message says why (for an alert).
    void runFailed(const QString& message);
    void runCancelled();

private:
    // What a run hands back.
    struct Loaded
    {
        std::shared_ptr<LearnedRepairModel> model;
        QString error;
    };
    struct Repaired
    {
        QImage composed;
        QByteArray patch;
    };

    bool magicPerformProcessWithScaleFactor(double scaleFactor, AlgorithmType type);
    void loadModelAndBegin(const repairengines::Engine& engine);
    void modelLoadFailed(const repairengines::Engine& engine, const QString& path, const QString& error);
    void beginModelInference(const repairengines::Engine& engine);
    void handBack(const Repaired& repaired);
    // nextEngine, passing over the networks whose model failed to load in this session.
    AlgorithmType nextUsableEngine(AlgorithmType current, int* scaleFactor) const;

    std::uint64_t m_maxResolution = 512;
    std::uint64_t m_currentMaxResolution = 512;

    QImage m_sourceImage;
    imaging::RepairMask m_maskImage;
    QRectF m_textureRect;
    QPointF m_originInCrop;
    // The crops of the run being prepared; released once its engine starts.
    QImage m_croppedSource;
    imaging::RepairMask m_croppedMask;
    QSize m_lastCropSize;
    AlgorithmType m_type = AlgorithmType::DeepFill;
    int m_scaleFactor = kFirstScaleFactor;
    std::vector<QByteArray> m_alternatives;
    qint64 m_index = 0;
    // A network loaded for the next run; at most one is held.
    std::shared_ptr<LearnedRepairModel> m_model;
    AlgorithmType m_modelType = AlgorithmType::DeepFill;
    double m_progressEstimate = 0;

    bool m_goesOnAfterFailedLoad = true;
    // Networks whose model failed to load, reported once and left out from then on.
    std::vector<AlgorithmType> m_unloadable;

    BackgroundRun m_run;
};
