// Repair requests: GO, one engine run with its busy overlay and progress, showing a result, and
// the result bar that steps through the alternatives and accepts one.

#include "editor/DeepFillEditPhotoViewController.h"

#include "editor/RepairComposition.h"
#include "editor/RepairRegion.h"
#include "editor/RepairViews.h"
#include "platform/Artwork.h"
#include "engines/RepairEngines.h"
#include "engines/patchmatch/PatchMatchRepair.h"
#include "painting/ViewTags.h"
#include "platform/AlertPresenter.h"
#include "platform/Dispatch.h"
#include "platform/Localization.h"
#include "platform/Logging.h"

#include <QToolButton>

using namespace repairengines;

namespace {

// Side of each result button in pixels. tintResultButton uses half of it as the border radius,
// which turns the 50 by 50 button into a circle.
constexpr int kResultButtonSide = 50;
// Tint for a step button when no alternative lies further in its direction, so pressing it would
// change nothing.
const QColor kEndOfListGrey(140, 140, 140);

// Restyles a result button with a dark translucent fill, a 2 px border in the tint and a radius of
// 25, and keeps the tint in the "tint" property. A null button is ignored, since the button
// lookups below return null once the bar is gone.
void tintResultButton(QToolButton* button, const QColor& tint)
{
    if (!button)
        return;
    button->setProperty("tint", tint);
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 77); border: 2px solid %1;"
                                         " border-radius: %2px; }")
                              .arg(tint.name())
                              .arg(kResultButtonSide / 2));
    // The artwork name comes from the property set by makeResultButton. Only buttons made with
    // tinted true get their icon recoloured, so the done button keeps its own colours.
    const QString image = button->property("imageName").toString();
    if (button->property("tinted").toBool()) {
        // The image drawn in the tint: white when there is somewhere to go, grey at the end.
        QPixmap pixmap = artwork::image(image).pixmap(96, 96);
        QPainter painter(&pixmap);
        // SourceIn keeps each pixel's alpha and replaces its colour, so the icon's shape survives
        // in the flat tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
        painter.end();
        button->setIcon(QIcon(pixmap));
    }
}

// Creates a result button on the bar and records its image name and whether it is tinted, for
// later calls of tintResultButton. A tag of 0 sets no tag; the done button is found by object name
// instead.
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

// Found by tag inside the result bar. It is null while no bar exists, so callers that can run
// after doneButtonAction must check it.
QToolButton* DeepFillEditPhotoViewController::previousResultButton() const
{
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
    // The done button carries no tag, so it is looked up by the object name given in
    // arrangeAdjustControllerView.
    return m_adjustControllerView ? m_adjustControllerView->findChild<QToolButton*>(QStringLiteral("done"))
                                  : nullptr;
}

void DeepFillEditPhotoViewController::goBarItemAction()
{
    // One run at a time, whatever asked for it.
    if (m_repairRunning || m_quickRepair->isRunning())
        return;
    b2opcv.reset();
    const QImage shown = displayedImage();
    if (shown.isNull())
        return;
    // The mask is rendered at the shown image's size, so the two crops taken from the same
    // rectangle line up.
    const QImage mask = m_drawView->getImageWithSize(shown.width(), shown.height());
    const QRectF texture = m_drawView->canvas().cropRect;
    // Every mark stepped back leaves nothing visible to repair: nothing runs, nothing changes.
    if (texture.isEmpty() || !texture.isValid() || mask.isNull())
        return;
    // Every later alternative is computed from these three inputs. Clearing the list and the index
    // starts a fresh set of alternatives for this GO.
    sourceImage = shown;
    maskImage = mask;
    textureRectInOriginalImg = texture;
    saveCurEditedImages.clear();
    curEditedImageIndex = 0;
    // The first attempt uses the first installed engine at scale factor 2, the same factor the
    // result bar starts with.
    currentAlgorithmType = firstInstalledEngine();
    magicPerformProcessWithScaleFactor(2, currentAlgorithmType);
}

