#include "ui/editor/DeepFillEditPhotoViewController.h"

#include "ui/editor/EditorToolbar.h"
#include "core/editor/RepairComposition.h"
#include "core/editor/RepairSession.h"

#include "core/editor/ReviewRule.h"
#include "ui/editor/ShareSheet.h"
#include "ui/platform/DesktopLinks.h"
#include "ui/painting/ToolPanels.h"
#include "ui/painting/TouchDrawView.h"
#include "ui/painting/ViewTags.h"
#include "ui/platform/DialogAlertPresenter.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"
#include "core/platform/Paths.h"
#include "core/platform/PhotoLibrary.h"
#include "ui/platform/Artwork.h"

#include <QDesktopServices>
#include <QDir>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSignalBlocker>
#include <QToolButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <optional>


PhotoImageView::PhotoImageView(QWidget* parent) : QWidget(parent)
{
    viewtags::setTag(this, viewtags::kImageView);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PhotoImageView::setImage(const QImage& image)
{
    m_image = image;
    m_levels.assign(1, image);
    update();
}

const QImage& PhotoImageView::levelFor(double shownWidth)
{
    size_t level = 0;
    while (level + 1 < 12 && m_levels[level].width() / 2 >= shownWidth) {
        if (level + 1 == m_levels.size())
            m_levels.push_back(m_levels[level].scaled(m_levels[level].size() / 2, Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation));
        ++level;
    }
    return m_levels[level];
}

void PhotoImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // Under the zoom transform, from the smallest level still at least as large as what shows:
    // sharp at every zoom, cheap at the first.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double shownWidth = width() * painter.worldTransform().m11() * devicePixelRatioF();
    painter.drawImage(QRectF(rect()), levelFor(shownWidth));
}

EditorScrollView::EditorScrollView(QWidget* parent) : QGraphicsView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::black);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    // Only a small photo shown at its own pixels is smaller than the view; it stays centred.
    setAlignment(Qt::AlignCenter);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    viewport()->grabGesture(Qt::PinchGesture);
}

void EditorScrollView::setZoomScale(double zoom, QPointF anchor)
{
    zoom = std::clamp(zoom, m_minimumZoom, kMaximumZoom);
    if (zoom == m_zoom)
        return;
    const QPointF scenePoint = mapToScene(anchor.toPoint());
    setTransform(QTransform::fromScale(zoom, zoom));
    m_zoom = zoom;
    // Keep the anchor's scene point under the anchor.
    const QPointF shifted = mapFromScene(scenePoint);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(shifted.x() - anchor.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(shifted.y() - anchor.y()));
    emit zoomChanged(zoom);
}

void EditorScrollView::resetZoom()
{
    setZoomScale(1.0, viewport()->rect().center());
    if (scene())
        centerOn(scene()->sceneRect().center());
}

void EditorScrollView::setPanningEnabled(bool enabled)
{
    m_panning = enabled;
    setDragMode(enabled ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
}

void EditorScrollView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const double steps = event->angleDelta().y() / 120.0;
        setZoomScale(m_zoom * std::pow(1.25, steps), event->position());
        event->accept();
        return;
    }
    if (!m_panning) {
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
    emit scrollEnded();
}

bool EditorScrollView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            setZoomScale(m_zoom * pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint().toPoint()));
            if (pinch->state() == Qt::GestureFinished)
                emit scrollEnded();
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* native = static_cast<QNativeGestureEvent*>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            setZoomScale(m_zoom * (1.0 + native->value()), native->position());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void EditorScrollView::mousePressEvent(QMouseEvent* event)
{
    m_pressPosition = event->position().toPoint();
    QGraphicsView::mousePressEvent(event);
}

void EditorScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() <= 4)
        emit tapped();
    else
        emit scrollEnded();
}

