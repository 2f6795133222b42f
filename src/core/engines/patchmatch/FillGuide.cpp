#include "core/engines/patchmatch/FillGuide.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace fillguide {
namespace {

constexpr float kDegree = 3.14159265f / 180.0f;
// Edges are looked for in a band around the hole this wide (a fraction of the hole's radius, within
// these bounds): wide enough to measure an edge's direction and bend, narrow enough that the edge
// measured is the one that enters the hole.
constexpr float kBandOfRadius = 0.5f;
constexpr float kMinBand = 8.0f;
constexpr float kMaxBand = 24.0f;
// An edge is strong when its gradient is among the strongest around the hole and above a floor that
// grain and jpeg blocks stay below.
constexpr int kEdgePercentile = 85;
constexpr float kMinEdge = 48.0f;
// An edge whose pixels wander further than this from a smooth curve is texture, not structure.
constexpr float kMaxWobble = 1.0f;
// Edge pixels nearer the hole than this place its end but do not set its direction.
constexpr float kSteeringFrom = 3.0f;
// The least bend (in pixels over half the measured edge) taken as a curve rather than noise.
constexpr float kMinBend = 0.75f;
constexpr int kMaxEnds = 16;
// Pairing: the largest angle between an end's direction and the chord to its partner, and the
// costs above which a pair is refused (angles in units of their scales; colours relative to the
// contrast of the two edges).
// Edges fitted by a circle much larger than the gap between them are continued as the smooth cubic.
constexpr double kMaxArcRadius = 20.0;
constexpr float kMaxChordAngle = 50.0f * kDegree;
constexpr float kAsymmetryScale = 30.0f * kDegree;
constexpr float kBendScale = 60.0f * kDegree;
constexpr float kMaxColourCost = 0.75f;
constexpr float kMaxGeometryCost = 1.2f;
constexpr float kMaxPairCost = 1.5f;
// A continued edge runs through the hole: at most this share of its points may lie on known pixels
// (the photo there has no such edge).
constexpr float kMaxOutside = 0.1f;
// Regions: colour and texture clusters of the known pixels.
constexpr int kRegions = 8;
constexpr int kClusterSamples = 12000;
constexpr int kClusterIterations = 8;
constexpr float kTextureWeight = 1.0f;
constexpr float kSameRegion = 14.0f;
// The neighbourhood whose most common cluster a pixel takes: this fraction of the shorter side.
constexpr int kModeDivisor = 60;
// Clusters are made of the pixels whose slope is below this percentile (and any below kMinSteep).
constexpr int kFlatPercentile = 80;
constexpr float kMinSteep = 40.0f;
// A region counts on the hole's border when it holds this share of the border's pixels.
constexpr float kMinBorderShare = 0.02f;
// A region with less than this share of the border may join the others near it but not keep them out.
constexpr float kMajorShare = 0.1f;
// A hole pixel may take the regions whose border, measured through the hole, is at most this much
// further than the nearest border (a factor and a margin in pixels).
constexpr float kNearFactor = 1.5f;
constexpr float kNearMargin = 8.0f;
// How far, in the analysed image's pixels, a band's mirror may follow the edge outside the hole
// before turning back, and over how many the two ends' mirrors are crossfaded in the middle.
constexpr float kMirrorReach = 24.0f;
constexpr float kCrossfade = 4.0f;
// How far beyond its ends a continued edge divides the border.
constexpr float kBarrierOvershoot = 4.0f;

float dot(cv::Point2f a, cv::Point2f b)
{
    return a.x * b.x + a.y * b.y;
}

float cross(cv::Point2f a, cv::Point2f b)
{
    return a.x * b.y - a.y * b.x;
}

cv::Point2f unit(cv::Point2f v)
{
    const float n = std::hypot(v.x, v.y);
    return n > 1e-6f ? v * (1.0f / n) : cv::Point2f(0, 0);
}

float signedAngle(cv::Point2f from, cv::Point2f to)
{
    return std::atan2(cross(from, to), dot(from, to));
}

float colourDistance(const cv::Vec3f& a, const cv::Vec3f& b)
{
    return float(cv::norm(a - b));
}

// The hole filled with the nearest known pixel's value, so that its border makes no edge.
cv::Mat withNearestFill(const cv::Mat& grey, const cv::Mat& hole)
{
    cv::Mat distance, nearest;
    cv::distanceTransform(hole, distance, nearest, cv::DIST_L2, 3, cv::DIST_LABEL_PIXEL);
    double most = 0;
    cv::minMaxLoc(nearest, nullptr, &most);
    std::vector<uchar> value(size_t(most) + 1, 0);
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            if (!hole.at<uchar>(y, x))
                value[size_t(nearest.at<int>(y, x))] = grey.at<uchar>(y, x);
    cv::Mat filled = grey.clone();
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            if (hole.at<uchar>(y, x))
                filled.at<uchar>(y, x) = value[size_t(nearest.at<int>(y, x))];
    return filled;
}

cv::Vec3f meanColour(const cv::Mat& lab, const cv::Mat& hole, const std::vector<cv::Point2f>& points)
{
    cv::Vec3f sum(0, 0, 0);
    int n = 0;
    for (const cv::Point2f& p : points) {
        const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        if (x < 0 || y < 0 || x >= lab.cols || y >= lab.rows || hole.at<uchar>(y, x))
            continue;
        sum += lab.at<cv::Vec3f>(y, x);
        ++n;
    }
    return n ? sum * (1.0f / float(n)) : sum;
}

// The ends of the strong edges that enter the hole, in the coordinates of the region of interest.
std::vector<EdgeEnd> findEnds(const cv::Mat& bgr, const cv::Mat& hole, float band)
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    grey = withNearestFill(grey, hole);
    cv::GaussianBlur(grey, grey, cv::Size(0, 0), 1.0);
    cv::Mat toHole;
    cv::distanceTransform(hole == 0, toHole, cv::DIST_L2, 3);
    cv::Mat gx, gy, magnitude;
    cv::Sobel(grey, gx, CV_32F, 1, 0);
    cv::Sobel(grey, gy, CV_32F, 0, 1);
    cv::magnitude(gx, gy, magnitude);
    std::vector<float> ringValues;
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x) {
            const float d = toHole.at<float>(y, x);
            if (d >= 1.0f && d <= band)
                ringValues.push_back(magnitude.at<float>(y, x));
        }
    if (ringValues.empty())
        return {};
    const size_t k = ringValues.size() * kEdgePercentile / 100;
    std::nth_element(ringValues.begin(), ringValues.begin() + long(k), ringValues.end());
    const float high = std::max(kMinEdge, ringValues[k]);
    cv::Mat edges;
    gx.convertTo(gx, CV_16S);
    gy.convertTo(gy, CV_16S);
    cv::Canny(gx, gy, edges, double(high) * 0.5, double(high), true);
    // An edge is followed out to twice the band: a bend shows over a longer run.
    const float reach = 2 * band;
    for (int y = 0; y < edges.rows; ++y)
        for (int x = 0; x < edges.cols; ++x) {
            const float d = toHole.at<float>(y, x);
            if (d < 1.0f || d > reach)
                edges.at<uchar>(y, x) = 0;
        }
    cv::Mat component;
    const int count = cv::connectedComponents(edges, component, 8, CV_32S);
    std::vector<std::vector<cv::Point>> pixels{size_t(count)};
    std::vector<float> nearest(static_cast<size_t>(count), std::numeric_limits<float>::max());
    for (int y = 0; y < edges.rows; ++y)
        for (int x = 0; x < edges.cols; ++x) {
            const int c = component.at<int>(y, x);
            if (c <= 0)
                continue;
            pixels[size_t(c)].emplace_back(x, y);
            nearest[size_t(c)] = std::min(nearest[size_t(c)], toHole.at<float>(y, x));
        }
    cv::Mat lab;
    {
        cv::Mat smooth;
        cv::GaussianBlur(bgr, smooth, cv::Size(0, 0), 1.0);
        cv::cvtColor(smooth, lab, cv::COLOR_BGR2Lab);
        lab.convertTo(lab, CV_32FC3);
    }
    std::vector<EdgeEnd> ends;
    std::vector<float> weights;
    for (int c = 1; c < count; ++c) {
        const std::vector<cv::Point>& chain = pixels[size_t(c)];
        if (nearest[size_t(c)] > 2.5f || float(chain.size()) < std::max(6.0f, 0.5f * band))
            continue;
        float farthest = 0;
        for (const cv::Point& p : chain)
            farthest = std::max(farthest, toHole.at<float>(p));
        if (farthest < 0.6f * band)
            continue;
        farthest = std::min(farthest, reach);
        // The chain's own axis, then a parabola across it: the direction where the edge meets the
        // hole, unbiased by the edge's bend.
        cv::Point2f mean(0, 0);
        for (const cv::Point& p : chain)
            mean += cv::Point2f(p);
        mean *= 1.0f / float(chain.size());
        float sxx = 0, sxy = 0, syy = 0;
        for (const cv::Point& p : chain) {
            const cv::Point2f d = cv::Point2f(p) - mean;
            sxx += d.x * d.x;
            sxy += d.x * d.y;
            syy += d.y * d.y;
        }
        const float angle = 0.5f * std::atan2(2 * sxy, sxx - syy);
        const cv::Point2f u(std::cos(angle), std::sin(angle)), v(-u.y, u.x);
        // The last pixels before the hole bend towards it (the smoothing reaches across the border),
        // so they place the end but do not steer it.
        std::vector<float> ts, ss;
        std::vector<cv::Point2f> steering;
        float entryT = 0;
        int entryCount = 0;
        float farT = 0;
        for (const cv::Point& p : chain) {
            const cv::Point2f d = cv::Point2f(p) - mean;
            const float t = dot(d, u);
            const float distance = toHole.at<float>(p);
            if (distance <= nearest[size_t(c)] + 1.0f) {
                entryT += t;
                ++entryCount;
            }
            if (distance >= farthest - 1.0f)
                farT = t;
            if (distance >= kSteeringFrom) {
                ts.push_back(t);
                ss.push_back(dot(d, v));
                steering.push_back(cv::Point2f(p));
            }
        }
        entryT /= float(std::max(1, entryCount));
        if (ts.size() < 5)
            continue;
        const auto fitOf = [&](int terms, float* f) {
            cv::Mat a(int(ts.size()), terms, CV_32F), b(int(ts.size()), 1, CV_32F, ss.data()), fit;
            for (size_t i = 0; i < ts.size(); ++i)
                for (int k = 0; k < terms; ++k)
                    a.at<float>(int(i), k) = std::pow(ts[i], float(k));
            if (!cv::solve(a, b, fit, cv::DECOMP_SVD))
                return std::numeric_limits<float>::max();
            double squares = 0;
            for (size_t i = 0; i < ts.size(); ++i) {
                float r = ss[i];
                for (int k = 0; k < terms; ++k)
                    r -= fit.at<float>(k) * std::pow(ts[i], float(k));
                squares += double(r * r);
            }
            for (int k = 0; k < 3; ++k)
                f[k] = k < terms ? fit.at<float>(k) : 0.0f;
            return float(std::sqrt(squares / double(ts.size())));
        };
        float f[3];
        if (fitOf(3, f) > kMaxWobble)
            continue;
        // A bend too slight to measure is left out: extrapolated to the end, its noise would steer
        // a straight edge off.
        const auto [lowT, highT] = std::minmax_element(ts.begin(), ts.end());
        const float half = 0.5f * (*highT - *lowT);
        if (std::abs(f[2]) * half * half < kMinBend)
            fitOf(2, f);
        const float f0 = f[0], f1 = f[1], f2 = f[2];
        EdgeEnd end;
        end.position = mean + u * entryT + v * (f0 + f1 * entryT + f2 * entryT * entryT);
        cv::Point2f direction = unit(u + v * (f1 + 2 * f2 * entryT));
        if ((entryT - farT) < 0)
            direction = -direction;
        end.direction = direction;
        // It must enter the hole, not run along its border.
        const int px = std::clamp(int(std::lround(end.position.x)), 1, toHole.cols - 2);
        const int py = std::clamp(int(std::lround(end.position.y)), 1, toHole.rows - 2);
        const cv::Point2f outward = unit(cv::Point2f(toHole.at<float>(py, px + 1) - toHole.at<float>(py, px - 1),
                                                     toHole.at<float>(py + 1, px) - toHole.at<float>(py - 1, px)));
        if (dot(direction, -outward) < 0.3f)
            continue;
        std::vector<cv::Point2f> leftSide, rightSide;
        const cv::Point2f side(-direction.y, direction.x);
        for (float s = 2; s <= band; s += 2) {
            const cv::Point2f on = end.position - direction * s;
            leftSide.push_back(on + side * 3.0f);
            rightSide.push_back(on - side * 3.0f);
        }
        end.left = meanColour(lab, hole, leftSide);
        end.right = meanColour(lab, hole, rightSide);
        float strength = 0;
        for (const cv::Point& p : chain)
            strength += magnitude.at<float>(p);
        end.strength = strength / float(chain.size());
        end.chain = std::move(steering);
        ends.push_back(end);
        weights.push_back(end.strength * float(chain.size()));
    }
    if (int(ends.size()) > kMaxEnds) {
        std::vector<size_t> order(ends.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return weights[i] > weights[j]; });
        std::vector<EdgeEnd> kept;
        for (int i = 0; i < kMaxEnds; ++i)
            kept.push_back(ends[order[size_t(i)]]);
        ends = kept;
    }
    return ends;
}