// Starts one engine run on crops of sourceImage and maskImage around textureRectInOriginalImg. If
// either crop is null, nothing starts and neither the flag nor the overlay is touched. Otherwise
// the run ends in showRepairResult or in endRunWithoutResult, and both call finishRun, which
// clears m_repairRunning.
void DeepFillEditPhotoViewController::magicPerformProcessWithScaleFactor(double scaleFactor, std::uint64_t type)
{
    if (m_repairRunning)
        return;
    curCroppedSourceImg = getCroppedImage(sourceImage, textureRectInOriginalImg, scaleFactor);
    curCroppedMaskImg = getCroppedImage(maskImage, textureRectInOriginalImg, scaleFactor);
    if (curCroppedSourceImg.isNull() || curCroppedMaskImg.isNull())
        return;
    // Raised before any work, so GO, the result buttons and this method ignore new requests.
    // updateHistoryActionsEnabled then turns undo and redo off.
    m_repairRunning = true;
    updateHistoryActionsEnabled();

    // The overlay is made on demand because finishRun deletes it after every run. It covers the
    // whole controller and takes keyboard focus while it animates.
    if (!m_activityIndicatorView)
        m_activityIndicatorView = new ActivityIndicatorView(this);
    m_activityIndicatorView->setGeometry(rect());
    m_activityIndicatorView->startAnimating();

    // PatchMatch needs no model. A learned engine uses a model that is already held, or else loads
    // one first. Every run clears both model fields, so after a learned run its model has to be
    // loaded again.
    switch (type) {
    case RepairPhotoAlgorithmTypePatchMatch:
        beginModelInferenceWithImage(curCroppedSourceImg, curCroppedMaskImg, type);
        break;
    case RepairPhotoAlgorithmTypeAOTGAN:
        if (aotganModel)
            beginModelInferenceWithImage(curCroppedSourceImg, curCroppedMaskImg, type);
        else
            loadModelAndBegin(type);
        break;
    case RepairPhotoAlgorithmTypeDeepFill:
        if (deepFillV2Model)
            beginModelInferenceWithImage(curCroppedSourceImg, curCroppedMaskImg, type);
        else
            loadModelAndBegin(type);
        break;
    default:
        // No engine of this number: the overlay stays, as nothing can hand a result back. Only a
        // programming error gets here; leave the screen usable all the same.
        endRunWithoutResult();
        break;
    }
}

// Loads a learned engine's model asynchronously and starts inference once it is ready.
// modelDescription(type) is dereferenced without a check, so only the two learned types may be
// passed. The callback posts back to the main thread and is dropped if the controller has been
// destroyed; self is used only behind that check.
void DeepFillEditPhotoViewController::loadModelAndBegin(std::uint64_t type)
{
    const LearnedRepairModel::Description& description = *modelDescription(type);
    const QString path = LearnedRepairModel::URLOfModelInThisBundle(description);
    const QPointer<QObject> guard(this);
    auto* self = this;
    LearnedRepairModel::loadContentsOfURL(
        description, path, modelConfiguration(type),
        [self, guard, type, path](std::shared_ptr<LearnedRepairModel> model, const QString& error) {
            platform::dispatchMainIfAlive(guard, [self, type, path, model, error] {
                if (model) {
                    (type == RepairPhotoAlgorithmTypeDeepFill ? self->deepFillV2Model : self->aotganModel) = model;
                    // The crop fields still hold what magicPerformProcessWithScaleFactor cut,
                    // because they are released only inside beginModelInferenceWithImage.
                    self->beginModelInferenceWithImage(self->curCroppedSourceImg, self->curCroppedMaskImg, type);
                    return;
                }
                // When the loader gives no message, the alert names the model path instead.
                const QString message =
                    error.isEmpty() ? QStringLiteral("Error loading model: %1").arg(path) : error;
                qCWarning(lcEngines).noquote() << message;
                self->alerts()->present({platform::localizedString("error"),
                                         message,
                                         {{platform::localizedString("confirm"),
                                           platform::AlertAction::Style::Cancel,
                                           {}}}});
                // A failed load still has to take down the overlay and clear the running flag, or
                // every later request would be ignored.
                self->endRunWithoutResult();
            });
        });
}

