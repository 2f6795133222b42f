#pragma once

#include "core/engines/learned/MLMultiArray.h"

#include <QImage>
#include <QSizeF>

// Turns a network's answer (three float planes) into an opaque image.
class MLMultiArrayIntoUIImage
{
public:
    MLMultiArrayIntoUIImage() = default;

    // array: shape [3, H, W] read as shape[1] = H, shape[2] = W, strides[0] between planes,
    // strides[1] between rows. Values are clamped to [min, max] and mapped onto 0-255; planes 0,
    // 1, 2 become red, green, blue. When newSize is not empty each plane is first resampled to it
    // (Lanczos). Null for an array with too few shape or stride entries or on failure.
    static QImage createUIImageFromFloatArray(const MLMultiArray* array, float min, float max, QSizeF newSize);
};
