#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "engines/patchmatch/PatchMatch.h"
#include "platform/ImageFiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace cli {
namespace {

const char* const kName = "complete";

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

    const QImage image = loadPhoto(args->positionals[0], &error);
    if (image.isNull())
        return fail(kName, error);
    const QImage mask = loadMask(args->positionals[1], &error);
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
    const QImage result = PatchMatch::complete(image, mask, parameters, callback);
    const qint64 elapsed = timer.elapsed();
    if (result.isNull())
        return fail(kName, "the completion failed");

    const QString path = args->positionals[2];
    const bool png = QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0;
    const QByteArray data = png ? platform::pngData(result) : platform::jpegData(result, 0.95);
    if (!platform::writeAtomically(path, data))
        return fail(kName, QStringLiteral("cannot write '%1'").arg(path));
    out << "complete: " << image.width() << "x" << image.height() << ", " << elapsed << " ms\n";
    return 0;
}

}  // namespace

Command completeCommand()
{
    return {kName, "fill the white part of a mask from the rest of the image (PatchMatch)", run};
}

}  // namespace cli