// Teardown shared by success and failure: the progress display, the overlay and the running flag.
// It leaves undo and redo alone; both callers refresh them afterwards.
void DeepFillEditPhotoViewController::finishRun()
{
    stopProgressDisplay();
    if (m_activityIndicatorView) {
        m_activityIndicatorView->stopAnimating();
        m_activityIndicatorView->deleteLater();
        m_activityIndicatorView = nullptr;
        setFocus();  // the overlay had the keys
    }
    m_repairRunning = false;
}

void DeepFillEditPhotoViewController::endRunWithoutResult()
{
    finishRun();
    updateHistoryActionsEnabled();
    // Listeners learn that this run produced nothing to show.
    emit repairRunFinished(false);
}

void DeepFillEditPhotoViewController::beginModelInferenceWithImage(const QImage& sourceCropArgument,
                                                                   const QImage& maskCropArgument, std::uint64_t type)
{
    // The arguments may be the crop fields themselves, which are released below.
    const QImage sourceCrop = sourceCropArgument;
    const QImage maskCrop = maskCropArgument;
    const bool network = type == RepairPhotoAlgorithmTypeDeepFill || type == RepairPhotoAlgorithmTypeAOTGAN;
    // For the learned engines, progress holds an estimate from getProgressOnProcessImage that
    // progressChanged adds on every tick. PatchMatch starts at 0 and writes its own progress into
    // m_engineProgress, which is reset here for the new run.
    progress = network ? getProgressOnProcessImage(sourceCrop.size(), currentMaxResolution, type) : 0;
    m_engineProgress->store(0.0);

    // A view left over from an earlier run is released. The new one is parented to the overlay
    // when there is one, so it draws above the dimming and is deleted with it; it is centred as a
    // 100 by 100 square.
    if (m_progressView)
        m_progressView->deleteLater();
    m_progressView = new CircularProgressView(m_activityIndicatorView ? static_cast<QWidget*>(m_activityIndicatorView)
                                                                      : this);
    QWidget* overlay = m_progressView->parentWidget();
    m_progressView->setGeometry(overlay->width() / 2 - 50, overlay->height() / 2 - 50, 100, 100);
    m_progressView->setProgress(0);
    m_progressView->show();

    // disconnect() drops every connection of the timer, so only the handler chosen below runs on
    // each 100 ms tick.
    m_progressTimer.disconnect();
    m_progressTimer.setInterval(100);
    // Types below 2 get the timed estimate in progressChanged, and all other types follow the
    // engine-written value in changeProgress. For example, a step of 0.01 fills the ring in 100
    // ticks, about 10 seconds.
    if (currentAlgorithmType < 2)
        connect(&m_progressTimer, &QTimer::timeout, this, &DeepFillEditPhotoViewController::progressChanged);
    else
        connect(&m_progressTimer, &QTimer::timeout, this, &DeepFillEditPhotoViewController::changeProgress);
    m_progressTimer.start();

    // The background run owns copies of what it reads; the models are handed over and released
    // right after their prediction.
    std::shared_ptr<LearnedRepairModel> model;
    // The model is chosen by currentAlgorithmType, not by the type argument, and is moved into the
    // worker. Both model fields and both crop fields are then cleared, so the controller holds
    // none of them during prediction.
    if (currentAlgorithmType == RepairPhotoAlgorithmTypeDeepFill)
        model = std::move(deepFillV2Model);
    else if (currentAlgorithmType == RepairPhotoAlgorithmTypeAOTGAN)
        model = std::move(aotganModel);
    deepFillV2Model.reset();
    aotganModel.reset();
    curCroppedSourceImg = QImage();
    curCroppedMaskImg = QImage();

    // Everything the worker needs is copied into the lambda, so it never reads controller fields
    // the main thread changes meanwhile, such as originalPointInCroppedImg, which showRepairResult
    // clears.
    const std::uint64_t engine = currentAlgorithmType;
    const std::uint64_t maxResolution = currentMaxResolution;
    const QImage base = sourceImage;
    const QPointF originInCrop = originalPointInCroppedImg;
    const QRectF texture = textureRectInOriginalImg;
    auto engineProgress = m_engineProgress;
    const QPointer<QObject> guard(this);
    auto* self = this;
    // Runs on a background queue. With no model, or with an engine number that none of the
    // branches match, repaired stays null.
    platform::dispatchGlobal([=]() mutable {
        QImage repaired;
        if (engine == RepairPhotoAlgorithmTypePatchMatch)
            repaired = patchmatchrepair::performPatchmatchAlgorithm(sourceCrop, maskCrop, engineProgress.get());
        else if (model && engine == RepairPhotoAlgorithmTypeDeepFill)
            repaired = performInferenceWithSourceImage(*model, sourceCrop, maskCrop, maxResolution);
        else if (model && engine == RepairPhotoAlgorithmTypeAOTGAN)
            repaired = performAotGanInferenceWithSourceImage(*model, sourceCrop, maskCrop);
        // The model is released on the worker as soon as prediction is done, before composition
        // and encoding.
        model.reset();
        QImage patch;
        const QImage composed = composeRepairedPatch(base, repaired, maskCrop, originInCrop, texture, &patch,
                                                     engine == RepairPhotoAlgorithmTypePatchMatch
                                                         ? repaircomposition::Sharpening::None
                                                         : repaircomposition::Sharpening::Filled);
        // An empty encoding tells showRepairResult not to add this attempt to the alternatives.
        const QByteArray encoded = patch.isNull() || repaired.isNull() ? QByteArray() : repairregion::encodePatch(patch);
        // The result is posted back only while the controller is alive, and self is touched only
        // after that check.
        platform::dispatchMainIfAlive(guard, [self, composed, encoded] { self->showRepairResult(composed, encoded); });
    });
}

