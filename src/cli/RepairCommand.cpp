/*
 * Implements the repair subcommand. It reads a photo and a mask of the same size, then drives a
 * RepairSession just as the editor's GO does, blocking in a local event loop until the session
 * reports a result or a failure. The session's signals fill result, stored and failure, and either
 * outcome quits the loop. The repaired photo is then written, and one summary line gives the
 * marked rectangle, the crop, the size fed to the engine and the time. Options, engine
 * installation and the output path are all checked before any image is read.
 */
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/RepairJob.h"
#include "core/editor/RepairSession.h"
#include "core/engines/RepairEngines.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>

namespace cli {
namespace {

const char* const kName = "repair";
using Type = repairengines::RepairPhotoAlgorithmType;

ExitStatus run(const QStringList& arguments)
{
    CommandLine line(kName, QStringLiteral("Repairs the white part of a mask as the editor's GO does: the same crop around\n"
                                           "the marks, engine run and paste. Standard output: one summary line."));
    line.addRequiredOption(outputOption(QStringLiteral("The repaired photo: PNG for a .png name, else JPEG.")));
    addRepairOptions(line);
    line.addPositional(QStringLiteral("photo"), QStringLiteral("The photo to repair."));
    line.addPositional(QStringLiteral("mask"),
                       QStringLiteral("What to repair, the photo's size: white (luminance 100 or more) = repair."));
    line.setFailureMeaning(QStringLiteral("refused input: a photo or mask that cannot be read, a mask of another size "
                                          "or marking nothing, a network that is not installed or does not load, an "
                                          "output that would overwrite an input"));
    if (const auto status = line.parse(arguments))
        return *status;
    QString error;
    const auto options = repairOptions(line, &error);
    if (!options)
        return line.usageError(error);
    const QStringList inputs = line.positionals();
    const QString output = line.value(QStringLiteral("output"));
    // engineInstalled is checked first, so a network that is not installed is refused before the
    // output path is examined.
    if (!engineInstalled(*options, &error) || !checkOutputPath(output, inputs, &error))
        return refuse(kName, error);
    const QString& engine = options->engineName;
    const Type type = options->type;
    const std::uint64_t maxResolution = options->maxResolution;
    const QString factorText = QString::number(options->scaleFactor);

    const auto input = readRepairInput(inputs[0], inputs[1], &error);
    if (!input)
        return refuse(kName, error);
    const QImage& photo = input->photo;
    const imaging::RepairMask& maskFile = input->mask;
    const QRect marked = input->marked;
    // The marked rectangle, converted to floating point, is the texture area handed to goWith.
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
    // The timer starts when the engine does, so elapsed runs from engine start until the loop ends
    // and leaves out the preparation before it.
    QObject::connect(&session, &RepairSession::engineStarted, &loop, [&timer] { timer.start(); });
    // kept says whether the session stored a result; false with no failure message is reported as
    // the engine giving no result.
    QObject::connect(&session, &RepairSession::resultReady, &loop, [&](const QImage& composed, bool kept) {
        result = composed;
        stored = kept;
        loop.quit();
    });
    QObject::connect(&session, &RepairSession::runFailed, &loop, [&](const QString& message) {
        failure = message;
        loop.quit();
    });
    // The handlers are connected before this call so that they catch the session's signals. A
    // false return means the mask marked nothing, and then the loop is never entered.
    if (!session.goWith(photo, maskFile, texture, type, factorText.toInt()))
        return refuse(kName, QStringLiteral("the mask marks nothing to repair"));
    // Blocks until resultReady or runFailed quits the loop.
    loop.exec();
    if (!failure.isEmpty())
        return refuse(kName, failure);
    if (!stored)
        return refuse(kName, QStringLiteral("the %1 engine gave no result").arg(engine));
    const qint64 elapsed = timer.elapsed();
    const QSize crop = session.lastCropSize();

    if (!writePhoto(result, output, &error, input->photo, input->transparency, inputs[0]))
        return refuse(kName, error);
    // workSize recomputes the size the engine was given from the type, the crop and the resolution
    // limit; it is used only in the summary.
    const QSize fed = repairengines::workSize(type, crop, maxResolution);
    QTextStream(stdout) << "repair: marks " << marked.x() << "," << marked.y() << " " << marked.width() << "x"
                        << marked.height() << ", crop " << crop.width() << "x" << crop.height() << " (factor "
                        << factorText << "), fed to " << engine << " at " << fed.width() << "x" << fed.height() << ", "
                        << elapsed << " ms\n";
    return ExitStatus::Done;
}

}  // namespace

// Registers the subcommand's name, its one-line description and its entry point.
Command repairCommand()
{
    return {kName, "repair the white part of a mask as the editor's GO does", run};
}

}  // namespace cli
