/*
 * Turns pointer, pen and touch input into calls on the TouchDrawCanvas held in m_canvas, and
 * repaints only the part of the view each change touches. Mouse and touch events both funnel into
 * touchesBegan, touchesMoved and touchesEnded. A stroke's end may start line finding or smart
 * marking on m_sourceImage, whose results go to the delegate. While a finger is down, a loupe
 * follows it in a host window that the layout supplies. The brush size panel and the assistance
 * bar are hidden or shown around each stroke. Painting draws the marks and, for a hovering mouse,
 * an outline of the brush.
 */
#include "ui/painting/TouchDrawView.h"

#include "ui/painting/MagnifierView.h"
#include "ui/painting/ViewTags.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <QTouchEvent>

#include <cmath>

TouchDrawView::TouchDrawView(QWidget* parent) : QWidget(parent)
{
    viewtags::setTag(this, viewtags::kDrawView);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // the brush outline follows the mouse before a button is down
    setCursor(Qt::CrossCursor);
}

TouchDrawView::~TouchDrawView()
{
    // A loupe left open would outlive the canvas in another window, so it is closed here.
    dropMagnifier();
}

void TouchDrawView::touchesBegan(const QList<QPointF>& positions)
{
    for (const QPointF& p : positions) {
        // The canvas gets the current widget size with each point, so it can relate positions to
        // the frame they were drawn in.
        m_canvas.touchBegan(p, QSizeF(size()));
        moveLoupeTo(p);
    }
    // Both panels stay out of the way while drawing; touchesEnded shows the assistance bar again,
    // but not the size panel.
    setBrushSizeViewHidden(true);
    setAssitanceFunctionViewHidden(true);
}

void TouchDrawView::touchesMoved(const QList<QPointF>& positions)
{
    for (const QPointF& p : positions) {
        // Copied before touchMoved changes it, so the repaint covers the step from the old segment
        // to the new point; with no current line there is nothing to repaint yet.
        const std::optional<Line> previous = m_canvas.currentLine;
        m_canvas.touchMoved(p, QSizeF(size()));
        if (previous) {
            Line segment = *previous;
            segment.end = p;
            updateAround(segment);
        }
        moveLoupeTo(p);
    }
}

void TouchDrawView::touchesEnded()
{
    // The loupe goes before the stroke is handed on, so it is not left showing during a long line
    // or smart-mark run.
    dropMagnifier();
    switch (m_canvas.touchEnded()) {
    case TouchDrawCanvas::StrokeEnd::FindLine:
        findLineOnSourceImage();
        break;
    case TouchDrawCanvas::StrokeEnd::SmartMark:
        smartMarkOnSourceImage();
        break;
    case TouchDrawCanvas::StrokeEnd::Painted:
        break;
    }
    update();
    setAssitanceFunctionViewHidden(false);
}

void TouchDrawView::updateAround(const Line& line)
{
    // The margin must cover the drawn width. In line-finding mode it is a fixed 24. Otherwise a
    // lineSize of 2 gives 2*10+4 = 24 on each side.
    const double w = m_canvas.findLineModeOn ? 24.0 : double(line.lineSize) * 10.0 + 4.0;
    // normalized() allows a stroke that moves up or left, whose end lies above or before its
    // beginning.
    const QRectF box = QRectF(line.begin, line.end).normalized().adjusted(-w, -w, w, w);
    update(box.toAlignedRect());
}

void TouchDrawView::moveLoupeTo(QPointF position)
{
    // The loupe is placed in the parent's coordinates, so without a parent there is nowhere to
    // place it.
    if (!parentWidget())
        return;
    const QPointF inParent = mapToParent(position);
    MagnifierView* loupe = magnifierView();
    // magnifierView() may create the loupe on the first move; the target is only set when the
    // point really changed.
    if (loupe && loupe->targetPoint() != inParent)
        loupe->setTargetPoint(inParent);
}

QPointF TouchDrawView::mapToHost(QPointF inCanvas) const
{
    // The host mapper takes parent coordinates, so the point is first moved into the parent.
    // Without it the window mapping goes through a QPoint and is rounded to whole pixels.
    if (m_parentToLoupeHost && parentWidget())
        return m_parentToLoupeHost(mapToParent(inCanvas));
    return QPointF(mapTo(window(), inCanvas.toPoint()));
}

