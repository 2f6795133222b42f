#pragma once

#include "core/engines/learned/LearnedModels.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <cstdint>

// The three engines of a repair request and what the program needs to know of each.
namespace repairengines {

// The numbers are the ones stored and logged; keep them.
enum class RepairPhotoAlgorithmType : std::uint64_t { DeepFill = 0, AOTGAN = 1, PatchMatch = 2 };

constexpr std::uint64_t storedValue(RepairPhotoAlgorithmType type)
{
    return static_cast<std::uint64_t>(type);
}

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
// below. The cap is 512 for AOT-GAN, else currentMaxResolution.
QSizeF getNewImageSize(QSizeF size, std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type);

// Estimated progress per 0.1-second tick of a network run on a crop of `crop` pixels.
double getProgressOnProcessImage(QSize crop, std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type);

// One network run: tensors, prediction, decoding back to the crop's size. Null when anything
// fails ("predition failed!..." is logged for a failed prediction).
QImage performNetworkInference(LearnedRepairModel& model, const QImage& crop, const QImage& mask,
                               std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type);

// The two network runs by name: DeepFill v2 (the text argument is unused) and AOT-GAN.
inline QImage performInferenceWithSourceImage(LearnedRepairModel& model, const QImage& crop, const QImage& mask,
                                              std::uint64_t currentMaxResolution, const QString& testInfo = {})
{
    (void)testInfo;
    return performNetworkInference(model, crop, mask, currentMaxResolution, RepairPhotoAlgorithmType::DeepFill);
}
inline QImage performAotGanInferenceWithSourceImage(LearnedRepairModel& model, const QImage& crop, const QImage& mask)
{
    return performNetworkInference(model, crop, mask, 512, RepairPhotoAlgorithmType::AOTGAN);
}

}  // namespace repairengines
