#pragma once

#include <opencv2/core.hpp>

#include <vector>

// The steps of one smart-mark segmentation, as free functions over matrices so that each can be
// tested on its own. Label masks hold GrabCut's labels: 0 background, 1 object (certain),
// 2 background candidate, 3 object candidate. Processed masks hold 0 or 255.
namespace cutout {

// GrabCut seed of the given size: 2 everywhere, 1 along the stroke drawn 8-connected with the
// line width (one point: a round dot of that diameter; no point: no 1 at all).
cv::Mat makeSeedMask(cv::Size size, const std::vector<cv::Point>& points, int lineWidth);

enum class SeedGrowth { AlreadyEnough, Grown, Stalled, NoSeed };

// Grows a quarter-size seed until more than five pixels equal 1, so that GrabCut has enough
// object samples. NoSeed when no pixel equals 1 (nothing to grow from); Stalled when a pass adds
// nothing (a matrix too small to hold six seed pixels).
SeedGrowth growSeed(cv::Mat& quarterSeed);

// Full-size label mask to a clean object mask: object labels kept, regions under 50 pixels
// dropped, holes filled, edges smoothed, binarised at 150.
cv::Mat cleanUpLabels(const cv::Mat& labels);

// The region of processed that belongs to the stroke (seed pixels equal to 1), merged into base.
cv::Mat mergeMat(const cv::Mat& processed, const cv::Mat& base, const cv::Mat& seed);

// Holds the image of one smart-mark crop and runs the per-stroke pipeline on it.
class CutoutSegmenter
{
public:
    void setImage(const cv::Mat& bgr);
    // The object mask of the stroke given by seed, merged into base. base unchanged (copied)
    // when nothing is found or the image is too small.
    cv::Mat run(const cv::Mat& seed, const cv::Mat& base) const;
    // GrabCut at the image's own size from a seed of all four labels (an object candidate
    // around the stroke, certain background at the crop's border), iterated while the object
    // still changes by more than a hundredth (at most maximumIterations), then cleaned up and
    // merged into an empty mask like run(). The region around the stroke: where seed holds 1.
    // Only the part within area is segmented when it is not empty (GrabCut's colour models
    // learn from every pixel it is given, so a small object in a large crop is best cut in the
    // part of the crop around it); outside it, nothing.
    cv::Mat runSeeded(const cv::Mat& seed, int maximumIterations, const cv::Rect& area = cv::Rect()) const;

private:
    cv::Mat m_image;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace cutout
