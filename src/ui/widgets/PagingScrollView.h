#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

// The paging area: pages side by side, one shown; a drag or the arrow keys move to a neighbour,
// which settles with a short slide.
class PagingScrollView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int contentOffsetX READ contentOffsetX WRITE setContentOffsetX)

public:
    // How far a drag must move to turn the page (and to count as a swipe at all).
    static constexpr int kTurnDistance = 30;

    explicit PagingScrollView(QWidget* parent = nullptr);
    QWidget* contentView() const { return m_content; }
    // Takes page (reparented into the content) as the next page; every page is as large as the
    // view, and stays so through resizes, which keep the page shown.
    void addPage(QWidget* page);
    int pageCount() const;
    // The page the offset shows (the nearest one while a slide is under way).
    int currentPage() const;
    // Lays the pages out at the view's size, keeping the page shown; done on every resize, and
    // to be called after a resize of a view not shown yet (whose resize event waits until then).
    void layoutPages();
    int contentOffsetX() const { return m_offset; }
    void setContentOffsetX(int x);
    void scrollToPage(int page, bool animated);
    // As a finished swipe towards page (clamped): slides there, then reports the settled end.
    void swipeToPage(int page);
    int pageWidth() const { return width(); }
    // A slide towards a page is under way.
    bool isSliding() const { return !m_slide.isNull(); }

signals:
    void didEndDecelerating();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // A horizontal movement as progress towards the next page.
    int forwardDistance(int dx) const;

    QWidget* m_content = nullptr;
    QList<QPointer<QWidget>> m_pages;
    int m_laidOutWidth = 0;
    int m_offset = 0;
    QPoint m_pressAt;
    int m_pressOffset = 0;
    bool m_dragging = false;
    QPointer<QPropertyAnimation> m_slide;
};
