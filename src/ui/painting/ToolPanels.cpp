/*
 * Builds the editor's floating tool panels and the layer that turns mouse and touch input into
 * strokes on a TouchDrawView. The brush size panel reports slider changes and asks its delegate to
 * hide it after a pause that any use extends. The line width panel keeps its chosen width in user
 * settings and reports it. The assistance bar steps through or clears marks and sends GO; it tints
 * its icons against the backdrop behind them and pulses GO on its first show. The panels call out
 * through delegate pointers that may be null, and each call checks its pointer first.
 */
#include "ui/painting/ToolPanels.h"

#include "ui/painting/TouchDrawView.h"
#include "ui/painting/ViewTags.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/platform/Artwork.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QTouchEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// The slider works in hundredths of a brush size unit.
constexpr int kSliderScale = 100;

}  // namespace

QColor colorOfPoint(QWidget* view, QPoint point)
{
    if (!view)
        return {};
    // One pixel is grabbed from the view's rendering; a null view or a null grab gives an invalid
    // colour.
    const QImage pixel = view->grab(QRect(point, QSize(1, 1))).toImage();
    if (pixel.isNull())
        return {};
    return pixel.pixelColor(0, 0);
}

QColor inverseColor(const QColor& color)
{
    if (!color.isValid())
        return {};
    // Greys have no hue to turn, so they go to black or white by lightness: (200, 200, 200) is
    // 0.78, at least 0.53, so it becomes black; alpha is kept.
    if (color.red() == color.green() && color.green() == color.blue()) {
        const double w = color.redF();
        QColor c = w >= 0.53 ? QColor(Qt::black) : QColor(Qt::white);
        c.setAlphaF(color.alphaF());
        return c;
    }
    float h, s, v, a;
    color.getHsvF(&h, &s, &v, &a);
    // Qt reports hue -1 for colours without one; that becomes 0. The hue is then mirrored (1 - h,
    // with 0 kept at 0) and saturation and value are inverted: navy (0, 0, 128), with h 0.667, s
    // 1, v 0.5, becomes h 0.333, s 0, v 0.5, a mid grey.
    if (h < 0)
        h = 0;
    return QColor::fromHsvF(1.0f - h >= 1.0f ? 0.0f : 1.0f - h, 1.0f - s, 1.0f - v, a);
}

DeepFillSetBrushSizeView::DeepFillSetBrushSizeView(QWidget* parent) : QWidget(parent)
{
    viewtags::setTag(this, viewtags::kBrushSizeView);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("DeepFillSetBrushSizeView { background: rgba(34, 34, 34, 204); }"));

    m_label = new QLabel(platform::localizedString("size"), this);
    m_label->setStyleSheet(QStringLiteral("color: white; font-size: 13px; background: transparent;"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_slider = new QSlider(Qt::Horizontal, this);
    // Sizes are held as slider integers in hundredths, so a size of 12.5 is value 1250; sliderSize
    // divides back.
    m_slider->setRange(int(kMinimumSize * kSliderScale), int(kMaximumSize * kSliderScale));
    m_slider->setValue(int(kInitialSize * kSliderScale));
    // Tracking sends valueChanged during a drag, not only on release, so the delegate sees every
    // step.
    m_slider->setTracking(true);
    m_slider->setAccessibleName(platform::localizedString("brushSize"));
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider { background: transparent; }"
        "QSlider::groove:horizontal { height: 4px; background: white; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #00ffff; border-radius: 2px; }"
        "QSlider::handle:horizontal { image: url(:/images/sliderThumbImg.svg); width: 26px; height: 26px;"
        "  margin: -11px 0; }"));
    connect(m_slider, &QSlider::valueChanged, this, &DeepFillSetBrushSizeView::sliderValueChanged);
    connect(m_slider, &QSlider::sliderReleased, this, &DeepFillSetBrushSizeView::sliderTouchEndAction);

    // A single pause runs before hiding and is restarted by any use; the delegate, not the panel,
    // does the hiding.
    m_timer.setSingleShot(true);
    m_timer.setInterval(kHideAfterMs);
    connect(&m_timer, &QTimer::timeout, this, &DeepFillSetBrushSizeView::timerFire);
    // A pointer moving over the panel is on its way to the slider: the pause starts again. One
    // that rests there does not keep the panel up.
    for (QWidget* watched : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_slider)}) {
        // Mouse tracking lets moves reach the filter with no button pressed.
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }
}