DeepFillEditPhotoViewController::DeepFillEditPhotoViewController(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);

    m_closeAction = new QAction(artwork::image(QStringLiteral("close_white.png")), platform::localizedString("closeEditor"), this);
    m_closeAction->setShortcut(QKeySequence::Close);
    m_saveAction = new QAction(artwork::image(QStringLiteral("check.png")), platform::localizedString("saveToLibrary"), this);
    m_saveAction->setShortcut(QKeySequence::Save);
    m_shareAction = new QAction(artwork::image(QStringLiteral("share.png")), platform::localizedString("share"), this);
    m_redoAction = new QAction(artwork::image(QStringLiteral("undo_right_gray.png")), platform::localizedString("redo"), this);
    // Ctrl+Y as well: the standard redo keys of some desktops are Ctrl+Shift+Z only.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
    m_redoAction->setShortcuts(redoKeys);
    m_redoAction->setEnabled(false);  // nothing to redo yet
    m_undoAction = new QAction(artwork::image(QStringLiteral("undo_left_gray.png")), platform::localizedString("undo"), this);
    m_undoAction->setShortcut(QKeySequence::Undo);
    connect(m_closeAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::backBarItemAction);
    connect(m_saveAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::checkBarItemAction);
    connect(m_shareAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::shareBarItemAction);
    connect(m_redoAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::undo_right_Btn_BarItemAction);
    connect(m_undoAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::undo_left_Btn_BarItemAction);
    for (QAction* action : {m_closeAction, m_saveAction, m_shareAction, m_redoAction, m_undoAction})
        addAction(action);
    setFocusPolicy(Qt::StrongFocus);  // Space compares while held
    m_repairSession = new RepairSession(this);
    connectRepairSession();
}

DeepFillEditPhotoViewController::~DeepFillEditPhotoViewController()
{
    if (m_undoImagesQueue) {
        // No call may reach this screen once it is gone.
        m_undoImagesQueue->setDelegate(nullptr);
        m_undoImagesQueue->waitForWrites();
    }
    // A run under way stops; nothing of it reaches this screen any more.
    m_repairSession->disconnect(this);
    m_repairSession->cancel();
}

