/*
 * Keeps the user's marks on a photo as an undoable list of entries, made of finger-stroke segments
 * and filled regions. From that list it draws the cyan on-screen overlay, the white-on-black
 * repair mask with its bounding box and, for the line tools, a guide handed to line detection.
 * Touch events turn a stroke into a chain of short segments, and touchEnded reports whether the
 * stroke was paint, a smart mark or a guide. curSelectMaskIndex is the last visible entry: drawing
 * and the mask use entries up to it, undo and redo move it by whole strokes, and appendEntry drops
 * everything after it. Segments keep the frame size they were drawn in and are rescaled to
 * whatever size they are drawn at.
 */
#include "core/painting/TouchDrawCanvas.h"

#include "core/linedetect/LineRemoval.h"
#include "core/platform/ImageFiles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSmartMarkStrokeWidth = 10.0;  // canvas units, whatever the zoom
constexpr double kRegionStrokeWidth = 25.0;
constexpr double kRegionBoxMargin = 12.0;  // not half of the 25-pixel width: what stored masks show
// The overlay tint and the opacity the tinted layer is laid on with; the brush preview circle uses
// the same pair.
const QColor kPaintColour(0, 255, 255);
constexpr double kPaintAlpha = 0.6;

// Builds an open path through the points, scaled by sx and sy; fillPath still fills it as if
// closed, and the winding rule fills areas where the outline crosses itself instead of leaving
// holes.
QPainterPath openPolyline(const std::vector<QPointF>& points, double sx, double sy)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (points.empty())
        return path;
    path.moveTo(points.front().x() * sx, points.front().y() * sy);
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i].x() * sx, points[i].y() * sy);
    return path;
}

// Scaling divides by the frame size, so a segment without a positive one is skipped by every
// drawing and measuring loop here.
bool hasFrame(const Line& line)
{
    return line.frameSize.width() > 0 && line.frameSize.height() > 0;
}

}  // namespace

// Extends the box to hold segment a to b widened by m on every side, clamped to 0..width and
// 0..height. An empty box takes the clamped bounds as they are. Example: a=(5,40), b=(30,10),
// m=12, width and height 100 give x 0 to 42 and y 0 to 52.
void MaskBoundingBox::grow(QPointF a, QPointF b, double m, double width, double height)
{
    const double lowX = std::max(0.0, std::min(a.x(), b.x()) - m);
    const double highX = std::min(width, std::max(a.x(), b.x()) + m);
    const double lowY = std::max(0.0, std::min(a.y(), b.y()) - m);
    const double highY = std::min(height, std::max(a.y(), b.y()) + m);
    if (isEmpty()) {
        minX = lowX;
        maxX = highX;
        minY = lowY;
        maxY = highY;
    }
    minX = std::min(minX, lowX);
    maxX = std::max(maxX, highX);
    minY = std::min(minY, lowY);
    maxY = std::max(maxY, highY);
}

// removeLineType changes only for the two line tools (1 for curve, 0 for straight), so every other
// tool leaves the last line type in place.
void TouchDrawCanvas::setTool(Tool tool)
{
    m_tool = tool;
    eraseModeOn = tool == Tool::Eraser;
    smartMarkModeOn = tool == Tool::SmartMark;
    findLineModeOn = tool == Tool::StraightLine || tool == Tool::CurveLine;
    if (findLineModeOn)
        removeLineType = tool == Tool::CurveLine ? 1 : 0;
}

// The on-screen guide width for a removal width: the three preset widths give 3, 6 and 12, zero or
// less gives 6, and others give three times the width. Above zoom 1.5 it is divided by half the
// zoom, so width 8 at zoom 4 draws 12 / 2 = 6.
double TouchDrawCanvas::guideLineWidth(float removeLineWidth, double zoomScale)
{
    // The automatic width shows as the middle one.
    const double base = removeLineWidth == 1.0f   ? 3.0
                        : removeLineWidth == 4.0f ? 6.0
                        : removeLineWidth == 8.0f ? 12.0
                        : removeLineWidth <= 0.0f ? 6.0
                                                  : double(removeLineWidth) * 3.0;
    return base / (zoomScale <= 1.5 ? 1.0 : zoomScale * 0.5);
}

// Line tools use the guide width and smart marks a fixed 10. Painting uses ten times the brush
// size, the same frame-unit width getImageWithSize scales up.
double TouchDrawCanvas::strokeWidth(double zoomScale) const
{
    if (findLineModeOn)
        return guideLineWidth(removeLineWidth, zoomScale);
    if (smartMarkModeOn)
        return kSmartMarkStrokeWidth;
    return double(currentLineSize) * 10.0;
}

