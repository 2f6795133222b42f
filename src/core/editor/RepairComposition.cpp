/*
 * Pastes a repaired crop back into the photo through a soft mask and, for saves, gives an edited
 * image its transparency back. composeRepairedPatch finds where the crop lies in the photo, limits
 * the paste to pasteRect, may sharpen it, and blends it through pasteWeights, a fade by distance
 * from the marked pixels. withTransparency fills in the alpha plane under the changed pixels and
 * turns colours shown over white back into colours with alpha.
 */
#include "core/editor/RepairComposition.h"

#include "core/imaging/ImageConversion.h"
#include "core/platform/ImageFiles.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>

namespace repaircomposition {

// Texture rectangle (10.5, 20.2) of 30x10 covers pixels 10 to 40 and 20 to 30; it grows by the
// smaller of kPasteReach and (30 + 10) / 2 = 20, and is clipped to the image.
QRect pasteRect(QRectF textureRect, QSize imageSize)
{
    if (textureRect.isEmpty() || imageSize.isEmpty())
        return {};
    const int x0 = int(std::floor(textureRect.left()));
    const int y0 = int(std::floor(textureRect.top()));
    const int x1 = int(std::ceil(textureRect.right()));
    const int y1 = int(std::ceil(textureRect.bottom()));
    // The narrowest crop (factor 2) has a margin of (w + h) / 2: the paste must stay inside every
    // crop an alternative was made from.
    const int grow = std::min(kPasteReach, int(std::floor((textureRect.width() + textureRect.height()) / 2.0)));
    return QRect(QPoint(x0 - grow, y0 - grow), QPoint(x1 + grow - 1, y1 + grow - 1))
        .intersected(QRect(QPoint(0, 0), imageSize));
}

QImage pasteWeights(const imaging::RepairMask& maskRegion)
{
    if (maskRegion.isNull())
        return {};
    cv::Mat unmarked;
    // Inverted so that the marked pixels are the zeros distanceTransform measures from.
    cv::bitwise_not(maskRegion.mat(), unmarked);
    // Euclidean distance of every pixel to the nearest marked one (0 on the marks).
    cv::Mat distance;
    cv::distanceTransform(unmarked, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    QImage weights(maskRegion.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < maskRegion.height(); ++y) {
        const float* d = distance.ptr<float>(y);
        uchar* w = weights.scanLine(y);
        for (int x = 0; x < maskRegion.width(); ++x) {
            // Full weight up to kPasteReach - kMaskFeather from a mark, none from kPasteReach on;
            // at t = 0.5 the smoothstep gives 0.5, weight 128.
            const float t = std::clamp((float(kPasteReach) - d[x]) / float(kMaskFeather), 0.0f, 1.0f);
            // Smooth at both ends of the fade, so that it shows no edge of its own.
            w[x] = uchar(std::lround(255.0f * t * t * (3.0f - 2.0f * t)));
        }
    }
    return weights;
}

QImage blendThrough(const QImage& base, const QImage& patch, const QImage& weights, QPoint at)
{
    // The result is RGB32 in every case, the base unchanged when the inputs do not fit.
    QImage composed = base.convertToFormat(QImage::Format_RGB32);
    if (composed.isNull() || patch.isNull() || weights.size() != patch.size())
        return composed;
    const QImage source = patch.convertToFormat(QImage::Format_RGB32);
    // Clipped to the image, so a patch partly outside pastes only its inside part; patch rows and
    // columns are offset by at.
    const QRect area = QRect(at, patch.size()).intersected(composed.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(composed.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y - at.y()));
        const uchar* w = weights.constScanLine(y - at.y());
        for (int x = area.left(); x <= area.right(); ++x) {
            const int a = w[x - at.x()];
            if (a == 0)
                continue;
            const QRgb p = in[x - at.x()];
            if (a == 255) {
                // Full weight copies the patch pixel with an opaque alpha byte.
                out[x] = p | 0xff000000u;
                continue;
            }
            const QRgb b = out[x];
            // Rounded mix, e.g. weight 64 of 200 over 100 gives (12800 + 19100 + 127) / 255 = 125.
            const auto mix = [a](int f, int g) { return (f * a + g * (255 - a) + 127) / 255; };
            out[x] = qRgb(mix(qRed(p), qRed(b)), mix(qGreen(p), qGreen(b)), mix(qBlue(p), qBlue(b)));
        }
    }
    return composed;
}

QImage withTransparency(const QImage& edited, const QImage& shown, const QImage& alpha)
{
    // Sizes that do not match: the edited image is returned as it is.
    if (alpha.isNull() || edited.size() != alpha.size() || shown.size() != alpha.size())
        return edited;
    const QImage now = edited.convertToFormat(QImage::Format_RGB32);
    const QImage before = shown.convertToFormat(QImage::Format_RGB32);
    const QImage known = alpha.convertToFormat(QImage::Format_Grayscale8);

    cv::Mat changed(now.height(), now.width(), CV_8UC1, cv::Scalar(0));
    QRect changedArea;
    for (int y = 0; y < now.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        for (int x = 0; x < now.width(); ++x)
            if ((a[x] & RGB_MASK) != (b[x] & RGB_MASK)) {
                changed.at<uchar>(y, x) = 255;
                changedArea |= QRect(x, y, 1, 1);
            }
    }

    // The alpha plane copied into a Mat of its own, which inpaint reads and which is written back
    // below.
    cv::Mat filled(known.height(), known.width(), CV_8UC1);
    for (int y = 0; y < known.height(); ++y)
        std::copy_n(known.constScanLine(y), known.width(), filled.ptr<uchar>(y));
    if (!changedArea.isEmpty()) {
        // Only around the edits: the inpainting's reach is a few pixels, and the rest is known.
        const int reach = 8;
        const QRect r = changedArea.adjusted(-reach, -reach, reach, reach).intersected(now.rect());
        const cv::Rect roi(r.x(), r.y(), r.width(), r.height());
        cv::Mat part;
        // Telea inpainting of radius 3 replaces the alpha under the changed pixels from the known
        // alpha around them.
        cv::inpaint(filled(roi), changed(roi), part, 3, cv::INPAINT_TELEA);
        part.copyTo(filled(roi));
    }

    QImage result(now.size(), QImage::Format_ARGB32);
    for (int y = 0; y < now.height(); ++y) {
        const auto* colour = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        const uchar* a = filled.ptr<uchar>(y);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < now.width(); ++x) {
            // Over white, colour c with alpha a shows c * a + 255 * (1 - a). An edit darker than
            // its filled-in alpha lets show is made opaque enough to show as it is.
            const bool edited = changed.at<uchar>(y, x) != 0;
            const int darkest = std::min({qRed(colour[x]), qGreen(colour[x]), qBlue(colour[x])});
            // Edited (40,60,80) over filled alpha 100 takes alpha 255 - 40 = 215, enough for its
            // darkest channel to come out as 0 below.
            const int alphaValue = edited ? std::max<int>(a[x], 255 - darkest) : a[x];
            const auto channel = [alphaValue](int shownValue) {
                if (alphaValue == 0)
                    return shownValue;
                // Undoes the mix over white: with alpha 215, shown 80 gives (20400 - 10200 + 107)
                // / 215 = 47, and 47 at 215 over white shows 80 again.
                const int c = (shownValue * 255 - 255 * (255 - alphaValue) + alphaValue / 2) / alphaValue;
                return std::clamp(c, 0, 255);
            };
            out[x] = qRgba(channel(qRed(colour[x])), channel(qGreen(colour[x])), channel(qBlue(colour[x])), alphaValue);
        }
    }
    return result;
}

}  // namespace repaircomposition

