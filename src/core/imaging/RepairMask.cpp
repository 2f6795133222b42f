/*
 * Builds binary repair masks from drawn images or grey matrices with one threshold, and derives
 * bounding boxes, cropped masks and grey images from them. fromCoverage reads Grayscale8 pixels in
 * place and sends every other format through greyMat; both end in fromGrey, which thresholds into
 * a new matrix that the mask owns.
 */
#include "core/imaging/RepairMask.h"

#include "core/imaging/ImageConversion.h"

#include <opencv2/imgproc.hpp>

namespace imaging {

RepairMask RepairMask::fromCoverage(const QImage& coverage)
{
    if (coverage.isNull())
        return {};
    if (coverage.format() == QImage::Format_Grayscale8) {
        // A view of the image's buffer; the threshold writes a new matrix, so the mask does not
        // keep it.
        const cv::Mat view(coverage.height(), coverage.width(), CV_8UC1, const_cast<uchar*>(coverage.constBits()),
                           size_t(coverage.bytesPerLine()));
        return fromGrey(view);
    }
    return fromGrey(greyMat(coverage));
}

RepairMask RepairMask::fromGrey(const cv::Mat& grey)
{
    if (grey.empty() || grey.type() != CV_8UC1)
        return {};
    cv::Mat binary;
    // THRESH_BINARY keeps what is above its value: one below the threshold.
    cv::threshold(grey, binary, kThreshold - 1, 255, cv::THRESH_BINARY);
    return RepairMask(binary);
}

QRect RepairMask::boundingRect() const
{
    if (isNull())
        return {};
    const cv::Rect r = cv::boundingRect(m_mat);
    return r.area() > 0 ? QRect(r.x, r.y, r.width, r.height) : QRect();
}

RepairMask RepairMask::cropped(QRect rect) const
{
    const QRect inside = rect.intersected(QRect(QPoint(0, 0), size()));
    if (inside.isEmpty())
        return {};
    // Cloned, so the crop shares no pixels with this mask.
    return RepairMask(m_mat(cv::Rect(inside.x(), inside.y(), inside.width(), inside.height())).clone());
}

QImage RepairMask::toImage() const
{
    if (isNull())
        return {};
    QImage image(width(), height(), QImage::Format_Grayscale8);
    // Row by row, because the image's scanlines may be padded past the mask's width.
    for (int y = 0; y < height(); ++y)
        std::copy_n(m_mat.ptr<uchar>(y), width(), image.scanLine(y));
    return image;
}

}  // namespace imaging
