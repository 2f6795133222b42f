/*
 * Tests the platform layer: where documents live, per-home settings, cropping, image encode and
 * decode, atomic file writes, hand-off between the worker pool and the main thread, and which log
 * lines pass. Tests that create a testsupport::TempHome run inside a temporary folder, and
 * documentsDirectory() and UserDefaults follow it while that object lives. The dispatch tests need
 * the main thread's event loop, through loop.exec() or processEvents(), because work handed back
 * to the main thread runs only when that thread handles events.
 */
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Logging.h"
#include "core/platform/Paths.h"
#include "core/platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(Paths, DocumentsDirectoryFollowsVellumoHome)
{
    testsupport::TempHome home;
    EXPECT_EQ(platform::documentsDirectory(), home.path());
}

TEST(UserDefaults, EachHomeHasItsOwnSettings)
{
    {
        // The inner scope ends this home before the next one starts, so the later check sees
        // settings from a different folder.
        testsupport::TempHome home;
        platform::UserDefaults::setBool("DontShowItAgain", true);
        platform::UserDefaults::setInteger("SavedImageNumber", 2);
        EXPECT_TRUE(platform::UserDefaults::boolForKey("DontShowItAgain"));
        EXPECT_EQ(platform::UserDefaults::integerForKey("SavedImageNumber"), 2);
    }
    testsupport::TempHome other;
    // A key never set in this home reads as false.
    EXPECT_FALSE(platform::UserDefaults::boolForKey("DontShowItAgain"));
}

struct CropCase
{
    const char* name;
    QRectF rect;
    QRect expected;  // null: no image
};

class CropTest : public ::testing::TestWithParam<CropCase>
{};

// Crops widen to whole pixels outwards and are clipped to the image.
TEST_P(CropTest, WholePixelsInsideTheImage)
{
    QImage image = testsupport::noiseImage(20, 10, 1);
    const QImage crop = platform::cropImage(image, GetParam().rect);
    if (GetParam().expected.isNull()) {
        EXPECT_TRUE(crop.isNull());
        return;
    }
    // The size is checked first so that a mismatch stops the test before the pixel comparison.
    ASSERT_EQ(crop.size(), GetParam().expected.size());
    EXPECT_EQ(crop, image.copy(GetParam().expected));
}

