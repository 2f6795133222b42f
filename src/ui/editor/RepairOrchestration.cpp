// The view of the repair session: GO from the canvas's marks, the busy overlay and progress of a
// run, showing a result, and the result bar that steps through the alternatives and accepts one.

#include "ui/editor/DeepFillEditPhotoViewController.h"

#include "core/editor/RepairSession.h"
#include "ui/widgets/CircularProgressView.h"
#include "ui/widgets/ActivityIndicatorView.h"
#include "ui/widgets/BalloonTipView.h"
#include "ui/platform/Artwork.h"
#include "core/engines/RepairEngines.h"
#include "ui/painting/ViewTags.h"
#include "core/platform/AlertPresenter.h"
#include "core/platform/Dispatch.h"
#include "core/platform/Localization.h"

#include <QLabel>
#include <QToolButton>

using namespace repairengines;

namespace {

// Half this side, 25, is used as the border radius, so the buttons are round.
constexpr int kResultButtonSide = 50;
// The tint that marks a direction as having nowhere left to go.
const QColor kEndOfListGrey(140, 140, 140);

// The tint is applied to the border through a style sheet. Buttons created with the tinted
// property also get their icon recoloured. A null button is ignored, so callers may pass a lookup
// that found nothing.
void tintResultButton(QToolButton* button, const QColor& tint)
{
    if (!button)
        return;
    button->setProperty("tint", tint);
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 77); border: 2px solid %1;"
                                         " border-radius: %2px; }")
                              .arg(tint.name())
                              .arg(kResultButtonSide / 2));
    const QString image = button->property("imageName").toString();
    if (button->property("tinted").toBool()) {
        // The image drawn in the tint: white when there is somewhere to go, grey at the end.
        QPixmap pixmap = artwork::image(image).pixmap(96, 96);
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
        painter.end();
        button->setIcon(QIcon(pixmap));
    }
}

// The image name and the tinted flag are stored as properties so tintResultButton can recolour the
// button later from the button alone. A tag of 0 leaves it untagged. Buttons start white.
QToolButton* makeResultButton(QWidget* bar, const QString& image, bool tinted, int tag)
{
    auto* button = new QToolButton(bar);
    button->setFixedSize(kResultButtonSide, kResultButtonSide);
    button->setIconSize(QSize(30, 30));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("imageName", image);
    button->setProperty("tinted", tinted);
    button->setIcon(artwork::image(image));
    if (tag)
        viewtags::setTag(button, tag);
    tintResultButton(button, Qt::white);
    return button;
}

}  // namespace

QToolButton* DeepFillEditPhotoViewController::previousResultButton() const
{
    // The buttons are found by tag inside the result bar each time. With no bar, the result is
    // null.
    return m_adjustControllerView
               ? qobject_cast<QToolButton*>(viewtags::viewWithTag(m_adjustControllerView, kPreviousResultButtonTag))
               : nullptr;
}

QToolButton* DeepFillEditPhotoViewController::tryAnotherButton() const
{
    return m_adjustControllerView
               ? qobject_cast<QToolButton*>(viewtags::viewWithTag(m_adjustControllerView, kTryAnotherButtonTag))
               : nullptr;
}

QToolButton* DeepFillEditPhotoViewController::doneButton() const
{
    // The done button has no tag and is found by its object name.
    return m_adjustControllerView ? m_adjustControllerView->findChild<QToolButton*>(QStringLiteral("done"))
                                  : nullptr;
}

bool DeepFillEditPhotoViewController::isRepairRunning() const
{
    return m_repairSession->isRunning();
}

QSizeF DeepFillEditPhotoViewController::getNewImageSize(QSizeF size) const
{
    return repairengines::getNewImageSize(size, m_repairSession->currentMaxResolution(),
                                          m_repairSession->currentAlgorithmType());
}

