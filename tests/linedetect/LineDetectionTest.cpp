#include "core/linedetect/LineDetectHelpers.h"
#include "core/linedetect/OpenCV2HoughLineDetectUtility.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/linedetect/LineTracing.h"
#include "core/painting/TouchDrawCanvas.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace linedetect;
using Utility = OpenCV2HoughLineDetectUtility;

namespace {

Line baseLine(double x1, double y1, double x2, double y2)
{
    return lineFrom(x1, y1, x2, y2);
}

struct ScaleCase
{
    QSize crop;
    QSize working;
};

class WorkingScaleTest : public ::testing::TestWithParam<ScaleCase>
{};

TEST_P(WorkingScaleTest, LargeCropsAreReduced)
{
    const double w = GetParam().crop.width(), h = GetParam().crop.height();
    const float c = workingScale(w, h);
    const QSize working = c > 0 ? QSize(int(w * double(c)), int(h * double(c))) : GetParam().crop;
    EXPECT_EQ(working, GetParam().working);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkingScaleTest,
                         ::testing::Values(ScaleCase{{700, 700}, {700, 700}}, ScaleCase{{2048, 1024}, {1024, 512}},
                                           ScaleCase{{1500, 400}, {1023, 273}}, ScaleCase{{1024, 600}, {1024, 600}}));

TEST(LineDetectHelpers, OrientationModesAndFilterChoices)
{
    EXPECT_EQ(orientationMode(400, 100), 1);
    EXPECT_EQ(orientationMode(100, 300), 2);
    EXPECT_EQ(orientationMode(300, 100), 3);  // exactly 3 is not wide

    EXPECT_EQ(curveFilterFor(0.36).sigmaColour, 90);
    EXPECT_EQ(curveFilterFor(0.35).sigmaColour, 70);
    EXPECT_EQ(curveFilterFor(0.25).diameter, 20);
    EXPECT_EQ(curveFilterFor(0.15).diameter, 0);
    EXPECT_FALSE(0.6 > kBusyEdgeRatio);

    cv::Mat edges = cv::Mat::zeros(10, 10, CV_8UC1);
    edges.rowRange(0, 6).setTo(255);
    EXPECT_DOUBLE_EQ(edgePixelRatio(edges), 0.6);
}

struct ToleranceCase
{
    int rows;
    int tolerance;
};

class ExtendedLineTest : public ::testing::TestWithParam<ToleranceCase>
{};

// A horizontal reference at y = 50: a point tol rows away still counts, one more does not.
TEST_P(ExtendedLineTest, ToleranceGrowsWithTheHeight)
{
    const Segment a(0, 50, 100, 50);
    const int tol = GetParam().tolerance;
    EXPECT_TRUE(isNearExtendedLine(a, Segment(200, 50 + tol, 250, 60), GetParam().rows));
    EXPECT_TRUE(isNearExtendedLine(a, Segment(200, 50 - tol, 250, 60), GetParam().rows));
    EXPECT_FALSE(isNearExtendedLine(a, Segment(200, 50 + tol + 1, 250, 60), GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtendedLineTest,
                         ::testing::Values(ToleranceCase{100, 5}, ToleranceCase{300, 10}, ToleranceCase{301, 15}));

TEST(LineDetectHelpers, ExtendedLineFollowsTheSlopeAndRefusesAVerticalReference)
{
    EXPECT_TRUE(isNearExtendedLine(Segment(0, 0, 10, 10), Segment(100, 101, 120, 120), 100));
    EXPECT_FALSE(isNearExtendedLine(Segment(0, 0, 10, 10), Segment(100, 120, 120, 120), 100));
    EXPECT_FALSE(isNearExtendedLine(Segment(5, 0, 5, 10), Segment(5, 0, 5, 20), 100));
}

struct AlongCase
{
    const char* name;
    std::vector<Line> base;
    Segment segment;
    bool accepted;
};

class AlongBaseLinesTest : public ::testing::TestWithParam<AlongCase>
{};

TEST_P(AlongBaseLinesTest, DirectionAndOffset)
{
    EXPECT_EQ(isSegmentAlongBaseLines(GetParam().segment, GetParam().base), GetParam().accepted);
}

const double kTan2 = std::tan(2.0 * M_PI / 180.0);
const double kTan20 = std::tan(20.0 * M_PI / 180.0);
const double kTan35 = std::tan(35.0 * M_PI / 180.0);

INSTANTIATE_TEST_SUITE_P(
    Cases, AlongBaseLinesTest,
    ::testing::Values(
        // Exactly to the right folds to 180; 2 degrees is nearly a half turn from it.
        AlongCase{"RightwardBaseAcceptsTwoDegrees", {baseLine(0, 50, 200, 50)},
                  Segment(10, 60, 110, float(60 + 100 * kTan2)), true},
        AlongCase{"TwentyAgainstThirtyFiveRejected", {baseLine(0, 0, 200, float(200 * kTan35))},
                  Segment(10, 10, 110, float(10 + 100 * kTan20)), false},
        AlongCase{"SameDirectionAccepted", {baseLine(0, 0, 200, float(200 * kTan35))},
                  Segment(10, 10, 110, float(10 + 100 * kTan35)), true},
        AlongCase{"OffsetJustBelow100", {baseLine(0, 0, 200, 0)}, Segment(10, 99, 110, 99.9f), true},
        AlongCase{"OffsetExactly100Rejected", {baseLine(0, 0, 200, 0)}, Segment(10, 100, 110, 100.5f), false},
        // Both ends beyond every base line, and the first end on the reference's start: rejected.
        AlongCase{"BeyondTheStrokeOnItsStart", {baseLine(400, 300, 300, 300)}, Segment(400, 300, 450, 302), false},
        AlongCase{"BeyondTheStrokeElsewhere", {baseLine(400, 300, 300, 300)}, Segment(401, 300, 450, 302), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineDetectHelpers, SlopeAngles)
{
    EXPECT_DOUBLE_EQ(segmentSlopeAngle(Segment(5, 0, 5, 10)), 1.0);
    EXPECT_DOUBLE_EQ(segmentSlopeAngle(Segment(0, 5, 10, 5)), 0.0);
    EXPECT_DOUBLE_EQ(segmentSlopeAngle(Segment(0, 0, 10, 10)), M_PI / 4);
}

// The curve search filters only the guide's band: there the result is the whole image's filter,
// to the last bit, so the detections do not change.
TEST(LineDetectHelpers, BilateralOverTheBandEqualsTheWholeFilterThere)
{
    cv::Mat grey(300, 500, CV_8UC1);
    cv::randu(grey, 0, 255);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 2);
    cv::Mat needed = cv::Mat::zeros(grey.size(), CV_8UC1);
    cv::line(needed, {10, 280}, {490, 20}, cv::Scalar(255), 40);
    for (const BilateralFilter filter : {curveFilterFor(0.2), curveFilterFor(0.3), curveFilterFor(0.4)}) {
        cv::Mat whole;
        cv::bilateralFilter(grey, whole, filter.diameter, filter.sigmaColour, filter.sigmaSpace, cv::BORDER_DEFAULT);
        const cv::Mat band = bilateralWhereNeeded(grey, needed, filter);
        EXPECT_EQ(cv::norm(whole, band, cv::NORM_INF, needed), 0) << filter.diameter;
        // Far from the band nothing was filtered.
        EXPECT_EQ(band.at<uchar>(280, 480), grey.at<uchar>(280, 480));
    }
}

// A, B, C along a horizontal stroke; the gap A -> B climbs steeply, A -> C follows the stroke:
// the walk emits A, the bridge A -> C and C, and leaves B out.
TEST(LineDetectHelpers, WalkNeverGoesBackwards)
{
    const std::vector<Segment> base{Segment(0, 50, 400, 50)};
    const std::vector<Segment> kept{Segment(10, 50, 60, 50), Segment(70, 90, 100, 90), Segment(120, 51, 200, 51)};
    const std::vector<Line> result = walkChain(kept, {0, 1, 2}, base, 400, 100);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].end, QPointF(60, 50));
    EXPECT_EQ(result[1].begin, QPointF(60, 50));
    EXPECT_EQ(result[1].end, QPointF(120, 51));
    EXPECT_EQ(result[2].begin, QPointF(120, 51));

    // Neither gap follows the stroke: A alone.
    const std::vector<Segment> steep{Segment(10, 50, 60, 50), Segment(70, 90, 100, 90), Segment(80, 10, 200, 10)};
    EXPECT_EQ(walkChain(steep, {0, 1, 2}, base, 400, 100).size(), 1u);
}

// A links to C only, B links to C: A, C, bridge A -> C, B, bridge B -> C.
TEST(LineDetectHelpers, LinkingEmitsEachSegmentOnceAndEveryBridge)
{
    const Segment a(0, 50, 40, 50);
    const Segment b(50, 80, 75, 65);  // starts off A's line; its own line meets C's start
    const Segment c(100, 50, 140, 50);
    const std::vector<Line> result = linkSegments({a, b, c}, 100, 200);
    ASSERT_EQ(result.size(), 5u);
    EXPECT_EQ(result[0].begin, QPointF(0, 50));
    EXPECT_EQ(result[1].begin, QPointF(100, 50));
    EXPECT_EQ(result[2].begin, QPointF(40, 50));
    EXPECT_EQ(result[2].end, QPointF(100, 50));
    EXPECT_EQ(result[3].begin, QPointF(50, 80));
    EXPECT_EQ(result[4].begin, QPointF(75, 65));
    EXPECT_EQ(result[4].end, QPointF(100, 50));

    // A candidate exactly D away is not linked.
    EXPECT_TRUE(linkSegments({a, c}, 100, 60).empty());
    EXPECT_EQ(linkSegments({a, c}, 100, 60.001).size(), 3u);
}

// A textured photo with a dark line drawn along path.
QImage photoWithLine(QSize size, const QPainterPath& path, int width)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(17);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(random.bounded(30));
            image.setPixel(x, y, qRgb(150 + n, 170 + n, 140 + n / 2));
        }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(25, 25, 30), width, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(path);
    return image;
}

