#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/editor/RepairComposition.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/painting/TouchDrawCanvas.h"
#include "core/platform/ImageFiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace cli {
namespace {

const char* const kName = "line";

ExitStatus run(const QStringList& arguments)
{
    CommandLine line(kName, QStringLiteral("Finds the wire or line along a rough guide stroke, as the editor's line tools\n"
                                           "do, and repairs it. Standard output: one summary line."));
    line.addRequiredOption(QCommandLineOption(QStringLiteral("stroke"),
                                              QStringLiteral("The guide: at least two points \"x,y\" separated by "
                                                             "spaces, in image pixels."),
                                              QStringLiteral("points")));
    line.addRequiredOption(outputOption(QStringLiteral("The repaired photo: PNG for a .png name, else JPEG.")));
    line.addOption(QCommandLineOption(QStringLiteral("type"),
                                      QStringLiteral("straight or curve: the straight or the curved line tool "
                                                     "(default: straight)."),
                                      QStringLiteral("tool")));
    line.addOption(QCommandLineOption(QStringLiteral("width"),
                                      QStringLiteral("The tool's line width, 1, 4 or 8 (default: 4)."),
                                      QStringLiteral("width")));
    line.addOption(jsonOption(QStringLiteral("Writes what was found to this file: the segments, their lengths, the "
                                             "mask's width and the repaired rectangle.")));
    line.addPositional(QStringLiteral("photo"), QStringLiteral("The photo with the line."));
    line.setFailureMeaning(QStringLiteral("refused input: a photo that cannot be read, a stroke outside the photo, an "
                                          "output that would overwrite an input"));
    if (const auto status = line.parse(arguments))
        return *status;

    const auto parsed = parseStroke(line.value(QStringLiteral("stroke")));
    if (!parsed || parsed->size() < 2)
        return line.usageError(QStringLiteral("the stroke must be at least two points \"x,y\" separated by spaces, "
                                              "finite numbers in image pixels"));
    const QString type = line.valueOr(QStringLiteral("type"), QStringLiteral("straight"));
    if (type != "straight" && type != "curve")
        return line.usageError(QStringLiteral("--type is straight or curve"));
    const QString width = line.valueOr(QStringLiteral("width"), QStringLiteral("4"));
    if (width != "1" && width != "4" && width != "8")
        return line.usageError(QStringLiteral("--width is 1, 4 or 8"));

    QString error;
    const QString input = line.positionals().constFirst();
    const QString output = line.value(QStringLiteral("output"));
    const QString json = line.value(QStringLiteral("json"));
    if (!checkOutputPath(output, {input}, &error) || (!json.isEmpty() && !checkOutputPath(json, {input}, &error)))
        return refuse(kName, error);
    QImage transparency;
    const QImage photo = loadPhoto(input, &error, &transparency);
    if (photo.isNull())
        return refuse(kName, error);
    // A guide can only follow a line inside the photo; far-off points would overflow the drawing.
    const std::vector<QPointF> points = clampStroke(*parsed, QRectF(photo.rect()), 0.0);

    // The canvas at the photo's own size: canvas units are image pixels.
    const QSizeF frame(photo.size());
    TouchDrawCanvas canvas;
    canvas.appendBaseEntry();
    canvas.setTool(type == "curve" ? Tool::CurveLine : Tool::StraightLine);
    canvas.removeLineWidth = width.toFloat();
    canvas.touchBegan(points.front(), frame);
    for (size_t i = 1; i < points.size(); ++i)
        canvas.touchMoved(points[i], frame);
    canvas.touchEnded();

    QElapsedTimer timer;
    timer.start();
    QImage result = photo;
    QRectF repaired;
    qint64 detectMs = 0;
    canvas.findLineOnSourceImage(photo, frame, [&](const QImage& crop, const QImage& mask, QRectF rect) {
        detectMs = timer.elapsed();
        const QImage filled = patchmatchrepair::performQuickRepair(crop, mask, nullptr);
        result = composeRepairedPatch(photo, filled, mask, QPointF(0, 0), rect, nullptr,
                                      repaircomposition::Sharpening::None);
        repaired = rect;
    });
    const qint64 totalMs = timer.elapsed();
    const float maskWidth = canvas.lastLineSearch.maskWidth(canvas.removeLineWidth * 3.0f);
    if (repaired.isNull())
        return refuse(kName, QStringLiteral("the stroke lies outside the photo"));

    if (!writePhoto(result, output, &error, photo, transparency, input))
        return refuse(kName, error);

    const linedetect::TracedLine& found = canvas.lastLineSearch;
    if (!json.isEmpty()) {
        QJsonArray segments;
        for (const TouchDrawViewMaskObject& entry : canvas.touchDrawViewMaskObjects)
            if (entry.maskType == TouchDrawViewMaskObject::MaskType::Segment)
                segments.append(QJsonArray{entry.line.begin.x(), entry.line.begin.y(), entry.line.end.x(), entry.line.end.y()});
        const QJsonObject report{{"segments", segments},
                                 {"detectedSegments", found.detectedPieces},
                                 {"guideLength", found.guideLength},
                                 {"detectedLength", found.detectedLength},
                                 {"tracedLength", found.tracedLength},
                                 {"maskWidth", maskWidth},
                                 {"repaired", QJsonArray{repaired.x(), repaired.y(), repaired.width(), repaired.height()}}};
        if (!platform::writeAtomically(json, QJsonDocument(report).toJson()))
            return refuse(kName, QStringLiteral("cannot write '%1'").arg(json));
    }
    const auto share = [&found](double length) {
        return found.guideLength > 0 ? qRound(100.0 * length / found.guideLength) : 0;
    };
    QTextStream(stdout) << "line: " << canvas.touchDrawViewMaskObjects.size() - 1 << " segments ("
                        << found.detectedPieces << " detected), along " << share(found.tracedLength) << " % of the guide (detection alone "
                        << share(found.detectedLength) << " %), mask " << maskWidth << " px wide, repaired "
                        << repaired.x() << "," << repaired.y() << " " << repaired.width() << "x" << repaired.height()
                        << ", detection " << detectMs << " ms, total " << totalMs << " ms\n";
    return ExitStatus::Done;
}

}  // namespace

Command lineCommand()
{
    return {kName, "find the wire or line along a guide stroke and repair it", run};
}

}  // namespace cli