// Adds a default entry, the one clearAllMaskItem puts back at index 0.
void TouchDrawCanvas::appendBaseEntry()
{
    touchDrawViewMaskObjects.push_back(TouchDrawViewMaskObject{});
}

// A zero-length segment at the position, stamped with the current colour, mode, brush size and
// stroke number; the stroke number later groups segments into one undo step.
Line TouchDrawCanvas::newLineAt(QPointF position, QSizeF frameSize) const
{
    Line line;
    line.begin = position;
    line.end = position;
    line.color = drawColor;
    line.frameSize = frameSize;
    line.eraseModeOn = eraseModeOn;
    line.lineSize = currentLineSize;
    line.lineNumber = lineNumber;
    return line;
}

// Only starts the current segment: a touch that never moves files nothing.
void TouchDrawCanvas::touchBegan(QPointF position, QSizeF frameSize)
{
    currentLine = newLineAt(position, frameSize);
}

// Each move closes the current segment at the new position, files it through addLine and starts
// the next one there, so consecutive segments share endpoints. The colour is read again when
// filing, so a colour change mid-stroke reaches the segment being drawn.
void TouchDrawCanvas::touchMoved(QPointF position, QSizeF frameSize)
{
    // Every touch shares the one current segment, so a second finger continues it.
    if (currentLine) {
        currentLine->color = drawColor;
        currentLine->end = position;
        addLine(*currentLine);
    }
    currentLine = newLineAt(position, frameSize);
}

// Only painted strokes advance lineNumber. Guide and smart-mark segments never enter the undo
// list, so they need no stroke number of their own.
TouchDrawCanvas::StrokeEnd TouchDrawCanvas::touchEnded()
{
    currentLine.reset();  // zero length: never filed
    if (findLineModeOn)
        return StrokeEnd::FindLine;
    if (smartMarkModeOn)
        return StrokeEnd::SmartMark;
    ++lineNumber;
    return StrokeEnd::Painted;
}

// Example: with five entries and index 2 selected, entries 3 and 4 are erased, the new one lands
// at 3 and becomes the selection.
void TouchDrawCanvas::appendEntry(TouchDrawViewMaskObject entry)
{
    // Something new after stepping back drops the redo tail.
    if (!touchDrawViewMaskObjects.empty() && curSelectMaskIndex + 1 < touchDrawViewMaskObjects.size())
        touchDrawViewMaskObjects.erase(touchDrawViewMaskObjects.begin() + long(curSelectMaskIndex) + 1,
                                       touchDrawViewMaskObjects.end());
    touchDrawViewMaskObjects.push_back(std::move(entry));
    curSelectMaskIndex = touchDrawViewMaskObjects.size() - 1;
}

// Guide and smart-mark segments are held apart; only painted segments become entries, and so can
// be undone, redone and drawn into the mask.
void TouchDrawCanvas::addLine(const Line& line)
{
    if (findLineModeOn) {
        findLines.push_back(line);
        return;
    }
    if (smartMarkModeOn) {
        smartMarkLines.push_back(line);
        return;
    }
    TouchDrawViewMaskObject entry;
    entry.maskType = TouchDrawViewMaskObject::MaskType::Segment;
    entry.line = line;
    appendEntry(std::move(entry));
}

// The outline is stored as given; getImageWithSize draws it unscaled, while drawMarks scales it
// from image size to canvas.
void TouchDrawCanvas::addRegion(const std::vector<QPointF>& outline)
{
    TouchDrawViewMaskObject entry;
    entry.maskType = TouchDrawViewMaskObject::MaskType::Region;
    entry.region = outline;
    appendEntry(std::move(entry));
}

// Index 0 is the floor, so the entry there is never hidden by stepping back; a region steps back a
// single entry.
void TouchDrawCanvas::previousMaskItem()
{
    if (curSelectMaskIndex == 0 || curSelectMaskIndex >= touchDrawViewMaskObjects.size())
        return;
    const auto& current = touchDrawViewMaskObjects[curSelectMaskIndex];
    if (current.maskType != TouchDrawViewMaskObject::MaskType::Segment) {
        --curSelectMaskIndex;
        return;
    }
    // One step back hides one whole finger stroke: all consecutive segments with its number.
    const std::uint64_t n = current.line.lineNumber;
    // Example: from index 4 of a stroke filling entries 2 to 4, the loop stops at 1. It also stops
    // at 0 without checking whether that entry belongs to the stroke.
    do {
        --curSelectMaskIndex;
    } while (curSelectMaskIndex > 0 && touchDrawViewMaskObjects[curSelectMaskIndex].maskType == TouchDrawViewMaskObject::MaskType::Segment
             && touchDrawViewMaskObjects[curSelectMaskIndex].line.lineNumber == n);
}