void DeepFillEditPhotoViewController::viewDidLoad()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_repairSession->setMaxResolution(maxResolution);
    imageSaved = false;
    imageEdited = false;
    scaledSize = QSizeF();

    m_scrollView = new EditorScrollView(this);
    m_scrollView->setAccessibleName(platform::localizedString("photo"));
    m_scrollView->viewport()->setAccessibleName(platform::localizedString("photo"));
    m_scrollView->setGeometry(rect());
    auto* scene = new QGraphicsScene(m_scrollView);
    scene->setBackgroundBrush(Qt::black);
    m_scrollView->setScene(scene);
    connect(m_scrollView, &EditorScrollView::zoomChanged, this, [this] { scrollViewDidZoomOrEndDragging(); });
    connect(m_scrollView, &EditorScrollView::scrollEnded, this, [this] { scrollViewDidZoomOrEndDragging(); });
    connect(m_scrollView, &EditorScrollView::tapped, this, &DeepFillEditPhotoViewController::tapGestureRecognizerAction);

    m_containerView = new DeepFillSuperOverView;
    m_containerView->resize(width() + 150, height());
    m_proxy = scene->addWidget(m_containerView);

    m_undoImagesQueue = std::make_shared<DeepFillUndoImagesQueue>();
    m_undoImagesQueue->setDelegate(this);

    arrangeImageViewAndDrawView();

    if (isInitUndoQueueFromDisk) {
        m_undoImagesQueue->initInfoFromDiskWithInitImage(sourceImage);
        if (!m_undoImagesQueue->isToTheHead())
            setUndoLeftEnabled();
    }

    m_contrastPhotoButton = new QToolButton(this);
    m_contrastPhotoButton->setAutoRaise(true);
    m_contrastPhotoButton->setIconSize(QSize(26, 26));
    m_contrastPhotoButton->setToolTip(platform::localizedString("compareHint"));
    m_contrastPhotoButton->setAccessibleName(platform::localizedString("compare"));
    // A dark disc with a light ring: the white mark stays visible over black margins and over a
    // bright sky alike.
    m_contrastPhotoButton->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(20, 20, 20, 170); border: 1px solid rgba(255, 255, 255, 200);"
        " border-radius: 20px; padding: 4px; }"
        "QToolButton:pressed { background: rgba(0, 160, 200, 200); }"));
    placeContrastButton();
    m_contrastPhotoButton->setIcon(artwork::image(QStringLiteral("contrast_photo.png"), Qt::white));
    connect(m_contrastPhotoButton, &QToolButton::pressed, this,
            &DeepFillEditPhotoViewController::contrast_photoButtonTouchDownAction);
    connect(m_contrastPhotoButton, &QToolButton::released, this,
            &DeepFillEditPhotoViewController::contrast_photoButtonTouchUpsideAction);
    curImageBackup = QImage();

    const auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* s = new QShortcut(keys, this, slot);
        s->setContext(Qt::WidgetWithChildrenShortcut);
    };
    createViewActions();

    m_drawView->setDelegate(this);
    m_quickRepair = new QuickRepair(this, m_undoImagesQueue, this);
    connect(m_quickRepair, &QuickRepair::finished, this, [this] { updateHistoryActionsEnabled(); });

    // The bottom toolbar with its three faces, created once.
    m_toolbar = new EditorToolbar(this);
    createToolActions();
    mainToolbarItems = createMainToolbarItems();
    smartRemoveToolbarItems = createSmartRemoveToolbarItems();
    removeLinesToolbarItems = createRemoveLinesToolbarItems();
    for (const QList<QWidget*>* list : {&smartRemoveToolbarItems, &removeLinesToolbarItems})
        for (QWidget* item : *list)
            if (item) {
                item->setParent(m_toolbar);
                item->hide();
            }
    m_toolbar->setItems(mainToolbarItems);
    updateToolActionsEnabled();
    placeToolbarAndPanels();
    m_toolbar->show();

    // Keys a desktop user reaches for: the tools by letter (the actions' own shortcuts), GO and
    // done with Enter, the results with the arrow keys, Esc to stop a run or drop the results (here,
    // while the back action that otherwise owns Esc waits) or back to the tool groups.
    m_cancelRunShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] {
        if (isRepairRunning())
            cancelRepair();
        else
            discardRepairResults();
    });
    m_cancelRunShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    m_cancelRunShortcut->setEnabled(false);
    const auto enter = [this] {
        if (isRepairRunning())
            return;
        if (m_adjustControllerView)
            doneButtonAction();
        else if (currentToolbarItems() == smartRemoveToolbarItems)
            goBarItemAction();
    };
    shortcut(QKeySequence(Qt::Key_Return), enter);
    shortcut(QKeySequence(Qt::Key_Enter), enter);
    shortcut(QKeySequence(Qt::Key_Right), [this] {
        if (m_adjustControllerView)
            adjustButtonAction();
    });
    shortcut(QKeySequence(Qt::Key_Tab), [this] {
        if (m_adjustControllerView)
            adjustButtonAction();
    });
    shortcut(QKeySequence(Qt::Key_Left), [this] {
        if (m_adjustControllerView)
            adjustLeftButtonAction();
    });
}

