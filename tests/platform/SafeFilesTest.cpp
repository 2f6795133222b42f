// Files written for the person and the program's own folders: a save killed half way, a link in a
// folder's place, a folder of another user, a file far larger than it may be, and a JPEG saved as
// the photo it came from was.
#include "core/platform/DecodeBudget.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/JpegEncoding.h"
#include "core/platform/PhotoLibrary.h"
#include "core/platform/SafeFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

// What a person sees in a folder: every entry but the hidden ones.
QStringList visibleEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList hiddenEntries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

std::string cameraModelOf(const QString& path)
{
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        const auto found = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Model"));
        return found == image->exifData().end() ? std::string() : found->toString();
    } catch (const Exiv2::AnyError&) {
        return {};
    }
}

// A JPEG as a camera writes it, with its model in the EXIF.
void writeCameraPhoto(const QString& path, const QByteArray& jpeg)
{
    ASSERT_TRUE(platform::writeAtomically(path, jpeg));
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Model"] = "Kill Test Camera";
    image->setExifData(exif);
    image->writeMetadata();
}

// A saved photo as it should be: whole (decodes at its size, its scan closed) and with the
// opened photo's metadata.
::testing::AssertionResult isWholeSave(const QString& path, QSize size)
{
    const QImage decoded(path);
    if (decoded.size() != size)
        return ::testing::AssertionFailure() << path.toStdString() << " decodes as " << decoded.width() << "x"
                                             << decoded.height();
    if (platform::isTruncatedJpeg(path))
        return ::testing::AssertionFailure() << path.toStdString() << " is cut short";
    if (cameraModelOf(path) != "Kill Test Camera")
        return ::testing::AssertionFailure() << path.toStdString() << " lacks the photo's metadata";
    return ::testing::AssertionSuccess();
}

char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
}

class KilledSaveTest : public ::testing::TestWithParam<const char*>
{};

