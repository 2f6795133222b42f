/*
 * Keeps the fixed table of three repair engines and the lookups over it, together with the sizing
 * and progress rules for network runs. Each entry's run function either tensorises crop and mask
 * at getNewImageSize, runs the loaded network and decodes its output (performNetworkInference), or
 * hands the crop to PatchMatch on the quick or full road. An engine counts as installed when it
 * has no model or its model file is found, which firstInstalledEngine and nextEngine both rely on.
 */
#include "core/engines/RepairEngines.h"

#include "core/engines/learned/MLMultiArrayIntoUIImage.h"
#include "core/engines/learned/ModelInputTensors.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/platform/Logging.h"

#include <algorithm>

namespace repairengines {
namespace {

using Type = RepairPhotoAlgorithmType;

QImage runNetwork(const EngineInput& input, Type type)
{
    // A network entry without a loaded model gives a null image, just as a failed run does.
    if (!input.model)
        return {};
    return performNetworkInference(*input.model, input.crop, input.mask, input.maxResolution, type);
}

QImage runPatchMatch(const EngineInput& input)
{
    // The mask is already the binary one the engine wants, on either road.
    const QImage mask = input.mask.toImage();
    // Only the full road takes the seed.
    if (input.road == Road::QuickRepair)
        return patchmatchrepair::performQuickRepair(input.crop, mask, input.progress, input.cancel);
    return patchmatchrepair::performPatchmatchAlgorithm(input.crop, mask, input.progress, input.cancel, input.seed);
}

// The order is both the cycle nextEngine walks and firstInstalledEngine's preference; only AOT-GAN
// has a fixed cap, and PatchMatch's null model makes it count as installed.
const std::array<Engine, 3> kEngines{{
    {Type::DeepFill, "deepfill", &DeepFillv2_NewOutput_quantized_fp16::kDescription, learned::ComputeUnits::All, 0,
     true, [](const EngineInput& input) { return runNetwork(input, Type::DeepFill); }},
    {Type::AOTGAN, "aotgan", &AOTGAN_ImageType_NewOutput_quantized_fp16::kDescription, learned::ComputeUnits::CpuOnly,
     512, true, [](const EngineInput& input) { return runNetwork(input, Type::AOTGAN); }},
    {Type::PatchMatch, "patchmatch", nullptr, learned::ComputeUnits::CpuOnly, 0, false, runPatchMatch},
}};

}  // namespace

const std::array<Engine, 3>& engines()
{
    return kEngines;
}

const Engine* findEngine(RepairPhotoAlgorithmType type)
{
    for (const Engine& engine : kEngines)
        if (engine.type == type)
            return &engine;
    return nullptr;
}

const Engine* engineNamed(QStringView name)
{
    for (const Engine& engine : kEngines)
        if (name == QLatin1String(engine.name))
            return &engine;
    return nullptr;
}

const LearnedRepairModel::Description* modelDescription(RepairPhotoAlgorithmType type)
{
    const Engine* engine = findEngine(type);
    return engine ? engine->model : nullptr;
}

bool isEngineInstalled(RepairPhotoAlgorithmType type)
{
    const Engine* engine = findEngine(type);
    if (!engine)
        return false;
    // A null model counts as installed; otherwise the model file has to be found under the model's
    // name.
    return !engine->model || !learned::locateModelFile(QString::fromLatin1(engine->model->name)).isEmpty();
}

learned::ModelConfiguration modelConfiguration(RepairPhotoAlgorithmType type)
{
    const Engine* engine = findEngine(type);
    // An unknown type falls back to the CPU only.
    return {engine ? engine->computeUnits : learned::ComputeUnits::CpuOnly};
}

RepairPhotoAlgorithmType firstInstalledEngine()
{
    for (const Engine& engine : kEngines)
        if (isEngineInstalled(engine.type))
            return engine.type;
    return Type::PatchMatch;
}

RepairPhotoAlgorithmType nextEngine(RepairPhotoAlgorithmType current, int* scaleFactor)
{
    if (!findEngine(current))
        return current;
    // place gives an entry's index in the table.
    auto place = [](Type type) { return std::size_t(std::find_if(kEngines.begin(), kEngines.end(),
                                                                 [type](const Engine& e) { return e.type == type; }) -
                                                    kEngines.begin()); };
    std::size_t i = place(current);
    // PatchMatch is always installed, so this ends within one round.
    do {
        i = (i + 1) % kEngines.size();
        // Landing on index 0 lowers the factor, wrapping below 0 to 2, so it runs 2, 1, 0, 2. For
        // example, from PatchMatch with factor 0 the factor becomes 2, whichever installed engine
        // is found next.
        if (i == 0 && scaleFactor) {
            *scaleFactor -= 1;
            if (*scaleFactor < 0)
                *scaleFactor = 2;
        }
    } while (!isEngineInstalled(kEngines[i].type));
    return kEngines[i].type;
}

double getProgressOnProcessImage(QSize crop, std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type)
{
    const int longer = std::max(crop.width(), crop.height());
    const bool deepFill = type == Type::DeepFill;
    double b = 0, d = 0;
    // The result is the fraction added per tick: AOT-GAN on a 600-pixel crop at cap 1024 gives
    // 0.125 / 3.5, about 0.036.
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

QImage performNetworkInference(LearnedRepairModel& model, const QImage& crop, const imaging::RepairMask& mask,
                               std::uint64_t currentMaxResolution, RepairPhotoAlgorithmType type)
{
    const auto sizeRule = [&](QSizeF size) { return getNewImageSize(size, currentMaxResolution, type); };
    QSizeF scaledSize;
    // Crop and mask go through the same size rule, and scaledSize is kept to size the decoded
    // output.
    const auto x = tensors::convertUIImageToMLMultiArray(crop, false, sizeRule, &scaledSize);
    QSizeF maskScaledSize;
    const auto m = tensors::convertUIImageToMLMultiArray(mask.toImage(), true, sizeRule, &maskScaledSize);
    // Without both inputs there is nothing to predict from (a crop too large for memory's sake).
    if (!x || !m) {
        qCWarning(lcEngines).noquote() << QStringLiteral("predition failed!,error description:%1")
                                              .arg(QStringLiteral("the network's input could not be made"));
        return {};
    }
    QString error;
    const auto output = model.predictionFromInput_img(x.get(), m.get(), &error);
    // A missing output and a missing named output feature both end as a logged failure carrying
    // the model's error text.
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
    const Engine* engine = findEngine(type);
    // A fixed cap overrides the device's; an unknown type uses the device's.
    const double cap = engine && engine->fixedCap ? double(engine->fixedCap) : double(currentMaxResolution);
    const double w = size.width();
    const double h = size.height();
    // With cap 512, for example, 300 x 400 is kept, 1024 x 600 becomes 512 x 300, and 100 x 600
    // becomes 128 x 768, past the cap.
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

QSize workSize(RepairPhotoAlgorithmType type, QSize crop, std::uint64_t currentMaxResolution, Road road)
{
    const Engine* engine = findEngine(type);
    if (!engine)
        return {};
    // With no model the size comes from PatchMatch's own size classes; the repair road maps to its
    // EngineRun road.
    if (!engine->model)
        return patchmatchrepair::engineSize(crop, road == Road::QuickRepair ? patchmatchrepair::Road::QuickRepair
                                                                             : patchmatchrepair::Road::EngineRun);
    const QSizeF wanted = getNewImageSize(QSizeF(crop), currentMaxResolution, type);
    // Fractional sides are truncated to whole pixels and negatives clamped to 0 before alignment.
    return QSize(int(tensors::getAlignmentOnfourBytes(std::uint64_t(std::max(0.0, wanted.width())))),
                 int(tensors::getAlignmentOnfourBytes(std::uint64_t(std::max(0.0, wanted.height())))));
}

}  // namespace repairengines
