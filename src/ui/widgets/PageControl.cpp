/*
 * Draws one dot per page in 16 pixel slots, centred as a row, with the current dot blue, and maps
 * a click to the slot under it. The setters clamp the current page into range and repaint. Only a
 * click that changes the page emits valueChanged.
 */
#include "ui/widgets/PageControl.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The current page's dot, in the phone's system blue.
const QColor kSystemBlue(0, 122, 255);

}  // namespace

PageControl::PageControl(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void PageControl::setNumberOfPages(int pages)
{
    m_pages = pages;
    // With zero or negative pages the upper bound is 0, so the current page becomes 0.
    m_current = std::clamp(m_current, 0, std::max(0, pages - 1));
    update();
}

void PageControl::setCurrentPage(int page)
{
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    update();
}

void PageControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int total = m_pages * 16;
    const int x0 = (width() - total) / 2;
    for (int i = 0; i < m_pages; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(i == m_current ? kSystemBlue : QColor(Qt::white));
        // Right to left, the first page's dot is the rightmost.
        const int slot = isRightToLeft() ? m_pages - 1 - i : i;
        // Each dot is centred in its slot, at slot*16+8, with radius 3.5.
        painter.drawEllipse(QPointF(x0 + 16 * slot + 8, height() / 2.0), 3.5, 3.5);
    }
}

void PageControl::mousePressEvent(QMouseEvent* event)
{
    if (m_pages <= 0)
        return;
    const int x0 = (width() - m_pages * 16) / 2;
    // For example, width 100 with 3 pages gives x0 = 26, and a click at x 60 gives 34/16 = 2, slot
    // 2; clicks beside the row clamp to the end dot.
    const int slot = std::clamp(int((event->position().x() - x0) / 16), 0, m_pages - 1);
    const int page = isRightToLeft() ? m_pages - 1 - slot : slot;
    if (page != m_current) {
        m_current = page;
        update();
        emit valueChanged();
    }
}
