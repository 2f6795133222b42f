#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "core/shell/PhotoIntake.h"
#include "ui/shell/PhotoPickerViewController.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A photo-sized JPEG (9000 × 6000, a gradient), written once for the tests that need one.
QString largeJpeg()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage image(9000, 6000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 9000, 6000);
        gradient.setColorAt(0, QColor(20, 60, 200));
        gradient.setColorAt(1, QColor(240, 200, 40));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        const QString file = dir.filePath("large.jpg");
        image.save(file, "jpg", 85);
        return file;
    }();
    return path;
}

// A half-transparent (alpha 128) RGB(200, 100, 50) PNG.
QByteArray halfTransparentPng()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(qRgba(200, 100, 50, 128));
    return platform::pngData(image);
}

// What that photo is over white: each channel c * a + 255 * (1 - a).
const QColor kHalfTransparentOverWhite(227, 177, 152);

// A size no photo has is refused before decoding; a PNG that must be decoded whole and would not
// fit the image budget is refused saying so, not with the reader's "Unable to read image data".
TEST(IntakeFaults, HugeDeclaredSizesAreRefusedWithTheirReason)
{
    testsupport::TempHome home;
    const struct
    {
        quint32 width, height;
        QString reason;
    } cases[] = {
        {60000, 60000, platform::localizedString("imageTooLarge").arg(60000).arg(60000)},
        {24000, 6000, platform::localizedString("imageOverBudget").arg(24000).arg(6000).arg(platform::kMaxWholeDecodeMegapixels)},
    };
    for (const auto& c : cases) {
        const QString path = home.filePath(QStringLiteral("bomb-%1.png").arg(c.width));
        ASSERT_TRUE(platform::writeAtomically(path, testsupport::declaredSizePng(c.width, c.height)));
        const intake::Result result = intake::takeInPhoto(path, 6000);
        EXPECT_TRUE(result.image.isNull());
        EXPECT_EQ(result.error, platform::localizedString("cannotOpenFile").arg(QFileInfo(path).fileName(), c.reason));
    }
}

// A PNG of 44 bytes with a chunk that declares 2 GB (a text chunk: the decoder allocated it all
// before reading, then waited a minute for the rest) is refused from its chunk headers, before
// any decoding: the intake says why, the program's own reads give nothing.
TEST(IntakeFaults, AChunkLongerThanTheFileIsRefusedBeforeDecoding)
{
    testsupport::TempHome home;
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "IDAT"}) {
        SCOPED_TRACE(type);
        const QByteArray data = testsupport::chunkBeyondEndPng(type);
        ASSERT_EQ(data.size(), 44);
        const QString path = home.filePath(QStringLiteral("%1.png").arg(type));
        ASSERT_TRUE(platform::writeAtomically(path, data));
        const intake::Result result = intake::takeInPhoto(path, 6000);
        EXPECT_TRUE(result.image.isNull());
        const QString reason = platform::localizedString("imageChunkBeyondEnd").arg(testsupport::kChunkBeyondEndLength).arg(3);
        EXPECT_EQ(result.error, platform::localizedString("cannotOpenFile").arg(QFileInfo(path).fileName(), reason));
        EXPECT_TRUE(platform::imageFromFile(path).isNull());
        EXPECT_TRUE(platform::isTruncatedImage(path));
    }
}

// A photo over the device's limit is decoded at the reduced size straight from the file.
TEST(IntakeFaults, LargePhotoOpensReduced)
{
    const intake::Result result = intake::takeInPhoto(largeJpeg(), 6000);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(result.warning.isEmpty());
    EXPECT_EQ(result.image.size(), QSize(6000, 4000));
    // The gradient's ends, not a grey or black fill.
    EXPECT_LT(qRed(result.image.pixel(10, 10)), 60);
    EXPECT_GT(qBlue(result.image.pixel(10, 10)), 160);
    EXPECT_GT(qRed(result.image.pixel(5990, 3990)), 200);
}

