#include "core/linedetect/LineTracing.h"

#include "core/linedetect/LineDetectHelpers.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace linedetect {
namespace {

struct Vec
{
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double length(Vec a) { return std::hypot(a.x, a.y); }
Vec unit(Vec a)
{
    const double l = length(a);
    return l > 0 ? Vec{a.x / l, a.y / l} : Vec{1, 0};
}
Vec perpendicular(Vec a) { return {-a.y, a.x}; }
Vec toVec(QPointF p) { return {p.x(), p.y()}; }

// Bilinear look-up in an 8-bit image, clamped at the border.
class Sampler
{
public:
    explicit Sampler(const cv::Mat& grey) : m_grey(grey) {}
    bool inside(Vec p) const { return p.x >= 0 && p.y >= 0 && p.x <= m_grey.cols - 1 && p.y <= m_grey.rows - 1; }
    double at(Vec p) const
    {
        const double x = std::clamp(p.x, 0.0, double(m_grey.cols - 1));
        const double y = std::clamp(p.y, 0.0, double(m_grey.rows - 1));
        const int x0 = int(x), y0 = int(y);
        const int x1 = std::min(x0 + 1, m_grey.cols - 1), y1 = std::min(y0 + 1, m_grey.rows - 1);
        const double fx = x - x0, fy = y - y0;
        const uchar* r0 = m_grey.ptr<uchar>(y0);
        const uchar* r1 = m_grey.ptr<uchar>(y1);
        return (1 - fy) * ((1 - fx) * r0[x0] + fx * r0[x1]) + fy * ((1 - fx) * r1[x0] + fx * r1[x1]);
    }

private:
    const cv::Mat& m_grey;
};

// How much a thin line at p (running across normal n) stands out: both sides brighter than the
// centre for a dark line (polarity +1), darker for a light one. Taking the nearer of the two
// sides makes a plain step edge, bright on one side only, score nothing.
class Ridge
{
public:
    Ridge(const Sampler& sampler, double maximumWidth, int polarity) : m_sampler(sampler), m_polarity(polarity)
    {
        for (double d : {1.5, 2.5, 4.0, 6.0, 9.0, 13.0})
            if (d <= maximumWidth / 2 + 2 || m_distances.empty())
                m_distances.push_back(d);
    }
    double at(Vec p, Vec n) const
    {
        const double c = m_sampler.at(p);
        double best = 0;
        for (double d : m_distances) {
            const double a = m_sampler.at(p + d * n);
            const double b = m_sampler.at(p - d * n);
            best = std::max(best, m_polarity > 0 ? std::min(a, b) - c : c - std::max(a, b));
        }
        return best;
    }
    // Averaged over a short stretch along the line, which quietens texture.
    double along(Vec p, Vec n) const
    {
        const Vec t{n.y, -n.x};
        return (at(p - 2.0 * t, n) + 2 * at(p, n) + at(p + 2.0 * t, n)) / 4;
    }
    int polarity() const { return m_polarity; }

private:
    const Sampler& m_sampler;
    int m_polarity;
    std::vector<double> m_distances;
};

struct Reference
{
    std::vector<Vec> points;
    std::vector<Vec> normals;
    std::vector<bool> withinGuide;  // false for the overshoot beyond the guide's ends
};

std::vector<Vec> polylineOf(const std::vector<Line>& lines)
{
    std::vector<Vec> points;
    for (const Line& l : lines) {
        for (const QPointF& p : {l.begin, l.end}) {
            const Vec v = toVec(p);
            if (points.empty() || length(v - points.back()) > 1e-6)
                points.push_back(v);
        }
    }
    return points;
}

std::vector<Vec> resampled(const std::vector<Vec>& poly, double step)
{
    std::vector<Vec> out;
    if (poly.empty())
        return out;
    out.push_back(poly.front());
    double carried = 0;
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
        const Vec a = poly[i], b = poly[i + 1];
        const double l = length(b - a);
        double t = step - carried;
        while (t <= l) {
            out.push_back(a + (t / l) * (b - a));
            t += step;
        }
        carried = l - (t - step);
    }
    if (poly.size() > 1 && length(poly.back() - out.back()) > step / 2)
        out.push_back(poly.back());
    return out;
}

std::vector<Vec> smoothed(const std::vector<Vec>& points, int radius)
{
    std::vector<Vec> out(points.size());
    const int n = int(points.size());
    for (int i = 0; i < n; ++i) {
        // A window shrinking towards the ends keeps the ends where they are.
        const int r = std::min({radius, i, n - 1 - i});
        Vec sum;
        for (int k = i - r; k <= i + r; ++k)
            sum = sum + points[k];
        out[i] = (1.0 / (2 * r + 1)) * sum;
    }
    return out;
}

std::vector<Vec> tangentsOf(const std::vector<Vec>& points, int reach)
{
    const int n = int(points.size());
    std::vector<Vec> tangents(n);
    for (int i = 0; i < n; ++i)
        tangents[i] = unit(points[std::min(n - 1, i + reach)] - points[std::max(0, i - reach)]);
    return tangents;
}

// Finds the point of a list nearest to a query: the first of equals, as a scan of the whole list
// would. A scan per query made the tracer quadratic (thousands of reference points times a point
// per pixel of every detected piece). Here the points are visited outwards from the query along
// the axis they spread over most; a point farther along that axis than the nearest so far
// cannot be nearer, as a distance is never below either of its components.
class NearestPoint
{
public:
    explicit NearestPoint(const std::vector<Vec>& points) : m_points(points), m_order(points.size())
    {
        double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
        double minY = minX, maxY = maxX;
        for (const Vec& v : points) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
        m_alongX = !(maxY - minY > maxX - minX);
        std::iota(m_order.begin(), m_order.end(), 0);
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return key(m_points[a]) < key(m_points[b]); });
        m_keys.reserve(m_order.size());
        for (int i : m_order)
            m_keys.push_back(key(m_points[i]));
    }

    // -1 for an empty list or a query without a distance to any point.
    int nearest(Vec q) const
    {
        const double k = key(q);
        const std::ptrdiff_t size = std::ptrdiff_t(m_keys.size());
        std::ptrdiff_t right = std::lower_bound(m_keys.begin(), m_keys.end(), k) - m_keys.begin();
        std::ptrdiff_t left = right - 1;
        int best = -1;
        double bestDistance = std::numeric_limits<double>::max();
        const auto consider = [&](std::ptrdiff_t j) {
            const int i = m_order[size_t(j)];
            const double d = length(q - m_points[size_t(i)]);
            if (d < bestDistance || (d == bestDistance && i < best)) {
                bestDistance = d;
                best = i;
            }
        };
        // An unordered key (not a number) gives no bound: every point is looked at.
        const bool bounded = !std::isnan(k);
        while (left >= 0 || right < size) {
            const double leftGap = left >= 0 ? k - m_keys[size_t(left)] : std::numeric_limits<double>::infinity();
            const double rightGap = right < size ? m_keys[size_t(right)] - k : std::numeric_limits<double>::infinity();
            if (bounded && leftGap > bestDistance && rightGap > bestDistance)
                break;
            if (left >= 0 && (right >= size || !bounded || leftGap <= rightGap))
                consider(left--);
            else
                consider(right++);
        }
        return best;
    }

