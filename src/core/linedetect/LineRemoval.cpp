/*
 * Turns a stroke drawn on a photo into the line to remove. The stroke is cleaned into a guide
 * polyline, and a crop around it is searched by the straight or curve Hough detection. The
 * detected pieces, or the guide when none come back, seed a trace along the guide. A successful
 * trace supplies the lines and their measured widths; otherwise the guide itself is repaired at a
 * fixed width. The result holds the search crop, a repair rectangle 25 px around the lines, the
 * photo's copy of that rectangle and a mask in its coordinates, reached from photo coordinates by
 * shifting with each rectangle's top-left corner.
 */
#include "core/linedetect/LineRemoval.h"

#include "core/imaging/ImageConversion.h"
#include "core/linedetect/LineDetectHelpers.h"
#include "core/linedetect/OpenCV2HoughLineDetectUtility.h"
#include "core/platform/Logging.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace linedetect {
namespace {

constexpr double kRepairMargin = 25.0;  // photo pixels around the line in the repaired crop
constexpr int kStraightPieces = 12;

double lengthOf(QPointF a)
{
    return std::hypot(a.x(), a.y());
}

// Drops points with a NaN or infinite coordinate and any point within 1e-6 of the one kept before
// it, so no later piece has zero length and resampling never divides by zero.
std::vector<QPointF> distinctFinite(const std::vector<QPointF>& points)
{
    std::vector<QPointF> out;
    for (const QPointF& p : points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        if (out.empty() || lengthOf(p - out.back()) > 1e-6)
            out.push_back(p);
    }
    return out;
}

// Points every step pixels along the polyline, its two ends included.
std::vector<QPointF> resampledEvery(const std::vector<QPointF>& poly, double step)
{
    std::vector<QPointF> out{poly.front()};
    // Distance already walked since the last emitted point; it lets the spacing continue across
    // vertices instead of restarting at each one.
    double carried = 0;
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
        const QPointF a = poly[i], b = poly[i + 1];
        const double l = lengthOf(b - a);
        double t = step - carried;
        while (t <= l) {
            out.push_back(a + (t / l) * (b - a));
            t += step;
        }
        carried = l - (t - step);
    }
    // A last sample closer than a quarter step stands in for the end. With step 4, a 10 px
    // polyline gives 0, 4, 8 and then 10 (2 > 1), while a 9 px one stops at 8.
    if (lengthOf(poly.back() - out.back()) > step / 4)
        out.push_back(poly.back());
    return out;
}

std::vector<Line> chain(const std::vector<QPointF>& points)
{
    std::vector<Line> lines;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        lines.push_back(lineFrom(points[i].x(), points[i].y(), points[i + 1].x(), points[i + 1].y()));
    return lines;
}

double polylineLength(const std::vector<QPointF>& points)
{
    double length = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        length += lengthOf(points[i + 1] - points[i]);
    return length;
}

QRect boundsOf(const std::vector<Line>& lines, double margin, const QRect& image)
{
    // Box of every end point, grown by margin on each side, snapped outward to whole pixels and
    // clipped to the image; empty when there are no lines.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Line& l : lines) {
        for (const QPointF& p : {l.begin, l.end}) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
    }
    if (lines.empty())
        return {};
    const QRectF box(QPointF(minX - margin, minY - margin), QPointF(maxX + margin, maxY + margin));
    return box.toAlignedRect().intersected(image);
}

std::vector<Line> shifted(const std::vector<Line>& lines, QPointF by)
{
    std::vector<Line> out;
    out.reserve(lines.size());
    for (const Line& l : lines)
        out.push_back(lineFrom(l.begin.x() + by.x(), l.begin.y() + by.y(), l.end.x() + by.x(), l.end.y() + by.y()));
    return out;
}

}  // namespace

float maskCeiling(float lineWidth)
{
    return lineWidth > 0 ? lineWidth * 3.0f : kAutomaticCeiling;
}

float unmeasuredWidth(float lineWidth)
{
    // Nothing says how wide the line is: the middle width, or less when a narrower one was chosen.
    return std::min(12.0f, maskCeiling(lineWidth));
}

double searchReach(double guideLength)
{
    // Reach grows with the guide but stays within 24..48 px: 1000 px gives 12, raised to 24; 3000
    // gives 36; 5000 gives 60, cut to 48.
    return std::clamp(0.012 * guideLength, 24.0, 48.0);
}