// Mirrors previousMaskItem: steps forward one entry and, when it is a segment, on through the
// following segments with the same stroke number, so the whole stroke comes back at once.
void TouchDrawCanvas::nextMaskItem()
{
    const std::uint64_t count = touchDrawViewMaskObjects.size();
    if (count == 0 || curSelectMaskIndex >= count - 1)
        return;
    ++curSelectMaskIndex;
    const auto& current = touchDrawViewMaskObjects[curSelectMaskIndex];
    if (current.maskType != TouchDrawViewMaskObject::MaskType::Segment)
        return;
    const std::uint64_t n = current.line.lineNumber;
    while (curSelectMaskIndex < count - 1
           && touchDrawViewMaskObjects[curSelectMaskIndex + 1].maskType == TouchDrawViewMaskObject::MaskType::Segment
           && touchDrawViewMaskObjects[curSelectMaskIndex + 1].line.lineNumber == n)
        ++curSelectMaskIndex;
}

// Empties the history down to a fresh base entry at index 0 and selects it.
void TouchDrawCanvas::clearAllMaskItem()
{
    touchDrawViewMaskObjects.clear();
    appendBaseEntry();
    curSelectMaskIndex = 0;
}

// Full reset: crop box, pending guide, history, stroke numbering and smart marks.
void TouchDrawCanvas::clean()
{
    cropRect = QRectF();
    findLines.clear();
    clearAllMaskItem();
    lineNumber = 0;
    smartMarkLines.clear();
}

// A size of -1 only turns the preview circle off and keeps the brush size. Any other size becomes
// the brush size and asks for the circle on the next drawMarks, which clears the request after
// drawing it once.
void TouchDrawCanvas::drawCircleWithSize(std::uint64_t panelType, float size)
{
    if (size == -1.0f) {
        drawCircle = false;
        return;
    }
    currentLineSize = size;
    type = panelType;
    drawCircle = true;
}