private:
    double key(Vec v) const { return m_alongX ? v.x : v.y; }

    const std::vector<Vec>& m_points;
    std::vector<int> m_order;
    std::vector<double> m_keys;
    bool m_alongX = true;
};

// Points along the detected pieces, one per pixel.
std::vector<Vec> pointsAlong(const std::vector<Line>& lines)
{
    std::vector<Vec> points;
    for (const Line& l : lines) {
        const Vec a = toVec(l.begin), b = toVec(l.end);
        const int count = std::max(1, int(std::ceil(length(b - a))));
        for (int k = 0; k <= count; ++k)
            points.push_back(a + (double(k) / count) * (b - a));
    }
    return points;
}

// The straight line that best fits the guide, over the guide's extent and a little beyond.
Reference straightReference(const std::vector<Vec>& guide, const TraceParameters& p)
{
    std::vector<cv::Point2f> cloud;
    for (const Vec& v : resampled(guide, p.step))
        cloud.emplace_back(float(v.x), float(v.y));
    cv::Vec4f fit;
    cv::fitLine(cloud, fit, cv::DIST_L2, 0, 0.01, 0.01);
    const Vec direction = unit({fit[0], fit[1]});
    const Vec origin{fit[2], fit[3]};
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    for (const Vec& g : guide) {
        lo = std::min(lo, dot(g - origin, direction));
        hi = std::max(hi, dot(g - origin, direction));
    }
    Reference r;
    for (double t = lo - p.overshoot; t <= hi + p.overshoot; t += p.step) {
        r.points.push_back(origin + t * direction);
        r.normals.push_back(perpendicular(direction));
        r.withinGuide.push_back(t >= lo && t <= hi);
    }
    return r;
}

