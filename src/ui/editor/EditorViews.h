#pragma once

#include "core/editor/EditorGeometry.h"

#include <QGraphicsView>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <vector>

// Shows the photo at its full resolution inside the zoomable container: the edit document's current
// photo, or, while a comparison is held, the photo as opened instead. Showing never changes what
// it shows.
class PhotoImageView : public QWidget
{
public:
    explicit PhotoImageView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    // The photo shown when no comparison is held.
    const QImage& image() const { return m_image; }
    // While held, comparison shows instead (a null one shows nothing); release shows the image.
    void holdComparison(const QImage& comparison);
    void releaseComparison();
    bool isComparing() const { return m_comparing; }
    // What is on screen.
    const QImage& shownImage() const { return m_comparing ? m_comparison : m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The shown image halved as often as the shown size allows, so that a repaint of a large photo
    // samples no more pixels than it shows.
    const QImage& levelFor(double shownWidth);
    void resetLevels();

    QImage m_image;
    QImage m_comparison;
    bool m_comparing = false;
    std::vector<QImage> m_levels;
};

// The scroll view: zooms (from the whole photo at 1x to 10x: pinch, Ctrl+wheel, +, -, 0) and pans
// the container.
class EditorScrollView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit EditorScrollView(QWidget* parent = nullptr);
    double zoomScale() const { return m_zoom; }
    // Panning (dragging and plain wheel scrolling) is off while a marking tool draws; zooming by
    // Ctrl+wheel and the keys stays.
    void setPanningEnabled(bool enabled);
    bool isPanningEnabled() const { return m_panning; }
    // Clamped to the zoom limits; keeps the point under `anchor` (viewport coordinates) fixed.
    void setZoomScale(double zoom, QPointF anchor);
    void zoomIn() { setZoomScale(m_zoom * 1.25, viewport()->rect().center()); }
    void zoomOut() { setZoomScale(m_zoom / 1.25, viewport()->rect().center()); }
    // The whole photo, centred.
    void resetZoom();
    // Below 1 only so far that a small photo, enlarged to fit, can be seen at its own pixels.
    void setMinimumZoom(double zoom) { m_minimumZoom = std::min(zoom, kMinimumZoom); }

signals:
    void zoomChanged(double zoom);
    void scrollEnded();
    void tapped();

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double m_zoom = 1.0;
    double m_minimumZoom = kMinimumZoom;
    bool m_panning = true;
    QPoint m_pressPosition;
};
