#include "core/imaging/ImageConversion.h"
#include "core/linedetect/LineDetectHelpers.h"
#include "core/linedetect/OpenCV2HoughLineDetectUtility.h"
#include "core/platform/Logging.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

using namespace linedetect;

namespace {

// Above this many pixels the curve search smooths at half size.
constexpr double kHalfSizeFilterPixels = 524288.0;

cv::Mat binaryEdges(const cv::Mat& grey, int mode)
{
    cv::Mat binary;
    cv::threshold(directionalEdgeImage(grey, mode), binary, 127, 255, cv::THRESH_BINARY);
    return binary;
}

// The same edges as binaryEdges, but only where needed is non-zero; zero elsewhere (into binary,
// whose storage is reused when it has the size already). They are
// taken tile by tile, over the part of a tile that holds needed pixels: the edge operator reads
// one pixel around each and a view of the whole matrix lends it those, so there the result is
// exactly the whole matrix's.
void binaryEdgesWhereNeeded(const cv::Mat& grey, const cv::Mat& needed, int mode, cv::Mat& binary)
{
    binary.create(grey.size(), CV_8UC1);
    binary.setTo(0);
    forEachNeededPart(needed, 128, [&](const cv::Rect& part) {
        cv::Mat out = binary(part);
        cv::bitwise_and(binaryEdges(grey(part), mode), needed(part), out);
    });
}

// The binary edges of the whole matrix, counted everywhere (into count) but kept only where keep
// is non-zero. They are taken a strip of rows at a time, each strip reading the rows around it
// from the whole matrix, so they are exactly the whole matrix's; on a crop of a few megapixels
// the full-size intermediate matrices of one pass cost as much as the arithmetic.
cv::Mat binaryEdgesCounted(const cv::Mat& grey, const cv::Mat& keep, int mode, double& count)
{
    cv::Mat kept(grey.size(), CV_8UC1);
    constexpr int kStrip = 32;
    count = 0;
    for (int y = 0; y < grey.rows; y += kStrip) {
        const cv::Range rows(y, std::min(y + kStrip, grey.rows));
        const cv::Mat binary = binaryEdges(grey.rowRange(rows), mode);
        count += cv::countNonZero(binary);
        cv::Mat out = kept.rowRange(rows);
        cv::bitwise_and(binary, keep.rowRange(rows), out);
    }
    return kept;
}

}  // namespace

namespace linedetect {

cv::Mat straightSearchEdges(const cv::Mat& grey, int mode)
{
    cv::Mat binary = binaryEdges(grey, mode);
    if (edgePixelRatio(binary) > kBusyEdgeRatio) {
        // Too busy (grass, gravel): smooth the texture away before looking for edges.
        cv::Mat smooth;
        cv::medianBlur(grey, smooth, kBusyMedianAperture);
        binary = binaryEdges(smooth, mode);
    }
    return binary;
}

HoughSearch straightHoughSearch(const cv::Mat& binary)
{
    HoughSearch search;
    for (int threshold = 5, minLength = 10;; threshold += 5, minLength += 10) {
        search.segments.clear();
        cv::HoughLinesP(binary, search.segments, 1, CV_PI / 180, threshold, minLength, 0);
        search.threshold = threshold;
        search.minimumLength = minLength;
        if (search.segments.size() <= size_t(kMaxHoughSegments))
            return search;
    }
}

cv::Mat curveGuideBand(cv::Size size, const std::vector<Line>& baseLines)
{
    cv::Mat guide(size, CV_8UC1, cv::Scalar(0));
    for (const Line& line : baseLines)
        cv::line(guide, cv::Point(int(line.begin.x()), int(line.begin.y())), cv::Point(int(line.end.x()), int(line.end.y())),
                 cv::Scalar(255), kCurveGuideBand, cv::LINE_8, 0);
    return guide;
}

HoughSearch curveHoughSearch(const cv::Mat& masked, double width, double height)
{
    HoughSearch search;
    for (double minLength = std::clamp(std::max(width, height) / 5.0, 3.0, 60.0); minLength >= 2.0; minLength /= 2.0) {
        cv::HoughLinesP(masked, search.segments, 1, CV_PI / 180, int(minLength / 3.0), minLength, kCurveHoughGap);
        search.threshold = int(minLength / 3.0);
        search.minimumLength = minLength;
        if (!search.segments.empty())
            break;
    }
    return search;
}

}  // namespace linedetect

