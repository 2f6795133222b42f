#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "engines/RepairEngines.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace cli {
namespace {

const char* const kName = "models";

int run(const QStringList& arguments)
{
    if (!arguments.isEmpty())
        return fail(kName, "usage: models   (lists the repair networks and whether each loads and runs)");
    QTextStream out(stdout);
    out << "Model folders, searched in this order:\n";
    for (const QString& folder : learned::modelSearchFolders())
        out << "  " << folder << "\n";
    // A probe: a plain grey square with a hole in the middle, at the smallest usual size.
    QImage probe(128, 128, QImage::Format_RGB32);
    probe.fill(QColor(128, 128, 128));
    QImage hole(128, 128, QImage::Format_RGB32);
    hole.fill(Qt::black);
    for (int y = 48; y < 80; ++y)
        for (int x = 48; x < 80; ++x)
            hole.setPixel(x, y, qRgb(255, 255, 255));

    bool allGood = true;
    for (const auto type : {repairengines::RepairPhotoAlgorithmType::DeepFill, repairengines::RepairPhotoAlgorithmType::AOTGAN}) {
        const LearnedRepairModel::Description& description = *repairengines::modelDescription(type);
        out << description.name << ".onnx: ";
        const QString path = learned::locateModelFile(QString::fromLatin1(description.name));
        if (path.isEmpty()) {
            out << "not installed (the editor goes on without this engine)\n";
            continue;
        }
        out << path << "\n";
        QString error;
        QElapsedTimer timer;
        timer.start();
        const auto model = LearnedRepairModel::load(description, path, repairengines::modelConfiguration(type), &error);
        if (!model) {
            out << "  does not load: " << error << "\n";
            allGood = false;
            continue;
        }
        const qint64 loadMs = timer.restart();
        const QImage answer = repairengines::performNetworkInference(*model, probe, hole, 512, type);
        if (answer.size() != probe.size()) {
            out << "  loads, but gives no answer to a 128 x 128 probe\n";
            allGood = false;
            continue;
        }
        out << "  loads (" << loadMs << " ms) and answers a 128 x 128 probe (" << timer.elapsed() << " ms)\n";
    }
    out << "PatchMatch: built in\n";
    return allGood ? 0 : 1;
}

}  // namespace

Command modelsCommand()
{
    return {kName, "list the repair networks: where they are looked for, whether each loads and runs", run};
}

}  // namespace cli
