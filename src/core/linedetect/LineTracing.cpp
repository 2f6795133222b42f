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
        // The sides are looked at just beyond the widest ridge allowed: a thick cable's middle
        // against what lies either side of it, a thin wire's against its own edges.
        for (double d : {1.5, 2.5, 4.0, 6.0, 9.0, 13.0, 18.0})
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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(mid), values.end());
    return values[mid];
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

// Where the detected pieces cross the reference: the offset across it at each sample, NaN where
// no piece crosses. Only pieces near the guide that run along it count (within 20 degrees of the
// reference there); another edge the detection took, far aside or across, places nothing.
struct Anchors
{
    std::vector<double> offset;
    int first = -1, last = -1;
    int pieces = 0;
    bool empty() const { return first < 0; }
};

Anchors anchorsFromDetection(const Reference& reference, const std::vector<Line>& detected, double reach, double step)
{
    const int n = int(reference.points.size());
    std::vector<std::vector<double>> offsets(static_cast<size_t>(n));
    const NearestPoint nearest(reference.points);
    const double alongCosine = std::cos(20.0 * M_PI / 180.0);
    Anchors anchors;
    for (const Line& l : detected) {
        const Vec direction = unit(toVec(l.end) - toVec(l.begin));
        bool used = false;
        for (const Vec& q : pointsAlong({l})) {
            const int best = nearest.nearest(q);
            if (best < 0)
                continue;
            const Vec normal = reference.normals[size_t(best)];
            const Vec tangent{normal.y, -normal.x};
            if (std::abs(dot(direction, tangent)) < alongCosine)
                continue;
            const Vec rel = q - reference.points[size_t(best)];
            const double across = dot(rel, normal);
            if (std::abs(dot(rel, tangent)) <= step && std::abs(across) <= reach) {
                offsets[size_t(best)].push_back(across);
                used = true;
            }
        }
        anchors.pieces += used ? 1 : 0;
    }
    anchors.offset.assign(size_t(n), std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < n; ++i) {
        if (offsets[size_t(i)].empty())
            continue;
        anchors.offset[size_t(i)] = median(offsets[size_t(i)]);
        anchors.first = anchors.first < 0 ? i : anchors.first;
        anchors.last = i;
    }
    return anchors;
}

// The ridge's strength at every sample of the reference and every whole-pixel offset across it.
struct Responses
{
    int n = 0;
    int reach = 0;
    std::vector<float> values;
    int columns() const { return 2 * reach + 1; }
    float at(int i, int o) const { return values[size_t(i) * size_t(columns()) + size_t(o + reach)]; }
};

Responses ridgeResponses(const Sampler& sampler, const Reference& reference, const Ridge& ridge, int reach)
{
    Responses r;
    r.n = int(reference.points.size());
    r.reach = reach;
    r.values.assign(size_t(r.n) * size_t(r.columns()), 0.0f);
    for (int i = 0; i < r.n; ++i) {
        for (int o = -reach; o <= reach; ++o) {
            const Vec q = reference.points[size_t(i)] + double(o) * reference.normals[size_t(i)];
            if (sampler.inside(q))
                r.values[size_t(i) * size_t(r.columns()) + size_t(o + reach)] = float(ridge.along(q, reference.normals[size_t(i)]));
        }
    }
    return r;
}

// A detected piece lies on an edge of the wire, half the wire's width off its middle: the anchor
// moves to the strongest ridge within that distance.
void centreAnchorsOnTheRidge(Anchors& anchors, const Responses& responses, double maximumWidth)
{
    const int slack = int(std::ceil(maximumWidth / 2)) + 1;
    for (int i = 0; i < responses.n; ++i) {
        double& a = anchors.offset[size_t(i)];
        if (std::isnan(a))
            continue;
        const int centre = int(std::lround(a));
        int best = std::clamp(centre, -responses.reach, responses.reach);
        for (int o = std::max(-responses.reach, centre - slack); o <= std::min(responses.reach, centre + slack); ++o)
            if (responses.at(i, o) > responses.at(i, best))
                best = o;
        a = best;
    }
}

