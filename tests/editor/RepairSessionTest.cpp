#include "core/editor/RepairComposition.h"
#include "core/editor/RepairSession.h"
#include "core/engines/RepairEngines.h"
#include "core/platform/Dispatch.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using repairengines::RepairPhotoAlgorithmType;
using testsupport::ModelDir;
using Step = RepairSession::Step;

namespace {

constexpr auto D = RepairPhotoAlgorithmType::DeepFill;
constexpr auto A = RepairPhotoAlgorithmType::AOTGAN;
constexpr auto P = RepairPhotoAlgorithmType::PatchMatch;

// Smooth shading with stripes: texture for the engines.
QImage makePhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(60 + x % 190, 40 + y % 210, (x / 10) % 2 ? 180 : 120));
    return image;
}

// The canvas's mask at the photo's size: white inside the marked rectangle.
imaging::RepairMask makeMask(QSize size, QRect marked)
{
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = marked.top(); y <= marked.bottom(); ++y)
        for (int x = marked.left(); x <= marked.right(); ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    return imaging::RepairMask::fromCoverage(mask);
}

int pixelsOf(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour.rgb() & 0xffffff);
    return n;
}

// Which engine made a result: the known-function networks paint their own colour.
RepairPhotoAlgorithmType engineOf(const QImage& result)
{
    if (pixelsOf(result, testsupport::kDeepFillTestColour) > 20)
        return D;
    if (pixelsOf(result, testsupport::kAotGanTestColour) > 20)
        return A;
    return P;
}

// Pixels changed beyond the marked rectangle grown by the paste's feathered edge. (This counted
// every pixel outside the rectangle itself before; the paste now fades out around the marks.)
int changedOutside(const QImage& result, const QImage& photo, QRect texture)
{
    const int reach = repaircomposition::kPasteReach;
    const QRect grown = texture.adjusted(-reach, -reach, reach, reach);
    int n = 0;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            n += !grown.contains(x, y) && result.pixel(x, y) != photo.pixel(x, y);
    return n;
}

// A session on a generated photo with one marked rectangle, and what it reported.
struct Session
{
    testsupport::TempHome home;
    ModelDir models;
    QImage photo;
    QRect texture;
    imaging::RepairMask mask;
    RepairSession session;
    std::vector<std::pair<RepairPhotoAlgorithmType, int>> runs;
    std::vector<QImage> results;
    QStringList failures;
    int cancellations = 0;

    explicit Session(ModelDir::Contents contents, QSize size = {160, 120}, QRect marked = {60, 45, 40, 25})
        : models(contents), photo(makePhoto(size.width(), size.height())), texture(marked),
          mask(makeMask(size, marked))
    {
        QObject::connect(&session, &RepairSession::runStarted,
                         [this] { runs.emplace_back(session.currentAlgorithmType(), session.scaleFactor()); });
        QObject::connect(&session, &RepairSession::resultReady,
                         [this](const QImage& composed, bool) { results.push_back(composed); });
        QObject::connect(&session, &RepairSession::runFailed, [this](const QString& m) { failures << m; });
        QObject::connect(&session, &RepairSession::runCancelled, [this] { ++cancellations; });
    }
    ~Session() { settle(); }