void DeepFillEditPhotoViewController::connectRepairSession()
{
    RepairSession* session = m_repairSession;
    // Undo and redo are disabled as soon as a run starts. The overlay is built once and covers the
    // whole controller.
    connect(session, &RepairSession::runStarted, this, [this] {
        updateHistoryActionsEnabled();
        if (!m_activityIndicatorView) {
            m_activityIndicatorView = new ActivityIndicatorView(this);
            m_activityIndicatorView->setAccessibleName(platform::localizedString("repairing"));
            connect(m_activityIndicatorView, &ActivityIndicatorView::cancelRequested, this,
                    &DeepFillEditPhotoViewController::cancelRepair);
        }
        m_activityIndicatorView->setGeometry(rect());
        m_activityIndicatorView->startAnimating();
    });
    connect(session, &RepairSession::engineStarted, this, [this] {
        if (m_progressView)
            m_progressView->deleteLater();
        // The ring's parent is the overlay when it exists, otherwise the controller. It is centred
        // in whichever parent it got, at 100×100.
        m_progressView = new CircularProgressView(m_activityIndicatorView ? static_cast<QWidget*>(m_activityIndicatorView)
                                                                          : this);
        m_progressView->setAccessibleName(platform::localizedString("repairing"));
        QWidget* overlay = m_progressView->parentWidget();
        m_progressView->setGeometry(overlay->width() / 2 - 50, overlay->height() / 2 - 50, 100, 100);
        m_progressView->setProgress(0);
        m_progressView->show();
    });
    connect(session, &RepairSession::progressChanged, this, [this](double shown) {
        if (m_progressView)
            m_progressView->setProgress(shown);
    });
    connect(session, &RepairSession::resultReady, this, &DeepFillEditPhotoViewController::showRepairResult);
    connect(session, &RepairSession::runFailed, this, [this](const QString& message) {
        alerts()->present({platform::localizedString("error"),
                           message,
                           {{platform::localizedString("confirm"), platform::AlertAction::Style::Cancel, {}}}});
        endRunWithoutResult();
    });
    // A bridge is rebuilt only if smart-mark mode is still on and none exists, so a cancel never
    // creates a second one.
    connect(session, &RepairSession::runCancelled, this, [this] {
        // GO dropped the smart-mark bridge; the tool that is still selected needs it back.
        if (m_drawView && m_drawView->canvas().smartMarkModeOn && !b2opcv) {
            b2opcv = std::make_unique<Bridge2OpenCV>();
            b2opcv->setDelegate(this);
        }
        endRunWithoutResult();
    });
}

void DeepFillEditPhotoViewController::cancelRepair()
{
    m_repairSession->cancel();
}

void DeepFillEditPhotoViewController::goBarItemAction()
{
    // One run at a time, whatever asked for it.
    if (isRepairRunning() || m_quickRepair->isRunning())
        return;
    const QImage shown = displayedImage();
    if (shown.isNull())
        return;
    // The marks are rasterised at the displayed image's size, so the mask lines up pixel for pixel
    // with the photo sent.
    const QImage mask = m_drawView->getImageWithSize(shown.width(), shown.height());
    const QRectF texture = m_drawView->canvas().cropRect;
    // Every mark stepped back leaves nothing visible to repair: nothing runs, nothing changes,
    // and the smart-mark bridge stays for the next stroke.
    if (!m_repairSession->go(shown, mask, texture))
        return;
    // These steps run only after the session accepted the request. sourceImage keeps the photo
    // before the repair for the history step that doneButtonAction records, and the marks and tool
    // are kept for discardRepairResults.
    b2opcv.reset();
    sourceImage = shown;
    m_marksOfRequest = m_drawView->canvas().touchDrawViewMaskObjects;
    m_toolOfRequest = m_drawView->canvas().tool();
}

void DeepFillEditPhotoViewController::finishRun()
{
    if (m_progressView) {
        m_progressView->deleteLater();
        m_progressView = nullptr;
    }
    if (m_activityIndicatorView) {
        m_activityIndicatorView->stopAnimating();
        m_activityIndicatorView->deleteLater();
        m_activityIndicatorView = nullptr;
        setFocus();  // the overlay had the keys
    }
}

void DeepFillEditPhotoViewController::endRunWithoutResult()
{
    finishRun();
    updateHistoryActionsEnabled();
    emit repairRunFinished(false);
}

void DeepFillEditPhotoViewController::showRepairResult(const QImage& composed)
{
    // The photo now differs from what was saved. The cached scaled size is cleared so it is worked
    // out again for the new image.
    imageEdited = true;
    imageSaved = false;
    scaledSize = QSizeF();
    setDisplayedImage(composed);
    // The draw view works against the result from now on, and its marks are cleared.
    m_drawView->setSourceImage(composed);
    m_drawView->clean();
    finishRun();
    arrangeAdjustControllerView();
    updateHistoryActionsEnabled();
    emit repairRunFinished(true);
}

