#pragma once

#include "core/imaging/Line.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QStringList>

#include <optional>
#include <vector>

// Small helpers shared by the commands of vellumo-cli.
namespace cli {

// Arguments of one command: positionals, and options given as "--name value" or "-o value".
class Arguments
{
public:
    // flagOptions take no value. Fails (with a message) on an unknown option or a missing value.
    static std::optional<Arguments> parse(const QStringList& arguments, const QStringList& valueOptions,
                                          const QStringList& flagOptions, QString* error);
    QStringList positionals;
    QString value(const QString& name) const;
    bool has(const QString& name) const;

private:
    QHash<QString, QString> m_values;
};

// The photo upright (orientation metadata applied), transparency composed over white, or null
// with a message. Only a regular file (or a link to one) is opened: a pipe or a device would block
// the read or never end. Decoded at its full size (a mask must match it and the output keeps it)
// within Qt's allocation budget; a file declaring more pixels than any photo has is refused before
// decoding. A JPEG cut short still loads, with a warning on standard error. transparency, when
// given, receives the photo's alpha (null when it is opaque) for writePhoto().
QImage loadPhoto(const QString& path, QString* error, QImage* transparency = nullptr);
// Writes a result photo: PNG for a ".png" name, else JPEG at quality 0.95, atomically (a failed
// write leaves no partial file). A PNG of a photo that had transparency gets it back (shown: the
// photo as loaded, composed over white; transparency: its alpha from loadPhoto()).
bool writePhoto(const QImage& image, const QString& path, QString* error, const QImage& shown = {},
                const QImage& transparency = {});

// A mask upright, as stored: its transparency is not composed over white, which would turn the
// transparent (kept) parts into white (repaired) ones.
QImage loadMask(const QString& path, QString* error);

// Whether output may be written: refused, with a message, when it exists as anything but a regular
// file (a device, a pipe, a folder) or when it is one of inputs under another name (the same file
// through a link, a hard link or another spelling of the path), since writing it would destroy
// what the command reads.
bool checkOutputPath(const QString& output, const QStringList& inputs, QString* error);

// "x1,y1 x2,y2 ..." in image pixels; nothing on a malformed list or a number that is not finite.
std::optional<std::vector<QPointF>> parseStroke(const QString& text);
// The points moved into bounds grown by margin on every side. Strokes are clamped before anything
// draws or crops with them: coordinates far outside the photo overflow the drawing's integer
// arithmetic.
std::vector<QPointF> clampStroke(const std::vector<QPointF>& points, QRectF bounds, double margin);
// "x,y,w,h"; nothing on a malformed or empty rectangle.
std::optional<QRectF> parseRect(const QString& text);

// The editor's canvas is about 390 points wide with the photo filling it, and crops smart-mark
// strokes with a 25-point margin; the same margin in image pixels.
double smartMarkMargin(QSize photoSize);
// The box around the points (at least one) grown by smartMarkMargin, within the photo.
QRectF strokeCrop(const std::vector<QPointF>& points, QSize photoSize);

// Segments joining consecutive stroke points, recorded against frameSize; one point is a tap.
std::vector<Line> strokeSegments(const std::vector<QPointF>& points, QSizeF frameSize);

// Prints "vellumo-cli <command>: message" on standard error and returns the exit code for bad input.
int fail(const QString& command, const QString& message);

}  // namespace cli
