/*
 * Runs the PatchMatch fill on a crop and its hole mask at a working size chosen by engineSize,
 * then scales the result back. Both public entry points go through complete(): the engine run
 * thresholds its mask first, while the quick repair passes its line mask unchanged. Progress from
 * the engine's percent callback is stored as a fraction in the shared atomic, and cancel is passed
 * straight through to PatchMatch.
 */
#include "engines/patchmatch/PatchMatchRepair.h"

#include "engines/patchmatch/PatchMatch.h"
#include "linedetect/OpenCV2HoughLineDetectUtility.h"

#include <algorithm>

namespace patchmatchrepair {
namespace {

using Utility = OpenCV2HoughLineDetectUtility;

QImage complete(const QImage& crop, const QImage& mask, Road road, std::atomic<double>* progress,
                const std::atomic<bool>* cancel)
{
    if (crop.isNull() || mask.isNull())
        return {};
    const QSize target = engineSize(crop.size(), road);
    const bool resized = target != crop.size();
    // Inputs that are not resized are still converted to RGB.
    const QImage source = resized ? Utility::resizeImage(crop, QSizeF(target)) : Utility::transferImageToRGB(crop);
    const QImage hole = resized ? Utility::resizeImage(mask, QSizeF(target)) : Utility::transferImageToRGB(mask);

    const QImage result = PatchMatch::imageCompleteWithOriginal(
        source, hole, 0, 0,
        [progress](const QImage&, std::int64_t percent) {
            if (progress)
                progress->store(progressFraction(percent));
        },
        false, cancel);
    // A null result, as from a cancelled or failed run, is returned unchanged; otherwise a shrunk
    // result is scaled back up to the crop's size.
    if (result.isNull() || !resized)
        return result;
    return Utility::resizeImage(result, QSizeF(crop.size()));
}

}  // namespace

QSize engineSize(QSize crop, Road road)
{
    const float w = float(crop.width());
    const float h = float(crop.height());
    const float longer = std::max(w, h);
    const float shorter = std::min(w, h);
    float tw = w;
    float th = h;
    // Examples: 600 x 400 becomes 450 x 300; 700 x 500 becomes 466 x 333 after truncation; 4000 x
    // 3000 on the engine run, if its halved area exceeds kMaxEnginePixels, becomes 1500 x 1125.
    // Crops under 512 on the longer side or under 100 on the shorter side keep their size.
    if (longer < 512.0f || shorter < 100.0f) {
        // unchanged
    } else if (longer <= 640.0f) {
        tw = w * 0.25f * 3.0f;
        th = h * 0.25f * 3.0f;
    } else if (longer <= 768.0f) {
        tw = w / 3.0f + w / 3.0f;
        th = h / 3.0f + h / 3.0f;
    } else if (road == Road::QuickRepair || (w * 0.5f) * (h * 0.5f) <= kMaxEnginePixels) {
        tw = w * 0.5f;
        th = h * 0.5f;
    } else {
        tw = w * 1500.0f / longer;
        th = h * 1500.0f / longer;
    }
    return QSize(int(tw), int(th));
}

double progressFraction(std::int64_t percent)
{
    // A percent of 37 gives 0.37, computed in float and then widened to double.
    return double(float(percent) / 100.0f);
}

QImage performPatchmatchAlgorithm(const QImage& crop, const QImage& mask, std::atomic<double>* progress,
                                  const std::atomic<bool>* cancel)
{
    // When thresholding yields no image, the raw mask is used.
    QImage binary = Utility::getThreshedMaskImage(mask);
    if (binary.isNull())
        binary = mask;
    return complete(crop, binary, Road::EngineRun, progress, cancel);
}

QImage performQuickRepair(const QImage& crop, const QImage& lineMask, std::atomic<double>* progress,
                          const std::atomic<bool>* cancel)
{
    return complete(crop, lineMask, Road::QuickRepair, progress, cancel);
}

}  // namespace patchmatchrepair
