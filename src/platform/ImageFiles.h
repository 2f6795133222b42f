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
// part. False when the file cannot be written (the old file, if any, is left as it was). A link
// at path is replaced by the file, never written through: what it points at stays untouched.
bool writeAtomically(const QString& path, const QByteArray& data);

// True for a regular file at path itself: false for a link (whatever it points at), a folder, a
// pipe or a device, which the program's own files never are. Reading one of those could leave
// the folder, or block for good on a pipe.
bool isPlainFile(const QString& path);
// True when something, even a dangling link, sits at path.
bool entryExists(const QString& path);

// imageFromFile() for the program's own files: null unless path is a plain file.
QImage imageFromPlainFile(const QString& path);

// Decodes an image file as stored, without applying orientation metadata. Null when the file
// is missing or cannot be decoded.
QImage imageFromFile(const QString& path);

// The part of image inside rect, with rect widened outwards to whole pixels and clipped to the
// image. Null when nothing of rect lies on the image.
QImage cropImage(const QImage& image, const QRectF& rect);

}  // namespace platform