std::vector<Line> normalisedGuide(const std::vector<QPointF>& drawn, LineTool tool)
{
    const std::vector<QPointF> points = distinctFinite(drawn);
    if (points.size() < 2)
        return {};
    const double length = polylineLength(points);
    // Samples every 2 px make the fit and the smoothing weigh each stretch by its length, not by
    // how densely the pointer reported it.
    const std::vector<QPointF> dense = resampledEvery(points, 2.0);
    if (tool == LineTool::Straight) {
        std::vector<cv::Point2f> cloud;
        for (const QPointF& p : dense)
            cloud.emplace_back(float(p.x()), float(p.y()));
        cv::Vec4f fit;
        // Least-squares line through the samples, given as a unit direction (fit[0], fit[1]) and a
        // point on it (fit[2], fit[3]).
        cv::fitLine(cloud, fit, cv::DIST_L2, 0, 0.01, 0.01);
        QPointF direction{double(fit[0]), double(fit[1])};
        const QPointF origin{double(fit[2]), double(fit[3])};
        // Drawn from the first end towards the last.
        if (QPointF::dotProduct(points.back() - points.front(), direction) < 0)
            direction = -direction;
        // The extreme projections of the samples onto the fitted direction bound the straight
        // guide, so it spans exactly the drawn extent.
        double lo = 1e300, hi = -1e300;
        for (const QPointF& p : dense) {
            const double t = QPointF::dotProduct(p - origin, direction);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        std::vector<QPointF> line;
        for (int i = 0; i <= kStraightPieces; ++i)
            line.push_back(origin + (lo + (hi - lo) * i / kStraightPieces) * direction);
        return chain(line);
    }
    // The hand's tremor smoothed out over a few pixels, the stroke's bends kept; the ends stay.
    const int radius = 4;
    std::vector<QPointF> smooth(dense.size());
    const int n = int(dense.size());
    for (int i = 0; i < n; ++i) {
        // The window shrinks near the ends to 0 at the first and last sample, which keeps both
        // ends where they were drawn.
        const int r = std::min({radius, i, n - 1 - i});
        QPointF sum;
        for (int k = i - r; k <= i + r; ++k)
            sum += dense[size_t(k)];
        smooth[size_t(i)] = sum / (2 * r + 1);
    }
    // Piece length is a 24th of the stroke within 8..60 px: 600 px gives 25 px pieces, 100 px
    // gives 8 px.
    return chain(resampledEvery(smooth, std::clamp(length / 24.0, 8.0, 60.0)));
}

LineRemoval findLineAlongGuide(const QImage& photo, const std::vector<QPointF>& drawn, LineTool tool, float lineWidth)
{
    LineRemoval removal;
    const std::vector<Line> guide = normalisedGuide(drawn, tool);
    if (photo.isNull() || guide.empty())
        return removal;
    double guideLength = 0;
    for (const Line& l : guide)
        guideLength += lengthOf(l.end - l.begin);
    const float ceiling = maskCeiling(lineWidth);
    TraceParameters parameters;
    parameters.reach = searchReach(guideLength);
    // The crop must hold the whole search reach and half the widest mask around every guide point,
    // plus the trace's overshoot.
    removal.guideCrop = boundsOf(guide, parameters.reach + ceiling / 2 + parameters.overshoot, photo.rect());
    if (removal.guideCrop.width() < 2 || removal.guideCrop.height() < 2)
        return removal;
    const QImage c1 = photo.copy(removal.guideCrop);
    const QPointF origin = removal.guideCrop.topLeft();
    std::vector<Line> base = shifted(guide, -origin);
    // Kept apart because the straight detection rewrites base in place to its working scale.
    const std::vector<Line> guideInCrop = base;

    std::vector<Line> detected;
    if (tool == LineTool::Straight)
        detected = OpenCV2HoughLineDetectUtility::getHoughLineSegmentsOfStraightLineInPhoto(c1, base, float(guideLength));
    else
        detected = OpenCV2HoughLineDetectUtility::getHoughLineSegmentsOfCurveLineInPhoto(c1, base);
    // The trace gets the detected pieces when there are any, else the guide; it always gets the
    // unscaled guide in crop pixels.
    removal.search = traceAlongGuide(imaging::greyMat(c1), detected.empty() ? guideInCrop : detected, guideInCrop,
                                     tool == LineTool::Straight, ceiling, parameters);
    removal.found = removal.search.traced;
    if (removal.found) {
        removal.lines = shifted(removal.search.lines, origin);
        for (size_t i = 0; i < removal.lines.size(); ++i)
            removal.widths.push_back(removal.search.maskWidth(i, ceiling));
    } else {
        // No wire along the guide: what the person drew is repaired as drawn. The detection's
        // pieces, when no ridge joins them, are more often an edge beside the guide than a wire.
        removal.lines = guide;
        removal.widths.assign(guide.size(), unmeasuredWidth(lineWidth));
        // The search keeps the guide in crop coordinates, so its lines stay in the same frame as
        // after a trace.
        removal.search.lines = guideInCrop;
    }

    // The repair region is the final lines plus a 25 px margin, independent of the search crop.
    removal.repairRect = boundsOf(removal.lines, kRepairMargin, photo.rect());
    if (removal.repairRect.isEmpty())
        return removal;
    removal.crop = photo.copy(removal.repairRect);
    // The mask is drawn in repair-rectangle coordinates, so it lines up pixel for pixel with the
    // crop copied above.
    removal.mask = OpenCV2HoughLineDetectUtility::lineMask(removal.repairRect.size(),
                                                           shifted(removal.lines, -QPointF(removal.repairRect.topLeft())),
                                                           removal.widths);
    qCInfo(lcLineDetect).noquote() << QString::asprintf(
        "line along %.0f px of a %.0f px guide (%d detected pieces helped), mask %.0f px wide, repair %dx%d at %d,%d",
        removal.search.tracedLength, guideLength, removal.search.detectedPieces,
        double(removal.search.maskWidth(ceiling)), removal.repairRect.width(), removal.repairRect.height(),
        removal.repairRect.x(), removal.repairRect.y());
    return removal;
}

}  // namespace linedetect
