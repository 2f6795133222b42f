/*
 * Tests that getMaskImageWithSize draws line segments into a greyscale mask that is black except
 * for the lines. The expected masks are built with OpenCV's own line drawing plus the same 3 x 3
 * dilation. The cases cover an empty list, a width and end points that are truncated rather than
 * rounded, segments reaching outside the image, and sizes or widths that yield a null image with a
 * logged message.
 */
#include "core/imaging/ImageConversion.h"
#include "core/linedetect/OpenCV2HoughLineDetectUtility.h"
#include "support/TestSupport.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <set>

using testsupport::greyLevels;
using testsupport::LogCapture;
using testsupport::sameMat;
using Utility = OpenCV2HoughLineDetectUtility;

namespace {

// Builds a Line from its two end points alone; any other fields of Line keep their defaults.
Line segment(double x0, double y0, double x1, double y1)
{
    Line line;
    line.begin = {x0, y0};
    line.end = {x1, y1};
    return line;
}

TEST(LineMask, EmptyListIsAllBlack)
{
    // A size of 60.7 x 40.2 truncates to 60 x 40, as the next assertion requires.
    const QImage mask = Utility::getMaskImageWithSize({60.7, 40.2}, {}, 12);
    ASSERT_EQ(mask.size(), QSize(60, 40));
    EXPECT_EQ(mask.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(greyLevels(mask), std::set<int>{0});
}

// OpenCV's thick line drawn with thickness t, then grown by the 3 x 3 dilation.
cv::Mat referenceMask(cv::Size size, cv::Point a, cv::Point b, int thickness)
{
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    cv::line(mask, a, b, cv::Scalar(255), thickness, cv::LINE_8);
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    return mask;
}

// The width is truncated (4.9 draws with thickness 4, not 5; OpenCV draws 3 and 4 alike), so are
// the points, and the dilation widens the band.
TEST(LineMask, TruncatedWidthAndPointsPlusDilation)
{
    const QImage mask = Utility::getMaskImageWithSize({60, 40}, {segment(10.7, 10.9, 50.2, 33.99)}, 4.9f);
    EXPECT_EQ(greyLevels(mask), (std::set<int>{0, 255}));
    const cv::Mat m = imaging::greyMat(mask);
    const cv::Mat four = referenceMask({60, 40}, {10, 10}, {50, 33}, 4);
    const cv::Mat five = referenceMask({60, 40}, {10, 10}, {50, 33}, 5);
    // This guards the comparison: if thicknesses 4 and 5 drew alike, the test could not tell
    // truncation from rounding.
    ASSERT_FALSE(sameMat(four, five));
    EXPECT_TRUE(sameMat(m, four));

    // A horizontal thickness-3 line covers rows 18..22 at this position; dilated, 17..23.
    const QImage band = Utility::getMaskImageWithSize({60, 40}, {segment(10, 20, 40, 20)}, 3.0f);
    // Column 25 lies inside the segment's x range of 10..40, so every row there crosses the band.
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(band.constScanLine(y)[25], (y >= 17 && y <= 23) ? 255 : 0) << "row " << y;
}

TEST(LineMask, SegmentsOutsideAreClipped)
{
    // The first segment starts 50 pixels left of the image and the second 490 rows below it, so
    // only their parts inside remain: row 5 at column 0 and column 5 at row 9.
    const QImage mask = Utility::getMaskImageWithSize({30, 10}, {segment(-50, 5, 10, 5), segment(5, 500, 5, 8)}, 1);
    EXPECT_EQ(mask.constScanLine(5)[0], 255);
    EXPECT_EQ(mask.constScanLine(9)[5], 255);
    EXPECT_EQ(mask.constScanLine(0)[20], 0);
}

TEST(LineMask, DegenerateSizeOrWidthGivesNoImage)
{
    LogCapture log;
    // The height of 0.5 truncates to an empty image; each of the three calls must give a null
    // image, and together they must leave at least one log message.
    EXPECT_TRUE(Utility::getMaskImageWithSize({0.5, 10}, {segment(0, 0, 5, 5)}, 3).isNull());
    EXPECT_TRUE(Utility::getMaskImageWithSize({10, 10}, {segment(0, 0, 5, 5)}, 0.9f).isNull());
    EXPECT_TRUE(Utility::getMaskImageWithSize({10, 10}, {segment(0, 0, 5, 5)}, 40000.0f).isNull());
    EXPECT_FALSE(log.messages().isEmpty());
}

}  // namespace
