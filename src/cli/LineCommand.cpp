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

int run(const QStringList& arguments)
{
    QString error;
    const auto args = Arguments::parse(arguments, {"--stroke", "--type", "--width", "-o"}, {"--segments-json"}, &error);
    if (!args)
        return fail(kName, error);
    if (args->positionals.size() != 1 || !args->has("--stroke") || !args->has("-o"))
        return fail(kName, "usage: line PHOTO --stroke \"x1,y1 x2,y2 ...\" [--type straight|curve] [--width 1|4|8] "
                           "-o OUT [--segments-json]");
    if (!checkOutputPath(args->value("-o"), {args->positionals.first()}, &error))
        return fail(kName, error);
    QImage transparency;
    const QImage photo = loadPhoto(args->positionals.first(), &error, &transparency);
    if (photo.isNull())
        return fail(kName, error);
    const auto parsed = parseStroke(args->value("--stroke"));
    if (!parsed || parsed->size() < 2)
        return fail(kName, "the stroke must be at least two points \"x,y\" separated by spaces, finite numbers in "
                           "image pixels");
    // A guide can only follow a line inside the photo; far-off points would overflow the drawing.
    const std::vector<QPointF> points = clampStroke(*parsed, QRectF(photo.rect()), 0.0);
    const QString type = args->has("--type") ? args->value("--type") : QStringLiteral("straight");
    if (type != "straight" && type != "curve")
        return fail(kName, "--type is straight or curve");
    const QString width = args->has("--width") ? args->value("--width") : QStringLiteral("4");
    if (width != "1" && width != "4" && width != "8")
        return fail(kName, "--width is 1, 4 or 8");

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
        return fail(kName, "the stroke lies outside the photo");

    if (!writePhoto(result, args->value("-o"), &error, photo, transparency))
        return fail(kName, error);

    QTextStream stdOut(stdout);
    if (args->has("--segments-json")) {
        QJsonArray segments;
        for (const TouchDrawViewMaskObject& entry : canvas.touchDrawViewMaskObjects)
            if (entry.maskType == TouchDrawViewMaskObject::MaskType::Segment)
                segments.append(QJsonArray{entry.line.begin.x(), entry.line.begin.y(), entry.line.end.x(), entry.line.end.y()});
        const linedetect::TracedLine& found = canvas.lastLineSearch;
        const QJsonObject json{{"segments", segments},
                               {"detectedSegments", found.detectedPieces},
                               {"guideLength", found.guideLength},
                               {"detectedLength", found.detectedLength},
                               {"tracedLength", found.tracedLength},
                               {"maskWidth", maskWidth},
                               {"repaired", QJsonArray{repaired.x(), repaired.y(), repaired.width(), repaired.height()}}};
        stdOut << QJsonDocument(json).toJson(QJsonDocument::Compact) << "\n";
    } else {
        const linedetect::TracedLine& found = canvas.lastLineSearch;
        const auto share = [&found](double length) {
            return found.guideLength > 0 ? qRound(100.0 * length / found.guideLength) : 0;
        };
        stdOut << "line: " << canvas.touchDrawViewMaskObjects.size() - 1 << " segments (" << found.detectedPieces
               << " detected), along " << share(found.tracedLength) << " % of the guide (detection alone "
               << share(found.detectedLength) << " %), mask " << maskWidth << " px wide, repaired " << repaired.x()
               << "," << repaired.y() << " " << repaired.width() << "x" << repaired.height() << ", detection "
               << detectMs << " ms, total " << totalMs << " ms\n";
    }
    return 0;
}

}  // namespace

Command lineCommand()
{
    return {kName, "find the wire or line along a guide stroke and repair it", run};
}

}  // namespace cli
