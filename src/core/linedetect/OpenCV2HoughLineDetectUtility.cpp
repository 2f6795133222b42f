#include "core/linedetect/OpenCV2HoughLineDetectUtility.h"

#include "core/imaging/ImageConversion.h"
#include "core/platform/Logging.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

using imaging::truncated;

QImage OpenCV2HoughLineDetectUtility::getMaskImageWithSize(QSizeF size, const std::vector<Line>& lines, float lineWidth)
{
    const int width = truncated(size.width());
    const int height = truncated(size.height());
    const int thickness = truncated(lineWidth);
    // OpenCV draws thicknesses of 1 to 32767 only.
    if (width < 1 || height < 1 || thickness < 1 || thickness > 32767) {
        qCWarning(lcLineDetect) << "getMaskImageWithSize: no mask for size" << size << "and width" << lineWidth;
        return {};
    }
    try {
        cv::Mat mask = cv::Mat::zeros(height, width, CV_8UC1);
        for (const Line& line : lines) {
            cv::line(mask, cv::Point(truncated(line.begin.x()), truncated(line.begin.y())),
                     cv::Point(truncated(line.end.x()), truncated(line.end.y())), cv::Scalar(255, 255, 255, 255),
                     thickness, cv::LINE_8, 0);
        }
        cv::threshold(mask, mask, 100, 255, cv::THRESH_BINARY);
        const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3), cv::Point(-1, -1));
        cv::dilate(mask, mask, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        return imaging::UIImageFromCVMat(mask);
    } catch (const cv::Exception& e) {
        qCWarning(lcLineDetect) << "getMaskImageWithSize failed:" << e.what();
        return {};
    }
}
