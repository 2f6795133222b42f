/*
 * Builds the full-size repaired image by cutting the repaired crop, sharpening it and painting it
 * over an RGB32 copy of base. Drawing into the fractional textureRect with smooth transform scales
 * the patch to fit, and a null patch or base skips painting.
 */
#include "editor/RepairComposition.h"

#include "linedetect/OpenCV2HoughLineDetectUtility.h"
#include "platform/ImageFiles.h"

#include <QPainter>

QImage composeRepairedPatch(const QImage& base, const QImage& repaired, QPointF originInCrop, QRectF textureRect,
                            QImage* sharpenedPatch)
{
    const QImage cut = platform::cropImage(repaired, QRectF(originInCrop, textureRect.size()));
    const QImage patch = OpenCV2HoughLineDetectUtility::unsharpMask(cut);
    if (sharpenedPatch)
        *sharpenedPatch = patch;

    QImage composed = base.convertToFormat(QImage::Format_RGB32);
    if (!patch.isNull() && !composed.isNull()) {
        QPainter painter(&composed);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(textureRect, patch);
    }
    return composed;
}
