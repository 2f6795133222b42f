/*
 * Checks the conversions between Qt images and OpenCV matrices, and the small image operations
 * built on them. Most results are compared with what OpenCV itself gives for the same input, with
 * matOf producing the reference matrix. Matrix-to-image cases are checked by the format chosen
 * from the element type and by the error line written to the log when no image can be made.
 */
#include "core/imaging/ImageConversion.h"
#include "support/TestSupport.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <set>

using testsupport::greyLevels;
using testsupport::LogCapture;
using testsupport::sameMat;
using testsupport::uniformImage;

namespace {

// The exact line the matrix-to-image conversion logs for a matrix it cannot turn into an image;
// the tests look for it in captured log output.
const QString kWrongChannels = QStringLiteral("[error:] 错误的颜色通道");

// Shorthand for the conversion under test. Besides being tested itself, it builds the reference
// matrices for the other tests.
cv::Mat matOf(const QImage& image)
{
    return imaging::cvMatFromUIImage(image);
}

TEST(ImageConversion, ChannelOrderAndRoundTripWithoutAlpha)
{
    // The image has an alpha channel, yet the matrix must come out as three channels. Pixel (0, 0)
    // gets a known colour so the byte order can be checked.
    QImage photo = testsupport::noiseImage(37, 23, 7).convertToFormat(QImage::Format_ARGB32);
    photo.setPixelColor(0, 0, QColor(10, 20, 30));
    const cv::Mat m = matOf(photo);
    ASSERT_EQ(m.type(), CV_8UC3);
    ASSERT_EQ(m.cols, 37);
    ASSERT_EQ(m.rows, 23);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));  // blue, green, red

    // The matrix-to-image conversion takes a non-const matrix and can replace it (see the float
    // mask test), so it is given a copy and m stays untouched.
    cv::Mat copy = m.clone();
    const QImage back = imaging::UIImageFromCVMat(copy);
    EXPECT_EQ(back.format(), QImage::Format_RGB888);
    EXPECT_FALSE(back.hasAlphaChannel());
    // Both sides are converted to RGB32 so only pixel values are compared, not the differing
    // formats.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), photo.convertToFormat(QImage::Format_RGB32));
}

class GreyByFormatTest : public ::testing::TestWithParam<QImage::Format>
{};

// The grey is taken straight from the pixels for some formats; whichever way, it is the
// luminance of the colour matrix to the bit. An odd width pads the three-byte rows.
TEST_P(GreyByFormatTest, SameAsTheColourMatrixGrey)
{
    QImage photo = testsupport::noiseImage(37, 23, 11).convertToFormat(QImage::Format_ARGB32);
    photo.setPixelColor(0, 0, QColor(250, 10, 60));  // red and blue far apart: a swap shows
    // A half-transparent pixel, so formats with alpha must treat it the same way in both paths.
    photo.setPixelColor(1, 0, QColor(10, 250, 60, 128));
    const QImage image = photo.convertToFormat(GetParam());
    cv::Mat expected;
    // The reference grey is OpenCV's own BGR-to-grey conversion of the colour matrix.
    cv::cvtColor(matOf(image), expected, cv::COLOR_BGR2GRAY);
    const cv::Mat grey = imaging::greyMat(image);
    ASSERT_EQ(grey.type(), CV_8UC1);
    EXPECT_TRUE(sameMat(grey, expected));
}

// Covers 32-bit formats with and without alpha, byte-ordered RGBA, both three-byte channel orders,
// and grey.
INSTANTIATE_TEST_SUITE_P(Formats, GreyByFormatTest,
                         ::testing::Values(QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGBX8888,
                                           QImage::Format_RGBA8888, QImage::Format_RGB888, QImage::Format_BGR888,
                                           QImage::Format_Grayscale8));

TEST(ImageConversion, TransparentPixelsBecomeBlackAndGreyBecomesColour)
{
    QImage transparent(4, 4, QImage::Format_ARGB32);
    // The colour channels are non-zero but alpha is zero. Counting over every channel (reshape(1))
    // and getting zero means the transparent pixels became black.
    transparent.fill(QColor(255, 0, 0, 0));
    EXPECT_EQ(cv::countNonZero(matOf(transparent).reshape(1)), 0);

    // A one-channel grey image becomes three equal channels.
    const cv::Mat fromGrey = matOf(uniformImage(3, 3, QColor(77, 77, 77), QImage::Format_Grayscale8));
    EXPECT_EQ(fromGrey.at<cv::Vec3b>(1, 1), cv::Vec3b(77, 77, 77));
}

struct MatCase
{
    const char* name;
    cv::Mat mat;
    QImage::Format format;  // Format_Invalid: no image, and the error line in the log
};

class MatToImageTest : public ::testing::TestWithParam<MatCase>
{};

