#pragma once

#include "core/imaging/RepairMask.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>

// The crop around the marks that an engine repairs, and the patches pasted back from it.
namespace repairregion {

// Patches up to this many pixels (2300 x 2300) are kept losslessly as PNG, larger ones as JPEG.
inline constexpr qint64 kLosslessPatchPixels = 5290000;

// The enlarged crop of an image of imageSize around textureRect: a margin of (w + h) / f on every
// side (f = 0 stands for 0.3), clamped to the image, the width and height counted from the
// clamped origin. Sets *originInCrop to where textureRect starts inside the crop.
QRectF enlargedCropRect(QSize imageSize, QRectF textureRect, double scaleFactor, QPointF* originInCrop);

// The pixels of the enlarged crop (whole pixels); null for an empty rectangle.
QImage getCroppedImage(const QImage& bitmap, QRectF textureRect, double scaleFactor, QPointF* originInCrop);
// The same pixels of a mask of the image's size.
imaging::RepairMask getCroppedMask(const imaging::RepairMask& mask, QRectF textureRect, double scaleFactor);
// The whole-pixel rectangle a crop of rect takes from an image of imageSize; empty when it has none.
QRect wholePixels(QRectF rect, QSize imageSize);

// A patch as stored among the alternatives of one repair request.
QByteArray encodePatch(const QImage& patch);
bool isLosslessPatch(QSize patch);

// source with a stored patch pasted back through mask (of source's size), as
// composeRepairedPatch pasted it: the patch covers repaircomposition::pasteRect(textureRect) and
// only the pixels the mask's weights select change. Null when the patch cannot be decoded or does
// not fit that rectangle.
QImage recomposite(const QImage& source, const QByteArray& encodedPatch, QRectF textureRect,
                   const imaging::RepairMask& mask);

}  // namespace repairregion