MagnifierView* TouchDrawView::magnifierView()
{
    // The loupe is only created when the canvas has a parent, which it targets; until then this
    // returns null.
    if (!m_magnifierView && parentWidget()) {
        QWidget* host = m_loupeHost ? m_loupeHost() : nullptr;
        // Without a host, or when the host function returns null, the loupe shows in the canvas's
        // own window and keeps its default point mapping.
        auto* loupe = new MagnifierView(host ? host : window());
        if (host && m_parentToLoupeHost)
            loupe->setPointMapper(m_parentToLoupeHost);
        loupe->setMagStyle(1);
        loupe->setTargetWindow(parentWidget());
        loupe->setAdjustPoint(QPointF(0, 0));
        // The loupe scales with the photo's zoom: at zoom 2 it magnifies 5 times.
        loupe->setMagnification(float(zoomScale() * 2.5));
        loupe->setMagnifierWidth(150);
        loupe->setIsHiddenAddLabel(false);
        loupe->show();
        m_magnifierView = loupe;
    }
    return m_magnifierView;
}

void TouchDrawView::dropMagnifier()
{
    if (m_magnifierView)
        m_magnifierView->close();  // deletes itself
    // Cleared even when close() deletes the object, so the next magnifierView() call makes a fresh
    // loupe.
    m_magnifierView = nullptr;
}

void TouchDrawView::setLoupeHost(std::function<QWidget*()> host, std::function<QPointF(QPointF)> parentToHost)
{
    m_loupeHost = host;
    m_parentToLoupeHost = std::move(parentToHost);
}

void TouchDrawView::setBrushSizeViewHidden(bool hidden)
{
    if (m_brushSizeView)
        m_brushSizeView->setVisible(!hidden);
}

void TouchDrawView::setAssitanceFunctionViewHidden(bool hidden)
{
    if (m_assistanceFunctionView)
        m_assistanceFunctionView->setVisible(!hidden);
}

void TouchDrawView::drawCircleWithSize(std::uint64_t panelType, float size)
{
    m_canvas.drawCircleWithSize(panelType, size);
    update();
}

void TouchDrawView::clean()
{
    m_canvas.clean();
    update();
}

void TouchDrawView::previousMaskItem()
{
    m_canvas.previousMaskItem();
    update();
}

void TouchDrawView::nextMaskItem()
{
    m_canvas.nextMaskItem();
    update();
}

void TouchDrawView::clearAllMaskItem()
{
    m_canvas.clearAllMaskItem();
    update();
}

void TouchDrawView::addSmartMarkRegion(const std::vector<QPointF>& outline)
{
    m_canvas.addRegion(outline);
    update();
}

void TouchDrawView::findLineOnSourceImage()
{
    // Runs only when a line-removal stroke ends. The callback receives the crop, the line's
    // coverage mask and the crop's rect, and passes them on as a repair mask.
    m_canvas.findLineOnSourceImage(m_sourceImage, QSizeF(size()), [this](const QImage& crop, const QImage& mask, QRectF rect) {
        // The drawn line becomes the repair mask every engine takes.
        if (m_delegate)
            m_delegate->performQuickRepairImageComplete(crop, imaging::RepairMask::fromCoverage(mask), rect);
    });
    update();
}

void TouchDrawView::smartMarkOnSourceImage()
{
    const QSizeF imageSize(m_sourceImage.size());
    // The crop rect is in image pixels, worked out from the segments drawn on the canvas.
    const QRectF r = TouchDrawCanvas::getCropRectFrom(m_canvas.smartMarkLines, imageSize, 1.0f);
    const QImage crop = r.isEmpty() || !r.isValid() ? QImage() : platform::cropImage(m_sourceImage, r);
    if (!crop.isNull()) {
        // Segments move into the crop's pixels, in place; the delegate reads them during the call.
        for (Line& l : m_canvas.smartMarkLines) {
            // Each segment remembers the frame size it was drawn in. With an image 4000 wide and a
            // frame 800 wide, sx is 5. A begin x of 100 becomes 500, and with r.x() at 300 it
            // lands at 200 in the crop. Values below 0 are clamped to 0.
            const double sx = imageSize.width() / l.frameSize.width();
            const double sy = imageSize.height() / l.frameSize.height();
            l.begin = QPointF(std::max(0.0, l.begin.x() * sx - r.x()), std::max(0.0, l.begin.y() * sy - r.y()));
            l.end = QPointF(std::max(0.0, l.end.x() * sx - r.x()), std::max(0.0, l.end.y() * sy - r.y()));
        }
        if (m_delegate)
            m_delegate->cuttedImageForGrabcut(crop, r.topLeft(), m_canvas.smartMarkLines);
    }
    // Cleared whether or not a crop was made, so the next smart-mark stroke starts with no
    // segments.
    m_canvas.smartMarkLines.clear();
    update();
}