// A save killed while writing (after its first part; or with the whole file and its metadata
// synced, just before it takes its name) leaves the library as it was: the earlier save whole, no
// cut file, no file without the photo's metadata. The next save removes what the killed one left
// and writes its photo whole under the next name.
TEST_P(KilledSaveTest, LeavesTheLibraryAsItWasThenTheNextSaveIsWhole)
{
    testsupport::TempHome home;
    const QString library = home.filePath("Pictures");
    const QString opened = home.filePath("IMG_7.jpg");
    writeCameraPhoto(opened, platform::jpegData(testsupport::noiseImage(64, 48, 3), 0.9));
    const platform::SaveResult first =
        platform::saveToPhotoLibrary(testsupport::noiseImage(320, 240, 4), opened, library);
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    ASSERT_EQ(QFileInfo(first.path).fileName(), "IMG_7-edited.jpg");
    const QByteArray firstBytes = contents(first.path);

    // 3000 x 2000 of noise: about 9 MB of JPEG, several parts of the writer.
    QProcess child;
    child.start(QStringLiteral(VELLUMO_SAVE_CHILD_PATH), {GetParam(), opened, library, "3000", "2000"});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return processState(pid) == 'T' || child.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(processState(pid), 'T') << child.readAllStandardOutput().toStdString();

    // Frozen in the middle of the save: the library holds the earlier save only.
    EXPECT_EQ(visibleEntries(library), QStringList{"IMG_7-edited.jpg"});
    EXPECT_EQ(contents(first.path), firstBytes);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(visibleEntries(library), QStringList{"IMG_7-edited.jpg"});
    EXPECT_EQ(contents(first.path), firstBytes);

    const QImage next = testsupport::noiseImage(400, 300, 6);
    const platform::SaveResult second = platform::saveToPhotoLibrary(next, opened, library);
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    EXPECT_EQ(QFileInfo(second.path).fileName(), "IMG_7-edited-2.jpg");
    EXPECT_TRUE(isWholeSave(second.path, next.size()));
    EXPECT_TRUE(isWholeSave(first.path, QSize(320, 240)));
    EXPECT_TRUE(hiddenEntries(library).isEmpty()) << hiddenEntries(library).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(StopPoints, KilledSaveTest, ::testing::Values("part", "synced"),
                         [](const auto& info) { return std::string(info.param); });

// The same save run to its end in the child: the file it names is whole, with the metadata.
TEST(SafeFiles, AChildsSaveThatEndsIsWhole)
{
    testsupport::TempHome home;
    const QString opened = home.filePath("IMG_8.jpg");
    writeCameraPhoto(opened, platform::jpegData(testsupport::noiseImage(64, 48, 3), 0.9));
    QProcess child;
    child.start(QStringLiteral(VELLUMO_SAVE_CHILD_PATH), {"never", opened, home.filePath("Pictures"), "1200", "900"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(isWholeSave(lines.last(), QSize(1200, 900)));
}

// writeWholeFile itself: Keep never replaces, Replace keeps the file's permissions and replaces a
// link rather than writing through it; the temporaries of a writer that is gone are removed, those
// of a live one are not.
TEST(SafeFiles, WholeFileWritesKeepReplaceAndTidy)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("photo.jpg");
    ASSERT_TRUE(platform::writeWholeFile(path, "first", platform::Existing::Keep).written);
    const platform::FileWrite again = platform::writeWholeFile(path, "second", platform::Existing::Keep);
    EXPECT_FALSE(again.written);
    EXPECT_TRUE(again.existed);
    EXPECT_EQ(contents(path), "first");

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    ASSERT_TRUE(platform::writeWholeFile(path, "third", platform::Existing::Replace).written);
    EXPECT_EQ(contents(path), "third");
    EXPECT_EQ(modeOf(path), 0600);

    QTemporaryDir outside;
    const QString target = outside.filePath("precious.txt");
    ASSERT_TRUE(platform::writeWholeFile(target, "precious", platform::Existing::Keep).written);
    const QString link = folder.filePath("linked.jpg");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(platform::writeWholeFile(link, "photo", platform::Existing::Replace).written);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(link), "photo");
    EXPECT_EQ(contents(target), "precious");

    // A pid that cannot belong to a live process (above the kernel's largest) and this process's.
    const QString abandoned = folder.filePath(".photo.jpg.999999999-0badf00d.part");
    const QString live = folder.filePath(QStringLiteral(".photo.jpg.%1-0badf00d.part").arg(::getpid()));
    ASSERT_TRUE(platform::writeWholeFile(abandoned, "cut", platform::Existing::Keep).written);
    ASSERT_TRUE(platform::writeWholeFile(live, "under way", platform::Existing::Keep).written);
    ASSERT_TRUE(platform::writeWholeFile(folder.filePath("other.jpg"), "x", platform::Existing::Keep).written);
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(live));
}

// A private folder: made 0700, closed when it is ours and open, refused when it is a link (or
// replaced by a folder when asked, the link's target untouched), a file, or another user's.
TEST(SafeFiles, PrivateFoldersAreOursAlone)
{
    QTemporaryDir base;
    QString reason;
    const QString made = base.filePath("made");
    EXPECT_TRUE(platform::ensurePrivateFolder(made, false, &reason)) << reason.toStdString();
    EXPECT_EQ(modeOf(made), 0700);

    const QString open = base.filePath("open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    EXPECT_FALSE(platform::isPrivateFolder(open));
    EXPECT_TRUE(platform::ensurePrivateFolder(open, false));
    EXPECT_EQ(modeOf(open), 0700);

    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), base.filePath("link")));
    EXPECT_FALSE(platform::ensurePrivateFolder(base.filePath("link"), false, &reason));
    EXPECT_TRUE(reason.contains("link")) << reason.toStdString();
    EXPECT_TRUE(platform::ensurePrivateFolder(base.filePath("link"), true));
    EXPECT_FALSE(QFileInfo(base.filePath("link")).isSymLink());
    EXPECT_TRUE(QFileInfo(outside.path()).isDir());

    ASSERT_TRUE(platform::writeWholeFile(base.filePath("file"), "x", platform::Existing::Keep).written);
    EXPECT_FALSE(platform::ensurePrivateFolder(base.filePath("file"), true));

    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to be made";
    const QString theirs = base.filePath("theirs");
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0700), 0);
    EXPECT_FALSE(platform::ensurePrivateFolder(theirs, true, &reason));
    EXPECT_TRUE(reason.contains("another user")) << reason.toStdString();
    EXPECT_FALSE(platform::isPrivateFolder(theirs));
}

