#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>

// Pastes a repaired patch back into the full-size photo: the texture rectangle's part of the
// repaired crop (at originInCrop, widened to whole pixels), sharpened, drawn into textureRect of
// a copy of base. No pixel outside textureRect changes. When sharpenedPatch is given it receives
// the patch (null when there is none, in which case the result is an unchanged copy of base).
QImage composeRepairedPatch(const QImage& base, const QImage& repaired, QPointF originInCrop, QRectF textureRect,
                            QImage* sharpenedPatch = nullptr);
