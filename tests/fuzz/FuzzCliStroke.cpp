// The --stroke and --crop arguments of vellumo-cli, through what its smartmark and line commands
// do with them on a small photo: parse, clamp, crop, then the cutout engine's and the line
// tool's drawing. The input is the stroke text, optionally a newline and the crop text.

#include "FuzzSupport.h"

#include "cli/CliSupport.h"
#include "core/painting/TouchDrawCanvas.h"
#include "core/platform/ImageFiles.h"
#include "core/smartmark/Bridge2OpenCV.h"

#include <QPainter>

#include <cmath>

namespace {

// A dark disc on a shaded background: something for the cutout engine to find.
QImage photo()
{
    // Built once per process by the lambda, so every input runs against the same 48 x 36 picture.
    static const QImage image = [] {
        QImage made(48, 36, QImage::Format_RGB32);
        for (int y = 0; y < made.height(); ++y)
            for (int x = 0; x < made.width(); ++x)
                made.setPixel(x, y, qRgb(180 + x, 170 + y, 160 + (x * y) % 40));
        QPainter painter(&made);
        painter.setBrush(QColor(40, 30, 90));
        painter.setPen(Qt::NoPen);
        // Centre (22, 17) with radii 9 and 8 spans x 13 to 31 and y 9 to 25, wholly inside the
        // picture.
        painter.drawEllipse(QPointF(22, 17), 9, 8);
        return made;
    }();
    return image;
}

void smartMark(const std::vector<QPointF>& parsed, const std::optional<QString>& cropText)
{
    const QImage image = photo();
    const std::vector<QPointF> points = cli::clampStroke(parsed, QRectF(image.rect()), cli::smartMarkMargin(image.size()));
    // The crop defaults to the one the stroke implies; crop text replaces it below.
    QRectF cropRect = cli::strokeCrop(points, image.size());
    if (cropText) {
        const auto given = cli::parseRect(*cropText);
        if (!given)
            return;
        // A crop that cannot be parsed ends the run; one that can is cut down to the photo's
        // rectangle first.
        cropRect = given->intersected(QRectF(image.rect()));
    }
    const QImage crop = platform::cropImage(image, cropRect);
    // A crop that is empty or lies off the photo yields a null image and ends the run here.
    if (crop.isNull())
        return;
    // Flooring puts the origin on the crop's pixel grid, so a crop starting at x 3.7 moves the
    // points left by 3.
    const QPointF origin(std::floor(cropRect.x()), std::floor(cropRect.y()));
    std::vector<QPointF> inCrop;
    for (const QPointF& p : points)
        inCrop.push_back(p - origin);
    Bridge2OpenCV bridge;
    // The full photo is handed over as the working image only when no crop text was given.
    if (!cropText)
        bridge.setWorkingImage(image);
    bridge.setCalculateImage(crop, QSizeF(image.size()), origin);
    // The radius is a fifteenth of the crop's shorter side, at least 10: for the whole 48 x 36
    // photo, 36 / 15 = 2, so 10.
    bridge.setCreatPoint(cli::strokeSegments(inCrop, QSizeF(crop.size())), std::max(10, std::min(crop.width(), crop.height()) / 15),
                         false);
}

void guideLine(const std::vector<QPointF>& parsed, bool curve)
{
    // A tap has too few points for a line, so it skips the line tool.
    if (parsed.size() < 2)
        return;
    const QImage image = photo();
    const std::vector<QPointF> points = cli::clampStroke(parsed, QRectF(image.rect()), 0.0);
    const QSizeF frame(image.size());
    TouchDrawCanvas canvas;
    // The order matters: base entry, tool, then one began, the moves, one ended, and only then the
    // search on the image.
    canvas.appendBaseEntry();
    canvas.setTool(curve ? Tool::CurveLine : Tool::StraightLine);
    canvas.touchBegan(points.front(), frame);
    for (size_t i = 1; i < points.size(); ++i)
        canvas.touchMoved(points[i], frame);
    canvas.touchEnded();
    canvas.findLineOnSourceImage(image, frame, [](const QImage& crop, const QImage& mask, QRectF) {
        if (crop.size() != mask.size())
            fuzz::fail("the line tool's crop and mask differ in size");
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    // Only the first newline splits the input: the stroke text comes before it and the crop text
    // is everything after, newlines included.
    const qsizetype newline = text.indexOf('\n');
    const auto parsed = cli::parseStroke(newline < 0 ? text : text.left(newline));
    if (!parsed)
        return 0;
    smartMark(*parsed, newline < 0 ? std::nullopt : std::optional<QString>(text.mid(newline + 1)));
    // The input's length picks the tool: odd sizes draw a curve, even ones a straight line.
    guideLine(*parsed, size % 2 == 1);
    return 0;
}
