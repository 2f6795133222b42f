/*
 * Scores an inpainted image by three checks confined to the hole's surroundings and folds them
 * into one total used to rank alternatives. score crops to the hole's bounding box plus a margin
 * and makes a float grey copy. It passes the crop, the grey copy and the binary mask to
 * edgeContinuation, seamStep and repetition, which share no state. bestFirst then orders any list
 * of such scores by total.
 */
#include "core/engines/FillQuality.h"

#include "core/engines/patchmatch/FillGuide.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace fillquality {
namespace {

// How far into the hole an edge is followed, and how far to either side of its straight way it may
// have bent and still count.
constexpr float kFollow = 16.0f;
constexpr int kSideways = 2;
// Repetition: patches of this size on a grid of at most kMaxPatches, textured when their variance is
// above kTextured, twins when their mean squared difference is below kTwin of it.
constexpr int kPatch = 9;
constexpr int kMaxPatches = 400;
constexpr double kTextured = 40.0;
constexpr double kTwin = 0.08;
constexpr int kDenseArea = 100000;
// The total: edges count fully, a seam above the photo's own steps and repetition take away.
constexpr double kSeamWeight = 0.5;
constexpr double kRepetitionWeight = 1.0;

// For each edge end from findStructure, walks 2 to kFollow pixels into the hole along its
// direction, stopping at the first pixel off the image or outside the hole. At each step it takes
// the strongest gradient across the edge within kSideways pixels either side, as a fraction of the
// end's strength capped at 1. Ends are averaged weighted by strength: an end of strength 80
// finding 40 at every step adds 0.5 at weight 80.
double edgeContinuation(const cv::Mat& grey, const cv::Mat& filled, const cv::Mat& hole)
{
    const fillguide::Guide structure = fillguide::findStructure(filled, hole);
    if (structure.ends.empty())
        return 1.0;
    cv::Mat gx, gy;
    cv::Sobel(grey, gx, CV_32F, 1, 0);
    cv::Sobel(grey, gy, CV_32F, 0, 1);
    double sum = 0, weights = 0;
    for (const fillguide::EdgeEnd& end : structure.ends) {
        const cv::Point2f across(-end.direction.y, end.direction.x);
        double kept = 0;
        int steps = 0;
        for (float t = 2; t <= kFollow; t += 1) {
            const cv::Point2f on = end.position + end.direction * t;
            const int cx = int(std::lround(on.x)), cy = int(std::lround(on.y));
            if (cx < 0 || cy < 0 || cx >= hole.cols || cy >= hole.rows || !hole.at<uchar>(cy, cx))
                break;
            float strongest = 0;
            for (int s = -kSideways; s <= kSideways; ++s) {
                const cv::Point2f p = on + across * float(s);
                const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
                if (x < 0 || y < 0 || x >= grey.cols || y >= grey.rows)
                    continue;
                strongest = std::max(strongest, std::abs(gx.at<float>(y, x) * across.x + gy.at<float>(y, x) * across.y));
            }
            // max(1, strength) keeps a weak end from dividing by almost nothing.
            kept += std::min(1.0, double(strongest) / std::max(1.0, double(end.strength)));
            ++steps;
        }
        if (steps == 0)
            continue;
        sum += double(end.strength) * kept / steps;
        weights += double(end.strength);
    }
    return weights > 0 ? sum / weights : 1.0;
}

// Looks only within 3 pixels of the hole (the 7 x 7 dilation) and compares each pixel with its
// right and lower neighbours. Pairs straddling the border go to across, pairs both outside go to
// beside, and pairs both inside are ignored. Adding 1 to both means keeps flat surroundings from
// inflating the ratio: means of 9 across and 4 beside give 10 / 5 = 2.
double seamStep(const cv::Mat& filled, const cv::Mat& hole)
{
    cv::Mat near;
    cv::dilate(hole, near, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    const auto step = [&](int x0, int y0, int x1, int y1) {
        const cv::Vec3b a = filled.at<cv::Vec3b>(y0, x0), b = filled.at<cv::Vec3b>(y1, x1);
        return (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) / 3.0;
    };
    double across = 0, beside = 0;
    int acrossCount = 0, besideCount = 0;
    for (int y = 0; y + 1 < filled.rows; ++y)
        for (int x = 0; x + 1 < filled.cols; ++x) {
            if (!near.at<uchar>(y, x))
                continue;
            const bool h = hole.at<uchar>(y, x) != 0;
            for (int k = 0; k < 2; ++k) {
                const int nx = x + (k == 0), ny = y + (k == 1);
                const bool nh = hole.at<uchar>(ny, nx) != 0;
                if (h != nh) {
                    across += step(x, y, nx, ny);
                    ++acrossCount;
                } else if (!h && !nh) {
                    beside += step(x, y, nx, ny);
                    ++besideCount;
                }
            }
        }
    if (acrossCount == 0 || besideCount == 0)
        return 1.0;
    return (across / acrossCount + 1.0) / (beside / besideCount + 1.0);
}

// Works only on centres whose whole kPatch square lies inside the hole, as the erosion leaves
// them. Probes on a coarse grid each look for a twin among the dense textured candidates, and mean
// and variance tests reject most candidates cheaply before a full pixel comparison.
double repetition(const cv::Mat& grey, const cv::Mat& hole)
{
    cv::Mat inner;
    cv::erode(hole, inner, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kPatch, kPatch)));
    const int area = cv::countNonZero(inner);
    if (area == 0)
        return 0;
    const int r = kPatch / 2;
    // Each patch's mean and variance, to pass over most candidates without comparing them.
    cv::Mat mean, meanSquare;
    cv::boxFilter(grey, mean, CV_32F, cv::Size(kPatch, kPatch));
    cv::boxFilter(grey.mul(grey), meanSquare, CV_32F, cv::Size(kPatch, kPatch));
    const auto varianceAt = [&](int x, int y) {
        const float m = mean.at<float>(y, x);
        return std::max(0.0f, meanSquare.at<float>(y, x) - m * m);
    };
    // Twins are looked for at every position (every other one in a large hole) of the hole.
    const int stride = area > kDenseArea ? 2 : 1;
    std::vector<cv::Point> candidates;
    for (int y = r; y + r < grey.rows; y += stride)
        for (int x = r; x + r < grey.cols; x += stride)
            if (inner.at<uchar>(y, x) && varianceAt(x, y) >= kTextured)
                candidates.emplace_back(x, y);
    // Spacing aims at about kMaxPatches probes but never below 5: an inner area of 40000 gives 10,
    // and one of 2000 gives 3, raised to 5.
    const int grid = std::max(kPatch / 2 + 1, int(std::ceil(std::sqrt(double(area) / kMaxPatches))));
    int textured = 0, twins = 0;
    for (int y = r; y + r < grey.rows; y += grid)
        for (int x = r; x + r < grey.cols; x += grid) {
            if (!inner.at<uchar>(y, x))
                continue;
            const float variance = varianceAt(x, y);
            if (variance < kTextured)
                continue;
            ++textured;
            const float m = mean.at<float>(y, x);
            const float sigma = std::sqrt(variance);
            for (const cv::Point& c : candidates) {
                // Candidates overlapping the probe's own square are skipped so a patch cannot be
                // its own twin.
                if (std::abs(c.x - x) < kPatch && std::abs(c.y - y) < kPatch)
                    continue;
                if (std::abs(mean.at<float>(c) - m) > 0.15f * sigma || std::abs(varianceAt(c.x, c.y) / variance - 1) > 0.2f)
                    continue;
                double d = 0;
                for (int dy = -r; dy <= r; ++dy) {
                    const float* a = grey.ptr<float>(y + dy) + x - r;
                    const float* b = grey.ptr<float>(c.y + dy) + c.x - r;
                    for (int dx = 0; dx < kPatch; ++dx)
                        d += double(a[dx] - b[dx]) * double(a[dx] - b[dx]);
                }
                // The mean squared pixel difference must fall below kTwin of the probe's variance;
                // the first such candidate counts and ends the search.
                if (d / double(kPatch * kPatch) < kTwin * double(variance)) {
                    ++twins;
                    break;
                }
            }
        }
    return textured ? double(twins) / double(textured) : 0.0;
}

}  // namespace

