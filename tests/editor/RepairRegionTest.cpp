#include "core/editor/RepairComposition.h"
#include "core/editor/RepairRegion.h"
#include "core/engines/RepairEngines.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/platform/ImageFiles.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

struct CropCase
{
    const char* name;
    QSize image;
    QRectF texture;
    double factor;
    QRectF crop;
    QPointF origin;
};

class EnlargedCropTest : public ::testing::TestWithParam<CropCase>
{};

TEST_P(EnlargedCropTest, MarginClampAndOffset)
{
    QPointF origin;
    EXPECT_EQ(repairregion::enlargedCropRect(GetParam().image, GetParam().texture, GetParam().factor, &origin),
              GetParam().crop);
    EXPECT_EQ(origin, GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnlargedCropTest,
    ::testing::Values(
        // The worked example: clamped at the left and at the bottom.
        CropCase{"Example", {4000, 3000}, {100, 2500, 200, 300}, 2, {0, 2250, 700, 750}, {100, 250}},
        CropCase{"LeftTopEdge", {4000, 3000}, {0, 0, 100, 100}, 2, {0, 0, 300, 300}, {0, 0}},
        CropCase{"RightBottomEdge", {1000, 800}, {900, 700, 100, 100}, 2, {800, 600, 200, 200}, {100, 100}},
        CropCase{"Inside", {4000, 3000}, {1000, 1000, 200, 100}, 1, {700, 700, 800, 700}, {300, 300}},
        CropCase{"FactorZeroTakesTheImage", {1000, 800}, {400, 300, 100, 100}, 0, {0, 0, 1000, 800}, {400, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepairRegion, LosslessUpTo2300Squared)
{
    EXPECT_TRUE(repairregion::isLosslessPatch({2300, 2300}));
    EXPECT_FALSE(repairregion::isLosslessPatch({2301, 2300}));
    const QImage small = testsupport::noiseImage(20, 10, 3);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(repairregion::encodePatch(small)));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), small);
}

// A mask of the photo's size with one filled rectangle marked.
QImage maskWith(QSize size, QRect marked)
{
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(marked, Qt::white);
    return mask;
}

// Euclidean distance of every pixel to the nearest marked (non-black) pixel of mask.
cv::Mat distanceToMarks(const QImage& mask)
{
    const QImage rgb = mask.convertToFormat(QImage::Format_RGB32);
    cv::Mat unmarked(rgb.height(), rgb.width(), CV_8UC1);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            unmarked.at<uchar>(y, x) = (rgb.pixel(x, y) & 0xffffff) ? 0 : 255;
    cv::Mat distance;
    cv::distanceTransform(unmarked, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    return distance;
}

// The largest channel difference between a and b over the pixels farther than `reach` from every
// marked pixel: 0 when the composition kept the photo there bit for bit.
int changeBeyond(const QImage& a, const QImage& b, const QImage& mask, double reach)
{
    const cv::Mat distance = distanceToMarks(mask);
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    cv::Mat difference(x.height(), x.width(), CV_8UC1, cv::Scalar(0));
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            if (distance.at<float>(row, col) <= reach)
                continue;
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            difference.at<uchar>(row, col) = uchar(std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                                             std::abs(qBlue(p) - qBlue(q))}));
        }
    return int(cv::norm(difference, cv::NORM_INF));
}

