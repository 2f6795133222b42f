#include "editor/RepairComposition.h"
#include "editor/RepairRegion.h"
#include "support/TestSupport.h"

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

// Only the texture rectangle changes; every alternative is the source plus one patch, so going
// back to the first shows exactly the first composite.
TEST(RepairRegion, ComposeAndRecompositeNeverAccumulate)
{
    const QImage source = testsupport::noiseImage(200, 150, 1);
    const QRectF texture(60, 40, 50, 30);
    QPointF origin;
    const QImage crop = repairregion::getCroppedImage(source, texture, 2, &origin);
    ASSERT_EQ(crop.size(), QSize(130, 110));
    ASSERT_EQ(origin, QPointF(40, 40));

    std::vector<QByteArray> alternatives;
    std::vector<QImage> composites;
    for (QColor fill : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QImage repaired = crop;
        repaired.fill(fill);
        QImage patch;
        composites.push_back(composeRepairedPatch(source, repaired, origin, texture, &patch));
        alternatives.push_back(repairregion::encodePatch(patch));
    }
    const QImage& first = composites[0];
    const QImage before = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (!texture.contains(x + 0.5, y + 0.5)) {
                ASSERT_EQ(first.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(qRed(first.pixel(80, 50)), 255);  // 1.5 x 255 - 0.5 x 255 + 1, saturated

    EXPECT_EQ(repairregion::recomposite(source, alternatives[2], texture), composites[2]);
    EXPECT_EQ(repairregion::recomposite(source, alternatives[0], texture), first);
    EXPECT_TRUE(repairregion::recomposite(source, QByteArray("broken"), texture).isNull());
}

TEST(RepairRegion, MissingRepairLeavesTheBase)
{
    const QImage source = testsupport::noiseImage(50, 40, 2);
    QImage patch;
    const QImage composed = composeRepairedPatch(source, QImage(), {0, 0}, {10, 10, 5, 5}, &patch);
    EXPECT_TRUE(patch.isNull());
    EXPECT_EQ(composed, source.convertToFormat(QImage::Format_RGB32));
    QPointF origin;
    EXPECT_TRUE(repairregion::getCroppedImage(source, QRectF(10, 10, 0, 0), 2, &origin).isNull());
}

}  // namespace