bool DeepFillSetBrushSizeView::eventFilter(QObject* watched, QEvent* event)
{
    // Only a pause that is already running is extended, so moves after it has fired or stopped
    // cannot start it again; the event is never consumed.
    if (event->type() == QEvent::MouseMove && m_timer.isActive())
        m_timer.start();
    return QWidget::eventFilter(watched, event);
}

float DeepFillSetBrushSizeView::sliderSize() const
{
    return float(m_slider->value()) / kSliderScale;
}

void DeepFillSetBrushSizeView::setVisible(bool visible)
{
    // Each show starts a fresh full pause, and a hide leaves no pause that could fire later.
    m_timer.stop();
    if (visible)
        m_timer.start();
    QWidget::setVisible(visible);
}

void DeepFillSetBrushSizeView::sliderValueChanged()
{
    // Every change counts as use, whether by dragging, a click on the track or a key: the pause
    // before hiding starts again.
    m_timer.start();
    // The smart-mark stroke has a width of its own; its panel only shows.
    if (m_type <= 1 && m_delegate)
        m_delegate->sizeValueChanged(sliderSize(), m_type);
}

void DeepFillSetBrushSizeView::sliderTouchEndAction()
{
    // A release is reported with the fixed pair -1.0 and type 0 instead of the slider's size, and,
    // like value changes, only for the brush and eraser panels.
    if (m_type <= 1 && m_delegate)
        m_delegate->sizeValueChanged(-1.0f, 0);
    // The pause counts from the release.
    m_timer.start();
}

void DeepFillSetBrushSizeView::timerFire()
{
    // Never while the slider is held.
    if (m_slider->isSliderDown()) {
        // While the slider is held, the pause simply begins again, so the panel can only go after
        // a release.
        m_timer.start();
        return;
    }
    m_timer.stop();
    // The delegate decides what hiding means; with no delegate the panel stays up.
    if (m_delegate)
        m_delegate->setBrushSizeViewHiddenTimerFire();
}

void DeepFillSetBrushSizeView::resizeEvent(QResizeEvent*)
{
    // The slider is two thirds of the width, centred, with 5 pixels above and below; the label is
    // 50 wide, with a 5-pixel gap before the slider. A 360x50 panel gives the slider x 60 and
    // width 240, and the label x 5 and y 15.
    const int sliderWidth = width() * 2 / 3;
    const int sliderHeight = height() - 10;
    const int x = (width() - sliderWidth) / 2;
    // Right to left, the label sits right of the slider.
    m_slider->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(x, 5, sliderWidth, sliderHeight)));
    m_label->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(x - 5 - 50, (height() - 20) / 2, 50, 20)));
}

float DeepFillSetRemoveLineWidthView::widthAt(int index)
{
    // Index 0 is the automatic width, 0; any index out of range is treated as automatic too.
    static const float widths[kSegments] = {0.0f, 1.0f, 4.0f, 8.0f};
    return index >= 0 && index < kSegments ? widths[index] : 0.0f;
}