void DeepFillEditPhotoViewController::arrangeAdjustControllerView()
{
    // The first result builds the bar, 100 high and 150 above the bottom. Both arrow buttons start
    // at the same x, and "previous" starts hidden. Example: at a width of 800 the arrows sit at x
    // 175, done at 575 and the counter at 355.
    if (!m_adjustControllerView) {
        auto* bar = new QWidget(this);
        viewtags::setTag(bar, kResultBarTag);
        bar->setGeometry(0, height() - 150, width(), 100);
        const int x = width() / 4 - kResultButtonSide / 2;
        QToolButton* previous = makeResultButton(bar, QStringLiteral("adjustLeft_icon"), true, kPreviousResultButtonTag);
        previous->move(x, 20);
        previous->setToolTip(platform::localizedString("previousResult"));
        previous->setAccessibleName(platform::localizedString("previousResult"));
        previous->hide();
        QToolButton* another = makeResultButton(bar, QStringLiteral("adjust_icon"), true, kTryAnotherButtonTag);
        another->move(x, 20);
        another->setToolTip(platform::localizedString("tryAnotherHint"));
        another->setAccessibleName(platform::localizedString("tryAnother"));
        QToolButton* done = makeResultButton(bar, QStringLiteral("done_icon"), false, 0);
        done->setObjectName(QStringLiteral("done"));
        done->move(3 * width() / 4 - kResultButtonSide / 2, 20);
        done->setToolTip(platform::localizedString("keepResultHint"));
        done->setAccessibleName(platform::localizedString("done"));
        connect(previous, &QToolButton::clicked, this, &DeepFillEditPhotoViewController::adjustLeftButtonAction);
        connect(another, &QToolButton::clicked, this, &DeepFillEditPhotoViewController::adjustButtonAction);
        connect(done, &QToolButton::clicked, this, &DeepFillEditPhotoViewController::doneButtonAction);
        auto* counter = new QLabel(bar);
        counter->setObjectName(QStringLiteral("resultCounter"));
        counter->setAlignment(Qt::AlignCenter);
        counter->setGeometry(width() / 2 - 45, 32, 90, 26);
        counter->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 77); border-radius: 13px; }"));
        m_adjustControllerView = bar;
        bar->show();
        if (m_adjustBtnBalloon)
            m_adjustBtnBalloon->deleteLater();
        m_adjustBtnBalloon = new BalloonTipView(this);
    } else {
        // When a second result arrives, the still-hidden "previous" button is revealed and the two
        // arrows slide apart from their shared spot.
        if (previousResultButton()->isHidden()) {
            startSlideApart();
            previousResultButton()->show();
        }
        tintResultButton(previousResultButton(), Qt::white);
        // "Try another" turns grey once the list holds kMaximumAlternatives results.
        if (m_repairSession->saveCurEditedImages().size() == size_t(kMaximumAlternatives))
            tintResultButton(tryAnotherButton(), kEndOfListGrey);
        m_adjustControllerView->show();
        m_adjustControllerView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    showResultCounter();
    m_adjustControllerView->raise();
    // The screen's bars hide to make room for the result bar, and the move tool is chosen with no
    // toolbar item.
    setBarsHidden(true);
    moveBarItemAction(nullptr);
    if (m_repairSession->saveCurEditedImages().size() <= size_t(kMaximumAlternatives - 1) && m_adjustBtnBalloon)
        m_adjustBtnBalloon->showPointingAt(tryAnotherButton(), platform::localizedString("TryOtherAlgorithm"), 1000);
}

void DeepFillEditPhotoViewController::startSlideApart()
{
    // Old timeout handlers are removed before a new one is connected, so repeated starts do not
    // stack moves.
    m_slideTicks = 0;
    m_slideStartX = previousResultButton()->x();
    m_slideTimer.disconnect();
    m_slideTimer.setInterval(10);
    connect(&m_slideTimer, &QTimer::timeout, this, [this] {
        QToolButton* left = previousResultButton();
        QToolButton* right = tryAnotherButton();
        if (!left || !right) {
            m_slideTimer.stop();
            return;
        }
        ++m_slideTicks;
        // Each 10 ms tick adds 0.3 px on each side. The timer stops once both buttons are 30 px
        // from the start, after about 100 ticks, or one second. It also stops if either button is
        // gone.
        const double offset = 0.3 * m_slideTicks;
        left->move(qRound(m_slideStartX - offset), left->y());
        right->move(qRound(m_slideStartX + offset), right->y());
        if (left->x() <= m_slideStartX - 30 && right->x() >= m_slideStartX + 30)
            m_slideTimer.stop();
    });
    m_slideTimer.start();
}

