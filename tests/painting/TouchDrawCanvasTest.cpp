#include "core/painting/TouchDrawCanvas.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace {

const QSizeF kCanvas(375, 500);

TouchDrawCanvas freshCanvas()
{
    TouchDrawCanvas canvas;
    canvas.appendBaseEntry();
    return canvas;
}

// One finger stroke through the given canvas points.
void stroke(TouchDrawCanvas& canvas, const std::vector<QPointF>& points)
{
    canvas.touchBegan(points.front(), kCanvas);
    for (size_t i = 1; i < points.size(); ++i)
        canvas.touchMoved(points[i], kCanvas);
    canvas.touchEnded();
}

std::set<int> greyLevels(const QImage& mask)
{
    std::set<int> levels;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            levels.insert(qRed(mask.pixel(x, y)));
    return levels;
}

// A 2.5 brush on a 375-unit canvas over a 1500-pixel image is 100 pixels wide in the mask.
TEST(CanvasMask, BrushWidthScalesToTheImage)
{
    TouchDrawCanvas canvas = freshCanvas();
    stroke(canvas, {{100, 250}, {300, 250}});
    const QImage mask = canvas.getImageWithSize(1500, 2000);
    ASSERT_EQ(mask.size(), QSize(1500, 2000));
    int column = 0;
    for (int y = 0; y < mask.height(); ++y)
        column += qRed(mask.pixel(800, y)) > 127;
    EXPECT_NEAR(column, 100, 1);
    // Round caps reach half the width beyond the ends; the crop box is the segment plus w/2.
    EXPECT_EQ(qRed(mask.pixel(400 - 45, 1000)), 255);
    EXPECT_EQ(canvas.cropRect, QRectF(350, 950, 900, 100));
    // Anti-aliased: intermediate greys along the edges.
    const std::set<int> levels = greyLevels(mask);
    EXPECT_TRUE(levels.count(0) && levels.count(255));
    EXPECT_GT(levels.size(), 2u);
}

TEST(CanvasMask, BaseEntryOnlyIsBlack)
{
    TouchDrawCanvas canvas = freshCanvas();
    const QImage mask = canvas.getImageWithSize(120, 80);
    EXPECT_EQ(greyLevels(mask), std::set<int>{0});
    EXPECT_EQ(canvas.cropRect, QRectF(-1, -1, 0, 0));
    EXPECT_FALSE(mask.hasAlphaChannel());
}

TEST(CanvasMask, EraserOverNothingStaysBlackButWidensTheBox)
{
    TouchDrawCanvas canvas = freshCanvas();
    canvas.eraseModeOn = true;
    stroke(canvas, {{100, 100}, {200, 100}});
    const QImage mask = canvas.getImageWithSize(375, 500);
    EXPECT_EQ(greyLevels(mask), std::set<int>{0});
    EXPECT_EQ(canvas.cropRect, QRectF(87.5, 87.5, 125, 25));
}

TEST(CanvasMask, EraserRemovesWhatWasPainted)
{
    TouchDrawCanvas canvas = freshCanvas();
    stroke(canvas, {{50, 100}, {300, 100}});
    canvas.eraseModeOn = true;
    stroke(canvas, {{175, 50}, {175, 150}});
    const QImage mask = canvas.getImageWithSize(375, 500);
    EXPECT_EQ(qRed(mask.pixel(100, 100)), 255);
    EXPECT_EQ(qRed(mask.pixel(175, 100)), 0);
}

// Regions are drawn at their pixel positions, filled and stroked 25 px wide; their box uses a
// margin of 12.
TEST(CanvasMask, RegionsAtPixelPositions)
{
    TouchDrawCanvas canvas = freshCanvas();
    canvas.addRegion({{200, 200}, {400, 200}, {400, 300}, {200, 300}});
    const QImage mask = canvas.getImageWithSize(1000, 800);
    EXPECT_EQ(qRed(mask.pixel(300, 250)), 255);
    EXPECT_EQ(qRed(mask.pixel(300, 190)), 255);  // inside the stroke's half width
    EXPECT_EQ(qRed(mask.pixel(300, 180)), 0);
    EXPECT_EQ(qRed(mask.pixel(150, 250)), 0);
    EXPECT_EQ(canvas.cropRect, QRectF(188, 188, 224, 124));
}

// What decides a region's pixels in the mask: its outline is stroked 25 pixels wide, so the mask
// reaches 12.5 pixels past the outline (the pixel row 12.5 away is half covered); and the caps stay
// flat until the first brush segment of the rendering turns them round for good, so an open
// outline drawn before any segment ends flat at its last point.
struct RegionCase
{
    const char* name;
    bool segmentFirst;  // a brush segment is drawn before the region
    int pastTheEnd;  // level of the pixel 5 pixels beyond the outline's end, along it
};