Reference curveReference(const std::vector<Vec>& guide, const TraceParameters& p)
{
    Reference r;
    const std::vector<Vec> smooth = smoothed(resampled(guide, p.step), int(std::lround(16.0 / p.step)));
    if (smooth.size() < 2)
        return r;
    const int reach = std::max(1, int(std::lround(6.0 / p.step)));
    const std::vector<Vec> tangents = tangentsOf(smooth, reach);
    const int extra = int(std::lround(p.overshoot / p.step));
    const Vec startDirection = tangents.front(), endDirection = tangents.back();
    for (int k = extra; k >= 1; --k) {
        r.points.push_back(smooth.front() - (k * p.step) * startDirection);
        r.normals.push_back(perpendicular(startDirection));
        r.withinGuide.push_back(false);
    }
    for (size_t i = 0; i < smooth.size(); ++i) {
        r.points.push_back(smooth[i]);
        r.normals.push_back(perpendicular(tangents[i]));
        r.withinGuide.push_back(true);
    }
    for (int k = 1; k <= extra; ++k) {
        r.points.push_back(smooth.back() + (k * p.step) * endDirection);
        r.normals.push_back(perpendicular(endDirection));
        r.withinGuide.push_back(false);
    }
    return r;
}

int polarityAlong(const Sampler& sampler, const std::vector<Line>& detected, double maximumWidth)
{
    const Ridge dark(sampler, maximumWidth, 1), light(sampler, maximumWidth, -1);
    double darkSum = 0, lightSum = 0;
    for (const Line& l : detected) {
        const Vec a = toVec(l.begin), b = toVec(l.end);
        const Vec n = perpendicular(unit(b - a));
        const double len = length(b - a);
        for (double t = 0; t <= len; t += 3) {
            const Vec q = a + (len > 0 ? t / len : 0) * (b - a);
            double bestDark = 0, bestLight = 0;
            // The Hough pieces lie on the line's edges, a pixel or two off its middle.
            for (double o = -3; o <= 3; o += 1) {
                bestDark = std::max(bestDark, dark.at(q + o * n, n));
                bestLight = std::max(bestLight, light.at(q + o * n, n));
            }
            darkSum += bestDark;
            lightSum += bestLight;
        }
    }
    return darkSum >= lightSum ? 1 : -1;
}

