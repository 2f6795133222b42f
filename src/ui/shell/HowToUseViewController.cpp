#include "ui/shell/HowToUseViewController.h"

#include "ui/painting/ViewTags.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "core/shell/StartupIntroduction.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

QMovie* movieOf(QLabel* gifView)
{
    return gifView ? gifView->movie() : nullptr;
}

bool isPlaying(QLabel* gifView)
{
    QMovie* movie = movieOf(gifView);
    return movie && movie->state() == QMovie::Running;
}

}  // namespace

HowToUseViewController::HowToUseViewController(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(28, 28, 30));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    setFocusPolicy(Qt::StrongFocus);
}

void HowToUseViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the layout has given the screen its size.
    if (!m_loaded)
        QTimer::singleShot(0, this, [this] {
            if (m_loaded)
                return;
            viewDidLoad();
            setFocus();
        });
}

void HowToUseViewController::viewDidLoad()
{
    if (m_loaded)
        return;
    m_loaded = true;
    gifNumber = std::uint64_t(gifData.size());
    const int W = width(), H = height();
    const int a = W - 60;
    const int b = int(getScrollViewHeight(float(a)));
    const int top = (H - b) / 2;

    if (onStartUp) {
        auto* title = new QLabel(titleString, this);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 23px;"));
        auto* subtitle = new QLabel(subtitleString, this);
        subtitle->setAlignment(Qt::AlignCenter);
        subtitle->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
        // A subtitle too long for one line (in some languages, on narrow windows) wraps, growing
        // upwards and taking the title with it.
        subtitle->setWordWrap(true);
        subtitle->ensurePolished();
        const int subtitleHeight = std::max(22, subtitle->heightForWidth(W - 20));
        subtitle->setGeometry(10, top - 8 - subtitleHeight, W - 20, subtitleHeight);
        title->setGeometry(0, top - 38 - subtitleHeight, W, 24);
    } else {
        setWindowTitle(platform::localizedString("howtouse"));
    }

    m_scrollView = new PagingScrollView(this);
    m_scrollView->setGeometry(30, top, a, b);
    m_scrollView->contentView()->resize(a * int(gifNumber), b);
    m_scrollView->setContentOffsetX(0);
    connect(m_scrollView, &PagingScrollView::didEndDecelerating, this,
            &HowToUseViewController::scrollViewDidEndDecelerating);

    m_pageControl = new PageControl(this);
    m_pageControl->setNumberOfPages(int(gifNumber));
    const QSize dots = m_pageControl->sizeForNumberOfPages(int(gifNumber));
    m_pageControl->setGeometry(W / 2 - dots.width() / 2, H / 2 + b / 2 - 10 - dots.height() / 2, dots.width(),
                               dots.height());
    connect(m_pageControl, &PageControl::valueChanged, this, &HowToUseViewController::pageChanged);

    for (int i = 0; i < int(gifNumber); ++i) {
        const QVariantMap& entry = gifData[i];
        auto* page = new QWidget(m_scrollView->contentView());
        // Right to left, the pages follow each other leftwards.
        page->setGeometry((isRightToLeft() ? int(gifNumber) - 1 - i : i) * a, 0, a, b);
        page->setObjectName(QStringLiteral("tutorialPage"));
        page->setAttribute(Qt::WA_StyledBackground);
        page->setStyleSheet(QStringLiteral("#tutorialPage { background: black; border: 1px solid grey;"
                                           " border-radius: 10px; }"));
        viewtags::setTag(page, kPageTagBase + i);
        const int gifHeight = int(a * 904.0 / 750.0);
        auto* gif = new QLabel(page);
        gif->setGeometry(1, 1, a - 2, gifHeight);
        gif->setScaledContents(true);
        viewtags::setTag(gif, kGifViewTag);
        auto* movie = new QMovie(entry.value("gifPath").toString(), QByteArray(), gif);
        movie->setCacheMode(QMovie::CacheAll);
        gif->setMovie(movie);
        auto* title = new QLabel(entry.value("title").toString(), page);
        title->setGeometry(0, gifHeight + 5, a, 20);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 13px; background: transparent;"));
        auto* stepsArea = new QScrollArea(page);
        stepsArea->setGeometry(0, gifHeight + 25, a, b - (gifHeight + 25) - 10);
        stepsArea->setFrameShape(QFrame::NoFrame);
        stepsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        stepsArea->setStyleSheet(QStringLiteral("background: transparent;"));
        auto* steps = new QLabel;
        steps->setWordWrap(true);
        steps->setTextFormat(Qt::PlainText);
        steps->setText(entry.value("info").toString());
        steps->setStyleSheet(QStringLiteral("color: white; font-size: 11px; background: transparent;"
                                            " padding-left: 10px; padding-right: 10px;"));
        stepsArea->setWidget(steps);
        stepsArea->setWidgetResizable(true);
        if (i == 0)
            m_gifImageView = gif;
    }

    if (onStartUp) {
        const QString prompt = platform::localizedString("dontshowagain");
        const QString skip = platform::localizedString("skip");
        // The caption and skip share one row: where a language's texts would not fit at the
        // usual size they get smaller, down to 11 pixels, before the caption is elided.
        int fontSize = W <= 350 ? 14 : 18;
        QFont buttonFont = font();
        const auto widths = [&] {
            buttonFont.setPixelSize(fontSize);
            const QFontMetrics metrics(buttonFont);
            return std::pair{metrics.horizontalAdvance(prompt) + 30, metrics.horizontalAdvance(skip) + 15};
        };
        auto [promptWidth, skipWidth] = widths();
        while (52 + promptWidth + 8 > W - 30 - skipWidth && fontSize > 11) {
            --fontSize;
            std::tie(promptWidth, skipWidth) = widths();
        }
        QString shownPrompt = prompt;
        if (const int room = W - 30 - skipWidth - 8 - 52; promptWidth > room) {
            promptWidth = room;
            shownPrompt = QFontMetrics(buttonFont).elidedText(prompt, Qt::ElideRight, room - 30);
        }
        // Right to left, the box and its caption sit on the right and skip on the left.
        const auto place = [this](QWidget* widget, const QRect& leftToRight) {
            widget->setGeometry(QStyle::visualRect(layoutDirection(), rect(), leftToRight));
        };
        const int boxTop = top + b + 30;
        m_checkBox = new QCheckBox(this);
        m_checkBox->setAccessibleName(prompt);
        place(m_checkBox, QRect(30, boxTop, 22, 22));
        m_checkBox->setStyleSheet(QStringLiteral(
            "QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid lightgrey; border-radius: 4px; }"
            "QCheckBox::indicator:checked { background: rgb(0, 122, 255); border-color: rgb(0, 122, 255); }"));
        connect(m_checkBox, &QCheckBox::clicked, this, &HowToUseViewController::didTapCheckBox);
        m_promptButton = new QPushButton(shownPrompt, this);
        m_promptButton->setAccessibleName(prompt);
        m_promptButton->setFlat(true);
        m_promptButton->setCursor(Qt::PointingHandCursor);
        m_promptButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                                                     " text-align: left; font-size: %1px; }")
                                          .arg(fontSize));
        place(m_promptButton, QRect(52, boxTop, promptWidth, 22));
        connect(m_promptButton, &QPushButton::clicked, this, &HowToUseViewController::promptButtonAction);
        m_skipButton = new QPushButton(skip, this);
        m_skipButton->setFlat(true);
        m_skipButton->setCursor(Qt::PointingHandCursor);
        m_skipButton->setStyleSheet(QStringLiteral("QPushButton { color: rgb(0, 122, 255); background: transparent;"
                                                   " border: none; font-size: %1px; }")
                                        .arg(fontSize));
        place(m_skipButton, QRect(W - 30 - skipWidth, boxTop, skipWidth, 22));
        connect(m_skipButton, &QPushButton::clicked, this, &HowToUseViewController::skipButtonAction);
    }

    m_pageControl->setCurrentPage(0);
    switchGifPlay();
    // Built while already on screen: what was made here shows too.
    if (isVisible())
        for (QWidget* child : findChildren<QWidget*>())
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
}