// Distance from p to the polyline path (flattened).
double distanceToPath(const QPainterPath& path, QPointF p)
{
    double best = 1e9;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        for (int i = 0; i + 1 < poly.size(); ++i) {
            const QPointF a = poly[i], b = poly[i + 1];
            const QPointF ab = b - a;
            const double len2 = QPointF::dotProduct(ab, ab);
            const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
            const QPointF q = a + t * ab;
            best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
        }
    }
    return best;
}

// A guide stroke drifting a few pixels to either side of the path, as a finger does, one piece
// per sampled position.
std::vector<Line> guideAlong(const QPainterPath& path, double offset, int pieces)
{
    std::vector<Line> lines;
    QPointF previous;
    for (int i = 0; i <= pieces; ++i) {
        const QPointF p = path.pointAtPercent(double(i) / pieces) + QPointF(0, offset * std::sin(i * 0.7));
        if (i > 0)
            lines.push_back(lineFrom(previous.x(), previous.y(), p.x(), p.y()));
        previous = p;
    }
    return lines;
}

// Share of the path's length that lies within `near` pixels of the returned segments.
double coverage(const std::vector<Line>& segments, const QPainterPath& path, double near)
{
    int covered = 0;
    const int samples = 100;
    for (int i = 0; i < samples; ++i) {
        const QPointF p = path.pointAtPercent((i + 0.5) / samples);
        QPainterPath result;
        for (const Line& l : segments) {
            result.moveTo(l.begin);
            result.lineTo(l.end);
        }
        covered += distanceToPath(result, p) <= near;
    }
    return double(covered) / samples;
}

