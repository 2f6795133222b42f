#pragma once

#include "core/imaging/Line.h"
#include "core/linedetect/LineTracing.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <vector>

// From a guide stroke on the photo to the line to repair: the one road of the window's line tools
// and of `vellumo-cli line`. Everything is in photo pixels, so the result does not depend on how
// large the photo was shown, nor on how many points the mouse or finger gave along the stroke.
namespace linedetect {

enum class LineTool { Straight, Curve };

// The line width the panel offers: 1, 4 and 8 allow a mask of at most 3, 12 and 24 pixels; with
// the automatic width (0) the wire's own measured width decides, up to kAutomaticCeiling.
inline constexpr float kAutomaticLineWidth = 0.0f;
inline constexpr float kAutomaticCeiling = 32.0f;
// The widest mask a line width allows, in photo pixels.
float maskCeiling(float lineWidth);
// The width the guide is repaired with when no wire is found along it (repaired as drawn).
float unmeasuredWidth(float lineWidth);

struct LineRemoval
{
    std::vector<Line> lines;  // the line to repair, photo pixels (the guide itself when none was found)
    std::vector<float> widths;  // the mask width of each of lines, photo pixels
    bool found = false;  // a wire was followed along the guide; false: the guide is repaired as drawn
    TracedLine search;  // what the tracer found, in pixels of guideCrop
    QRect guideCrop;  // the part of the photo searched
    QRect repairRect;  // the part of the photo repaired: the line with a margin
    QImage crop;  // the photo inside repairRect
    QImage mask;  // 8-bit grey, crop's size: 255 on the line to repair, 0 elsewhere
};

// The guide as the search uses it: the straight tool's guide is the straight line that fits the
// stroke, from its first end to its last; the curved tool's, the stroke smoothed. Both in pieces
// of a length set by the stroke's own length. Empty for fewer than two distinct points.
std::vector<Line> normalisedGuide(const std::vector<QPointF>& points, LineTool tool);

// How far to either side of the guide the wire is looked for: a long guide was drawn on a photo
// shown small, where a hand's error covers more photo pixels.
double searchReach(double guideLength);

// Finds the wire along the guide (photo pixels, in drawing order) and what to repair. Empty
// lines (and no crop) when the guide has no length or lies outside the photo.
LineRemoval findLineAlongGuide(const QImage& photo, const std::vector<QPointF>& guide, LineTool tool, float lineWidth);

}  // namespace linedetect