// The best path across the offsets: strong ridge, gentle bends, near the anchors and the guide.
std::vector<int> bestPath(const Responses& responses, const Anchors& anchors)
{
    const int n = responses.n, reach = responses.reach, k = responses.columns();
    constexpr double kBend = 1.0;  // cost per squared pixel of sideways move per step
    // Weak pulls: towards the detected pieces and towards the guide. The ridge itself decides;
    // the pulls only choose between ridges of like strength (a wire and an edge beside it).
    constexpr double kAnchorPull = 2.0;  // cost per pixel off a detected piece
    constexpr double kGuidePull = 0.5;  // cost per pixel off the guide
    constexpr int kMaximumMove = 2;  // pixels sideways per step: at most 45 degrees off the reference
    std::vector<double> cost(static_cast<size_t>(k)), next(static_cast<size_t>(k));
    std::vector<int> from(static_cast<size_t>(n) * static_cast<size_t>(k), 0);
    auto local = [&](int i, int o) {
        double c = -responses.at(i, o) + kGuidePull * std::abs(o);
        const double a = anchors.offset[size_t(i)];
        if (!std::isnan(a))
            c += kAnchorPull * std::max(0.0, std::abs(o - a) - 3.0);
        return c;
    };
    for (int o = -reach; o <= reach; ++o)
        cost[size_t(o + reach)] = local(0, o);
    for (int i = 1; i < n; ++i) {
        for (int o = -reach; o <= reach; ++o) {
            double best = std::numeric_limits<double>::max();
            int arg = o;
            for (int m = std::max(-reach, o - kMaximumMove); m <= std::min(reach, o + kMaximumMove); ++m) {
                const double c = cost[size_t(m + reach)] + kBend * (o - m) * (o - m);
                if (c < best) {
                    best = c;
                    arg = m;
                }
            }
            next[size_t(o + reach)] = best + local(i, o);
            from[size_t(i) * size_t(k) + size_t(o + reach)] = arg;
        }
        std::swap(cost, next);
    }
    std::vector<int> offset(static_cast<size_t>(n));
    offset[size_t(n - 1)] = int(std::min_element(cost.begin(), cost.end()) - cost.begin()) - reach;
    for (int i = n - 1; i > 0; --i)
        offset[size_t(i - 1)] = from[size_t(i) * size_t(k) + size_t(offset[size_t(i)] + reach)];
    return offset;
}

// The ridge's strength along the path, and the strength that counts as the wire showing: a good
// share of what the wire shows where it was detected (else of the strongest quarter of the path),
// and well above what the ridge measure gives beside the path (texture, noise).
struct Evidence
{
    std::vector<double> value;
    double threshold = 0;
    double pathMedian = 0;  // the typical strength along the path
    double besideMedian = 0;  // and beside it
    bool strong(int i) const { return value[size_t(i)] >= threshold; }
};

Evidence evidenceAlong(const Responses& responses, const std::vector<int>& path, const Anchors& anchors, double maximumWidth)
{
    Evidence e;
    e.value.resize(size_t(responses.n));
    std::vector<double> anchored, beside;
    const int aside = int(std::ceil(maximumWidth / 2)) + 4;
    for (int i = 0; i < responses.n; ++i) {
        const int o = path[size_t(i)];
        e.value[size_t(i)] = responses.at(i, o);
        if (!std::isnan(anchors.offset[size_t(i)]))
            anchored.push_back(e.value[size_t(i)]);
        for (int side : {-1, 1}) {
            const int b = o + side * aside;
            if (b >= -responses.reach && b <= responses.reach)
                beside.push_back(responses.at(i, b));
        }
    }
    const double reference = anchored.empty() ? percentile(e.value, 0.75) : median(anchored);
    constexpr double kMinimumContrast = 4.0;  // grey levels
    constexpr double kShareOfTheWire = 0.35;
    constexpr double kAboveTheSurroundings = 2.0;
    e.threshold = std::max({kMinimumContrast, kShareOfTheWire * reference, kAboveTheSurroundings * median(beside)});
    e.pathMedian = median(e.value);
    e.besideMedian = median(beside);
    return e;
}

