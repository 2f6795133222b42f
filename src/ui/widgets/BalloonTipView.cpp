/*
 * Shows a text balloon above a target widget in two timed stages. showPointingAt stores the target
 * and text and starts a single-shot delay. When the delay fires, place sizes and positions the
 * balloon in its parent, shows it and starts the shown timer. That timer hides the balloon, or
 * waits another second while the pointer is on it. hideWithoutAnimation stops both timers, so a
 * pending show is dropped, and a press on the balloon does the same.
 */
#include "ui/widgets/BalloonTipView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

BalloonTipView::BalloonTipView(QWidget* parent) : QWidget(parent)
{
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        // The target is held by QPointer, so a target destroyed during the delay reads as null and
        // nothing is shown.
        if (!m_target)
            return;
        place();
        show();
        raise();
        m_shown.start(m_shownMs);
    });
    m_shown.setSingleShot(true);
    connect(&m_shown, &QTimer::timeout, this, [this] {
        if (underMouse())
            m_shown.start(1000);
        else
            hide();
    });
    hide();
}

void BalloonTipView::showPointingAt(QWidget* target, const QString& text, int delayMs)
{
    m_target = target;
    m_text = text;
    m_delay.start(delayMs);
}

void BalloonTipView::hideWithoutAnimation()
{
    m_delay.stop();
    m_shown.stop();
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
    // The text box is at most 260 wide less 20 of padding. For example, a parent 200 wide gives
    // maxWidth 180 and a text box 160 wide.
    const int maxWidth = parentWidget() ? parentWidget()->width() - 20 : 300;
    const QRect textBox = metrics.boundingRect(QRect(0, 0, std::min(260, maxWidth) - 20, 1000),
                                               Qt::TextWordWrap | Qt::AlignCenter, m_text);
    // There are 24 pixels of horizontal padding, and 20 vertical plus 8 for the arrow, which
    // matches the bubble that paintEvent insets 9 from the bottom.
    resize(textBox.width() + 24, textBox.height() + 20 + 8);
    const QPoint tip = parentWidget()->mapFromGlobal(m_target->mapToGlobal(QPoint(m_target->width() / 2, 0)));
    // This keeps a 10 pixel margin from both parent edges; std::max pins a balloon wider than its
    // parent at 10 and keeps the clamp range valid.
    const int x = std::clamp(tip.x() - width() / 2, 10, std::max(10, parentWidget()->width() - width() - 10));
    // The balloon's bottom, the arrow's tip, sits 2 pixels above the target's top edge.
    move(x, tip.y() - height() - 2);
}

void BalloonTipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom 9 pixels stay outside the bubble for the arrow drawn below.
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