TEST(StraightLineDetection, FindsTheDrawnLine)
{
    QPainterPath wire;
    wire.moveTo(20, 40);
    wire.lineTo(580, 120);
    const QImage photo = photoWithLine({600, 200}, wire, 3);
    std::vector<Line> guide = guideAlong(wire, 4, 12);
    const std::vector<Line> found = Utility::getHoughLineSegmentsOfStraightLineInPhoto(photo, guide, 0);
    ASSERT_FALSE(found.empty());
    // The pieces follow the drawn line's two edges, so they lie within a few pixels of its centre.
    for (const Line& l : found) {
        EXPECT_LT(distanceToPath(wire, l.begin), 6.0);
        EXPECT_LT(distanceToPath(wire, l.end), 6.0);
    }
    EXPECT_GT(coverage(found, wire, 6.0), 0.9);
}

TEST(CurveLineDetection, FollowsTheDrawnCurve)
{
    QPainterPath cable;
    cable.moveTo(20, 60);
    cable.cubicTo(200, 200, 400, 200, 580, 60);
    const QImage photo = photoWithLine({600, 240}, cable, 3);
    const std::vector<Line> guide = guideAlong(cable, 5, 24);
    const std::vector<Line> found = Utility::getHoughLineSegmentsOfCurveLineInPhoto(photo, guide);
    ASSERT_FALSE(found.empty());
    EXPECT_NE(found.size(), guide.size());
    for (const Line& l : found) {
        EXPECT_LT(distanceToPath(cable, l.begin), 5.0);
        EXPECT_LT(distanceToPath(cable, l.end), 5.0);
    }
    EXPECT_GT(coverage(found, cable, 5.0), 0.7);
}

