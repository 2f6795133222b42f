// The line tools' road from a guide stroke to a repaired photo, on generated pictures: the faults
// a person met (a thick cable half removed, a faint cable not found, a cable through branches
// left in pieces, an edge the cable crosses smeared), the window's road against the command
// line's, and the detection's fixed values that decide what is found.
#include "core/editor/RepairComposition.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/imaging/ImageConversion.h"
#include "core/linedetect/LineDetectHelpers.h"
#include "core/linedetect/LineRemoval.h"
#include "core/linedetect/OpenCV2HoughLineDetectUtility.h"
#include "core/painting/TouchDrawCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace linedetect;

namespace {

enum class Backdrop { Sky, Noise, Branches, TwoColours };

// A background of the given kind: a smooth sky gradient, fine noise, tree-like branches (dark
// ridges in every direction, the texture a cable is hard to follow through), or two flat colours
// meeting at a vertical edge at x = width / 2.
QImage backdrop(QSize size, Backdrop kind)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(29);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(random.bounded(12));
            switch (kind) {
            case Backdrop::Sky:
                image.setPixel(x, y, qRgb(120 + y / 8 + n / 4, 160 + y / 10 + n / 4, 215));
                break;
            case Backdrop::Noise:
            case Backdrop::Branches:
                image.setPixel(x, y, qRgb(140 + n, 150 + n, 130 + n));
                break;
            case Backdrop::TwoColours:
                image.setPixel(x, y, x < size.width() / 2 ? qRgb(200 + n / 3, 120, 60) : qRgb(60, 110, 190 + n / 3));
                break;
            }
        }
    }
    if (kind == Backdrop::Branches) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 70; ++i) {
            const QPointF a(random.bounded(size.width()), random.bounded(size.height()));
            const double angle = random.bounded(360) * M_PI / 180.0;
            const double length = 30 + random.bounded(90);
            painter.setPen(QPen(QColor(50 + int(random.bounded(40)), 60, 40), 1.5 + random.bounded(4.0), Qt::SolidLine,
                                Qt::RoundCap));
            painter.drawLine(a, a + length * QPointF(std::cos(angle), std::sin(angle)));
        }
    }
    return image;
}

struct CableSpec
{
    double width;
    int contrast;  // how much darker than what lies behind it the cable's middle is, in grey levels
    bool sheen = false;  // a thick cable's highlight along its top
};

// The cable drawn along path, blurred a little as optics do; coverage receives its footprint (0..1).
QImage withCable(const QImage& photo, const QPainterPath& path, const CableSpec& cable, cv::Mat& coverage)
{
    QImage layer(photo.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(path, QPen(Qt::white, cable.width, Qt::SolidLine, Qt::RoundCap));
    }
    coverage = cv::Mat(photo.height(), photo.width(), CV_32FC1);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            coverage.at<float>(y, x) = float(qAlpha(layer.pixel(x, y))) / 255.0f;
    cv::GaussianBlur(coverage, coverage, cv::Size(0, 0), 0.8);
    QImage out = photo;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const float a = coverage.at<float>(y, x);
            float sheen = 0;
            if (cable.sheen) {
                // A band a quarter of the width wide, a fifth of the width above the middle.
                const QPointF p(x, y + cable.width / 5);
                sheen = path.intersects(QRectF(p - QPointF(0.5, cable.width / 8), QSizeF(1, cable.width / 4))) ? 0.3f * a : 0.0f;
            }
            const QRgb c = out.pixel(x, y);
            const auto channel = [&](int v) {
                const double dark = v - cable.contrast * a;
                return std::clamp(int(std::lround(dark * (1 - sheen) + 150 * sheen)), 0, 255);
            };
            out.setPixel(x, y, qRgb(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c))));
        }
    }
    return out;
}

// A hand's stroke along the path: a point every few pixels, wandering to either side.
std::vector<QPointF> handStroke(const QPainterPath& path, double drift, double spacing)
{
    std::vector<QPointF> points;
    const double length = path.length();
    for (double s = 0.02 * length; s <= 0.98 * length; s += spacing) {
        const double t = path.percentAtLength(s);
        const double angle = -path.angleAtPercent(t) * M_PI / 180.0;
        const QPointF normal(-std::sin(angle), std::cos(angle));
        points.push_back(path.pointAtPercent(t) + drift * std::sin(7.0 * s / length) * normal);
    }
    return points;
}