    bool go() { return session.go(photo, mask, QRectF(texture)); }
    bool waitForRun() { return QTest::qWaitFor([&] { return !session.isRunning(); }, 120000); }
    // Every background job finished and every hand-back it posted delivered (or dropped).
    static void settle()
    {
        platform::waitForGlobal();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(RepairSession, NineResultsInTheCycleOrderThenStepsThroughThemAndDone)
{
    Session s(ModelDir::Contents::KnownFunction);
    ASSERT_TRUE(s.go());
    EXPECT_TRUE(s.session.isRunning());
    EXPECT_FALSE(s.go());  // no second run while one is under way
    EXPECT_EQ(s.session.tryAnother(), Step::None);
    ASSERT_TRUE(s.waitForRun());
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(s.session.tryAnother(), Step::Started) << i;
        ASSERT_TRUE(s.waitForRun());
    }
    const std::vector<std::pair<RepairPhotoAlgorithmType, int>> expected{
        {D, 2}, {A, 2}, {P, 2}, {D, 1}, {A, 1}, {P, 1}, {D, 0}, {A, 0}, {P, 0}};
    EXPECT_EQ(s.runs, expected);
    ASSERT_EQ(s.results.size(), 9u);
    ASSERT_EQ(s.session.saveCurEditedImages().size(), 9u);
    EXPECT_EQ(s.session.curEditedImageIndex(), 8);
    for (size_t i = 0; i < s.results.size(); ++i) {
        EXPECT_EQ(engineOf(s.results[i]), expected[i].first) << i;
        EXPECT_EQ(changedOutside(s.results[i], s.photo, s.texture), 0) << i;
        // A stored alternative pasted again gives the result as it was shown.
        EXPECT_EQ(s.session.recomposite(i), s.results[i]) << i;
    }
    EXPECT_TRUE(s.failures.empty());
    EXPECT_FALSE(s.session.holdsModel(D));  // released right after its prediction
    EXPECT_FALSE(s.session.holdsModel(A));

    // From the ninth on, try another only steps forward: here there is nowhere to go.
    EXPECT_EQ(s.session.tryAnother(), Step::None);
    EXPECT_FALSE(s.session.isRunning());
    for (int i = 7; i >= 0; --i) {
        ASSERT_EQ(s.session.previous(), Step::Moved);
        EXPECT_EQ(s.session.curEditedImageIndex(), i);
    }
    EXPECT_EQ(s.session.previous(), Step::None);
    EXPECT_EQ(s.session.curEditedImageIndex(), 0);
    for (int i = 1; i <= 8; ++i) {
        ASSERT_EQ(s.session.tryAnother(), Step::Moved);
        EXPECT_EQ(s.session.curEditedImageIndex(), i);
    }
    EXPECT_EQ(s.runs.size(), 9u);  // stepping ran nothing

    s.session.done();
    EXPECT_TRUE(s.session.saveCurEditedImages().empty());
    EXPECT_TRUE(s.session.sourceImage().isNull());
    EXPECT_TRUE(s.session.maskImage().isNull());
    EXPECT_EQ(s.session.tryAnother(), Step::None);
    // The next request starts the cycle again.
    ASSERT_TRUE(s.go());
    ASSERT_TRUE(s.waitForRun());
    EXPECT_EQ(s.runs.back(), std::make_pair(D, 2));
}

TEST(RepairSession, WithNoModelInstalledPatchMatchRunsAtEveryFactor)
{
    Session s(ModelDir::Contents::None);
    ASSERT_TRUE(s.go());
    ASSERT_TRUE(s.waitForRun());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(s.session.tryAnother(), Step::Started);
        ASSERT_TRUE(s.waitForRun());
    }
    const std::vector<std::pair<RepairPhotoAlgorithmType, int>> expected{{P, 2}, {P, 1}, {P, 0}, {P, 2}};
    EXPECT_EQ(s.runs, expected);
    EXPECT_EQ(s.session.saveCurEditedImages().size(), 4u);
    EXPECT_TRUE(s.failures.empty());
}

struct CorruptModelCase
{
    const char* name;
    const char* file;  // this model is damaged
    bool truncated;  // cut to half its bytes, else overwritten with a few bytes of garbage
    const char* removed;  // this model is not installed, unless null
    int triesAfterGo;  // "try another" after each result
    std::vector<std::pair<RepairPhotoAlgorithmType, int>> runs;  // every run started, the failed one included
    size_t failedRun;  // its place in runs
};

class RepairSessionCorruptModelTest : public ::testing::TestWithParam<CorruptModelCase>
{};