// Only the marked pixels and their feathered edge change, however much of the texture rectangle
// the marks leave free; every alternative is the source plus one patch, so going back to the first
// shows exactly the first composite. (This pinned the whole rectangle being pasted before: that
// blurred unmarked pixels.)
TEST(RepairRegion, ComposeAndRecompositeChangeOnlyTheMarksAndNeverAccumulate)
{
    const QImage source = testsupport::noiseImage(200, 150, 1);
    const QRectF texture(60, 40, 50, 30);
    const QImage mask = maskWith(source.size(), QRect(60, 40, 10, 30));
    QPointF origin;
    const QImage crop = repairregion::getCroppedImage(source, texture, 2, &origin);
    const QImage maskCrop = repairregion::getCroppedImage(mask, texture, 2, &origin);
    ASSERT_EQ(crop.size(), QSize(130, 110));
    ASSERT_EQ(origin, QPointF(40, 40));

    std::vector<QByteArray> alternatives;
    std::vector<QImage> composites;
    for (QColor fill : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QImage repaired = crop;
        repaired.fill(fill);
        QImage patch;
        composites.push_back(composeRepairedPatch(source, repaired, maskCrop, origin, texture, &patch));
        ASSERT_EQ(patch.size(), repaircomposition::pasteRect(texture, source.size()).size());
        alternatives.push_back(repairregion::encodePatch(patch));
    }
    const QImage& first = composites[0];
    EXPECT_EQ(changeBeyond(first, source, mask, repaircomposition::kPasteReach), 0);
    // Inside the texture rectangle but away from the marks: the photo's own pixel.
    EXPECT_EQ(first.pixel(100, 55), source.pixel(100, 55));
    EXPECT_EQ(qRed(first.pixel(65, 50)), 255);  // marked: the fill
    EXPECT_EQ(qGreen(first.pixel(65, 50)), 1);  // 1.5 x 0 - 0.5 x 0 + 1: sharpened

    const imaging::RepairMask marks = imaging::RepairMask::fromCoverage(mask);
    EXPECT_EQ(repairregion::recomposite(source, alternatives[2], texture, marks), composites[2]);
    EXPECT_EQ(repairregion::recomposite(source, alternatives[0], texture, marks), first);
    EXPECT_TRUE(repairregion::recomposite(source, QByteArray("broken"), texture, marks).isNull());
}

struct WeightCase
{
    const char* name;
    int distance;  // from the edge of the marked block, in pixels
    int low;
    int high;
};

class PasteWeightTest : public ::testing::TestWithParam<WeightCase>
{};

