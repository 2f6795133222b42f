#pragma once

#include "core/imaging/RepairMask.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

// Pasting an engine's repaired crop back into the full-size photo. Only the marked pixels, grown
// by kMaskDilation and faded out over kMaskFeather more, take the engine's values; every other
// pixel keeps the photo's value bit for bit, whatever the engine did to the rest of its crop.
//
// Masks here are repair masks (imaging::RepairMask) of the photo's size or of the crop's size.
namespace repaircomposition {

// Marked pixels are grown by this much, so that an object's halo and the mask's soft edge are
// replaced along with it.
inline constexpr int kMaskDilation = 2;
// Beyond the grown mask the engine's values fade out over this many pixels, so that no seam shows
// where the fill meets the photo.
inline constexpr int kMaskFeather = 4;
// Pixels farther than this from every marked pixel never change.
inline constexpr int kPasteReach = kMaskDilation + kMaskFeather;

// Whether the pasted values are sharpened first. The networks answer at a reduced size and are
// scaled up; a PatchMatch fill is made at the photo's own resolution, and sharpening it lowered
// hole SSIM and PSNR on every family of the inpainting bench (objects 0.444 to 0.419, large holes
// 0.419 to 0.391, wires 0.801 to 0.781) while only inflating its gradients.
enum class Sharpening { None, Filled };

// The rectangle of the photo a repair of textureRect may change: textureRect widened to whole
// pixels, grown by kPasteReach (less for a mark so small that the narrowest crop would not hold
// that), clipped to the image.
QRect pasteRect(QRectF textureRect, QSize imageSize);

// Paste weights over a region of a mask (Format_Grayscale8): 255 within kMaskDilation of a marked
// pixel, falling smoothly to 0 at kPasteReach and beyond.
QImage pasteWeights(const imaging::RepairMask& maskRegion);

// base with patch (drawn at `at`) blended in through weights of the patch's size: exactly base
// where a weight is 0, exactly the patch where it is 255. Format_RGB32.
QImage blendThrough(const QImage& base, const QImage& patch, const QImage& weights, QPoint at);

// The edited photo given back the transparency of the photo it came from. edited and shown are
// opaque (shown: the original as the editor took it in, its transparency composed over white) and
// alpha is the original's (Format_Grayscale8), all of one size. Pixels the edits left alone keep
// their alpha exactly; edited pixels take an alpha filled in from their unedited surroundings (a
// fill in a transparent part stays transparent), raised where the edit is too dark to show through
// it. Every colour is the one that, with its alpha,
// shows over white as in edited. Format_ARGB32; edited unchanged when alpha is null or the sizes
// differ.
QImage withTransparency(const QImage& edited, const QImage& shown, const QImage& alpha);

}  // namespace repaircomposition

// Pastes a repaired crop back into the full-size photo through the mask. repaired and maskCrop are
// the enlarged crop of the photo and of its mask (same pixels), with textureRect starting at
// originInCrop inside them. The patch is the pasteRect part of repaired (never beyond the crop:
// a quick repair's crop is its texture rectangle), sharpened when asked;
// only the pixels the mask's weights select change, the rest of base is copied bit for bit. When
// patch is given it receives the patch (null when there is none, in which case the result is an
// unchanged copy of base).
QImage composeRepairedPatch(const QImage& base, const QImage& repaired, const imaging::RepairMask& maskCrop,
                            QPointF originInCrop, QRectF textureRect, QImage* patch = nullptr,
                            repaircomposition::Sharpening sharpening = repaircomposition::Sharpening::Filled);
// The same with a drawn mask crop (white = repair), read as a RepairMask first.
QImage composeRepairedPatch(const QImage& base, const QImage& repaired, const QImage& drawnMaskCrop,
                            QPointF originInCrop, QRectF textureRect, QImage* patch = nullptr,
                            repaircomposition::Sharpening sharpening = repaircomposition::Sharpening::Filled);
