#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/platform/ImageFiles.h"
#include "core/smartmark/Bridge2OpenCV.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace cli {
namespace {

const char* const kName = "smartmark";

// Sends what is written to standard output to standard error while alive.
class StandardOutputToError
{
public:
    StandardOutputToError()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        if (m_saved >= 0)
            dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~StandardOutputToError()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }
    StandardOutputToError(const StandardOutputToError&) = delete;
    StandardOutputToError& operator=(const StandardOutputToError&) = delete;

private:
    int m_saved = -1;
};

struct OutlineCollector : Bridge2OpenCVDelegate
{
    std::vector<QPointF> outline;
    void grabcutMaskReady(const std::vector<QPointF>& points) override { outline = points; }
};

int run(const QStringList& arguments)
{
    QString error;
    const auto args = Arguments::parse(arguments, {"--stroke", "--width", "-o", "--outline-json", "--crop"}, {}, &error);
    if (!args)
        return fail(kName, error);
    if (args->positionals.size() != 1 || !args->has("--stroke") || !args->has("-o"))
        return fail(kName, "usage: smartmark PHOTO --stroke \"x1,y1 x2,y2 ...\" -o MASK.png [--width N] "
                           "[--crop x,y,w,h] [--outline-json FILE]");
    const QStringList inputs{args->positionals.first()};
    if (!checkOutputPath(args->value("-o"), inputs, &error)
        || (args->has("--outline-json") && !checkOutputPath(args->value("--outline-json"), inputs, &error)))
        return fail(kName, error);

    const QImage photo = loadPhoto(args->positionals.first(), &error);
    if (photo.isNull())
        return fail(kName, error);
    const auto parsed = parseStroke(args->value("--stroke"));
    if (!parsed)
        return fail(kName, "the stroke must be points \"x,y\" separated by spaces, finite numbers in image pixels");
    // Within the crop margin of the photo: a point beyond it adds nothing to the crop anyway.
    const std::vector<QPointF> points = clampStroke(*parsed, QRectF(photo.rect()), smartMarkMargin(photo.size()));

    QRectF cropRect = strokeCrop(points, photo.size());
    if (args->has("--crop")) {
        const auto given = parseRect(args->value("--crop"));
        if (!given)
            return fail(kName, "--crop takes x,y,width,height with a positive size");
        cropRect = given->intersected(QRectF(photo.rect()));
    }
    const QImage crop = platform::cropImage(photo, cropRect);
    if (crop.isNull())
        return fail(kName, "the stroke lies outside the photo");
    const QPointF origin(std::floor(cropRect.x()), std::floor(cropRect.y()));

    // The editor's stroke width: a fifteenth of the crop's shorter side, at least 10 pixels.
    int width = std::max(10, std::min(crop.width(), crop.height()) / 15);
    if (args->has("--width")) {
        bool ok = false;
        width = args->value("--width").toInt(&ok);
        if (!ok || width < 1 || width > 1000)
            return fail(kName, "--width takes a whole number of pixels from 1 to 1000");
    }

    std::vector<QPointF> inCrop;
    for (const QPointF& p : points)
        inCrop.push_back(p - origin);

    QElapsedTimer timer;
    timer.start();
    OutlineCollector collector;
    Bridge2OpenCV bridge;
    bridge.setDelegate(&collector);
    // A crop given on the command line is the only one tried; otherwise, as in the editor, the
    // search may widen within the photo.
    if (!args->has("--crop"))
        bridge.setWorkingImage(photo);
    {
        // The engine writes its debug lines to standard output, which carries only results here.
        const StandardOutputToError redirect;
        bridge.setCalculateImage(crop, QSizeF(photo.size()), origin);
        bridge.setCreatPoint(strokeSegments(inCrop, QSizeF(crop.size())), width, false);
    }
    const qint64 elapsed = timer.elapsed();
    const QRect finalCrop = bridge.attempts().empty() ? QRect(origin.toPoint(), crop.size()) : bridge.attempts().back().crop;

    QImage mask(photo.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    if (!collector.outline.empty()) {
        QPainterPath path;
        path.moveTo(collector.outline.front());
        for (const QPointF& p : collector.outline)
            path.lineTo(p);
        path.closeSubpath();
        QPainter painter(&mask);
        painter.fillPath(path, Qt::white);
    }
    if (!platform::writeAtomically(args->value("-o"), platform::pngData(mask)))
        return fail(kName, QStringLiteral("cannot write '%1'").arg(args->value("-o")));

    if (args->has("--outline-json")) {
        QJsonArray outline;
        for (const QPointF& p : collector.outline)
            outline.append(QJsonArray{p.x(), p.y()});
        QJsonArray tried;
        for (const Bridge2OpenCV::Attempt& attempt : bridge.attempts())
            tried.append(QJsonObject{
                {"crop", QJsonArray{attempt.crop.x(), attempt.crop.y(), attempt.crop.width(), attempt.crop.height()}},
                {"touchesBorder", attempt.touchesBorder}});
        const QJsonObject json{{"crop", QJsonArray{finalCrop.x(), finalCrop.y(), finalCrop.width(), finalCrop.height()}},
                               {"strokeWidth", width},
                               {"zoomRatio", double(bridge.zoomRatio())},
                               {"cropsTried", tried},
                               {"regionArea", bridge.regionArea()},
                               {"outline", outline}};
        if (!platform::writeAtomically(args->value("--outline-json"), QJsonDocument(json).toJson()))
            return fail(kName, QStringLiteral("cannot write '%1'").arg(args->value("--outline-json")));
    }

    QTextStream out(stdout);
    out << "smartmark: crop " << finalCrop.x() << "," << finalCrop.y() << " " << finalCrop.width() << "x"
        << finalCrop.height() << " (" << bridge.attempts().size() << (bridge.attempts().size() == 1 ? " crop" : " crops")
        << " tried), stroke width " << width << ", ";
    if (collector.outline.empty())
        out << "no object found";
    else
        out << "outline of " << collector.outline.size() << " points around " << qRound64(bridge.regionArea())
            << " pixels";
    out << ", " << elapsed << " ms\n";
    return 0;
}

}  // namespace

Command smartMarkCommand()
{
    return {kName, "find the object under a rough stroke and write its mask", run};
}

}  // namespace cli