// The circle through both ends' edges when one fits them (a rim, an arc): the arc between the ends
// the first end leaves along. Empty when no circle fits or the edges are nearly straight.
bool circularContinuation(const EdgeEnd& from, const EdgeEnd& to, Curve* curve)
{
    std::vector<cv::Point2f> points = from.chain;
    points.insert(points.end(), to.chain.begin(), to.chain.end());
    if (points.size() < 10)
        return false;
    // Kasa's fit: x^2 + y^2 + D x + E y + F = 0 in the least squares, about the points' mean.
    cv::Point2f mean(0, 0);
    for (const cv::Point2f& p : points)
        mean += p;
    mean *= 1.0f / float(points.size());
    cv::Mat a(int(points.size()), 3, CV_64F), b(int(points.size()), 1, CV_64F), fit;
    for (size_t i = 0; i < points.size(); ++i) {
        const double x = points[i].x - mean.x, y = points[i].y - mean.y;
        a.at<double>(int(i), 0) = x;
        a.at<double>(int(i), 1) = y;
        a.at<double>(int(i), 2) = 1;
        b.at<double>(int(i), 0) = -(x * x + y * y);
    }
    if (!cv::solve(a, b, fit, cv::DECOMP_SVD))
        return false;
    const double cx = -fit.at<double>(0) / 2, cy = -fit.at<double>(1) / 2;
    const double radius2 = cx * cx + cy * cy - fit.at<double>(2);
    if (radius2 <= 0)
        return false;
    const double radius = std::sqrt(radius2);
    const cv::Point2f chord = to.position - from.position;
    const double chordLength = std::hypot(chord.x, chord.y);
    if (radius > kMaxArcRadius * chordLength || radius < 0.5 * chordLength)
        return false;
    double squares = 0;
    for (const cv::Point2f& p : points) {
        const double r = std::hypot(p.x - mean.x - cx, p.y - mean.y - cy) - radius;
        squares += r * r;
    }
    if (std::sqrt(squares / double(points.size())) > kMaxWobble)
        return false;
    const cv::Point2f centre(float(mean.x + cx), float(mean.y + cy));
    const double a0 = std::atan2(from.position.y - centre.y, from.position.x - centre.x);
    double a1 = std::atan2(to.position.y - centre.y, to.position.x - centre.x);
    // Around the circle the way the first end leaves.
    const cv::Point2f increasing(float(-std::sin(a0)), float(std::cos(a0)));
    const bool up = dot(increasing, from.direction) > 0;
    const double turn = 2 * 3.14159265358979;
    if (up)
        while (a1 <= a0)
            a1 += turn;
    else
        while (a1 >= a0)
            a1 -= turn;
    const int steps = std::max(2, int(std::ceil(std::abs(a1 - a0) * radius * 1.5)));
    curve->points.clear();
    curve->points.reserve(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double angle = a0 + (a1 - a0) * i / steps;
        curve->points.emplace_back(float(centre.x + radius * std::cos(angle)), float(centre.y + radius * std::sin(angle)));
    }
    curve->arc = true;
    curve->centre = centre;
    curve->radius = float(radius);
    curve->rising = up;
    return true;
}