// A model that does not load is reported once with its reason, and the same request goes on at
// once with the next engine, so that GO still gives a result; later turns of the cycle leave that
// network out without a second report.
TEST_P(RepairSessionCorruptModelTest, ReportsTheFailureOnceAndTheNextEngineAnswers)
{
    const CorruptModelCase& c = GetParam();
    Session s(ModelDir::Contents::KnownFunction);
    ASSERT_TRUE(s.models.damage(QString::fromLatin1(c.file),
                                c.truncated ? ModelDir::Damage::Truncated : ModelDir::Damage::Garbage));
    if (c.removed) {
        ASSERT_TRUE(QFile::remove(s.models.filePath(QString::fromLatin1(c.removed))));
    }

    ASSERT_TRUE(s.go());
    ASSERT_TRUE(s.waitForRun());
    for (int i = 0; i < c.triesAfterGo; ++i) {
        ASSERT_EQ(s.session.tryAnother(), Step::Started) << i;
        ASSERT_TRUE(s.waitForRun());
    }
    Session::settle();

    ASSERT_EQ(s.failures.size(), 1);
    EXPECT_TRUE(s.failures[0].contains("cannot be loaded")) << s.failures[0].toStdString();
    EXPECT_EQ(s.runs, c.runs);
    // Every run but the failed one stored a result, made by its own engine.
    ASSERT_EQ(s.results.size(), c.runs.size() - 1);
    EXPECT_EQ(s.session.saveCurEditedImages().size(), c.runs.size() - 1);
    for (size_t i = 0, r = 0; i < c.runs.size(); ++i) {
        if (i == c.failedRun)
            continue;
        EXPECT_EQ(engineOf(s.results[r]), c.runs[i].first) << i;
        EXPECT_EQ(changedOutside(s.results[r], s.photo, s.texture), 0) << i;
        ++r;
    }
    EXPECT_FALSE(s.session.isRunning());
    EXPECT_FALSE(s.session.isProgressTimerActive());
    EXPECT_FALSE(s.session.holdsModel(c.runs[c.failedRun].first));

    // A new GO on the same session starts with an engine that works, without a new report.
    s.session.done();
    const size_t before = s.runs.size();
    ASSERT_TRUE(s.go());
    ASSERT_TRUE(s.waitForRun());
    ASSERT_EQ(s.runs.size(), before + 1);
    EXPECT_NE(s.runs.back().first, c.runs[c.failedRun].first);
    EXPECT_EQ(s.runs.back().second, 2);
    EXPECT_EQ(s.failures.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairSessionCorruptModelTest,
    ::testing::Values(
        // GO with a half-downloaded DeepFill and no AOT-GAN: PatchMatch answers.
        CorruptModelCase{"TruncatedDeepFillOnGo", "DeepFillv2_NewOutput_quantized_fp16.onnx", true,
                         "AOTGAN_ImageType_NewOutput_quantized_fp16.onnx", 1, {{D, 2}, {P, 2}, {P, 1}}, 0},
        CorruptModelCase{"DeepFillOnGo", "DeepFillv2_NewOutput_quantized_fp16.onnx", false, nullptr, 2,
                         {{D, 2}, {A, 2}, {P, 2}, {A, 1}}, 0},
        CorruptModelCase{"AotGanOnTryAnother", "AOTGAN_ImageType_NewOutput_quantized_fp16.onnx", false, nullptr, 3,
                         {{D, 2}, {A, 2}, {P, 2}, {D, 1}, {P, 1}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedGoCase
{
    const char* name;
    bool nullPhoto;
    bool nullMask;
    QRectF texture;
    RepairPhotoAlgorithmType engine = P;  // with another engine or factor, through goWith
    int factor = 2;
};

class RepairSessionRefusedGoTest : public ::testing::TestWithParam<RefusedGoCase>
{};

// A GO with nothing to repair changes nothing: the request already open (one result) stays as it
// was, and no run starts.
TEST_P(RepairSessionRefusedGoTest, ChangesNothing)
{
    const RefusedGoCase& c = GetParam();
    Session s(ModelDir::Contents::None);
    ASSERT_TRUE(s.go());
    ASSERT_TRUE(s.waitForRun());
    const QImage source = s.session.sourceImage();
    const imaging::RepairMask mask = s.session.maskImage();
    const std::vector<QByteArray> alternatives = s.session.saveCurEditedImages();
    const size_t runs = s.runs.size();

    const QImage photo = c.nullPhoto ? QImage() : makePhoto(90, 70);
    const imaging::RepairMask mask2 = c.nullMask ? imaging::RepairMask() : makeMask({90, 70}, {20, 20, 10, 10});
    if (c.engine == P && c.factor == 2)
        EXPECT_FALSE(s.session.go(photo, mask2, c.texture));
    else
        EXPECT_FALSE(s.session.goWith(photo, mask2, c.texture, c.engine, c.factor));
    EXPECT_FALSE(s.session.isRunning());
    EXPECT_EQ(s.runs.size(), runs);
    EXPECT_EQ(s.session.sourceImage(), source);
    EXPECT_TRUE(testsupport::sameMat(s.session.maskImage().mat(), mask.mat()));
    EXPECT_EQ(s.session.textureRectInOriginalImg(), QRectF(s.texture));
    EXPECT_EQ(s.session.saveCurEditedImages(), alternatives);
    EXPECT_EQ(s.session.curEditedImageIndex(), 0);
    EXPECT_EQ(s.session.currentAlgorithmType(), P);
    EXPECT_EQ(s.session.scaleFactor(), 2);

    // The same photo and mask with a marked rectangle, a known engine and factor do start a run.
    if (!c.nullPhoto && !c.nullMask) {
        EXPECT_TRUE(s.session.goWith(photo, mask2, QRectF(20, 20, 10, 10), P, 1));
        EXPECT_TRUE(s.waitForRun());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairSessionRefusedGoTest,
    ::testing::Values(RefusedGoCase{"NothingMarked", false, false, QRectF()},
                      RefusedGoCase{"EmptyRectangle", false, false, QRectF(20, 20, 0, 10)},
                      RefusedGoCase{"RectangleOutsideThePhoto", false, false, QRectF(500, 500, 10, 10)},
                      RefusedGoCase{"NoMask", false, true, QRectF(20, 20, 10, 10)},
                      RefusedGoCase{"NoPhoto", true, false, QRectF(20, 20, 10, 10)},
                      RefusedGoCase{"UnknownEngine", false, false, QRectF(20, 20, 10, 10), RepairPhotoAlgorithmType(7)},
                      RefusedGoCase{"FactorAboveTwo", false, false, QRectF(20, 20, 10, 10), P, 3},
                      RefusedGoCase{"NegativeFactor", false, false, QRectF(20, 20, 10, 10), P, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct CancelCase
{
    const char* name;
    ModelDir::Contents models;
    int resultsBefore;  // results of the request before the run that is cancelled
    bool whileTheEngineWorks;  // wait until PatchMatch reports progress before cancelling
};

class RepairSessionCancelTest : public ::testing::TestWithParam<CancelCase>
{};

// A cancelled run gives nothing, now or later; the session is idle at once with the request as it
// was, and the next run works.
TEST_P(RepairSessionCancelTest, GivesNoResultAndLeavesTheSessionIdle)
{
    const CancelCase& c = GetParam();
    // The largest crop PatchMatch takes at its own size (500 x 490): it reports progress early and
    // works on long after.
    Session s(c.models, {800, 600}, {315, 220, 170, 160});
    ASSERT_TRUE(s.go());
    for (int i = 0; i < c.resultsBefore; ++i) {
        ASSERT_TRUE(s.waitForRun());
        ASSERT_EQ(s.session.tryAnother(), Step::Started);
    }
    ASSERT_TRUE(s.session.isRunning());
    if (c.whileTheEngineWorks) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.session.engineProgress() > 0 || !s.session.isRunning(); }, 120000));
        ASSERT_TRUE(s.session.isRunning()) << "the run ended before it could be cancelled";
        EXPECT_LT(s.session.engineProgress(), 1.0);
    }
    const auto type = s.session.currentAlgorithmType();
    const size_t resultsBefore = s.results.size();

    s.session.cancel();
    EXPECT_EQ(s.cancellations, 1);
    EXPECT_FALSE(s.session.isRunning());
    EXPECT_FALSE(s.session.isProgressTimerActive());
    EXPECT_EQ(s.session.shownProgress(), 0.0);
    s.session.cancel();  // idle: nothing more
    EXPECT_EQ(s.cancellations, 1);

    Session::settle();
    EXPECT_EQ(s.results.size(), resultsBefore);
    EXPECT_TRUE(s.failures.empty());
    EXPECT_EQ(s.session.saveCurEditedImages().size(), size_t(c.resultsBefore));
    EXPECT_EQ(s.session.curEditedImageIndex(), qint64(c.resultsBefore) - (c.resultsBefore > 0 ? 1 : 0));
    EXPECT_EQ(s.session.currentAlgorithmType(), type);
    EXPECT_FALSE(s.session.holdsModel(D));
    EXPECT_FALSE(s.session.holdsModel(A));

    // Usable again: the same marks repair.
    ASSERT_TRUE(s.go());
    ASSERT_TRUE(s.waitForRun());
    EXPECT_EQ(s.results.size(), resultsBefore + 1);
    EXPECT_EQ(s.session.saveCurEditedImages().size(), 1u);
    EXPECT_EQ(changedOutside(s.results.back(), s.photo, s.texture), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairSessionCancelTest,
    ::testing::Values(CancelCase{"PatchMatchWhileItWorks", ModelDir::Contents::None, 0, true},
                      CancelCase{"PatchMatchAtOnce", ModelDir::Contents::None, 0, false},
                      CancelCase{"PatchMatchTryAnother", ModelDir::Contents::None, 1, true},
                      CancelCase{"NetworkWhileItsModelLoads", ModelDir::Contents::KnownFunction, 0, false},
                      CancelCase{"NetworkTryAnother", ModelDir::Contents::KnownFunction, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Network runs show the estimate, a fixed step per tick; PatchMatch shows what it reported.
TEST(RepairSession, ProgressIsTheEstimateForNetworksAndTheReportForPatchMatch)
{
    Session s(ModelDir::Contents::None, {640, 480}, {230, 170, 150, 120});
    std::vector<double> shown;
    double step = -1;
    QObject::connect(&s.session, &RepairSession::engineStarted, [&] {
        shown.clear();
        step = s.session.progress();
    });
    QObject::connect(&s.session, &RepairSession::progressChanged, [&](double p) { shown.push_back(p); });
    ASSERT_TRUE(s.go());
    EXPECT_TRUE(s.session.isProgressTimerActive());
    EXPECT_EQ(step, 0.0);
    ASSERT_TRUE(s.waitForRun());
    EXPECT_FALSE(s.session.isProgressTimerActive());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    for (double p : shown) {
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
    }

    ModelDir models(ModelDir::Contents::KnownFunction);
    s.session.setMaxResolution(768);
    ASSERT_TRUE(s.go());
    ASSERT_TRUE(s.waitForRun());
    ASSERT_EQ(s.results.size(), 2u);
    EXPECT_DOUBLE_EQ(step, repairengines::getProgressOnProcessImage(s.session.lastCropSize(), 768, D));
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i], std::min(1.0, step * double(i + 1)), 1e-9) << i;
}
