/*
 * Helpers for line detection: picking an orientation mode and working scale for a crop, building
 * directional edge images, bilateral filtering only where needed, and testing and joining Hough
 * segments into strokes. A Segment is read as x1, y1, x2, y2 at indexes 0 to 3. The base-line
 * tests first find the base line or base segment that spans a segment's point and then compare
 * angles, while linkSegments, collectChain and walkChain gather segments into Lines with bridging
 * Lines between them.
 */
#include "core/linedetect/LineDetectHelpers.h"

#include "core/platform/Logging.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace linedetect {
namespace {

constexpr double kPi = 3.141592653589793;

double degrees(double radians)
{
    return radians * 180.0 / kPi;
}

}  // namespace

Line lineFrom(double x1, double y1, double x2, double y2)
{
    Line line;
    line.begin = QPointF(x1, y1);
    line.end = QPointF(x2, y2);
    return line;
}

// 1 for wide crops (width over 3 times height), 2 for tall ones (height over 2.5 times width),
// else 3. Example: 400 x 100 has ratio 4 and gives 1.
int orientationMode(double width, double height)
{
    if (width / height > 3.0)
        return 1;
    if (height / width > 2.5)
        return 2;
    return 3;
}

// 0 for crops of at most 524288 pixels. Example: 2048 x 600 gives 1024 / 2048 = 0.5; 900 x 800 is
// larger than that limit but shorter than 1024, so it gives 512 / 800 = 0.64.
float workingScale(double width, double height)
{
    if (width * height <= 524288.0)
        return 0.0f;
    const double longer = std::max(width, height);
    if (longer >= 1024.0)
        return float(1024.0 / longer);
    return float(512.0 / std::min(width, height));
}

cv::Mat directionalEdgeImage(const cv::Mat& grey, int mode)
{
    // Only the change the mode asks for is computed: on a large crop each is a full-size pass.
    cv::Mat gx, gy, ax, ay, both;
    // Mode 1 computes only the vertical change, mode 2 only the horizontal change, mode 3 both.
    if (mode != 1) {
        cv::Scharr(grey, gx, CV_16S, 1, 0, 1, 0, cv::BORDER_DEFAULT);
        cv::convertScaleAbs(gx, ax, 1, 0);
        if (mode == 2)
            return ax;
    }
    cv::Scharr(grey, gy, CV_16S, 0, 1, 1, 0, cv::BORDER_DEFAULT);
    cv::convertScaleAbs(gy, ay, 1, 0);
    if (mode == 1)
        return ay;
    // Each 8-bit magnitude counts half, so the mean of the two is saturated to 255.
    cv::addWeighted(ax, 0.5, ay, 0.5, 0, both);
    return both;
}

// Diameter, colour sigma and space sigma grow with the ratio; at 0.15 or below the filter is
// default-constructed.
BilateralFilter curveFilterFor(double ratio)
{
    if (ratio > 0.35)
        return {30, 90, 30};
    if (ratio > 0.25)
        return {30, 70, 30};
    if (ratio > 0.15)
        return {20, 50, 20};
    return {};
}

void forEachNeededPart(const cv::Mat& needed, int tileSide, const std::function<void(const cv::Rect&)>& work)
{
    for (int y = 0; y < needed.rows; y += tileSide) {
        for (int x = 0; x < needed.cols; x += tileSide) {
            // The tile is clipped at the right and bottom edges; part is the bounding box of its
            // non-zero pixels, shifted back into whole-image coordinates.
            const cv::Rect tile = cv::Rect(x, y, tileSide, tileSide) & cv::Rect(0, 0, needed.cols, needed.rows);
            const cv::Rect part = cv::boundingRect(needed(tile)) + tile.tl();
            if (!part.empty())
                work(part);
        }
    }
}

cv::Mat bilateralWhereNeeded(const cv::Mat& grey, const cv::Mat& needed, const BilateralFilter& filter)
{
    // Pixels outside every part keep their grey value; each part is filtered into its own region
    // of the clone.
    cv::Mat filtered = grey.clone();
    // Small tiles: a band crossing a tile's corner leaves most of it alone, and each filtered
    // pixel costs a few hundred taps.
    forEachNeededPart(needed, 64, [&](const cv::Rect& part) {
        cv::Mat out = filtered(part);
        cv::bilateralFilter(grey(part), out, filter.diameter, filter.sigmaColour, filter.sigmaSpace, cv::BORDER_DEFAULT);
    });
    return filtered;
}

double edgePixelRatio(const cv::Mat& binaryEdges)
{
    return edgePixelRatio(double(binaryEdges.rows) * double(binaryEdges.cols), cv::countNonZero(binaryEdges));
}

double edgePixelRatio(double total, double count)
{
    // Zero pixels give a ratio of 0 instead of a division by zero; each call logs total, count and
    // ratio.
    const double ratio = total > 0 ? count / total : 0.0;
    qCInfo(lcLineDetect).noquote() << QString::asprintf("%lf,%lf,%lf", total, count, ratio);
    return ratio;
}