// A cubic from one end to the other that leaves and arrives along the ends' directions, with
// handles of the length that makes it a circular arc when the two directions allow one.
std::vector<cv::Point2f> continuation(const EdgeEnd& from, const EdgeEnd& to)
{
    const cv::Point2f chord = to.position - from.position;
    const float length = std::hypot(chord.x, chord.y);
    const float turn = std::acos(std::clamp(dot(from.direction, -to.direction), -1.0f, 1.0f));
    const float handle = turn > 1e-3f ? (4.0f / 3.0f) * std::tan(turn / 4) * length / (2 * std::sin(turn / 2))
                                      : length / 3;
    const cv::Point2f p0 = from.position, p1 = from.position + from.direction * handle,
                      p2 = to.position + to.direction * handle, p3 = to.position;
    const int steps = std::max(2, int(std::ceil(length * 1.5f)));
    std::vector<cv::Point2f> points;
    points.reserve(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps), s = 1 - t;
        points.push_back(p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t));
    }
    return points;
}

std::vector<Curve> pairEnds(const std::vector<EdgeEnd>& ends, const cv::Mat& hole)
{
    struct Pair
    {
        float cost;
        size_t i, j;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < ends.size(); ++i)
        for (size_t j = i + 1; j < ends.size(); ++j) {
            const EdgeEnd& a = ends[i];
            const EdgeEnd& b = ends[j];
            const cv::Point2f chord = b.position - a.position;
            if (std::hypot(chord.x, chord.y) < 3.0f)
                continue;
            const cv::Point2f c = unit(chord);
            const float angleA = signedAngle(c, a.direction), angleB = signedAngle(-c, b.direction);
            if (std::abs(angleA) > kMaxChordAngle || std::abs(angleB) > kMaxChordAngle)
                continue;
            // An arc leaves and arrives bent to opposite sides of its chord; the same side is an S.
            const float geometry =
                std::abs(angleA + angleB) / kAsymmetryScale + (std::abs(angleA) + std::abs(angleB)) / (2 * kBendScale);
            // Walking from a to b, a's left is b's right.
            const float contrast = colourDistance(a.left, a.right) + colourDistance(b.left, b.right) + 8.0f;
            const float colour = (colourDistance(a.left, b.right) + colourDistance(a.right, b.left)) / contrast;
            const float strength = std::max(a.strength, b.strength) / std::max(1.0f, std::min(a.strength, b.strength));
            if (geometry > kMaxGeometryCost || colour > kMaxColourCost || strength > 4.0f)
                continue;
            if (geometry + colour > kMaxPairCost)
                continue;
            pairs.push_back({geometry + colour, i, j});
        }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.cost < y.cost; });
    std::vector<char> used(ends.size(), 0);
    std::vector<Curve> curves;
    for (const Pair& pair : pairs) {
        if (used[pair.i] || used[pair.j])
            continue;
        Curve curve;
        curve.startPoint = ends[pair.i].position;
        curve.startDirection = ends[pair.i].direction;
        curve.endPoint = ends[pair.j].position;
        curve.endDirection = ends[pair.j].direction;
        if (!circularContinuation(ends[pair.i], ends[pair.j], &curve))
            curve.points = continuation(ends[pair.i], ends[pair.j]);
        int outside = 0, counted = 0;
        for (const cv::Point2f& p : curve.points) {
            const float fromEnds = std::min(float(cv::norm(p - ends[pair.i].position)), float(cv::norm(p - ends[pair.j].position)));
            if (fromEnds < 3.0f)
                continue;
            const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
            ++counted;
            if (x < 0 || y < 0 || x >= hole.cols || y >= hole.rows || !hole.at<uchar>(y, x))
                ++outside;
        }
        if (counted == 0 || float(outside) > kMaxOutside * float(counted))
            continue;
        used[pair.i] = used[pair.j] = 1;
        curves.push_back(std::move(curve));
    }
    return curves;
}