// Renders the visible entries white on black at the given size and records their bounding box in
// cropRect. Below 1 x 1 it returns a null image and sets cropRect to a sizeless rect at (-1,-1).
QImage TouchDrawCanvas::getImageWithSize(int width, int height)
{
    QImage mask(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    if (width < 1 || height < 1 || mask.isNull()) {
        cropRect = QRectF(-1, -1, 0, 0);
        return {};
    }
    mask.fill(Qt::black);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    // Caps start flat and turn round with the first segment drawn; regions drawn before it keep
    // flat caps. Stored masks look like this.
    QPen pen(Qt::white, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    MaskBoundingBox box;
    const double W = width;
    const double H = height;
    // Entries after the selected one are undone and left out; the min also keeps an index past the
    // list from reading beyond it.
    const std::uint64_t last = std::min<std::uint64_t>(curSelectMaskIndex + 1, touchDrawViewMaskObjects.size());
    for (std::uint64_t i = 0; i < last; ++i) {
        const TouchDrawViewMaskObject& entry = touchDrawViewMaskObjects[i];
        if (entry.maskType == TouchDrawViewMaskObject::MaskType::Region) {
            if (entry.region.empty())
                continue;
            // Region points are drawn as stored, with no scaling to this size, unlike segments.
            const QPainterPath path = openPolyline(entry.region, 1.0, 1.0);
            pen.setColor(Qt::white);
            pen.setWidthF(kRegionStrokeWidth);
            painter.fillPath(path, Qt::white);
            painter.strokePath(path, pen);
            for (const QPointF& p : entry.region)
                box.grow(p, p, kRegionBoxMargin, W, H);
        } else if (entry.maskType == TouchDrawViewMaskObject::MaskType::Segment && hasFrame(entry.line)) {
            const Line& l = entry.line;
            // Example: brush size 2 drawn on a frame 400 wide is 20 frame units; in a mask 2000
            // wide, sx is 5 and the line is drawn 100 pixels wide.
            const double sx = W / l.frameSize.width();
            const double sy = H / l.frameSize.height();
            const double w = double(l.lineSize) * 10.0 * sx;
            const QPointF a(l.begin.x() * sx, l.begin.y() * sy);
            const QPointF b(l.end.x() * sx, l.end.y() * sy);
            pen.setCapStyle(Qt::RoundCap);
            // Erasing in an opaque bitmap: covered pixels go back to black, edges blend.
            pen.setColor(l.eraseModeOn ? Qt::black : Qt::white);
            pen.setWidthF(w);
            painter.setPen(pen);
            painter.drawLine(a, b);
            // Half the pen width is the reach of a round cap past the ends; eraser segments grow
            // the box too.
            box.grow(a, b, w / 2.0, W, H);
        }
    }
    painter.end();
    cropRect = box.rect();
    return mask;
}

// The same mask read as coverage; cropRect is updated along the way.
imaging::RepairMask TouchDrawCanvas::repairMask(int width, int height)
{
    return imaging::RepairMask::fromCoverage(getImageWithSize(width, height));
}

// Paints the visible entries, the current smart-mark segments and the brush preview circle over
// the canvas.
void TouchDrawCanvas::drawMarks(QPainter& painter, QSizeF canvasSize, QSizeF imageSize, double zoomScale,
                                QPointF previewCentre)
{
    const QRect bounds(QPoint(0, 0), canvasSize.toSize());
    if (bounds.isEmpty())
        return;
    // Marks go into a coverage layer first, so that overlapping segments show one even tint and
    // eraser segments cut holes; the layer is then tinted cyan at 60 %.
    // Only what the repaint needs: marks outside the dirty area are skipped before any drawing.
    const QRectF dirty = painter.hasClipping() ? painter.clipBoundingRect().intersected(QRectF(bounds)) : QRectF(bounds);
    if (dirty.isEmpty())
        return;
    // The layer is built at device resolution so marks stay sharp on high-density screens, while
    // its logical size stays the canvas size.
    const qreal ratio = painter.device()->devicePixelRatioF();
    QImage layer(bounds.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    QPainter p(&layer);
    // A new QImage's pixels are uninitialised, and Source mode writes the transparent fill over
    // them as is. Only the dirty area is cleared, and only that area is copied to the screen
    // below.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(dirty, Qt::transparent);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(dirty);
    // The segment's box is widened by the whole pen width, twice what a round cap reaches, before
    // testing it against the dirty area.
    const auto touches = [&dirty](QPointF a, QPointF b, double width) {
        return QRectF(a, b).normalized().adjusted(-width, -width, width, width).intersects(dirty);
    };
    QPen pen(Qt::white, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);

    // Without a known image size, region points are treated as canvas coordinates.
    const double imageW = imageSize.width() > 0 ? imageSize.width() : canvasSize.width();
    const double imageH = imageSize.height() > 0 ? imageSize.height() : canvasSize.height();
    const std::uint64_t last = std::min<std::uint64_t>(curSelectMaskIndex + 1, touchDrawViewMaskObjects.size());
    for (std::uint64_t i = 0; i < last; ++i) {
        const TouchDrawViewMaskObject& entry = touchDrawViewMaskObjects[i];
        if (entry.maskType == TouchDrawViewMaskObject::MaskType::Region && !entry.region.empty()) {
            // Regions always add, even when an earlier eraser segment left Clear mode set.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            const QPainterPath path =
                openPolyline(entry.region, canvasSize.width() / imageW, canvasSize.height() / imageH);
            pen.setWidthF(kRegionStrokeWidth * canvasSize.width() / imageW);
            if (!path.boundingRect().adjusted(-pen.widthF(), -pen.widthF(), pen.widthF(), pen.widthF()).intersects(dirty))
                continue;
            p.fillPath(path, Qt::white);
            p.strokePath(path, pen);
        } else if (entry.maskType == TouchDrawViewMaskObject::MaskType::Segment && hasFrame(entry.line)) {
            const Line& l = entry.line;
            double width;
            // With a line tool on, every segment shows at the guide width, whatever brush it was
            // drawn with.
            if (findLineModeOn) {
                width = guideLineWidth(removeLineWidth, zoomScale);
            } else {
                width = double(l.lineSize) * 10.0 * canvasSize.width() / l.frameSize.width();
            }
            const double sx = canvasSize.width() / l.frameSize.width();
            const double sy = canvasSize.height() / l.frameSize.height();
            const QPointF a(l.begin.x() * sx, l.begin.y() * sy);
            const QPointF b(l.end.x() * sx, l.end.y() * sy);
            if (!touches(a, b, width))
                continue;
            // Eraser segments clear the layer where they pass, cutting holes in earlier marks;
            // later marks can cover the hole again.
            p.setCompositionMode(l.eraseModeOn ? QPainter::CompositionMode_Clear : QPainter::CompositionMode_SourceOver);
            pen.setWidthF(width);
            p.setPen(pen);
            p.drawLine(a, b);
        }
    }
    // Smart-mark segments are not entries, so they show only while that tool is on, at its fixed
    // width.
    if (smartMarkModeOn) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        pen.setWidthF(kSmartMarkStrokeWidth);
        p.setPen(pen);
        for (const Line& l : smartMarkLines) {
            if (!hasFrame(l))
                continue;
            const double sx = canvasSize.width() / l.frameSize.width();
            const double sy = canvasSize.height() / l.frameSize.height();
            p.drawLine(QPointF(l.begin.x() * sx, l.begin.y() * sy), QPointF(l.end.x() * sx, l.end.y() * sy));
        }
    }
    // Tint what was drawn.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps each pixel's coverage and takes its colour from the fill, so overlaps show
    // one shade and antialiased edges keep their alpha.
    p.fillRect(dirty, kPaintColour);
    p.end();

    painter.save();
    painter.setOpacity(kPaintAlpha);
    // The source rect is in device pixels, because the layer is ratio times larger than the
    // logical dirty area.
    painter.drawImage(dirty, layer, QRectF(dirty.topLeft() * ratio, dirty.size() * ratio));
    painter.restore();

    // The circle's radius is half of ten times the brush size, so it matches the painted stroke
    // width; the request then clears, so the next repaint leaves it off.
    if (drawCircle) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kPaintColour;
        fill.setAlphaF(kPaintAlpha);
        painter.setBrush(fill);
        painter.setPen(QPen(fill, 2.0));
        const double radius = double(currentLineSize) * 5.0;
        painter.drawEllipse(previewCentre, radius, radius);
        painter.restore();
        drawCircle = false;
    }
}

// Bounding box, in image pixels, of the painted (non-eraser) segments, each widened by 25 frame
// units over lineScale. Example: frame 500 wide, image 2000 wide and lineScale 1 give a margin of
// 4 x 25 = 100 pixels.
QRectF TouchDrawCanvas::getCropRectFrom(const std::vector<Line>& lines, QSizeF imageSize, float lineScale)
{
    MaskBoundingBox box;
    const double W = imageSize.width();
    const double H = imageSize.height();
    for (const Line& l : lines) {
        if (l.eraseModeOn || !hasFrame(l))
            continue;
        const double sx = W / l.frameSize.width();
        const double sy = H / l.frameSize.height();
        const double margin = sx * 25.0 / double(lineScale);
        box.grow(QPointF(l.begin.x() * sx, l.begin.y() * sy), QPointF(l.end.x() * sx, l.end.y() * sy), margin, W, H);
    }
    return box.rect();
}

// Joins the guide segments into one polyline in photo pixels and hands it to line detection. Any
// mask it returns goes to the quick-repair callback, and the found line is added to the history as
// segments in frame units.
void TouchDrawCanvas::findLineOnSourceImage(const QImage& sourceImage, QSizeF frame, const QuickRepairRequest& quickRepair)
{
    // The guide in photo pixels; from there on the road is the command line's (linedetect).
    const double W = sourceImage.width();
    const double H = sourceImage.height();
    std::vector<QPointF> guide;
    for (const Line& l : findLines) {
        if (l.eraseModeOn || !hasFrame(l))
            continue;
        const double sx = W / l.frameSize.width();
        const double sy = H / l.frameSize.height();
        // Guide segments share endpoints, so the first begin and then every end give each point
        // once.
        if (guide.empty())
            guide.emplace_back(l.begin.x() * sx, l.begin.y() * sy);
        guide.emplace_back(l.end.x() * sx, l.end.y() * sy);
    }
    // The guide is used up even when the line type is above 1, which no detector handles, or when
    // nothing is found.
    findLines.clear();
    if (removeLineType > 1)
        return;
    const linedetect::LineRemoval removal = linedetect::findLineAlongGuide(
        sourceImage, guide, removeLineType == 1 ? linedetect::LineTool::Curve : linedetect::LineTool::Straight,
        removeLineWidth);
    lastLineSearch = removal.search;
    if (removal.lines.empty())
        return;
    // Repair needs both a mask and a callback; the found lines are added to the canvas either way.
    if (!removal.mask.isNull() && quickRepair)
        quickRepair(removal.crop, removal.mask, QRectF(removal.repairRect));

    // The line shows on the canvas.
    for (const Line& l : removal.lines) {
        TouchDrawViewMaskObject entry;
        entry.maskType = TouchDrawViewMaskObject::MaskType::Segment;
        // Photo pixels back to frame units: x = 1000 in a photo 4000 wide, shown in a frame 400
        // wide, lands at 100.
        entry.line.begin = QPointF(l.begin.x() * frame.width() / W, l.begin.y() * frame.height() / H);
        entry.line.end = QPointF(l.end.x() * frame.width() / W, l.end.y() * frame.height() / H);
        entry.line.frameSize = frame;
        appendEntry(std::move(entry));
    }
}