// Full weight on and near the marks, a fade without steps, nothing from kPasteReach on.
TEST_P(PasteWeightTest, FallOffWithDistance)
{
    const QImage weights = repaircomposition::pasteWeights(imaging::RepairMask::fromCoverage(maskWith({40, 20}, QRect(0, 0, 10, 20))));
    ASSERT_EQ(weights.format(), QImage::Format_Grayscale8);
    const int w = weights.constScanLine(10)[9 + GetParam().distance];
    EXPECT_GE(w, GetParam().low);
    EXPECT_LE(w, GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(Cases, PasteWeightTest,
                         ::testing::Values(WeightCase{"Marked", 0, 255, 255},
                                           WeightCase{"Dilated", repaircomposition::kMaskDilation, 255, 255},
                                           WeightCase{"HalfWay", repaircomposition::kMaskDilation + 2, 100, 155},
                                           WeightCase{"NearTheEnd", repaircomposition::kPasteReach - 1, 1, 60},
                                           WeightCase{"Reach", repaircomposition::kPasteReach, 0, 0},
                                           WeightCase{"Beyond", repaircomposition::kPasteReach + 5, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A brick wall: staggered bricks of varying red with grain, grey mortar between them.
QImage brickWall(QSize size)
{
    QImage wall = testsupport::noiseImage(size.width(), size.height(), 7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(wall.scanLine(y));
        const int row = y / 16;
        for (int x = 0; x < size.width(); ++x) {
            const int shifted = x + (row % 2) * 20;
            const int grain = int(line[x] & 0x1f) - 16;
            const bool mortar = y % 16 < 3 || shifted % 40 < 3;
            const int tone = mortar ? 170 : 120 + ((shifted / 40 * 37 + row * 53) % 50);
            line[x] = mortar ? qRgb(tone + grain, tone + grain, tone - 10 + grain)
                             : qRgb(tone + 40 + grain, tone / 2 + grain, tone / 3 + grain);
        }
    }
    return wall;
}

enum class Engine { PatchMatch, DeepFill, AotGan };

struct GoRoadCase
{
    const char* name;
    Engine engine;
    double factor;
};

class GoRoadTest : public ::testing::TestWithParam<GoRoadCase>
{};

// The GO road (crop, engine, paste) on a brick wall with an L-shaped mark whose bounding box is
// mostly unmarked bricks: every pixel farther than the feather from the mark keeps the photo's
// value exactly, and the marked pixels take the engine's fill.
TEST_P(GoRoadTest, ChangesNothingFartherThanTheFeatherFromTheMark)
{
    const QImage photo = brickWall({320, 240});
    QImage mask(photo.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(90, 50), QPointF(90, 180), QPointF(250, 180)}));
    }
    const QRectF texture(84, 44, 172, 142);  // the stroke's extent padded by half its width
    QPointF origin;
    const QImage crop = repairregion::getCroppedImage(photo, texture, GetParam().factor, &origin);
    const QImage maskCrop = repairregion::getCroppedImage(mask, texture, GetParam().factor, &origin);
    ASSERT_FALSE(crop.isNull());

    QImage repaired;
    QColor fill;
    if (GetParam().engine == Engine::PatchMatch) {
        repaired = patchmatchrepair::performPatchmatchAlgorithm(crop, maskCrop, nullptr);
    } else {
        const auto type = GetParam().engine == Engine::DeepFill ? repairengines::RepairPhotoAlgorithmType::DeepFill
                                                                : repairengines::RepairPhotoAlgorithmType::AOTGAN;
        const auto* description = repairengines::modelDescription(type);
        QString error;
        auto model = LearnedRepairModel::load(
            *description,
            QStringLiteral(VELLUMO_TEST_FIXTURES "/models/known-function/%1.onnx").arg(description->name),
            repairengines::modelConfiguration(type), &error);
        ASSERT_TRUE(model) << error.toStdString();
        repaired = repairengines::performNetworkInference(*model, crop, maskCrop, 512, type);
        fill = type == repairengines::RepairPhotoAlgorithmType::DeepFill ? testsupport::kDeepFillTestColour
                                                                       : testsupport::kAotGanTestColour;
    }
    ASSERT_FALSE(repaired.isNull());
    const QImage composed = composeRepairedPatch(photo, repaired, maskCrop, origin, texture, nullptr,
                                                 fill.isValid() ? repaircomposition::Sharpening::Filled
                                                                : repaircomposition::Sharpening::None);

    EXPECT_EQ(changeBeyond(composed, photo, mask, repaircomposition::kPasteReach), 0);
    // Nearly all of the box is unmarked: it would show any paste of the whole rectangle.
    const cv::Mat distance = distanceToMarks(mask);
    int farInBox = 0, marked = 0, changed = 0, filled = 0;
    for (int y = int(texture.top()); y < int(texture.bottom()); ++y)
        for (int x = int(texture.left()); x < int(texture.right()); ++x) {
            const float d = distance.at<float>(y, x);
            farInBox += d > repaircomposition::kPasteReach;
            if (d > 0 || (mask.pixel(x, y) & 0xff) < 255)
                continue;
            ++marked;
            changed += composed.pixel(x, y) != photo.pixel(x, y);
            if (fill.isValid()) {
                const QRgb p = composed.pixel(x, y);
                filled += std::abs(qRed(p) - fill.red()) <= 2 && std::abs(qGreen(p) - fill.green()) <= 2
                          && std::abs(qBlue(p) - fill.blue()) <= 2;
            }
        }
    EXPECT_GT(farInBox, marked * 3);
    EXPECT_GT(changed, marked * 9 / 10);
    if (fill.isValid()) {
        EXPECT_GT(filled, marked * 8 / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, GoRoadTest,
                         ::testing::Values(GoRoadCase{"PatchMatchFactor2", Engine::PatchMatch, 2},
                                           GoRoadCase{"PatchMatchFactor0", Engine::PatchMatch, 0},
                                           GoRoadCase{"DeepFillFactor2", Engine::DeepFill, 2},
                                           GoRoadCase{"DeepFillFactor0", Engine::DeepFill, 0},
                                           GoRoadCase{"AotGanFactor2", Engine::AotGan, 2},
                                           GoRoadCase{"AotGanFactor1", Engine::AotGan, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RepairRegion, MissingRepairLeavesTheBase)
{
    const QImage source = testsupport::noiseImage(50, 40, 2);
    QImage patch;
    const QImage composed = composeRepairedPatch(source, QImage(), maskWith(source.size(), {10, 10, 5, 5}), {0, 0},
                                                {10, 10, 5, 5}, &patch);
    EXPECT_TRUE(patch.isNull());
    EXPECT_EQ(composed, source.convertToFormat(QImage::Format_RGB32));
    QPointF origin;
    EXPECT_TRUE(repairregion::getCroppedImage(source, QRectF(10, 10, 0, 0), 2, &origin).isNull());
}

// A transparent photo's edits keep its transparency: the left half is opaque red, the right half
// fully transparent, a band across the middle half-transparent blue. Edits in each part:
// untouched pixels keep their alpha exactly, a white fill in the transparent part stays
// transparent, one in the opaque part stays opaque, a near-black one on the band becomes as opaque
// as it must, and every pixel shows over white as the edited photo does.
TEST(RepairRegion, EditsKeepThePhotosTransparency)
{
    QImage original(60, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            original.setPixel(x, y, y >= 16 && y < 24 ? qRgba(20, 40, 220, 128) : x < 30 ? qRgba(230, 10, 10, 255) : qRgba(0, 0, 0, 0));
    const QImage alpha = platform::alphaPlane(original);
    ASSERT_FALSE(alpha.isNull());
    const QImage shown = platform::composedOverWhite(original);
    QImage edited = shown;
    QPainter(&edited).fillRect(QRect(5, 3, 8, 8), QColor(250, 250, 250));  // opaque part
    QPainter(&edited).fillRect(QRect(42, 28, 8, 8), QColor(255, 255, 255));  // transparent part
    QPainter(&edited).fillRect(QRect(20, 17, 20, 4), QColor(10, 10, 10));  // half-transparent band

    const QImage kept = repaircomposition::withTransparency(edited, shown, alpha);
    ASSERT_EQ(kept.format(), QImage::Format_ARGB32);
    int wrongAlpha = 0, wrongShown = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inEdit = QRect(5, 3, 8, 8).contains(x, y) || QRect(42, 28, 8, 8).contains(x, y)
                                || QRect(20, 17, 20, 4).contains(x, y);
            if (!inEdit && qAlpha(kept.pixel(x, y)) != qAlpha(original.pixel(x, y)))
                ++wrongAlpha;
            const QRgb over = platform::composedOverWhite(kept.copy(x, y, 1, 1)).pixel(0, 0);
            const QRgb want = edited.pixel(x, y);
            if (std::abs(qRed(over) - qRed(want)) > 2 || std::abs(qGreen(over) - qGreen(want)) > 2
                || std::abs(qBlue(over) - qBlue(want)) > 2)
                ++wrongShown;
        }
    EXPECT_EQ(wrongAlpha, 0);
    EXPECT_EQ(wrongShown, 0);
    EXPECT_EQ(qAlpha(kept.pixel(8, 6)), 255);
    EXPECT_EQ(qAlpha(kept.pixel(45, 31)), 0);
    EXPECT_EQ(kept.pixel(8, 6), qRgba(250, 250, 250, 255));
    EXPECT_EQ(qAlpha(kept.pixel(30, 18)), 245);  // as opaque as a near-black edit needs

    // Nothing to give back: the edited photo as it is.
    EXPECT_EQ(repaircomposition::withTransparency(edited, shown, QImage()), edited);
    EXPECT_TRUE(platform::alphaPlane(shown).isNull());
}

}  // namespace
