#pragma once

#include <QRectF>
#include <QSizeF>

// Where the photo and its canvas lie in the editor's zoomable container.
struct EditorLayout
{
    QRectF imageViewFrame;  // also the canvas's frame
    QSizeF containerSize;
};

// The whole photo fits the part of the screen above the bottom toolbar (bottomInset high) and is
// centred there; the container is the screen itself. At the first zoom nothing scrolls, and once
// zoomed in, every edge of the photo can still be scrolled clear of the toolbar. Small photos are
// enlarged to fit, as on a phone, where a photo always filled the width.
EditorLayout arrangeImageView(QSize imagePixels, QSizeF screen, double bottomInset);

inline constexpr double kMinimumZoom = 1.0;
inline constexpr double kMaximumZoom = 10.0;
