#pragma once

#include "ui/painting/ToolPanels.h"
#include "core/painting/TouchDrawCanvas.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class MagnifierView;

// What the canvas asks of the editor at the end of a line-removal or smart-mark stroke.
class TouchDrawViewDelegate
{
public:
    virtual ~TouchDrawViewDelegate() = default;
    // crop: the working image's pixels inside rect; mask: the line's, of crop's size.
    virtual void performQuickRepairImageComplete(const QImage& crop, const imaging::RepairMask& mask, QRectF rect)
    {
        (void)crop, (void)mask, (void)rect;
    }
    // crop of the working image at origin; lines in crop pixels, valid during the call only.
    virtual void cuttedImageForGrabcut(const QImage& crop, QPointF origin, const std::vector<Line>& lines)
    {
        (void)crop, (void)origin, (void)lines;
    }
};

// The transparent canvas over the photo: turns mouse, pen and touch input into stroke segments,
// shows the marks, and renders the mask. The marks' logic lives in TouchDrawCanvas.
class TouchDrawView : public QWidget, public DeepFillSetRemoveLineWidthDelegate
{
    Q_OBJECT

public:
    explicit TouchDrawView(QWidget* parent = nullptr);
    ~TouchDrawView() override;

    TouchDrawCanvas& canvas() { return m_canvas; }
    const TouchDrawCanvas& canvas() const { return m_canvas; }

    TouchDrawViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TouchDrawViewDelegate* delegate) { m_delegate = delegate; }
    QImage sourceImage() const { return m_sourceImage; }
    void setSourceImage(const QImage& image) { m_sourceImage = image; }
    // The photo's zoom, for the loupe's magnification and the line widths shown.
    void setZoomScaleProvider(std::function<double()> provider) { m_zoomScale = std::move(provider); }

    // Touch input in canvas coordinates; every touch extends the one current segment.
    void touchesBegan(const QList<QPointF>& positions);
    void touchesMoved(const QList<QPointF>& positions);
    void touchesEnded();
    void touchesCancelled() { touchesEnded(); }

    void drawCircleWithSize(std::uint64_t panelType, float size);
    void changeRemoveLineWidth(float width) override { m_canvas.changeRemoveLineWidth(width); }
    void clean();
    void previousMaskItem();
    void nextMaskItem();
    void clearAllMaskItem();
    void addSmartMarkRegion(const std::vector<QPointF>& outline);
    QImage getImageWithSize(int width, int height) { return m_canvas.getImageWithSize(width, height); }
    imaging::RepairMask repairMask(QSize size) { return m_canvas.repairMask(size.width(), size.height()); }

    // The loupe while a finger is down; created on first use.
    MagnifierView* magnifierView();
    bool hasMagnifierView() const { return !m_magnifierView.isNull(); }

    void setBrushSizeViewHidden(bool hidden);
    void setAssitanceFunctionViewHidden(bool hidden);
    // The panels a stroke hides while it is drawn (size panel) and shows when it ends (assistance
    // bar); handed over by whoever lays them out, as they live outside the canvas's own tree.
    void setBrushSizeView(QWidget* panel) { m_brushSizeView = panel; }
    void setAssistanceFunctionView(QWidget* bar) { m_assistanceFunctionView = bar; }
    // The window the loupe shows in, and how a point of the canvas's parent maps there (through
    // the photo's zoom and scroll). Without a host the loupe shows in the canvas's own window.
    void setLoupeHost(std::function<QWidget*()> host, std::function<QPointF(QPointF)> parentToHost);
    // A point of the canvas in its host window (the loupe's), through the photo's zoom and scroll.
    QPointF mapToHost(QPointF inCanvas) const;
    // Where the brush preview circle goes, in canvas coordinates: the centre of what is visible.
    void setPreviewCentreProvider(std::function<QPointF()> provider) { m_previewCentre = std::move(provider); }
    QPointF previewCentre() const;

    // The outline a mouse user sees before painting: a circle of the stroke's size and mode where
    // the mouse hovers (canvas coordinates; none while it is away).
    std::optional<QPointF> hoverPosition() const { return m_hover; }
    double outlineDiameter() const { return m_canvas.strokeWidth(zoomScale()); }

    // The stroke drivers run when a line-removal or smart-mark stroke ends.
    void findLineOnSourceImage();
    void smartMarkOnSourceImage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    double zoomScale() const { return m_zoomScale ? m_zoomScale() : 1.0; }
    void dropMagnifier();
    void moveLoupeTo(QPointF position);
    // Repaints only around the newest segment.
    void updateAround(const Line& line);
    void setHover(std::optional<QPointF> position);
    QRectF outlineRect(QPointF centre) const;

    TouchDrawCanvas m_canvas;
    TouchDrawViewDelegate* m_delegate = nullptr;
    QImage m_sourceImage;
    std::function<double()> m_zoomScale;
    QPointer<MagnifierView> m_magnifierView;
    QPointer<QWidget> m_brushSizeView;
    QPointer<QWidget> m_assistanceFunctionView;
    std::function<QWidget*()> m_loupeHost;
    std::function<QPointF(QPointF)> m_parentToLoupeHost;
    std::function<QPointF()> m_previewCentre;
    bool m_mouseDown = false;
    // Where the mouse hovers, for the brush outline.
    std::optional<QPointF> m_hover;
};
