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

// The smallest multiple of 4 that is at least n.
std::uint64_t getAlignmentOnfourBytes(std::uint64_t n);

// Resamples all of an 8-bit four-channel source into all of destination (already of the target
// size) with a Lanczos kernel. False, logged, on failure.
bool scaleARGB8888Buffer(const cv::Mat& source, cv::Mat& destination);

// An image crop as a [1, 3, H, W] tensor of red, green and blue planes (byte / 255), or a mask
// crop as [1, 1, H, W] (1.0 where red is at least 100). The size is getNewImageSize's answer cut
// to whole pixels and rounded up to multiples of 4; when that differs from the crop's, the crop
// is resampled and *scaledSize receives the crop's size. Null on failure.
std::unique_ptr<MLMultiArray> convertUIImageToMLMultiArray(const QImage& image, bool isMaskImage,
                                                           const std::function<QSizeF(QSizeF)>& getNewImageSize,
                                                           QSizeF* scaledSize);

}  // namespace tensors
