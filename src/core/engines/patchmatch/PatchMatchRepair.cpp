#include "core/engines/patchmatch/PatchMatchRepair.h"

#include "core/engines/patchmatch/PatchMatch.h"

#include <algorithm>
#include <array>

namespace patchmatchrepair {
namespace {

// An engine run's mask is binarised at luminance 100; a line mask is read as the engine reads any.
constexpr int kEngineMaskThreshold = 100;
constexpr int kLineMaskThreshold = 127;

// Read by runs on the engine's threads, set by the program before any.
std::atomic<bool> g_guideStructure{false};
std::atomic<bool> g_oneVoteLargeFinish{false};

// threshold: the mask's luminance above which a pixel is hole.
QImage complete(const QImage& crop, const QImage& mask, int threshold, Road road, std::atomic<double>* progress,
                const std::atomic<bool>* cancel, std::uint64_t seed)
{
    if (crop.isNull() || mask.isNull() || crop.size() != mask.size())
        return {};
    // The fill is solved at the size class's size and finished at the crop's own resolution, so
    // it has the photo's grain instead of an upscaled blur; the crop is never scaled as a whole.
    const QSize work = engineSize(crop.size(), road);
    PatchMatch::Parameters parameters;
    parameters.seed = seed;
    const FillOptions options = fillOptions();
    parameters.guideStructure = options.guideStructure;
    parameters.oneVoteLargeFinish = options.oneVoteLargeFinish;
    if (work != crop.size()) {
        parameters.workWidth = work.width();
        parameters.workHeight = work.height();
    }
    // The engine reads the crop's and the mask's pixels as they come: an RGB copy of each first
    // (and a binarised mask) cost seconds on a crop of tens of megapixels and changed no value.
    return PatchMatch::completeLuminance(
        crop, mask, threshold, parameters,
        [progress](const QImage&, std::int64_t percent) {
            if (progress)
                progress->store(progressFraction(percent));
        },
        false, cancel);
}

}  // namespace

void setFillOptions(FillOptions options)
{
    g_guideStructure.store(options.guideStructure);
    g_oneVoteLargeFinish.store(options.oneVoteLargeFinish);
}

FillOptions fillOptions()
{
    return {g_guideStructure.load(), g_oneVoteLargeFinish.load()};
}

QSize engineSize(QSize crop, Road road)
{
    const float w = float(crop.width());
    const float h = float(crop.height());
    const float longer = std::max(w, h);
    const float shorter = std::min(w, h);
    float tw = w;
    float th = h;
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

std::uint64_t seedForAlternative(int position)
{
    // Fixed per place in the cycle, so that a request's results are the same every time; the
    // first is the engine's default seed.
    static constexpr std::array<std::uint64_t, 9> kSeeds = {0x5eed,
                                                             0x9e3779b97f4a7c15ull,
                                                             0xbf58476d1ce4e5b9ull,
                                                             0x94d049bb133111ebull,
                                                             0x2545f4914f6cdd1dull,
                                                             0xda942042e4dd58b5ull,
                                                             0xd6e8feb86659fd93ull,
                                                             0x8cb92ba72f3d8dd7ull,
                                                             0xa0761d6478bd642full};
    const std::size_t n = kSeeds.size();
    return kSeeds[std::size_t(((position % int(n)) + int(n)) % int(n))];
}

double progressFraction(std::int64_t percent)
{
    return double(float(percent) / 100.0f);
}

QImage performPatchmatchAlgorithm(const QImage& crop, const QImage& mask, std::atomic<double>* progress,
                                  const std::atomic<bool>* cancel, std::uint64_t seed)
{
    // Binarised at luminance 100, as getThreshedMaskImage would.
    return complete(crop, mask, kEngineMaskThreshold, Road::EngineRun, progress, cancel, seed);
}

QImage performQuickRepair(const QImage& crop, const QImage& lineMask, std::atomic<double>* progress,
                          const std::atomic<bool>* cancel)
{
    return complete(crop, lineMask, kLineMaskThreshold, Road::QuickRepair, progress, cancel, PatchMatch::Parameters{}.seed);
}

}  // namespace patchmatchrepair
