#pragma once

#include <QImage>
#include <QSizeF>

#include <opencv2/core.hpp>

// Stands between QImage and OpenCV matrices, with the small image operations every engine and
// detector builds on. Stateless; every function is safe from any thread.
//
// Matrix conventions: a colour matrix is CV_8UC3 in blue-green-red order, a grey matrix CV_8UC1.
// Images returned are 8-bit grey (1 channel), RGB888 (3) or RGBX8888 (4, fourth byte ignored).
// Orientation metadata is never applied: the functions work on the stored pixels.
namespace imaging {

// Colour matrix (BGR) of the image. Transparent pixels are composed over black.
cv::Mat cvMatFromUIImage(const QImage& image);
// Grey matrix (luminance) of the image.
cv::Mat greyMat(const QImage& image);

// Image of a 1, 3 or 4 channel matrix. A matrix of another depth is first scaled by 255 into
// 8 bits and replaces the caller's matrix (a 0..1 float mask becomes 0..255). Null, with the
// log line "[error:] 错误的颜色通道", for an empty matrix or another element size.
QImage UIImageFromCVMat(cv::Mat& mat);

// RGB image of the truncated target size: area interpolation when the requested width is
// below the source width, else Lanczos-4 (only the width decides). Null below 1 x 1.
QImage resizeImage(const QImage& image, QSizeF size);

// Opaque RGB copy of the same size.
QImage transferImageToRGB(const QImage& image);

// In place: m = 1.5 m - 0.5 Gaussian(m; 5 x 5, sigma 5) + 1, saturated, same depth. The offset of
// 1 (not 0) makes a uniform area one level brighter.
void sharpenMat(cv::Mat& m);
// The same on an image, as RGB. Null for a null image.
QImage unsharpMask(const QImage& image);

// True when the mean of the three channel means is at most 120.
bool isImageDarkColor(const QImage& image);

// Grey image holding 255 where the luminance of the mask is above 100, else 0.
QImage getThreshedMaskImage(const QImage& image);

// Truncated towards zero like a C cast, but defined for values no int can hold (clamped to
// ±2^30, far outside any picture) and 0 for NaN.
int truncated(double v);

}  // namespace imaging
