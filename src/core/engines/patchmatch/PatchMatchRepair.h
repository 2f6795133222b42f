#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>

// The program's side of the completion engine: the size rule that bounds its work, the pixel
// format handed over and the progress it reports.
namespace patchmatchrepair {

enum class Road {
    EngineRun,  // one of the engines of a repair request
    QuickRepair  // the immediate repair of a detected line
};

// Largest pixel count an engine run hands over after halving (1500 x 1500).
inline constexpr float kMaxEnginePixels = 2250000.0f;

// The size the engine works at for a crop of `crop` pixels (computed in single precision and
// truncated): unchanged below a longer side of 512 or a shorter side of 100, then three quarters
// up to 640, two thirds up to 768, half above that, and for engine runs at most 1500 x 1500.
QSize engineSize(QSize crop, Road road);

// The fraction shown for a reported percentage: p / 100 in single precision.
double progressFraction(std::int64_t percent);

// The seed of the PatchMatch run at a position (0 to 8) of a repair request's alternatives.
std::uint64_t seedForAlternative(int position);

// What PatchMatch adds to its plain fill in this process's runs (PatchMatch::Parameters has the
// meaning of each). Both off unless a program asks for them before its first run, as the command
// line does for --structure and --one-vote-finish; the window keeps the plain fill.
struct FillOptions
{
    bool guideStructure = false;
    bool oneVoteLargeFinish = false;
};
void setFillOptions(FillOptions options);
FillOptions fillOptions();

// Repairs the white part of mask in crop (an engine run: the mask is binarised at luminance 100)
// and returns the result at the crop's size, or null when the engine gives nothing. The fill is
// solved at engineSize() and finished at the crop's own resolution. progress receives the
// fraction done, from the engine's threads. A raised cancel flag (either may be null) ends the run
// early with a null result. seed picks one of the engine's reproducible results.
QImage performPatchmatchAlgorithm(const QImage& crop, const QImage& mask, std::atomic<double>* progress,
                                  const std::atomic<bool>* cancel = nullptr,
                                  std::uint64_t seed = seedForAlternative(0));

// The same for a quick repair: the line mask is used as it is.
QImage performQuickRepair(const QImage& crop, const QImage& lineMask, std::atomic<double>* progress,
                          const std::atomic<bool>* cancel = nullptr);

}  // namespace patchmatchrepair