// Deterministic k-means over colour and texture, seeded by k-means++ with a fixed sequence.
cv::Mat clusterLabels(const cv::Mat& bgr, const cv::Mat& hole, int* regions)
{
    cv::Mat smooth, lab, grey;
    cv::GaussianBlur(bgr, smooth, cv::Size(0, 0), 2.0);
    cv::cvtColor(smooth, lab, cv::COLOR_BGR2Lab);
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Mat g, mean, meanSquare;
    grey.convertTo(g, CV_32F);
    cv::boxFilter(g, mean, CV_32F, cv::Size(7, 7));
    cv::boxFilter(g.mul(g), meanSquare, CV_32F, cv::Size(7, 7));
    const auto feature = [&](int x, int y) {
        const cv::Vec3b c = lab.at<cv::Vec3b>(y, x);
        const float m = mean.at<float>(y, x);
        const float texture = std::sqrt(std::max(0.0f, meanSquare.at<float>(y, x) - m * m));
        return cv::Vec4f(c[0], c[1], c[2], kTextureWeight * texture);
    };
    // Pixels on strong edges are left out of the clustering: their blend of the two sides would
    // make a region of its own along every edge, a thin band between the regions that no source on
    // either side could reach. Assigned afterwards, each joins the side whose colour it is nearer.
    cv::Mat gx, gy, slope;
    cv::Mat smoothGrey;
    cv::cvtColor(smooth, smoothGrey, cv::COLOR_BGR2GRAY);
    cv::Sobel(smoothGrey, gx, CV_32F, 1, 0);
    cv::Sobel(smoothGrey, gy, CV_32F, 0, 1);
    cv::magnitude(gx, gy, slope);
    const int known = int(hole.total()) - cv::countNonZero(hole);
    const int step = std::max(1, int(std::sqrt(double(known) / kClusterSamples)));
    std::vector<cv::Vec4f> samples;
    std::vector<float> slopes;
    for (int y = step / 2; y < bgr.rows; y += step)
        for (int x = step / 2; x < bgr.cols; x += step)
            if (!hole.at<uchar>(y, x))
                slopes.push_back(slope.at<float>(y, x));
    float steep = std::numeric_limits<float>::max();
    if (!slopes.empty()) {
        const size_t k = slopes.size() * kFlatPercentile / 100;
        std::nth_element(slopes.begin(), slopes.begin() + long(k), slopes.end());
        steep = std::max(kMinSteep, slopes[k]);
    }
    for (int y = step / 2; y < bgr.rows; y += step)
        for (int x = step / 2; x < bgr.cols; x += step)
            if (!hole.at<uchar>(y, x) && slope.at<float>(y, x) <= steep)
                samples.push_back(feature(x, y));
    cv::Mat labels(bgr.size(), CV_8UC1, cv::Scalar(kNoRegion));
    if (samples.empty()) {
        *regions = 0;
        return labels;
    }
    const auto distance2 = [](const cv::Vec4f& a, const cv::Vec4f& b) {
        const cv::Vec4f d = a - b;
        return d.dot(d);
    };
    std::uint64_t state = 0x5eedf111ull;
    const auto next = [&state]() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    };
    std::vector<cv::Vec4f> centres{samples[next() % samples.size()]};
    std::vector<float> nearest(samples.size(), std::numeric_limits<float>::max());
    while (int(centres.size()) < kRegions) {
        double total = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            nearest[i] = std::min(nearest[i], distance2(samples[i], centres.back()));
            total += double(nearest[i]);
        }
        if (total <= 0)
            break;
        double pick = double(next() >> 11) / double(1ull << 53) * total;
        size_t chosen = samples.size() - 1;
        for (size_t i = 0; i < samples.size(); ++i) {
            pick -= double(nearest[i]);
            if (pick <= 0) {
                chosen = i;
                break;
            }
        }
        centres.push_back(samples[chosen]);
    }
    const auto closest = [&](const cv::Vec4f& f) {
        int best = 0;
        float bestDistance = std::numeric_limits<float>::max();
        for (int c = 0; c < int(centres.size()); ++c) {
            const float d = distance2(f, centres[size_t(c)]);
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        return best;
    };
    for (int iteration = 0; iteration < kClusterIterations; ++iteration) {
        std::vector<cv::Vec4d> sums(centres.size(), cv::Vec4d(0, 0, 0, 0));
        std::vector<int> counts(centres.size(), 0);
        for (const cv::Vec4f& s : samples) {
            const int c = closest(s);
            sums[size_t(c)] += cv::Vec4d(s[0], s[1], s[2], s[3]);
            ++counts[size_t(c)];
        }
        for (size_t c = 0; c < centres.size(); ++c)
            if (counts[c])
                centres[c] = cv::Vec4f(sums[c] * (1.0 / counts[c]));
    }
    // Clusters closer than kSameRegion are one region (a sky's gradient, the two shades of a
    // texture): splitting them would only narrow the sources of a smooth fill.
    std::vector<int> region(centres.size());
    std::iota(region.begin(), region.end(), 0);
    for (size_t a = 0; a < centres.size(); ++a)
        for (size_t b = a + 1; b < centres.size(); ++b)
            if (distance2(centres[a], centres[b]) < kSameRegion * kSameRegion) {
                const int from = region[b], to = region[a];
                for (int& r : region)
                    if (r == from)
                        r = to;
            }
    std::vector<int> number(centres.size(), -1);
    int regionCount = 0;
    for (int& r : region) {
        if (number[size_t(r)] < 0)
            number[size_t(r)] = regionCount++;
        r = number[size_t(r)];
    }
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x)
            if (!hole.at<uchar>(y, x))
                labels.at<uchar>(y, x) = uchar(region[size_t(closest(feature(x, y)))]);
    *regions = regionCount;
    return labels;
}

