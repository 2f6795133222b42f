/*
 * Draws the line-removal mask. Each segment is drawn in white on a black 8-bit image at its own
 * truncated thickness. The result is then thresholded to pure 0 and 255, grown one pixel with a 3
 * x 3 dilation, and converted to a QImage. getMaskImageWithSize only truncates the size and gives
 * every segment the same width before handing over to lineMask. lineMask answers bad input, and
 * any OpenCV exception, by logging and returning a null image.
 */
#include "core/linedetect/OpenCV2HoughLineDetectUtility.h"

#include "core/imaging/ImageConversion.h"
#include "core/platform/Logging.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

using imaging::truncated;

QImage OpenCV2HoughLineDetectUtility::getMaskImageWithSize(QSizeF size, const std::vector<Line>& lines, float lineWidth)
{
    return lineMask(QSize(truncated(size.width()), truncated(size.height())), lines,
                    std::vector<float>(lines.size(), lineWidth));
}

QImage OpenCV2HoughLineDetectUtility::lineMask(QSize size, const std::vector<Line>& lines, const std::vector<float>& widths)
{
    const int width = size.width();
    const int height = size.height();
    // OpenCV draws thicknesses of 1 to 32767 only.
    const bool thicknessesDrawable = std::all_of(widths.begin(), widths.end(), [](float w) {
        return std::isfinite(w) && truncated(w) >= 1 && truncated(w) <= 32767;
    });
    // A count mismatch, an empty size or a single undrawable width rejects the whole mask rather
    // than drawing part of it.
    if (width < 1 || height < 1 || widths.size() != lines.size() || !thicknessesDrawable) {
        qCWarning(lcLineDetect) << "line mask: none for size" << size << "and" << widths.size() << "widths for"
                                << lines.size() << "lines";
        return {};
    }
    try {
        cv::Mat mask = cv::Mat::zeros(height, width, CV_8UC1);
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            cv::line(mask, cv::Point(truncated(line.begin.x()), truncated(line.begin.y())),
                     cv::Point(truncated(line.end.x()), truncated(line.end.y())), cv::Scalar(255, 255, 255, 255),
                     truncated(widths[i]), cv::LINE_8, 0);
        }
        // Anything the drawing left between 1 and 100 goes to 0 and the rest to 255, so the
        // dilation and the caller see a strictly two-valued mask.
        cv::threshold(mask, mask, 100, 255, cv::THRESH_BINARY);
        const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3), cv::Point(-1, -1));
        cv::dilate(mask, mask, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        return imaging::UIImageFromCVMat(mask);
    } catch (const cv::Exception& e) {
        qCWarning(lcLineDetect) << "line mask failed:" << e.what();
        return {};
    }
}