// The samples the line runs over, first to last: grown from the anchored stretch (else from the
// longest stretch of contrast) in both directions. A stretch of contrast beyond a short gap joins
// when it is not a speck; beyond a long gap only when it is long, the wire going on (behind a
// branch, across a patch of its own colour). Empty (first > last) when nothing is long enough.
struct Extent
{
    int first = 0, last = -1;
    bool empty() const { return first > last; }
};

Extent lineExtent(const Evidence& evidence, const Anchors& anchors, const TraceParameters& p, double guideLength)
{
    const int n = int(evidence.value.size());
    const int bridgeSamples = int(p.maximumBridge / p.step);
    const int minimumRunSamples = std::max(1, int(p.minimumRun / p.step));
    const int longRunSamples = std::max(minimumRunSamples, int(p.longRun / p.step));
    Extent extent;
    int startFirst = -1, startLast = -1;
    for (int i = std::max(0, anchors.first); anchors.first >= 0 && i <= anchors.last; ++i) {
        if (!evidence.strong(i))
            continue;
        startFirst = startFirst < 0 ? i : startFirst;
        startLast = i;
    }
    const bool anchored = startFirst >= 0;
    if (!anchored) {
        // The longest stretch of contrast stands in for the anchors.
        int bestLength = 0;
        for (int i = 0; i < n;) {
            if (!evidence.strong(i)) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < n && evidence.strong(j + 1))
                ++j;
            if (j - i + 1 > bestLength) {
                bestLength = j - i + 1;
                startFirst = i;
                startLast = j;
            }
            i = j + 1;
        }
        if (startFirst < 0)
            return extent;
    }
    auto grow = [&](int startAt, int direction) {
        int last = startAt;
        for (int i = startAt + direction; i >= 0 && i < n;) {
            if (!evidence.strong(i)) {
                i += direction;
                continue;
            }
            int j = i;
            while (j + direction >= 0 && j + direction < n && evidence.strong(j + direction))
                j += direction;
            const int gap = std::abs(i - last) - 1;
            const int run = std::abs(j - i) + 1;
            if (gap == 0 || (gap <= bridgeSamples && run >= minimumRunSamples) || run >= longRunSamples)
                last = j;
            i = j + direction;
        }
        return last;
    };
    extent.first = grow(startFirst, -1);
    extent.last = grow(startLast, 1);
    if (!anchored) {
        // Without the detection's word for it, the wire must show along a good part of the guide:
        // shorter stretches of contrast are texture.
        int strongCount = 0;
        for (int i = extent.first; i <= extent.last; ++i)
            strongCount += evidence.strong(i) ? 1 : 0;
        if (strongCount * p.step < std::max(30.0, 0.2 * guideLength))
            return Extent{};
    }
    return extent;
}

