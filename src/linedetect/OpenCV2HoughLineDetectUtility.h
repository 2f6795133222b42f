#pragma once

#include "painting/Line.h"

#include <QImage>
#include <QSizeF>

#include <opencv2/core.hpp>

#include <vector>

// In place: m = 1.5 m - 0.5 Gaussian(m; 5 x 5, sigma 5) + 1, saturated, same depth. The offset of
// 1 (not 0) makes a uniform area one level brighter.
void sharpenMat(cv::Mat& m);

// Stands between QImage and OpenCV matrices, with the small image operations built on that pair.
// Stateless; every operation is safe from any thread.
//
// Matrix conventions: a colour matrix is CV_8UC3 in blue-green-red order, a grey matrix CV_8UC1.
// Images returned are 8-bit grey (1 channel), RGB888 (3) or RGBX8888 (4, fourth byte ignored).
// Orientation metadata is never applied: the operations work on the stored pixels.
class OpenCV2HoughLineDetectUtility
{
public:
    // Colour matrix (BGR) of the image. Transparent pixels are composed over black.
    static cv::Mat cvMatFromUIImage(const QImage& image);
    // Grey matrix (luminance) of the image.
    static cv::Mat greyMat(const QImage& image);

    // Image of a 1, 3 or 4 channel matrix. A matrix of another depth is first scaled by 255 into
    // 8 bits and replaces the caller's matrix (a 0..1 float mask becomes 0..255). Null, with the
    // log line "[error:] 错误的颜色通道", for an empty matrix or another element size.
    static QImage UIImageFromCVMat(cv::Mat& mat);

    // RGB image of the truncated target size: area interpolation when the requested width is
    // below the source width, else Lanczos-4 (only the width decides). Null below 1 x 1.
    static QImage resizeImage(const QImage& image, QSizeF size);

    // Opaque RGB copy of the same size.
    static QImage transferImageToRGB(const QImage& image);

    // 1.5 x image - 0.5 x Gaussian(5 x 5, sigma 5) + 1, as RGB. Null for a null image.
    static QImage unsharpMask(const QImage& image);

    // True when the mean of the three channel means is at most 120.
    static bool isImageDarkColor(const QImage& image);

    // Grey image holding 255 where the luminance of the mask is above 100, else 0.
    static QImage getThreshedMaskImage(const QImage& image);

    // Line mask: an 8-bit grey image of the truncated size, 255 on the segments drawn 8-connected
    // with the truncated width and then dilated by one pixel on every side, 0 elsewhere.
    // Segment points are pixel coordinates of that image. Null below 1 x 1 or a width below 1.
    static QImage getMaskImageWithSize(QSizeF size, const std::vector<Line>& lines, float lineWidth);

    // The straight line in the crop that the guide stroke (baseLines, crop pixels) was drawn
    // along: agreeing Hough segments, the largest group on one line, in order and bridged where
    // the gaps follow the stroke. The stroke itself when nothing is found. Large crops are worked
    // on reduced, and baseLines are then rewritten to the reduced scale. baseLinesLength is unused.
    static std::vector<Line> getHoughLineSegmentsOfStraightLineInPhoto(const QImage& crop, std::vector<Line>& baseLines,
                                                                       float baseLinesLength);
    // The curved line along the guide stroke: agreeing short segments within 80 pixels of it,
    // each linked to the next that continues it. The stroke itself when nothing links.
    static std::vector<Line> getHoughLineSegmentsOfCurveLineInPhoto(const QImage& crop, const std::vector<Line>& baseLines);
};
