// Inference time of the two repair networks and the share of the repair path around them.
//   bench/networks.sh   (makes full-size random-weight models, then runs this)
//   vellumo_network_bench MODEL_DIR [REPEATS]
//
// Per network and size: load time, then the median of REPEATS predictions on a square input with
// a hole. Then the whole road of one repair of a 24-megapixel photo without the prediction: crop,
// tensors, decoding, sharpening and pasting, for a mark whose crop is fed at 512 x 512.
#include "core/editor/RepairComposition.h"
#include "core/editor/RepairRegion.h"
#include "core/engines/RepairEngines.h"
#include "core/engines/learned/MLMultiArrayIntoUIImage.h"
#include "core/engines/learned/ModelInputTensors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the values by copy, so sorting leaves the caller's list as it was; with an even count it
// returns the upper of the two middle values, e.g. {0.3, 0.1, 0.4, 0.2} sorts to {0.1, 0.2, 0.3,
// 0.4} and gives 0.3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(200, 150, 90));
    gradient.setColorAt(1, QColor(40, 80, 160));
    painter.fillRect(image.rect(), gradient);
    return image;
}

// Black everywhere and white inside the hole: the form the tensor conversion is given as a mask
// when its second argument is true.
QImage holeMask(int width, int height, QRect hole)
{
    QImage mask(width, height, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(hole, Qt::white);
    return mask;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vellumo_network_bench MODEL_DIR [REPEATS]\n");
        return 2;
    }
    // Must come before the first locateModelFile call, so the lookup below sees MODEL_DIR.
    qputenv(learned::kModelDirEnvironmentVariable, argv[1]);
    // atoi gives 0 for text that is not a number, which the max raises to one repeat; without the
    // argument three are run.
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    std::printf("| network | input | load s | inference s (median of %d) |\n|---|---|---|---|\n", repeats);
    // One table row per network and input side; a network whose model file is not found gets a
    // single "not installed" row.
    for (const auto type : {repairengines::RepairPhotoAlgorithmType::DeepFill, repairengines::RepairPhotoAlgorithmType::AOTGAN}) {
        const auto& description = *repairengines::modelDescription(type);
        const QString path = learned::locateModelFile(QString::fromLatin1(description.name));
        if (path.isEmpty()) {
            std::printf("| %s | not installed | | |\n", description.name);
            continue;
        }
        // Setting VELLUMO_BENCH_SIDE narrows the run to that one side, which shortens a run on a
        // slow machine.
        const QList<int> sides = qEnvironmentVariableIsSet("VELLUMO_BENCH_SIDE")
                                     ? QList<int>{qEnvironmentVariableIntValue("VELLUMO_BENCH_SIDE")}
                                     : QList<int>{512, 768, 1024};
        for (const int side : sides) {
            QElapsedTimer timer;
            timer.start();
            QString error;
            // The model is loaded again for every side, so each row's load time is measured on its
            // own.
            auto model = LearnedRepairModel::load(description, path, repairengines::modelConfiguration(type), &error);
            const double loadSeconds = timer.nsecsElapsed() / 1e9;
            if (!model) {
                std::printf("| %s | %d | %s | |\n", description.name, side, qPrintable(error));
                // A failed load ends this network's sides and moves on to the next network.
                break;
            }
            // Leaves the size as it is, so both tensors stay side x side.
            const auto asItIs = [](QSizeF s) { return s; };
            const auto x = tensors::convertUIImageToMLMultiArray(photoLike(side, side), false, asItIs, nullptr);
            const auto m = tensors::convertUIImageToMLMultiArray(
                holeMask(side, side, QRect(side / 3, side / 3, side / 4, side / 3)), true, asItIs, nullptr);
            std::vector<double> seconds;
            for (int i = 0; i < repeats; ++i) {
                timer.restart();
                const auto output = model->predictionFromInput_img(x.get(), m.get(), &error);
                seconds.push_back(timer.nsecsElapsed() / 1e9);
                // A failed prediction stops the repeats, but its time is already in the list, so
                // the row below still has a median to print.
                if (!output) {
                    std::printf("| %s | %d | prediction failed: %s | |\n", description.name, side, qPrintable(error));
                    break;
                }
            }
            std::printf("| %s | %d x %d | %.2f | %.2f |\n", description.name, side, side, loadSeconds, median(seconds));
            // VELLUMO_BENCH_LAYERS gives how many of the slowest layers to list on standard error,
            // below the table row.
            if (qEnvironmentVariableIsSet("VELLUMO_BENCH_LAYERS"))
                for (const QString& line : model->slowestLayers(qEnvironmentVariableIntValue("VELLUMO_BENCH_LAYERS")))
                    std::fprintf(stderr, "    %s\n", qPrintable(line));
            std::fflush(stdout);
        }
    }

    // The road around the network on a 24-megapixel photo.
    const QImage photo = photoLike(6000, 4000);
    const QRectF texture(2500, 1500, 600, 500);  // crop at factor 2: 1700 x 1600, fed at 512 x 481 -> 512 x 484
    const QImage mask = holeMask(6000, 4000, texture.toRect());
    std::vector<double> crop, tensorsSeconds, decode, compose;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        QPointF origin;
        // Photo and mask are cropped with the same rectangle and factor, so the hole stays at the
        // same place in both crops.
        const QImage sourceCrop = repairregion::getCroppedImage(photo, texture, 2, &origin);
        const QImage maskCrop = repairregion::getCroppedImage(mask, texture, 2, &origin);
        crop.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        QSizeF scaled;
        // The rule DeepFill uses for a 512 input; scaled receives the size the crop is fed at,
        // which decoding needs.
        const auto sizeRule = [](QSizeF s) { return repairengines::getNewImageSize(s, 512, repairengines::RepairPhotoAlgorithmType::DeepFill); };
        const auto x = tensors::convertUIImageToMLMultiArray(sourceCrop, false, sizeRule, &scaled);
        const auto m = tensors::convertUIImageToMLMultiArray(maskCrop, true, sizeRule, nullptr);
        tensorsSeconds.push_back(timer.nsecsElapsed() / 1e9);
        // A stand-in answer of the network's shape: the input planes on the 0-255 scale.
        const std::int64_t H = x->shape()[2], W = x->shape()[3];
        // Takes the first three planes of the input tensor, scaled back by 255, as the answer's
        // colour planes.
        std::vector<float> planes(size_t(3 * H * W));
        for (size_t k = 0; k < planes.size(); ++k)
            planes[k] = x->dataPointer()[k] * 255.0f;
        // Shape {3, H, W} with row-major strides: one plane per colour, each H x W and contiguous.
        const MLMultiArray answer(planes.data(), {3, H, W}, {H * W, W, 1}, {});
        timer.restart();
        const QImage repaired = MLMultiArrayIntoUIImage::createUIImageFromFloatArray(&answer, 0, 255, scaled);
        decode.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        QImage patch;
        const QImage composed = composeRepairedPatch(photo, repaired, maskCrop, origin, texture, &patch);
        // Encoding the stored patch counts toward the compose step's time.
        const QByteArray stored = repairregion::encodePatch(patch);
        compose.push_back(timer.nsecsElapsed() / 1e9);
        if (i == 0)
            std::printf("\nRepair road on a 6000 x 4000 photo: crop %d x %d fed at %lld x %lld\n", sourceCrop.width(),
                        sourceCrop.height(), static_cast<long long>(W), static_cast<long long>(H));
        (void)composed;
        (void)stored;
    }
    // Sums the median of each step, not the median of whole runs, so the total can differ from any
    // one run.
    const double total = median(crop) + median(tensorsSeconds) + median(decode) + median(compose);
    std::printf("| step | s (median of %d) |\n|---|---|\n| crop photo and mask | %.3f |\n| tensors | %.3f |\n"
                "| decoding | %.3f |\n| sharpen, paste, store patch | %.3f |\n| pipeline's own share | %.3f |\n",
                repeats, median(crop), median(tensorsSeconds), median(decode), median(compose), total);
    return 0;
}
