/*
 * Implements the models subcommand, which has two actions. list prints the folders searched for
 * model files, then for DeepFill and AOTGAN shows where each file was found and whether it loads
 * and answers a small probe. import checks the checkpoint's size and the converter's Python
 * packages, then runs the converter script in a child Python process that writes into a temporary
 * file in the first model folder. The temporary file is replaced into place only if it loads. Both
 * actions end with describeInstalled, so a freshly imported file is probed just as listing probes
 * it.
 */
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/engines/RepairEngines.h"
#include "core/platform/Paths.h"
#include "core/platform/SafeFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>

#include <filesystem>
#include <system_error>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace cli {
namespace {

const char* const kName = "models";

// The converter runs with the system's Python and Debian's torch and onnx; the program itself
// never needs Python.
const char* const kPython = "/usr/bin/python3";

using repairengines::RepairPhotoAlgorithmType;

// Loads the installed file of one network and runs a 128 x 128 probe through the editor's road, as
// the listing does; prints the outcome. False when it does not load or answer.
bool describeInstalled(QTextStream& out, RepairPhotoAlgorithmType type, const QString& path)
{
    // Precondition: modelDescription returns a description for type; the callers here pass only
    // DeepFill or AOTGAN.
    const LearnedRepairModel::Description& description = *repairengines::modelDescription(type);
    QImage probe(128, 128, QImage::Format_RGB32);
    probe.fill(QColor(128, 128, 128));
    // The hole is a 32 x 32 white square in the middle of a black mask, covering pixels 48 to 79
    // on both axes, so the network must fill a quarter of each side.
    QImage hole(128, 128, QImage::Format_RGB32);
    hole.fill(Qt::black);
    for (int y = 48; y < 80; ++y)
        for (int x = 48; x < 80; ++x)
            hole.setPixel(x, y, qRgb(255, 255, 255));

    QString error;
    QElapsedTimer timer;
    timer.start();
    const auto model = LearnedRepairModel::load(description, path, repairengines::modelConfiguration(type), &error);
    if (!model) {
        out << "  does not load: " << error << "\n";
        return false;
    }
    // restart returns the load time and resets the timer, so the later elapsed counts inference
    // alone.
    const qint64 loadMs = timer.restart();
    const QImage answer = repairengines::performNetworkInference(*model, probe, hole, 512, type);
    // A result of any size other than the probe's counts as no answer.
    if (answer.size() != probe.size()) {
        out << "  loads, but gives no answer to a 128 x 128 probe\n";
        return false;
    }
    out << "  loads (" << loadMs << " ms) and answers a 128 x 128 probe (" << timer.elapsed() << " ms)\n";
    return true;
}

// Exits Failed when any installed file fails its probe; a file that is not installed never makes
// the command fail.
ExitStatus list()
{
    QTextStream out(stdout);
    out << "Model folders, searched in this order:\n";
    for (const QString& folder : learned::modelSearchFolders())
        out << "  " << folder << "\n";
    bool allGood = true;
    for (const auto type : {RepairPhotoAlgorithmType::DeepFill, RepairPhotoAlgorithmType::AOTGAN}) {
        const LearnedRepairModel::Description& description = *repairengines::modelDescription(type);
        out << description.name << ".onnx: ";
        const QString path = learned::locateModelFile(QString::fromLatin1(description.name));
        if (path.isEmpty()) {
            // A missing file skips the probe and leaves allGood as it was.
            out << "not installed (the editor goes on without this engine)\n";
            continue;
        }
        out << path << "\n";
        // The path is printed before the load and the probe run, not after them.
        out.flush();
        // The probe is called before the && so that an earlier failure does not short-circuit the
        // probes of later models.
        allGood = describeInstalled(out, type, path) && allGood;
    }
    out << "PatchMatch: built in\n";
    return allGood ? ExitStatus::Done : ExitStatus::Failed;
}

// The converter: installed beside the program's data, or in the source tree of a build.
QString converterScript()
{
    QStringList candidates;
#ifdef VELLUMO_SHARE_TOOLS_DIR
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VELLUMO_SHARE_TOOLS_DIR));
#endif
#ifdef VELLUMO_SOURCE_TOOLS_DIR
    candidates << QStringLiteral(VELLUMO_SOURCE_TOOLS_DIR);
#endif
    for (const QString& folder : candidates) {
        const QFileInfo script(QDir(folder).filePath(QStringLiteral("import_checkpoint.py")));
        if (script.isFile())
            return QDir::cleanPath(script.absoluteFilePath());
    }
    return {};
}

