#pragma once

#include "core/engines/learned/LearnedModels.h"
#include "core/imaging/RepairMask.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QStringView>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// The three engines of a repair request, one entry each: everything the session, the quick
// repairs and the command line need to know of an engine is read from its entry.
namespace repairengines {

// The numbers are the ones stored and logged; keep them.
enum class RepairPhotoAlgorithmType : std::uint64_t { DeepFill = 0, AOTGAN = 1, PatchMatch = 2 };

constexpr std::uint64_t storedValue(RepairPhotoAlgorithmType type)
{
    return static_cast<std::uint64_t>(type);
}

// Which of PatchMatch's two roads a run takes (networks have one).
enum class Road {
    Repair,  // one run of a repair request: the crop as GO cut it
    QuickRepair  // a detected line's crop, repaired at once
};

// What one run of an engine is given. The run owns these; it may take long and runs off the
// main thread.
struct EngineInput
{
    QImage crop;
    imaging::RepairMask mask;  // of crop's size
    std::shared_ptr<LearnedRepairModel> model;  // a network's, loaded for this run; null for PatchMatch
    std::uint64_t maxResolution = 512;  // the device's DeepFill input cap
    Road road = Road::Repair;
    std::uint64_t seed = 0;  // PatchMatch: which of its reproducible fills
    std::atomic<double>* progress = nullptr;  // PatchMatch reports its fraction here
    const std::atomic<bool>* cancel = nullptr;  // PatchMatch stops early when raised
};

struct Engine
{
    RepairPhotoAlgorithmType type;
    // As the command line names it.
    const char* name;
    // The network and where it runs; null for PatchMatch, which needs no model.
    const LearnedRepairModel::Description* model;
    learned::ComputeUnits computeUnits;
    // The longest side a network is given, or 0 for the device's cap.
    std::uint64_t fixedCap;
    // A network answers at its own size and is scaled up: its fill is sharpened when pasted.
    bool sharpensFill;
    // The repaired crop at the crop's size, or null when the engine gives nothing.
    QImage (*run)(const EngineInput& input);
};

// The engines in the order of the cycle.
const std::array<Engine, 3>& engines();
// The entry of type; null for a value that is no engine.
const Engine* findEngine(RepairPhotoAlgorithmType type);
// The entry named name (its command-line name); null when none is.
const Engine* engineNamed(QStringView name);

// The network behind a type; null for PatchMatch and unknown values.
const LearnedRepairModel::Description* modelDescription(RepairPhotoAlgorithmType type);

// PatchMatch always; a network when its model file is installed.
bool isEngineInstalled(RepairPhotoAlgorithmType type);

// DeepFill on every unit the machine offers, AOT-GAN on the CPU only.
learned::ModelConfiguration modelConfiguration(RepairPhotoAlgorithmType type);

// The first engine of a request: the first installed one of DeepFill, AOT-GAN, PatchMatch.
RepairPhotoAlgorithmType firstInstalledEngine();

// The engine after `current` in the cycle DeepFill -> AOT-GAN -> PatchMatch -> DeepFill, skipping
// engines that are not installed. *scaleFactor steps down by one each time the cycle passes
// DeepFill's place, wrapping from below 0 to 2. An unknown current type returns itself and leaves
// the factor alone.
RepairPhotoAlgorithmType nextEngine(RepairPhotoAlgorithmType current, int* scaleFactor);

// The size at which a crop is fed to a network: unchanged from 128 to the cap on both sides,
// else the longer side brought to the cap, but the shorter side brought up to 128 when it is
// below. The cap is the entry's fixed one (512 for AOT-GAN), else currentMaxResolution.
QSizeF getNewImageSize(QSizeF size, std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type);

// The pixel size an engine works at for a crop: a network's input tensor (getNewImageSize in whole
// pixels, sides rounded up to multiples of 4), PatchMatch's size class for the road.
QSize workSize(RepairPhotoAlgorithmType type, QSize crop, std::uint64_t currentMaxResolution, Road road = Road::Repair);

// Estimated progress per 0.1-second tick of a network run on a crop of `crop` pixels.
double getProgressOnProcessImage(QSize crop, std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type);

// One network run: tensors, prediction, decoding back to the crop's size. Null when anything
// fails ("predition failed!..." is logged for a failed prediction).
QImage performNetworkInference(LearnedRepairModel& model, const QImage& crop, const imaging::RepairMask& mask,
                               std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type);

// The same for a drawn mask (white = repair), read as a RepairMask first.
inline QImage performNetworkInference(LearnedRepairModel& model, const QImage& crop, const QImage& drawnMask,
                                      std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type)
{
    return performNetworkInference(model, crop, imaging::RepairMask::fromCoverage(drawnMask), currentMaxResolution,
                                   type);
}

// The two network runs by name: DeepFill v2 (the text argument is unused) and AOT-GAN.
inline QImage performInferenceWithSourceImage(LearnedRepairModel& model, const QImage& crop,
                                              const imaging::RepairMask& mask, std::uint64_t currentMaxResolution,
                                              const QString& testInfo = {})
{
    (void)testInfo;
    return performNetworkInference(model, crop, mask, currentMaxResolution, RepairPhotoAlgorithmType::DeepFill);
}
inline QImage performAotGanInferenceWithSourceImage(LearnedRepairModel& model, const QImage& crop,
                                                    const imaging::RepairMask& mask)
{
    return performNetworkInference(model, crop, mask, 512, RepairPhotoAlgorithmType::AOTGAN);
}

}  // namespace repairengines