// Distances through the hole (not across `barrier`) from the known pixels of one region on its
// border, in chamfer units of half a pixel (2 along an axis, 3 diagonally).
void borderDistances(const cv::Mat& hole, const cv::Mat& barrier, const std::vector<int>& seeds, std::vector<int>& distance)
{
    const int w = hole.cols, h = hole.rows;
    constexpr int kFar = std::numeric_limits<int>::max();
    std::fill(distance.begin(), distance.end(), kFar);
    std::vector<std::vector<int>> buckets(1);
    for (int p : seeds) {
        distance[size_t(p)] = 0;
        buckets[0].push_back(p);
    }
    const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    for (size_t d = 0; d < buckets.size(); ++d) {
        for (size_t i = 0; i < buckets[d].size(); ++i) {
            const int p = buckets[d][i];
            if (distance[size_t(p)] != int(d))
                continue;
            const int x = p % w, y = p / w;
            for (int k = 0; k < 8; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                if (!hole.at<uchar>(ny, nx) || barrier.at<uchar>(ny, nx))
                    continue;
                const int q = ny * w + nx;
                const int nd = int(d) + (k < 4 ? 2 : 3);
                if (nd < distance[size_t(q)]) {
                    distance[size_t(q)] = nd;
                    if (size_t(nd) >= buckets.size())
                        buckets.resize(size_t(nd) + 1);
                    buckets[size_t(nd)].push_back(q);
                }
            }
        }
        std::vector<int>().swap(buckets[d]);
    }
}

