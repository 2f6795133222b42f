/*
 * Implements the complete command: fills the mask's holes with PatchMatch and leaves every other
 * pixel as read. run() parses and checks the PatchMatch options, refuses an output that is an
 * input before decoding anything, then loads the photo with its transparency and the mask and
 * requires equal sizes. The mask becomes a binary RepairMask, holeCrops() groups its holes into
 * crops that do not intersect, and each crop is completed from a copy of the result, only masked
 * pixels being written back. The result is written like the input photo, and its size and the
 * completion time are printed on standard output.
 */
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/editor/RepairRegion.h"
#include "core/engines/patchmatch/PatchMatch.h"
#include "core/imaging/RepairMask.h"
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
    // Components are 8-connected, so holes touching only at a corner form one; label 0 is the
    // background and is skipped below.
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
        // The editor's enlarged rectangle, rounded outward to whole pixels and clipped to the
        // photo.
        return repairregion::enlargedCropRect(size, QRectF(holes), kCropFactor, nullptr).toAlignedRect() & QRect(QPoint(), size);
    };
    // A mask without holes yields count 1, no groups and so no crops, which run() refuses.
    for (int label = 1; label < count; ++label) {
        const QRect box(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                        stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
        groups.push_back({box, cropOf(box)});
    }
    // Each merge joins the holes and recomputes the crop from their union, which may grow into a
    // third group, so the scan restarts after every merge until no two crops intersect. E.g. holes
    // A and B whose crops overlap become one group cropped around the box of both, which is then
    // tested against C again.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < groups.size() && !merged; ++i)
            for (size_t j = i + 1; j < groups.size() && !merged; ++j)
                if (groups[i].crop.intersects(groups[j].crop)) {
                    groups[i].holes |= groups[j].holes;
                    groups[i].crop = cropOf(groups[i].holes);
                    // j > i, so erasing j keeps i valid; merged ends both loops right after.
                    groups.erase(groups.begin() + qsizetype(j));
                    merged = true;
                }
    }
    std::vector<QRect> crops;
    for (const Group& group : groups)
        crops.push_back(group.crop);
    return crops;
}

