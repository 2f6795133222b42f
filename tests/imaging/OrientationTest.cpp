#include "core/imaging/Orientation.h"
#include "core/platform/ImageFiles.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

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
    const QImage fixed = imaging::fixOrientation(raw, imaging::orientationFromExif(GetParam()));
    EXPECT_EQ(fixed.convertToFormat(QImage::Format_RGB32), upright.convertToFormat(QImage::Format_RGB32));
    if (GetParam() == 1) {
        EXPECT_EQ(fixed.cacheKey(), raw.cacheKey());  // already up: not redrawn
    }
}

INSTANTIATE_TEST_SUITE_P(Exif, FixOrientationTest, ::testing::Range(1, 9));

}  // namespace