// For a vertical search a line spans p when p.y lies in its half-open y range, and the distance is
// taken in x from its smaller x; a horizontal search swaps the axes. The nearest spanning line
// wins, the first on ties, and -1 means none spans.
int findBaseLineIndex(cv::Point p, const std::vector<Line>& baseLines, bool vertical)
{
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < baseLines.size(); ++i) {
        const double bx = baseLines[i].begin.x(), by = baseLines[i].begin.y();
        const double ex = baseLines[i].end.x(), ey = baseLines[i].end.y();
        bool spans;
        float distance;
        if (vertical) {
            spans = std::min(by, ey) <= p.y && p.y < std::max(by, ey);
            distance = float(std::abs(p.x - std::min(bx, ex)));
        } else {
            spans = std::min(bx, ex) <= p.x && p.x < std::max(bx, ex);
            distance = float(std::abs(p.y - std::min(by, ey)));
        }
        if (spans && distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

bool isSegmentAlongBaseLines(const Segment& s, const std::vector<Line>& baseLines)
{
    if (baseLines.empty())
        return false;
    const cv::Point p1(static_cast<int>(s[0]), static_cast<int>(s[1]));
    const cv::Point p2(static_cast<int>(s[2]), static_cast<int>(s[3]));
    const int dx = p2.x - p1.x;
    const int dy = p2.y - p1.y;
    // Equal spans count as vertical, so a 45-degree segment is compared with vertical lines.
    const bool vertical = std::abs(dx) <= std::abs(dy);
    const int i1 = findBaseLineIndex(p1, baseLines, vertical);
    const int i2 = findBaseLineIndex(p2, baseLines, vertical);

    double theta;
    double r;
    // With both ends matched, the direction runs from the first line's begin to the second line's
    // end.
    if (i1 >= 0 && i2 >= 0) {
        const Line& a = baseLines[i1];
        const Line& b = baseLines[i2];
        theta = degrees(std::atan2(b.end.y() - a.begin.y(), b.end.x() - a.begin.x()));
        r = vertical ? std::min(a.begin.x(), b.end.x()) : std::min(a.begin.y(), b.end.y());
    } else {
        const Line* a = nullptr;
        if (i1 >= 0 || i2 >= 0) {
            a = &baseLines[i1 >= 0 ? i1 : i2];
        } else {
            // With neither end matched: the first line whose ends differ, or the one two places
            // after it when that exists, or the last line when every line is a point.
            size_t k = 0;
            while (k < baseLines.size() && baseLines[k].begin == baseLines[k].end)
                ++k;
            if (k == baseLines.size())
                a = &baseLines.back();
            else
                a = &baseLines[k + 2 < baseLines.size() ? k + 2 : k];
            if (a->begin.x() == p1.x && a->begin.y() == p1.y) {
                qCInfo(lcLineDetect).noquote()
                    << QString::asprintf("index == -1,isVetical = %d,begin(%d,%d)", vertical ? 1 : 0, p1.x, p1.y);
                return false;
            }
        }
        theta = degrees(std::atan2(a->end.y() - a->begin.y(), a->end.x() - a->begin.x()));
        r = vertical ? std::min(a->begin.x(), a->end.x()) : std::min(a->begin.y(), a->end.y());
    }
    // How far the reference lies across the direction from the segment's nearer side.
    const float offset = float(std::abs(r - (vertical ? std::min(p1.x, p2.x) : std::min(p1.y, p2.y))));

    // Negative angles fold into 0 to 180, and the two ends of that range swap: 0 becomes 180 and
    // 180 becomes 0.
    if (theta < 0)
        theta = 180.0 - std::abs(theta);
    else if (theta == 180.0)
        theta = 0.0;
    else if (theta == 0.0)
        theta = 180.0;

    // phi is folded the same way: -30 degrees becomes 150.
    double phi = degrees(std::atan2(double(dy), double(dx)));
    if (phi < 0) {
        qCInfo(lcLineDetect).noquote() << "tag2 < 0!!!";
        phi = 180.0 - std::abs(phi);
    }
    // Within 15 degrees either way, or almost opposite ends of the range, as theta 2 and phi 178.
    const bool alongDirection = (theta - 15 < phi && phi < theta + 15) || std::abs(std::abs(theta) - std::abs(phi)) > 175;
    return offset < 100 && alongDirection;
}

bool isNearExtendedLine(const Segment& a, const Segment& b, int rows)
{
    if (a[2] == a[0])
        return false;  // a vertical reference has no height at another x
    // Five pixels for each started 150 rows: 300 rows give 10, 301 give 15.
    const int tolerance = 5 * (rows / 150) + (rows % 150 ? 5 : 0);
    // u is how far b's start lies along a's x span; y is the height of a's extended line at that
    // x.
    const float u = (b[0] - a[0]) / (a[2] - a[0]);
    const double y = double(a[1]) + double(u) * double(a[3] - a[1]);
    const double magnitude = std::abs(y);
    // Huge or non-finite heights are refused before the conversion.
    if (!std::isfinite(magnitude) || magnitude >= 9.2e18)
        return false;
    const float yi = float(std::trunc(magnitude));
    return b[1] - float(tolerance) <= yi && yi <= b[1] + float(tolerance);
}

// Radians between 0 and pi / 2: equal spans of 4 give pi / 4, about 0.785. A vertical segment
// returns 1.0 and a horizontal one 0.
double segmentSlopeAngle(const Segment& s)
{
    const float dx = s[0] - s[2];
    if (dx == 0)
        return 1.0;
    const float dy = s[1] - s[3];
    if (dy == 0)
        return 0.0;
    return std::atan(double(std::abs(dy)) / double(std::abs(dx)));
}

bool isGapAlongBaseSegments(const std::vector<Segment>& base, const Segment& g, float width, float height)
{
    if (base.empty())
        return false;
    const float gx = std::max(g[0], g[2]);
    const float gy = std::max(g[1], g[3]);
    int found = -1;
    // A mostly horizontal gap looks for a base segment whose x range spans the gap's larger x;
    // otherwise its y range must span the larger y.
    if (std::abs(g[0] - g[2]) > std::abs(g[1] - g[3])) {
        if (width >= height && g[2] < g[0])
            return false;  // backwards against the order along the line
        for (size_t i = 0; i < base.size() && found < 0; ++i)
            if (std::min(base[i][0], base[i][2]) <= gx && gx < std::max(base[i][0], base[i][2]))
                found = int(i);
    } else {
        if (height > width && g[3] < g[1])
            return false;
        for (size_t i = 0; i < base.size() && found < 0; ++i)
            if (std::min(base[i][1], base[i][3]) <= gy && gy < std::max(base[i][1], base[i][3]))
                found = int(i);
    }
    if (found < 0)
        return false;
    const double m = segmentSlopeAngle(base[found]);
    const double o = segmentSlopeAngle(g);
    // The gap must run within 0.3 radians of that base segment's slope.
    return m - 0.3 <= o && o <= m + 0.3;
}

void collectChain(const std::vector<std::vector<int>>& groups, const std::vector<int>& group, std::vector<int>& chain,
                  std::vector<int>& flags)
{
    // Depth is bounded by the 300 segments the Hough search leaves at most.
    for (int b : group) {
        // chain doubles as the visited set, so a segment reached twice, or by a cycle, is taken
        // only once.
        if (std::find(chain.begin(), chain.end(), b) != chain.end())
            continue;
        chain.push_back(b);
        flags[b] = -1;
        collectChain(groups, groups[b], chain, flags);
    }
}

std::vector<Line> walkChain(const std::vector<Segment>& kept, std::vector<int> chain,
                            const std::vector<Segment>& baseSegments, float width, float height)
{
    std::vector<Line> result;
    // Sorted, so the walk goes through the segments in index order.
    std::sort(chain.begin(), chain.end());
    size_t p = 0;
    while (p < chain.size()) {
        const Segment& s = kept[chain[p]];
        result.push_back(lineFrom(s[0], s[1], s[2], s[3]));
        if (p + 1 == chain.size())
            break;
        // 0 means no bridge was found; q starts past p, so a real hit is never 0.
        size_t next = 0;
        for (size_t q = p + 1; q < chain.size(); ++q) {
            const Segment& t = kept[chain[q]];
            // The gap runs from the end of s to the start of t.
            if (isGapAlongBaseSegments(baseSegments, Segment(s[2], s[3], t[0], t[1]), width, height)) {
                result.push_back(lineFrom(s[2], s[3], t[0], t[1]));
                next = q;
                break;
            }
        }
        if (next == 0)
            break;
        p = next;
    }
    return result;
}

std::vector<Line> linkSegments(const std::vector<Segment>& kept, int rows, double maxBridge)
{
    std::vector<Line> result;
    std::vector<short> emitted(kept.size(), 0);
    // Each segment a is bridged to the first later segment that lies near its extended line and
    // starts less than maxBridge from its end. Each segment is emitted once at most, followed by
    // the bridge, and the break allows each a one bridge at most.
    for (size_t i = 0; i + 1 < kept.size(); ++i) {
        const Segment& a = kept[i];
        for (size_t j = i + 1; j < kept.size(); ++j) {
            const Segment& b = kept[j];
            if (!isNearExtendedLine(a, b, rows))
                continue;
            const double d = std::hypot(double(b[0]) - double(a[2]), double(b[1]) - double(a[3]));
            if (d >= maxBridge)
                continue;
            if (!emitted[i]) {
                result.push_back(lineFrom(a[0], a[1], a[2], a[3]));
                emitted[i] = 1;
            }
            if (!emitted[j]) {
                result.push_back(lineFrom(b[0], b[1], b[2], b[3]));
                emitted[j] = 1;
            }
            result.push_back(lineFrom(a[2], a[3], b[0], b[1]));
            break;
        }
    }
    return result;
}

}  // namespace linedetect