namespace {

// Sorted along the line: by x1 for a wide crop, by y1 for a tall one.
void sortAlongLine(std::vector<Segment>& segments, double width, double height)
{
    const int key = width >= height ? 0 : 1;
    std::sort(segments.begin(), segments.end(), [key](const Segment& a, const Segment& b) { return a[key] < b[key]; });
}

std::vector<Line> guideStroke(const std::vector<Segment>& baseSegments)
{
    std::vector<Line> result;
    for (const Segment& s : baseSegments)
        result.push_back(lineFrom(s[0], s[1], s[2], s[3]));
    return result;
}

// The straight search on a colour matrix a of w x h pixels (crop pixels, before any reduction).
// baseLines are rewritten to the working scale in place; baseSegments receives them as given.
std::vector<Line> straightLineIn(cv::Mat a, std::vector<Line>& baseLines, std::vector<Segment>& baseSegments)
{
    const double w = a.cols;
    const double h = a.rows;
    const float c = workingScale(w, h);
    const int mode = orientationMode(w, h);
    if (c > 0)
        cv::resize(a, a, cv::Size(int(w * double(c)), int(h * double(c))), 0, 0, cv::INTER_AREA);
    cv::Mat grey;
    cv::cvtColor(a, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat binary = straightSearchEdges(grey, mode);
    const std::vector<Segment> hough = straightHoughSearch(binary).segments;

    const double cols = binary.cols;
    const double rows = binary.rows;
    for (Line& line : baseLines) {
        baseSegments.emplace_back(float(line.begin.x()), float(line.begin.y()), float(line.end.x()), float(line.end.y()));
        if (c > 0) {
            line.begin = QPointF(line.begin.x() * cols / w, line.begin.y() * rows / h);
            line.end = QPointF(line.end.x() * cols / w, line.end.y() * rows / h);
        }
    }

    std::vector<Segment> kept;
    for (const Segment& s : hough)
        if (isSegmentAlongBaseLines(s, baseLines))
            kept.push_back(s);
    sortAlongLine(kept, w, h);
    const int n = int(kept.size());

    std::vector<std::vector<int>> groups(n);
    for (int i = 0; i < n; ++i) {
        groups[i].push_back(i);
        for (int j = i + 1; j < n; ++j)
            if (isNearExtendedLine(kept[i], kept[j], a.rows))
                groups[i].push_back(j);
    }
    std::vector<int> flags(n, 0);
    std::vector<std::vector<int>> chains;
    for (int k = 0; k < n; ++k) {
        if (flags[k] == -1)
            continue;
        std::vector<int> chain{k};
        flags[k] = -1;
        collectChain(groups, groups[k], chain, flags);
        chains.push_back(std::move(chain));
    }
    std::sort(chains.begin(), chains.end(),
              [](const std::vector<int>& x, const std::vector<int>& y) { return x.size() > y.size(); });
    if (chains.empty())
        return {};
    if (c > 0) {
        for (Segment& s : kept)
            s = Segment(float(s[0] * w / cols), float(s[1] * h / rows), float(s[2] * w / cols), float(s[3] * h / rows));
    }
    return walkChain(kept, chains.front(), baseSegments, float(w), float(h));
}

// Whether the guide runs more up and down than across, end to end.
bool isSteepGuide(const std::vector<Line>& baseLines)
{
    const QPointF chord = baseLines.back().end - baseLines.front().begin;
    return std::abs(chord.y()) > std::abs(chord.x());
}

QPointF swapped(QPointF p)
{
    return QPointF(p.y(), p.x());
}

Line swappedLine(const Line& line)
{
    Line result = line;
    result.begin = swapped(line.begin);
    result.end = swapped(line.end);
    return result;
}

// The lines mirrored about the diagonal: into the transposed crop and back out of it.
std::vector<Line> swappedLines(const std::vector<Line>& lines)
{
    std::vector<Line> result;
    result.reserve(lines.size());
    for (const Line& line : lines)
        result.push_back(swappedLine(line));
    return result;
}

}  // namespace

std::vector<Line> OpenCV2HoughLineDetectUtility::getHoughLineSegmentsOfStraightLineInPhoto(const QImage& crop,
                                                                                           std::vector<Line>& baseLines,
                                                                                           float)
{
    std::vector<Segment> baseSegments;
    try {
        if (crop.isNull() || baseLines.empty())
            throw cv::Exception();
        cv::Mat a = imaging::cvMatFromUIImage(crop);
        std::vector<Line> result;
        if (isSteepGuide(baseLines)) {
            // The grouping measures distances to a line vertically and the gap test gives a
            // vertical piece a slope of 1 rad, so a wire running up and down falls apart into
            // pieces that never join. Searched on the transposed crop, it is found as fully as
            // one running across, and the results are transposed back.
            cv::Mat transposed;
            cv::transpose(a, transposed);
            std::vector<Line> swappedBase = swappedLines(baseLines);
            std::vector<Segment> swappedSegments;
            result = swappedLines(straightLineIn(transposed, swappedBase, swappedSegments));
            baseLines = swappedLines(swappedBase);
            for (const Segment& s : swappedSegments)
                baseSegments.emplace_back(s[1], s[0], s[3], s[2]);
        } else {
            result = straightLineIn(a, baseLines, baseSegments);
        }
        if (!result.empty())
            return result;
    } catch (const cv::Exception& e) {
        qCWarning(lcLineDetect) << "straight line detection failed:" << e.what();
        if (baseSegments.empty())
            for (const Line& line : baseLines)
                baseSegments.emplace_back(float(line.begin.x()), float(line.begin.y()), float(line.end.x()),
                                          float(line.end.y()));
    }
    // Nothing found: the stroke is repaired as drawn.
    return guideStroke(baseSegments);
}

namespace {

// The curve search on the crop's grey matrix at full size; empty when nothing links.
std::vector<Line> curveLineIn(const cv::Mat& grey, const std::vector<Line>& baseLines)
{
    const double w = grey.cols;
    const double h = grey.rows;
    const int mode = orientationMode(w, h);

    // Only edges within a wide band around the stroke count.
    const cv::Mat guide = curveGuideBand(grey.size(), baseLines);
    // The whole crop's edges choose the filter below; only the band's are searched.
    double edgeCount = 0;
    cv::Mat masked = binaryEdgesCounted(grey, guide, mode, edgeCount);

    // Busier crops get a stronger edge-preserving smoothing, always of the unfiltered grey. The
    // filter is the costliest step and only the band's edges are kept, so it is computed over the
    // band (and the pixels around it that the edge operator reads) alone; above half a megapixel,
    // at half size with a kernel half as wide, and brought back before the edges are taken.
    const BilateralFilter filter = curveFilterFor(edgePixelRatio(w * h, edgeCount));
    if (filter.diameter > 0) {
        // The edges before smoothing are not searched now; their matrix first holds the band
        // widened by the pixels the edge operator reads, then the edges after smoothing. On a crop
        // of a few megapixels every fresh full-size matrix costs as much as a pass over it.
        cv::Mat needed = masked;
        cv::dilate(guide, needed, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
        cv::Mat filtered;
        if (w * h > kHalfSizeFilterPixels) {
            const cv::Size half((grey.cols + 1) / 2, (grey.rows + 1) / 2);
            cv::Mat small, smallNeeded;
            cv::resize(grey, small, half, 0, 0, cv::INTER_AREA);
            cv::resize(needed, smallNeeded, half, 0, 0, cv::INTER_NEAREST);
            cv::dilate(smallNeeded, smallNeeded, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
            const BilateralFilter halved{filter.diameter / 2, filter.sigmaColour, filter.sigmaSpace / 2};
            cv::resize(bilateralWhereNeeded(small, smallNeeded, halved), filtered, grey.size(), 0, 0, cv::INTER_LINEAR);
        } else {
            filtered = bilateralWhereNeeded(grey, needed, filter);
        }
        // Only the band's edges are kept: a curve's band is often a third of a wide crop.
        binaryEdgesWhereNeeded(filtered, guide, mode, masked);
    }

    const std::vector<Segment> hough = curveHoughSearch(masked, w, h).segments;

    std::vector<Segment> kept;
    for (const Segment& s : hough)
        if (isSegmentAlongBaseLines(s, baseLines))
            kept.push_back(s);
    sortAlongLine(kept, w, h);
    return linkSegments(kept, masked.rows, std::max(w, h) / 3.0);
}

}  // namespace

std::vector<Line> OpenCV2HoughLineDetectUtility::getHoughLineSegmentsOfCurveLineInPhoto(const QImage& crop,
                                                                                        const std::vector<Line>& baseLines)
{
    std::vector<Line> result;
    try {
        if (!crop.isNull() && !baseLines.empty()) {
            const cv::Mat grey = imaging::greyMat(crop);
            if (isSteepGuide(baseLines)) {
                // Linking measures distances to a line up and down, which fails for a line running
                // up and down: searched on the transposed crop instead, as for straight lines.
                cv::Mat transposed;
                cv::transpose(grey, transposed);
                result = swappedLines(curveLineIn(transposed, swappedLines(baseLines)));
            } else {
                result = curveLineIn(grey, baseLines);
            }
        }
    } catch (const cv::Exception& e) {
        qCWarning(lcLineDetect) << "curve line detection failed:" << e.what();
        result.clear();
    }
    if (result.empty()) {
        for (const Line& line : baseLines)
            result.push_back(lineFrom(line.begin.x(), line.begin.y(), line.end.x(), line.end.y()));
    }
    return result;
}
