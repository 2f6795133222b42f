#pragma once

#include "ui/widgets/PageControl.h"
#include "ui/widgets/PagingScrollView.h"

#include <QLabel>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;
class QMovie;
class QPushButton;

class vellumoGuideViewControllerDelegate
{
public:
    virtual ~vellumoGuideViewControllerDelegate() = default;
    // The start-up tutorial is over: the launch code shows the photo picker.
    virtual void backToMainViewController() = 0;
};



// Short tutorials on horizontal pages: an animation of the tool at work beside or above its
// numbered steps. At start-up with a title, the "don't show again" box and skip; from the settings
// screen plain. Next (Done on the last page at start-up) turns the pages for a mouse. The screen
// lays itself out again at every size: the animation at most at its own size, and every text and
// control inside the window from its smallest size to a full screen.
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
    // The widest a page grows, however wide the window.
    static constexpr int kMaxPageWidth = 820;

    PagingScrollView* scrollView() const { return m_scrollView; }
    PageControl* pageControl() const { return m_pageControl; }
    QCheckBox* checkBox() const { return m_checkBox; }
    QPushButton* promptButton() const { return m_promptButton; }
    QPushButton* skipButton() const { return m_skipButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* subtitleLabel() const { return m_subtitleLabel; }
    QLabel* gifImageView() const { return m_gifImageView; }

    void didTapCheckBox();
    void promptButtonAction();
    void skipButtonAction();
    // The next page; on the last one at start-up, the end of the tutorial.
    void nextButtonAction();
    void pageChanged();
    void scrollViewDidEndDecelerating();
    void switchGifPlay();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Built on first showing when nobody built it before.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutScreen();
    void updateNextButton();

    bool m_loaded = false;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subtitleLabel = nullptr;
    QPushButton* m_nextButton = nullptr;
    // The pages' views, in order (owned by the paging view).
    QList<QWidget*> m_pages;
    PagingScrollView* m_scrollView = nullptr;
    PageControl* m_pageControl = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QPushButton* m_promptButton = nullptr;
    QPushButton* m_skipButton = nullptr;
    QPointer<QLabel> m_gifImageView;
};
