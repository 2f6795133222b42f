#pragma once

#include "core/history/DeepFillUndoImagesQueue.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A photo larger than the working size is edited reduced and saved at its own size: the photo's
// file read again whole, and only where the edit changed the working image, the working image
// carried up to full size and blended in through a feathered mask. Every other pixel is the
// file's own. A reopened edit whose photo is still there is saved the same way (at its own size,
// with its name and metadata).
namespace fullsize {

// Working pixels per side of a cell of the changed area.
inline constexpr int kCellSize = 8;
// The encoded changed area kept in the history's list file stays below this (coarser cells else).
inline constexpr qsizetype kMaxEncodedCells = 16 * 1024;
// Working pixels a changed area is grown by before it is feathered.
inline constexpr int kGrowth = 3;

// The cells (Format_Grayscale8, one pixel per kCellSize square, 255 = changed) where after differs
// from before in any channel; null when they differ nowhere or their sizes differ.
QImage changedCells(const QImage& before, const QImage& after);
// Cells changed in either (of one grid; either may be null).
QImage unitedCells(const QImage& a, const QImage& b);
// PNG of the cells, halved in resolution (a cell stays set when any part of it is) until it is
// at most kMaxEncodedCells; empty for null cells.
QByteArray encodeCells(const QImage& cells);
QImage decodeCells(const QByteArray& data);

// The photo file at path as it is now, opened upright at size and worked on at working.
PhotoOrigin originOf(const QString& path, QSize size, QSize working);
// Whether the file is still the photo origin describes (same size in bytes, same modification time).
bool unchangedSince(const PhotoOrigin& origin);
// True when a save goes through the photo's own file: the photo was reduced, or the edit was
// reopened (its working image is a copy through the history's JPEG files).
bool savesFromOriginal(const PhotoOrigin& origin, bool reopened);

// original at its own size with current (the working image) blended in where it changed: the
// cells, narrowed where opened (the working image as taken in, when known exactly) is given to the
// pixels that differ, grown by kGrowth and feathered. The working image is carried up with bicubic
// interpolation, region by region, so memory stays near one copy of the original. original is
// changed in place and returned (Format_RGB32).
QImage composeAtFullSize(QImage original, const QImage& current, const QImage& opened, const QImage& cells);

// What a save of the edit writes.
struct Source
{
    QImage current;  // the working image as it stands
    QImage opened;  // the working image as taken in (exact); null for a reopened edit
    QImage cells;  // where the edit changed it
    PhotoOrigin origin;  // the photo's file; may be unknown
    bool reopened = false;
};
struct Outcome
{
    // Composed: full size, with the file's transparency given back (Format_ARGB32) where it has
    // any. Else null: the working image is saved as before.
    QImage image;
    QString photoPath;  // the photo's file, for the saved file's name and metadata; empty if none
    QString notice;  // for the user when the photo's file could not be used; empty otherwise
};
// Reads the photo's file again when the save goes through it (savesFromOriginal); falls back to
// the working image with a notice when the file is gone, changed or unreadable.
Outcome imageToSave(const Source& source);

}  // namespace fullsize