DeepFillSetRemoveLineWidthView::DeepFillSetRemoveLineWidthView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "DeepFillSetRemoveLineWidthView { background: transparent; }"
        "QToolButton { background: rgba(34, 34, 34, 204); border: none; color: white; }"
        "QToolButton:checked { background: rgba(0, 255, 255, 160); color: grey; }"));
    m_group = new QButtonGroup(this);
    // Exclusive checking means choosing one segment unchecks the others.
    m_group->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < kSegments; ++i) {
        auto* button = new QToolButton(this);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
        button->setCheckable(true);
        if (i == 0) {
            // Automatic: the width the wire measures. Its face is the word, no stroke picture.
            button->setText(platform::localizedString("lineWidthAutomaticShort"));
            button->setToolTip(platform::localizedString("lineWidthAutomatic"));
        } else {
            const int width = int(widthAt(i));
            button->setText(QString::number(width));
            static const char* const images[] = {"setLineWidth_thin.png", "setLineWidth_middle.png",
                                                 "setLineWidth_thick.png"};
            // The images are indexed from segment 1, because segment 0 shows only its word.
            button->setIcon(artwork::image(QString::fromLatin1(images[i - 1])));
            button->setIconSize(QSize(60, 30));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setToolTip(platform::localizedString("lineWidth").arg(width));
        }
        button->setAccessibleName(button->toolTip());
        // Each button's id is its index, so idClicked hands changeSegmentValue the index and
        // widthAt turns it into a width.
        m_group->addButton(button, i);
    }
    // The kept choice; anything unknown in the setting is automatic.
    const qint64 kept = platform::UserDefaults::integerForKey(QString::fromLatin1(kSettingKey));
    m_selectedIndex = 0;
    // A kept width maps back to its segment: 4 gives index 2, while 0 or any width not in the
    // table leaves index 0.
    for (int i = 1; i < kSegments; ++i)
        if (qint64(widthAt(i)) == kept)
            m_selectedIndex = i;
    m_group->button(int(m_selectedIndex))->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, &DeepFillSetRemoveLineWidthView::changeSegmentValue);
}

void DeepFillSetRemoveLineWidthView::setDelegate(DeepFillSetRemoveLineWidthDelegate* delegate)
{
    m_delegate = delegate;
    // The current width is reported at once, so a new delegate starts in step with the checked
    // segment.
    if (m_delegate)
        m_delegate->changeRemoveLineWidth(selectedWidth());
}

QToolButton* DeepFillSetRemoveLineWidthView::segment(int index) const
{
    // This is null when no button has that index.
    return qobject_cast<QToolButton*>(m_group->button(index));
}

void DeepFillSetRemoveLineWidthView::changeSegmentValue(int index)
{
    if (index < 0 || index >= kSegments)
        return;
    m_selectedIndex = index;
    // Checking the button here keeps the segments right when the method is called without a click.
    if (QAbstractButton* button = m_group->button(index))
        button->setChecked(true);
    // The width is kept, not the index, with automatic stored as 0, which the constructor maps
    // back to segment 0.
    platform::UserDefaults::setInteger(QString::fromLatin1(kSettingKey), qint64(widthAt(index)));
    if (m_delegate)
        m_delegate->changeRemoveLineWidth(widthAt(index));
}

DeepFillAssitanceFunctionView::DeepFillAssitanceFunctionView(QWidget* parent) : QWidget(parent)
{
    viewtags::setTag(this, viewtags::kAssistanceView);
    setAttribute(Qt::WA_TranslucentBackground);
    const auto makeButton = [this](const QString& image, const QString& name) {
        auto* button = new QToolButton(this);
        button->setAccessibleName(name);
        // imageName is stored on each button so that setAssitanceButtonsTintColor can redraw the
        // same image in another colour; icons start white.
        button->setProperty("imageName", image);
        button->setIcon(artwork::image(image, Qt::white));
        button->setIconSize(QSize(30, 30));
        button->setToolTip(name);
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
        return button;
    };
    m_preButton = makeButton(QStringLiteral("pre_mask_btn.png"), platform::localizedString("previousMark"));
    m_nextButton = makeButton(QStringLiteral("next_mask_btn.png"), platform::localizedString("nextMark"));
    m_clearAllButton = makeButton(QStringLiteral("clearAll_mask_btn.png"), platform::localizedString("clearAll"));
    m_goActionButton = new QPushButton(platform::localizedString("go"), this);
    m_goActionButton->setAccessibleName(m_goActionButton->text());
    m_goActionButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255, 215, 0, 204); color: white; font-weight: bold; font-size: 15px;"
        "  border: 2px solid rgba(255, 255, 255, 204); border-radius: 20px; }"));
    m_goActionButton->setToolTip(platform::localizedString("goHint"));

    connect(m_preButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->previousMaskItem();
    });
    connect(m_nextButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->nextMaskItem();
    });
    connect(m_clearAllButton, &QToolButton::clicked, this, [this] {
        // Clear all and GO hide the bar after their delegate call; previous and next leave it up.
        if (m_delegate)
            m_delegate->clearAllMaskItem();
        setVisible(false);
    });
    connect(m_goActionButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->performGoAction();
        setVisible(false);
    });
}

