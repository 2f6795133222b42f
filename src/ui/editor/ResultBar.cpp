#include "ui/editor/ResultBar.h"

#include "core/platform/Localization.h"
#include "ui/painting/ViewTags.h"
#include "ui/platform/Artwork.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace {

void setTint(QToolButton* button, const QColor& tint)
{
    button->setProperty("tint", tint);
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 77); border: 2px solid %1;"
                                         " border-radius: %2px; }")
                              .arg(tint.name())
                              .arg(ResultBar::kButtonSide / 2));
    if (!button->property("tinted").toBool())
        return;
    // The image drawn in the tint: white when there is somewhere to go, grey at the end. Right to
    // left, "previous" sits at the right and points there.
    QImage image = artwork::image(button->property("imageName").toString()).pixmap(96, 96).toImage();
    if (button->layoutDirection() == Qt::RightToLeft)
        image = image.mirrored(true, false);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    painter.end();
    button->setIcon(QIcon(QPixmap::fromImage(image)));
}

QToolButton* makeButton(QWidget* bar, const QString& image, bool tinted, const char* nameKey, const char* hintKey)
{
    auto* button = new QToolButton(bar);
    button->setFixedSize(ResultBar::kButtonSide, ResultBar::kButtonSide);
    button->setIconSize(QSize(30, 30));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("imageName", image);
    button->setProperty("tinted", tinted);
    button->setIcon(artwork::image(image));
    button->setToolTip(platform::localizedString(hintKey));
    button->setAccessibleName(platform::localizedString(nameKey));
    setTint(button, Qt::white);
    return button;
}

}  // namespace

ResultBar::ResultBar(QWidget* screen) : QWidget(screen)
{
    viewtags::setTag(this, kTag);
    m_previous = makeButton(this, QStringLiteral("adjustLeft_icon"), true, "previousResult", "previousResult");
    viewtags::setTag(m_previous, kPreviousResultTag);
    m_previous->hide();
    m_tryAnother = makeButton(this, QStringLiteral("adjust_icon"), true, "tryAnother", "tryAnotherHint");
    viewtags::setTag(m_tryAnother, kTryAnotherTag);
    m_done = makeButton(this, QStringLiteral("done_icon"), false, "done", "keepResultHint");
    // Over "previous" while it slides out from under it.
    m_tryAnother->raise();
    m_counter = new QLabel(this);
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 77); border-radius: 13px; }"));
    connect(m_previous, &QToolButton::clicked, this, &ResultBar::previousResultClicked);
    connect(m_tryAnother, &QToolButton::clicked, this, &ResultBar::tryAnotherClicked);
    connect(m_done, &QToolButton::clicked, this, &ResultBar::doneClicked);

    // The slide: "previous" comes out from under "try another" to its own place, 0.6 points each
    // 10 ms (one second). Only it moves, and only into room kept for it from the first result.
    m_slide.setInterval(10);
    connect(&m_slide, &QTimer::timeout, this, [this] {
        ++m_slideTicks;
        layoutButtons();
        if (std::lround(0.6 * m_slideTicks) >= 2 * kSlideDistance)
            m_slide.stop();
    });
    placeIn(screen->size());
}

QColor ResultBar::tint(const QToolButton* button)
{
    return button->property("tint").value<QColor>();
}

void ResultBar::placeIn(QSize screen)
{
    setGeometry(0, screen.height() - 150, screen.width(), kHeight);
    layoutButtons();
}

void ResultBar::layoutButtons()
{
    // From the first result on, "try another" and "done" are where they stay, and "previous" has
    // its room: no button moves under a pointer resting on it. Right to left, mirrored.
    const int start = width() / 4 - kButtonSide / 2;
    const int previousAt = isSliding() ? start + kSlideDistance - int(std::lround(0.6 * m_slideTicks))
                                       : start - kSlideDistance;
    const auto place = [this](QWidget* widget, QRect leftToRight) {
        widget->setGeometry(QStyle::visualRect(layoutDirection(), rect(), leftToRight));
    };
    place(m_previous, QRect(previousAt, 20, kButtonSide, kButtonSide));
    place(m_tryAnother, QRect(start + kSlideDistance, 20, kButtonSide, kButtonSide));
    place(m_done, QRect(3 * width() / 4 - kButtonSide / 2, 20, kButtonSide, kButtonSide));
    place(m_counter, QRect(width() / 2 - 40, 32, 80, 26));
}

void ResultBar::resultArrived(qint64 index, qint64 count, int maximum)
{
    if (++m_arrivals == 2) {
        m_slideTicks = 0;
        m_slide.start();
        layoutButtons();
        m_previous->show();
    }
    showPosition(index, count, maximum);
}

void ResultBar::stepped(qint64 index, qint64 count, int maximum)
{
    showPosition(index, count, maximum);
}

void ResultBar::showPosition(qint64 index, qint64 count, int maximum)
{
    setTint(m_previous, index == 0 ? kEndOfListGrey : QColor(Qt::white));
    setTint(m_tryAnother, count == maximum && index == count - 1 ? kEndOfListGrey : QColor(Qt::white));
    m_counter->setText(platform::localizedString("ResultCounter").arg(count > 0 ? index + 1 : 0).arg(maximum));
    m_counter->setAccessibleName(m_counter->text());
}
