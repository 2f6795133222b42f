#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/engines/RepairEngines.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <filesystem>
#include <system_error>

namespace cli {
namespace {

const char* const kName = "models";
const char* const kUsage =
    "usage: models                                      (lists the repair networks and whether each loads and runs)\n"
    "       models import FILE [--as deepfill|aotgan]   (converts a published checkpoint and installs it)";

// The converter runs with the system's Python and Debian's torch and onnx; the program itself
// never needs Python.
const char* const kPython = "/usr/bin/python3";

using repairengines::RepairPhotoAlgorithmType;

// Loads the installed file of one network and runs a 128 x 128 probe through the editor's road, as
// the listing does; prints the outcome. False when it does not load or answer.
bool describeInstalled(QTextStream& out, RepairPhotoAlgorithmType type, const QString& path)
{
    const LearnedRepairModel::Description& description = *repairengines::modelDescription(type);
    QImage probe(128, 128, QImage::Format_RGB32);
    probe.fill(QColor(128, 128, 128));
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
    const qint64 loadMs = timer.restart();
    const QImage answer = repairengines::performNetworkInference(*model, probe, hole, 512, type);
    if (answer.size() != probe.size()) {
        out << "  loads, but gives no answer to a 128 x 128 probe\n";
        return false;
    }
    out << "  loads (" << loadMs << " ms) and answers a 128 x 128 probe (" << timer.elapsed() << " ms)\n";
    return true;
}

int list()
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
            out << "not installed (the editor goes on without this engine)\n";
            continue;
        }
        out << path << "\n";
        out.flush();
        allGood = describeInstalled(out, type, path) && allGood;
    }
    out << "PatchMatch: built in\n";
    return allGood ? 0 : 1;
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
    if (!QFileInfo(QString::fromLatin1(kPython)).isExecutable())
        return {QStringLiteral("python3"), QStringLiteral("python3-torch"), QStringLiteral("python3-onnx")};
    QProcess probe;
    probe.start(QString::fromLatin1(kPython),
                {QStringLiteral("-c"),
                 QStringLiteral("import importlib.util\n"
                                "for module, package in (('torch', 'python3-torch'), ('onnx', 'python3-onnx')):\n"
                                "    if importlib.util.find_spec(module) is None: print(package)\n")});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {QStringLiteral("python3-torch"), QStringLiteral("python3-onnx")};
    return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString lastLine(const QByteArray& text)
{
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

int import(const QStringList& arguments)
{
    QString error;
    const auto parsed = Arguments::parse(arguments, {QStringLiteral("--as")}, {}, &error);
    if (!parsed)
        return fail(kName, error);
    if (parsed->positionals.size() != 1)
        return fail(kName, QString::fromLatin1(kUsage));
    const QString forced = parsed->value(QStringLiteral("--as"));
    if (parsed->has(QStringLiteral("--as")) && forced != QLatin1String("deepfill") && forced != QLatin1String("aotgan"))
        return fail(kName, QStringLiteral("--as takes deepfill or aotgan, not \"%1\"").arg(forced));
    const QFileInfo checkpoint(parsed->positionals.first());
    if (!checkpoint.isFile())
        return fail(kName, QStringLiteral("%1 is not a file").arg(checkpoint.filePath()));

    if (const QStringList missing = missingPackages(); !missing.isEmpty())
        return fail(kName, QStringLiteral("converting a checkpoint needs the Debian packages %1; install them with: "
                                          "sudo apt-get install %1")
                               .arg(missing.join(QLatin1Char(' '))));
    const QString script = converterScript();
    if (script.isEmpty())
        return fail(kName, QStringLiteral("the converter import_checkpoint.py is not installed"));

    const QString folder = learned::modelSearchFolders().first();
    if (!QDir().mkpath(folder))
        return fail(kName, QStringLiteral("cannot create the model folder %1").arg(folder));
    // Converted under a temporary name in the same folder, then renamed over the real one: no
    // half-written model ever sits where the program looks.
    const QString temporary = QDir(folder).filePath(
        QStringLiteral(".import-%1.onnx.part").arg(QCoreApplication::applicationPid()));
    const auto discard = [&] { QFile::remove(temporary); };

    QElapsedTimer timer;
    timer.start();
    QProcess converter;
    QStringList converterArguments{script, QStringLiteral("convert"), checkpoint.absoluteFilePath(), temporary};
    if (!forced.isEmpty())
        converterArguments << QStringLiteral("--as") << forced;
    converter.start(QString::fromLatin1(kPython), converterArguments);
    if (!converter.waitForFinished(-1) || converter.exitStatus() != QProcess::NormalExit || converter.exitCode() != 0) {
        discard();
        QString reason = lastLine(converter.readAllStandardError());
        if (reason.isEmpty())
            reason = QStringLiteral("%1: the converter failed").arg(checkpoint.filePath());
        return fail(kName, reason);
    }
    const qint64 convertMs = timer.elapsed();
    const QString kind = lastLine(converter.readAllStandardOutput());
    const RepairPhotoAlgorithmType type =
        kind == QLatin1String("aotgan") ? RepairPhotoAlgorithmType::AOTGAN : RepairPhotoAlgorithmType::DeepFill;
    const LearnedRepairModel::Description& description = *repairengines::modelDescription(type);

    // Only a file that loads and answers replaces what is installed.
    if (!LearnedRepairModel::load(description, temporary, repairengines::modelConfiguration(type), &error)) {
        discard();
        return fail(kName, QStringLiteral("%1: converted, but the result cannot be used: %2")
                               .arg(checkpoint.filePath(), error));
    }
    const QString target = QDir(folder).filePath(QString::fromLatin1(description.name) + QStringLiteral(".onnx"));
    std::error_code renameError;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(target).toStdString(),
                            renameError);
    if (renameError) {
        discard();
        return fail(kName, QStringLiteral("cannot install %1: %2")
                               .arg(target, QString::fromStdString(renameError.message())));
    }
    QTextStream out(stdout);
    out << "Recognised " << (type == RepairPhotoAlgorithmType::DeepFill ? "DeepFill v2" : "AOT-GAN")
        << ", converted in " << convertMs << " ms, installed as " << target << "\n";
    out.flush();
    return describeInstalled(out, type, target) ? 0 : 1;
}

int run(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return list();
    if (arguments.first() == QLatin1String("import"))
        return import(arguments.mid(1));
    return fail(kName, QString::fromLatin1(kUsage));
}

}  // namespace

Command modelsCommand()
{
    return {kName, "list the repair networks, or import a published checkpoint (models import FILE)", run};
}

}  // namespace cli
