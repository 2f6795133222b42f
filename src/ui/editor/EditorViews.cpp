/*
 * Two widgets for the editor's photo area. PhotoImageView paints either the current photo or a
 * held comparison image. It keeps a cache of repeatedly halved copies of that image, so each
 * repaint draws from the smallest copy that still covers the on-screen width. EditorScrollView
 * zooms between a minimum and a maximum scale, and keeps the point under the cursor or pinch
 * centre fixed while doing so. It turns mouse releases into either a tap or the end of a scroll,
 * and turns wheel or gesture input into zoom and pan signals.
 */
#include "ui/editor/EditorViews.h"

#include "ui/painting/ViewTags.h"

#include <QGestureEvent>
#include <QGraphicsScene>
#include <QPainter>
#include <QPinchGesture>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

PhotoImageView::PhotoImageView(QWidget* parent) : QWidget(parent)
{
    // The tag lets other code find this widget by tag lookup instead of holding a pointer to it.
    viewtags::setTag(this, viewtags::kImageView);
    // paintEvent covers the whole rect with the image, so Qt can skip clearing the background.
    // When there is no image, nothing is painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PhotoImageView::setImage(const QImage& image)
{
    m_image = image;
    // The cached levels belong to the old image, so they are rebuilt from the new one.
    resetLevels();
}

void PhotoImageView::holdComparison(const QImage& comparison)
{
    m_comparison = comparison;
    m_comparing = true;
    // The cache switches to the comparison image, since shownImage() now returns it.
    resetLevels();
}

void PhotoImageView::releaseComparison()
{
    if (!m_comparing)
        return;
    m_comparing = false;
    m_comparison = QImage();
    resetLevels();
}

void PhotoImageView::resetLevels()
{
    // Leaves only level 0, the full-size shown image. Smaller levels are added lazily by levelFor.
    m_levels.assign(1, shownImage());
    update();
}

const QImage& PhotoImageView::levelFor(double shownWidth)
{
    size_t level = 0;
    // The loop steps down while the next half would still be at least as wide as what shows, and
    // stops after 12 levels. Example: a 4000-wide image shown at 900 moves to level 1 (2000)
    // because 2000 ≥ 900, then to level 2 (1000) because 1000 ≥ 900, and stops there because 500 <
    // 900.
    while (level + 1 < 12 && m_levels[level].width() / 2 >= shownWidth) {
        // Each missing level is built once by smooth halving of the previous one, and is reused on
        // later repaints.
        if (level + 1 == m_levels.size())
            m_levels.push_back(m_levels[level].scaled(m_levels[level].size() / 2, Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation));
        ++level;
    }
    return m_levels[level];
}

void PhotoImageView::paintEvent(QPaintEvent*)
{
    if (shownImage().isNull())
        return;
    QPainter painter(this);
    // Under the zoom transform, from the smallest level still at least as large as what shows:
    // sharp at every zoom, cheap at the first.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The width in device pixels. Example: a 1000-wide widget at scale 1 with a device pixel ratio
    // of 2 gives 2000.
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
    // With no anchor, setZoomScale does its own anchoring through the scroll bars.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    // Only a small photo shown at its own pixels is smaller than the view; it stays centred.
    setAlignment(Qt::AlignCenter);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // Pinch arrives as QEvent::Gesture in viewportEvent only because the viewport grabs it.
    viewport()->grabGesture(Qt::PinchGesture);
}

void EditorScrollView::setZoomScale(double zoom, QPointF anchor)
{
    // Equal values after clamping return early, so zoomChanged fires only on a real change,
    // including at either limit.
    zoom = std::clamp(zoom, m_minimumZoom, kMaximumZoom);
    if (zoom == m_zoom)
        return;
    // The scene point under the anchor is read before the transform changes, then mapped back
    // afterwards. The scroll bars move by the difference, truncated to whole pixels.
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
        // One wheel notch is 120 units, so one notch up multiplies the zoom by 1.25 and one notch
        // down by 0.8. Example: 2.0 becomes 2.5. Ctrl+wheel zooms even while panning is off.
        const double steps = event->angleDelta().y() / 120.0;
        setZoomScale(m_zoom * std::pow(1.25, steps), event->position());
        event->accept();
        return;
    }
    // With panning off, plain wheel events are swallowed so the view does not scroll under a
    // drawing tool.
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
            // The pinch factor is applied to the current zoom on each event, and its global centre
            // is converted to viewport coordinates for the anchor.
            setZoomScale(m_zoom * pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint().toPoint()));
            if (pinch->state() == Qt::GestureFinished)
                emit scrollEnded();
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* native = static_cast<QNativeGestureEvent*>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            // The native zoom value is a relative change, so 0.1 multiplies the zoom by 1.1.
            setZoomScale(m_zoom * (1.0 + native->value()), native->position());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void EditorScrollView::mousePressEvent(QMouseEvent* event)
{
    // Saved so the release can tell a tap from a drag.
    m_pressPosition = event->position().toPoint();
    QGraphicsView::mousePressEvent(event);
}

void EditorScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // A movement of 4 or fewer Manhattan pixels counts as a tap. Example: (3, 1) is 4, so it emits
    // tapped. A movement of (3, 2) emits scrollEnded.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() <= 4)
        emit tapped();
    else
        emit scrollEnded();
}