QImage repairedAlong(const QImage& photo, const LineRemoval& removal)
{
    const QImage filled = patchmatchrepair::performQuickRepair(removal.crop, removal.mask, nullptr);
    return composeRepairedPatch(photo, filled, removal.mask, QPointF(0, 0), QRectF(removal.repairRect), nullptr,
                                repaircomposition::Sharpening::None);
}

bool masked(const LineRemoval& removal, QPoint p)
{
    const QPoint inCrop = p - removal.repairRect.topLeft();
    return removal.mask.rect().contains(inCrop) && qGray(removal.mask.pixel(inCrop)) > 127;
}

// Share of the cable's pixels (coverage at least a quarter) that the mask covers, and how many
// masked pixels lie farther than `aside` pixels from any of the cable's pixels.
struct MaskFit
{
    double covered = 0;
    int astray = 0;
    int masked = 0;
};

MaskFit fitOf(const LineRemoval& removal, const cv::Mat& coverage, int aside)
{
    const cv::Mat cable = coverage >= 0.25f;
    cv::Mat near;
    cv::dilate(cable, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * aside + 1, 2 * aside + 1)));
    MaskFit fit;
    int total = 0, covered = 0;
    for (int y = 0; y < coverage.rows; ++y) {
        for (int x = 0; x < coverage.cols; ++x) {
            const bool m = masked(removal, QPoint(x, y));
            if (cable.at<uchar>(y, x)) {
                ++total;
                covered += m;
            }
            fit.astray += m && !near.at<uchar>(y, x);
            fit.masked += m;
        }
    }
    fit.covered = total ? double(covered) / total : 0;
    return fit;
}

// Pixels of the cable's band still at least 8 grey levels darker than the photo without it.
int darkPixels(const QImage& image, const QImage& truth, const cv::Mat& coverage)
{
    int dark = 0;
    for (int y = 0; y < coverage.rows; ++y)
        for (int x = 0; x < coverage.cols; ++x)
            if (coverage.at<float>(y, x) > 0.02f)
                dark += qGray(truth.pixel(x, y)) - qGray(image.pixel(x, y)) >= 8;
    return dark;
}

struct FaultCase
{
    const char* name;
    Backdrop backdrop;
    CableSpec cable;
    LineTool tool;
    bool sag;
};

class CableFaultTest : public ::testing::TestWithParam<FaultCase>
{};

