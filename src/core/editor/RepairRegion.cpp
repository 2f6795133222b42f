/*
 * Crops an enlarged region around a marked rectangle out of a photo and its mask, packs a repaired
 * patch for storage, and pastes a stored patch back into the photo. enlargedCropRect works out the
 * crop in fractional pixels. getCroppedImage turns it into image pixels, and getCroppedMask turns
 * it into mask pixels through wholePixels, which widens the rectangle the way platform::cropImage
 * does. encodePatch and recomposite form a pair: a patch is stored as PNG or JPEG depending on its
 * size, and later decoded and blended back over pasteRect through weights taken from the mask.
 */
#include "core/editor/RepairRegion.h"

#include "core/editor/RepairComposition.h"
#include "core/platform/ImageFiles.h"

#include <algorithm>
#include <cmath>

namespace repairregion {

QRectF enlargedCropRect(QSize imageSize, QRectF texture, double f, QPointF* originInCrop)
{
    const double W = imageSize.width();
    const double H = imageSize.height();
    // With a 100 x 50 texture and f = 2 the margin is 150 / 2 = 75; with f = 0 it is 150 / 0.3 =
    // 500.
    const double m = (texture.width() + texture.height()) / (f == 0 ? 0.3 : f);
    // A margin that reaches past the left or top edge is cut at 0, not shifted: with x = 20 and m
    // = 75, the crop starts at 0 and originInCrop.x is 20.
    const double x0 = std::max(texture.x() - m, 0.0);
    const double y0 = std::max(texture.y() - m, 0.0);
    // Counted from the clamped origin: a crop clamped at the left or top reaches further right
    // or down, never beyond the image.
    const double cw = x0 + texture.width() + 2 * m > W ? W - x0 : texture.width() + 2 * m;
    const double ch = y0 + texture.height() + 2 * m > H ? H - y0 : texture.height() + 2 * m;
    if (originInCrop)
        *originInCrop = QPointF(texture.x() - x0, texture.y() - y0);
    return QRectF(x0, y0, cw, ch);
}

QImage getCroppedImage(const QImage& bitmap, QRectF texture, double f, QPointF* originInCrop)
{
    return platform::cropImage(bitmap, enlargedCropRect(bitmap.size(), texture, f, originInCrop));
}

QRect wholePixels(QRectF rect, QSize imageSize)
{
    const QRectF r = rect.normalized();
    if (r.isEmpty() || !std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right()) ||
        !std::isfinite(r.bottom()))
        return {};
    // As platform::cropImage widens a crop: the smallest whole-pixel rectangle around it.
    const QPoint topLeft(int(std::floor(r.left())), int(std::floor(r.top())));
    // QRect's bottom-right corner is inclusive, hence the minus one: a right edge of 10.2 gives
    // ceil 11, so the last pixel is 10.
    const QPoint bottomRight(int(std::ceil(r.right())) - 1, int(std::ceil(r.bottom())) - 1);
    return QRect(topLeft, bottomRight).intersected(QRect(QPoint(0, 0), imageSize));
}

imaging::RepairMask getCroppedMask(const imaging::RepairMask& mask, QRectF texture, double f)
{
    return mask.cropped(wholePixels(enlargedCropRect(mask.size(), texture, f, nullptr), mask.size()));
}

bool isLosslessPatch(QSize patch)
{
    // The product is taken in 64 bits, so large sizes cannot overflow int.
    return qint64(patch.width()) * patch.height() <= kLosslessPatchPixels;
}

QByteArray encodePatch(const QImage& patch)
{
    // Packed quickly: the person waits for this before seeing the result.
    return isLosslessPatch(patch.size()) ? platform::pngData(patch, platform::PngPacking::Quick)
                                         : platform::jpegData(patch, 0.95);
}

QImage recomposite(const QImage& source, const QByteArray& encodedPatch, QRectF texture,
                   const imaging::RepairMask& mask)
{
    QImage patch;
    if (!patch.loadFromData(encodedPatch) || source.isNull() || mask.size() != source.size())
        return {};
    const QRect paste = repaircomposition::pasteRect(texture, source.size());
    // pasteRect is worked out again from the same texture and size, so a patch of any other size
    // cannot be the one composed for this request.
    if (patch.size() != paste.size())
        return {};
    return repaircomposition::blendThrough(source, patch, repaircomposition::pasteWeights(mask.cropped(paste)),
                                           paste.topLeft());
}

}  // namespace repairregion
