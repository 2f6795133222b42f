/*
 * Paints a grey track ring, a blue arc for the progress and the rounded percentage at the centre;
 * setProgress clamps and repaints, and mouse events pass through to the widgets beneath.
 */
#include "ui/widgets/CircularProgressView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

CircularProgressView::CircularProgressView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CircularProgressView::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void CircularProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // The ring is a centred square of the shorter side, inset by 6 so the 8 pixel pen stays inside
    // the widget.
    const QRectF ring = QRectF((width() - side) / 2, (height() - side) / 2, side, side).adjusted(6, 6, -6, -6);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 8));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor(0, 150, 200), 8, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree, 90*16 is the top and a negative span runs
    // clockwise; progress 0.25 gives -1440, a quarter turn.
    painter.drawArc(ring, 90 * 16, -int(std::lround(m_progress * 360 * 16)));
    painter.setPen(QColor(30, 30, 30));
    QFont font = painter.font();
    font.setPixelSize(int(side / 5));
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(std::lround(m_progress * 100)));
}
