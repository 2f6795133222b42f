/*
 * Drives a busy overlay. A timer ticking every 80 ms moves a phase through twelve steps and
 * repaints, and the paint shades twelve spokes by their age against that phase. startAnimating
 * starts the timer, then shows, raises and focuses the view; stopAnimating stops and hides it.
 * While shown, the event override swallows pointer, touch and key input, and Esc becomes
 * cancelRequested.
 */
#include "ui/widgets/ActivityIndicatorView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

ActivityIndicatorView::ActivityIndicatorView(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The phase wraps modulo 12, one step per spoke, so it stays in 0 to 11.
        m_phase = (m_phase + 1) % 12;
        update();
    });
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void ActivityIndicatorView::startAnimating()
{
    m_timer.start();
    show();
    raise();
    // Focus is taken so that key presses, Esc above all, come here and not to the widgets
    // underneath.
    setFocus();
}

void ActivityIndicatorView::stopAnimating()
{
    m_timer.stop();
    hide();
}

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
    // Releases are swallowed along with presses, so no half of a key event reaches another widget.
    case QEvent::KeyRelease:
        event->accept();
        return true;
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
        // Adding 12 keeps the age non-negative. For example, at phase 3 spoke 3 has age 0 and
        // alpha 255, while spoke 4 has age 11 and alpha 57, the faintest.
        const int age = (m_phase - i + 12) % 12;
        painter.setPen(QPen(QColor(0, 0, 0, 255 - age * 18), 3, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 30.0);
        painter.drawLine(QPointF(0, -6), QPointF(0, -11));
        painter.restore();
    }
}