// One rough stroke at the automatic width: the mask covers the whole cable, takes nothing far
// beside it, and the repair leaves at most half of the cable's dark pixels.
TEST_P(CableFaultTest, TheCableIsGoneAndNothingBesideIsTaken)
{
    const FaultCase& c = GetParam();
    const QSize size(640, 360);
    QPainterPath path;
    path.moveTo(50, 110);
    if (c.sag)
        path.quadTo(320, 330, 590, 130);
    else
        path.lineTo(590, 230);
    const QImage photo = backdrop(size, c.backdrop);
    cv::Mat coverage;
    const QImage wired = withCable(photo, path, c.cable, coverage);

    const LineRemoval removal = findLineAlongGuide(wired, handStroke(path, 5, 6), c.tool, kAutomaticLineWidth);
    ASSERT_FALSE(removal.mask.isNull());
    EXPECT_TRUE(removal.found);
    EXPECT_GT(removal.search.tracedLength, 0.9 * removal.search.guideLength);
    const MaskFit fit = fitOf(removal, coverage, 6);
    EXPECT_GE(fit.covered, 0.99);
    // No second line, no branch taken: a spot where the mask leans towards a branch at most.
    EXPECT_LE(fit.astray, fit.masked / 100);
    // The mask follows the cable's own width: not a guess far above it.
    EXPECT_LE(removal.search.width, float(c.cable.width) + 8.0f);

    const QImage repaired = repairedAlong(wired, removal);
    EXPECT_LE(2 * darkPixels(repaired, photo, coverage), darkPixels(wired, photo, coverage));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CableFaultTest,
    ::testing::Values(
        // Thick cables were left in place or half removed: the width measured at half height
        // undershot them.
        FaultCase{"TwelvePixelCableOnSky", Backdrop::Sky, {12, 150, true}, LineTool::Curve, true},
        FaultCase{"TwelvePixelCableStraightTool", Backdrop::Sky, {12, 150, true}, LineTool::Straight, false},
        // A faint cable: 14 grey levels over fine noise.
        FaultCase{"LowContrastCable", Backdrop::Noise, {4, 14}, LineTool::Straight, false},
        FaultCase{"LowContrastCableCurveTool", Backdrop::Noise, {4, 14}, LineTool::Curve, true},
        // Through branches, whose dark ridges run every way: found end to end, no branch taken.
        FaultCase{"ThroughTreeTexture", Backdrop::Branches, {4, 90}, LineTool::Straight, false},
        FaultCase{"ThroughTreeTextureCurveTool", Backdrop::Branches, {4, 90}, LineTool::Curve, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A wire ending a few pixels inside the photo showed on in the detection up to the border, and the
// mask ran past its end over what lay there; a wire running off the photo must still be repaired
// up to the border. The guide: a hand's stroke along the wire's part in the photo.
TEST(LineEnds, AnEndNearTheBorderStopsWithTheWireAndOneOffThePhotoGoesOn)
{
    const QImage photo = backdrop(QSize(640, 360), Backdrop::Sky);
    for (const double start : {9.0, -30.0}) {
        SCOPED_TRACE(start);
        QPainterPath path;
        path.moveTo(start, 200);
        path.lineTo(600, 120);
        cv::Mat coverage;
        const QImage wired = withCable(photo, path, CableSpec{3, 90}, coverage);
        QPainterPath guided;
        guided.moveTo(std::max(start, 9.0), 200 + (std::max(start, 9.0) - start) * -80.0 / (600 - start));
        guided.lineTo(600, 120);
        const LineRemoval removal = findLineAlongGuide(wired, handStroke(guided, 3, 6), LineTool::Straight,
                                                       kAutomaticLineWidth);
        ASSERT_TRUE(removal.found);
        const cv::Mat footprint = coverage > 0.02f;
        cv::Mat distance;
        cv::distanceTransform(~footprint, distance, cv::DIST_L2, 3);
        int farFromTheWire = 0;
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < 40; ++x)
                farFromTheWire += masked(removal, QPoint(x, y)) && distance.at<float>(y, x) > 4.0f;
        EXPECT_EQ(farFromTheWire, 0);
        const QImage repaired = repairedAlong(wired, removal);
        const cv::Mat nearTheBorder = coverage(cv::Rect(0, 0, 12, photo.height())).clone();
        EXPECT_EQ(darkPixels(repaired.copy(0, 0, 12, photo.height()), photo.copy(0, 0, 12, photo.height()), nearTheBorder),
                  0);
    }
}

// A cable across the edge between two colours: the edge goes on through the repaired band. Every
// pixel of the band more than 3 pixels from the edge keeps its side's colour, and nothing outside
// the band changes.
TEST(CableAcrossAnEdge, TheEdgeSurvives)
{
    const QSize size(480, 320);
    QPainterPath path;
    path.moveTo(20, 120);
    path.lineTo(460, 200);
    const QImage photo = backdrop(size, Backdrop::TwoColours);
    cv::Mat coverage;
    const QImage wired = withCable(photo, path, {5, 120}, coverage);
    const LineRemoval removal = findLineAlongGuide(wired, handStroke(path, 4, 6), LineTool::Straight, kAutomaticLineWidth);
    ASSERT_FALSE(removal.mask.isNull());
    const QImage repaired = repairedAlong(wired, removal);
    cv::Mat band;
    cv::dilate(coverage > 0.02f, band, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
    int checked = 0, wrongSide = 0, changedOutside = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb after = repaired.pixel(x, y), truth = photo.pixel(x, y);
            const int difference = std::max({std::abs(qRed(after) - qRed(truth)), std::abs(qGreen(after) - qGreen(truth)),
                                             std::abs(qBlue(after) - qBlue(truth))});
            if (!band.at<uchar>(y, x)) {
                changedOutside += difference > 3;
                continue;
            }
            if (std::abs(x - size.width() / 2) <= 3)
                continue;
            ++checked;
            wrongSide += difference > 40;
        }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(wrongSide, 0);
    EXPECT_EQ(changedOutside, 0);
}

// The window's straight stroke on a photo shown at about half size: the canvas gets a point per
// mouse event in its own units (whole screen pixels); the command line gets the same stroke in
// photo pixels. One road: the same mask in the same place. And the short stroke a person types
// on the command line finds the same wire.
TEST(WindowAndCommandLine, OneStrokeGivesOneResult)
{
    const QSize size(1200, 700);
    QPainterPath wire;
    wire.moveTo(30, 420);
    wire.lineTo(1170, 250);
    // A mountain: a bright slope with rock texture under the sky, which the wire crosses.
    QImage photo = backdrop(size, Backdrop::Sky);
    {
        QPainter painter(&photo);
        QPainterPath mountain;
        mountain.moveTo(0, 700);
        mountain.lineTo(0, 500);
        mountain.lineTo(500, 180);
        mountain.lineTo(1200, 560);
        mountain.lineTo(1200, 700);
        painter.fillPath(mountain, QColor(150, 140, 130));
        QRandomGenerator random(3);
        painter.setPen(QPen(QColor(110, 100, 95), 2));
        for (int i = 0; i < 400; ++i) {
            const QPointF a(random.bounded(1200), 200 + random.bounded(500));
            if (mountain.contains(a))
                painter.drawLine(a, a + QPointF(random.bounded(16) - 8, random.bounded(10) - 5));
        }
    }
    cv::Mat coverage;
    const QImage wired = withCable(photo, wire, {4, 110}, coverage);

    const double zoom = 0.48;
    const QSizeF frame(size.width() * zoom, size.height() * zoom);
    std::vector<QPointF> mouse;
    for (const QPointF& p : handStroke(wire, 6, 2.0 / zoom))
        mouse.push_back(QPointF(std::round(p.x() * zoom), std::round(p.y() * zoom)));
    TouchDrawCanvas canvas;
    canvas.appendBaseEntry();
    canvas.setTool(Tool::StraightLine);
    canvas.touchBegan(mouse.front(), frame);
    for (size_t i = 1; i < mouse.size(); ++i)
        canvas.touchMoved(mouse[i], frame);
    canvas.touchEnded();
    QImage windowMask;
    QRectF windowRect;
    canvas.findLineOnSourceImage(wired, frame, [&](const QImage&, const QImage& mask, QRectF rect) {
        windowMask = mask;
        windowRect = rect;
    });
    ASSERT_FALSE(windowMask.isNull());

    std::vector<QPointF> inPhoto;
    for (const QPointF& p : mouse)
        inPhoto.push_back(QPointF(p.x() * size.width() / frame.width(), p.y() * size.height() / frame.height()));
    const LineRemoval commandLine = findLineAlongGuide(wired, inPhoto, LineTool::Straight, kAutomaticLineWidth);
    EXPECT_EQ(windowRect, QRectF(commandLine.repairRect));
    EXPECT_EQ(windowMask, commandLine.mask);

    // Five points typed along the wire, as `vellumo-cli line` takes them.
    const LineRemoval typed = findLineAlongGuide(
        wired, {{32, 423}, {320, 372}, {600, 335}, {880, 290}, {1168, 252}}, LineTool::Straight, kAutomaticLineWidth);
    EXPECT_GE(fitOf(commandLine, coverage, 5).covered, 0.99);
    EXPECT_GE(fitOf(typed, coverage, 5).covered, 0.99);
    const MaskFit fit = fitOf(commandLine, coverage, 6);
    EXPECT_LE(fit.astray, fit.masked / 100);
}

// Nothing along the guide: the guide is repaired as drawn, at the middle width for the automatic
// one, and no wire is reported.
TEST(LineRemovalRoad, NothingFoundRepairsTheGuideAsDrawn)
{
    const QImage blank = backdrop({400, 200}, Backdrop::Sky);
    const LineRemoval removal = findLineAlongGuide(blank, {{20, 60}, {200, 80}, {380, 100}}, LineTool::Curve,
                                                   kAutomaticLineWidth);
    EXPECT_FALSE(removal.found);
    ASSERT_FALSE(removal.lines.empty());
    for (float w : removal.widths)
        EXPECT_EQ(w, 12.0f);
    EXPECT_FALSE(removal.mask.isNull());

    EXPECT_TRUE(findLineAlongGuide(blank, {{20, 60}}, LineTool::Straight, kAutomaticLineWidth).lines.empty());
    EXPECT_TRUE(findLineAlongGuide(blank, {{20, 60}, {20, 60}}, LineTool::Straight, kAutomaticLineWidth).lines.empty());
    EXPECT_TRUE(findLineAlongGuide(QImage(), {{20, 60}, {90, 60}}, LineTool::Straight, kAutomaticLineWidth).lines.empty());
}

// The width chosen is a ceiling: a 12-pixel cable measures about 14-16 pixels to where its blur
// fades, which the automatic and the thick widths reach and the middle one caps.
TEST(LineRemovalRoad, TheChosenWidthIsACeiling)
{
    const QSize size(500, 260);
    QPainterPath path;
    path.moveTo(20, 100);
    path.lineTo(480, 150);
    cv::Mat coverage;
    const QImage wired = withCable(backdrop(size, Backdrop::Sky), path, {12, 150}, coverage);
    const std::vector<QPointF> stroke = handStroke(path, 4, 6);
    const LineRemoval automatic = findLineAlongGuide(wired, stroke, LineTool::Straight, kAutomaticLineWidth);
    const LineRemoval middle = findLineAlongGuide(wired, stroke, LineTool::Straight, 4);
    ASSERT_TRUE(automatic.found);
    EXPECT_GE(automatic.search.width, 13.0f);
    EXPECT_LE(automatic.search.width, 20.0f);
    for (float w : middle.widths)
        EXPECT_LE(w, 12.0f);
    EXPECT_EQ(maskCeiling(1), 3.0f);
    EXPECT_EQ(maskCeiling(8), 24.0f);
    EXPECT_EQ(maskCeiling(kAutomaticLineWidth), kAutomaticCeiling);
}

// ---- The fixed values of the detection that decide what is found -----------------------------

struct GapPin
{
    const char* name;
    Segment gap;
    float width, height;
    bool along;
};

class GapAlongPinTest : public ::testing::TestWithParam<GapPin>
{};

// The base runs at 0.5 rad. A gap within 0.3 rad of it joins, one beyond does not; a gap running
// backwards against the order along the line never joins (across a wide crop, or down a tall one).
TEST_P(GapAlongPinTest, JoinsOnlyForwardAndWithinTheTolerance)
{
    const std::vector<Segment> base{Segment(0, 0, 400, float(400 * std::tan(0.5))), Segment(0, 0, 0, 400)};
    EXPECT_EQ(isGapAlongBaseSegments(base, GetParam().gap, GetParam().width, GetParam().height), GetParam().along);
}

const float kTan = float(std::tan(0.5)), kTanIn = float(std::tan(0.79)), kTanOut = float(std::tan(0.81));

INSTANTIATE_TEST_SUITE_P(
    Pins, GapAlongPinTest,
    ::testing::Values(GapPin{"Along", Segment(100, 100 * kTan, 150, 150 * kTan), 400, 300, true},
                      GapPin{"JustWithinTolerance", Segment(100, 0, 150, 50 * kTanIn), 400, 300, true},
                      GapPin{"JustBeyondTolerance", Segment(100, 0, 150, 50 * kTanOut), 400, 300, false},
                      GapPin{"BackwardsAcrossAWideCrop", Segment(150, 150 * kTan, 100, 100 * kTan), 400, 300, false},
                      GapPin{"BackwardsAcrossATallCropIsChecked", Segment(150, 150 * kTan, 100, 100 * kTan), 300, 400, true},
                      GapPin{"BackwardsDownATallCrop", Segment(0, 150, 0.5f, 100), 300, 400, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The straight search starts at threshold 5 and length 10; the curve search starts at a fifth of
// the longer side, clamped to 3..60, and halves it while nothing is found.
TEST(HoughSearchPin, ScheduleCapAndClamp)
{
    cv::Mat few = cv::Mat::zeros(200, 200, CV_8UC1);
    cv::line(few, {10, 100}, {190, 100}, cv::Scalar(255));
    EXPECT_EQ(straightHoughSearch(few).threshold, 5);
    // A busy crop: threshold and length rise together, by 5 and 10, to the first step that leaves
    // at most kMaxHoughSegments pieces.
    // 350 rows of growing length: fewer are long enough at every step.
    cv::Mat busy = cv::Mat::zeros(720, 720, CV_8UC1);
    for (int i = 0; i < 350; ++i)
        cv::line(busy, {0, 2 * i + 10}, {12 + 2 * i, 2 * i + 10}, cv::Scalar(255));
    const HoughSearch raised = straightHoughSearch(busy);
    EXPECT_GT(raised.threshold, 5);
    EXPECT_EQ(raised.minimumLength, 2 * raised.threshold);
    EXPECT_LE(raised.segments.size(), size_t(kMaxHoughSegments));
    std::vector<cv::Vec4i> oneStepBelow;
    cv::HoughLinesP(busy, oneStepBelow, 1, CV_PI / 180, raised.threshold - 5, raised.minimumLength - 10, 0);
    EXPECT_GT(oneStepBelow.size(), size_t(kMaxHoughSegments));

    cv::Mat one = cv::Mat::zeros(400, 1000, CV_8UC1);
    cv::line(one, {100, 200}, {300, 200}, cv::Scalar(255));
    const HoughSearch wide = curveHoughSearch(one, 1000, 400);
    EXPECT_EQ(wide.minimumLength, 60);  // 200 clamped
    EXPECT_EQ(wide.threshold, 20);
    cv::Mat dot = cv::Mat::zeros(10, 12, CV_8UC1);
    const HoughSearch tiny = curveHoughSearch(dot, 12, 10);
    EXPECT_EQ(tiny.minimumLength, 3);  // 2.4 raised to 3, run once: 1.5 is below 2
    EXPECT_TRUE(tiny.segments.empty());
    // A 30-pixel piece is not found at 60, found at 30 after one halving.
    cv::Mat shortPiece = cv::Mat::zeros(400, 1000, CV_8UC1);
    cv::line(shortPiece, {100, 200}, {130, 200}, cv::Scalar(255));
    const HoughSearch halved = curveHoughSearch(shortPiece, 1000, 400);
    EXPECT_FALSE(halved.segments.empty());
    EXPECT_EQ(halved.minimumLength, 30);
}

// The curve search sees edges within 80 pixels of the guide only, and lets pieces jump gaps of
// up to 10 pixels.
TEST(CurveSearchPin, GuideBandAndHoughGap)
{
    const cv::Mat band = curveGuideBand({400, 400}, {lineFrom(20, 200, 380, 200)});
    EXPECT_EQ(band.at<uchar>(200 - 79, 200), 255);
    EXPECT_EQ(band.at<uchar>(200 - 82, 200), 0);

    const auto pieces = [](int gap) {
        cv::Mat dashed = cv::Mat::zeros(200, 400, CV_8UC1);
        for (int x = 20; x < 380; x += 20 + gap)
            cv::line(dashed, {x, 100}, {x + 19, 100}, cv::Scalar(255));
        return curveHoughSearch(dashed, 400, 200).segments;
    };
    // Gaps of 10 are jumped: one long piece; gaps of 12 are not.
    const auto jumped = pieces(10);
    ASSERT_FALSE(jumped.empty());
    EXPECT_GT(std::abs(jumped.front()[2] - jumped.front()[0]), 300.0f);
    const auto apart = pieces(12);
    for (const Segment& s : apart)
        EXPECT_LT(std::abs(s[2] - s[0]), 40.0f);
}

// A busy crop's edges are taken again after a median of aperture 7: salt and pepper goes, a wire
// 5 pixels wide stays.
TEST(StraightSearchPin, BusyCropsAreMedianFiltered)
{
    cv::Mat grey(200, 400, CV_8UC1, cv::Scalar(128));
    cv::RNG rng(5);
    for (int i = 0; i < 30000; ++i)
        grey.at<uchar>(rng.uniform(0, 200), rng.uniform(0, 400)) = rng.uniform(0, 2) ? 255 : 0;  // salt and pepper
    cv::line(grey, {0, 100}, {399, 100}, cv::Scalar(0), 5);
    const cv::Mat edges = straightSearchEdges(grey, 1);
    // The grain is gone: few edges are left, and they run along the wire.
    EXPECT_LT(edgePixelRatio(edges), 0.1);
    EXPECT_GT(cv::countNonZero(edges.row(97)) + cv::countNonZero(edges.row(98)) + cv::countNonZero(edges.row(102))
                  + cv::countNonZero(edges.row(103)),
              300);
}

}  // namespace
