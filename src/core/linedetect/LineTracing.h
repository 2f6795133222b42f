#pragma once

#include "core/imaging/Line.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <vector>

// Carrying a detected line on along the guide stroke, and measuring how wide it is.
//
// The Hough detection returns the pieces it could join, which often stop at the first place where
// the wire loses contrast, and sometimes follow a stronger edge beside the wire; the user's guide
// says where the wire goes. The tracer follows the thin dark (or light) ridge under the guide from
// end to end, anchored on the detected pieces near the guide, and bridges short stretches
// without contrast.
namespace linedetect {

struct TracedLine
{
    std::vector<Line> lines;  // the detected pieces, then the traced continuation; crop pixels
    float width = 0;  // the wire's measured width in pixels (with its soft edges); 0 if unmeasured
    int detectedPieces = 0;  // of lines, how many came from the detection
    double guideLength = 0;  // pixels along the guide
    double detectedLength = 0;  // of guideLength, the part the detected pieces lie along
    double tracedLength = 0;  // of guideLength, the part the result lies along

    // The width to draw the line mask with: as measured, at most the width chosen.
    float maskWidth(float chosenWidth) const { return width > 0 ? std::min(width, chosenWidth) : chosenWidth; }
};

struct TraceParameters
{
    double step = 2.0;  // pixels between samples along the guide
    double searchStraight = 24.0;  // pixels either side of the straight line fitted to the guide
    double searchCurve = 30.0;  // pixels either side of the smoothed guide
    double maximumBridge = 40.0;  // a stretch without contrast up to this long is bridged
    double minimumRun = 12.0;  // a stretch of contrast shorter than this beyond a gap is noise
    double longRun = 40.0;  // beyond a gap too long to bridge, a stretch this long still counts
    double overshoot = 20.0;  // how far beyond the guide's ends the line may be followed
};

// grey: the crop (8-bit). detected: what the detection returned for guide (both in crop pixels).
// straight: the guide follows a straight line. maximumWidth: the widest line the user asked for.
// The line is looked for within a few dozen pixels of the guide; detected pieces farther away
// anchor nothing, and when the traced line covers most of the guide they are dropped. When
// detected is the guide itself (nothing was found), a ridge along most of the guide replaces it;
// otherwise the guide comes back as it is, unmeasured.
TracedLine traceAlongGuide(const cv::Mat& grey, const std::vector<Line>& detected, const std::vector<Line>& guide,
                           bool straight, float maximumWidth, const TraceParameters& parameters = {});

// Whether lines is the guide stroke itself (what the detections return when they find nothing).
bool isGuideItself(const std::vector<Line>& lines, const std::vector<Line>& guide);

}  // namespace linedetect