// The middle of the wire at every sample of the extent: the path where the wire shows, drawn
// straight across the stretches where it does not. A straight wire is the line through the
// stretches of contrast, which also runs true where the path could only guess.
std::vector<Vec> centreLine(const Reference& reference, const std::vector<int>& offsets, const Evidence& evidence,
                            const Extent& extent, bool straight)
{
    const int n = int(reference.points.size());
    std::vector<double> path(offsets.begin(), offsets.end());
    int previousStrong = extent.first;
    for (int i = extent.first + 1; i <= extent.last; ++i) {
        if (!evidence.strong(i) && i != extent.last)
            continue;
        for (int m = previousStrong + 1; m < i; ++m)
            path[size_t(m)] = path[size_t(previousStrong)]
                              + (path[size_t(i)] - path[size_t(previousStrong)]) * (m - previousStrong) / (i - previousStrong);
        previousStrong = i;
    }
    std::vector<Vec> centre(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        centre[size_t(i)] = reference.points[size_t(i)] + path[size_t(i)] * reference.normals[size_t(i)];
    if (straight) {
        std::vector<cv::Point2f> cloud;
        for (int i = extent.first; i <= extent.last; ++i)
            if (evidence.strong(i))
                cloud.emplace_back(float(centre[size_t(i)].x), float(centre[size_t(i)].y));
        if (cloud.size() >= 2) {
            cv::Vec4f fit;
            cv::fitLine(cloud, fit, cv::DIST_HUBER, 0, 0.01, 0.01);
            const Vec direction = unit({fit[0], fit[1]});
            const Vec origin{fit[2], fit[3]};
            for (int i = extent.first; i <= extent.last; ++i)
                centre[size_t(i)] = origin + dot(centre[size_t(i)] - origin, direction) * direction;
        }
        return centre;
    }
    // Pixel steps of the path smoothed out along the line.
    const std::vector<Vec> raw = centre;
    constexpr int kSmoothing = 4;
    for (int i = extent.first; i <= extent.last; ++i) {
        const int r = std::min({kSmoothing, i - extent.first, extent.last - i});
        Vec sum;
        for (int m = i - r; m <= i + r; ++m)
            sum = sum + raw[size_t(m)];
        centre[size_t(i)] = (1.0 / (2 * r + 1)) * sum;
    }
    return centre;
}

// The extent without its fading ends: samples at either end clearly weaker than the wire's typical
// strength along the extent (85 %: a wire's blurred end shows a few pixels beyond it).
Extent withoutFadingEnds(const Evidence& evidence, Extent extent)
{
    const std::vector<double> along(evidence.value.begin() + extent.first, evidence.value.begin() + extent.last + 1);
    const double faded = 0.85 * median(along);
    while (extent.last - extent.first > 2 && evidence.value[size_t(extent.first)] < faded)
        ++extent.first;
    while (extent.last - extent.first > 2 && evidence.value[size_t(extent.last)] < faded)
        --extent.last;
    return extent;
}

// The wire's width and the offset of its middle at each sample of the extent: measured where the
// wire shows, carried over the stretches where it does not, and smoothed along the line so that
// texture beside the wire does not widen the mask or push it aside in spots. Widths 0 everywhere
// when nothing was measured.
struct Profile
{
    std::vector<double> widths;
    std::vector<double> shifts;  // along the normal of the centre line
    std::vector<Vec> normals;
    bool measured = false;
};

// Running median (widths: a little above the median) over about 30 pixels along the line, carried
// on from the nearest measured sample across the stretches without one.
std::vector<double> smoothedAlong(const std::vector<double>& values, const std::vector<bool>& valid, const Extent& extent,
                                  double share, double step)
{
    const int n = int(values.size());
    const int window = std::max(2, int(std::lround(15.0 / step)));
    std::vector<double> out(static_cast<size_t>(n), 0.0);
    std::vector<bool> set(static_cast<size_t>(n), false);
    for (int i = extent.first; i <= extent.last; ++i) {
        std::vector<double> near;
        for (int m = std::max(extent.first, i - window); m <= std::min(extent.last, i + window); ++m)
            if (valid[size_t(m)])
                near.push_back(values[size_t(m)]);
        if (near.size() >= 3) {
            out[size_t(i)] = percentile(near, share);
            set[size_t(i)] = true;
        }
    }
    int previous = -1;
    for (int i = extent.first; i <= extent.last; ++i) {
        if (!set[size_t(i)])
            continue;
        for (int m = previous < 0 ? extent.first : previous + 1; m < i; ++m)
            out[size_t(m)] = previous < 0 || i - m < m - previous ? out[size_t(i)] : out[size_t(previous)];
        previous = i;
    }
    if (previous >= 0)
        for (int m = previous + 1; m <= extent.last; ++m)
            out[size_t(m)] = out[size_t(previous)];
    return out;
}

Profile profileAlong(const cv::Mat& grey, const std::vector<Vec>& centre, const Evidence& evidence, const Extent& extent,
                     int polarity, double maximumWidth, double step)
{
    const int n = int(centre.size());
    Profile profile;
    std::vector<double> widths(static_cast<size_t>(n), 0.0), shifts(static_cast<size_t>(n), 0.0);
    std::vector<bool> valid(static_cast<size_t>(n), false);
    const std::vector<Vec> tangents = tangentsOf(smoothed(centre, 2), 3);
    profile.normals.resize(static_cast<size_t>(n));
    const double limit = maximumWidth / 2 + 4;
    int count = 0;
    for (int i = 0; i < n; ++i)
        profile.normals[size_t(i)] = perpendicular(tangents[size_t(i)]);
    for (int i = extent.first; i <= extent.last; ++i) {
        if (!evidence.strong(i))
            continue;
        const Vec normal = profile.normals[size_t(i)];
        const RidgeProfile r = ridgeProfileAt(grey, {centre[size_t(i)].x, centre[size_t(i)].y}, {normal.x, normal.y},
                                              polarity, limit);
        if (r.width <= 0)
            continue;
        widths[size_t(i)] = r.width;
        shifts[size_t(i)] = r.shift;
        valid[size_t(i)] = true;
        ++count;
    }
    if (count < 3) {
        profile.widths.assign(static_cast<size_t>(n), 0.0);
        profile.shifts.assign(static_cast<size_t>(n), 0.0);
        return profile;
    }
    profile.widths = smoothedAlong(widths, valid, extent, 0.6, step);
    // A wire's width changes slowly along it (perspective): spots measured far off the wire's
    // typical width (a dark patch beside it, an edge it runs along) are brought back near it.
    std::vector<double> all;
    for (int i = 0; i < n; ++i)
        if (valid[size_t(i)])
            all.push_back(widths[size_t(i)]);
    const double typical = median(all);
    for (int i = extent.first; i <= extent.last; ++i)
        profile.widths[size_t(i)] = std::clamp(profile.widths[size_t(i)], 0.75 * typical, 1.35 * typical);
    profile.shifts = smoothedAlong(shifts, valid, extent, 0.5, step);
    profile.measured = true;
    return profile;
}

// The centre line moved onto the middle of the wire as its profile shows it; a straight wire's
// refitted through the moved samples.
std::vector<Vec> recentred(std::vector<Vec> centre, const Profile& profile, const Evidence& evidence, const Extent& extent,
                           bool straight)
{
    for (int i = extent.first; i <= extent.last; ++i)
        centre[size_t(i)] = centre[size_t(i)] + profile.shifts[size_t(i)] * profile.normals[size_t(i)];
    if (!straight)
        return centre;
    std::vector<cv::Point2f> cloud;
    for (int i = extent.first; i <= extent.last; ++i)
        if (evidence.strong(i))
            cloud.emplace_back(float(centre[size_t(i)].x), float(centre[size_t(i)].y));
    if (cloud.size() < 2)
        return centre;
    cv::Vec4f fit;
    cv::fitLine(cloud, fit, cv::DIST_HUBER, 0, 0.01, 0.01);
    const Vec direction = unit({fit[0], fit[1]});
    const Vec origin{fit[2], fit[3]};
    for (int i = extent.first; i <= extent.last; ++i)
        centre[size_t(i)] = origin + dot(centre[size_t(i)] - origin, direction) * direction;
    return centre;
}

struct Trace
{
    int polarity = 1;
    Responses responses;
    std::vector<int> path;
    Evidence evidence;
};

// The path of one polarity (dark wire: 1, light: -1) across the responses.
Trace traceWithPolarity(const Sampler& sampler, const Reference& reference, const Anchors& anchors, double maximumWidth,
                        int reach, int polarity)
{
    Trace t;
    t.polarity = polarity;
    const Ridge ridge(sampler, maximumWidth, polarity);
    t.responses = ridgeResponses(sampler, reference, ridge, reach);
    Anchors centred = anchors;
    centreAnchorsOnTheRidge(centred, t.responses, maximumWidth);
    t.path = bestPath(t.responses, centred);
    t.evidence = evidenceAlong(t.responses, t.path, centred, maximumWidth);
    return t;
}

}  // namespace

