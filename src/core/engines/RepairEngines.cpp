#include "core/engines/RepairEngines.h"

#include "core/engines/learned/MLMultiArrayIntoUIImage.h"
#include "core/engines/learned/ModelInputTensors.h"
#include "core/platform/Logging.h"

#include <algorithm>

namespace repairengines {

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
    return description && !learned::locateModelFile(QString::fromLatin1(description->name)).isEmpty();
}

learned::ModelConfiguration modelConfiguration(RepairPhotoAlgorithmType type)
{
    return {type == RepairPhotoAlgorithmType::AOTGAN ? learned::ComputeUnits::CpuOnly : learned::ComputeUnits::All};
}

RepairPhotoAlgorithmType firstInstalledEngine()
{
    for (RepairPhotoAlgorithmType type : {RepairPhotoAlgorithmType::DeepFill, RepairPhotoAlgorithmType::AOTGAN})
        if (isEngineInstalled(type))
            return type;
    return RepairPhotoAlgorithmType::PatchMatch;
}

RepairPhotoAlgorithmType nextEngine(RepairPhotoAlgorithmType current, int* scaleFactor)
{
    if (storedValue(current) > storedValue(RepairPhotoAlgorithmType::PatchMatch))
        return current;
    RepairPhotoAlgorithmType type = current;
    // PatchMatch is always installed, so this ends within one round.
    do {
        type = RepairPhotoAlgorithmType((storedValue(type) + 1) % 3);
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
    const auto sizeRule = [&](QSizeF size) { return getNewImageSize(size, currentMaxResolution, type); };
    QSizeF scaledSize;
    const auto x = tensors::convertUIImageToMLMultiArray(crop, false, sizeRule, &scaledSize);
    QSizeF maskScaledSize;
    const auto m = tensors::convertUIImageToMLMultiArray(mask, true, sizeRule, &maskScaledSize);
    QString error;
    const auto output = model.predictionFromInput_img(x.get(), m.get(), &error);
    const auto tensor = output ? output->featureValueForName(QString::fromLatin1(model.description().outputFeature))
                               : nullptr;
    if (!tensor) {
        qCWarning(lcEngines).noquote() << QStringLiteral("predition failed!,error description:%1").arg(error);
        return {};
    }
    return MLMultiArrayIntoUIImage::createUIImageFromFloatArray(tensor.get(), 0.0f, 255.0f, scaledSize);
}

QSizeF getNewImageSize(QSizeF size, std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type)
{
    const double cap = type == RepairPhotoAlgorithmType::AOTGAN ? 512.0 : double(currentMaxResolution);
    const double w = size.width();
    const double h = size.height();
    if (128 <= h && h <= cap && 128 <= w && w <= cap)
        return size;
    const float longer = float(std::max(w, h));
    const float shorter = float(std::min(w, h));
    if (shorter < 128.0f) {
        // The shorter side comes up to 128, even past the cap; with equal sides the height.
        const float ratio = 128.0f / shorter;
        if (w < h)
            return QSizeF(128, h * double(ratio));
        return QSizeF(w * double(ratio), 128);
    }
    if (longer > float(cap)) {
        const float ratio = float(cap) / longer;
        if (w >= h)
            return QSizeF(cap, h * double(ratio));
        return QSizeF(w * double(ratio), cap);
    }
    return QSizeF(0, 0);
}

}  // namespace repairengines