class RegionStrokeTest : public ::testing::TestWithParam<RegionCase>
{};

TEST_P(RegionStrokeTest, WidthAndCapsDecideThePixels)
{
    TouchDrawCanvas canvas = freshCanvas();
    if (GetParam().segmentFirst)
        stroke(canvas, {{10, 10}, {20, 10}});  // far from the region
    // An open outline: a closed square's edge at y = 200, and a lone line from (200, 400) to (400, 400).
    canvas.addRegion({{200, 200}, {400, 200}, {400, 300}, {200, 300}});
    canvas.addRegion({{200, 400}, {400, 400}});
    const QImage mask = canvas.getImageWithSize(1000, 800);
    EXPECT_EQ(qRed(mask.pixel(300, 188)), 255);  // 11.5 from the edge
    EXPECT_NEAR(qRed(mask.pixel(300, 187)), 128, 40);  // 12.5: the stroke's edge runs through it
    EXPECT_EQ(qRed(mask.pixel(300, 186)), 0);
    EXPECT_NEAR(qRed(mask.pixel(195, 400)), GetParam().pastTheEnd, 1);
    // Whichever the caps, the line itself is marked along its length.
    EXPECT_EQ(qRed(mask.pixel(300, 410)), 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionStrokeTest,
                         ::testing::Values(RegionCase{"FlatCapsBeforeAnySegment", false, 0},
                                           RegionCase{"RoundCapsAfterASegment", true, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasMask, OnlyVisibleEntriesAreDrawn)
{
    TouchDrawCanvas canvas = freshCanvas();
    stroke(canvas, {{50, 100}, {100, 100}});
    stroke(canvas, {{50, 300}, {100, 300}});
    canvas.previousMaskItem();
    const QImage mask = canvas.getImageWithSize(375, 500);
    EXPECT_EQ(qRed(mask.pixel(75, 100)), 255);
    EXPECT_EQ(qRed(mask.pixel(75, 300)), 0);
}

TEST(CanvasEntries, TapAdvancesTheStrokeNumberOnly)
{
    TouchDrawCanvas canvas = freshCanvas();
    canvas.touchBegan({10, 10}, kCanvas);
    EXPECT_EQ(canvas.touchEnded(), TouchDrawCanvas::StrokeEnd::Painted);
    EXPECT_EQ(canvas.touchDrawViewMaskObjects.size(), 1u);
    EXPECT_EQ(canvas.lineNumber, 1u);
    EXPECT_FALSE(canvas.currentLine.has_value());
}

TEST(CanvasEntries, OneEntryPerMovementWithTheStrokeNumber)
{
    TouchDrawCanvas canvas = freshCanvas();
    stroke(canvas, {{0, 0}, {1, 0}, {1, 0}, {5, 5}});
    ASSERT_EQ(canvas.touchDrawViewMaskObjects.size(), 4u);
    const Line& zeroLength = canvas.touchDrawViewMaskObjects[2].line;
    EXPECT_EQ(zeroLength.begin, zeroLength.end);
    EXPECT_EQ(canvas.touchDrawViewMaskObjects[3].line.begin, QPointF(1, 0));
    EXPECT_EQ(canvas.touchDrawViewMaskObjects[3].line.frameSize, kCanvas);
    EXPECT_EQ(canvas.curSelectMaskIndex, 3u);
}

// Previous and Next move over whole strokes; a new segment after stepping back cuts the tail.
TEST(CanvasEntries, WholeStrokeNavigationAndRedoTailCut)
{
    TouchDrawCanvas canvas = freshCanvas();
    stroke(canvas, {{0, 0}, {1, 0}, {2, 0}});  // entries 1, 2 (number 0)
    stroke(canvas, {{0, 5}, {1, 5}, {2, 5}, {3, 5}});  // entries 3, 4, 5 (number 1)
    canvas.addRegion({{1, 1}, {2, 2}, {1, 2}});  // entry 6
    ASSERT_EQ(canvas.curSelectMaskIndex, 6u);

    canvas.previousMaskItem();  // a region steps back exactly one entry
    EXPECT_EQ(canvas.curSelectMaskIndex, 5u);
    canvas.previousMaskItem();  // the whole second stroke
    EXPECT_EQ(canvas.curSelectMaskIndex, 2u);
    canvas.nextMaskItem();
    EXPECT_EQ(canvas.curSelectMaskIndex, 5u);
    canvas.previousMaskItem();
    canvas.previousMaskItem();
    EXPECT_EQ(canvas.curSelectMaskIndex, 0u);
    canvas.previousMaskItem();
    EXPECT_EQ(canvas.curSelectMaskIndex, 0u);

    canvas.touchBegan({9, 9}, kCanvas);
    canvas.touchMoved({10, 9}, kCanvas);
    EXPECT_EQ(canvas.touchDrawViewMaskObjects.size(), 2u);
    EXPECT_EQ(canvas.curSelectMaskIndex, 1u);
    canvas.nextMaskItem();
    EXPECT_EQ(canvas.curSelectMaskIndex, 1u);
}

TEST(CanvasEntries, ClearAllAndClean)
{
    TouchDrawCanvas canvas = freshCanvas();
    stroke(canvas, {{0, 0}, {1, 0}});
    canvas.clearAllMaskItem();
    EXPECT_EQ(canvas.touchDrawViewMaskObjects.size(), 1u);
    EXPECT_EQ(canvas.curSelectMaskIndex, 0u);
    canvas.clearAllMaskItem();
    EXPECT_EQ(canvas.touchDrawViewMaskObjects.size(), 1u);

    stroke(canvas, {{0, 0}, {1, 0}});
    canvas.findLines.push_back({});
    canvas.clean();
    EXPECT_EQ(canvas.lineNumber, 0u);
    EXPECT_TRUE(canvas.findLines.empty());
    EXPECT_EQ(canvas.touchDrawViewMaskObjects.size(), 1u);
}

TEST(CanvasEntries, ModesFileStrokesApart)
{
    TouchDrawCanvas canvas = freshCanvas();
    canvas.findLineModeOn = true;
    canvas.smartMarkModeOn = true;  // line removal takes precedence
    canvas.touchBegan({0, 0}, kCanvas);
    canvas.touchMoved({5, 0}, kCanvas);
    EXPECT_EQ(canvas.touchEnded(), TouchDrawCanvas::StrokeEnd::FindLine);
    EXPECT_EQ(canvas.findLines.size(), 1u);
    canvas.findLineModeOn = false;
    canvas.touchBegan({0, 0}, kCanvas);
    canvas.touchMoved({5, 0}, kCanvas);
    EXPECT_EQ(canvas.touchEnded(), TouchDrawCanvas::StrokeEnd::SmartMark);
    EXPECT_EQ(canvas.smartMarkLines.size(), 1u);
    EXPECT_EQ(canvas.touchDrawViewMaskObjects.size(), 1u);
    EXPECT_EQ(canvas.lineNumber, 0u);
}

TEST(CanvasCropRect, ErasingSegmentsAreSkipped)
{
    Line paint;
    paint.begin = {100, 100};
    paint.end = {200, 120};
    paint.frameSize = {375, 500};
    Line erase = paint;
    erase.eraseModeOn = true;
    erase.end = {370, 490};
    // W / frame width = 4, margin = 4 x 25 / 1 = 100.
    EXPECT_EQ(TouchDrawCanvas::getCropRectFrom({paint, erase}, {1500, 2000}, 1.0f), QRectF(300, 300, 600, 280));
    EXPECT_EQ(TouchDrawCanvas::getCropRectFrom({erase}, {1500, 2000}, 3.0f), QRectF(-1, -1, 0, 0));
}

TEST(CanvasPreview, SizeMinusOneSwitchesTheCircleOff)
{
    TouchDrawCanvas canvas;
    canvas.drawCircleWithSize(1, 4.0f);
    EXPECT_TRUE(canvas.drawCircle);
    EXPECT_EQ(canvas.currentLineSize, 4.0f);
    canvas.drawCircleWithSize(0, -1.0f);
    EXPECT_FALSE(canvas.drawCircle);
    EXPECT_EQ(canvas.currentLineSize, 4.0f);
}

}  // namespace

namespace {

// On screen, marks show in cyan at 60 % wherever painted, overlaps included, and not where erased.
TEST(CanvasDisplay, MarksAreCyanAndErasedPartsAreNot)
{
    TouchDrawCanvas canvas = freshCanvas();
    stroke(canvas, {{50, 100}, {300, 100}});
    stroke(canvas, {{100, 60}, {100, 140}});  // crosses the first
    canvas.eraseModeOn = true;
    stroke(canvas, {{250, 60}, {250, 140}});
    QImage screen(375, 500, QImage::Format_ARGB32);
    screen.fill(Qt::transparent);
    QPainter painter(&screen);
    canvas.drawMarks(painter, kCanvas, {1500, 2000}, 1.0, {187, 250});
    painter.end();

    const QColor single = screen.pixelColor(175, 100);
    const QColor overlap = screen.pixelColor(100, 100);
    EXPECT_EQ(single.red(), 0);
    EXPECT_EQ(single.green(), 255);
    EXPECT_EQ(single.blue(), 255);
    EXPECT_NEAR(single.alphaF(), 0.6, 0.01);
    EXPECT_EQ(overlap, single);
    EXPECT_EQ(screen.pixelColor(250, 100).alpha(), 0);
    EXPECT_EQ(screen.pixelColor(175, 300).alpha(), 0);
}

}  // namespace
