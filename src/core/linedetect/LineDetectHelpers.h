#pragma once

#include "core/imaging/Line.h"

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

// Helpers shared by straight and curve line detection. A segment is (x1, y1, x2, y2) in pixels of
// the crop, as cv::HoughLinesP gives it. Base lines are the guide stroke's pieces, in order.
namespace linedetect {

using Segment = cv::Vec4f;

// 1 for a wide crop (w / h > 3, the line runs across), 2 for a tall one (h / w > 2.5), else 3.
int orientationMode(double width, double height);

// Working scale for straight detection: 0 (none) up to 524288 pixels, else the factor that
// brings the longer side to 1024, or the shorter side to 512 when the longer is below 1024.
float workingScale(double width, double height);

// Scharr edge strength across the expected line: vertical change (mode 1), horizontal
// change (mode 2) or their mean (3).
cv::Mat directionalEdgeImage(const cv::Mat& grey, int mode);

// A crop whose binary edges cover more than this share is median-filtered before the search.
inline constexpr double kBusyEdgeRatio = 0.6;
inline constexpr int kBusyMedianAperture = 7;
// The straight search raises its Hough threshold until at most this many segments remain.
inline constexpr int kMaxHoughSegments = 300;
// The curve search looks at edges within this thick band along the guide, and lets Hough pieces
// jump gaps up to kCurveHoughGap pixels.
inline constexpr int kCurveGuideBand = 160;
inline constexpr double kCurveHoughGap = 10;

// The straight search's binary edges of a grey crop: thresholded at 127, and taken again from a
// median-filtered crop when the crop is busy.
cv::Mat straightSearchEdges(const cv::Mat& grey, int mode);

// A Hough search and the accumulator threshold and minimum length it ended with.
struct HoughSearch
{
    std::vector<cv::Vec4f> segments;
    int threshold = 0;
    double minimumLength = 0;
};
// Threshold 5 and length 10, raised by 5 and 10 while more than kMaxHoughSegments come out.
HoughSearch straightHoughSearch(const cv::Mat& binaryEdges);
// The guide drawn kCurveGuideBand pixels thick.
cv::Mat curveGuideBand(cv::Size size, const std::vector<Line>& baseLines);
// Minimum length a fifth of the crop's longer side clamped to 3..60 (threshold a third of it),
// halved while nothing is found and it stays at least 2; gap kCurveHoughGap.
HoughSearch curveHoughSearch(const cv::Mat& maskedEdges, double width, double height);

// The bilateral filter curve detection applies for an edge ratio; diameter 0 for none.
struct BilateralFilter
{
    int diameter = 0;
    double sigmaColour = 0;
    double sigmaSpace = 0;
};
BilateralFilter curveFilterFor(double edgeRatio);

// The bilateral filter of grey, computed only where needed is non-zero (elsewhere grey is copied,
// apart from a few pixels next to needed ones). Where it is computed it equals the filter of the
// whole image exactly: each piece reads its neighbours from the whole image, not from a border of
// its own.
cv::Mat bilateralWhereNeeded(const cv::Mat& grey, const cv::Mat& needed, const BilateralFilter& filter);

// Calls work(part) for each tile of needed (tileSide square, clipped to it) with the part of the
// tile that holds needed pixels: work on a band then skips what lies far from it.
void forEachNeededPart(const cv::Mat& needed, int tileSide, const std::function<void(const cv::Rect&)>& work);

// Share of non-zero pixels.
double edgePixelRatio(const cv::Mat& binaryEdges);
// The same share from a count of edge pixels among total pixels (logged alike).
double edgePixelRatio(double total, double count);

// The base line spanning the point along the tested axis that lies closest to it, or -1.
int findBaseLineIndex(cv::Point point, const std::vector<Line>& baseLines, bool vertical);

// Whether the segment runs along the guide stroke: within 100 pixels of it and within 15 degrees
// of its direction (or nearly a half turn apart).
bool isSegmentAlongBaseLines(const Segment& segment, const std::vector<Line>& baseLines);

// Whether b's first end point lies near a's line extended, measured vertically with a tolerance
// of 5 pixels per started 150 rows. False for a vertical reference segment.
bool isNearExtendedLine(const Segment& a, const Segment& b, int rows);

// Whether a gap between two pieces runs along the base segment it lies over, within 0.3 rad.
bool isGapAlongBaseSegments(const std::vector<Segment>& baseSegments, const Segment& gap, float width, float height);

// Unsigned slope angle in radians; 1.0 for a vertical segment, 0 for a horizontal one.
double segmentSlopeAngle(const Segment& segment);

// Extends chain depth-first with everything reachable from group through the groups.
void collectChain(const std::vector<std::vector<int>>& groups, const std::vector<int>& group, std::vector<int>& chain,
                  std::vector<int>& flags);

// Pieces emitted along the chain (sorted along the line), joined by bridges wherever the gap runs
// along the guide stroke; never goes backwards.
std::vector<Line> walkChain(const std::vector<Segment>& kept, std::vector<int> chain,
                            const std::vector<Segment>& baseSegments, float width, float height);

// Curve linking: each kept segment to the first later one that continues its line within
// maxBridge; linked segments emitted once each, every link with its own bridge.
std::vector<Line> linkSegments(const std::vector<Segment>& kept, int rows, double maxBridge);

Line lineFrom(double x1, double y1, double x2, double y2);

}  // namespace linedetect
