/*
 * Draws an enlarged view of a target widget around one point, as a child of the host window that
 * lets mouse input pass through. The setters for width, style, target and adjust point each
 * re-apply the frame or re-run setTargetPoint with the stored point. setTargetPoint repaints and,
 * when the point mapped into host coordinates falls inside the loupe's frame, moves the frame to
 * the other horizontal side. paintEvent grabs only the small target area the zoom can show and
 * scales it about the widget's centre.
 */
#include "ui/painting/MagnifierView.h"

#include <QPainter>
#include <QPainterPath>

// The loupe starts at the host's top-left with the default width, and the "+" label is made here,
// hidden, so it exists before any setter moves it.
MagnifierView::MagnifierView(QWidget* hostWindow) : QWidget(hostWindow), m_hostWindow(hostWindow)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    m_frame = QRect(0, 0, int(m_magnifierWidth), int(m_magnifierWidth));
    applyFrame();
    addLabel();
}

QLabel* MagnifierView::addLabel()
{
    if (!m_addLabel) {
        m_addLabel = new QLabel(QStringLiteral("+"), this);
        m_addLabel->setAlignment(Qt::AlignCenter);
        m_addLabel->setStyleSheet(QStringLiteral("color: red; background: transparent; font-size: 18px;"));
        const int w = int(m_magnifierWidth);
        // The label is 20x20 and centred: at the default width 150 it sits at (65, 65), the
        // loupe's middle, where paintEvent puts the target point.
        m_addLabel->setGeometry((w - 20) / 2, (w - 20) / 2, 20, 20);
        m_addLabel->hide();
    }
    return m_addLabel;
}

void MagnifierView::setIsHiddenAddLabel(bool hidden)
{
    m_isHiddenAddLabel = hidden;
    addLabel()->setVisible(!hidden);
}

void MagnifierView::setMagnifierWidth(float width)
{
    m_magnifierWidth = width;
    // A new width also puts the frame back at the left edge, 60 pixels down, whichever side it had
    // jumped to.
    m_frame = QRect(0, 60, int(width), int(width));
    addLabel()->move((int(width) - 20) / 2, (int(width) - 20) / 2);
    applyFrame();
}

void MagnifierView::setMagnification(float magnification)
{
    if (magnification > 1.0f)
        m_magnification = magnification;
}

void MagnifierView::setMagStyle(qint64 style)
{
    m_magStyle = style;
    applyFrame();
}

void MagnifierView::setTargetWindow(QWidget* target)
{
    m_targetWindow = target;
    // Re-running setTargetPoint with the stored point repaints and checks the side again for the
    // new target.
    setTargetPoint(m_targetPoint);
}

void MagnifierView::setAdjustPoint(QPointF point)
{
    m_adjustPoint = point;
    setTargetPoint(m_targetPoint);
}

void MagnifierView::setTargetPoint(QPointF point)
{
    m_targetPoint = point;
    // Without a target there is nothing to draw, so no repaint is asked for.
    if (!m_targetWindow)
        return;
    update();
    if (!m_hostWindow)
        return;
    // The mapper is used when set; otherwise widget mapping is used, which needs the target inside
    // the host's widget tree.
    const QPointF q = m_pointMapper ? m_pointMapper(point) : QPointF(m_targetWindow->mapTo(m_hostWindow, point.toPoint()));
    if (m_frame.contains(q.toPoint())) {
        // Only the horizontal side flips: on a host 400 wide with width 150, the frame moves from
        // x 0 to x 250 and back, and y is unchanged.
        const int x = m_frame.x() == 0 ? m_hostWindow->width() - int(m_magnifierWidth) : 0;
        m_frame.moveLeft(x);
        applyFrame();
    }
}

void MagnifierView::applyFrame()
{
    setGeometry(m_frame);
    raise();
    if (m_magStyle == 1)
        setMask(QRegion(rect(), QRegion::Ellipse));
    else
        clearMask();
}

void MagnifierView::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    update();
}

void MagnifierView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::black);
    if (m_targetWindow) {
        // Only the part of the target that can appear is rendered, so a move stays cheap.
        const double half = width() / 2.0 / m_magnification;
        const QRect source = QRectF(m_targetPoint.x() - half, m_targetPoint.y() - half, 2 * half, 2 * half)
                                 .toAlignedRect()
                                 .adjusted(-1, -1, 1, 1);
        const QPixmap content = m_targetWindow->grab(source);
        painter.save();
        // Centre, scale, then shift by the target point, so the target point lands in the middle
        // and the grab drawn at its own top-left lines up with it.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(m_magnification, m_magnification);
        painter.translate(-m_targetPoint);
        painter.drawPixmap(source.topLeft(), content);
        painter.restore();
    }
    QColor border(211, 211, 211);
    border.setAlphaF(0.9);
    painter.setPen(QPen(border, 2.0));
    painter.setBrush(Qt::NoBrush);
    if (m_magStyle == 1)
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    else
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