TEST_P(MatToImageTest, FormatsByElementSize)
{
    LogCapture log;
    cv::Mat mat = GetParam().mat.clone();
    const QImage image = imaging::UIImageFromCVMat(mat);
    if (GetParam().format == QImage::Format_Invalid) {
        EXPECT_TRUE(image.isNull());
        EXPECT_TRUE(log.contains(kWrongChannels));
        return;
    }
    EXPECT_FALSE(log.contains(kWrongChannels));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), GetParam().format);
    EXPECT_EQ(image.size(), QSize(mat.cols, mat.rows));
}

// One, three and four 8-bit channels each map to a format. Two channels and an empty matrix give a
// null image and the error line.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatToImageTest,
    ::testing::Values(MatCase{"Grey", cv::Mat(5, 7, CV_8UC1, cv::Scalar(9)), QImage::Format_Grayscale8},
                      MatCase{"Colour", cv::Mat(5, 7, CV_8UC3, cv::Scalar(1, 2, 3)), QImage::Format_RGB888},
                      MatCase{"FourChannels", cv::Mat(5, 7, CV_8UC4, cv::Scalar(1, 2, 3, 4)), QImage::Format_RGBX8888},
                      MatCase{"TwoChannels", cv::Mat(5, 7, CV_8UC2, cv::Scalar(1, 2)), QImage::Format_Invalid},
                      MatCase{"NoDimensions", cv::Mat(), QImage::Format_Invalid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageConversion, FourChannelMatrixKeepsColours)
{
    // Even with alpha 0 the colours survive, because four channels map to RGBX8888. The
    // blue-green-red order 30, 20, 10 becomes QColor(10, 20, 30).
    cv::Mat bgra(1, 1, CV_8UC4, cv::Scalar(30, 20, 10, 0));
    const QImage image = imaging::UIImageFromCVMat(bgra);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30));
}

TEST(ImageConversion, FloatMaskIsScaledAndReplacesTheCallersMatrix)
{
    // Scaled by 255 and rounded: 0.5 gives 127.5, stored as 128. Afterwards the caller's matrix is
    // 8-bit, because the conversion replaced it.
    cv::Mat mask = (cv::Mat_<float>(1, 3) << 0.0f, 0.5f, 1.0f);
    const QImage image = imaging::UIImageFromCVMat(mask);
    ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(image.constScanLine(0)[0], 0);
    EXPECT_EQ(image.constScanLine(0)[1], 128);
    EXPECT_EQ(image.constScanLine(0)[2], 255);
    EXPECT_EQ(mask.depth(), CV_8U);
}

struct DarkCase
{
    const char* name;
    QColor color;
    bool dark;
};

class DarkTest : public ::testing::TestWithParam<DarkCase>
{};

TEST_P(DarkTest, MeanOfChannelMeansAtMost120IsDark)
{
    // Blue (0, 0, 255) averages 85 and is dark. Yellow averages 170 and is not. Grey 120 is the
    // last dark level.
    EXPECT_EQ(imaging::isImageDarkColor(uniformImage(8, 8, GetParam().color)), GetParam().dark);
}