// Worked cases on the 20x10 image. "Fractional" spans 0.5 to 2.5, which widens to 0 to 3 and gives
// 3x3. "PartlyOutside" spans x -5 to 5 and y 8 to 18, which clips to {0,8,5,2}. "NegativeSize"
// normalises to x 6 to 10 and y 7 to 10. A zero width, a rect past the right edge or a NaN gives a
// null image.
INSTANTIATE_TEST_SUITE_P(
    Cases, CropTest,
    ::testing::Values(CropCase{"Whole", {0, 0, 20, 10}, {0, 0, 20, 10}},
                      CropCase{"Fractional", {0.5, 0.5, 2, 2}, {0, 0, 3, 3}},
                      CropCase{"PartlyOutside", {-5, 8, 10, 10}, {0, 8, 5, 2}},
                      CropCase{"NegativeSize", {10, 10, -4, -3}, {6, 7, 4, 3}},
                      CropCase{"Outside", {30, 0, 5, 5}, {}}, CropCase{"Empty", {3, 3, 0, 5}, {}},
                      CropCase{"NotANumber", {qQNaN(), 0, 5, 5}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFiles, EncodeWriteAndDecode)
{
    testsupport::TempHome home;
    const QImage image = testsupport::uniformImage(8, 6, QColor(10, 200, 30));
    const QString jpeg = home.filePath("a.jpg");
    const QString png = home.filePath("a.png");
    ASSERT_TRUE(platform::writeAtomically(jpeg, platform::jpegData(image, 0.95)));
    ASSERT_TRUE(platform::writeAtomically(png, platform::pngData(image)));
    // JPEG is lossy, so the colour is only checked within 3.
    EXPECT_TRUE(testsupport::isNearColor(platform::imageFromFile(jpeg), QColor(10, 200, 30), 3));
    // PNG is lossless, so after conversion to a common format the pixels match exactly.
    EXPECT_EQ(platform::imageFromFile(png).convertToFormat(QImage::Format_RGB32), image);

    // Encoding a null image yields no bytes, and a missing or undecodable file yields a null
    // image.
    EXPECT_TRUE(platform::jpegData(QImage(), 0.95).isEmpty());
    EXPECT_TRUE(platform::imageFromFile(home.filePath("missing.jpg")).isNull());
    ASSERT_TRUE(platform::writeAtomically(home.filePath("bad.jpg"), "not a jpeg"));
    EXPECT_TRUE(platform::imageFromFile(home.filePath("bad.jpg")).isNull());
}

TEST(ImageFiles, FailedWriteLeavesTheOldFile)
{
    testsupport::TempHome home;
    const QString path = home.filePath("list");
    ASSERT_TRUE(platform::writeAtomically(path, "old"));
    // The parent folders do not exist, so the write fails without creating them.
    EXPECT_FALSE(platform::writeAtomically(home.filePath("no/such/folder/file"), "new"));
    QDir(home.path()).mkdir("locked");
    // Read and execute only, so creating a file inside fails for an ordinary user.
    QFile::setPermissions(home.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    const bool canStillWrite = platform::writeAtomically(home.filePath("locked/file"), "new");
    if (!canStillWrite) {  // root ignores permissions
        EXPECT_FALSE(QFile::exists(home.filePath("locked/file")));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old");
}

TEST(Dispatch, WorkRunsOnThePoolAndComesBackToTheMainThread)
{
    QObject context;
    QEventLoop loop;
    QThread* workerThread = nullptr;
    QThread* backThread = nullptr;
    // The worker lambda records its thread and then queues the hand-back. loop.quit() in the
    // main-thread lambda is the only thing that ends loop.exec().
    platform::dispatchGlobal([&] {
        workerThread = QThread::currentThread();
        platform::dispatchMain(&context, [&] {
            backThread = QThread::currentThread();
            loop.quit();
        });
    });
    loop.exec();
    EXPECT_NE(workerThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(backThread, QCoreApplication::instance()->thread());
}

TEST(Dispatch, HandBackToADestroyedContextIsDropped)
{
    bool ran = false;
    {
        QObject context;
        platform::dispatchMain(&context, [&] { ran = true; });
    }
    // The queued call is delivered here, but its context was destroyed at the end of the scope, so
    // it is dropped.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

// Work from the pool for an object that went away meanwhile never runs.
TEST(Dispatch, HandBackIfAliveChecksOnTheMainThread)
{
    bool ran = false;
    auto* object = new QObject;
    const QPointer<QObject> guard(object);
    // The pointer is checked when the call runs on the main thread, not when it is queued.
    // Deleting the object before processEvents() therefore stops it.
    platform::dispatchMainIfAlive(guard, [&] { ran = true; });
    delete object;
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);

    QObject alive;
    platform::dispatchMainIfAlive(QPointer<QObject>(&alive), [&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

}  // namespace

// Unless a developer asks for them, the program's debug and info lines stay off; warnings pass,
// and the cutout trace keeps its own switch.
TEST(Logging, DebugAndInfoLinesOnlyWhenAskedFor)
{
    // Logs one line at each level through several categories and returns only the lines captured.
    const auto logged = [] {
        testsupport::LogCapture capture;
        qCInfo(lcEditor) << "touch down....";
        qCDebug(lcShell) << "a debug line";
        qCInfo(lcLineDetect) << "a detection figure";
        qCWarning(lcEditor) << "a warning";
        return capture.messages();
    };
    // In the order the program sets them: its trace's output, then quiet.
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    platform::setCutoutTraceOutput(trace);
    platform::setVerboseLogging(false);
    EXPECT_EQ(logged(), QStringList{"a warning"});
    // With verbose logging off, the cutout trace category stays debug-enabled while it has an
    // output.
    EXPECT_TRUE(lcCutoutTrace().isDebugEnabled());
    // The output is detached before the file is closed, so nothing writes to a closed FILE.
    platform::setCutoutTraceOutput(nullptr);
    std::fclose(trace);
    platform::setVerboseLogging(true);
    EXPECT_EQ(logged().size(), 4);

    struct Case
    {
        const char* value;
        bool verbose;
    };
    const QByteArray before = qgetenv("VELLUMO_DEBUG");
    // The empty string and "0" leave verbose logging off, while "1" and "yes" turn it on.
    for (const Case& c : {Case{"", false}, Case{"0", false}, Case{"1", true}, Case{"yes", true}}) {
        qputenv("VELLUMO_DEBUG", c.value);
        EXPECT_EQ(platform::verboseLoggingRequested(), c.verbose) << c.value;
    }
    qunsetenv("VELLUMO_DEBUG");
    EXPECT_FALSE(platform::verboseLoggingRequested());
    // The caller's value is restored only if one was set before the test.
    if (!before.isNull())
        qputenv("VELLUMO_DEBUG", before);
}
