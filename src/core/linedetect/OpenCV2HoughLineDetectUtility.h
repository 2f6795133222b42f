#pragma once

#include "core/imaging/Line.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <vector>

// The line tools' image operations: the line-removal mask drawn from the user's strokes, and the
// two detectors that find the straight or curved line a guide stroke was drawn along. The pixel
// conversions they stand on live in core/imaging. Stateless; every operation is safe from any
// thread.
class OpenCV2HoughLineDetectUtility
{
public:
    // Line mask: an 8-bit grey image of the truncated size, 255 on the segments drawn 8-connected
    // with the truncated width and then dilated by one pixel on every side, 0 elsewhere.
    // Segment points are pixel coordinates of that image. Null below 1 x 1 or a width below 1.
    static QImage getMaskImageWithSize(QSizeF size, const std::vector<Line>& lines, float lineWidth);
    // The same mask with a width of its own for each segment (widths[i] for lines[i]): a wire
    // seen in perspective is thinner at its far end. Null unless there is one width per segment.
    static QImage lineMask(QSize size, const std::vector<Line>& lines, const std::vector<float>& widths);

    // The straight line in the crop that the guide stroke (baseLines, crop pixels) was drawn
    // along: agreeing Hough segments, the largest group on one line, in order and bridged where
    // the gaps follow the stroke. The stroke itself when nothing is found. Large crops are worked
    // on reduced, and baseLines are then rewritten to the reduced scale. baseLinesLength is unused.
    static std::vector<Line> getHoughLineSegmentsOfStraightLineInPhoto(const QImage& crop, std::vector<Line>& baseLines,
                                                                       float baseLinesLength);
    // The curved line along the guide stroke: agreeing short segments within 80 pixels of it,
    // each linked to the next that continues it. The stroke itself when nothing links.
    static std::vector<Line> getHoughLineSegmentsOfCurveLineInPhoto(const QImage& crop, const std::vector<Line>& baseLines);
};