// Whatever its shape, and whatever its header says, a photo is taken in within the limit: a strip
// whose reduced width would round to nothing, and a GIF whose screen (2 × 16386) is larger than
// its one frame (2 × 2) and is what the reader decodes.
TEST(IntakeFaults, OddShapesStayWithinTheLimit)
{
    testsupport::TempHome home;
    QImage strip(9000, 2, QImage::Format_RGB32);
    strip.fill(Qt::blue);
    struct Case
    {
        const char* name;
        QByteArray data;
        int limit;
        QSize size;
    };
    const Case cases[] = {
        {"strip.png", platform::pngData(strip), 4096, QSize(4096, 1)},
        {"tall-screen.gif",
         QByteArray::fromHex("474946383961020002408000" "00ff0000ffffff21f90400000000002c000000000200020000020"
                             "28c0a003b"),
         16, QSize(1, 16)},
    };
    for (const Case& c : cases) {
        const QString path = home.filePath(c.name);
        ASSERT_TRUE(platform::writeAtomically(path, c.data));
        const intake::Result result = intake::takeInPhoto(path, c.limit);
        ASSERT_TRUE(result.error.isEmpty()) << c.name << ": " << result.error.toStdString();
        EXPECT_EQ(result.image.size(), c.size) << c.name;
    }
}

TEST(IntakeFaults, TransparencyIsComposedOverWhite)
{
    testsupport::TempHome home;
    const QString path = home.filePath("glass.png");
    ASSERT_TRUE(platform::writeAtomically(path, halfTransparentPng()));
    const intake::Result result = intake::takeInPhoto(path, 6000);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_FALSE(result.image.hasAlphaChannel());
    EXPECT_TRUE(testsupport::isNearColor(result.image, kHalfTransparentOverWhite, 3));
}

// A JPEG cut short opens (its missing part grey) with a warning naming it; the whole one without.
TEST(IntakeFaults, CutJpegOpensWithAWarning)
{
    testsupport::TempHome home;
    const QByteArray whole = platform::jpegData(testsupport::noiseImage(320, 240, 5), 0.9);
    struct Case
    {
        const char* name;
        QByteArray data;
        bool warned;
    };
    const Case cases[] = {
        {"whole.jpg", whole, false},
        {"half.jpg", whole.left(whole.size() / 2), true},
        {"tail-cut.jpg", whole.left(whole.size() - 2), true},
        {"trailing-data.jpg", whole + QByteArray(300, '\x55'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.filePath(c.name);
        ASSERT_TRUE(platform::writeAtomically(path, c.data));
        const intake::Result result = intake::takeInPhoto(path, 6000);
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.image.size(), QSize(320, 240));
        EXPECT_EQ(!result.warning.isEmpty(), c.warned) << result.warning.toStdString();
        if (c.warned) {
            EXPECT_TRUE(result.warning.contains(c.name));
        }
    }
}

// Files whose thumbnail cannot be made show the neutral placeholder, a size bomb without being
// decoded; a readable photo its own picture.
TEST(PickerThumbnails, UnshowableFilesGetTheNeutralPlaceholder)
{
    testsupport::TempHome home;
    const QString library = home.filePath("Pictures");
    ASSERT_TRUE(QDir().mkpath(library));
    platform::UserDefaults::setObject(PhotoLibraryModel::kLibraryFolderKey, library);
    ASSERT_TRUE(platform::writeAtomically(library + "/bomb.png", testsupport::declaredSizePng(60000, 60000)));
    ASSERT_TRUE(platform::writeAtomically(library + "/garbage.jpg", QByteArray("\xff\xd8\xff not a photo", 16)));
    ASSERT_TRUE(platform::writeAtomically(library + "/glass.png", halfTransparentPng()));

    PhotoLibraryModel model;
    model.reload();
    ASSERT_EQ(model.rowCount(), 3);
    const auto thumbnail = [&](int row) {
        return model.index(row).data(PhotoLibraryModel::ThumbnailRole).value<QImage>();
    };
    for (int row = 0; row < 3; ++row)
        thumbnail(row);  // asks for them all
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int row = 0; row < 3; ++row) {
            if (thumbnail(row).isNull())
                return false;
        }
        return true;
    }));
    for (int row = 0; row < 3; ++row) {
        const QString name = QFileInfo(model.index(row).data(PhotoLibraryModel::PathRole).toString()).fileName();
        SCOPED_TRACE(name.toStdString());
        const QImage image = thumbnail(row);
        if (name == "glass.png") {
            EXPECT_TRUE(testsupport::isNearColor(image, kHalfTransparentOverWhite, 3));
            continue;
        }
        ASSERT_EQ(image, PhotoLibraryModel::placeholderThumbnail());
        EXPECT_EQ(image.pixel(0, 0), PhotoLibraryModel::kPlaceholderColor);
    }
}

}  // namespace
