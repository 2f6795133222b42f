#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/editor/RepairRegion.h"
#include "core/engines/patchmatch/PatchMatch.h"
#include "core/imaging/ImageConversion.h"
#include "core/platform/ImageFiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <opencv2/imgproc.hpp>

#include <vector>

namespace cli {
namespace {

const char* const kName = "complete";
// The widening of the editor's first repair of a mark.
constexpr double kCropFactor = 2;

// The parts of the photo to complete, one per group of holes: each hole's rectangle widened as the
// editor widens the marks' rectangle for a repair, and groups whose parts overlap taken together.
// PatchMatch holds tens of bytes a pixel of what it is given, so memory follows the holes, not the
// photo (a whole 24 MP photo took about 2 GB).
std::vector<QRect> holeCrops(const cv::Mat& hole)
{
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(hole, labels, stats, centroids, 8, CV_32S);
    const QSize size(hole.cols, hole.rows);
    struct Group
    {
        QRect holes;
        QRect crop;
    };
    std::vector<Group> groups;
    const auto cropOf = [&](const QRect& holes) {
        return repairregion::enlargedCropRect(size, QRectF(holes), kCropFactor, nullptr).toAlignedRect() & QRect(QPoint(), size);
    };
    for (int label = 1; label < count; ++label) {
        const QRect box(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                        stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
        groups.push_back({box, cropOf(box)});
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < groups.size() && !merged; ++i)
            for (size_t j = i + 1; j < groups.size() && !merged; ++j)
                if (groups[i].crop.intersects(groups[j].crop)) {
                    groups[i].holes |= groups[j].holes;
                    groups[i].crop = cropOf(groups[i].holes);
                    groups.erase(groups.begin() + qsizetype(j));
                    merged = true;
                }
    }
    std::vector<QRect> crops;
    for (const Group& group : groups)
        crops.push_back(group.crop);
    return crops;
}

int run(const QStringList& arguments)
{
    QString error;
    const auto args = Arguments::parse(arguments, {"--seed", "--steps", "--passes", "--patch-radius"}, {"--progress"},
                                       &error);
    if (!args)
        return fail(kName, error);
    if (args->positionals.size() != 3)
        return fail(kName, "usage: complete IN MASK OUT [--seed N] [--steps N] [--passes N] [--patch-radius N] "
                           "[--progress]   (mask: white = hole)");
    if (!checkOutputPath(args->positionals[2], args->positionals.mid(0, 2), &error))
        return fail(kName, error);

    QImage transparency;
    QImage image = loadPhoto(args->positionals[0], &error, &transparency);
    if (image.isNull())
        return fail(kName, error);
    QImage mask = loadMask(args->positionals[1], &error);
    if (mask.isNull())
        return fail(kName, error);
    if (mask.size() != image.size())
        return fail(kName, QStringLiteral("the mask is %1 x %2 pixels but the image is %3 x %4")
                               .arg(mask.width())
                               .arg(mask.height())
                               .arg(image.width())
                               .arg(image.height()));

    PatchMatch::Parameters parameters;
    const auto number = [&](const char* option, int lo, int hi, int& target) {
        if (!args->has(option))
            return true;
        bool ok = false;
        const int v = args->value(option).toInt(&ok);
        if (!ok || v < lo || v > hi)
            return false;
        target = v;
        return true;
    };
    if (!number("--steps", 1, PatchMatch::Parameters::kMaxSteps, parameters.imageCompletionSteps)
        || !number("--passes", 1, PatchMatch::Parameters::kMaxSteps, parameters.patchMatchingSteps)
        || !number("--patch-radius", PatchMatch::Parameters::kMinPatchRadius, PatchMatch::Parameters::kMaxPatchRadius,
                   parameters.patchRadius))
        return fail(kName, "--steps, --passes and --patch-radius take whole numbers within the engine's limits");
    if (args->has("--seed")) {
        bool ok = false;
        parameters.seed = args->value("--seed").toULongLong(&ok);
        if (!ok)
            return fail(kName, "--seed takes a whole number");
    }

    QTextStream out(stdout);
    PatchMatch::Callback callback;
    if (args->has("--progress"))
        callback = [&out](const QImage&, std::int64_t percent) { out << "progress " << percent << "%\n" << Qt::flush; };
    QElapsedTimer timer;
    timer.start();
    // One reading of a mask for every command: white (luminance above 100) = hole.
    QImage binary = imaging::getThreshedMaskImage(mask);
    mask = QImage();
    const cv::Mat hole(binary.height(), binary.width(), CV_8UC1, const_cast<uchar*>(binary.constBits()),
                       size_t(binary.bytesPerLine()));
    const std::vector<QRect> crops = holeCrops(hole);
    // The photo itself is needed again only to give a transparent one its transparency back.
    const QSize size = image.size();
    QImage result = transparency.isNull() ? std::move(image).convertToFormat(QImage::Format_RGB32)
                                          : image.convertToFormat(QImage::Format_RGB32);
    for (size_t i = 0; i < crops.size(); ++i) {
        const QRect crop = crops[i];
        PatchMatch::Callback partCallback;
        if (callback)
            partCallback = [&, i](const QImage& shown, std::int64_t percent) {
                callback(shown, (std::int64_t(i) * 100 + percent) / std::int64_t(crops.size()));
            };
        const QImage filled = PatchMatch::complete(result.copy(crop), binary.copy(crop), parameters, partCallback);
        if (filled.isNull())
            return fail(kName, "the completion failed");
        // Only the holes change; the crop's other pixels are the photo's already.
        const QImage part = filled.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < crop.height(); ++y) {
            const uchar* marked = hole.ptr<uchar>(crop.y() + y) + crop.x();
            const auto* from = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(result.scanLine(crop.y() + y)) + crop.x();
            for (int x = 0; x < crop.width(); ++x)
                if (marked[x])
                    to[x] = from[x];
        }
    }
    const qint64 elapsed = timer.elapsed();

    if (!writePhoto(result, args->positionals[2], &error, image, transparency))
        return fail(kName, error);
    out << "complete: " << size.width() << "x" << size.height() << ", " << elapsed << " ms\n";
    return 0;
}

}  // namespace

Command completeCommand()
{
    return {kName, "fill the white part of a mask from the rest of the image (PatchMatch)", run};
}

}  // namespace cli
