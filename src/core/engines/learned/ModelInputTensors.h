#pragma once

#include "core/engines/learned/MLMultiArray.h"

#include <QImage>
#include <QSizeF>

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <memory>

// Crops and masks as the networks take them: Float32 planes [1, C, H, W], H and W multiples of 4.
namespace tensors {

// The most pixels a network's input may have. The size rule brings a crop's shorter side up to
// 128 whatever its longer side does, so a crop of 9000 x 1 pixels would become 1,152,000 x 128;
// the largest inputs of real crops (a long thin wire, 4000 x 100 becomes 5120 x 128) stay far
// below this.
inline constexpr std::int64_t kMaximumInputPixels = 4 * 1024 * 1024;

// The smallest multiple of 4 that is at least n.
std::uint64_t getAlignmentOnfourBytes(std::uint64_t n);

// Resamples all of an 8-bit four-channel source into all of destination (already of the target
// size) with a Lanczos kernel. False, logged, on failure.
bool scaleARGB8888Buffer(const cv::Mat& source, cv::Mat& destination);

// An image crop as a [1, 3, H, W] tensor of red, green and blue planes (byte / 255), or a mask
// crop as [1, 1, H, W] (1.0 where red marks a repair, imaging::RepairMask::marks). The size is
// getNewImageSize's answer cut to whole pixels and rounded up to multiples of 4; when that differs
// from the crop's, the crop is resampled and *scaledSize receives the crop's size. Null on
// failure, among them a size above kMaximumInputPixels or memory that cannot be had ("malloc
// memory failed for sourceBuffer!").
std::unique_ptr<MLMultiArray> convertUIImageToMLMultiArray(const QImage& image, bool isMaskImage,
                                                           const std::function<QSizeF(QSizeF)>& getNewImageSize,
                                                           QSizeF* scaledSize);

}  // namespace tensors
