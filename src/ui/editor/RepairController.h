#pragma once

#include "core/editor/QuickRepair.h"
#include "core/editor/RepairSession.h"
#include "core/painting/TouchDrawCanvas.h"
#include "ui/editor/ResultBar.h"
#include "ui/widgets/ActivityIndicatorView.h"
#include "ui/widgets/BalloonTipView.h"
#include "ui/widgets/CircularProgressView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class EditDocument;
class ToolController;
class TouchDrawView;
class QWidget;
namespace platform {
class AlertPresenter;
}

// The repairs of the editing screen: GO from the canvas's marks, the busy overlay and progress of
// a run, a result shown as the document's proposal, the result bar that steps through the
// alternatives and accepts one (a history step) or drops them all (the marks come back), and the
// quick repair of a detected line. The runs themselves are RepairSession's and QuickRepair's.
class RepairController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaximumAlternatives = RepairSession::kMaximumAlternatives;
    using AlertProvider = std::function<platform::AlertPresenter*()>;

    RepairController(QWidget* screen, EditDocument* document, TouchDrawView* canvas, ToolController* tools,
                     AlertProvider alerts);
    ~RepairController() override;

    RepairSession* session() const { return m_session; }
    QuickRepair* quickRepair() const { return m_quickRepair; }
    // While a request's results show; null otherwise.
    ResultBar* resultBar() const { return m_resultBar; }
    ActivityIndicatorView* activityIndicatorView() const { return m_activityIndicatorView; }
    CircularProgressView* progressView() const { return m_progressView; }
    BalloonTipView* balloon() const { return m_balloon; }

    // From the start of an engine run (including its model load) to its hand-back.
    bool isRunning() const { return m_session->isRunning(); }
    // A run, a quick repair or a request's results: the photo and the tools wait.
    bool isBusy() const;

    // GO: a request on the document's photo with the canvas's marks; nothing when they mark nothing.
    void go();
    void tryAnother();
    void previousResult();
    // Done: the result shown becomes a history step.
    void done();
    // Esc on the result bar: every result goes, the photo shows as before GO and the marks come
    // back for another try. No history step.
    void discardResults();
    // Esc, leaving: the run under way (or the quick repair) stops, the screen is usable again,
    // marks kept.
    void cancel();
    // The canvas's line: repaired at once, recorded as a history step.
    void quickRepairLine(const QImage& crop, const imaging::RepairMask& mask, QRectF rect);

    // The overlay, the progress and the result bar follow the screen's size.
    void placeIn(QSize screen);
    // The size a crop is fed to the engine under way at.
    QSizeF getNewImageSize(QSizeF size) const;

signals:
    // A run handed its result back (shown), or ended without one (model load failure, cancelled).
    void runFinished(bool shown);
    // Whether the result bar is open: the screen's bars make way for it.
    void resultsShownChanged(bool shown);
    // isBusy() changed.
    void busyChanged(bool busy);

private:
    void connectSession();
    void connectQuickRepair();
    void showResult(const QImage& composed);
    void showResultPosition();
    void finishRun();
    void endRunWithoutResult();
    void closeResultBar();
    void announceBusy();

    QWidget* m_screen;
    EditDocument* m_document;
    TouchDrawView* m_canvas;
    ToolController* m_tools;
    AlertProvider m_alerts;
    RepairSession* m_session;
    QuickRepair* m_quickRepair;
    QPointer<ActivityIndicatorView> m_activityIndicatorView;
    QPointer<CircularProgressView> m_progressView;
    QPointer<CircularProgressView> m_quickRepairProgressView;
    QPointer<ResultBar> m_resultBar;
    QPointer<BalloonTipView> m_balloon;
    // The marks of the request on show, for discardResults.
    std::vector<TouchDrawViewMaskObject> m_marksOfRequest;
    bool m_busy = false;
};