RidgeProfile ridgeProfileAt(const cv::Mat& grey, cv::Point2d centre, cv::Point2d normal, int polarity, double limit)
{
    if (grey.empty() || grey.type() != CV_8UC1 || limit <= 1)
        return {};
    const Sampler sampler(grey);
    const Vec c0{centre.x, centre.y};
    const Vec n = unit({normal.x, normal.y});
    const Vec t{n.y, -n.x};
    constexpr double kStep = 0.5;
    const int half = int(std::ceil(limit / kStep));
    // The profile across, averaged over a few pixels along the wire; dark ridge as a dip.
    std::vector<double> q(static_cast<size_t>(2 * half + 1));
    for (int k = -half; k <= half; ++k) {
        double sum = 0;
        for (double s : {-3.0, -1.5, 0.0, 1.5, 3.0})
            sum += sampler.at(c0 + (k * kStep) * n + s * t);
        q[size_t(k + half)] = polarity * sum / 5;
    }
    // The path may lie aside of the middle, up to half a thick cable's width: the darkest point near it.
    int middle = half;
    const int slack = std::min(half / 2, int(8 / kStep));
    for (int k = -slack; k <= slack; ++k)
        if (q[size_t(half + k)] < q[size_t(middle)])
            middle = half + k;
    // Each side's level: the highest the profile climbs before it turns down for good. A dip of
    // up to a few pixels is climbed over: a thick cable's sheen is a bump inside the cable.
    const int dipAllowance = int(3 / kStep);
    auto topOf = [&](int direction) {
        double top = q[size_t(middle)];
        int topAt = middle;
        int down = 0;
        for (int k = middle + direction; k >= 0 && k < int(q.size()); k += direction) {
            if (q[size_t(k)] > top) {
                top = q[size_t(k)];
                topAt = k;
                down = 0;
            } else if (q[size_t(k)] < top - 0.25 * (top - q[size_t(middle)]) && ++down > dipAllowance) {
                break;
            }
        }
        return topAt;
    };
    const int topRight = topOf(1), topLeft = topOf(-1);
    // The depth against the nearer level: beside a bright patch on one side only, the far climb
    // into the patch is not the wire's edge.
    const double depth = std::min(q[size_t(topRight)], q[size_t(topLeft)]) - q[size_t(middle)];
    if (depth < 2.0)
        return {};
    // Per side: where the climb reaches half the depth, and the edge where the slope has faded
    // to a fifth of its steepest near the half: the wire's edge including its blur.
    struct Side
    {
        int half = -1, edge = -1;
    };
    auto sideTo = [&](int direction, int topAt) -> Side {
        int at = middle;
        while (at != topAt && q[size_t(at)] < q[size_t(middle)] + depth / 2)
            at += direction;
        double steepest = 0;
        for (int m = at - 3; m <= at + 3; ++m) {
            const int a = std::clamp(m, 0, int(q.size()) - 1), b = std::clamp(m + direction, 0, int(q.size()) - 1);
            steepest = std::max(steepest, q[size_t(b)] - q[size_t(a)]);
        }
        int edge = at;
        while (edge != topAt && q[size_t(edge + direction)] - q[size_t(edge)] > 0.2 * steepest)
            edge += direction;
        return {at, edge};
    };
    const Side right = sideTo(1, topRight), left = sideTo(-1, topLeft);
    RidgeProfile profile;
    profile.width = (right.edge - left.edge) * kStep;
    // The middle between the two half-depth crossings: a sheen along one side of a thick cable
    // moves the darkest pixel, not the cable's middle.
    profile.shift = ((right.half + left.half) / 2.0 - half) * kStep;
    return profile;
}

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
    const std::vector<Vec> guidePoints = polylineOf(guide);
    for (size_t i = 0; i + 1 < guidePoints.size(); ++i)
        traced.guideLength += length(guidePoints[i + 1] - guidePoints[i]);
    if (grey.empty() || grey.type() != CV_8UC1 || detected.empty() || guidePoints.size() < 2)
        return traced;
    const Sampler sampler(grey);
    const Reference reference = straight ? straightReference(guidePoints, p) : curveReference(guidePoints, p);
    const int n = int(reference.points.size());
    if (n < 2)
        return traced;
    const int reach = std::max(4, int(std::lround(p.reach)));

    // When the detection found nothing it returns the guide itself; the ridge under the guide
    // may still be found, without anchors.
    const Anchors anchors = isGuideItself(detected, guide) ? Anchors{std::vector<double>(size_t(n), std::nan("")), -1, -1, 0}
                                                            : anchorsFromDetection(reference, detected, reach, p.step);
    // Dark or light. Wires are mostly dark; a light ridge runs beside every dark wire where
    // something dark lies near its other side, as strong as the wire itself at most. So a light
    // wire is one whose ridge is clearly stronger than any dark one along the guide.
    const Trace dark = traceWithPolarity(sampler, reference, anchors, maximumWidth, reach, 1);
    const Trace light = traceWithPolarity(sampler, reference, anchors, maximumWidth, reach, -1);
    constexpr double kLightOverDark = 2.0;
    const Trace& trace = light.evidence.pathMedian > kLightOverDark * dark.evidence.pathMedian ? light : dark;

    const Extent extent = lineExtent(trace.evidence, anchors, p, traced.guideLength);
    if (extent.empty())
        return traced;  // no ridge along enough of the guide: repaired as detected (or drawn)
    std::vector<Vec> centre = centreLine(reference, trace.path, trace.evidence, extent, straight);
    const Profile profile = profileAlong(grey, centre, trace.evidence, extent, trace.polarity, maximumWidth, p.step);
    if (profile.measured)
        centre = recentred(centre, profile, trace.evidence, extent, straight);
    const std::vector<double>& widths = profile.widths;

    // The mask's round ends reach half its width beyond the last sample: where the wire ends
    // inside the photo the line stops that much short, so that nothing beyond the wire's end is
    // repaired. At the photo's border it goes on to the border.
    Extent drawn = extent;
    if (profile.measured) {
        const auto insideBy = [&grey](Vec q, double margin) {
            return q.x >= margin && q.y >= margin && q.x <= grey.cols - 1 - margin && q.y <= grey.rows - 1 - margin;
        };
        const double firstHalf = widths[size_t(extent.first)] / 2, lastHalf = widths[size_t(extent.last)] / 2;
        const int firstTrim = int(std::lround(firstHalf / p.step)), lastTrim = int(std::lround(lastHalf / p.step));
        // An end a few pixels from the border may be the wire's blurred end showing on towards the
        // border: without that fade it is inside, and the line stops there.
        const Extent core = withoutFadingEnds(trace.evidence, extent);
        if (insideBy(centre[size_t(extent.first)], 2 * firstHalf + 2)) {
            if (drawn.last - drawn.first > 2 * firstTrim)
                drawn.first += firstTrim;
        } else if (insideBy(centre[size_t(core.first)], firstHalf + 2)) {
            drawn.first = core.first;
        }
        if (insideBy(centre[size_t(extent.last)], 2 * lastHalf + 2)) {
            if (drawn.last - drawn.first > 2 * lastTrim)
                drawn.last -= lastTrim;
        } else if (insideBy(centre[size_t(core.last)], lastHalf + 2)) {
            drawn.last = core.last;
        }
    }
    traced.traced = true;
    traced.detectedPieces = anchors.pieces;
    traced.lines.clear();
    const int pieceSamples = std::max(1, int(std::lround(8.0 / p.step)));
    std::vector<double> pieceWidths;
    for (int i = drawn.first; i < drawn.last; i += pieceSamples) {
        const int j = std::min(drawn.last, i + pieceSamples);
        traced.lines.push_back(lineFrom(centre[size_t(i)].x, centre[size_t(i)].y, centre[size_t(j)].x, centre[size_t(j)].y));
        double w = 0;
        for (int m = i; m <= j; ++m)
            w = std::max(w, widths[size_t(m)]);
        pieceWidths.push_back(w);
    }
    if (widths[size_t(extent.first)] > 0) {
        for (double w : pieceWidths) {
            // The margin takes in a centre half a pixel off and blur beyond the measured fade.
            const float masked = std::max(3.0f, std::min(maximumWidth, float(std::ceil(w + p.widthMargin))));
            traced.widths.push_back(masked);
        }
        std::vector<double> all(traced.widths.begin(), traced.widths.end());
        traced.width = float(percentile(all, 0.5));
    }

    double along = 0;
    for (int i = 0; i < n; ++i) {
        if (!reference.withinGuide[size_t(i)])
            continue;
        along += p.step;
        if (!std::isnan(anchors.offset[size_t(i)]))
            traced.detectedLength += p.step;
        if (i >= extent.first && i <= extent.last)
            traced.tracedLength += p.step;
    }
    // Lengths are counted on the reference and scaled to the guide as drawn.
    if (along > 0) {
        traced.detectedLength = std::min(traced.guideLength, traced.detectedLength * traced.guideLength / along);
        traced.tracedLength = std::min(traced.guideLength, traced.tracedLength * traced.guideLength / along);
    }
    return traced;
}

}  // namespace linedetect
