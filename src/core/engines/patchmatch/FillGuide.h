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
    // Its two ends, each direction pointing into the hole.
    cv::Point2f startPoint, startDirection, endPoint, endDirection;
    // A circular arc (a rim): its centre and radius, and whether it runs from start to end with
    // rising angle; otherwise a smooth cubic.
    bool arc = false;
    cv::Point2f centre;
    float radius = 0;
    bool rising = true;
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

// Structure first: paints the band along each continued edge (kBandHalfWidth pixels of the analysed
// image on either side, scaled by 1 / scale for an image `scale` times the analysed one's size...
// that is, bgr is the analysed image enlarged by 1 / scale) with the edge as it runs outside the
// hole, mirrored at each end across the hole's border, so that the fill meets a finished edge
// instead of inventing one. The painted pixels are taken out of `hole`; pixels whose mirror falls
// on the hole or off the image stay in it. Returns the painted pixels (255) at bgr's size.
cv::Mat paintStructure(const Guide& guide, double scale, cv::Mat& bgr, cv::Mat& hole);

inline constexpr float kBandHalfWidth = 3.5f;

// The guide's maps brought to another size (nearest pixel).
void resample(const Guide& guide, cv::Size size, cv::Mat* labels, cv::Mat* allowed);

}  // namespace fillguide