// The clusters made into places: each pixel takes the cluster most of its neighbourhood has (speckles
// of one texture's shades join it), then each connected piece of a cluster is a region of its own.
// Only the regions on the hole's border are numbered (the most bordering first, at most
// kMaxRegions); every other pixel is kNoRegion: a fill never takes from them.
cv::Mat borderRegions(const cv::Mat& clusters, int clusterCount, const cv::Mat& hole, int* regions)
{
    const int side = std::max(5, (std::min(hole.cols, hole.rows) / kModeDivisor) | 1);
    cv::Mat best(clusters.size(), CV_16UC1, cv::Scalar(0));
    cv::Mat mode(clusters.size(), CV_8UC1, cv::Scalar(kNoRegion));
    for (int c = 0; c < clusterCount; ++c) {
        cv::Mat votes;
        cv::boxFilter((clusters == c) / 255, votes, CV_16U, cv::Size(side, side), cv::Point(-1, -1), false);
        for (int y = 0; y < votes.rows; ++y)
            for (int x = 0; x < votes.cols; ++x)
                if (votes.at<std::uint16_t>(y, x) > best.at<std::uint16_t>(y, x)) {
                    best.at<std::uint16_t>(y, x) = votes.at<std::uint16_t>(y, x);
                    mode.at<uchar>(y, x) = uchar(c);
                }
    }
    mode.setTo(kNoRegion, hole);
    cv::Mat grown;
    cv::dilate(hole, grown, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    cv::Mat piece(clusters.size(), CV_32SC1, cv::Scalar(-1));
    std::vector<int> bordering;  // per piece: its border pixels
    for (int c = 0; c < clusterCount; ++c) {
        cv::Mat component;
        const int count = cv::connectedComponents(mode == c, component, 4, CV_32S);
        const int first = int(bordering.size());
        bordering.resize(bordering.size() + size_t(std::max(0, count - 1)), 0);
        for (int y = 0; y < component.rows; ++y)
            for (int x = 0; x < component.cols; ++x) {
                const int k = component.at<int>(y, x);
                if (k <= 0)
                    continue;
                piece.at<int>(y, x) = first + k - 1;
                if (grown.at<uchar>(y, x) && !hole.at<uchar>(y, x))
                    ++bordering[size_t(first + k - 1)];
            }
    }
    std::vector<int> order(bordering.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return bordering[size_t(a)] > bordering[size_t(b)]; });
    std::vector<int> number(bordering.size(), kNoRegion);
    int numbered = 0;
    for (int k : order) {
        if (bordering[size_t(k)] == 0 || numbered == kMaxRegions)
            break;
        number[size_t(k)] = numbered++;
    }
    cv::Mat labels(clusters.size(), CV_8UC1, cv::Scalar(kNoRegion));
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x) {
            const int k = piece.at<int>(y, x);
            if (k >= 0)
                labels.at<uchar>(y, x) = uchar(number[size_t(k)]);
        }
    *regions = numbered;
    return labels;
}

}  // namespace

Guide findStructure(const cv::Mat& bgr, const cv::Mat& holeIn)
{
    CV_Assert(bgr.type() == CV_8UC3 && holeIn.type() == CV_8UC1 && bgr.size() == holeIn.size());
    Guide guide;
    const cv::Mat hole = holeIn != 0;
    const cv::Rect box = cv::boundingRect(hole);
    if (box.empty())
        return guide;
    cv::Mat inside;
    cv::distanceTransform(hole, inside, cv::DIST_L2, 3);
    double radius = 0;
    cv::minMaxLoc(inside, nullptr, &radius);
    const float band = std::clamp(float(radius) * kBandOfRadius, kMinBand, kMaxBand);
    const int margin = int(std::ceil(band)) + 4;
    const cv::Rect roi = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin)
                         & cv::Rect(cv::Point(), bgr.size());
    std::vector<EdgeEnd> ends = findEnds(bgr(roi), hole(roi), band);
    for (EdgeEnd& end : ends) {
        end.position += cv::Point2f(roi.tl());
        for (cv::Point2f& p : end.chain)
            p += cv::Point2f(roi.tl());
    }
    guide.curves = pairEnds(ends, hole);
    guide.ends = std::move(ends);
    return guide;
}

