/*
 * Tests, each in its own TempHome, three save-side behaviours: the rule that decides when to ask
 * for a store review, using a save counter and a last-asked time kept in user defaults; saving an
 * edited image into a library folder while keeping the source photo's metadata; and how saved
 * files are named and how a failed save is reported. Metadata is written and read back through
 * Exiv2.
 */
#include "core/editor/ReviewRule.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/PhotoLibrary.h"
#include "core/platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <exiv2/exiv2.hpp>

#include <cstring>

#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

// A fixed start time, so the day arithmetic in the review test is repeatable; the test only ever
// uses offsets from it.
const QDateTime kStart(QDate(2026, 1, 10), QTime(12, 0));

TEST(ReviewRule, FirstCountsSecondAsksThenEvery180Days)
{
    testsupport::TempHome home;
    EXPECT_FALSE(applyReviewRule(kStart));  // first completed share only counts
    EXPECT_EQ(UserDefaults::integerForKey("SavedImageNumber"), 1);
    EXPECT_TRUE(applyReviewRule(kStart.addSecs(60)));  // the save after it asks
    EXPECT_TRUE(UserDefaults::boolForKey("StoreReview"));
    EXPECT_EQ(UserDefaults::integerForKey("SavedImageNumber"), 2);
    // The counter stays at 2, so once a review has been asked, a later save that does not ask
    // leaves the count alone.
    EXPECT_FALSE(applyReviewRule(kStart.addSecs(3600)));  // same day: nothing
    EXPECT_EQ(UserDefaults::integerForKey("SavedImageNumber"), 2);

    // The 180-day wait runs from the save that asked, 60 seconds after the start. At 179 days it
    // is refused and the stored time is unchanged; at 180 days it asks and the stored time moves
    // forward.
    const QDateTime asked = kStart.addSecs(60);
    EXPECT_FALSE(applyReviewRule(asked.addDays(179)));
    EXPECT_EQ(UserDefaults::objectForKey("StoreReviewLastTime").toDateTime(), asked);
    EXPECT_TRUE(applyReviewRule(asked.addDays(180)));
    EXPECT_EQ(UserDefaults::objectForKey("StoreReviewLastTime").toDateTime(), asked.addDays(180));
}

// A JPEG as a camera writes it: EXIF with model, date and "turned" orientation, and an ICC profile.
QString cameraPhoto(const QString& path)
{
    platform::writeAtomically(path, platform::jpegData(testsupport::noiseImage(60, 40, 5), 0.9));
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Model"] = "Vellumo Test Camera";
    exif["Exif.Photo.DateTimeOriginal"] = "2026:07:14 10:30:00";
    // Orientation 6 means the pixels must be turned to display upright; the saved copy is expected
    // to carry 1 instead.
    exif["Exif.Image.Orientation"] = uint16_t(6);
    image->setExifData(exif);
    // A minimal profile header: its size, then the "acsp" signature at offset 36.
    Exiv2::DataBuf icc(128);
    std::memset(icc.pData_, 0, 128);
    // Byte 3 is the low byte of the big-endian size field, so the header declares 128 bytes, which
    // matches the buffer.
    icc.pData_[3] = 128;
    std::memcpy(icc.pData_ + 36, "acsp", 4);
    image->setIccProfile(icc, true);
    image->writeMetadata();
    return path;
}

TEST(PhotoLibrary, SavedJpegKeepsTheMetadataUpright)
{
    testsupport::TempHome home;
    const QString original = cameraPhoto(home.filePath("IMG_0042.jpg"));
    const QString library = home.filePath("library");
    // The saved image is 40 x 60 while the source is 60 x 40, so the PixelXDimension check below
    // shows the width comes from the saved pixels, not from the source's EXIF.
    const platform::SaveResult saved =
        platform::saveToPhotoLibrary(testsupport::uniformImage(40, 60, Qt::green), original, library);
    ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    EXPECT_EQ(QFileInfo(saved.path).fileName(), "IMG_0042-edited.jpg");

    auto image = Exiv2::ImageFactory::open(saved.path.toStdString());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    EXPECT_EQ(exif["Exif.Image.Model"].toString(), "Vellumo Test Camera");
    EXPECT_EQ(exif["Exif.Photo.DateTimeOriginal"].toString(), "2026:07:14 10:30:00");
    EXPECT_EQ(exif["Exif.Image.Orientation"].toLong(), 1);
    EXPECT_EQ(exif["Exif.Photo.PixelXDimension"].toLong(), 40);
    ASSERT_TRUE(image->iccProfileDefined());
    EXPECT_EQ(image->iccProfile()->size_, 128);
    // The original is untouched.
    auto before = Exiv2::ImageFactory::open(original.toStdString());
    before->readMetadata();
    EXPECT_EQ(before->exifData()["Exif.Image.Orientation"].toLong(), 6);
}

TEST(PhotoLibrary, NamesNeverCollideAndPngStaysPng)
{
    testsupport::TempHome home;
    const QString library = home.filePath("library");
    const QImage image = testsupport::uniformImage(10, 10, Qt::red);
    const QString first = platform::saveToPhotoLibrary(image, "/photos/beach.png", library).path;
    // Saving the same source twice must not overwrite, so the second save gets a -2 suffix. An
    // empty source path falls back to a default base name and to JPEG.
    const QString second = platform::saveToPhotoLibrary(image, "/photos/beach.png", library).path;
    const QString third = platform::saveToPhotoLibrary(image, QString(), library).path;
    EXPECT_EQ(QFileInfo(first).fileName(), "beach-edited.png");
    EXPECT_EQ(QFileInfo(second).fileName(), "beach-edited-2.png");
    EXPECT_EQ(QFileInfo(third).fileName(), "Vellumo-edited.jpg");
    EXPECT_EQ(platform::imageFromFile(first).convertToFormat(QImage::Format_RGB32), image);
}

TEST(PhotoLibrary, UnwritableFolderSaysSo)
{
    testsupport::TempHome home;
    // A plain file sits where the library's parent folder would go, so the folder cannot be
    // created. The save must then return an empty path and an error message.
    platform::writeAtomically(home.filePath("file"), "x");
    const platform::SaveResult result =
        platform::saveToPhotoLibrary(testsupport::uniformImage(4, 4, Qt::red), {}, home.filePath("file/below"));
    EXPECT_TRUE(result.path.isEmpty());
    EXPECT_FALSE(result.error.isEmpty());
}

}  // namespace