// Bounded reads: the size is examined before reading (a 5 GB sparse file is refused at once); a
// link is refused when links are not followed; a pipe is refused without waiting for a writer.
TEST(SafeFiles, BoundedReadsExamineBeforeReading)
{
    QTemporaryDir folder;
    const QString huge = folder.filePath("huge.onnx");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(5) << 30));  // sparse: no block of it is on disk
    }
    QString reason;
    EXPECT_FALSE(platform::readBoundedFile(huge, qint64(512) << 20, true, &reason));
    EXPECT_TRUE(reason.contains("5368 MB, more than the 536 MB")) << reason.toStdString();

    const QString small = folder.filePath("small.onnx");
    ASSERT_TRUE(platform::writeWholeFile(small, "weights", platform::Existing::Keep).written);
    EXPECT_EQ(platform::readBoundedFile(small, 100, true, &reason).value_or(QByteArray()), "weights");
    ASSERT_TRUE(QFile::link(small, folder.filePath("link.onnx")));
    EXPECT_FALSE(platform::readBoundedFile(folder.filePath("link.onnx"), 100, true, &reason));
    EXPECT_TRUE(reason.contains("link")) << reason.toStdString();
    EXPECT_TRUE(platform::readBoundedFile(folder.filePath("link.onnx"), 100, false, &reason));

    const QByteArray pipe = QFile::encodeName(folder.filePath("pipe.onnx"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    EXPECT_FALSE(platform::readBoundedFile(folder.filePath("pipe.onnx"), 100, true, &reason));
    EXPECT_TRUE(reason.contains("not a regular file")) << reason.toStdString();
}

// A decode has a time budget: with the budget used up the reader's next read fails and the decode
// ends with an error instead of going on; within it the same file decodes whole, seeking included
// (a reader looks at the header, then starts again).
TEST(DecodeBudget, AUsedUpBudgetEndsTheDecode)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("photo.jpg");
    ASSERT_TRUE(platform::writeAtomically(path, platform::jpegData(testsupport::noiseImage(300, 200, 1), 0.9)));
    {
        platform::BudgetedImageFile file(path, std::chrono::milliseconds(0));
        ASSERT_TRUE(file.openForDecoding());
        QImageReader reader(&file, "jpg");
        EXPECT_TRUE(reader.read().isNull());
        EXPECT_TRUE(file.budgetUsedUp());
    }
    platform::BudgetedImageFile file(path);
    ASSERT_TRUE(file.openForDecoding());
    QImageReader reader(&file, "jpg");
    EXPECT_EQ(reader.size(), QSize(300, 200));
    EXPECT_EQ(reader.read().size(), QSize(300, 200));
    EXPECT_FALSE(file.budgetUsedUp());
}

// The libjpeg tables scaled to a quality as jpeg_set_quality does, in natural order.
std::array<std::uint16_t, 64> scaledTable(const unsigned (&base)[64], int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<std::uint16_t, 64> table{};
    for (int i = 0; i < 64; ++i)
        table[size_t(i)] = std::uint16_t(std::clamp(int((base[i] * unsigned(scale) + 50) / 100), 1, 255));
    return table;
}

constexpr unsigned kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr unsigned kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                       24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

