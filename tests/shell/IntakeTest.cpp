/*
 * Checks that device names map to size limits, that photos are scaled and turned upright on
 * intake, that unreadable or damaged files give a message naming the file, and that the
 * recent-edit history on disk can be found, restored and removed. Each test runs in a TempHome, so
 * settings and written files stay out of the real folders. Tests that write on the background
 * queue call platform::waitForGlobal before they look at the result.
 */
#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/history/PropertyList.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/UserDefaults.h"
#include "core/shell/DeviceTier.h"
#include "core/shell/PhotoIntake.h"
#include "core/platform/Paths.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

struct TierCase
{
    const char* name;
    const char* device;
    std::uint64_t maxResolution;
    std::uint64_t maxPixelSize;
};

class DeviceTierTest : public ::testing::TestWithParam<TierCase>
{};

TEST_P(DeviceTierTest, FirstMatchingRow)
{
    // The cases' expected values show that names matching no A-series row (an M1, llvmpipe, an
    // empty name) get the same 512/6000 limits as the A9.
    const DeviceTier tier = deviceTierForName(GetParam().device);
    EXPECT_EQ(tier.maxResolution, GetParam().maxResolution);
    EXPECT_EQ(tier.maxPixelSize, GetParam().maxPixelSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceTierTest,
    ::testing::Values(TierCase{"A9", "Apple A9 GPU", 512, 6000}, TierCase{"A12X", "Apple A12X GPU", 768, 7000},
                      TierCase{"A14", "Apple A14 GPU", 1024, 9000}, TierCase{"A16", "Apple A16 GPU", 1024, 9000},
                      TierCase{"DesktopClass", "Apple M1", 512, 6000},
                      TierCase{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", 512, 6000}, TierCase{"None", "", 512, 6000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceTier, TheSettingNamesTheDevice)
{
    testsupport::TempHome home;
    // With no setting stored, the name passed in is returned as it is. Once kGraphicsDeviceNameKey
    // is set, the stored name wins: "llvmpipe" then yields the A13's 1024 tier.
    EXPECT_EQ(graphicsDeviceName("llvmpipe"), "llvmpipe");
    platform::UserDefaults::setObject(kGraphicsDeviceNameKey, "Apple A13 GPU");
    EXPECT_EQ(deviceTierForName(graphicsDeviceName("llvmpipe")).maxResolution, 1024u);
}

TEST(Intake, SizeRule)
{
    // The longer side is brought down to the limit and the other side follows the same ratio:
    // 12000×9000 at 9000 gives 9000/12000 = 0.75, so 6750.
    EXPECT_EQ(intake::intakeSize({12000, 9000}, 9000), QSize(9000, 6750));
    EXPECT_EQ(intake::intakeSize({8000, 6000}, 9000), QSize(8000, 6000));
    // A portrait photo is limited by its height: 3000 × 6000/7000 ≈ 2571.4, which comes out as
    // 2571.
    EXPECT_EQ(intake::intakeSize({3000, 7000}, 6000), QSize(2571, 6000));
    // 1 × 4096/20000 = 0.2, yet the short side stays at 1 and never collapses to zero.
    EXPECT_EQ(intake::intakeSize({20000, 1}, 4096), QSize(4096, 1));
}

// A reduced intake still turns the photo right side up.
TEST(Intake, ReducedPhotoIsUprightToo)
{
    testsupport::TempHome home;
    QImage stored(200, 100, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));  // red top-left quarter
    // The same JPEG, tagged "rotate 90 clockwise to show" (EXIF 6).
    QByteArray jpeg = platform::jpegData(stored, 0.95);
    const QByteArray app1 = QByteArray("\xff\xe1\x00\x22" "Exif\x00\x00" "MM\x00\x2a\x00\x00\x00\x08\x00\x01"
                                       "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00",
                                       36);
    // The APP1 segment goes straight after the first two bytes, the start-of-image marker, so a
    // reader meets the orientation tag before the image data.
    jpeg = jpeg.left(2) + app1 + jpeg.mid(2);
    ASSERT_TRUE(platform::writeAtomically(home.filePath("portrait.jpg"), jpeg));

    const intake::Result full = intake::takeInPhoto(home.filePath("portrait.jpg"), 6000);
    ASSERT_TRUE(full.error.isEmpty());
    EXPECT_EQ(full.image.size(), QSize(100, 200));
    // A limit of 100 applies to the upright size 100×200, so the result is 50×100. This proves the
    // turn is applied before the reduction, or along with it.
    const intake::Result reduced = intake::takeInPhoto(home.filePath("portrait.jpg"), 100);
    ASSERT_TRUE(reduced.error.isEmpty());
    EXPECT_EQ(reduced.image.size(), QSize(50, 100));
    // Turned clockwise, the red quarter is now at the top right.
    EXPECT_GT(qRed(reduced.image.pixel(40, 5)), 200);
    EXPECT_LT(qGreen(reduced.image.pixel(40, 5)), 60);
    // A high green value at the top left means white rather than red there, so the red quarter
    // really moved.
    EXPECT_GT(qGreen(reduced.image.pixel(5, 5)), 200);
}

class IntakeFormatTest : public ::testing::TestWithParam<const char*>
{};

// The photo formats people bring, through Qt's image plugins (qt6-image-formats-plugins).
TEST_P(IntakeFormatTest, OpensRightSideUp)
{
    testsupport::TempHome home;
    const QString path = home.filePath(QStringLiteral("photo.") + GetParam());
    ASSERT_TRUE(testsupport::uniformImage(64, 48, QColor(200, 60, 30)).save(path, GetParam(), 95));
    const intake::Result result = intake::takeInPhoto(path, 6000);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.image.size(), QSize(64, 48));
    // A tolerance of 6 leaves room for the lossy jpg and webp encoders.
    EXPECT_TRUE(testsupport::isNearColor(result.image, QColor(200, 60, 30), 6));
}

INSTANTIATE_TEST_SUITE_P(Formats, IntakeFormatTest, ::testing::Values("jpg", "png", "webp", "tiff", "bmp"));

TEST(Intake, UnreadablePhotoNamesTheFileAndWritesNothing)
{
    testsupport::TempHome home;
    ASSERT_TRUE(platform::writeAtomically(home.filePath("holiday.jpg"), QByteArray("\xff\xd8\xff garbage", 12)));
    const intake::Result broken = intake::takeInPhoto(home.filePath("holiday.jpg"), 6000);
    EXPECT_TRUE(broken.image.isNull());
    EXPECT_TRUE(broken.error.contains("holiday.jpg"));
    EXPECT_TRUE(intake::takeInPhoto(home.filePath("missing.png"), 6000).error.contains("missing.png"));
    // Only the damaged photo is left in the folder: a failed intake writes no output and no
    // temporary file beside it.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"holiday.jpg"});
}

TEST(Intake, CurrentOriginalImageIsWrittenInTheBackground)
{
    testsupport::TempHome home;
    intake::saveCurrentOriginalImageToDisk(testsupport::uniformImage(30, 20, QColor(10, 120, 200)));
    // The write runs on the global background queue. Reading before this wait would race it.
    platform::waitForGlobal();
    const QImage written = platform::imageFromFile(home.filePath(platform::kCurrentOriginalImageName));
    EXPECT_TRUE(testsupport::isNearColor(written, QColor(10, 120, 200), 3));
}

// A history of three steps on disk: the recent-edit cell shows the newest image, the restore
// makes undo available and the compare image the oldest one.
TEST(RecentEdit, PathRestoreAndRemove)
{
    testsupport::TempHome home;
    EXPECT_TRUE(intake::getRecentEditedImagePath().isEmpty());
    {
        DeepFillUndoImagesQueue queue;
        queue.putImageToQueueAndSaveCurrentImageViewImage(testsupport::uniformImage(8, 8, Qt::red),
                                                          testsupport::uniformImage(8, 8, Qt::green));
        queue.putImageToQueueAndSaveCurrentImageViewImage(testsupport::uniformImage(8, 8, Qt::green),
                                                          testsupport::uniformImage(8, 8, Qt::blue));
        queue.saveQueueInfoToDisk();
    }
    // The first image plus two queued steps make three files, and the newest, image_3, holds the
    // last image put in (blue).
    const QString newest = intake::getRecentEditedImagePath();
    EXPECT_EQ(QFileInfo(newest).fileName(), "image_3");
    EXPECT_TRUE(testsupport::isNearColor(platform::imageFromFile(newest), Qt::blue, 4));

    DeepFillUndoImagesQueue restored;
    restored.initInfoFromDiskWithInitImage(platform::imageFromFile(newest));
    // After restoring from disk, this writes the history's oldest image (red) as the current
    // original, which the compare view then uses.
    intake::resetCurrentOriginalImage();
    EXPECT_FALSE(restored.isToTheHead());
    EXPECT_TRUE(testsupport::isNearColor(platform::imageFromFile(home.filePath(platform::kCurrentOriginalImageName)),
                                         Qt::red, 4));

    // A list entry that is not one of our names never points anywhere.
    ASSERT_TRUE(platform::writeAtomically(home.filePath("images.plist"),
                                          history::arrayOfStringsToPropertyList({"/x/recent/image_1", "../secret"})));
    // One entry is an absolute path into another folder and the other a parent path. Neither is
    // accepted, so the lookup gives an empty string rather than a path outside the history folder.
    EXPECT_TRUE(intake::getRecentEditedImagePath().isEmpty());

    intake::removeRecentEdit();
    platform::waitForGlobal();
    // The removal also happens on the background queue, hence the wait before checking that the
    // list and the folder are gone.
    EXPECT_FALSE(QFile::exists(home.filePath("images.plist")));
    EXPECT_FALSE(QFile::exists(home.filePath("recent")));
    EXPECT_TRUE(intake::getRecentEditedImagePath().isEmpty());
}

}  // namespace

namespace {

// Damaged photo files never crash the intake: an image or a message naming the file.
TEST(Intake, DamagedFilesGiveAnImageOrAMessage)
{
    testsupport::TempHome home;
    const QByteArray jpeg = platform::jpegData(testsupport::noiseImage(64, 48, 1), 0.9);
    const QByteArray png = platform::pngData(testsupport::noiseImage(64, 48, 2));
    // A fixed seed makes the same 200 damaged files on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        // Odd rounds damage the JPEG and even rounds the PNG, each written under a name containing
        // "damaged" that the message must repeat.
        QByteArray data = round % 2 ? jpeg : png;
        for (int e = 0; e < 4; ++e)
            data[int(random.bounded(int(data.size())))] = char(random.bounded(256));
        if (round % 5 == 0)
            data.truncate(int(random.bounded(int(data.size()))));
        const QString path = home.filePath(round % 2 ? "damaged.jpg" : "damaged.png");
        ASSERT_TRUE(platform::writeAtomically(path, data));
        const intake::Result result = intake::takeInPhoto(path, 6000);
        EXPECT_TRUE(!result.image.isNull() || result.error.contains("damaged"));
    }
}

}  // namespace