void DeepFillEditPhotoViewController::createViewActions()
{
    // The keys of a photo viewer, also on the menus: the bare keys for one hand on the mouse, the
    // Ctrl ones where desktops put them.
    const auto viewAction = [this](const char* key, QList<QKeySequence> keys, auto slot) {
        auto* action = new QAction(platform::localizedString(key), this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    QList<QKeySequence> zoomInKeys = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    zoomInKeys << QKeySequence(Qt::Key_Plus) << QKeySequence(Qt::Key_Equal);
    QList<QKeySequence> zoomOutKeys = QKeySequence::keyBindings(QKeySequence::ZoomOut);
    zoomOutKeys << QKeySequence(Qt::Key_Minus);
    m_zoomInAction = viewAction("menuZoomIn", zoomInKeys, [this] { m_scrollView->zoomIn(); });
    m_zoomOutAction = viewAction("menuZoomOut", zoomOutKeys, [this] { m_scrollView->zoomOut(); });
    m_fitAction = viewAction("menuFit", {QKeySequence(Qt::Key_0), QKeySequence(Qt::CTRL | Qt::Key_0)},
                             [this] { m_scrollView->resetZoom(); });
    m_actualSizeAction = viewAction("menuActualSize", {QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { showActualSize(); });
    m_compareAction = viewAction("menuCompare", {}, [this](bool on) {
        if (on)
            contrast_photoButtonTouchDownAction();
        else
            contrast_photoButtonTouchUpsideAction();
    });
    m_compareAction->setCheckable(true);
    m_clearMarksAction = viewAction("menuClearMarks", {QKeySequence(Qt::Key_Delete)}, [this] { clearAllMaskItem(); });
    m_smallerBrushAction = viewAction("menuSmallerBrush", {QKeySequence(Qt::Key_BracketLeft)}, [this] { stepBrushSize(-1); });
    m_largerBrushAction = viewAction("menuLargerBrush", {QKeySequence(Qt::Key_BracketRight)}, [this] { stepBrushSize(+1); });
}

void DeepFillEditPhotoViewController::stepBrushSize(int direction)
{
    const Tool tool = m_drawView->canvas().tool();
    if (!m_setBrushSizeView || (tool != Tool::Brush && tool != Tool::Eraser) || isRepairRunning())
        return;
    // Thirteen steps from the smallest brush to the largest: a few presses for a big change.
    QSlider* slider = m_setBrushSizeView->slider();
    const int step = std::max(1, (slider->maximum() - slider->minimum()) / 13);
    m_setBrushSizeView->setVisible(true);
    slider->setValue(slider->value() + direction * step);
    m_drawView->update();
}

std::optional<QPointF> DeepFillEditPhotoViewController::photoPointAtViewCentre() const
{
    if (!m_imageView || m_imageView->width() <= 0 || m_imageView->height() <= 0)
        return std::nullopt;
    const QPointF centre = m_scrollView->mapToScene(m_scrollView->viewport()->rect().center());
    const QRectF frame = m_imageView->geometry();
    return QPointF((centre.x() - frame.x()) / frame.width(), (centre.y() - frame.y()) / frame.height());
}

void DeepFillEditPhotoViewController::arrangeImageViewAndDrawView(std::optional<QPointF> focus)
{
    const QSizeF screen(width(), height());
    // Laid out again on every resize: the shown image (a result, an undone step) stays shown, and
    // so does the part of it in view, at the same zoom.
    const QSize imagePixels = m_imageView ? m_imageView->image().size() : sourceImage.size();
    const EditorLayout layout = arrangeImageView(imagePixels, screen, EditorToolbar::kHeight);
    m_containerView->resize(layout.containerSize.toSize());
    if (!m_imageView) {
        m_imageView = new PhotoImageView(m_containerView);
        m_imageView->setImage(sourceImage);
        m_imageView->show();  // the container is already on screen
    }
    m_imageView->setGeometry(layout.imageViewFrame.toRect());

    if (!m_drawView) {
        m_drawView = new TouchDrawView(m_containerView);
        m_drawView->setSourceImage(sourceImage);
        m_drawView->setZoomScaleProvider([this] { return m_scrollView ? m_scrollView->zoomScale() : 1.0; });
        // The canvas lives in the zoomable scene, outside this screen's widget tree: it gets the
        // window and the mapping through the zoom from here.
        m_drawView->setLoupeHost([this] { return window(); },
                                 [this](QPointF inContainer) { return containerToWindow(inContainer); });
        m_drawView->setPreviewCentreProvider([this] {
            const QPointF inContainer =
                m_proxy->mapFromScene(m_scrollView->mapToScene(m_scrollView->viewport()->rect().center()));
            return m_drawView->mapFromParent(inContainer);
        });
        m_drawView->setEnabled(false);  // no tool chosen yet
        m_drawView->canvas().appendBaseEntry();
        m_containerView->setDrawView(m_drawView);
        m_drawView->show();
    }
    m_drawView->setGeometry(m_imageView->geometry());
    m_drawView->raise();

    m_scrollView->scene()->setSceneRect(QRectF(QPointF(0, 0), layout.containerSize));
    m_scrollView->setMinimumZoom(actualSizeZoom());
    const QRectF frame = layout.imageViewFrame;
    if (focus && m_scrollView->zoomScale() > 1.0)
        m_scrollView->centerOn(frame.x() + focus->x() * frame.width(), frame.y() + focus->y() * frame.height());
    else
        m_scrollView->centerOn(m_scrollView->scene()->sceneRect().center());
}

double DeepFillEditPhotoViewController::actualSizeZoom() const
{
    if (!m_imageView || m_imageView->width() <= 0)
        return 1.0;
    return m_imageView->image().width() / (m_imageView->width() * std::max(1.0, devicePixelRatioF()));
}

void DeepFillEditPhotoViewController::showActualSize()
{
    m_scrollView->setZoomScale(actualSizeZoom(), m_scrollView->viewport()->rect().center());
}

QPointF DeepFillEditPhotoViewController::containerToWindow(QPointF inContainer) const
{
    const QPoint inViewport = m_scrollView->mapFromScene(m_proxy->mapToScene(inContainer));
    return QPointF(m_scrollView->viewport()->mapTo(window(), inViewport));
}

void DeepFillEditPhotoViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_loaded)
        return;
    // What is in view is taken before the view takes its new size.
    const std::optional<QPointF> focus = photoPointAtViewCentre();
    m_scrollView->setGeometry(rect());
    arrangeImageViewAndDrawView(focus);
    placeContrastButton();
    placeToolbarAndPanels();
    if (m_activityIndicatorView) {
        m_activityIndicatorView->setGeometry(rect());
        if (m_progressView)
            m_progressView->move(width() / 2 - 50, height() / 2 - 50);
    }
    if (m_adjustControllerView) {
        // The buttons keep their offsets from the quarter points.
        const int shift = width() / 4 - m_adjustControllerView->width() / 4;
        for (QToolButton* button : {previousResultButton(), tryAnotherButton()})
            if (button)
                button->move(button->x() + shift, button->y());
        if (QToolButton* done = doneButton())
            done->move(3 * width() / 4 - done->width() / 2, done->y());
        m_slideStartX += shift;
        m_adjustControllerView->setGeometry(0, height() - 150, width(), 100);
    }
}

void DeepFillEditPhotoViewController::keyPressEvent(QKeyEvent* event)
{
    // Holding Space compares, like holding the compare button.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        contrast_photoButtonTouchDownAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DeepFillEditPhotoViewController::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        contrast_photoButtonTouchUpsideAction();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void DeepFillEditPhotoViewController::placeContrastButton()
{
    if (m_contrastPhotoButton) {
        // At the far end of the reading direction, as the bar's buttons.
        const int x = layoutDirection() == Qt::RightToLeft ? 20 : width() - 60;
        m_contrastPhotoButton->setGeometry(x, 20, 40, 40);
        m_contrastPhotoButton->raise();
    }
}

void DeepFillEditPhotoViewController::scrollViewDidZoomOrEndDragging()
{
    m_drawView->update();
    if (m_assistanceFunctionView)
        m_assistanceFunctionView->setVisible(true);
}

void DeepFillEditPhotoViewController::setBarsHidden(bool hidden)
{
    m_barsHidden = hidden;
    if (m_toolbar)
        m_toolbar->setVisible(!hidden);
    emit barsHiddenChanged(hidden);
}

void DeepFillEditPhotoViewController::tapGestureRecognizerAction()
{
    if (m_barsHidden)
        setBarsHidden(false);
    if (m_setBrushSizeView)
        m_setBrushSizeView->setVisible(false);
    if (m_setRemoveLineWidthView)
        m_setRemoveLineWidthView->setVisible(false);
    if (m_assistanceFunctionView)
        m_assistanceFunctionView->setVisible(true);
}

void DeepFillEditPhotoViewController::setUndoImage(const QString& name)
{
    m_undoImage = name;
    m_undoAction->setIcon(artwork::image(name));
}

void DeepFillEditPhotoViewController::setRedoImage(const QString& name)
{
    m_redoImage = name;
    m_redoAction->setIcon(artwork::image(name));
    updateHistoryActionsEnabled();
}

void DeepFillEditPhotoViewController::recompositeImageWithCuttedImage(std::uint64_t index)
{
    const QImage composed = m_repairSession->recomposite(index);
    if (composed.isNull())
        return;
    setDisplayedImage(composed);
    m_drawView->setSourceImage(composed);
}

void DeepFillEditPhotoViewController::setUndoLeftEnabled()
{
    setUndoImage(QStringLiteral("undo_left_white"));
    // Every caller has just made the newest state (a step, a restore): states undone before it
    // are gone from the history, so there is nothing to redo.
    setRedoImage(QStringLiteral("undo_right_gray"));
}

QImage DeepFillEditPhotoViewController::displayedImage() const
{
    return m_imageView ? m_imageView->image() : QImage();
}

void DeepFillEditPhotoViewController::setDisplayedImage(const QImage& image)
{
    if (m_imageView)
        m_imageView->setImage(image);
}

platform::AlertPresenter* DeepFillEditPhotoViewController::alerts()
{
    if (m_alerts)
        return m_alerts;
    if (!m_defaultAlerts)
        m_defaultAlerts = std::make_unique<platform::DialogAlertPresenter>(window());
    return m_defaultAlerts.get();
}

void DeepFillEditPhotoViewController::undo_left_Btn_BarItemAction()
{
    if (!m_undoImagesQueue->isToTheHead()) {
        setDisplayedImage(m_undoImagesQueue->getPreviousImageFromQueue());
        m_drawView->setSourceImage(displayedImage());
        m_drawView->clean();
    }
    setUndoImage(m_undoImagesQueue->isToTheHead() ? QStringLiteral("undo_left_gray") : QStringLiteral("undo_left_white"));
    setRedoImage(m_undoImagesQueue->isToTheEnd() ? QStringLiteral("undo_right_gray") : QStringLiteral("undo_right_white"));
}

void DeepFillEditPhotoViewController::undo_right_Btn_BarItemAction()
{
    if (!m_undoImagesQueue->isToTheEnd()) {
        setDisplayedImage(m_undoImagesQueue->getNextImageFromQueue());
        m_drawView->setSourceImage(displayedImage());
        m_drawView->clean();
    }
    setRedoImage(m_undoImagesQueue->isToTheEnd() ? QStringLiteral("undo_right_gray") : QStringLiteral("undo_right_white"));
    setUndoImage(QStringLiteral("undo_left_white"));
}

void DeepFillEditPhotoViewController::contrast_photoButtonTouchDownAction()
{
    qCInfo(lcEditor).noquote() << "touch down....\n";
    const QString path = QDir(platform::documentsDirectory()).filePath(platform::kCurrentOriginalImageName);
    if (!platform::isPlainFile(path) || !curImageBackup.isNull())
        return;
    curImageBackup = displayedImage();
    // An undecodable file shows nothing while held; the edit comes back on release.
    setDisplayedImage(platform::imageFromPlainFile(path));
}

void DeepFillEditPhotoViewController::contrast_photoButtonTouchUpsideAction()
{
    qCInfo(lcEditor).noquote() << "touch upinside...\n";
    if (m_compareAction && m_compareAction->isChecked()) {
        const QSignalBlocker quiet(m_compareAction);
        m_compareAction->setChecked(false);
    }
    if (curImageBackup.isNull())
        return;
    setDisplayedImage(curImageBackup);
    curImageBackup = QImage();
}

void DeepFillEditPhotoViewController::checkBarItemAction()
{
    platform::Alert sheet;
    sheet.actionSheet = true;
    sheet.actions = {{platform::localizedString("saveToAlbums"), platform::AlertAction::Style::Default, [this] { saveDisplayedImage(); }},
                     {platform::localizedString("cancel"), platform::AlertAction::Style::Cancel, {}}};
    alerts()->present(sheet);
}

void DeepFillEditPhotoViewController::saveDisplayedImage()
{
    const QImage image = displayedImage();
    const QString opened = openedPhotoPath;
    const QString folder = libraryFolder;
    const QImage shown = openedImageOverWhite;
    const QImage transparency = platform::savesAsPng(opened) ? sourceTransparency : QImage();
    const QPointer<QObject> guard(this);
    auto* self = this;
    QPointer<QWidget> shownIn = window();
    platform::dispatchGlobal([=] {
        const QImage saved = repaircomposition::withTransparency(image, shown, transparency);
        const platform::SaveResult result = platform::saveToPhotoLibrary(saved, opened, folder);
        platform::dispatchMain(QCoreApplication::instance(), [=] {
            if (guard) {
                self->imageDidFinishSaving(result);
                return;
            }
            // The screen was left meanwhile: the confirmation still shows in the window. The
            // review rule does not run: no request could be shown, and running it would use the
            // request up.
            if (result.error.isEmpty() && shownIn)
                showSaveConfirmation(shownIn, result.path);
        });
    });
}

void DeepFillEditPhotoViewController::imageDidFinishSaving(const platform::SaveResult& result)
{
    if (!result.error.isEmpty()) {
        imageSaved = false;
        alerts()->present({platform::localizedString("error"), result.error,
                           {{platform::localizedString("confirm"), platform::AlertAction::Style::Default, {}}}});
        emit saveFinished(false);
        return;
    }
    imageSaved = true;
    showSaveConfirmation(window(), result.path);
    emit saveFinished(true);
    applyReviewRuleNow();
}

QWidget* DeepFillEditPhotoViewController::createSavePhotoSuccessfulInfoView(const QString& text, QWidget* parent,
                                                                           const QString& savedPath)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("saveConfirmation"));
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(QStringLiteral(
        "#saveConfirmation { background: rgba(0, 0, 0, 215); border-radius: 8px; }"
        "QLabel { background: transparent; color: white; font-size: 12px; }"
        "QPushButton { color: rgb(0, 222, 255); background: transparent; border: none; font-size: 12px;"
        " padding: 2px 6px; } QPushButton:hover { text-decoration: underline; }"));
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(12, 6, 8, 6);
    auto* label = new QLabel(text, view);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    layout->addWidget(label);
    if (!savedPath.isEmpty()) {
        auto* show = new QPushButton(platform::localizedString("showInFolder"), view);
        show->setObjectName(QStringLiteral("showInFolder"));
        show->setCursor(Qt::PointingHandCursor);
        connect(show, &QPushButton::clicked, view, [savedPath] { showFileInFolder(savedPath); });
        layout->addWidget(show);
    }
    view->adjustSize();
    // Never wider than the window: a long name is cut in its middle.
    const int room = parent ? parent->width() - 20 : view->width();
    if (view->width() > room) {
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle,
                                                       std::max(40, label->width() - (view->width() - room))));
        view->adjustSize();
    }
    return view;
}