struct SamplingCase
{
    const char* name;
    int horizontal;  // the luma's, the chroma's being 1 x 1
    int vertical;
    int quality;
};

class SavedJpegTest : public ::testing::TestWithParam<SamplingCase>
{};

// A camera's photo saved from the editor keeps its chroma subsampling and its quantisation tables
// (its quality): a 4:4:4 photo is not halved in colour, one at 98 is not saved at 95. The saved
// file's own header says so, and a 4:4:4 photo of one-pixel colour stripes keeps them.
TEST_P(SavedJpegTest, KeepsTheOriginalsSubsamplingAndQuality)
{
    const SamplingCase c = GetParam();
    testsupport::TempHome home;
    platform::JpegSettings camera;
    camera.known = true;
    camera.components = {{{c.horizontal, c.vertical, 0}, {1, 1, 1}, {1, 1, 1}}};
    camera.tables[0] = scaledTable(kLuminance, c.quality);
    camera.tables[1] = scaledTable(kChrominance, c.quality);
    camera.hasTable = {true, true, false, false};
    // One-pixel columns of red and blue on the left half, noise on the right.
    QImage photo = testsupport::noiseImage(96, 64, 8);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < 48; ++x)
            photo.setPixel(x, y, x % 2 ? qRgb(220, 30, 30) : qRgb(30, 30, 220));
    const QString opened = home.filePath("camera.jpg");
    ASSERT_TRUE(platform::writeAtomically(opened, platform::jpegDataWith(photo, camera)));
    const platform::JpegSettings original = platform::jpegSettingsOfFile(opened);
    ASSERT_TRUE(original.known);
    ASSERT_EQ(original.subsamplingName(), c.name);

    const platform::SaveResult saved = platform::saveToPhotoLibrary(photo, opened, home.filePath("Pictures"));
    ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    const platform::JpegSettings kept = platform::jpegSettingsOfFile(saved.path);
    ASSERT_TRUE(kept.known);
    EXPECT_EQ(kept.subsamplingName(), c.name);
    EXPECT_EQ(kept.tables[0], camera.tables[0]);
    EXPECT_EQ(kept.tables[1], camera.tables[1]);

    if (c.horizontal == 1 && c.vertical == 1) {
        // 4:2:0 would average each red and blue pair into one purple: about 80 away per channel.
        const QImage decoded = QImage(saved.path).convertToFormat(QImage::Format_RGB32);
        double worst = 0;
        for (int y = 8; y < 56; ++y)
            for (int x = 8; x < 40; ++x) {
                const QRgb a = decoded.pixel(x, y), b = photo.pixel(x, y);
                worst = std::max({worst, std::abs(double(qRed(a)) - qRed(b)), std::abs(double(qBlue(a)) - qBlue(b))});
            }
        EXPECT_LT(worst, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Cameras, SavedJpegTest,
                         ::testing::Values(SamplingCase{"4:4:4", 1, 1, 92}, SamplingCase{"4:2:2", 2, 1, 80},
                                           SamplingCase{"4:2:0", 2, 2, 98}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ':', '_');
                             return name;
                         });

// A photo that is no JPEG (a PNG saved as JPEG, a header that does not hold together) is saved
// with the encoder's defaults.
TEST(SavedJpeg, OtherPhotosGetTheDefaults)
{
    EXPECT_FALSE(platform::jpegSettingsOf("\xFF\xD8\xFF\xDB\x00\x43\x00").known);
    EXPECT_FALSE(platform::jpegSettingsOf(platform::pngData(testsupport::noiseImage(8, 8, 1))).known);
    const QByteArray data = platform::jpegDataWith(testsupport::noiseImage(40, 30, 2), {});
    const platform::JpegSettings defaults = platform::jpegSettingsOf(data);
    ASSERT_TRUE(defaults.known);
    EXPECT_EQ(defaults.subsamplingName(), "4:2:0");
    EXPECT_EQ(defaults.tables[0], scaledTable(kLuminance, 95));
}

}  // namespace