Score score(const cv::Mat& filled, const cv::Mat& holeIn)
{
    CV_Assert(filled.type() == CV_8UC3 && holeIn.type() == CV_8UC1 && filled.size() == holeIn.size());
    Score s;
    // Any non-zero mask value counts as hole from here on.
    const cv::Mat hole = holeIn != 0;
    const int holes = cv::countNonZero(hole);
    if (holes == 0 || holes == int(hole.total())) {
        // edges defaults to 1, so such a hole totals 1 with no seam or repetition penalty.
        s.total = s.edges;
        return s;
    }
    // Only the hole's neighbourhood matters.
    cv::Rect box = cv::boundingRect(hole);
    const int margin = 32;
    box = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin)
          & cv::Rect(cv::Point(), filled.size());
    const cv::Mat image = filled(box), part = hole(box);
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    // repetition reads grey through float pointers, so this conversion is required.
    grey.convertTo(grey, CV_32F);
    s.edges = edgeContinuation(grey, image, part);
    s.seam = seamStep(image, part);
    s.repetition = repetition(grey, part);
    // A seam below 1 costs nothing; for example, edges 0.9, seam 1.4 and repetition 0.1 give 0.9 -
    // 0.2 - 0.1 = 0.6.
    s.total = s.edges - kSeamWeight * std::max(0.0, s.seam - 1.0) - kRepetitionWeight * s.repetition;
    return s;
}

std::vector<int> bestFirst(const std::vector<Score>& scores)
{
    std::vector<int> order(scores.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[size_t(a)].total > scores[size_t(b)].total; });
    return order;
}

}  // namespace fillquality