TEST(LineDetection, BlankAreaGivesTheStrokeItself)
{
    const QImage blank = testsupport::uniformImage(400, 150, QColor(120, 140, 160));
    std::vector<Line> guide{baseLine(10, 20, 100.3, 30), baseLine(100.3, 30, 250, 40), baseLine(250, 40, 390, 60)};
    const std::vector<Line> original = guide;
    const std::vector<Line> straight = Utility::getHoughLineSegmentsOfStraightLineInPhoto(blank, guide, 0);
    ASSERT_EQ(straight.size(), 3u);
    EXPECT_EQ(straight[1].begin, QPointF(double(100.3f), 30));
    const std::vector<Line> curve = Utility::getHoughLineSegmentsOfCurveLineInPhoto(blank, original);
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve[1].begin, QPointF(100.3, 30));
}

// The line-removal driver: one quick-repair request whose mask covers the drawn line at the
// chosen width and whose rectangle is the detected line plus 25 pixels.
TEST(LineRemovalDriver, RequestsOneQuickRepairAroundTheDetectedLine)
{
    QPainterPath wire;
    wire.moveTo(100, 200);
    wire.lineTo(700, 260);
    const QImage photo = photoWithLine({800, 500}, wire, 3);
    const QSizeF frame(400, 250);  // the canvas shows the photo at half size

    TouchDrawCanvas canvas;
    canvas.appendBaseEntry();
    canvas.findLineModeOn = true;
    canvas.removeLineWidth = 8;
    canvas.touchBegan(QPointF(104, 203) / 2, frame);
    for (int i = 1; i <= 10; ++i)
        canvas.touchMoved((QPointF(100 + 60 * i, 200 + 6 * i) + QPointF(2, 3)) / 2, frame);
    canvas.touchEnded();

    int requests = 0;
    QImage mask;
    QRectF rect;
    canvas.findLineOnSourceImage(photo, frame, [&](const QImage&, const QImage& m, QRectF r) {
        ++requests;
        mask = m;
        rect = r;
    });
    ASSERT_EQ(requests, 1);
    EXPECT_TRUE(canvas.findLines.empty());
    EXPECT_GT(canvas.touchDrawViewMaskObjects.size(), 1u);
    // The rectangle is the detected line (shown on the canvas) plus 25 pixels on every side.
    double minX = 1e9, minY = 1e9, maxX = 0, maxY = 0;
    for (size_t i = 1; i < canvas.touchDrawViewMaskObjects.size(); ++i) {
        const Line& l = canvas.touchDrawViewMaskObjects[i].line;
        for (const QPointF& p : {l.begin * 2, l.end * 2}) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
    }
    // The crop widens a fractional rectangle to whole pixels while the rectangle keeps its
    // fractional corner: up to a pixel at each end.
    EXPECT_NEAR(rect.left(), minX - 25, 1.0);
    EXPECT_NEAR(rect.top(), minY - 25, 1.0);
    EXPECT_NEAR(rect.right(), maxX + 25, 2.0);
    EXPECT_NEAR(rect.bottom(), maxY + 25, 2.0);
    EXPECT_LT(minX, 110);
    EXPECT_GT(maxX, 670);
    ASSERT_EQ(mask.size(), QSize(int(rect.width()), int(rect.height())));
    // Width 8 draws 24 pixels (+2 by dilation): the drawn line is inside, and the band is narrow.
    for (double t = 0.1; t <= 0.9; t += 0.1) {
        const QPointF onLine = wire.pointAtPercent(t) - rect.topLeft();
        EXPECT_EQ(qGray(mask.pixel(onLine.toPoint())), 255) << t;
        EXPECT_EQ(qGray(mask.pixel((onLine + QPointF(0, 20)).toPoint())), 0) << t;
    }
}

