#pragma once

#include <QLabel>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;
class QMovie;
class QPropertyAnimation;
class QPushButton;

class vellumoGuideViewControllerDelegate
{
public:
    virtual ~vellumoGuideViewControllerDelegate() = default;
    // The start-up tutorial is over: the launch code shows the photo picker.
    virtual void backToMainViewController() = 0;
};

// The dots under the pages: shows and selects the current page.
class PageControl : public QWidget
{
    Q_OBJECT

public:
    explicit PageControl(QWidget* parent = nullptr);
    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    QSize sizeForNumberOfPages(int pages) const { return QSize(pages * 16, 20); }

signals:
    // A dot was clicked (the user chose a page).
    void valueChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_pages = 0;
    int m_current = 0;
};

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
    int pageCount() const;
    // A horizontal movement as progress towards the next page.
    int forwardDistance(int dx) const;

    QWidget* m_content = nullptr;
    int m_offset = 0;
    QPoint m_pressAt;
    int m_pressOffset = 0;
    bool m_dragging = false;
    QPointer<QPropertyAnimation> m_slide;
};

// Short tutorials on horizontal pages: an animation of the tool at work above its numbered steps.
// At start-up with a title, the "don't show again" box and skip; from the settings screen plain.
class HowToUseViewController : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPageTagBase = 88;
    static constexpr int kGifViewTag = 888;

    explicit HowToUseViewController(QWidget* parent = nullptr);

    std::uint64_t gifNumber = 0;
    bool onStartUp = false;
    vellumoGuideViewControllerDelegate* delegate = nullptr;
    QList<QVariantMap> gifData;
    QString titleString;
    QString subtitleString;

    // Builds the screen at its current size, once, after configuring.
    void viewDidLoad();

    static float getScrollViewHeight(float pageWidth) { return pageWidth / 750.0f * 904.0f + 78 + 25 + 18; }

    PagingScrollView* scrollView() const { return m_scrollView; }
    PageControl* pageControl() const { return m_pageControl; }
    QCheckBox* checkBox() const { return m_checkBox; }
    QPushButton* promptButton() const { return m_promptButton; }
    QPushButton* skipButton() const { return m_skipButton; }
    QLabel* gifImageView() const { return m_gifImageView; }

    void didTapCheckBox();
    void promptButtonAction();
    void skipButtonAction();
    void pageChanged();
    void scrollViewDidEndDecelerating();
    void switchGifPlay();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Built on first showing when nobody built it before.
    void showEvent(QShowEvent* event) override;

private:
    bool m_loaded = false;
    PagingScrollView* m_scrollView = nullptr;
    PageControl* m_pageControl = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QPushButton* m_promptButton = nullptr;
    QPushButton* m_skipButton = nullptr;
    QPointer<QLabel> m_gifImageView;
};
