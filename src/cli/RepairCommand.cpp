#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/RepairJob.h"
#include "core/editor/RepairSession.h"
#include "core/engines/RepairEngines.h"
#include "core/engines/learned/ModelInputTensors.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>

namespace cli {
namespace {

const char* const kName = "repair";
using Type = repairengines::RepairPhotoAlgorithmType;

int run(const QStringList& arguments)
{
    QString error;
    const auto args = Arguments::parse(arguments, QStringList{"-o"} + repairValueOptions(), {}, &error);
    if (!args)
        return fail(kName, error);
    if (args->positionals.size() != 2 || !args->has("-o"))
        return fail(kName, "usage: repair PHOTO MASK -o OUT " + repairOptionsUsage() + "   (mask white = repair)");
    if (!checkOutputPath(args->value("-o"), args->positionals, &error))
        return fail(kName, error);
    const auto options = repairOptions(*args, &error);
    if (!options)
        return fail(kName, error);
    const QString& engine = options->engineName;
    const Type type = options->type;
    const std::uint64_t maxResolution = options->maxResolution;
    const auto* description = repairengines::modelDescription(type);
    const QString factorText = QString::number(options->scaleFactor);

    const auto input = readRepairInput(args->positionals[0], args->positionals[1], &error);
    if (!input)
        return fail(kName, error);
    const QImage& photo = input->photo;
    const QImage& maskFile = input->mask;
    const QRect marked = input->marked;
    const QRectF texture(marked);

    // The editor's session, waited for here: the same crop, engine run and paste as GO.
    RepairSession session;
    session.setMaxResolution(maxResolution);
    // The engine was named: a model that does not load fails the command rather than another engine answering.
    session.setGoesOnAfterFailedLoad(false);
    QEventLoop loop;
    QElapsedTimer timer;
    QImage result;
    bool stored = false;
    QString failure;
    QObject::connect(&session, &RepairSession::engineStarted, &loop, [&timer] { timer.start(); });
    QObject::connect(&session, &RepairSession::resultReady, &loop, [&](const QImage& composed, bool kept) {
        result = composed;
        stored = kept;
        loop.quit();
    });
    QObject::connect(&session, &RepairSession::runFailed, &loop, [&](const QString& message) {
        failure = message;
        loop.quit();
    });
    if (!session.goWith(photo, maskFile, texture, type, factorText.toInt()))
        return fail(kName, "the mask marks nothing to repair");
    loop.exec();
    if (!failure.isEmpty())
        return fail(kName, failure);
    if (!stored)
        return fail(kName, QStringLiteral("the %1 engine gave no result").arg(engine));
    const qint64 elapsed = timer.elapsed();
    const QSize crop = session.lastCropSize();

    if (!writePhoto(result, args->value("-o"), &error, input->photo, input->transparency))
        return fail(kName, error);
    QSize fed = patchmatchrepair::engineSize(crop, patchmatchrepair::Road::EngineRun);
    if (description) {
        const QSizeF wanted = repairengines::getNewImageSize(QSizeF(crop), maxResolution, type);
        fed = QSize(int(tensors::getAlignmentOnfourBytes(std::uint64_t(wanted.width()))),
                    int(tensors::getAlignmentOnfourBytes(std::uint64_t(wanted.height()))));
    }
    QTextStream(stdout) << "repair: marks " << marked.x() << "," << marked.y() << " " << marked.width() << "x"
                        << marked.height() << ", crop " << crop.width() << "x" << crop.height() << " (factor "
                        << factorText << "), fed to " << engine << " at " << fed.width() << "x" << fed.height() << ", "
                        << elapsed << " ms\n";
    return 0;
}

}  // namespace

Command repairCommand()
{
    return {kName, "repair the white part of a mask as the editor's GO does", run};
}

}  // namespace cli