Guide analyse(const cv::Mat& bgr, const cv::Mat& holeIn)
{
    Guide guide = findStructure(bgr, holeIn);
    const cv::Mat hole = holeIn != 0;
    if (cv::countNonZero(hole) == 0)
        return guide;
    int clusterCount = 0;
    const cv::Mat clusters = clusterLabels(bgr, hole, &clusterCount);
    guide.labels = borderRegions(clusters, clusterCount, hole, &guide.regions);
    guide.allowed = cv::Mat::zeros(bgr.size(), CV_16UC1);
    if (guide.regions == 0)
        return guide;
    cv::Mat barrier = cv::Mat::zeros(bgr.size(), CV_8UC1);
    for (const Curve& curve : guide.curves) {
        // Drawn on a few pixels beyond its ends, back along the edge it continues, so that the border
        // pixels on either side of the edge's end are on their own sides.
        std::vector<cv::Point> line;
        const size_t n = curve.points.size();
        const cv::Point2f startOut = unit(curve.points[0] - curve.points[std::min<size_t>(n - 1, 3)]);
        const cv::Point2f endOut = unit(curve.points[n - 1] - curve.points[n - 1 - std::min<size_t>(n - 1, 3)]);
        line.emplace_back(curve.points[0] + startOut * kBarrierOvershoot);
        for (const cv::Point2f& p : curve.points)
            line.emplace_back(int(std::lround(p.x)), int(std::lround(p.y)));
        line.emplace_back(curve.points[n - 1] + endOut * kBarrierOvershoot);
        // Two pixels wide: no diagonal step leaks through.
        cv::polylines(barrier, line, false, cv::Scalar(255), 2, cv::LINE_8);
    }
    // The border: known pixels beside the hole, each with its region; a region that holds too little
    // of it is noise.
    const int w = hole.cols, h = hole.rows;
    cv::Mat grown;
    cv::dilate(hole, grown, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    std::vector<std::vector<int>> seeds(size_t(guide.regions));
    int border = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (grown.at<uchar>(y, x) && !hole.at<uchar>(y, x) && !barrier.at<uchar>(y, x)) {
                const uchar region = guide.labels.at<uchar>(y, x);
                if (region < guide.regions)
                    seeds[region].push_back(y * w + x);
                ++border;
            }
    std::vector<std::vector<int>> distances;
    std::vector<int> present;
    std::vector<char> major;
    for (int r = 0; r < guide.regions; ++r) {
        if (float(seeds[size_t(r)].size()) < std::max(3.0f, kMinBorderShare * float(border)))
            continue;
        distances.emplace_back(hole.total());
        borderDistances(hole, barrier, seeds[size_t(r)], distances.back());
        present.push_back(r);
        major.push_back(float(seeds[size_t(r)].size()) >= kMajorShare * float(border));
    }
    if (present.empty())
        return guide;
    constexpr int kFar = std::numeric_limits<int>::max();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!hole.at<uchar>(y, x) || barrier.at<uchar>(y, x))
                continue;
            const size_t p = size_t(y) * size_t(w) + size_t(x);
            // The nearest of the regions that hold much of the border; a region that touches it
            // only a little (the tip of a disc cut by the hole) may join where it is as near, but
            // never keeps the others out.
            int nearest = kFar, nearestAny = kFar;
            for (size_t i = 0; i < distances.size(); ++i) {
                nearestAny = std::min(nearestAny, distances[i][p]);
                if (major[i])
                    nearest = std::min(nearest, distances[i][p]);
            }
            if (nearest == kFar)
                nearest = nearestAny;
            if (nearest == kFar)
                continue;
            const float limit = kNearFactor * float(nearest) + 2.0f * kNearMargin;
            std::uint16_t bits = 0;
            for (size_t i = 0; i < present.size(); ++i)
                if (float(distances[i][p]) <= limit)
                    bits = std::uint16_t(bits | (1u << present[i]));
            guide.allowed.at<std::uint16_t>(y, x) = bits;
        }
    // A pixel of a continued edge lies between the regions on its two sides and may take either.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!hole.at<uchar>(y, x) || !barrier.at<uchar>(y, x))
                continue;
            std::uint16_t bits = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && !barrier.at<uchar>(ny, nx))
                        bits = std::uint16_t(bits | guide.allowed.at<std::uint16_t>(ny, nx));
                }
            guide.allowed.at<std::uint16_t>(y, x) = bits;
        }
    return guide;
}