INSTANTIATE_TEST_SUITE_P(Cases, DarkTest,
                         ::testing::Values(DarkCase{"Grey120", QColor(120, 120, 120), true},
                                           DarkCase{"Grey121", QColor(121, 121, 121), false},
                                           DarkCase{"PureBlue", QColor(0, 0, 255), true},
                                           DarkCase{"Yellow", QColor(255, 255, 0), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThreshedMask, LuminanceAbove100IsWhite)
{
    // 100 maps to black and 101 to white, so only values strictly above 100 turn white.
    QImage mask(2, 1, QImage::Format_RGB32);
    mask.setPixelColor(0, 0, QColor(100, 100, 100));
    mask.setPixelColor(1, 0, QColor(101, 101, 101));
    const QImage binary = imaging::getThreshedMaskImage(mask);
    ASSERT_EQ(binary.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(binary.constScanLine(0)[0], 0);
    EXPECT_EQ(binary.constScanLine(0)[1], 255);
    // Luminance, not the mean: pure green of 120 is 0.587 x 120 = 70, below the threshold.
    EXPECT_EQ(greyLevels(imaging::getThreshedMaskImage(uniformImage(3, 3, QColor(0, 120, 0)))), std::set<int>{0});
}

struct ResizeCase
{
    const char* name;
    QSizeF target;
    QSize expected;
    int interpolation;
};

class ResizeTest : public ::testing::TestWithParam<ResizeCase>
{};

// Only the requested width picks area or Lanczos-4 interpolation.
TEST_P(ResizeTest, TruncatesAndPicksTheKernelByWidth)
{
    const QImage source = testsupport::noiseImage(100, 60, 3);
    const ResizeCase& c = GetParam();
    const QImage resized = imaging::resizeImage(source, c.target);
    ASSERT_EQ(resized.size(), c.expected);
    EXPECT_EQ(resized.format(), QImage::Format_RGB888);

    cv::Mat expected;
    // The reference is made with the kernel the case expects. The noise source makes area and
    // Lanczos-4 results differ, so the mismatch against the other kernel shows which one was used.
    cv::resize(matOf(source), expected, cv::Size(c.expected.width(), c.expected.height()), 0, 0, c.interpolation);
    EXPECT_TRUE(sameMat(matOf(resized), expected));
    const int other = c.interpolation == cv::INTER_AREA ? cv::INTER_LANCZOS4 : cv::INTER_AREA;
    cv::Mat notExpected;
    cv::resize(matOf(source), notExpected, cv::Size(c.expected.width(), c.expected.height()), 0, 0, other);
    EXPECT_FALSE(sameMat(matOf(resized), notExpected));
}

// The source is 100 wide. Any narrower width uses area interpolation, even when taller, and 100 or
// wider uses Lanczos-4. Fractional sizes are truncated, so 99.9 by 50.7 becomes 99 by 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeTest,
    ::testing::Values(ResizeCase{"SameWidthOtherHeight", {100, 30}, {100, 30}, cv::INTER_LANCZOS4},
                      ResizeCase{"FractionalShrink", {99.9, 50.7}, {99, 50}, cv::INTER_AREA},
                      ResizeCase{"Shrink", {50, 30}, {50, 30}, cv::INTER_AREA},
                      ResizeCase{"NarrowerButTaller", {80, 90}, {80, 90}, cv::INTER_AREA},
                      ResizeCase{"Grow", {150, 40}, {150, 40}, cv::INTER_LANCZOS4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Resize, DegenerateTargetGivesNoImage)
{
    // Catches the log output of the failing resizes.
    LogCapture log;
    const QImage source = uniformImage(10, 10, Qt::red);
    // A width of 0.9 truncates to zero, so it is degenerate like the negative height and the NaN
    // width.
    EXPECT_TRUE(imaging::resizeImage(source, {0.9, 10}).isNull());
    EXPECT_TRUE(imaging::resizeImage(source, {10, -3}).isNull());
    EXPECT_TRUE(imaging::resizeImage(source, {qQNaN(), 10}).isNull());
    // A grey source still comes out as three-byte RGB.
    EXPECT_EQ(imaging::resizeImage(uniformImage(4, 4, Qt::red, QImage::Format_Grayscale8), {2, 2}).format(),
              QImage::Format_RGB888);
}

TEST(TransferToRGB, OpaqueCopyOfTheSameSize)
{
    const QImage rgba = uniformImage(6, 5, QColor(1, 2, 3), QImage::Format_RGBA8888);
    // The alpha channel is dropped, and the colour of the last pixel is kept exactly.
    const QImage rgb = imaging::transferImageToRGB(rgba);
    EXPECT_EQ(rgb.format(), QImage::Format_RGB888);
    EXPECT_EQ(rgb.size(), rgba.size());
    EXPECT_EQ(rgb.pixelColor(5, 4), QColor(1, 2, 3));
}

struct SharpenCase
{
    int level;
    int expected;
};

class SharpenTest : public ::testing::TestWithParam<SharpenCase>
{};

// 1.5 x v - 0.5 x v + 1: a uniform area comes out one level brighter, saturating at 255.
TEST_P(SharpenTest, UniformImageGainsOneLevel)
{
    const int v = GetParam().level;
    const QImage sharp = imaging::unsharpMask(uniformImage(9, 7, QColor(v, v, v)));
    ASSERT_EQ(sharp.format(), QImage::Format_RGB888);
    EXPECT_EQ(testsupport::meanColor(sharp), QColor(GetParam().expected, GetParam().expected, GetParam().expected));
}

// A level of 255 cannot gain and stays at 255; 0 becomes 1.
INSTANTIATE_TEST_SUITE_P(Cases, SharpenTest, ::testing::Values(SharpenCase{200, 201}, SharpenCase{255, 255},
                                                               SharpenCase{0, 1}));

TEST(Sharpen, NoImageGivesNoImageAndEdgesGainContrast)
{
    EXPECT_TRUE(imaging::unsharpMask(QImage()).isNull());
    // A step from 50 to 150 at x = 10.
    QImage step = uniformImage(20, 4, QColor(50, 50, 50));
    for (int y = 0; y < 4; ++y)
        for (int x = 10; x < 20; ++x)
            step.setPixelColor(x, y, QColor(150, 150, 150));
    const QImage sharp = imaging::unsharpMask(step);
    // Unsharp masking undershoots on the dark side and overshoots past 151, the level a uniform
    // 150 would reach.
    EXPECT_LT(sharp.pixelColor(9, 2).red(), 50);
    EXPECT_GT(sharp.pixelColor(10, 2).red(), 151);
}

}  // namespace
