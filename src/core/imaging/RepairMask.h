#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <opencv2/core/mat.hpp>

namespace imaging {

// What a repair replaces: an 8-bit single-channel matrix of one photo's (or one crop's) pixels,
// 255 = repair, 0 = keep, nothing in between. Marks drawn anti-aliased (the canvas's mask, a line
// mask, a mask file) become one here, read once at one threshold; the crop, the engines and the
// paste take it as it is.
class RepairMask
{
public:
    // A drawn pixel at this level or above is marked: anti-aliased edges count from 100 up, as the
    // networks' inputs always counted them.
    static constexpr int kThreshold = 100;
    static constexpr bool marks(int level) { return level >= kThreshold; }

    RepairMask() = default;
    // The marks of a drawn image, by luminance (grey, RGB or RGBA; alpha is not read). Null for a
    // null image.
    static RepairMask fromCoverage(const QImage& coverage);
    // The marks of a CV_8UC1 matrix, by level; null for any other type.
    static RepairMask fromGrey(const cv::Mat& grey);

    bool isNull() const { return m_mat.empty(); }
    int width() const { return m_mat.cols; }
    int height() const { return m_mat.rows; }
    QSize size() const { return QSize(m_mat.cols, m_mat.rows); }
    // CV_8UC1, 0 or 255. Shared, never to be written.
    const cv::Mat& mat() const { return m_mat; }
    bool isMarked(int x, int y) const { return m_mat.at<uchar>(y, x) != 0; }
    // The marked pixels' bounding rectangle; empty when nothing is marked.
    QRect boundingRect() const;

    // The pixels inside rect (clipped to the mask), as a mask of their own; null when that is empty.
    RepairMask cropped(QRect rect) const;
    // The same pixels as a Format_Grayscale8 image (0 or 255), for what takes images.
    QImage toImage() const;

private:
    explicit RepairMask(cv::Mat binary) : m_mat(std::move(binary)) {}
    cv::Mat m_mat;
};

}  // namespace imaging