ExitStatus run(const QStringList& arguments)
{
    using Limits = PatchMatch::Parameters;
    // The engine's defaults fill the help texts and are the fallbacks of the number options.
    const PatchMatch::Parameters defaults;
    CommandLine line(kName, QStringLiteral("Fills the holes of a mask (white = hole) from the rest of the photo with\n"
                                           "PatchMatch, on a crop around each group of holes; nothing else changes."));
    line.addRequiredOption(outputOption(QStringLiteral("The completed photo: PNG for a .png name, else JPEG.")));
    line.addOption(QCommandLineOption(QStringLiteral("seed"),
                                      QStringLiteral("Seed of the random search (default: %1).").arg(defaults.seed),
                                      QStringLiteral("n")));
    line.addOption(QCommandLineOption(QStringLiteral("steps"),
                                      QStringLiteral("Completion steps, 1 to %1 (default: %2).")
                                          .arg(Limits::kMaxSteps)
                                          .arg(defaults.imageCompletionSteps),
                                      QStringLiteral("n")));
    // --passes is bounded by the same kMaxSteps as --steps.
    line.addOption(QCommandLineOption(QStringLiteral("passes"),
                                      QStringLiteral("Patch-matching passes per step, 1 to %1 (default: %2).")
                                          .arg(Limits::kMaxSteps)
                                          .arg(defaults.patchMatchingSteps),
                                      QStringLiteral("n")));
    line.addOption(QCommandLineOption(QStringLiteral("patch-radius"),
                                      QStringLiteral("Patches are 2 r + 1 pixels square; r from %1 to %2 (default: %3).")
                                          .arg(Limits::kMinPatchRadius)
                                          .arg(Limits::kMaxPatchRadius)
                                          .arg(defaults.patchRadius),
                                      QStringLiteral("r")));
    line.addOption(QCommandLineOption(QStringLiteral("progress"), QStringLiteral("Reports the progress on standard error.")));
    line.addPositional(QStringLiteral("photo"), QStringLiteral("The photo to complete."));
    line.addPositional(QStringLiteral("mask"), QStringLiteral("The holes: white (luminance 100 or more) = hole."));
    line.setFailureMeaning(QStringLiteral("refused input: a photo or mask that cannot be read, a mask of another size "
                                          "or without holes, an output that would overwrite an input"));
    if (const auto status = line.parse(arguments))
        return *status;

    PatchMatch::Parameters parameters;
    const auto steps = line.number(QStringLiteral("steps"), 1, Limits::kMaxSteps, defaults.imageCompletionSteps);
    const auto passes = line.number(QStringLiteral("passes"), 1, Limits::kMaxSteps, defaults.patchMatchingSteps);
    const auto radius = line.number(QStringLiteral("patch-radius"), Limits::kMinPatchRadius, Limits::kMaxPatchRadius,
                                    defaults.patchRadius);
    // One message covers all three, since number() does not say which failed or why.
    if (!steps || !passes || !radius)
        return line.usageError(QStringLiteral("--steps, --passes and --patch-radius take whole numbers within the "
                                              "engine's limits"));
    parameters.imageCompletionSteps = *steps;
    parameters.patchMatchingSteps = *passes;
    parameters.patchRadius = *radius;
    if (line.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        // toULongLong refuses a minus sign, a fraction or a value beyond 64 bits.
        parameters.seed = line.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok)
            return line.usageError(QStringLiteral("--seed takes a whole number"));
    }

    QString error;
    const QStringList inputs = line.positionals();
    const QString output = line.value(QStringLiteral("output"));
    // Checked before any decoding, against both the photo and the mask.
    if (!checkOutputPath(output, inputs, &error))
        return refuse(kName, error);
    QImage transparency;
    QImage image = loadPhoto(inputs[0], &error, &transparency);
    if (image.isNull())
        return refuse(kName, error);
    QImage mask = loadMask(inputs[1], &error);
    if (mask.isNull())
        return refuse(kName, error);
    if (mask.size() != image.size())
        return refuse(kName, QStringLiteral("the mask is %1 x %2 pixels but the image is %3 x %4")
                                 .arg(mask.width())
                                 .arg(mask.height())
                                 .arg(image.width())
                                 .arg(image.height()));

    PatchMatch::Callback callback;
    if (line.isSet(QStringLiteral("progress")))
        callback = [](const QImage&, std::int64_t percent) {
            QTextStream(errorOutput()) << "progress " << percent << "%\n" << Qt::flush;
        };
    QElapsedTimer timer;
    timer.start();
    // One reading of a mask for every command, the editor's too.
    const imaging::RepairMask holes = imaging::RepairMask::fromCoverage(mask);
    // The coverage image is released once read; only the RepairMask is kept.
    mask = QImage();
    // toImage() gives the binary mask handed to PatchMatch; mat() decides below which pixels are
    // copied back.
    const QImage binary = holes.toImage();
    const std::vector<QRect> crops = holeCrops(holes.mat());
    if (crops.empty())
        return refuse(kName, QStringLiteral("the mask marks nothing to fill"));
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
        // Each crop is cut from the result as completed so far, with its own slice of the binary
        // mask, so PatchMatch sees only the crop. A null result ends the run with nothing written.
        const QImage filled = PatchMatch::complete(result.copy(crop), binary.copy(crop), parameters, partCallback);
        if (filled.isNull())
            return refuse(kName, QStringLiteral("the completion failed"));
        // Only the holes change; the crop's other pixels are the photo's already.
        const QImage part = filled.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < crop.height(); ++y) {
            // The mask and result rows are offset by the crop's origin; the part's row starts at
            // its own column 0.
            const uchar* marked = holes.mat().ptr<uchar>(crop.y() + y) + crop.x();
            const auto* from = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(result.scanLine(crop.y() + y)) + crop.x();
            for (int x = 0; x < crop.width(); ++x)
                if (marked[x])
                    to[x] = from[x];
        }
    }
    // Covers reading the mask through the last crop, not decoding the photo or writing the result.
    const qint64 elapsed = timer.elapsed();

    // The input's transparency and, for a JPEG output, its subsampling and quantisation are
    // carried over to the result.
    if (!writePhoto(result, output, &error, image, transparency, inputs[0]))
        return refuse(kName, error);
    // One line on standard output, e.g. "complete: 4000x3000, 5200 ms".
    QTextStream(stdout) << "complete: " << size.width() << "x" << size.height() << ", " << elapsed << " ms\n";
    return ExitStatus::Done;
}

}  // namespace

Command completeCommand()
{
    // Binds this file's run() as the function called with the arguments after the command's name.
    return {kName, "fill the white part of a mask from the rest of the photo (PatchMatch)", run};
}

}  // namespace cli
