#pragma once

#include "painting/Line.h"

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
// with a message. Decoded at its full size (a mask must match it and the output keeps it) within
// Qt's allocation budget; a file declaring more pixels than any photo has is refused before
// decoding. A JPEG cut short still loads, with a warning on standard error.
QImage loadPhoto(const QString& path, QString* error);
// A mask upright, as stored: its transparency is not composed over white, which would turn the
// transparent (kept) parts into white (repaired) ones.
QImage loadMask(const QString& path, QString* error);

// "x1,y1 x2,y2 ..." in image pixels; nothing on a malformed list.
std::optional<std::vector<QPointF>> parseStroke(const QString& text);
// "x,y,w,h"; nothing on a malformed or empty rectangle.
std::optional<QRectF> parseRect(const QString& text);

// Segments joining consecutive stroke points, recorded against frameSize; one point is a tap.
std::vector<Line> strokeSegments(const std::vector<QPointF>& points, QSizeF frameSize);

// Prints "vellumo-cli <command>: message" on standard error and returns the exit code for bad input.
int fail(const QString& command, const QString& message);

}  // namespace cli
