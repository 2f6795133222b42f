#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>

// Orientation of stored pixels, as photo metadata gives it (EXIF values in brackets): how the
// stored bitmap must be turned to look right.
enum class ImageOrientation {
    Up,  // [1]
    UpMirrored,  // [2]
    Down,  // [3]
    DownMirrored,  // [4]
    LeftMirrored,  // [5]
    Right,  // [6]
    RightMirrored,  // [7]
    Left,  // [8]
};

// The orientation for an EXIF orientation value; Up for anything unknown.
ImageOrientation orientationFromExif(int exif);

// The image turned right side up; an Up image comes back unchanged.
QImage fixOrientation(const QImage& image, ImageOrientation orientation);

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

// Image pixel under a canvas point.
QPointF canvasToImage(QPointF canvasPoint, QSizeF canvasSize, QSize imagePixels);

// The size at which a crop is fed to a network: unchanged from 128 to the cap on both sides,
// else the longer side brought to the cap, but the shorter side brought up to 128 when it is
// below. The cap is 512 for AOT-GAN (algorithm 1), else currentMaxResolution.
QSizeF getNewImageSize(QSizeF size, std::uint64_t currentMaxResolution, std::uint64_t algorithmType);

inline constexpr double kMinimumZoom = 1.0;
inline constexpr double kMaximumZoom = 10.0;
