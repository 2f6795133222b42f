/*
 * Tests how a crop becomes network input. getNewImageSize picks the network size from a crop size,
 * a cap on the long side and the algorithm. convertUIImageToMLMultiArray takes an image, a mask
 * flag and a size rule, and builds a contiguous 1 x C x H x W float tensor with each side rounded
 * up to a multiple of four. It reports the crop's size through its last argument when it
 * resamples. getAlignmentOnfourBytes is that rounding on its own.
 */
#include "core/engines/RepairEngines.h"
#include "core/engines/learned/ModelInputTensors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using repairengines::RepairPhotoAlgorithmType;
constexpr auto DeepFill = RepairPhotoAlgorithmType::DeepFill;
constexpr auto AOTGAN = RepairPhotoAlgorithmType::AOTGAN;

struct NetworkSizeCase
{
    const char* name;
    QSizeF crop;
    std::uint64_t cap;
    RepairPhotoAlgorithmType algorithm;
    QSizeF expected;
};

class NetworkSizeTest : public ::testing::TestWithParam<NetworkSizeCase>
{};

TEST_P(NetworkSizeTest, CapAndMinimum)
{
    const QSizeF size = repairengines::getNewImageSize(GetParam().crop, GetParam().cap, GetParam().algorithm);
    // The expected sizes may be fractional (AOT-GAN's 358.4), so they are compared with a margin
    // rather than exactly.
    EXPECT_NEAR(size.width(), GetParam().expected.width(), 0.01);
    EXPECT_NEAR(size.height(), GetParam().expected.height(), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkSizeTest,
    ::testing::Values(NetworkSizeCase{"LongSideCapped", {2000, 1000}, 1024, DeepFill, {1024, 512}},
                      NetworkSizeCase{"InsideUnchanged", {300, 200}, 1024, DeepFill, {300, 200}},
                      NetworkSizeCase{"ShortSideUp", {100, 50}, 512, DeepFill, {256, 128}},
                      NetworkSizeCase{"ShortSideWinsOverCap", {4000, 100}, 768, DeepFill, {5120, 128}},
                      NetworkSizeCase{"AotGanCappedAt512", {1000, 700}, 1024, AOTGAN, {512, 358.4}},
                      NetworkSizeCase{"TallCapped", {600, 1200}, 768, DeepFill, {384, 768}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelInputTensors, AlignmentOnFourBytes)
{
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {358, 360}};
    for (const auto& [n, aligned] : cases)
        EXPECT_EQ(tensors::getAlignmentOnfourBytes(n), aligned) << n;
}

struct SizeCase
{
    const char* name;
    QSize crop;
    std::uint64_t cap;
    RepairPhotoAlgorithmType algorithm;
    QSize tensor;  // W x H
    bool resampled;
};

class TensorSizeTest : public ::testing::TestWithParam<SizeCase>
{};

TEST_P(TensorSizeTest, NetworkSizeCutAndRoundedToFour)
{
    const SizeCase& c = GetParam();
    QSizeF scaled;
    // The converter calls the rule with whatever size it has, so the rule captures the case's cap
    // and algorithm.
    const auto sizeRule = [&c](QSizeF s) { return repairengines::getNewImageSize(s, c.cap, c.algorithm); };
    const auto tensor = tensors::convertUIImageToMLMultiArray(testsupport::noiseImage(c.crop.width(), c.crop.height(), 1),
                                                              false, sizeRule, &scaled);
    ASSERT_NE(tensor, nullptr);
    EXPECT_EQ(tensor->shape(), (std::vector<std::int64_t>{1, 3, c.tensor.height(), c.tensor.width()}));
    const std::int64_t plane = std::int64_t(c.tensor.width()) * c.tensor.height();
    EXPECT_EQ(tensor->strides(), (std::vector<std::int64_t>{3 * plane, plane, c.tensor.width(), 1}));
    // The scaled size is set to the crop's size only when the image was resized; otherwise it
    // stays an empty QSizeF.
    EXPECT_EQ(scaled, c.resampled ? QSizeF(c.crop) : QSizeF());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TensorSizeTest,
    ::testing::Values(SizeCase{"WithinTheCap", {640, 480}, 1024, DeepFill, {640, 480}, false},
                      SizeCase{"RoundedToFour", {130, 130}, 1024, DeepFill, {132, 132}, true},
                      SizeCase{"OddWidth", {701, 500}, 1024, DeepFill, {704, 500}, true},
                      SizeCase{"Capped", {2000, 1000}, 1024, DeepFill, {1024, 512}, true},
                      SizeCase{"AotGanShortSideUp", {100, 50}, 1024, AOTGAN, {256, 128}, true},
                      SizeCase{"FractionalCutThenRounded", {1000, 700}, 1024, AOTGAN, {512, 360}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelInputTensors, ImagePlanesAreRgbOverTwoFiftyFive)
{
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(QColor(200, 100, 50, 0));  // fully transparent: colours not premultiplied
    image.setPixelColor(3, 2, QColor(255, 0, 51));
    // An identity size rule keeps 128 x 128, which is already a multiple of four, so pixels map
    // one to one.
    const auto tensor = tensors::convertUIImageToMLMultiArray(image, false, [](QSizeF s) { return s; }, nullptr);
    ASSERT_NE(tensor, nullptr);
    // at() takes channel, row and column, so (0, 2, 3) is red at row 2, column 3.
    EXPECT_FLOAT_EQ(tensor->at(0, 0, 0), 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(tensor->at(1, 0, 0), 100.0f / 255.0f);
    EXPECT_FLOAT_EQ(tensor->at(2, 0, 0), 50.0f / 255.0f);
    EXPECT_FLOAT_EQ(tensor->at(0, 2, 3), 1.0f);
    // 51 / 255 is exactly 0.2.
    EXPECT_FLOAT_EQ(tensor->at(2, 2, 3), 0.2f);
}

TEST(ModelInputTensors, MaskIsHoleFromRedOneHundred)
{
    QImage mask(128, 128, QImage::Format_RGB32);
    mask.fill(Qt::black);
    mask.setPixelColor(10, 10, QColor(99, 99, 99));
    mask.setPixelColor(11, 10, QColor(100, 100, 100));
    mask.setPixelColor(12, 10, Qt::white);
    // The true flag reads the image as a mask, which gives a single channel.
    const auto tensor = tensors::convertUIImageToMLMultiArray(mask, true, [](QSizeF s) { return s; }, nullptr);
    ASSERT_NE(tensor, nullptr);
    EXPECT_EQ(tensor->shape(), (std::vector<std::int64_t>{1, 1, 128, 128}));
    // With one channel, the batch and channel strides are both one plane.
    EXPECT_EQ(tensor->strides()[0], tensor->strides()[1]);
    // Red 99 stays kept (0), while red 100 and above marks the hole (1).
    EXPECT_EQ(tensor->at(0, 10, 10), 0.0f);
    EXPECT_EQ(tensor->at(0, 10, 11), 1.0f);
    EXPECT_EQ(tensor->at(0, 10, 12), 1.0f);
    EXPECT_EQ(tensor->at(0, 0, 0), 0.0f);
}

// A crop of 9000 x 1 pixels would be fed at 1,152,000 x 128: far more than memory holds or a
// network could answer. Refused with the allocation text, whatever the machine's memory.
TEST(ModelInputTensors, AnInputTooLargeForMemoryIsRefused)
{
    testsupport::LogCapture log;
    const auto deepFillSize = [](QSizeF s) {
        return repairengines::getNewImageSize(s, 512, repairengines::RepairPhotoAlgorithmType::DeepFill);
    };
    QSizeF scaled;
    EXPECT_EQ(tensors::convertUIImageToMLMultiArray(testsupport::uniformImage(9000, 1, Qt::white), true, deepFillSize,
                                                    &scaled),
              nullptr);
    // The refusal is seen only through this logged text, since the call simply returns null.
    EXPECT_TRUE(log.contains("malloc memory failed for sourceBuffer!"));
    // The longest thin crops of real photos still pass: 4000 x 100 is fed at 5120 x 128.
    EXPECT_NE(tensors::convertUIImageToMLMultiArray(testsupport::uniformImage(4000, 100, Qt::white), true,
                                                    deepFillSize, &scaled),
              nullptr);
}

TEST(ModelInputTensors, NullImageGivesNoTensor)
{
    // A null image yields no tensor rather than an empty one.
    EXPECT_EQ(tensors::convertUIImageToMLMultiArray(QImage(), false, [](QSizeF s) { return s; }, nullptr), nullptr);
}

}  // namespace