// Timer handler for the estimated display. It adds the fixed step on each tick and stops once the
// ring is full; setProgress clamps to 1, so a sum that overshoots shows 100%. If the view has been
// removed, the timer stops itself.
void DeepFillEditPhotoViewController::progressChanged()
{
    if (!m_progressView) {
        m_progressTimer.stop();
        return;
    }
    m_progressView->setProgress(m_progressView->progress() + progress);
    if (m_progressView->progress() >= 1.0)
        m_progressTimer.stop();
}

// Timer handler for engine progress. It copies the shared value, which the engine writes on its
// own thread, into progress and the ring, and stops at 1.
void DeepFillEditPhotoViewController::changeProgress()
{
    progress = m_engineProgress->load();
    if (m_progressView)
        m_progressView->setProgress(progress);
    if (progress >= 1.0)
        m_progressTimer.stop();
}

// Clears the display and resets progress, so the next run starts from zero.
void DeepFillEditPhotoViewController::stopProgressDisplay()
{
    m_progressTimer.stop();
    if (m_progressView) {
        m_progressView->deleteLater();
        m_progressView = nullptr;
    }
    progress = 0;
}

// Shows a finished run on the main thread. An empty patch still shows the composed image but adds
// nothing to the list and leaves the index where it was.
void DeepFillEditPhotoViewController::showRepairResult(const QImage& composed, const QByteArray& patch)
{
    // The alternative joins the list here, on the main thread, where the result bar reads it.
    if (!patch.isEmpty()) {
        saveCurEditedImages.push_back(patch);
        // The index points at the newest alternative, which is the one now on screen.
        curEditedImageIndex = qint64(saveCurEditedImages.size()) - 1;
    }
    imageEdited = true;
    imageSaved = false;
    scaledSize = QSizeF();
    setDisplayedImage(composed);
    m_drawView->setSourceImage(composed);
    m_drawView->clean();
    originalPointInCroppedImg = QPointF();
    finishRun();
    arrangeAdjustControllerView();
    updateHistoryActionsEnabled();
    emit repairRunFinished(true);
}

