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
    QPointF contentOffset;
};

// The photo spans the screen width, centred vertically when it leaves at least 100 points,
// else 50 points from the top with the container grown to scroll it; the container is 150
// points wider than the screen so 75 points of margin are reachable on either side.
EditorLayout arrangeImageView(QSize imagePixels, QSizeF screen);

// Image pixel under a canvas point.
QPointF canvasToImage(QPointF canvasPoint, QSizeF canvasSize, QSize imagePixels);

// The size at which a crop is fed to a network: unchanged from 128 to the cap on both sides,
// else the longer side brought to the cap, but the shorter side brought up to 128 when it is
// below. The cap is 512 for AOT-GAN (algorithm 1), else currentMaxResolution.
QSizeF getNewImageSize(QSizeF size, std::uint64_t currentMaxResolution, std::uint64_t algorithmType);

inline constexpr double kMinimumZoom = 1.0;
inline constexpr double kMaximumZoom = 10.0;
