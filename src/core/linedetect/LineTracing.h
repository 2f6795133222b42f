#pragma once

#include "core/imaging/Line.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <vector>

// Following a wire along the guide stroke from end to end, and measuring how wide it is.
//
// The Hough detection returns the pieces it could join, which often stop at the first place where
// the wire loses contrast, follow one edge of a thick cable, or take a stronger edge beside the
// wire; the user's guide says where the wire goes. The tracer follows the thin dark (or light)
// ridge under the guide from end to end, helped by the detected pieces that run along the guide
// near it, bridges stretches without contrast, and measures the ridge's width where it shows.
namespace linedetect {

struct TracedLine
{
    std::vector<Line> lines;  // the line found, in crop pixels: the traced pieces, else what was given
    std::vector<float> widths;  // the mask width for each of lines (measured, margin included); empty if unmeasured
    float width = 0;  // the wire's measured width (to where its contrast fades, margin included); 0 if unmeasured
    int detectedPieces = 0;  // how many of the detection's pieces lay along the line and helped find it
    double guideLength = 0;  // pixels along the guide
    double detectedLength = 0;  // of guideLength, the part the detected pieces lie along
    double tracedLength = 0;  // of guideLength, the part the result lies along
    bool traced = false;  // a ridge was followed; false: lines are what was given (the guide, or the detection)

    // The mask width of piece i: as measured, at most the ceiling; the ceiling when unmeasured.
    float maskWidth(size_t i, float ceiling) const
    {
        return i < widths.size() && widths[i] > 0 ? std::min(widths[i], ceiling) : ceiling;
    }
    // The width of the whole line: as measured, at most the ceiling.
    float maskWidth(float ceiling) const { return width > 0 ? std::min(width, ceiling) : ceiling; }
};

struct TraceParameters
{
    double step = 2.0;  // pixels between samples along the guide
    double reach = 24.0;  // pixels either side of the guide (fitted line or smoothed stroke) searched
    double maximumBridge = 40.0;  // a stretch without contrast up to this long is bridged
    double minimumRun = 12.0;  // beyond a short gap, a stretch of contrast shorter than this is noise
    double longRun = 40.0;  // beyond a longer gap, a stretch of contrast this long is the wire going on
    double overshoot = 20.0;  // how far beyond the guide's ends the line may be followed
    double widthMargin = 0.0;  // pixels added to the measured width, for blur and a centre a pixel off
};

// grey: the crop (8-bit). detected: what the detection returned for guide (both in crop pixels).
// straight: the guide follows a straight line. maximumWidth: the widest mask the user allows.
// Detected pieces that run along the guide within reach help place the line; others are ignored.
// When no ridge runs along enough of the guide, lines are detected as given (the guide itself
// when the detection found nothing), unmeasured.
TracedLine traceAlongGuide(const cv::Mat& grey, const std::vector<Line>& detected, const std::vector<Line>& guide,
                           bool straight, float maximumWidth, const TraceParameters& parameters = {});

// Whether lines is the guide stroke itself (what the detections return when they find nothing).
bool isGuideItself(const std::vector<Line>& lines, const std::vector<Line>& guide);

// The profile of a dark (polarity 1) or light (-1) ridge across grey at centre along normal:
// its width, from where its contrast fades on one side (the slope falls below a fifth of its
// steepest) to where it fades on the other, and how far its middle (between the two half-depth
// crossings) lies from centre along normal. Width 0 when no ridge is there. Pixels, within limit
// either side.
struct RidgeProfile
{
    double width = 0;
    double shift = 0;
};
RidgeProfile ridgeProfileAt(const cv::Mat& grey, cv::Point2d centre, cv::Point2d normal, int polarity, double limit);

}  // namespace linedetect
