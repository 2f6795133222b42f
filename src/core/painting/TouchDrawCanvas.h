#pragma once

#include "core/linedetect/LineRemoval.h"
#include "core/imaging/Line.h"
#include "core/imaging/RepairMask.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

// What a stroke on the canvas does. The mode flags of the canvas follow from it.
enum class Tool {
    MoveAndZoom,  // strokes pan the photo; the canvas takes no input
    Brush,
    Eraser,
    SmartMark,
    StraightLine,
    CurveLine,
};

// One entry of the canvas's undoable mask list.
struct TouchDrawViewMaskObject
{
    // The numbers are those of the stored and logged entries; keep them.
    enum class MaskType : std::uint64_t { Base = 0, Segment = 1, Region = 2 };
    MaskType maskType = MaskType::Base;
    Line line;  // type 1
    std::vector<QPointF> region;  // type 2: outline in working-image pixels
};

// The union of segment boxes, each widened by a margin and clipped to a W x H image. Empty while
// all four values are -1.
struct MaskBoundingBox
{
    double minX = -1, maxX = -1, minY = -1, maxY = -1;
    bool isEmpty() const { return minX == -1 && maxX == -1 && minY == -1 && maxY == -1; }
    void grow(QPointF a, QPointF b, double margin, double width, double height);
    // (minX, minY, maxX - minX, maxY - minY); (-1, -1, 0, 0) when empty.
    QRectF rect() const { return QRectF(minX, minY, maxX - minX, maxY - minY); }
};

// The stroke canvas's state and logic, apart from any widget: recording strokes into segments,
// the mask entry list with its whole-stroke navigation, the mask image, and the drawing of the
// marks over the photo. Canvas coordinates are the widget's own units.
class TouchDrawCanvas
{
public:
    enum class StrokeEnd { Painted, FindLine, SmartMark };

    float currentLineSize = 2.5f;
    std::uint64_t type = 0;
    bool drawCircle = false;
    std::vector<Line> findLines;
    float removeLineWidth = linedetect::kAutomaticLineWidth;  // the panel's 1, 4 or 8; 0 automatic
    std::uint64_t lineNumber = 0;
    std::vector<Line> smartMarkLines;
    bool eraseModeOn = false;
    bool findLineModeOn = false;
    bool smartMarkModeOn = false;
    std::optional<Line> currentLine;
    QColor drawColor = Qt::white;
    std::uint64_t removeLineType = 0;
    std::vector<TouchDrawViewMaskObject> touchDrawViewMaskObjects;
    std::uint64_t curSelectMaskIndex = 0;
    QRectF cropRect;

    Tool tool() const { return m_tool; }
    // Sets the tool and the mode flags that follow from it (eraseModeOn, findLineModeOn,
    // smartMarkModeOn, removeLineType); the flags are not set anywhere else.
    void setTool(Tool tool);
    // True for the tools whose strokes draw on the canvas.
    static bool isDrawingTool(Tool tool) { return tool != Tool::MoveAndZoom; }
    // The width, in canvas units, of what a stroke of the current tool draws at this zoom: the
    // brush's grows with the photo, a guide line's stays thin on screen, smart mark's is fixed.
    double strokeWidth(double zoomScale) const;
    // A line tool's guide width for the width panel's value at this zoom.
    static double guideLineWidth(float removeLineWidth, double zoomScale);

    // Appends the base entry the editor starts every list with.
    void appendBaseEntry();

    // Finger input, in canvas coordinates; frameSize is the canvas's size now.
    void touchBegan(QPointF position, QSizeF frameSize);
    void touchMoved(QPointF position, QSizeF frameSize);
    // The stroke is over: which driver runs next (painting strokes advance lineNumber).
    StrokeEnd touchEnded();

    // Files a finished segment by mode: guide stroke, smart-mark stroke or a new mask entry.
    void addLine(const Line& line);
    // A smart-mark region (outline in working-image pixels) as a new entry.
    void addRegion(const std::vector<QPointF>& outline);

    void previousMaskItem();
    void nextMaskItem();
    void clearAllMaskItem();
    void clean();

    // size -1 switches the preview circle off; anything else sets the brush size and shows it.
    void drawCircleWithSize(std::uint64_t panelType, float size);
    void changeRemoveLineWidth(float width) { removeLineWidth = width; }

    // The mask image: opaque RGB of exactly width x height, black = keep, white = repair,
    // anti-aliased. Sets cropRect to the bounding rectangle of what was drawn.
    QImage getImageWithSize(int width, int height);
    // What a repair of the marks replaces: the mask image read as a repair mask, the one place
    // where drawn marks become one. Sets cropRect as getImageWithSize does.
    imaging::RepairMask repairMask(int width, int height);

    // Draws the visible marks over the photo: cyan at 60 %, eraser segments cut out.
    // canvasSize: the canvas's size; imageSize: the working image's pixel size; zoomScale: the
    // photo's zoom; previewCentre: where the brush preview circle goes.
    void drawMarks(QPainter& painter, QSizeF canvasSize, QSizeF imageSize, double zoomScale, QPointF previewCentre);

    // The line-removal driver at the end of a guide stroke: the stroke in photo pixels goes the
    // command line's road (linedetect::findLineAlongGuide: the wire along the guide, straight or
    // curved by removeLineType, masked as wide as it measures up to what removeLineWidth allows);
    // quickRepair is asked to repair the crop around it (crop, line mask, rectangle in image
    // pixels), and the line shows as entries. findLines is emptied. frame: the canvas's size.
    using QuickRepairRequest = std::function<void(const QImage& crop, const QImage& mask, QRectF rect)>;
    void findLineOnSourceImage(const QImage& sourceImage, QSizeF frame, const QuickRepairRequest& quickRepair);
    // What the last guide stroke found: the line, its measured width and how much of the guide
    // it covers (pixels of the part of the photo searched).
    linedetect::TracedLine lastLineSearch;

    // Stroke crop rectangle in image pixels for segments recorded on the canvas: their box,
    // grown by (W / frameSize.width) x 25 / lineScale, clipped; erasing segments are skipped.
    static QRectF getCropRectFrom(const std::vector<Line>& lines, QSizeF imageSize, float lineScale);

private:
    Tool m_tool = Tool::MoveAndZoom;
    Line newLineAt(QPointF position, QSizeF frameSize) const;
    void appendEntry(TouchDrawViewMaskObject entry);
};
