#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

// What a wide hole's fill must respect before any patch is copied into it: the strong edges that
// enter the hole, paired end to end and continued across it as straight lines or smooth curves
// (structure propagation, Sun, Yuan, Jia and Shum, "Image Completion with Structure
// Propagation", 2005), and which of the regions around the hole each part of it may take its
// sources from: sky from sky, water from water, never from a region that touches no part of the
// hole's border.
//
// The regions are clusters of colour and texture over the known pixels. Each part of the hole may
// take the regions of the border it is near, measured inside the hole only and never across a
// continued edge, so an edge continued across the hole divides it between the regions on its two
// sides.
namespace fillguide {

// A continued edge: the curve through the hole from one end to the other, a point about every
// pixel, in the analysed image's pixels.
struct Curve
{
    std::vector<cv::Point2f> points;
};

// One end of a strong edge where it meets the hole.
struct EdgeEnd
{
    cv::Point2f position;  // where the edge meets the hole
    cv::Point2f direction;  // unit, into the hole
    cv::Vec3f left, right;  // mean Lab colours beside the edge, left and right of `direction`
    float strength = 0;  // mean gradient magnitude along it
    std::vector<cv::Point2f> chain;  // the edge's pixels that set its direction
};

struct Guide
{
    std::vector<EdgeEnd> ends;
    std::vector<Curve> curves;
    int regions = 0;
    // CV_8UC1, the analysed size: each known pixel's region; kNoRegion in the hole.
    cv::Mat labels;
    // CV_16UC1, the analysed size: for each hole pixel (and the known pixels beside it) the set of
    // regions, one bit each, its sources may come from; 0 = any.
    cv::Mat allowed;
    bool empty() const { return regions == 0; }
};

inline constexpr int kMaxRegions = 16;
inline constexpr std::uint8_t kNoRegion = 255;

// The edges that meet the hole, paired and continued (no regions). bgr: 8-bit, 3 channels; hole:
// 8-bit, non-zero = hole.
Guide findStructure(const cv::Mat& bgr, const cv::Mat& hole);

// findStructure, then the regions and what each hole pixel may take. Deterministic.
Guide analyse(const cv::Mat& bgr, const cv::Mat& hole);

// The guide's maps brought to another size (nearest pixel).
void resample(const Guide& guide, cv::Size size, cv::Mat* labels, cv::Mat* allowed);

}  // namespace fillguide
