/*
 * Runs the screen's repairs on top of RepairSession and QuickRepair. go() sends the canvas marks
 * into the session. Session signals then drive the overlay, the progress ring, an error alert or
 * the result bar. The result bar's buttons step through alternatives or accept or discard them
 * against the EditDocument's proposal. Every change in state ends in announceBusy(), which keeps
 * the tools and busyChanged in step with isBusy().
 */
#include "ui/editor/RepairController.h"

#include "core/editor/EditDocument.h"
#include "core/platform/AlertPresenter.h"
#include "core/platform/Localization.h"
#include "ui/editor/ResultBar.h"
#include "ui/editor/ToolController.h"
#include "ui/painting/TouchDrawView.h"
#include "ui/widgets/ActivityIndicatorView.h"
#include "ui/widgets/BalloonTipView.h"
#include "ui/widgets/CircularProgressView.h"

#include <QToolButton>
#include <QWidget>

// The session and the quick repair are children of this controller, so they are destroyed with it.
RepairController::RepairController(QWidget* screen, EditDocument* document, TouchDrawView* canvas, ToolController* tools,
                                   AlertProvider alerts)
    : QObject(screen),
      m_screen(screen),
      m_document(document),
      m_canvas(canvas),
      m_tools(tools),
      m_alerts(std::move(alerts)),
      m_session(new RepairSession(this)),
      m_quickRepair(new QuickRepair(this))
{
    connectSession();
    connectQuickRepair();
}

// Disconnecting before cancelling means that any signal the cancellation emits no longer reaches
// handlers that touch widgets during destruction.
RepairController::~RepairController()
{
    // A run under way stops; nothing of it reaches the screen any more.
    m_session->disconnect(this);
    m_session->cancel();
    m_quickRepair->disconnect(this);
    m_quickRepair->cancel();
}

bool RepairController::isBusy() const
{
    // m_resultBar is a QPointer, so results still waiting for a decision count as busy until the
    // bar is closed.
    return isRunning() || m_resultBar || m_quickRepair->isRunning();
}

void RepairController::announceBusy()
{
    const bool busy = isBusy();
    // The tools are updated on every call. busyChanged fires only when the value differs from the
    // last one announced.
    m_tools->setBusy(busy);
    if (busy != m_busy) {
        m_busy = busy;
        emit busyChanged(busy);
    }
}

QSizeF RepairController::getNewImageSize(QSizeF size) const
{
    return repairengines::getNewImageSize(size, m_session->currentMaxResolution(), m_session->currentAlgorithmType());
}

void RepairController::connectSession()
{
    // The overlay is created once and then reused. It is resized to the screen each time a run
    // starts, because the screen may have changed size.
    connect(m_session, &RepairSession::runStarted, this, [this] {
        announceBusy();
        if (!m_activityIndicatorView) {
            m_activityIndicatorView = new ActivityIndicatorView(m_screen);
            m_activityIndicatorView->setAccessibleName(platform::localizedString("repairing"));
            connect(m_activityIndicatorView, &ActivityIndicatorView::cancelRequested, this, &RepairController::cancel);
        }
        m_activityIndicatorView->setGeometry(m_screen->rect());
        m_activityIndicatorView->startAnimating();
    });
    connect(m_session, &RepairSession::engineStarted, this, [this] {
        // Any progress ring from an earlier engine start is replaced. Its parent is the overlay
        // when there is one, so it appears above it. Example: an 800×600 overlay places the
        // 100×100 ring at (350, 250).
        if (m_progressView)
            m_progressView->deleteLater();
        QWidget* overlay = m_activityIndicatorView ? static_cast<QWidget*>(m_activityIndicatorView) : m_screen;
        m_progressView = new CircularProgressView(overlay);
        m_progressView->setAccessibleName(platform::localizedString("repairing"));
        m_progressView->setGeometry(overlay->width() / 2 - 50, overlay->height() / 2 - 50, 100, 100);
        m_progressView->setProgress(0);
        m_progressView->show();
    });
    connect(m_session, &RepairSession::progressChanged, this, [this](double shown) {
        if (m_progressView)
            m_progressView->setProgress(shown);
    });
    connect(m_session, &RepairSession::resultReady, this, &RepairController::showResult);
    // The error is shown before the run is wound down. The alert presenter is fetched through the
    // provider each time.
    connect(m_session, &RepairSession::runFailed, this, [this](const QString& message) {
        m_alerts()->present({platform::localizedString("error"),
                             message,
                             {{platform::localizedString("confirm"), platform::AlertAction::Style::Cancel, {}}}});
        endRunWithoutResult();
    });
    connect(m_session, &RepairSession::runCancelled, this, [this] {
        // GO dropped the smart-mark bridge; the tool that is still selected needs it back.
        m_tools->restoreSmartMarkBridge();
        endRunWithoutResult();
    });
}

