#include "core/engines/patchmatch/PatchMatch.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QPolygon>

#include <gtest/gtest.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <set>

namespace {

using patchmatchrepair::Road;

struct SizeCase
{
    const char* name;
    QSize crop;
    Road road;
    QSize expected;
};

class EngineSizeTest : public ::testing::TestWithParam<SizeCase>
{};

TEST_P(EngineSizeTest, SizeClasses)
{
    EXPECT_EQ(patchmatchrepair::engineSize(GetParam().crop, GetParam().road), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineSizeTest,
    ::testing::Values(SizeCase{"Small", {500, 400}, Road::EngineRun, {500, 400}},
                      SizeCase{"ShortSideBelow100", {1000, 90}, Road::EngineRun, {1000, 90}},
                      SizeCase{"ThreeQuarters", {600, 400}, Road::EngineRun, {450, 300}},
                      SizeCase{"TwoThirdsInSinglePrecision", {700, 500}, Road::EngineRun, {466, 333}},
                      SizeCase{"Half", {1200, 900}, Road::EngineRun, {600, 450}},
                      SizeCase{"CappedAt1500", {3001, 3000}, Road::EngineRun, {1500, 1499}},
                      SizeCase{"QuickRepairAlwaysHalves", {3001, 3000}, Road::QuickRepair, {1500, 1500}},
                      SizeCase{"PhotoSized", {4000, 3000}, Road::EngineRun, {1500, 1125}},
                      SizeCase{"PhotoSizedQuick", {4000, 3000}, Road::QuickRepair, {2000, 1500}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatchMatchRepair, ProgressIsAFraction)
{
    EXPECT_DOUBLE_EQ(patchmatchrepair::progressFraction(37), double(0.37f));
    EXPECT_DOUBLE_EQ(patchmatchrepair::progressFraction(100), 1.0);
}

// A photo-like crop: a gradient with noise, a flat-coloured object on it.
QImage cropWithObject(QSize size, QRect object, QImage* mask)
{
    QImage crop = testsupport::noiseImage(size.width(), size.height(), 3);
    QPainter painter(&crop);
    painter.fillRect(crop.rect(), QColor(90, 140, 60, 190));
    painter.fillRect(object, QColor(255, 0, 255));
    *mask = QImage(size, QImage::Format_RGB32);
    mask->fill(Qt::black);
    QPainter(mask).fillRect(object, Qt::white);
    return crop;
}

TEST(PatchMatchRepair, EngineRunGivesTheCropSizeBack)
{
    QImage mask;
    const QImage crop = cropWithObject({600, 400}, {280, 180, 40, 30}, &mask);
    std::atomic<double> progress{0};
    const QImage result = patchmatchrepair::performPatchmatchAlgorithm(crop, mask, &progress);
    ASSERT_EQ(result.size(), crop.size());
    EXPECT_DOUBLE_EQ(progress.load(), 1.0);
    // The flat object is gone.
    const QColor centre = result.pixelColor(300, 195);
    EXPECT_LT(centre.red(), 200);
    EXPECT_LT(centre.blue(), 200);
}

// Mean absolute Laplacian of the grey image over the pixels of region (non-zero): the fine grain
// a fill made at the photo's own resolution keeps and an upscaled one loses.
double grainIn(const QImage& image, const cv::Mat& region)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat grey, laplacian;
    cv::cvtColor(view, grey, cv::COLOR_RGB2GRAY);
    cv::Laplacian(grey, laplacian, CV_32F);
    return cv::mean(cv::abs(laplacian), region)[0];
}

// A 700 x 500 crop is solved at 466 x 333 and finished at its own size: the fill has the grain of
// the photo around it, not the blur of a result scaled up by 1.5; and the finishing, like the
// solution, is the same whatever the number of threads.
TEST(PatchMatchRepair, FinishesAtTheCropsResolutionTheSameWhateverTheThreads)
{
    QImage mask;
    const QImage crop = cropWithObject({700, 500}, {300, 200, 90, 70}, &mask);
    ASSERT_EQ(patchmatchrepair::engineSize(crop.size(), Road::EngineRun), QSize(466, 333));
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const QImage single = patchmatchrepair::performPatchmatchAlgorithm(crop, mask, nullptr);
    cv::setNumThreads(std::max(4, threads));
    const QImage many = patchmatchrepair::performPatchmatchAlgorithm(crop, mask, nullptr);
    cv::setNumThreads(threads);
    ASSERT_EQ(single.size(), crop.size());
    EXPECT_EQ(single, many);

    cv::Mat hole = cv::Mat::zeros(500, 700, CV_8UC1), around = hole.clone();
    hole(cv::Rect(305, 205, 80, 60)).setTo(255);
    around(cv::Rect(100, 100, 120, 100)).setTo(255);
    const double photoGrain = grainIn(crop, around);
    const double fillGrain = grainIn(single, hole);
    EXPECT_GT(fillGrain, 0.75 * photoGrain) << fillGrain << " vs " << photoGrain;
    // Outside the hole the crop comes back exactly.
    const QImage before = crop.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 700; ++x) {
            if (!QRect(300, 200, 90, 70).contains(x, y)) {
                ASSERT_EQ(single.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

// Each place in the cycle of alternatives has its own seed, and the seeds give different fills of
// the same crop: a request whose factors all clamp to one crop still offers nine results.
TEST(PatchMatchRepair, TheNineSeedsOfACycleGiveDistinctFills)
{
    QImage mask;
    const QImage crop = cropWithObject({160, 120}, {60, 45, 30, 25}, &mask);
    std::set<std::uint64_t> seeds;
    std::vector<QImage> fills;
    for (int position = 0; position < 9; ++position) {
        seeds.insert(patchmatchrepair::seedForAlternative(position));
        const QImage fill = patchmatchrepair::performPatchmatchAlgorithm(crop, mask, nullptr, nullptr,
                                                                         patchmatchrepair::seedForAlternative(position));
        ASSERT_EQ(fill.size(), crop.size());
        fills.push_back(fill);
    }
    EXPECT_EQ(seeds.size(), 9u);
    EXPECT_EQ(patchmatchrepair::seedForAlternative(9), patchmatchrepair::seedForAlternative(0));
    int distinct = 0;
    for (size_t i = 0; i < fills.size(); ++i)
        distinct += std::none_of(fills.begin(), fills.begin() + long(i), [&](const QImage& f) { return f == fills[i]; });
    EXPECT_GE(distinct, 7);
    // The same seed again gives the same fill.
    EXPECT_EQ(patchmatchrepair::performPatchmatchAlgorithm(crop, mask, nullptr, nullptr,
                                                           patchmatchrepair::seedForAlternative(4)),
              fills[4]);
}

// Both roads hand the cancel flag to the engine: raised, they give nothing, both at the engine's
// own size and through the resizing of a large crop.
TEST(PatchMatchRepair, ARaisedCancelFlagGivesNothingOnBothRoads)
{
    for (const QSize size : {QSize(300, 200), QSize(900, 600)}) {
        QImage mask;
        const QImage crop = cropWithObject(size, {size.width() / 2 - 20, size.height() / 2 - 15, 40, 30}, &mask);
        const std::atomic<bool> raised{true};
        const std::atomic<bool> lowered{false};
        EXPECT_TRUE(patchmatchrepair::performPatchmatchAlgorithm(crop, mask, nullptr, &raised).isNull()) << size.width();
        EXPECT_TRUE(patchmatchrepair::performQuickRepair(crop, mask, nullptr, &raised).isNull()) << size.width();
        EXPECT_EQ(patchmatchrepair::performPatchmatchAlgorithm(crop, mask, nullptr, &lowered),
                  patchmatchrepair::performPatchmatchAlgorithm(crop, mask, nullptr))
            << size.width();
    }
}

// The window's runs give PatchMatch's plain fill; a program that asks for the structure-first fill
// (the command line's --structure) gets it in its later runs, the crop outside the hole unchanged.
TEST(PatchMatchRepair, StructureFirstOnlyWhenTheProgramAsksForIt)
{
    // A grainy dark field under a light one, the edge between them crossing a round hole.
    QImage crop = testsupport::noiseImage(320, 240, 7);
    QPainter(&crop).fillRect(QRect(0, 0, 320, 240), QColor(200, 190, 170, 170));
    {
        QPainter painter(&crop);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 60, 50, 200));
        painter.drawPolygon(QPolygon({QPoint(0, 90), QPoint(320, 150), QPoint(320, 240), QPoint(0, 240)}));
    }
    QImage mask(crop.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter painter(&mask);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(160, 120), 36, 36);
    }
    ASSERT_FALSE(patchmatchrepair::fillOptions().guideStructure);
    ASSERT_FALSE(patchmatchrepair::fillOptions().oneVoteLargeFinish);
    const QImage plain = patchmatchrepair::performPatchmatchAlgorithm(crop, mask, nullptr);
    PatchMatch::Parameters parameters;
    parameters.seed = patchmatchrepair::seedForAlternative(0);
    EXPECT_EQ(plain, PatchMatch::completeLuminance(crop, mask, 100, parameters).convertToFormat(plain.format()));

    patchmatchrepair::setFillOptions({true, false});
    const QImage guided = patchmatchrepair::performPatchmatchAlgorithm(crop, mask, nullptr);
    patchmatchrepair::setFillOptions({});
    ASSERT_EQ(guided.size(), crop.size());
    EXPECT_NE(guided, plain);
    const QImage before = crop.convertToFormat(QImage::Format_RGB32);
    const QImage after = guided.convertToFormat(QImage::Format_RGB32);
    int changedOutside = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            changedOutside += qGray(mask.pixel(x, y)) <= 100 && after.pixel(x, y) != before.pixel(x, y);
    EXPECT_EQ(changedOutside, 0);
}

}  // namespace
