/*
 * Picks and describes the repair engines. PatchMatch is built in, while DeepFill and AOTGAN are
 * learned models that count as installed only when their model file can be located.
 * firstInstalledEngine and nextEngine choose among the engines, modelConfiguration sets where a
 * model runs, and getProgressOnProcessImage gives a progress step for a crop.
 * performNetworkInference turns a crop and mask into tensors, runs the model and converts its
 * output back into an image.
 */
#include "engines/RepairEngines.h"

#include "editor/EditorGeometry.h"
#include "engines/learned/MLMultiArrayIntoUIImage.h"
#include "engines/learned/ModelInputTensors.h"
#include "platform/Logging.h"

#include <algorithm>

namespace repairengines {

// Only the two learned engines have a model description; any other type gives null, which
// isEngineInstalled reads as not installed.
const LearnedRepairModel::Description* modelDescription(RepairPhotoAlgorithmType type)
{
    if (type == RepairPhotoAlgorithmType::DeepFill)
        return &DeepFillv2_NewOutput_quantized_fp16::kDescription;
    if (type == RepairPhotoAlgorithmType::AOTGAN)
        return &AOTGAN_ImageType_NewOutput_quantized_fp16::kDescription;
    return nullptr;
}

bool isEngineInstalled(RepairPhotoAlgorithmType type)
{
    if (type == RepairPhotoAlgorithmType::PatchMatch)
        return true;
    const auto* description = modelDescription(type);
    // Installed means the model file named in the description can be found; the file is only
    // located here, not loaded.
    return description && !learned::locateModelFile(QString::fromLatin1(description->name)).isEmpty();
}

learned::ModelConfiguration modelConfiguration(RepairPhotoAlgorithmType type)
{
    // AOTGAN is kept on the CPU; every other type may use all compute units.
    return {type == RepairPhotoAlgorithmType::AOTGAN ? learned::ComputeUnits::CpuOnly : learned::ComputeUnits::All};
}

RepairPhotoAlgorithmType firstInstalledEngine()
{
    // DeepFill is preferred over AOTGAN; with neither model present, the built-in PatchMatch is
    // returned.
    for (RepairPhotoAlgorithmType type : {RepairPhotoAlgorithmType::DeepFill, RepairPhotoAlgorithmType::AOTGAN})
        if (isEngineInstalled(type))
            return type;
    return RepairPhotoAlgorithmType::PatchMatch;
}

RepairPhotoAlgorithmType nextEngine(RepairPhotoAlgorithmType current, int* scaleFactor)
{
    // Types whose stored value lies above PatchMatch's are returned unchanged and take no part in
    // the cycle.
    if (storedValue(current) > storedValue(RepairPhotoAlgorithmType::PatchMatch))
        return current;
    RepairPhotoAlgorithmType type = current;
    // PatchMatch is always installed, so this ends within one round.
    do {
        type = RepairPhotoAlgorithmType((storedValue(type) + 1) % 3);
        // Each step onto DeepFill lowers scaleFactor by one, wrapping from below 0 to 2; a count
        // of 0 becomes 2.
        if (type == RepairPhotoAlgorithmType::DeepFill && scaleFactor) {
            *scaleFactor -= 1;
            if (*scaleFactor < 0)
                *scaleFactor = 2;
        }
    } while (!isEngineInstalled(type));
    return type;
}

double getProgressOnProcessImage(QSize crop, std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type)
{
    // Worked example: at resolution 1024, AOTGAN with a 600 x 400 crop has longer = 600, b = 0.125
    // and d = 3.5, giving about 0.036; DeepFill with a 200 x 150 crop gives 0.1 / 1 = 0.1.
    const int longer = std::max(crop.width(), crop.height());
    const bool deepFill = type == RepairPhotoAlgorithmType::DeepFill;
    double b = 0, d = 0;
    if (currentMaxResolution >= 1024) {
        b = deepFill ? 0.1 : 0.125;
        d = longer <= 256 ? 1 : longer <= 512 ? 1.5 : longer <= 768 ? 3.5 : 5;
    } else if (currentMaxResolution >= 768) {
        b = deepFill ? 0.1 : 1.0 / 15.0;
        d = longer <= 256 ? 1 : longer <= 512 ? 3.5 : 4.5;
    } else {
        b = deepFill ? 0.1 : 0.05;
        d = longer <= 256 ? 2 : 4.5;
    }
    return b / d;
}

QImage performNetworkInference(LearnedRepairModel& model, const QImage& crop, const QImage& mask,
                               std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type)
{
    // The same size rule, keyed on the resolution limit and the engine, is applied to both the
    // crop and the mask.
    const auto sizeRule = [&](QSizeF size) { return getNewImageSize(size, currentMaxResolution, storedValue(type)); };
    QSizeF scaledSize;
    const auto x = tensors::convertUIImageToMLMultiArray(crop, false, sizeRule, &scaledSize);
    QSizeF maskScaledSize;
    const auto m = tensors::convertUIImageToMLMultiArray(mask, true, sizeRule, &maskScaledSize);
    QString error;
    const auto output = model.predictionFromInput_img(x.get(), m.get(), &error);
    // A failed prediction and a missing output feature both end in the same warning and a null
    // image.
    const auto tensor = output ? output->featureValueForName(QString::fromLatin1(model.description().outputFeature))
                               : nullptr;
    if (!tensor) {
        qCWarning(lcEngines).noquote() << QStringLiteral("predition failed!,error description:%1").arg(error);
        return {};
    }
    // The output floats are mapped to pixels over 0 to 255 at the crop's scaled size, not at the
    // crop's original size.
    return MLMultiArrayIntoUIImage::createUIImageFromFloatArray(tensor.get(), 0.0f, 255.0f, scaledSize);
}

}  // namespace repairengines