namespace {
std::function<void(const QString&)>& folderOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}
}  // namespace

void DeepFillEditPhotoViewController::setFolderOpener(std::function<void(const QString&)> opener)
{
    folderOpener() = std::move(opener);
}

void DeepFillEditPhotoViewController::showFileInFolder(const QString& path)
{
    if (folderOpener()) {
        folderOpener()(path);
        return;
    }
    platform::openUrlOrSay(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QString DeepFillEditPhotoViewController::savedConfirmationText(const QString& path)
{
    const QFileInfo file(path);
    return platform::localizedString("savedAsInFolder")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

void DeepFillEditPhotoViewController::showSaveConfirmation(QWidget* shownIn, const QString& savedPath)
{
    QWidget* info = createSavePhotoSuccessfulInfoView(savedConfirmationText(savedPath), shownIn, savedPath);
    info->move((shownIn->width() - info->width()) / 2, (shownIn->height() - info->height()) / 2);
    info->show();
    info->raise();
    // Long enough to read the name and reach the button.
    QTimer::singleShot(6000, info, &QObject::deleteLater);
}

void DeepFillEditPhotoViewController::applyReviewRuleNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The rule runs when the request can be shown: a screen being left (hidden, or gone before
    // this runs) would use the request up without showing it.
    QTimer::singleShot(0, this, [this, now] {
        if (!isVisible() || !applyReviewRule(now))
            return;
        emit reviewRequested();
        if (!m_reviewRequester) {
            if (!m_defaultReviewRequester)
                m_defaultReviewRequester = std::make_unique<DialogReviewRequester>();
            m_reviewRequester = m_defaultReviewRequester.get();
        }
        m_reviewRequester->requestReview(window());
    });
}

void DeepFillEditPhotoViewController::shareBarItemAction()
{
    if (!m_shareSheet) {
        m_defaultShareSheet = std::make_unique<DialogShareSheet>();
        m_shareSheet = m_defaultShareSheet.get();
    }
    const QPointer<QObject> guard(this);
    m_shareSheet->present(window(), displayedImage(), [this, guard](bool completed, const QString& error) {
        if (!guard)
            return;
        if (!error.isEmpty()) {
            qCWarning(lcEditor).noquote() << QStringLiteral("share failed,error info:%1").arg(error);
            alerts()->present({platform::localizedString("error"), error,
                               {{platform::localizedString("confirm"), platform::AlertAction::Style::Default, {}}}});
        } else if (completed) {
            qCInfo(lcEditor).noquote() << "share finish!";
            applyReviewRuleNow();
        } else {
            qCInfo(lcEditor).noquote() << "share cancel!";
        }
    });
}

void DeepFillEditPhotoViewController::backBarItemAction()
{
    cancelRepair();  // nothing of a run may arrive once the screen is left
    // The history's list file is what reopens this edit at the next start.
    if (m_undoImagesQueue)
        m_undoImagesQueue->saveQueueInfoToDisk();
    // The panels go only when the screen really goes: Cancel keeps everything as it was.
    const auto leave = [this] {
        removePanels();
        emit leaveRequested();
    };
    if (!imageEdited || imageSaved) {
        leave();
        return;
    }
    alerts()->present({platform::localizedString("alert"), platform::localizedString("alertSavePhotoString"),
                       {{platform::localizedString("save"), platform::AlertAction::Style::Default,
                         [this, leave] {
                             saveDisplayedImage();
                             // Leaving does not wait for the write, which completes on its own.
                             QTimer::singleShot(0, this, leave);
                         }},
                        {platform::localizedString("notSave"), platform::AlertAction::Style::Destructive, leave},
                        {platform::localizedString("cancel"), platform::AlertAction::Style::Cancel,
                         [this] { emit leaveCancelled(); }}}});
}

void DeepFillEditPhotoViewController::historyCouldNotBeWritten()
{
    platform::dispatchMain(this, [this] {
        const QString folder = QDir::toNativeSeparators(DeepFillUndoImagesQueue::documentsDirectory());
        alerts()->present({platform::localizedString("historyNotSavedTitle"),
                           platform::localizedString("historyNotSaved").arg(folder),
                           {{platform::localizedString("confirm"), platform::AlertAction::Style::Default, {}}}});
    });
}

void DeepFillEditPhotoViewController::currentImageHasEdited()
{
    // Sent from the thread that stored the image; the answer belongs on the main thread.
    platform::dispatchMain(this, [this] {
        if (delegate)
            delegate->currentImageHasEditedByVellumo();
    });
}
