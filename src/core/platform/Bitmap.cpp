/*
 * Flattens any image into an RGBX8888 bitmap: opaque images are converted directly, and others are
 * painted over a canvas filled with black.
 */
#include "core/platform/Bitmap.h"

#include <QPainter>

namespace platform {

QImage rgbxBitmap(const QImage& image)
{
    if (image.isNull())
        return {};
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGBX8888);
    QImage bitmap(image.size(), QImage::Format_RGBX8888);
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::black);
    QImage source = image;
    // With a ratio of 1 the painter draws source pixels one to one instead of scaling them.
    source.setDevicePixelRatio(1.0);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, source);
    return bitmap;
}

}  // namespace platform