QPointF TouchDrawView::previewCentre() const
{
    // Without a provider, the centre of the window is mapped into canvas coordinates.
    return m_previewCentre ? m_previewCentre() : QPointF(mapFrom(window(), window()->rect().center()));
}

void TouchDrawView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    // The painter is clipped to the damaged region, so partial updates from updateAround and
    // setHover redraw only that area.
    m_canvas.drawMarks(painter, QSizeF(size()), QSizeF(m_sourceImage.size()), zoomScale(), previewCentre());
    if (m_hover && isEnabled() && TouchDrawCanvas::isDrawingTool(m_canvas.tool())) {
        // Dark under light, one screen pixel each at any zoom: visible on every photo. The
        // eraser's outline is dashed.
        painter.setRenderHint(QPainter::Antialiasing);
        // One screen pixel in canvas units: at zoom 0.5 it is 2. The clamp keeps a zero zoom from
        // dividing by zero.
        const double pixel = 1.0 / std::max(0.01, zoomScale());
        const QRectF circle = outlineRect(*m_hover);
        QPen dark(QColor(0, 0, 0, 160), 2.5 * pixel);
        QPen light(Qt::white, pixel);
        if (m_canvas.tool() == Tool::Eraser)
            light.setStyle(Qt::DashLine);
        painter.setBrush(Qt::NoBrush);
        for (const QPen& pen : {dark, light}) {
            painter.setPen(pen);
            painter.drawEllipse(circle);
        }
        if (m_canvas.findLineModeOn) {
            // The line tools' active width beside the outline, as the panel's segment shows it:
            // automatic (whose outline is the middle width's), else 1, 4 or 8.
            const float width = m_canvas.removeLineWidth;
            const QString label =
                width > 0 ? QString::number(double(width)) : platform::localizedString("lineWidthAutomaticShort");
            QFont font = painter.font();
            font.setPointSizeF(9.0 * pixel);
            font.setBold(true);
            painter.setFont(font);
            const QPointF at = circle.topRight() + QPointF(3 * pixel, 0);
            painter.setPen(dark);
            // The label is drawn twice, dark and then white one pixel up and left, so it reads on
            // light and dark photos alike.
            painter.drawText(at + QPointF(pixel, pixel), label);
            painter.setPen(QPen(Qt::white, pixel));
            painter.drawText(at, label);
        }
    }
}

QRectF TouchDrawView::outlineRect(QPointF centre) const
{
    const double r = outlineDiameter() / 2;
    return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

void TouchDrawView::setHover(std::optional<QPointF> position)
{
    // Four screen pixels of margin for the pen widths, plus room for the width label in
    // line-finding mode.
    const double margin = 4.0 / std::max(0.01, zoomScale());
    // The line tools' width label sits beside the outline, up and to the right.
    const double label = m_canvas.findLineModeOn ? 24.0 / std::max(0.01, zoomScale()) : 0.0;
    // The old outline's area is repainted before the new position is stored, so no stale circle is
    // left behind.
    if (m_hover)
        update(outlineRect(*m_hover).adjusted(-margin, -margin - label, margin + label, margin).toAlignedRect());
    m_hover = position;
    if (m_hover)
        update(outlineRect(*m_hover).adjusted(-margin, -margin - label, margin + label, margin).toAlignedRect());
}

void TouchDrawView::leaveEvent(QEvent* event)
{
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void TouchDrawView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button draws; m_mouseDown makes sure a release belongs to a press this view
    // saw.
    if (event->button() != Qt::LeftButton)
        return;
    m_mouseDown = true;
    touchesBegan({event->position()});
}

void TouchDrawView::mouseMoveEvent(QMouseEvent* event)
{
    // The hover outline follows every move, with or without a button down; setMouseTracking in the
    // constructor makes the moves arrive.
    setHover(event->position());
    if (m_mouseDown)
        touchesMoved({event->position()});
}

void TouchDrawView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_mouseDown)
        return;
    m_mouseDown = false;
    touchesEnded();
}

bool TouchDrawView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        QList<QPointF> began, moved;
        // Pressed points start segments and updated points extend them. Released points are not
        // handled one by one; the stroke ends only when the whole touch ends or is cancelled.
        for (const QEventPoint& point : touch->points()) {
            if (point.state() == QEventPoint::Pressed)
                began << point.position();
            else if (point.state() == QEventPoint::Updated)
                moved << point.position();
        }
        if (!began.isEmpty())
            touchesBegan(began);
        if (!moved.isEmpty())
            touchesMoved(moved);
        if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel)
            touchesEnded();
        // An accepted touch is not turned by Qt into synthesized mouse events, which would feed
        // the same stroke a second time.
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}