void RepairController::connectQuickRepair()
{
    // showsProgress decides whether a ring is shown at all. The ring is kept between runs and
    // raised above the other children.
    connect(m_quickRepair, &QuickRepair::started, this, [this](bool showsProgress) {
        // No stroke may start while a repair runs.
        m_canvas->setEnabled(false);
        if (showsProgress) {
            if (!m_quickRepairProgressView)
                m_quickRepairProgressView = new CircularProgressView(m_screen);
            m_quickRepairProgressView->setGeometry(m_screen->width() / 2 - 50, m_screen->height() / 2 - 50, 100, 100);
            m_quickRepairProgressView->setProgress(0);
            m_quickRepairProgressView->show();
            m_quickRepairProgressView->raise();
        }
        announceBusy();
    });
    connect(m_quickRepair, &QuickRepair::progressChanged, this, [this](double fraction) {
        if (m_quickRepairProgressView)
            m_quickRepairProgressView->setProgress(fraction);
    });
    // Shared by the finish and cancel paths. It removes the ring and gives the canvas back in the
    // state the current tool calls for.
    const auto handBack = [this] {
        if (m_quickRepairProgressView)
            m_quickRepairProgressView->deleteLater();
        m_quickRepairProgressView = nullptr;
        // What the chosen tool allows, not simply "on": it may be one that does not draw.
        m_canvas->setEnabled(TouchDrawCanvas::isDrawingTool(m_canvas->canvas().tool()));
    };
    connect(m_quickRepair, &QuickRepair::finished, this, [this, handBack](const QImage& repaired) {
        // Handed to the history's writer before the result shows, so an undo pressed at once
        // already finds the step.
        m_document->applyStep(repaired);
        // The marks that produced this repair are cleared once the repair is applied.
        m_canvas->clean();
        handBack();
        announceBusy();
    });
    connect(m_quickRepair, &QuickRepair::cancelled, this, [this, handBack] {
        handBack();
        announceBusy();
    });
}

void RepairController::go()
{
    // One run at a time, whatever asked for it.
    if (isBusy())
        return;
    // A null photo means there is nothing to repair, so nothing starts.
    const QImage photo = m_document->currentImage();
    if (photo.isNull())
        return;
    // The mask is rasterised at the photo's own size.
    const imaging::RepairMask mask = m_canvas->repairMask(photo.size());
    const QRectF texture = m_canvas->canvas().cropRect;
    // Every mark stepped back leaves nothing visible to repair: nothing runs, nothing changes,
    // and the smart-mark bridge stays for the next stroke.
    if (!m_session->go(photo, mask, texture))
        return;
    // Runs only after the session accepted the request. The marks are copied so discardResults can
    // put them back.
    m_tools->dropSmartMarkBridge();
    m_marksOfRequest = m_canvas->canvas().touchDrawViewMaskObjects;
}

void RepairController::cancel()
{
    m_session->cancel();
    // Both are cancelled, because either one may be the one running.
    m_quickRepair->cancel();
}

void RepairController::quickRepairLine(const QImage& crop, const imaging::RepairMask& mask, QRectF rect)
{
    if (isBusy())
        return;
    // Repairs against the document's current image. The busy check above means no engine run or
    // open result bar can overlap.
    m_quickRepair->performQuickRepairImageComplete(m_document->currentImage(), crop, mask, rect);
}

void RepairController::finishRun()
{
    // deleteLater is followed by nulling at once, so later checks already see no overlay or ring
    // before Qt deletes them.
    if (m_progressView) {
        m_progressView->deleteLater();
        m_progressView = nullptr;
    }
    if (m_activityIndicatorView) {
        m_activityIndicatorView->stopAnimating();
        m_activityIndicatorView->deleteLater();
        m_activityIndicatorView = nullptr;
        m_screen->setFocus();  // the overlay had the keys
    }
}

void RepairController::endRunWithoutResult()
{
    finishRun();
    // finishRun comes first so the overlay is already gone when the busy state and runFinished are
    // announced.
    announceBusy();
    emit runFinished(false);
}