// Dark or light: whichever stands out more along the reference, within reach of it.
int polarityAlongReference(const Sampler& sampler, const std::vector<Vec>& points, const std::vector<Vec>& normals,
                           int reach, double maximumWidth)
{
    const Ridge dark(sampler, maximumWidth, 1), light(sampler, maximumWidth, -1);
    double darkSum = 0, lightSum = 0;
    for (size_t i = 0; i < points.size(); i += 4) {
        double bestDark = 0, bestLight = 0;
        for (int o = -reach; o <= reach; ++o) {
            const Vec q = points[i] + double(o) * normals[i];
            bestDark = std::max(bestDark, dark.at(q, normals[i]));
            bestLight = std::max(bestLight, light.at(q, normals[i]));
        }
        darkSum += bestDark;
        lightSum += bestLight;
    }
    return darkSum >= lightSum ? 1 : -1;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(mid), values.end());
    return values[mid];
}

// Full width at half depth of the line crossing p along n, in pixels.
double widthAt(const Sampler& sampler, const Ridge& ridge, Vec p, Vec n, double limit)
{
    // The path runs on whole-pixel offsets; the line's middle may be half a pixel aside.
    Vec centre = p;
    double bestScore = std::numeric_limits<double>::lowest();
    for (double o = -1.5; o <= 1.5; o += 0.25) {
        const double score = -ridge.polarity() * sampler.at(p + o * n);
        if (score > bestScore) {
            bestScore = score;
            centre = p + o * n;
        }
    }
    const double depth = ridge.at(centre, n);
    if (depth <= 0)
        return 0;
    const double c = sampler.at(centre);
    const double half = c + ridge.polarity() * depth / 2;
    auto reach = [&](double sign) {
        double t = 0;
        while (t < limit) {
            const double v = sampler.at(centre + (sign * (t + 0.25)) * n);
            if (ridge.polarity() > 0 ? v >= half : v <= half)
                break;
            t += 0.25;
        }
        return t;
    };
    return reach(1) + reach(-1) + 0.25;
}

}  // namespace

bool isGuideItself(const std::vector<Line>& lines, const std::vector<Line>& guide)
{
    if (lines.size() != guide.size())
        return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (length(toVec(lines[i].begin) - toVec(guide[i].begin)) > 1e-3
            || length(toVec(lines[i].end) - toVec(guide[i].end)) > 1e-3)
            return false;
    }
    return true;
}