// ---- Whole wires through the line-removal driver -------------------------------------------

// A guide stroke drifting to either side of the path (across it, whatever its direction).
std::vector<QPointF> guidePoints(const QPainterPath& path, double drift, int pieces)
{
    std::vector<QPointF> points;
    for (int i = 0; i <= pieces; ++i) {
        const double t = double(i) / pieces;
        const double angle = -path.angleAtPercent(t) * M_PI / 180.0;
        const QPointF normal(-std::sin(angle), std::cos(angle));
        points.push_back(path.pointAtPercent(t) + drift * std::sin(i * 0.7) * normal);
    }
    return points;
}

struct DriverRun
{
    int requests = 0;
    QImage crop;
    QImage mask;
    QRectF rect;
    linedetect::TracedLine search;
};

// One guide stroke through the driver, with the canvas at the photo's own size.
DriverRun runGuide(const QImage& photo, const std::vector<QPointF>& guide, int tool, float width)
{
    const QSizeF frame(photo.size());
    TouchDrawCanvas canvas;
    canvas.appendBaseEntry();
    canvas.findLineModeOn = true;
    canvas.removeLineType = std::uint64_t(tool);
    canvas.removeLineWidth = width;
    canvas.touchBegan(guide.front(), frame);
    for (size_t i = 1; i < guide.size(); ++i)
        canvas.touchMoved(guide[i], frame);
    canvas.touchEnded();
    DriverRun run;
    canvas.findLineOnSourceImage(photo, frame, [&](const QImage& crop, const QImage& mask, QRectF rect) {
        ++run.requests;
        run.crop = crop;
        run.mask = mask;
        run.rect = rect;
    });
    run.search = canvas.lastLineSearch;
    return run;
}

bool maskedAt(const DriverRun& run, QPointF imagePoint)
{
    const QPoint p = (imagePoint - run.rect.topLeft()).toPoint();
    return run.mask.rect().contains(p) && qGray(run.mask.pixel(p)) == 255;
}

// Share of the pixels the wire darkens (by at least half its contrast) that the mask covers.
double wireCovered(const DriverRun& run, const QImage& wireOnly)
{
    int wire = 0, covered = 0;
    for (int y = 0; y < wireOnly.height(); ++y)
        for (int x = 0; x < wireOnly.width(); ++x)
            if (qGray(wireOnly.pixel(x, y)) > 127) {
                ++wire;
                covered += maskedAt(run, QPointF(x, y));
            }
    return wire ? double(covered) / wire : 0.0;
}

QImage wireMask(QSize size, const QPainterPath& path, int width)
{
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(path);
    return mask;
}

struct WireCase
{
    const char* name;
    QSize photo;
    QPointF from, to;
    int tool;  // 0 straight, 1 curve
    double bend = 0;  // pixels the middle of the wire lies aside of the straight line
};