void DeepFillAssitanceFunctionView::resizeEvent(QResizeEvent*)
{
    const int y = (height() - 40) / 2;
    // Right to left, the mark buttons start at the right and GO is at the left.
    const auto place = [this](QWidget* button, const QRect& leftToRight) {
        button->setGeometry(QStyle::visualRect(layoutDirection(), rect(), leftToRight));
    };
    // The three mark buttons are 40 pixels square at x 10, 60 and 110, centred vertically, and
    // mirrored right to left.
    place(m_preButton, QRect(10, y, 40, 40));
    place(m_nextButton, QRect(60, y, 40, 40));
    place(m_clearAllButton, QRect(110, y, 40, 40));
    // A resize during the pulse keeps GO at its current scale rather than snapping it back.
    placeGoButton(m_pulse && m_pulse->state() == QAbstractAnimation::Running ? m_pulse->currentValue().toDouble() : 1.0);
}

QRect DeepFillAssitanceFunctionView::goButtonHome() const
{
    // GO's home is 40 pixels square, 3 pixels from the trailing edge, centred vertically.
    return QStyle::visualRect(layoutDirection(), rect(), QRect(width() - 43, (height() - 40) / 2, 40, 40));
}

void DeepFillAssitanceFunctionView::placeGoButton(double scale)
{
    // The pulse grows GO about its own place (mirrored right to left), scale 2 being no larger than
    // the bar and the window's edge allow, so that it is never drawn cut off.
    const QRect home = goButtonHome();
    const QPointF centre = QRectF(home).center();
    // On a 400x50 bar the home is at x 357 with its centre at x 377, so room is min(80, 50, 754,
    // 46) = 46, and GO is 43 at scale 1.5 and 46 at scale 2; when room is under 40, GO stays 40.
    const double room = std::min({80.0, double(height()), 2.0 * centre.x(), 2.0 * (width() - centre.x())});
    const double side = 40.0 + (scale - 1.0) * std::max(0.0, room - 40.0);
    m_goActionButton->setGeometry(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side).toRect());
}

bool DeepFillAssitanceFunctionView::canShowAssitanceFunctionView() const
{
    // The bar may show only when the canvas's touchDrawViewMaskObjects has at least two entries.
    return m_canvas && m_canvas->canvas().touchDrawViewMaskObjects.size() > 1;
}

void DeepFillAssitanceFunctionView::setVisible(bool visible)
{
    // A show request that this check refuses hides the bar instead, and every hide stops the
    // pulse.
    if (visible && canShowAssitanceFunctionView()) {
        setAssitanceButtonsTintColor();
        QWidget::setVisible(true);
        return;
    }
    if (m_pulse)
        m_pulse->stop();
    QWidget::setVisible(false);
}

void DeepFillAssitanceFunctionView::setAssitanceButtonsTintColor()
{
    if (m_backdrop) {
        // Each mark button samples the backdrop pixel under its centre, mapped through global
        // coordinates, and takes the inverse colour; where no valid colour comes back, the icon
        // keeps its current colour.
        for (QToolButton* button : {m_preButton, m_nextButton, m_clearAllButton}) {
            const QPoint centre = button->geometry().center();
            const QPoint behind = m_backdrop->mapFromGlobal(mapToGlobal(centre));
            const QColor tint = inverseColor(colorOfPoint(m_backdrop, behind));
            if (tint.isValid())
                button->setIcon(artwork::image(button->property("imageName").toString(), tint));
        }
    }
    // m_goTag is set here and never cleared in this file, so the pulse starts only on the first
    // show that gets this far.
    if (m_goTag == 0) {
        m_goTag = 1;
        startGoPulse();
    }
}

