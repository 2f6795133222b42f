#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <cstdint>

// One straight segment of a stroke. On the canvas its points are canvas coordinates; handed to
// line detection and smart mark they are pixel coordinates of a crop.
struct Line
{
    bool eraseModeOn = false;
    float lineSize = 2.5f;  // brush size: the stroke is lineSize * 10 canvas units wide
    QColor color = Qt::white;  // recorded, never read by rendering
    std::uint64_t lineNumber = 0;  // the finger stroke this segment belongs to
    QPointF begin;
    QPointF end;
    QSizeF frameSize;  // canvas size when recorded: the reference for scaling to any image size
};
