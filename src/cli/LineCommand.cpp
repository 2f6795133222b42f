/*
 * Implements the line subcommand. It reads a guide stroke, a tool type and a width from the
 * command line, loads the photo, and asks linedetect::findLineAlongGuide for a crop and a mask
 * around the line the stroke follows. The quick PatchMatch repair fills that crop, and
 * composeRepairedPatch pastes it back into the photo, which is then written to the output. An
 * optional JSON report records the segments, widths, lengths and repaired rectangle. All option
 * values and both output paths are checked before the photo is read, so usage errors and refused
 * paths return without any image work.
 */
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/editor/RepairComposition.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/linedetect/LineRemoval.h"
#include "core/platform/ImageFiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace cli {
namespace {

// The command name: the parser's title and the prefix of every refusal this file returns.
const char* const kName = "line";

// Returns the parser's own status when parsing stops early, a usage error for malformed option
// values, and a refusal for input that cannot be used. It returns Done only after the photo, and
// the report if one was asked for, have been written.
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
                                      QStringLiteral("The tool's line width: auto (the wire's own width, up to 32 "
                                                     "pixels), or 1, 4 or 8 (a mask of at most 3, 12 or 24 pixels); "
                                                     "default: auto."),
                                      QStringLiteral("width")));
    line.addOption(jsonOption(QStringLiteral("Writes what was found to this file: the segments, their lengths, the "
                                             "mask's width and the repaired rectangle.")));
    line.addPositional(QStringLiteral("photo"), QStringLiteral("The photo with the line."));
    line.setFailureMeaning(QStringLiteral("refused input: a photo that cannot be read, a stroke outside the photo, an "
                                          "output that would overwrite an input"));
    // parse yields a status only when the command must stop here; an empty optional means carry
    // on.
    if (const auto status = line.parse(arguments))
        return *status;

    // Text that does not parse gives no value, and a single point is refused along with it; "10,20
    // 300,40" passes with two points.
    const auto parsed = parseStroke(line.value(QStringLiteral("stroke")));
    if (!parsed || parsed->size() < 2)
        return line.usageError(QStringLiteral("the stroke must be at least two points \"x,y\" separated by spaces, "
                                              "finite numbers in image pixels"));
    const QString type = line.valueOr(QStringLiteral("type"), QStringLiteral("straight"));
    if (type != "straight" && type != "curve")
        return line.usageError(QStringLiteral("--type is straight or curve"));
    const QString width = line.valueOr(QStringLiteral("width"), QStringLiteral("auto"));
    // Only these four spellings get through, so toFloat below only ever sees 1, 4 or 8.
    if (width != "auto" && width != "1" && width != "4" && width != "8")
        return line.usageError(QStringLiteral("--width is auto, 1, 4 or 8"));
    // auto maps to the library's automatic-width constant; the numeric choices pass through as
    // floats, so "4" becomes 4.0f.
    const float lineWidth = width == "auto" ? linedetect::kAutomaticLineWidth : width.toFloat();

    QString error;
    const QString input = line.positionals().constFirst();
    const QString output = line.value(QStringLiteral("output"));
    const QString json = line.value(QStringLiteral("json"));
    // Both the photo output and the optional report are checked against the input before anything
    // is read. The report's check is skipped when --json is absent, and the first failing check
    // leaves its message in error.
    if (!checkOutputPath(output, {input}, &error) || (!json.isEmpty() && !checkOutputPath(json, {input}, &error)))
        return refuse(kName, error);
    QImage transparency;
    // loadPhoto fills transparency, and it is handed unchanged to writePhoto at the end.
    const QImage photo = loadPhoto(input, &error, &transparency);
    if (photo.isNull())
        return refuse(kName, error);
    // A guide can only follow a line inside the photo; far-off points would overflow the drawing.
    const std::vector<QPointF> points = clampStroke(*parsed, QRectF(photo.rect()), 0.0);

    // The window's road: the canvas hands the same stroke, in photo pixels, to the same function.
    QElapsedTimer timer;
    timer.start();
    // The result carries the crop to repair, the mask within it, the repair rectangle, the
    // segments, their widths and the traced-line measurements. A null mask means the stroke gave
    // nothing to repair.
    const linedetect::LineRemoval removal = linedetect::findLineAlongGuide(
        photo, points, type == "curve" ? linedetect::LineTool::Curve : linedetect::LineTool::Straight, lineWidth);
    // detectMs covers the search alone; totalMs below also includes the repair and the
    // composition.
    const qint64 detectMs = timer.elapsed();
    if (removal.mask.isNull())
        return refuse(kName, QStringLiteral("the stroke lies outside the photo"));
    const QImage filled = patchmatchrepair::performQuickRepair(removal.crop, removal.mask, nullptr);
    const QRectF repaired(removal.repairRect);
    // The filled crop is pasted into the whole photo at the repaired rectangle, without
    // sharpening.
    const QImage result = composeRepairedPatch(photo, filled, removal.mask, QPointF(0, 0), repaired, nullptr,
                                               repaircomposition::Sharpening::None);
    const qint64 totalMs = timer.elapsed();
    // When a wire was found, its traced width is measured and capped by the ceiling for the chosen
    // width; the option's help gives 12 pixels for width 4. Otherwise the width reported is the
    // unmeasured one for that tool width.
    const float maskWidth = removal.found ? removal.search.maskWidth(linedetect::maskCeiling(lineWidth))
                                          : linedetect::unmeasuredWidth(lineWidth);

    if (!writePhoto(result, output, &error, photo, transparency, input))
        return refuse(kName, error);

    const linedetect::TracedLine& found = removal.search;
    if (!json.isEmpty()) {
        QJsonArray segments;
        // Each segment becomes [beginX, beginY, endX, endY].
        for (const Line& l : removal.lines)
            segments.append(QJsonArray{l.begin.x(), l.begin.y(), l.end.x(), l.end.y()});
        QJsonArray widths;
        for (float w : removal.widths)
            widths.append(double(w));
        // detectedSegments counts the pieces detection found, while segments lists the lines
        // actually used. The three lengths show how much of the guide detection alone and tracing
        // each covered.
        const QJsonObject report{{"segments", segments},
                                 {"widths", widths},
                                 {"found", removal.found},
                                 {"detectedSegments", found.detectedPieces},
                                 {"guideLength", found.guideLength},
                                 {"detectedLength", found.detectedLength},
                                 {"tracedLength", found.tracedLength},
                                 {"maskWidth", maskWidth},
                                 {"repaired", QJsonArray{repaired.x(), repaired.y(), repaired.width(), repaired.height()}}};
        // By this point the repaired photo is already on disk, so a failed report write refuses
        // the command but leaves the photo in place.
        if (!platform::writeAtomically(json, QJsonDocument(report).toJson()))
            return refuse(kName, QStringLiteral("cannot write '%1'").arg(json));
    }
    // Rounded percentage of the guide's length: a traced length of 150 on a guide of 200 gives 75.
    // A guide of length zero gives 0 instead of dividing by zero.
    const auto share = [&found](double length) {
        return found.guideLength > 0 ? qRound(100.0 * length / found.guideLength) : 0;
    };
    QTextStream(stdout) << "line: " << removal.lines.size() << " segments ("
                        << found.detectedPieces << " detected), along " << share(found.tracedLength) << " % of the guide (detection alone "
                        << share(found.detectedLength) << " %)" << (removal.found ? "" : ", no wire found: repaired as drawn")
                        << ", mask " << maskWidth << " px wide, repaired "
                        << repaired.x() << "," << repaired.y() << " " << repaired.width() << "x" << repaired.height()
                        << ", detection " << detectMs << " ms, total " << totalMs << " ms\n";
    return ExitStatus::Done;
}

}  // namespace

// Registers the subcommand's name, its one-line description and its entry point.
Command lineCommand()
{
    return {kName, "find the wire or line along a guide stroke and repair it", run};
}

}  // namespace cli