TracedLine traceAlongGuide(const cv::Mat& grey, const std::vector<Line>& detected, const std::vector<Line>& guide,
                           bool straight, float maximumWidth, const TraceParameters& p)
{
    TracedLine traced;
    traced.lines = detected;
    traced.detectedPieces = int(detected.size());
    const std::vector<Vec> guidePoints = polylineOf(guide);
    for (size_t i = 0; i + 1 < guidePoints.size(); ++i)
        traced.guideLength += length(guidePoints[i + 1] - guidePoints[i]);
    if (grey.empty() || grey.type() != CV_8UC1 || detected.empty() || guidePoints.size() < 2)
        return traced;
    // When the detection found nothing it returns the guide itself; the ridge under the guide
    // may still be found, without anchors.
    const bool nothingDetected = isGuideItself(detected, guide);

    const Sampler sampler(grey);
    const Reference reference = straight ? straightReference(guidePoints, p) : curveReference(guidePoints, p);
    const int n = int(reference.points.size());
    if (n < 2)
        return traced;
    const int reach = int(std::lround(straight ? p.searchStraight : p.searchCurve));

    // Where the detected pieces cross the reference near the guide: anchors that the traced path
    // must pass. Pieces far from the guide (another edge the detection took) anchor nothing.
    std::vector<Line> near;
    std::vector<std::vector<double>> anchorOffsets(n);
    if (!nothingDetected) {
        const NearestPoint nearestReference(reference.points);
        for (const Line& l : detected) {
            bool anyNear = false;
            for (const Vec& q : pointsAlong({l})) {
                const int best = nearestReference.nearest(q);
                if (best < 0)
                    continue;
                const Vec rel = q - reference.points[best];
                const Vec tangent{reference.normals[best].y, -reference.normals[best].x};
                const double across = dot(rel, reference.normals[best]);
                if (std::abs(dot(rel, tangent)) <= p.step && std::abs(across) <= reach) {
                    anchorOffsets[best].push_back(across);
                    anyNear = true;
                }
            }
            if (anyNear)
                near.push_back(l);
        }
    }
    std::vector<double> anchor(n, std::numeric_limits<double>::quiet_NaN());
    int firstAnchor = -1, lastAnchor = -1;
    for (int i = 0; i < n; ++i) {
        if (anchorOffsets[i].empty())
            continue;
        anchor[i] = median(anchorOffsets[i]);
        firstAnchor = firstAnchor < 0 ? i : firstAnchor;
        lastAnchor = i;
    }
    const Ridge ridge(sampler, maximumWidth,
                      near.empty() ? polarityAlongReference(sampler, reference.points, reference.normals, reach, maximumWidth)
                                   : polarityAlong(sampler, near, maximumWidth));

    // The best path across the offsets: strong ridge, gentle bends, through the anchors.
    const int k = 2 * reach + 1;
    std::vector<float> response(size_t(n) * k);
    for (int i = 0; i < n; ++i) {
        for (int o = -reach; o <= reach; ++o) {
            const Vec q = reference.points[i] + double(o) * reference.normals[i];
            response[size_t(i) * k + size_t(o + reach)] = sampler.inside(q) ? float(ridge.along(q, reference.normals[i])) : 0.0f;
        }
    }
    constexpr double kBend = 1.0;  // cost per squared pixel of sideways move per step
    // Weak pulls: towards the detected pieces and towards the guide. The ridge itself decides;
    // the pulls only choose between ridges of like strength (a wire and an edge beside it).
    constexpr double kAnchorPull = 2.0;  // cost per pixel off a detected piece
    constexpr double kGuidePull = 0.5;  // cost per pixel off the guide
    constexpr int kMaximumMove = 2;  // pixels sideways per step: at most 45 degrees off the reference
    std::vector<double> cost(k), next(k);
    std::vector<int> from(size_t(n) * k, 0);
    auto local = [&](int i, int o) {
        double c = -response[size_t(i) * k + size_t(o + reach)] + kGuidePull * std::abs(o);
        if (!std::isnan(anchor[i]))
            c += kAnchorPull * std::max(0.0, std::abs(o - anchor[i]) - 3.0);
        return c;
    };
    for (int o = -reach; o <= reach; ++o)
        cost[o + reach] = local(0, o);
    for (int i = 1; i < n; ++i) {
        for (int o = -reach; o <= reach; ++o) {
            double best = std::numeric_limits<double>::max();
            int arg = o;
            for (int m = std::max(-reach, o - kMaximumMove); m <= std::min(reach, o + kMaximumMove); ++m) {
                const double c = cost[m + reach] + kBend * (o - m) * (o - m);
                if (c < best) {
                    best = c;
                    arg = m;
                }
            }
            next[o + reach] = best + local(i, o);
            from[size_t(i) * k + size_t(o + reach)] = arg;
        }
        std::swap(cost, next);
    }
    std::vector<int> offset(n);
    offset[n - 1] = int(std::min_element(cost.begin(), cost.end()) - cost.begin()) - reach;
    for (int i = n - 1; i > 0; --i)
        offset[i - 1] = from[size_t(i) * k + size_t(offset[i] + reach)];

    std::vector<double> evidence(n);
    std::vector<double> anchored;
    for (int i = 0; i < n; ++i) {
        evidence[i] = response[size_t(i) * k + size_t(offset[i] + reach)];
        if (!std::isnan(anchor[i]))
            anchored.push_back(evidence[i]);
    }
    // Contrast counts when it reaches a good share of what the line shows where it was detected;
    // without anchors, of what the strongest quarter of the path shows.
    double reference75 = 0;
    if (anchored.empty()) {
        std::vector<double> sorted = evidence;
        std::sort(sorted.begin(), sorted.end());
        reference75 = sorted[sorted.size() * 3 / 4];
    }
    const double threshold = anchored.empty() ? std::max(12.0, 0.35 * reference75) : std::max(8.0, 0.35 * median(anchored));
    auto strong = [&](int i) { return evidence[i] >= threshold; };
    if (firstAnchor < 0) {
        // The longest stretch of contrast stands in for the anchors, when it is long enough to be
        // a line rather than texture.
        int bestStart = -1, bestLength = 0;
        for (int i = 0; i < n;) {
            if (!strong(i)) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < n && strong(j + 1))
                ++j;
            if (j - i + 1 > bestLength) {
                bestLength = j - i + 1;
                bestStart = i;
            }
            i = j + 1;
        }
        if (bestStart < 0 || bestLength * p.step < std::max(30.0, 0.25 * traced.guideLength))
            return traced;
        firstAnchor = bestStart;
        lastAnchor = bestStart + bestLength - 1;
    }

    // Grow from the anchored stretch in both directions: a stretch of contrast joins when the
    // gap before it is short enough to bridge; a long gap ends the line, so that what the wire
    // passes behind is not repaired.
    const int bridgeSamples = int(p.maximumBridge / p.step);
    const int minimumRunSamples = std::max(1, int(p.minimumRun / p.step));
    // Beyond a long gap, a long stretch of contrast under the guide is the wire going on (behind
    // a post, across a dark patch): it is kept, but the gap is not repaired.
    const int longRunSamples = std::max(minimumRunSamples, int(p.longRun / p.step));
    std::vector<std::pair<int, int>> unbridged;
    auto grow = [&](int startAt, int direction) {
        int last = startAt;
        int i = startAt + direction;
        while (i >= 0 && i < n) {
            if (!strong(i)) {
                i += direction;
                continue;
            }
            int j = i;
            while (j + direction >= 0 && j + direction < n && strong(j + direction))
                j += direction;
            const int gap = std::abs(i - last) - 1;
            const int run = std::abs(j - i) + 1;
            if (gap > bridgeSamples) {
                if (run >= longRunSamples) {
                    unbridged.emplace_back(std::min(last, i), std::max(last, i));
                    last = j;
                }
            } else if (gap == 0 || run >= minimumRunSamples) {
                last = j;
            }
            i = j + direction;
        }
        return last;
    };
    auto isUnbridged = [&](int a, int b) {
        for (const auto& [from, to] : unbridged)
            if (std::max(a, from) < std::min(b, to))
                return true;
        return false;
    };
    const int first = grow(firstAnchor, -1);
    const int last = grow(lastAnchor, 1);

    // Across stretches without contrast the path is drawn straight between its ends.
    std::vector<double> path(offset.begin(), offset.end());
    int previousStrong = first;
    for (int i = first + 1; i <= last; ++i) {
        if (!strong(i) && i != last)
            continue;
        for (int m = previousStrong + 1; m < i; ++m)
            path[m] = path[previousStrong] + (path[i] - path[previousStrong]) * (m - previousStrong) / (i - previousStrong);
        previousStrong = i;
    }

    std::vector<Vec> centre(n);
    for (int i = 0; i < n; ++i)
        centre[i] = reference.points[i] + path[i] * reference.normals[i];
    if (straight) {
        // A straight wire: the line through the stretches of contrast, which also runs true
        // where the path could only guess (no contrast, texture pulling it aside).
        std::vector<cv::Point2f> cloud;
        for (int i = first; i <= last; ++i)
            if (strong(i))
                cloud.emplace_back(float(centre[i].x), float(centre[i].y));
        if (cloud.size() >= 2) {
            cv::Vec4f fit;
            cv::fitLine(cloud, fit, cv::DIST_HUBER, 0, 0.01, 0.01);
            const Vec direction = unit({fit[0], fit[1]});
            const Vec origin{fit[2], fit[3]};
            for (int i = first; i <= last; ++i)
                centre[i] = origin + dot(centre[i] - origin, direction) * direction;
        }
    } else {
        // Pixel steps of the path smoothed out along the line.
        const std::vector<Vec> raw = centre;
        constexpr int kSmoothing = 4;
        for (int i = first; i <= last; ++i) {
            const int r = std::min({kSmoothing, i - first, last - i});
            Vec sum;
            for (int m = i - r; m <= i + r; ++m)
                sum = sum + raw[m];
            centre[i] = (1.0 / (2 * r + 1)) * sum;
        }
    }
    // Detected pieces well away from the traced line belong to something else the detection took
    // for it (an edge beside the wire); when the traced line covers most of the guide, they go.
    double covered = 0;
    for (int i = first; i <= last; ++i)
        covered += reference.withinGuide[i] ? p.step : 0;
    double guideSamples = 0;
    for (int i = 0; i < n; ++i)
        guideSamples += reference.withinGuide[i] ? p.step : 0;
    if (guideSamples > 0 && covered >= 0.8 * guideSamples) {
        constexpr double kAside = 10.0;
        auto nearPath = [&](Vec q) {
            for (int i = first; i <= last; ++i)
                if (length(q - centre[i]) <= kAside)
                    return true;
            return false;
        };
        std::vector<Line> kept;
        if (!nothingDetected) {
            for (const Line& l : detected)
                if (nearPath(toVec(l.begin)) || nearPath(toVec(l.end)))
                    kept.push_back(l);
        }
        traced.lines = kept;
        traced.detectedPieces = int(kept.size());
    } else if (nothingDetected) {
        return traced;  // the ridge found is too short to stand for the guide: repaired as drawn
    }
    const int pieceSamples = std::max(1, int(std::lround(8.0 / p.step)));
    for (int i = first; i < last; i += pieceSamples) {
        const int j = std::min(last, i + pieceSamples);
        if (isUnbridged(i, j)) {
            // Up to the gap's start, then on from its end.
            for (const auto& [from, to] : unbridged) {
                if (from > i && from <= j)
                    traced.lines.push_back(lineFrom(centre[i].x, centre[i].y, centre[from].x, centre[from].y));
                if (to >= i && to < j)
                    traced.lines.push_back(lineFrom(centre[to].x, centre[to].y, centre[j].x, centre[j].y));
            }
            continue;
        }
        traced.lines.push_back(lineFrom(centre[i].x, centre[i].y, centre[j].x, centre[j].y));
    }

    // The width, measured across the traced path where it shows contrast.
    std::vector<double> widths;
    const std::vector<Vec> pathTangents = tangentsOf(smoothed(centre, 2), 3);
    for (int i = first; i <= last; ++i) {
        if (!strong(i))
            continue;
        const double w = widthAt(sampler, ridge, centre[i], perpendicular(pathTangents[i]), maximumWidth);
        if (w > 0)
            widths.push_back(w);
    }
    if (!widths.empty()) {
        // Two pixels more take in the soft edges that anti-aliasing and blur leave either side.
        traced.width = float(std::min<double>(maximumWidth, std::ceil(median(widths)) + 2.0));
        traced.width = std::max(traced.width, std::min(3.0f, maximumWidth));
    }

    for (int i = 0; i < n; ++i) {
        if (!reference.withinGuide[i])
            continue;
        if (!std::isnan(anchor[i]))
            traced.detectedLength += p.step;
        if (i >= first && i <= last && !isUnbridged(i, i + 1))
            traced.tracedLength += p.step;
    }
    // Lengths are counted on the reference and scaled to the guide as drawn.
    double along = 0;
    for (int i = 0; i < n; ++i)
        along += reference.withinGuide[i] ? p.step : 0;
    if (along > 0) {
        traced.detectedLength *= traced.guideLength / along;
        traced.tracedLength *= traced.guideLength / along;
    }
    traced.detectedLength = std::min(traced.detectedLength, traced.guideLength);
    traced.tracedLength = std::min(traced.tracedLength, traced.guideLength);
    return traced;
}

}  // namespace linedetect
