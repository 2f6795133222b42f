#pragma once

#include <QImage>

namespace platform {

// The image drawn into an 8-bit red, green, blue, padding bitmap (QImage::Format_RGBX8888),
// as a bitmap context without alpha would hold it: transparent parts composed over black,
// grey replicated into the three channels. Null for a null image or when memory runs out.
QImage rgbxBitmap(const QImage& image);

}  // namespace platform
