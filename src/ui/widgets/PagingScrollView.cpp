#include "ui/widgets/PagingScrollView.h"

#include <QMouseEvent>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

PagingScrollView::PagingScrollView(QWidget* parent) : QWidget(parent)
{
    m_content = new QWidget(this);
    setFocusPolicy(Qt::StrongFocus);
}

int PagingScrollView::pageCount() const
{
    if (!m_pages.isEmpty())
        return int(m_pages.size());
    return pageWidth() > 0 ? std::max(1, m_content->width() / pageWidth()) : 1;
}

int PagingScrollView::currentPage() const
{
    return pageWidth() > 0 ? (m_offset + pageWidth() / 2) / pageWidth() : 0;
}

void PagingScrollView::addPage(QWidget* page)
{
    page->setParent(m_content);
    m_pages << page;
    layoutPages();
}

void PagingScrollView::layoutPages()
{
    if (m_pages.isEmpty()) {
        m_content->resize(m_content->width(), height());
        setContentOffsetX(m_offset);
        return;
    }
    const int count = int(m_pages.size());
    const int before = std::max(1, m_laidOutWidth);
    m_laidOutWidth = width();
    m_content->resize(width() * count, height());
    for (int i = 0; i < count; ++i) {
        // Right to left, the pages follow each other leftwards.
        if (m_pages[i])
            m_pages[i]->setGeometry((isRightToLeft() ? count - 1 - i : i) * width(), 0, width(), height());
    }
    // The page shown stays shown; a slide under way goes on towards its page at the new width.
    if (isSliding()) {
        m_slide->setStartValue(m_slide->startValue().toInt() * width() / before);
        m_slide->setEndValue(m_slide->endValue().toInt() / before * width());
        return;
    }
    setContentOffsetX(before == width() ? m_offset : (m_offset + before / 2) / before * width());
}

void PagingScrollView::setContentOffsetX(int x)
{
    const int most = std::max(0, m_content->width() - width());
    m_offset = std::clamp(x, 0, most);
    // The offset counts from the first page; right to left, the first page is the rightmost.
    m_content->move(-(isRightToLeft() ? most - m_offset : m_offset), 0);
}

int PagingScrollView::forwardDistance(int dx) const
{
    return isRightToLeft() ? dx : -dx;
}

void PagingScrollView::scrollToPage(int page, bool animated)
{
    const int target = std::clamp(page, 0, pageCount() - 1) * pageWidth();
    if (m_slide)
        m_slide->stop();
    if (!animated) {
        setContentOffsetX(target);
        return;
    }
    m_slide = new QPropertyAnimation(this, "contentOffsetX", this);
    m_slide->setDuration(250);
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(target);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    m_slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void PagingScrollView::swipeToPage(int page)
{
    scrollToPage(page, true);
    connect(m_slide, &QPropertyAnimation::finished, this, &PagingScrollView::didEndDecelerating);
}

void PagingScrollView::resizeEvent(QResizeEvent*)
{
    layoutPages();
}

void PagingScrollView::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->position().toPoint();
    m_pressOffset = m_offset;
    m_dragging = true;
}

void PagingScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        setContentOffsetX(m_pressOffset + forwardDistance(event->position().toPoint().x() - m_pressAt.x()));
}

void PagingScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // Towards the next page: leftwards, or rightwards in a right-to-left layout.
    const int forward = forwardDistance(event->position().toPoint().x() - m_pressAt.x());
    int page = m_pressOffset / std::max(1, pageWidth());
    // A click, or a drag too short to turn the page, is no swipe: the page slides back into place
    // without a settled end, which on the last page would close the start-up tutorial.
    if (std::abs(forward) <= kTurnDistance) {
        scrollToPage(page, true);
        return;
    }
    // A short flick is enough to turn the page; past the last one it settles there again, while
    // before the first one it only slides back.
    page += forward > 0 ? 1 : -1;
    if (page < 0) {
        scrollToPage(0, true);
        return;
    }
    swipeToPage(std::min(page, pageCount() - 1));
}

void PagingScrollView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
    if (std::abs(delta) < 60)
        return;
    const int page = m_offset / std::max(1, pageWidth()) + (delta < 0 ? 1 : -1);
    if (page >= 0)
        swipeToPage(std::min(page, pageCount() - 1));
}