cv::Mat paintStructure(const Guide& guide, double scale, cv::Mat& bgr, cv::Mat& hole)
{
    CV_Assert(bgr.type() == CV_8UC3 && hole.type() == CV_8UC1 && bgr.size() == hole.size() && scale > 0);
    cv::Mat painted = cv::Mat::zeros(bgr.size(), CV_8UC1);
    const float toImage = float(1.0 / scale);
    const auto up = [&](cv::Point2f p) { return (p + cv::Point2f(0.5f, 0.5f)) * toImage - cv::Point2f(0.5f, 0.5f); };
    const float halfWidth = kBandHalfWidth * toImage;
    const cv::Rect whole(cv::Point(), bgr.size());
    // Colours are read from the photo as it was, not from bands painted just before.
    const cv::Mat source = bgr.clone();
    const cv::Mat sourceHole = hole.clone();
    const auto sample = [&](cv::Point2f p, cv::Vec3f* colour) {
        const int x0 = int(std::floor(p.x)), y0 = int(std::floor(p.y));
        if (x0 < 0 || y0 < 0 || x0 + 1 >= source.cols || y0 + 1 >= source.rows)
            return false;
        const float fx = p.x - float(x0), fy = p.y - float(y0);
        cv::Vec3f sum(0, 0, 0);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                if (sourceHole.at<uchar>(y0 + dy, x0 + dx))
                    return false;
                const float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
                sum += w * cv::Vec3f(source.at<cv::Vec3b>(y0 + dy, x0 + dx));
            }
        *colour = sum;
        return true;
    };
    for (const Curve& curve : guide.curves) {
        // The curve at this size, with arc length, and its pixels' nearest point along it.
        std::vector<cv::Point2f> points;
        for (const cv::Point2f& p : curve.points)
            points.push_back(up(p));
        if (points.size() < 2)
            continue;
        std::vector<float> along(points.size(), 0.0f);
        for (size_t i = 1; i < points.size(); ++i)
            along[i] = along[i - 1] + float(cv::norm(points[i] - points[i - 1]));
        const float length = along.back();
        cv::Rect box = cv::boundingRect(points);
        const int grow = int(std::ceil(halfWidth)) + 2;
        box = cv::Rect(box.x - grow, box.y - grow, box.width + 2 * grow, box.height + 2 * grow) & whole;
        if (box.empty())
            continue;
        cv::Mat index(box.size(), CV_32SC1, cv::Scalar(-1));
        cv::Mat off(box.size(), CV_8UC1, cv::Scalar(255));
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const float step = float(cv::norm(points[i + 1] - points[i]));
            const int n = std::max(1, int(std::ceil(step * 2)));
            for (int k = 0; k < n; ++k) {
                const cv::Point2f p = points[i] + (points[i + 1] - points[i]) * (float(k) / float(n));
                const cv::Point q(int(std::lround(p.x)) - box.x, int(std::lround(p.y)) - box.y);
                if (q.x >= 0 && q.y >= 0 && q.x < box.width && q.y < box.height) {
                    index.at<int>(q) = int(i);
                    off.at<uchar>(q) = 0;
                }
            }
        }
        cv::Mat distance, nearestLabel;
        cv::distanceTransform(off, distance, nearestLabel, cv::DIST_L2, 3, cv::DIST_LABEL_PIXEL);
        double labels = 0;
        cv::minMaxLoc(nearestLabel, nullptr, &labels);
        std::vector<int> labelIndex(size_t(labels) + 1, -1);
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                if (!off.at<uchar>(y, x))
                    labelIndex[size_t(nearestLabel.at<int>(y, x))] = index.at<int>(y, x);
        const cv::Point2f startPoint = up(curve.startPoint), endPoint = up(curve.endPoint);
        const cv::Point2f centre = up(curve.centre);
        const float radius = curve.radius * toImage;
        const float sense = curve.rising ? 1.0f : -1.0f;
        const float startAngle = std::atan2(startPoint.y - centre.y, startPoint.x - centre.x);
        const float endAngle = std::atan2(endPoint.y - centre.y, endPoint.x - centre.x);
        // How far along the edge outside the hole its mirror may reach before it turns back.
        const float reach = std::max(4.0f * halfWidth, kMirrorReach * toImage);
        const auto pingPong = [reach](float t) {
            const float period = 2 * reach;
            t = std::fmod(std::max(0.0f, t), period);
            return t <= reach ? t : period - t;
        };
        // The point `t` beyond an end, back along the edge outside the hole, moved `offset` to the
        // left of the way the curve runs (from its start to its end).
        const auto mirrored = [&](bool atStart, float t, float offset) {
            if (curve.arc && radius > 0) {
                const float angle = atStart ? startAngle - sense * t / radius : endAngle + sense * t / radius;
                const float r = radius - sense * offset;
                return centre + cv::Point2f(std::cos(angle), std::sin(angle)) * r;
            }
            if (atStart) {
                const cv::Point2f d = curve.startDirection;
                return startPoint - d * t + cv::Point2f(-d.y, d.x) * offset;
            }
            const cv::Point2f d = -curve.endDirection;  // the way the curve runs at its end
            return endPoint + d * t + cv::Point2f(-d.y, d.x) * offset;
        };
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x) {
                const int gx = x + box.x, gy = y + box.y;
                if (!sourceHole.at<uchar>(gy, gx) || distance.at<float>(y, x) > halfWidth)
                    continue;
                const int i = labelIndex[size_t(nearestLabel.at<int>(y, x))];
                if (i < 0)
                    continue;
                const size_t j = std::min(points.size() - 1, size_t(i) + 1);
                const cv::Point2f tangent = unit(points[j] - points[std::min(size_t(i), j - 1)]);
                const cv::Point2f left(-tangent.y, tangent.x);
                const float offset = dot(cv::Point2f(float(gx), float(gy)) - points[size_t(i)], left);
                const float s = along[size_t(i)];
                cv::Vec3f colour;
                bool found = false;
                // The nearer end's mirror, crossfaded over the middle.
                const float fromStart = s, fromEnd = length - s;
                cv::Vec3f a, b;
                const bool hasA = sample(mirrored(true, pingPong(fromStart), offset), &a);
                const bool hasB = sample(mirrored(false, pingPong(fromEnd), offset), &b);
                const float blend = std::clamp((fromStart - fromEnd) / (2 * kCrossfade * toImage) + 0.5f, 0.0f, 1.0f);
                if (hasA && hasB) {
                    colour = a * (1 - blend) + b * blend;
                    found = true;
                } else if (hasA && blend < 1) {
                    colour = a;
                    found = true;
                } else if (hasB && blend > 0) {
                    colour = b;
                    found = true;
                }
                if (!found)
                    continue;
                bgr.at<cv::Vec3b>(gy, gx) = cv::Vec3b(cv::saturate_cast<uchar>(colour[0]), cv::saturate_cast<uchar>(colour[1]),
                                                      cv::saturate_cast<uchar>(colour[2]));
                hole.at<uchar>(gy, gx) = 0;
                painted.at<uchar>(gy, gx) = 255;
            }
    }
    return painted;
}

void resample(const Guide& guide, cv::Size size, cv::Mat* labels, cv::Mat* allowed)
{
    if (guide.labels.size() == size) {
        *labels = guide.labels;
        *allowed = guide.allowed;
        return;
    }
    cv::resize(guide.labels, *labels, size, 0, 0, cv::INTER_NEAREST);
    cv::resize(guide.allowed, *allowed, size, 0, 0, cv::INTER_NEAREST);
}

}  // namespace fillguide
