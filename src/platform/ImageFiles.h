#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

namespace platform {

// JPEG data at a compression quality of 0 to 1 (0.95 keeps photos visually lossless);
// empty for a null image or when encoding fails.
QByteArray jpegData(const QImage& image, double quality);

// PNG data; empty for a null image or when encoding fails.
QByteArray pngData(const QImage& image);

// Writes data to path so that a reader sees either the old file or the whole new one, never a
// part. False when the file cannot be written (the old file, if any, is left as it was).
bool writeAtomically(const QString& path, const QByteArray& data);

// Decodes an image file as stored, without applying orientation metadata. Null when the file
// is missing or cannot be decoded.
QImage imageFromFile(const QString& path);

// The part of image inside rect, with rect widened outwards to whole pixels and clipped to the
// image. Null when nothing of rect lies on the image.
QImage cropImage(const QImage& image, const QRectF& rect);

}  // namespace platform