// Shows the result bar. On the first result the bar is built: previous and try-another share an x
// at a quarter of the width, with previous hidden, and done sits at three quarters. With a width
// of 800, x = 200 - 25 = 175 and done is at 600 - 25 = 575. On later results, previous appears and
// the two buttons slide apart.
void DeepFillEditPhotoViewController::arrangeAdjustControllerView()
{
    if (!m_adjustControllerView) {
        auto* bar = new QWidget(this);
        viewtags::setTag(bar, kResultBarTag);
        // Starting factor for the next engine. adjustButtonAction hands it to nextEngine, which
        // may change it, and stores it back here.
        bar->setProperty("scaleFactor", 2);
        bar->setGeometry(0, height() - 150, width(), 100);
        const int x = width() / 4 - kResultButtonSide / 2;
        QToolButton* previous = makeResultButton(bar, QStringLiteral("adjustLeft_icon"), true, kPreviousResultButtonTag);
        previous->move(x, 20);
        previous->setToolTip(tr("Previous result"));
        previous->hide();
        QToolButton* another = makeResultButton(bar, QStringLiteral("adjust_icon"), true, kTryAnotherButtonTag);
        another->move(x, 20);
        another->setToolTip(tr("Try another result (Tab)"));
        QToolButton* done = makeResultButton(bar, QStringLiteral("done_icon"), false, 0);
        done->setObjectName(QStringLiteral("done"));
        done->move(3 * width() / 4 - kResultButtonSide / 2, 20);
        done->setToolTip(tr("Keep this result (Enter)"));
        connect(previous, &QToolButton::clicked, this, &DeepFillEditPhotoViewController::adjustLeftButtonAction);
        connect(another, &QToolButton::clicked, this, &DeepFillEditPhotoViewController::adjustButtonAction);
        connect(done, &QToolButton::clicked, this, &DeepFillEditPhotoViewController::doneButtonAction);
        m_adjustControllerView = bar;
        bar->show();
        // A fresh balloon goes with the new bar, and any earlier balloon is released.
        if (m_adjustBtnBalloon)
            m_adjustBtnBalloon->deleteLater();
        m_adjustBtnBalloon = new BalloonTipView(this);
    } else {
        // Previous stays hidden only until the first result after the bar is built, so revealing
        // it and sliding happen once per bar.
        if (previousResultButton()->isHidden()) {
            startSlideApart();
            previousResultButton()->show();
        }
        // Try-another turns grey once the list holds kMaximumAlternatives, because
        // adjustButtonAction can then neither start a run nor step forward from the last entry.
        tintResultButton(previousResultButton(), Qt::white);
        if (saveCurEditedImages.size() == size_t(kMaximumAlternatives))
            tintResultButton(tryAnotherButton(), kEndOfListGrey);
        m_adjustControllerView->show();
        // After this line the bar takes clicks again, whatever its earlier state.
        m_adjustControllerView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    m_adjustControllerView->raise();
    setBarsHidden(true);
    moveBarItemAction(nullptr);
    // The hint appears after one second, and only while another alternative can still be added.
    if (saveCurEditedImages.size() <= size_t(kMaximumAlternatives - 1) && m_adjustBtnBalloon)
        m_adjustBtnBalloon->showPointingAt(tryAnotherButton(), platform::localizedString("TryOtherAlgorithm"), 1000);
}

// Slides previous to the left and try-another to the right from their shared x, 0.3 px further per
// 10 ms tick. It stops once each is 30 px away, after about 100 ticks, roughly one second.
void DeepFillEditPhotoViewController::startSlideApart()
{
    m_slideTicks = 0;
    m_slideStartX = previousResultButton()->x();
    // Earlier connections are dropped, so repeated calls do not stack handlers.
    m_slideTimer.disconnect();
    m_slideTimer.setInterval(10);
    connect(&m_slideTimer, &QTimer::timeout, this, [this] {
        QToolButton* left = previousResultButton();
        QToolButton* right = tryAnotherButton();
        // Once doneButtonAction has dropped the bar, the lookups return null and the timer stops
        // itself.
        if (!left || !right) {
            m_slideTimer.stop();
            return;
        }
        ++m_slideTicks;
        const double offset = 0.3 * m_slideTicks;
        left->move(qRound(m_slideStartX - offset), left->y());
        right->move(qRound(m_slideStartX + offset), right->y());
        if (left->x() <= m_slideStartX - 30 && right->x() >= m_slideStartX + 30)
            m_slideTimer.stop();
    });
    m_slideTimer.start();
}

// Try another. At the newest entry of a list that is not full, it runs the next engine; otherwise
// it steps one entry forward through the stored alternatives. With two entries and the index on
// the second, a new run may start; with the index on the first, it only moves to the second.
void DeepFillEditPhotoViewController::adjustButtonAction()
{
    if (m_repairRunning)
        return;
    if (m_adjustBtnBalloon)
        m_adjustBtnBalloon->hideWithoutAnimation();
    const qint64 n = qint64(saveCurEditedImages.size());
    const qint64 i = curEditedImageIndex;
    if (n <= kMaximumAlternatives - 1 && i == n - 1) {
        int factor = m_adjustControllerView ? m_adjustControllerView->property("scaleFactor").toInt() : 2;
        // nextEngine may change factor, and the bar keeps the new value, so the following attempt
        // continues from it.
        const std::uint64_t next = nextEngine(currentAlgorithmType, &factor);
        // When nextEngine offers the current engine again and its number is above PatchMatch's,
        // nothing runs.
        if (next == currentAlgorithmType && next > RepairPhotoAlgorithmTypePatchMatch)
            return;
        if (m_adjustControllerView)
            m_adjustControllerView->setProperty("scaleFactor", factor);
        currentAlgorithmType = next;
        magicPerformProcessWithScaleFactor(double(factor), currentAlgorithmType);
        return;
    }
    if (n > 0 && i + 1 <= n - 1) {
        // Stepping from the second-to-last entry of a full list lands on the last one, where
        // try-another can do nothing more, so it turns grey; otherwise it stays white.
        tintResultButton(tryAnotherButton(),
                         n == kMaximumAlternatives && i == n - 2 ? kEndOfListGrey : QColor(Qt::white));
        tintResultButton(previousResultButton(), Qt::white);
        curEditedImageIndex = i + 1;
        recompositeImageWithCuttedImage(std::uint64_t(curEditedImageIndex));
    }
}

// Steps back one entry. Moving from index 1 to 0 reaches the first alternative, so previous turns
// grey.
void DeepFillEditPhotoViewController::adjustLeftButtonAction()
{
    if (m_repairRunning)
        return;
    const qint64 n = qint64(saveCurEditedImages.size());
    const qint64 i = curEditedImageIndex;
    if (n > 0 && i >= 1) {
        tintResultButton(previousResultButton(), i == 1 ? kEndOfListGrey : QColor(Qt::white));
        tintResultButton(tryAnotherButton(), Qt::white);
        curEditedImageIndex = i - 1;
        recompositeImageWithCuttedImage(std::uint64_t(curEditedImageIndex));
    }
}

// Keeps what is shown. It removes the balloon and the result bar, restores the toolbars and the
// resolution limit, and records the edit in the undo history.
void DeepFillEditPhotoViewController::doneButtonAction()
{
    if (m_repairRunning)
        return;
    if (m_adjustBtnBalloon) {
        m_adjustBtnBalloon->deleteLater();
        m_adjustBtnBalloon = nullptr;
    }
    // Stopped first because its handler looks the buttons up in the bar that is removed next.
    m_slideTimer.stop();
    if (m_adjustControllerView) {
        m_adjustControllerView->hide();
        m_adjustControllerView->deleteLater();
        m_adjustControllerView = nullptr;
    }
    // currentMaxResolution goes back to maxResolution for the next GO.
    currentMaxResolution = maxResolution;
    updateHistoryActionsEnabled();
    setBarsHidden(false);
    moveBarItemAction(itemAt(currentToolbarItems(), 3));
    setUndoLeftEnabled();
    saveCurEditedImages.clear();
    curEditedImageIndex = 0;

    const QImage before = sourceImage;
    const QImage after = displayedImage();
    auto history = undoImagesQueue();
    // The history entry is written on a background queue from the lambda's own QImage values, so
    // clearing sourceImage below does not affect it.
    platform::dispatchGlobal([history, before, after] { history->putImageToQueueAndSaveCurrentImageViewImage(before, after); });
    sourceImage = QImage();
    maskImage = QImage();
    // The canvas repairs against what is shown from now on.
    m_drawView->setSourceImage(after);
}

// Undo and redo are off while a run is going, while the result bar exists, or while the quick
// repair runs.
void DeepFillEditPhotoViewController::updateHistoryActionsEnabled()
{
    const bool busy = m_repairRunning || m_adjustControllerView || (m_quickRepair && m_quickRepair->isRunning());
    m_undoAction->setEnabled(!busy);
    m_redoAction->setEnabled(!busy);
    updateToolActionsEnabled();
}
