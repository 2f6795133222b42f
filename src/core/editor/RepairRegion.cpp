#include "core/editor/RepairRegion.h"

#include "core/editor/RepairComposition.h"
#include "core/platform/ImageFiles.h"

#include <algorithm>

namespace repairregion {

QRectF enlargedCropRect(QSize imageSize, QRectF texture, double f, QPointF* originInCrop)
{
    const double W = imageSize.width();
    const double H = imageSize.height();
    const double m = (texture.width() + texture.height()) / (f == 0 ? 0.3 : f);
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

bool isLosslessPatch(QSize patch)
{
    return qint64(patch.width()) * patch.height() <= kLosslessPatchPixels;
}

QByteArray encodePatch(const QImage& patch)
{
    // Packed quickly: the person waits for this before seeing the result.
    return isLosslessPatch(patch.size()) ? platform::pngData(patch, platform::PngPacking::Quick)
                                         : platform::jpegData(patch, 0.95);
}

QImage recomposite(const QImage& source, const QByteArray& encodedPatch, QRectF texture, const QImage& mask)
{
    QImage patch;
    if (!patch.loadFromData(encodedPatch) || source.isNull() || mask.size() != source.size())
        return {};
    const QRect paste = repaircomposition::pasteRect(texture, source.size());
    if (patch.size() != paste.size())
        return {};
    return repaircomposition::blendThrough(source, patch, repaircomposition::pasteWeights(mask.copy(paste)),
                                           paste.topLeft());
}

}  // namespace repairregion