void HowToUseViewController::didTapCheckBox()
{
    platform::UserDefaults::setBool(QString::fromLatin1(introduction::kDontShowItAgain), m_checkBox->isChecked());
}

void HowToUseViewController::promptButtonAction()
{
    m_checkBox->setChecked(!m_checkBox->isChecked());
    didTapCheckBox();
}

void HowToUseViewController::skipButtonAction()
{
    if (delegate)
        delegate->backToMainViewController();
}

void HowToUseViewController::pageChanged()
{
    m_scrollView->scrollToPage(m_pageControl->currentPage(), true);
    switchGifPlay();
}

void HowToUseViewController::scrollViewDidEndDecelerating()
{
    const int page = m_scrollView->contentOffsetX() / std::max(1, m_scrollView->pageWidth());
    if (onStartUp && page == int(gifNumber) - 1 && m_pageControl->currentPage() + 1 == int(gifNumber)) {
        skipButtonAction();
        return;
    }
    m_pageControl->setCurrentPage(page);
    switchGifPlay();
}

void HowToUseViewController::switchGifPlay()
{
    QWidget* page = viewtags::viewWithTag(m_scrollView, kPageTagBase + m_pageControl->currentPage());
    auto* gif = page ? qobject_cast<QLabel*>(viewtags::viewWithTag(page, kGifViewTag)) : nullptr;
    if (!gif)
        return;
    if (gif != m_gifImageView) {
        if (isPlaying(m_gifImageView))
            movieOf(m_gifImageView)->stop();
        m_gifImageView = gif;
    }
    // Always from the first frame when its page becomes current.
    if (isPlaying(gif))
        movieOf(gif)->stop();
    if (QMovie* movie = movieOf(gif))
        movie->start();
}

void HowToUseViewController::keyPressEvent(QKeyEvent* event)
{
    const int page = m_scrollView ? m_scrollView->contentOffsetX() / std::max(1, m_scrollView->pageWidth()) : 0;
    // The arrow pointing the way the pages go (left in a right-to-left layout) turns forward.
    int key = event->key();
    if (isRightToLeft() && (key == Qt::Key_Left || key == Qt::Key_Right))
        key = key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
    switch (key) {
    case Qt::Key_Right:
        m_scrollView->swipeToPage(std::min(page + 1, int(gifNumber) - 1));
        return;
    case Qt::Key_Left:
        // Back from the first page is nowhere: no swipe, so a one-page introduction stays.
        if (page > 0)
            m_scrollView->swipeToPage(page - 1);
        return;
    case Qt::Key_Escape:
        if (onStartUp) {
            skipButtonAction();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