void RepairController::showResult(const QImage& composed)
{
    // The composed result is only proposed. The history is untouched until done() accepts it.
    m_document->propose(composed);
    m_canvas->clean();
    finishRun();
    // Only the first result of a request builds the result bar and a new balloon. Later
    // alternatives reuse the bar and update it.
    const bool opened = !m_resultBar;
    if (opened) {
        m_resultBar = new ResultBar(m_screen);
        connect(m_resultBar, &ResultBar::previousResultClicked, this, &RepairController::previousResult);
        connect(m_resultBar, &ResultBar::tryAnotherClicked, this, &RepairController::tryAnother);
        connect(m_resultBar, &ResultBar::doneClicked, this, &RepairController::done);
        m_resultBar->show();
        if (m_balloon)
            m_balloon->deleteLater();
        m_balloon = new BalloonTipView(m_screen);
    }
    // The number of results so far and the current index go to the bar, which decides what its
    // buttons allow.
    const qint64 count = qint64(m_session->saveCurEditedImages().size());
    m_resultBar->resultArrived(m_session->curEditedImageIndex(), count, kMaximumAlternatives);
    m_resultBar->raise();
    // Every result: a tap on the photo may have brought the bars back meanwhile.
    emit resultsShownChanged(true);
    m_tools->enterMoveModeQuietly();
    // The hint points at "try another" only while fewer than kMaximumAlternatives results exist,
    // so there is room left for another.
    if (count <= kMaximumAlternatives - 1 && m_balloon)
        m_balloon->showPointingAt(m_resultBar->tryAnotherButton(), platform::localizedString("TryOtherAlgorithm"), 1000);
    announceBusy();
    emit runFinished(true);
}

void RepairController::showResultPosition()
{
    const qint64 index = m_session->curEditedImageIndex();
    // Replaces the proposal with the alternative at the session's current index, and updates the
    // bar to match.
    m_document->propose(m_session->recomposite(std::uint64_t(index)));
    m_resultBar->stepped(index, qint64(m_session->saveCurEditedImages().size()), kMaximumAlternatives);
}

void RepairController::tryAnother()
{
    if (isRunning() || !m_resultBar)
        return;
    if (m_balloon)
        m_balloon->hideWithoutAnimation();
    // The view is refreshed only when the session actually moved. At either end of the list
    // nothing changes.
    if (m_session->tryAnother() == RepairSession::Step::Moved)
        showResultPosition();
}

void RepairController::previousResult()
{
    if (isRunning() || !m_resultBar)
        return;
    if (m_session->previous() == RepairSession::Step::Moved)
        showResultPosition();
}

void RepairController::closeResultBar()
{
    // Both widgets are deleted later and nulled at once, so isBusy() stops counting the bar
    // immediately.
    if (m_balloon) {
        m_balloon->deleteLater();
        m_balloon = nullptr;
    }
    if (m_resultBar) {
        m_resultBar->hide();
        m_resultBar->deleteLater();
        m_resultBar = nullptr;
    }
    emit resultsShownChanged(false);
}

void RepairController::discardResults()
{
    if (isRunning() || !m_resultBar)
        return;
    closeResultBar();
    // Order matters: the bar closes, the session discards its results, the proposal is dropped so
    // the photo shows as before GO, and then the saved marks come back.
    m_session->discard();
    m_document->dropProposal();
    TouchDrawCanvas& canvas = m_canvas->canvas();
    // std::exchange returns the saved marks and leaves m_marksOfRequest empty for the next
    // request. The last restored mark becomes the selected one.
    canvas.touchDrawViewMaskObjects = std::exchange(m_marksOfRequest, {});
    canvas.curSelectMaskIndex = canvas.touchDrawViewMaskObjects.size() - 1;
    announceBusy();
    m_tools->resumeChosenTool();
    m_canvas->update();
}

void RepairController::done()
{
    if (isRunning() || !m_resultBar)
        return;
    closeResultBar();
    // The saved marks are dropped because there will be no discard to restore them.
    m_marksOfRequest.clear();
    // The proposal is accepted into the document before the session is told the request is over.
    m_document->acceptProposal();
    m_session->done();
    announceBusy();
    // The next object is marked with the same tool: it stays chosen.
    m_tools->resumeChosenTool();
}

void RepairController::placeIn(QSize screen)
{
    // The ring is moved only while the overlay exists, which is the case in which the ring is the
    // overlay's child.
    if (m_activityIndicatorView) {
        m_activityIndicatorView->setGeometry(QRect(QPoint(0, 0), screen));
        if (m_progressView)
            m_progressView->move(screen.width() / 2 - 50, screen.height() / 2 - 50);
    }
    if (m_resultBar)
        m_resultBar->placeIn(screen);
}