// The drawn mask is turned into a RepairMask and composed as below.
QImage composeRepairedPatch(const QImage& base, const QImage& repaired, const QImage& drawnMaskCrop,
                            QPointF originInCrop, QRectF textureRect, QImage* patch,
                            repaircomposition::Sharpening sharpening)
{
    return composeRepairedPatch(base, repaired, imaging::RepairMask::fromCoverage(drawnMaskCrop), originInCrop,
                                textureRect, patch, sharpening);
}

QImage composeRepairedPatch(const QImage& base, const QImage& repaired, const imaging::RepairMask& maskCrop,
                            QPointF originInCrop, QRectF textureRect, QImage* patchOut,
                            repaircomposition::Sharpening sharpening)
{
    using namespace repaircomposition;
    // Cleared first, so that every early return leaves the caller no patch.
    if (patchOut)
        *patchOut = QImage();
    const QImage unchanged = base.convertToFormat(QImage::Format_RGB32);
    if (repaired.isNull() || maskCrop.isNull() || base.isNull() || repaired.size() != maskCrop.size())
        return unchanged;
    // Pixel (0, 0) of the crop is the whole pixel its rectangle was widened to. A quick repair's
    // crop is its texture rectangle, with no margin to grow into.
    const QPoint cropOrigin(int(std::floor(textureRect.x() - originInCrop.x())),
                            int(std::floor(textureRect.y() - originInCrop.y())));
    // Limited to the crop as well, so the paste never reads outside repaired.
    const QRect paste = pasteRect(textureRect, base.size()).intersected(QRect(cropOrigin, repaired.size()));
    const QRect inCrop = paste.translated(-cropOrigin);
    if (paste.isEmpty())
        return unchanged;
    QImage patch = repaired.copy(inCrop).convertToFormat(QImage::Format_RGB32);
    if (sharpening == Sharpening::Filled)
        patch = imaging::unsharpMask(patch).convertToFormat(QImage::Format_RGB32);
    if (patch.isNull())
        return unchanged;
    if (patchOut)
        *patchOut = patch;
    // The mask is cut to the same area, so the weights match the patch's size.
    return blendThrough(unchanged, patch, pasteWeights(maskCrop.cropped(inCrop)), paste.topLeft());
}
