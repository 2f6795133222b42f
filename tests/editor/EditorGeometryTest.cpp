#include "editor/EditorGeometry.h"
#include "platform/ImageFiles.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

struct LayoutCase
{
    const char* name;
    QSize photo;
    QSizeF screen;
    QRectF frame;
};

// The whole photo fits above the 49-point toolbar, centred there, the container being the screen.
TEST(EditorLayout, WholePhotoFitsAboveTheToolbar)
{
    const LayoutCase cases[] = {
        {"landscape on a desktop window: the height limits", {4000, 3000}, {1400, 900}, {132.6666, 0, 1134.6666, 851}},
        {"landscape on a phone: the width limits", {4000, 3000}, {390, 844}, {0, 251.25, 390, 292.5}},
        {"portrait on a phone", {1000, 4000}, {390, 844}, {95.625, 0, 198.75, 795}},
        {"a small photo is enlarged", {300, 200}, {1200, 849}, {0, 0, 1200, 800}},
        {"a one-pixel strip keeps a canvas one point high", {10000, 1}, {400, 600}, {0, 275, 400, 1}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorLayout layout = arrangeImageView(c.photo, c.screen, 49);
        EXPECT_NEAR(layout.imageViewFrame.x(), c.frame.x(), 1e-3);
        EXPECT_NEAR(layout.imageViewFrame.y(), c.frame.y(), 1e-3);
        EXPECT_NEAR(layout.imageViewFrame.width(), c.frame.width(), 1e-3);
        EXPECT_NEAR(layout.imageViewFrame.height(), c.frame.height(), 1e-3);
        EXPECT_EQ(layout.containerSize, c.screen);
        EXPECT_TRUE(QRectF(QPointF(0, 0), c.screen - QSizeF(0, 49)).contains(layout.imageViewFrame));
    }
    EXPECT_TRUE(arrangeImageView({}, {390, 844}, 49).imageViewFrame.isNull());
}

TEST(EditorLayout, CanvasPointsMapToImagePixels)
{
    EXPECT_EQ(canvasToImage({195, 146.25}, {390, 292.5}, {4000, 3000}), QPointF(2000, 1500));
    EXPECT_LT(kMinimumZoom, kMaximumZoom);
    EXPECT_EQ(kMaximumZoom, 10.0);
}

struct NetworkSizeCase
{
    const char* name;
    QSizeF crop;
    std::uint64_t cap;
    std::uint64_t algorithm;
    QSizeF expected;
};

class NetworkSizeTest : public ::testing::TestWithParam<NetworkSizeCase>
{};

TEST_P(NetworkSizeTest, CapAndMinimum)
{
    const QSizeF size = getNewImageSize(GetParam().crop, GetParam().cap, GetParam().algorithm);
    EXPECT_NEAR(size.width(), GetParam().expected.width(), 0.01);
    EXPECT_NEAR(size.height(), GetParam().expected.height(), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkSizeTest,
    ::testing::Values(NetworkSizeCase{"LongSideCapped", {2000, 1000}, 1024, 0, {1024, 512}},
                      NetworkSizeCase{"InsideUnchanged", {300, 200}, 1024, 0, {300, 200}},
                      NetworkSizeCase{"ShortSideUp", {100, 50}, 512, 0, {256, 128}},
                      NetworkSizeCase{"ShortSideWinsOverCap", {4000, 100}, 768, 0, {5120, 128}},
                      NetworkSizeCase{"AotGanCappedAt512", {1000, 700}, 1024, 1, {512, 358.4}},
                      NetworkSizeCase{"TallCapped", {600, 1200}, 768, 0, {384, 768}}),
    [](const auto& info) { return std::string(info.param.name); });

// A JPEG carrying an EXIF orientation tag (a minimal APP1 segment after the start marker).
QByteArray jpegWithOrientation(const QImage& image, int orientation)
{
    const QByteArray jpeg = platform::jpegData(image, 0.95);
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);  // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);  // orientation, SHORT, 1 value
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray("\x00\x00", 2);
    tiff += QByteArray("\x00\x00\x00\x00", 4);  // no next IFD
    QByteArray app1("\xff\xe1", 2);
    const int length = 2 + 6 + tiff.size();
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += QByteArray("Exif\x00\x00", 6);
    app1 += tiff;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

class FixOrientationTest : public ::testing::TestWithParam<int>
{};

// For every EXIF orientation our turn of the stored pixels gives what a standard reader shows.
TEST_P(FixOrientationTest, MatchesTheStandardReading)
{
    QImage stored = testsupport::noiseImage(12, 7, 3);  // asymmetric in every way
    const QByteArray data = jpegWithOrientation(stored, GetParam());
    QBuffer rawBuffer;
    rawBuffer.setData(data);
    QImageReader rawReader(&rawBuffer);
    rawReader.setAutoTransform(false);
    const QImage raw = rawReader.read();
    QBuffer uprightBuffer;
    uprightBuffer.setData(data);
    QImageReader uprightReader(&uprightBuffer);
    uprightReader.setAutoTransform(true);
    const QImage upright = uprightReader.read();
    ASSERT_FALSE(raw.isNull());
    ASSERT_FALSE(upright.isNull());
    const QImage fixed = fixOrientation(raw, orientationFromExif(GetParam()));
    EXPECT_EQ(fixed.convertToFormat(QImage::Format_RGB32), upright.convertToFormat(QImage::Format_RGB32));
    if (GetParam() == 1) {
        EXPECT_EQ(fixed.cacheKey(), raw.cacheKey());  // already up: not redrawn
    }
}

INSTANTIATE_TEST_SUITE_P(Exif, FixOrientationTest, ::testing::Range(1, 9));

}  // namespace