void DeepFillEditPhotoViewController::adjustButtonAction()
{
    if (isRepairRunning())
        return;
    if (m_adjustBtnBalloon)
        m_adjustBtnBalloon->hideWithoutAnimation();
    // Tints change only after a real move. "Try another" turns grey at the last slot of a full
    // list, for example index n−1 when n equals the maximum.
    if (m_repairSession->tryAnother() != RepairSession::Step::Moved)
        return;
    const qint64 n = qint64(m_repairSession->saveCurEditedImages().size());
    const qint64 i = m_repairSession->curEditedImageIndex();
    tintResultButton(tryAnotherButton(), n == kMaximumAlternatives && i == n - 1 ? kEndOfListGrey : QColor(Qt::white));
    tintResultButton(previousResultButton(), Qt::white);
    recompositeImageWithCuttedImage(std::uint64_t(i));
    showResultCounter();
}

void DeepFillEditPhotoViewController::adjustLeftButtonAction()
{
    if (isRepairRunning())
        return;
    if (m_repairSession->previous() != RepairSession::Step::Moved)
        return;
    const qint64 i = m_repairSession->curEditedImageIndex();
    // "Previous" turns grey at index 0, and "try another" is white again because there is now
    // somewhere ahead to go.
    tintResultButton(previousResultButton(), i == 0 ? kEndOfListGrey : QColor(Qt::white));
    tintResultButton(tryAnotherButton(), Qt::white);
    recompositeImageWithCuttedImage(std::uint64_t(i));
    showResultCounter();
}

void DeepFillEditPhotoViewController::showResultCounter()
{
    auto* counter = m_adjustControllerView ? m_adjustControllerView->findChild<QLabel*>(QStringLiteral("resultCounter"))
                                           : nullptr;
    if (!counter)
        return;
    // Shows the 1-based position out of the maximum number of alternatives, or 0 when there are no
    // results. Example: index 1 shows 2.
    const bool any = !m_repairSession->saveCurEditedImages().empty();
    counter->setText(platform::localizedString("ResultCounter")
                         .arg(any ? m_repairSession->curEditedImageIndex() + 1 : 0)
                         .arg(kMaximumAlternatives));
    counter->setAccessibleName(counter->text());
}

void DeepFillEditPhotoViewController::closeResultBar()
{
    if (m_adjustBtnBalloon) {
        m_adjustBtnBalloon->deleteLater();
        m_adjustBtnBalloon = nullptr;
    }
    // The slide is stopped before the buttons are deleted.
    m_slideTimer.stop();
    if (m_adjustControllerView) {
        m_adjustControllerView->hide();
        m_adjustControllerView->deleteLater();
        m_adjustControllerView = nullptr;
    }
}

void DeepFillEditPhotoViewController::discardRepairResults()
{
    if (isRepairRunning() || !m_adjustControllerView)
        return;
    closeResultBar();
    // The session hands back the photo as it was before GO. That photo becomes both the displayed
    // image and the draw view's source.
    const QImage photo = m_repairSession->discard();
    sourceImage = QImage();
    setDisplayedImage(photo);
    m_drawView->setSourceImage(photo);
    // The marks are moved back and then cleared explicitly, so no moved-from contents are left for
    // the next request.
    m_drawView->canvas().touchDrawViewMaskObjects = std::move(m_marksOfRequest);
    m_drawView->canvas().curSelectMaskIndex = m_drawView->canvas().touchDrawViewMaskObjects.size() - 1;
    m_marksOfRequest.clear();
    setBarsHidden(false);
    updateHistoryActionsEnabled();
    // The tool in use at GO is selected again, if its action still exists.
    if (QAction* tool = toolAction(m_toolOfRequest))
        selectTool(tool);
    m_drawView->update();
}

void DeepFillEditPhotoViewController::doneButtonAction()
{
    if (isRepairRunning())
        return;
    closeResultBar();
    m_marksOfRequest.clear();
    updateHistoryActionsEnabled();
    setBarsHidden(false);
    moveBarItemAction(itemAt(currentToolbarItems(), 3));
    setUndoLeftEnabled();

    // The history step runs from sourceImage, the photo before GO, to the result shown now. It is
    // recorded in the background. sourceImage is cleared only after it has been read.
    const QImage before = sourceImage;
    const QImage after = displayedImage();
    undoImagesQueue()->recordStepInBackground(before, after);
    sourceImage = QImage();
    m_repairSession->done();
    // The canvas repairs against what is shown from now on.
    m_drawView->setSourceImage(after);
}

void DeepFillEditPhotoViewController::updateHistoryActionsEnabled()
{
    // Undo and redo wait while a run, an open result bar or a quick repair is in progress. Redo
    // also depends on the name of the redo button's image.
    const bool busy = isRepairRunning() || m_adjustControllerView || (m_quickRepair && m_quickRepair->isRunning());
    m_undoAction->setEnabled(!busy);
    m_redoAction->setEnabled(!busy && redoButtonImage() == QLatin1String("undo_right_white"));
    updateToolActionsEnabled();
}
