/*
 * Provides three overlay widgets for the repair screen. CircularProgressView draws a value clamped
 * to 0..1 as a ring with a percentage and lets clicks pass through. ActivityIndicatorView dims its
 * parent and spins while animating; it swallows mouse, touch and key input and turns Escape into
 * cancelRequested. BalloonTipView waits for a given delay, then places itself above a target
 * widget with an arrow at the target's top centre, and a click hides it.
 */
#include "editor/RepairViews.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

CircularProgressView::CircularProgressView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CircularProgressView::setProgress(double progress)
{
    // Values outside 0..1 are clamped, so callers may add steps past the end.
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void CircularProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // A centred square inset by 6 px, so the 8 px pen stays inside the widget.
    const QRectF ring = QRectF((width() - side) / 2, (height() - side) / 2, side, side).adjusted(6, 6, -6, -6);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 8));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor(0, 150, 200), 8, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree. The arc starts at 90 degrees, the top, and a
    // negative span runs clockwise: 0.25 gives -1440, a quarter turn.
    painter.drawArc(ring, 90 * 16, -int(std::lround(m_progress * 360 * 16)));
    painter.setPen(QColor(30, 30, 30));
    QFont font = painter.font();
    // The text is a fifth of the side, 20 px in the 100 px view.
    font.setPixelSize(int(side / 5));
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(std::lround(m_progress * 100)));
}

ActivityIndicatorView::ActivityIndicatorView(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve phases of 80 ms each make one full turn in 960 ms.
        m_phase = (m_phase + 1) % 12;
        update();
    });
    // Strong focus lets the overlay take keys while it is shown, so Escape reaches event().
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void ActivityIndicatorView::startAnimating()
{
    m_timer.start();
    show();
    raise();
    setFocus();
}

void ActivityIndicatorView::stopAnimating()
{
    m_timer.stop();
    hide();
}

// Pointer, touch and key-release events are accepted and reported as handled, so nothing beneath
// reacts during a run.
bool ActivityIndicatorView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyRelease:
        event->accept();
        return true;
    // Every key press is swallowed; Escape also asks for cancellation.
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            emit cancelRequested();
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void ActivityIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255, 153));
    painter.setRenderHint(QPainter::Antialiasing);
    // A medium spinner of twelve spokes, the newest darkest.
    painter.translate(width() / 2.0, height() / 2.0 - 80);
    for (int i = 0; i < 12; ++i) {
        // age counts how many phases ago spoke i was the newest. Alpha falls by 18 per step, from
        // 255 at age 0 to 57 at age 11.
        const int age = (m_phase - i + 12) % 12;
        painter.setPen(QPen(QColor(0, 0, 0, 255 - age * 18), 3, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 30.0);
        painter.drawLine(QPointF(0, -6), QPointF(0, -11));
        painter.restore();
    }
}

BalloonTipView::BalloonTipView(QWidget* parent) : QWidget(parent)
{
    m_delay.setSingleShot(true);
    // Fires once after the delay and does nothing when there is no target.
    connect(&m_delay, &QTimer::timeout, this, [this] {
        if (!m_target)
            return;
        place();
        show();
        raise();
    });
    hide();
}

// A new call replaces the target and the text and restarts the delay.
void BalloonTipView::showPointingAt(QWidget* target, const QString& text, int delayMs)
{
    m_target = target;
    m_text = text;
    m_delay.start(delayMs);
}

void BalloonTipView::hideWithoutAnimation()
{
    m_delay.stop();
    hide();
}

void BalloonTipView::mousePressEvent(QMouseEvent*)
{
    hideWithoutAnimation();
}

void BalloonTipView::place()
{
    QFont font;
    font.setPixelSize(13);
    setFont(font);
    const QFontMetrics metrics(font);
    const int maxWidth = parentWidget() ? parentWidget()->width() - 20 : 300;
    // Text wraps at most 240 px wide (260 less padding), or narrower in a small parent. The extra
    // 8 px of height leave room for the arrow.
    const QRect textBox = metrics.boundingRect(QRect(0, 0, std::min(260, maxWidth) - 20, 1000),
                                               Qt::TextWordWrap | Qt::AlignCenter, m_text);
    resize(textBox.width() + 24, textBox.height() + 20 + 8);
    const QPoint tip = parentWidget()->mapFromGlobal(m_target->mapToGlobal(QPoint(m_target->width() / 2, 0)));
    // Centred on the target's top centre but kept 10 px inside the parent. The max(10, …) keeps
    // the clamp range valid when the balloon is wider than the parent allows.
    const int x = std::clamp(tip.x() - width() / 2, 10, std::max(10, parentWidget()->width() - width() - 10));
    move(x, tip.y() - height() - 2);
}

void BalloonTipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom 9 px are left for the arrow, whose tip reaches the widget's last row.
    const QRectF bubble = QRectF(rect()).adjusted(1, 1, -1, -9);
    QPainterPath path;
    path.addRoundedRect(bubble, 8, 8);
    // The arrow points down at the target's centre.
    const double arrowX = m_target ? mapFromGlobal(m_target->mapToGlobal(QPoint(m_target->width() / 2, 0))).x()
                                   : width() / 2.0;
    QPainterPath arrow;
    arrow.moveTo(arrowX - 8, bubble.bottom());
    arrow.lineTo(arrowX, height() - 1);
    arrow.lineTo(arrowX + 8, bubble.bottom());
    arrow.closeSubpath();
    path = path.united(arrow);
    painter.fillPath(path, QColor(255, 255, 255, 240));
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(bubble.adjusted(10, 8, -10, -8), Qt::TextWordWrap | Qt::AlignCenter, m_text);
}
