#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "editor/EditorGeometry.h"
#include "editor/RepairSession.h"
#include "engines/RepairEngines.h"
#include "engines/learned/ModelInputTensors.h"
#include "engines/patchmatch/PatchMatchRepair.h"
#include "linedetect/OpenCV2HoughLineDetectUtility.h"
#include "platform/ImageFiles.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>

#include <opencv2/imgproc.hpp>

namespace cli {
namespace {

const char* const kName = "repair";

int run(const QStringList& arguments)
{
    QString error;
    const auto args = Arguments::parse(arguments, {"-o", "--engine", "--factor", "--max-resolution"}, {}, &error);
    if (!args)
        return fail(kName, error);
    if (args->positionals.size() != 2 || !args->has("-o"))
        return fail(kName, "usage: repair PHOTO MASK -o OUT [--engine deepfill|aotgan|patchmatch] [--factor 2|1|0] "
                           "[--max-resolution 512|768|1024]   (mask white = repair)");
    const QString engine = args->has("--engine") ? args->value("--engine") : QStringLiteral("patchmatch");
    if (engine != "patchmatch" && engine != "deepfill" && engine != "aotgan")
        return fail(kName, "--engine is deepfill, aotgan or patchmatch");
    using Type = repairengines::RepairPhotoAlgorithmType;
    const Type type = engine == "deepfill" ? Type::DeepFill : engine == "aotgan" ? Type::AOTGAN : Type::PatchMatch;
    const QString resolutionText = args->has("--max-resolution") ? args->value("--max-resolution") : QStringLiteral("512");
    if (resolutionText != "512" && resolutionText != "768" && resolutionText != "1024")
        return fail(kName, "--max-resolution is 512, 768 or 1024");
    const std::uint64_t maxResolution = resolutionText.toULongLong();
    const auto* description = repairengines::modelDescription(type);
    if (description && learned::locateModelFile(QString::fromLatin1(description->name)).isEmpty())
        return fail(kName, QStringLiteral("the %1 model is not installed (put %2.onnx into one of: %3); "
                                          "or use --engine patchmatch")
                               .arg(engine, description->name, learned::modelSearchFolders().join(", ")));
    const QString factorText = args->has("--factor") ? args->value("--factor") : QStringLiteral("2");
    if (factorText != "2" && factorText != "1" && factorText != "0")
        return fail(kName, "--factor is 2, 1 or 0");

    const QImage photo = loadPhoto(args->positionals[0], &error);
    if (photo.isNull())
        return fail(kName, error);
    const QImage maskFile = loadPhoto(args->positionals[1], &error);
    if (maskFile.isNull())
        return fail(kName, error);
    if (maskFile.size() != photo.size())
        return fail(kName, "the mask must have the photo's size");

    // The texture rectangle: the bounding box of the marked pixels.
    const QImage binary = OpenCV2HoughLineDetectUtility::getThreshedMaskImage(maskFile);
    cv::Mat grey(binary.height(), binary.width(), CV_8UC1, const_cast<uchar*>(binary.constBits()),
                 size_t(binary.bytesPerLine()));
    const cv::Rect marked = cv::boundingRect(grey);
    if (marked.area() == 0)
        return fail(kName, "the mask marks nothing to repair");
    const QRectF texture(marked.x, marked.y, marked.width, marked.height);

    // The editor's session, waited for here: the same crop, engine run and paste as GO.
    RepairSession session;
    session.setMaxResolution(maxResolution);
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

    const QString out = args->value("-o");
    const bool png = QFileInfo(out).suffix().compare("png", Qt::CaseInsensitive) == 0;
    if (!platform::writeAtomically(out, png ? platform::pngData(result) : platform::jpegData(result, 0.95)))
        return fail(kName, QStringLiteral("cannot write '%1'").arg(out));
    QSize fed = patchmatchrepair::engineSize(crop, patchmatchrepair::Road::EngineRun);
    if (description) {
        const QSizeF wanted = getNewImageSize(QSizeF(crop), maxResolution, repairengines::storedValue(type));
        fed = QSize(int(tensors::getAlignmentOnfourBytes(std::uint64_t(wanted.width()))),
                    int(tensors::getAlignmentOnfourBytes(std::uint64_t(wanted.height()))));
    }
    QTextStream(stdout) << "repair: marks " << marked.x << "," << marked.y << " " << marked.width << "x"
                        << marked.height << ", crop " << crop.width() << "x" << crop.height() << " (factor "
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