class WholeWireByDirectionTest : public ::testing::TestWithParam<WireCase>
{};

// The straight tool used to keep a third of a vertical wire: its pieces never joined, because
// distances to a line were measured up and down and a vertical gap got a slope of 1 rad. Every
// direction must now go as fully as a horizontal wire.
TEST_P(WholeWireByDirectionTest, TheMaskCoversTheWholeWire)
{
    const WireCase& c = GetParam();
    SCOPED_TRACE(c.name);
    QPainterPath wire;
    wire.moveTo(c.from);
    const QPointF along = c.to - c.from;
    const QPointF aside = QPointF(-along.y(), along.x()) / std::hypot(along.x(), along.y());
    wire.quadTo((c.from + c.to) / 2 + 2 * c.bend * aside, c.to);
    const QImage photo = photoWithLine(c.photo, wire, 3);
    const DriverRun run = runGuide(photo, guidePoints(wire, 4, 12), GetParam().tool, 4);
    ASSERT_EQ(run.requests, 1);
    EXPECT_GE(wireCovered(run, wireMask(photo.size(), wire, 3)), 0.99);
    EXPECT_GT(run.search.width, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, WholeWireByDirectionTest,
    ::testing::Values(WireCase{"Horizontal", {640, 400}, {40, 200}, {600, 200}, 0},
                      WireCase{"Vertical", {400, 640}, {200, 40}, {200, 600}, 0},
                      WireCase{"NearlyVertical", {400, 640}, {190, 40}, {215, 600}, 0},
                      WireCase{"Diagonal", {600, 600}, {40, 40}, {560, 560}, 0},
                      WireCase{"Steep", {500, 640}, {120, 40}, {380, 600}, 0},
                      WireCase{"RisingShallow", {640, 400}, {40, 330}, {600, 80}, 0},
                      WireCase{"HorizontalCurveTool", {640, 400}, {40, 200}, {600, 200}, 1, 40},
                      WireCase{"VerticalCurveTool", {400, 640}, {200, 40}, {200, 600}, 1, 40},
                      // Above half a megapixel the straight search works on a reduced copy; the
                      // result must still land on the wire in the crop's own pixels.
                      WireCase{"LongWireReducedScale", {2100, 760}, {40, 250}, {2060, 520}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The straight search alone, before anything carries the line on: a wire and the same wire
// mirrored across the diagonal (a wire across becomes one up and down) are found alike. Up and
// down, the pieces used to stay apart and about a third of the wire was left.
double straightCoverage(const WireCase& c, bool mirrored)
{
    const auto flip = [mirrored](QPointF p) { return mirrored ? QPointF(p.y(), p.x()) : p; };
    QPainterPath wire;
    wire.moveTo(flip(c.from));
    wire.lineTo(flip(c.to));
    QPainterPath unflipped;
    unflipped.moveTo(c.from);
    unflipped.lineTo(c.to);
    const QImage drawn = photoWithLine(c.photo, unflipped, 3);
    QImage photo = drawn;
    if (mirrored) {
        photo = QImage(c.photo.transposed(), drawn.format());
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                photo.setPixel(y, x, drawn.pixel(x, y));
    }
    std::vector<QPointF> points = guidePoints(unflipped, 4, 12);
    std::vector<Line> guide;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = flip(points[i]), b = flip(points[i + 1]);
        guide.push_back(lineFrom(a.x(), a.y(), b.x(), b.y()));
    }
    return coverage(Utility::getHoughLineSegmentsOfStraightLineInPhoto(photo, guide, 0), wire, 6.0);
}

class StraightDetectionByDirectionTest : public ::testing::TestWithParam<WireCase>
{};

TEST_P(StraightDetectionByDirectionTest, UpAndDownIsFoundAsFullyAsAcross)
{
    const double across = straightCoverage(GetParam(), false);
    const double upAndDown = straightCoverage(GetParam(), true);
    EXPECT_GT(across, 0.5);
    EXPECT_NEAR(upAndDown, across, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Directions, StraightDetectionByDirectionTest,
                         ::testing::Values(WireCase{"Level", {640, 400}, {40, 200}, {600, 200}, 0},
                                           WireCase{"Shallow", {640, 400}, {40, 180}, {600, 260}, 0},
                                           WireCase{"ThirtyDegrees", {640, 480}, {40, 80}, {600, 400}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cases where one behaviour of the straight search decides what is found: each photo has a
// wire to find (crop pixels) and a guide; the pieces must lie on that wire, not elsewhere.
struct DecidingCase
{
    const char* name;
    QSize photo;
    QPointF from, to;  // the wire to find
    QPointF decoyFrom, decoyTo;  // a second, shorter wire (none when equal)
    double guideOffset;  // the guide runs this far beside the wire, the same side all along
    bool guideBackwards;  // drawn from the wire's far end to its near end
};

class StraightDetectionDecidingTest : public ::testing::TestWithParam<DecidingCase>
{};

TEST_P(StraightDetectionDecidingTest, FindsTheWireNotTheStrokeOrTheDecoy)
{
    const DecidingCase& c = GetParam();
    QPainterPath wire;
    wire.moveTo(c.from);
    wire.lineTo(c.to);
    QPainterPath drawn = wire;
    if (c.decoyFrom != c.decoyTo) {
        drawn.moveTo(c.decoyFrom);
        drawn.lineTo(c.decoyTo);
    }
    const QImage photo = photoWithLine(c.photo, drawn, 3);
    const QPointF along = c.to - c.from;
    const QPointF aside = QPointF(-along.y(), along.x()) / std::hypot(along.x(), along.y()) * c.guideOffset;
    std::vector<Line> guide;
    for (int i = 0; i < 12; ++i) {
        QPointF a = c.from + along * (i / 12.0) + aside, b = c.from + along * ((i + 1) / 12.0) + aside;
        if (c.guideBackwards) {
            a = c.to - along * (i / 12.0) + aside;
            b = c.to - along * ((i + 1) / 12.0) + aside;
        }
        guide.push_back(lineFrom(a.x(), a.y(), b.x(), b.y()));
    }
    const std::vector<Line> found = Utility::getHoughLineSegmentsOfStraightLineInPhoto(photo, guide, 0);
    ASSERT_FALSE(found.empty());
    // On the wire (the stroke itself lies guideOffset away), in the crop's own pixels; the pieces
    // follow the wire's edges, which the reduced search places a few pixels off.
    for (const Line& l : found) {
        EXPECT_LT(distanceToPath(wire, l.begin), 6.0) << l.begin.x() << "," << l.begin.y();
        EXPECT_LT(distanceToPath(wire, l.end), 6.0) << l.end.x() << "," << l.end.y();
    }
    EXPECT_GT(coverage(found, wire, 6.0), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StraightDetectionDecidingTest,
    ::testing::Values(
        // Above half a megapixel the search runs on a reduced copy; results come back in crop pixels.
        DecidingCase{"ReducedCropInCropPixels", {2000, 700}, {40, 200}, {1960, 480}, {}, {}, 12, false},
        // Two lines along the guide, not on one line: the larger chain wins, although the
        // shorter one starts first along the line.
        DecidingCase{"LargerChainWins", {700, 260}, {80, 120}, {680, 130}, {10, 170}, {200, 172}, 10, false},
        // Drawn right to left, the guide's direction folds into 0..180 before it is compared.
        DecidingCase{"GuideDrawnBackwards", {700, 260}, {40, 100}, {660, 150}, {}, {}, 12, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A wire whose contrast fades out for a stretch: the detection's pieces stop there, and the
// line must be carried on to the far end by the one guide stroke.
struct GapCase
{
    const char* name;
    int tool;
    bool curved;
    double scale = 1;  // of the photo and everything on it
};

class WireWithGapTest : public ::testing::TestWithParam<GapCase>
{};

TEST_P(WireWithGapTest, RemovedEndToEnd)
{
    const double k = GetParam().scale;
    QPainterPath wire;
    if (GetParam().curved) {
        wire.moveTo(30 * k, 90 * k);
        wire.cubicTo(250 * k, 260 * k, 450 * k, 260 * k, 690 * k, 80 * k);
    } else {
        wire.moveTo(30 * k, 90 * k);
        wire.lineTo(690 * k, 190 * k);
    }
    const QSize size(int(720 * k), int(300 * k));
    QImage photo = photoWithLine(size, wire, 3);
    // 20 pixels of the wire at 40 % along show no contrast at all: the background shows through.
    const QImage background = photoWithLine(size, QPainterPath(), 3);
    const double total = wire.length();
    const double gapStart = wire.percentAtLength(0.4 * total), gapEnd = wire.percentAtLength(0.4 * total + 20);
    QPainterPath gap;
    gap.moveTo(wire.pointAtPercent(gapStart));
    for (double t = gapStart; t <= gapEnd; t += 0.001)
        gap.lineTo(wire.pointAtPercent(t));
    {
        const QImage clip = wireMask(size, gap, 9);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (qGray(clip.pixel(x, y)) > 0)
                    photo.setPixel(x, y, background.pixel(x, y));
    }
    // The wire's pixels outside the faded stretch.
    QImage visible = wireMask(size, wire, 3);
    {
        const QImage clip = wireMask(size, gap, 9);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (qGray(clip.pixel(x, y)) > 0)
                    visible.setPixel(x, y, qRgb(0, 0, 0));
    }

    const DriverRun run = runGuide(photo, guidePoints(wire, 5, 24), GetParam().tool, 4);
    ASSERT_EQ(run.requests, 1);
    EXPECT_GE(wireCovered(run, visible), 0.99);
    EXPECT_GT(run.search.tracedLength, 0.95 * run.search.guideLength);
}

INSTANTIATE_TEST_SUITE_P(Cases, WireWithGapTest,
                         ::testing::Values(GapCase{"CurvedWireCurveTool", 1, true},
                                           GapCase{"StraightWireStraightTool", 0, false},
                                           GapCase{"StraightWireCurveTool", 1, false},
                                           // Above half a megapixel the curve search smooths at
                                           // half size.
                                           GapCase{"CurvedWireCurveToolLarge", 1, true, 2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wire in front of a vertical pole, removed at the widest setting (24 pixels): the mask follows
// the wire's own width, so the pole keeps every pixel farther than the wire's half width plus
// kMargin pixels from the wire's middle, through the quick repair as well.
TEST(WireOverAPole, ThePoleOutsideTheWireIsUnchanged)
{
    constexpr double kMargin = 4.0;
    constexpr int kWireWidth = 3;
    QPainterPath wire;
    wire.moveTo(30, 120);
    wire.lineTo(610, 150);
    QImage photo = photoWithLine({640, 280}, QPainterPath(), kWireWidth);
    const QRect pole(300, 0, 40, 280);
    {
        QPainter painter(&photo);
        painter.fillRect(pole, QColor(120, 80, 50));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(25, 25, 30), kWireWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(wire);
    }
    const DriverRun run = runGuide(photo, guidePoints(wire, 4, 14), 0, 8);
    ASSERT_EQ(run.requests, 1);
    EXPECT_GE(wireCovered(run, wireMask(photo.size(), wire, kWireWidth)), 0.99);
    EXPECT_LE(run.search.width, kWireWidth + 4.0f);

    const QImage repaired = patchmatchrepair::performQuickRepair(run.crop, run.mask, nullptr);
    ASSERT_FALSE(repaired.isNull());
    int checked = 0, changed = 0;
    for (int y = pole.top(); y <= pole.bottom(); ++y) {
        for (int x = pole.left(); x <= pole.right(); ++x) {
            const QPoint inCrop = QPoint(x, y) - run.rect.topLeft().toPoint();
            if (!run.crop.rect().contains(inCrop) || distanceToPath(wire, QPointF(x, y)) <= kWireWidth / 2.0 + kMargin)
                continue;
            ++checked;
            changed += repaired.pixel(inCrop) != run.crop.pixel(inCrop);
        }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(changed, 0);
}

}  // namespace