// The Debian packages the converter needs that are not installed (empty when all are).
QStringList missingPackages()
{
    // Without an executable interpreter, all three packages are reported.
    if (!QFileInfo(QString::fromLatin1(kPython)).isExecutable())
        return {QStringLiteral("python3"), QStringLiteral("python3-torch"), QStringLiteral("python3-onnx")};
    QProcess probe;
    // The inline script prints the package name of each module that cannot be found, one per line,
    // so empty output means both are present.
    probe.start(QString::fromLatin1(kPython),
                {QStringLiteral("-c"),
                 QStringLiteral("import importlib.util\n"
                                "for module, package in (('torch', 'python3-torch'), ('onnx', 'python3-onnx')):\n"
                                "    if importlib.util.find_spec(module) is None: print(package)\n")});
    // A probe that does not finish within 60 seconds or that exits non-zero reports both module
    // packages as missing.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {QStringLiteral("python3-torch"), QStringLiteral("python3-onnx")};
    return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Returns the last non-empty line of a process's output, trimmed, or an empty string when there is
// none; it supplies the converter's failure reason and the kind it recognised.
QString lastLine(const QByteArray& text)
{
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// forced is empty unless --as was given, and run has already limited it to deepfill or aotgan.
ExitStatus import(const QString& file, const QString& forced)
{
    QString error;
    const QFileInfo checkpoint(file);
    if (!checkpoint.isFile())
        return refuse(kName, QStringLiteral("%1 is not a file").arg(checkpoint.filePath()));
    // Examined before the converter reads a byte of it (it reads the file whole).
    if (checkpoint.size() > learned::kMaxCheckpointBytes)
        return refuse(kName, QStringLiteral("%1: it has %2 MB, more than the %3 MB a checkpoint may have")
                               .arg(checkpoint.filePath())
                               .arg(checkpoint.size() / 1'000'000)
                               .arg(learned::kMaxCheckpointBytes / 1'000'000));

    // The missing names are joined with spaces into both the message and the apt-get line, for
    // example "python3-torch python3-onnx".
    if (const QStringList missing = missingPackages(); !missing.isEmpty())
        return refuse(kName, QStringLiteral("converting a checkpoint needs the Debian packages %1; install them with: "
                                          "sudo apt-get install %1")
                               .arg(missing.join(QLatin1Char(' '))));
    const QString script = converterScript();
    if (script.isEmpty())
        return refuse(kName, QStringLiteral("the converter import_checkpoint.py is not installed"));

    // Imports always go to the first folder in search order, the one list prints first.
    const QString folder = learned::modelSearchFolders().first();
    const QString documents = platform::documentsDirectory();
    // Inside the documents folder, a model folder reached through a link is refused rather than
    // written through.
    if (platform::isBelow(documents, folder) && !platform::noLinkBelow(documents, folder))
        return refuse(kName, QStringLiteral("the model folder %1 is a link, which is not followed inside the documents "
                                          "folder; replace it by a folder, or name the folder with %2")
                               .arg(folder, QLatin1String(learned::kModelDirEnvironmentVariable)));
    if (!QDir().mkpath(folder))
        return refuse(kName, QStringLiteral("cannot create the model folder %1").arg(folder));
    // Converted under a temporary name in the same folder, then renamed over the real one: no
    // half-written model ever sits where the program looks. The name carries this process's id, so
    // that the next start removes it should this import be killed.
    platform::removeAbandonedTemporaries(folder);
    // A name such as .import.onnx.4242-0000abcd.part: the process id in decimal, then a random
    // 32-bit value as eight zero-padded hex digits.
    const QString temporary = QDir(folder).filePath(QStringLiteral(".import.onnx.%1-%2.part")
                                                        .arg(QCoreApplication::applicationPid())
                                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    // discard runs on each failure path below, so a refused import leaves no temporary behind.
    const auto discard = [&] { QFile::remove(temporary); };

    QElapsedTimer timer;
    timer.start();
    QProcess converter;
    // The converter ends with this process, however that ends: a killed import leaves no
    // converter running.
    const pid_t parent = ::getpid();
    // The modifier runs in the child before exec. It asks the kernel to kill the child when the
    // parent dies, then exits at once if the parent has already died, because the death signal
    // would not fire in that case.
    converter.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
    });
    // The converter's arguments are the script, convert, the checkpoint's absolute path and the
    // temporary output; --as follows only when forced is set.
    QStringList converterArguments{script, QStringLiteral("convert"), checkpoint.absoluteFilePath(), temporary};
    if (!forced.isEmpty())
        converterArguments << QStringLiteral("--as") << forced;
    converter.start(QString::fromLatin1(kPython), converterArguments);
    // Waits with no timeout. A crash or a non-zero exit discards the temporary and reports the
    // last line of stderr, or a generic message when stderr is empty.
    if (!converter.waitForFinished(-1) || converter.exitStatus() != QProcess::NormalExit || converter.exitCode() != 0) {
        discard();
        QString reason = lastLine(converter.readAllStandardError());
        if (reason.isEmpty())
            reason = QStringLiteral("%1: the converter failed").arg(checkpoint.filePath());
        return refuse(kName, reason);
    }
    const qint64 convertMs = timer.elapsed();
    // The last line of stdout names the kind; anything other than "aotgan" is taken as DeepFill.
    const QString kind = lastLine(converter.readAllStandardOutput());
    const RepairPhotoAlgorithmType type =
        kind == QLatin1String("aotgan") ? RepairPhotoAlgorithmType::AOTGAN : RepairPhotoAlgorithmType::DeepFill;
    const LearnedRepairModel::Description& description = *repairengines::modelDescription(type);

    // Only a file that loads and answers replaces what is installed.
    if (!LearnedRepairModel::load(description, temporary, repairengines::modelConfiguration(type), &error)) {
        discard();
        return refuse(kName, QStringLiteral("%1: converted, but the result cannot be used: %2")
                               .arg(checkpoint.filePath(), error));
    }
    // The installed name is the description's name plus .onnx, the same name list prints.
    const QString target = QDir(folder).filePath(QString::fromLatin1(description.name) + QStringLiteral(".onnx"));
    // On disk before it takes the real name.
    if (const int fd = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // Renaming within one folder replaces any existing model in a single step. If the rename
    // fails, the temporary is removed and the installed file is left as it was.
    std::error_code renameError;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(target).toStdString(),
                            renameError);
    if (renameError) {
        discard();
        return refuse(kName, QStringLiteral("cannot install %1: %2")
                               .arg(target, QString::fromStdString(renameError.message())));
    }
    QTextStream out(stdout);
    out << "Recognised " << (type == RepairPhotoAlgorithmType::DeepFill ? "DeepFill v2" : "AOT-GAN")
        << ", converted in " << convertMs << " ms, installed as " << target << "\n";
    out.flush();
    // A file that installs but then fails the probe still makes the command fail.
    return describeInstalled(out, type, target) ? ExitStatus::Done : ExitStatus::Failed;
}

// With no action given, the command lists. list accepts neither a second argument nor --as, and
// import needs the checkpoint.
ExitStatus run(const QStringList& arguments)
{
    CommandLine line(kName, QStringLiteral("Lists the repair networks: the folders searched for their model files,\n"
                                           "and whether each installed file loads and answers a probe. 'models import'\n"
                                           "converts a published checkpoint (DeepFill v2 or AOT-GAN) and installs it,\n"
                                           "replacing the installed file only when the new one loads."));
    line.addOption(QCommandLineOption(QStringLiteral("as"),
                                      QStringLiteral("With import: the checkpoint's network, deepfill or aotgan "
                                                     "(default: recognised from the file)."),
                                      QStringLiteral("network")));
    line.addPositional(QStringLiteral("action"),
                       QStringLiteral("list (the default), or import followed by the checkpoint file."),
                       QStringLiteral("[list | import checkpoint]"));
    // Allows zero to two positionals (none, list, or import FILE); the checks below decide which
    // of these combinations are valid.
    line.setPositionalCount(0, 2);
    line.setFailureMeaning(QStringLiteral("an installed network that does not load or answer, or refused input: a "
                                          "checkpoint that is not a file or cannot be converted, a converter that "
                                          "cannot run"));
    if (const auto status = line.parse(arguments))
        return *status;
    const QStringList given = line.positionals();
    const QString action = given.value(0, QStringLiteral("list"));
    if (action == QLatin1String("list")) {
        if (given.size() > 1)
            return line.usageError(QStringLiteral("unexpected argument '%1'").arg(given[1]));
        if (line.isSet(QStringLiteral("as")))
            return line.usageError(QStringLiteral("--as goes with import"));
        return list();
    }
    if (action != QLatin1String("import"))
        return line.usageError(QStringLiteral("unknown action '%1': list or import").arg(action));
    if (given.size() < 2)
        return line.usageError(QStringLiteral("missing the argument 'checkpoint'"));
    const QString forced = line.value(QStringLiteral("as"));
    // isSet tells a given --as from an absent one, so --as with an empty value is refused as well.
    if (line.isSet(QStringLiteral("as")) && forced != QLatin1String("deepfill") && forced != QLatin1String("aotgan"))
        return line.usageError(QStringLiteral("--as takes deepfill or aotgan, not \"%1\"").arg(forced));
    return import(given[1], forced);
}

}  // namespace

// Registers the subcommand's name, its one-line description and its entry point.
Command modelsCommand()
{
    return {kName, "list the repair networks, or import a published checkpoint (models import FILE)", run};
}

}  // namespace cli