DeepFillAssitanceFunctionView::~DeepFillAssitanceFunctionView()
{
    // A pulse still running is deleted with the children, after this class is gone, and says it
    // stopped: nothing of this bar may answer then.
    if (m_pulse)
        m_pulse->disconnect(this);
}

void DeepFillAssitanceFunctionView::startGoPulse()
{
    // Scale 1 -> 1.5 -> 2 -> 1.5 -> 1 over 0.6 s, three times, after 0.6 s: once per bar. Scale 2
    // is as large as the bar lets GO grow (placeGoButton).
    auto* pulse = new QVariantAnimation(this);
    pulse->setDuration(600);
    pulse->setLoopCount(3);
    pulse->setStartValue(1.0);
    pulse->setKeyValueAt(0.25, 1.5);
    pulse->setKeyValueAt(0.5, 2.0);
    pulse->setKeyValueAt(0.75, 1.5);
    pulse->setEndValue(1.0);
    connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        placeGoButton(value.toDouble());
    });
    // However it ends (done, or stopped as the bar hides), GO is back at its place.
    connect(pulse, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Stopped)
            placeGoButton(1.0);
    });
    m_pulse = pulse;
    // The delay runs in the pulse's context, so a pulse deleted with the bar before the delay ends
    // is never started; DeleteWhenStopped frees the pulse after its third loop or when it is
    // stopped.
    QTimer::singleShot(600, pulse, [pulse] { pulse->start(QAbstractAnimation::DeleteWhenStopped); });
}

DeepFillSuperOverView::DeepFillSuperOverView(QWidget* parent) : QWidget(parent)
{
    // Touch events must be requested on the widget before they arrive; the window colour is filled
    // black behind the children.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

void DeepFillSuperOverView::touchesBeganOrMoved(const QList<QPointF>& positions)
{
    if (!m_drawView || !m_drawView->isEnabled())
        return;
    for (const QPointF& p : positions) {
        // The geometry is in this widget's coordinates, so this check and mapFromParent rely on
        // the draw view being a direct child.
        if (!m_drawView->geometry().contains(p.toPoint()))
            continue;  // movements beside the photo are dropped
        const QPointF inCanvas = m_drawView->mapFromParent(p);
        // State 0 is idle, 1 is begun and 2 is moving: the first point inside the photo starts a
        // stroke, and every later point, from any finger in the event, continues that same stroke.
        if (m_touchstates == 0) {
            m_touchstates = 1;
            m_drawView->touchesBegan({inCanvas});
        } else {
            m_touchstates = 2;
            m_drawView->touchesMoved({inCanvas});
        }
    }
}

void DeepFillSuperOverView::touchesEnded()
{
    // An end with no stroke begun, as after touches only beside the photo, is dropped.
    if (m_touchstates == 0 || !m_drawView)
        return;
    // The state is reset before the call, so the next point starts a new stroke.
    m_touchstates = 0;
    m_drawView->touchesEnded();
}

void DeepFillSuperOverView::mousePressEvent(QMouseEvent* event)
{
    // With no tool chosen the press is not ours: the scroll view pans with it.
    if (event->button() != Qt::LeftButton || !m_drawView || !m_drawView->isEnabled()) {
        event->ignore();
        return;
    }
    touchesBeganOrMoved({event->position()});
}

void DeepFillSuperOverView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without the left button are hovering and draw nothing.
    if (event->buttons() & Qt::LeftButton)
        touchesBeganOrMoved({event->position()});
}

void DeepFillSuperOverView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        touchesEnded();
}

bool DeepFillSuperOverView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: {
        QList<QPointF> positions;
        // Every point of the event is passed on, whether pressed, moved or still.
        for (const QEventPoint& point : static_cast<QTouchEvent*>(event)->points())
            positions << point.position();
        touchesBeganOrMoved(positions);
        // Accepting TouchBegin is what makes Qt send the later updates and the end to this widget.
        event->accept();
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // A cancel ends the stroke just as a lift does, so the draw view is never left with a
        // stroke open.
        touchesEnded();
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}
