#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QButtonGroup;
class QVariantAnimation;
class TouchDrawView;


// The rendered colour of view at point (view coordinates).
QColor colorOfPoint(QWidget* view, QPoint point);
// Black or white for a grey, the HSV inverse for another colour, no colour for an invalid one.
QColor inverseColor(const QColor& color);

class DeepFillSetBrushSizeProtocol
{
public:
    virtual ~DeepFillSetBrushSizeProtocol() = default;
    virtual void sizeValueChanged(float size, std::uint64_t type) = 0;
    virtual void setBrushSizeViewHiddenTimerFire() = 0;
};

// The brush size strip above the toolbar: previews and sets the size, hides after a pause.
class DeepFillSetBrushSizeView : public QWidget
{
    Q_OBJECT

public:
    static constexpr float kMinimumSize = 0.8f;
    static constexpr float kMaximumSize = 6.0f;
    static constexpr float kInitialSize = 2.5f;
    static constexpr int kHideAfterMs = 1800;

    explicit DeepFillSetBrushSizeView(QWidget* parent = nullptr);

    std::uint64_t type() const { return m_type; }
    void setType(std::uint64_t type) { m_type = type; }
    DeepFillSetBrushSizeProtocol* delegate() const { return m_delegate; }
    void setDelegate(DeepFillSetBrushSizeProtocol* delegate) { m_delegate = delegate; }
    QSlider* slider() const { return m_slider; }
    QLabel* label() const { return m_label; }
    QTimer* timer() { return &m_timer; }
    float sliderSize() const;

    // Showing starts the auto-hide timer afresh; hiding stops it.
    void setVisible(bool visible) override;

    void sliderValueChanged();
    void sliderTouchEndAction();
    void timerFire();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::uint64_t m_type = 0;
    DeepFillSetBrushSizeProtocol* m_delegate = nullptr;
    QLabel* m_label = nullptr;
    QSlider* m_slider = nullptr;
    QTimer m_timer;
};

class DeepFillSetRemoveLineWidthDelegate
{
public:
    virtual ~DeepFillSetRemoveLineWidthDelegate() = default;
    virtual void changeRemoveLineWidth(float width) = 0;
};

// The line width choice for the line tools: automatic (the wire's own width), 1, 4 or 8. The
// choice is kept as a setting, across photos and starts; automatic until one is made.
class DeepFillSetRemoveLineWidthView : public QWidget
{
    Q_OBJECT

public:
    // The setting that keeps the choice: the width, 0 for automatic.
    static constexpr const char* kSettingKey = "RemoveLineWidth";
    static constexpr int kSegments = 4;
    // The width of each segment, 0 for automatic.
    static float widthAt(int index);

    explicit DeepFillSetRemoveLineWidthView(QWidget* parent = nullptr);

    qint64 selectedIndex() const { return m_selectedIndex; }
    float selectedWidth() const { return widthAt(int(m_selectedIndex)); }
    DeepFillSetRemoveLineWidthDelegate* delegate() const { return m_delegate; }
    // The delegate receives the kept width at once: a new canvas starts with the last choice.
    void setDelegate(DeepFillSetRemoveLineWidthDelegate* delegate);
    QToolButton* segment(int index) const;

    void changeSegmentValue(int index);

private:
    qint64 m_selectedIndex = 0;
    DeepFillSetRemoveLineWidthDelegate* m_delegate = nullptr;
    QButtonGroup* m_group = nullptr;
};

class DeepFillAssitanceFunctionViewDelegate
{
public:
    virtual ~DeepFillAssitanceFunctionViewDelegate() = default;
    virtual void previousMaskItem() {}
    virtual void nextMaskItem() {}
    virtual void clearAllMaskItem() {}
    virtual void performGoAction() {}
};

// Step back, step forward, clear all and GO for the marks; shows only when there is something
// to step through, with its buttons tinted against the photo behind them.
class DeepFillAssitanceFunctionView : public QWidget
{
    Q_OBJECT

public:
    explicit DeepFillAssitanceFunctionView(QWidget* parent = nullptr);
    ~DeepFillAssitanceFunctionView() override;

    DeepFillAssitanceFunctionViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(DeepFillAssitanceFunctionViewDelegate* delegate) { m_delegate = delegate; }
    // The canvas whose marks the bar steps through, and the view whose pixels lie behind the bar
    // (the photo's viewport), for the buttons' tint.
    void setCanvas(TouchDrawView* canvas) { m_canvas = canvas; }
    void setTintBackdrop(QWidget* backdrop) { m_backdrop = backdrop; }
    QToolButton* preButton() const { return m_preButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    QToolButton* clearAllButton() const { return m_clearAllButton; }
    QPushButton* goActionButton() const { return m_goActionButton; }
    int goActionButtonTag() const { return m_goTag; }

    // Shows only when asked to and canShowAssitanceFunctionView() holds.
    void setVisible(bool visible) override;
    bool canShowAssitanceFunctionView() const;
    void setAssitanceButtonsTintColor();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void startGoPulse();
    // GO's place in the bar, and GO drawn at scale (1 to 2 of the pulse) about it.
    QRect goButtonHome() const;
    void placeGoButton(double scale);

    DeepFillAssitanceFunctionViewDelegate* m_delegate = nullptr;
    QPointer<TouchDrawView> m_canvas;
    QPointer<QWidget> m_backdrop;
    QToolButton* m_preButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_clearAllButton = nullptr;
    QPushButton* m_goActionButton = nullptr;
    int m_goTag = 0;
    QPointer<QVariantAnimation> m_pulse;
};

// The container of the photo and the canvas: strokes that start in the margin beside the photo
// are forwarded to the canvas from where they enter it.
class DeepFillSuperOverView : public QWidget
{
    Q_OBJECT

public:
    explicit DeepFillSuperOverView(QWidget* parent = nullptr);

    std::uint64_t touchstates() const { return m_touchstates; }
    TouchDrawView* drawView() const { return m_drawView; }
    void setDrawView(TouchDrawView* view) { m_drawView = view; }

    // Positions in this view's coordinates.
    void touchesBeganOrMoved(const QList<QPointF>& positions);
    void touchesEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::uint64_t m_touchstates = 0;
    QPointer<TouchDrawView> m_drawView;
};
