/*
 * Draws the editor's toolbar images as vector strokes on a 48 x 48 grid and turns them into icons.
 * A static table maps each base name to a drawing function. baseName strips an optional ".png" and
 * then a "_white" or "_cyan" suffix to find the key and the tint. image() looks the key up,
 * prepares a 96 x 96 transparent pixmap whose painter is scaled by 2 and given a round-capped pen
 * in that tint, and then runs the drawing function. hasImage() asks the same table, so both accept
 * the same names.
 */
#include "editor/ToolbarArtwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace toolbarartwork {
namespace {

using Glyph = std::function<void(QPainter&)>;

// Glyphs on a 48 x 48 grid.
const std::map<QString, Glyph>& glyphs()
{
    // Built once, on the first call, as a function-local static. Every glyph draws with the pen
    // and brush image() has set; glyphs that change them wrap the change in save/restore, as
    // SmartMark and appshareIcon do.
    static const std::map<QString, Glyph> table{
        {"smart_remove",
         [](QPainter& p) {
             // A wand with sparkles.
             p.drawLine(QPointF(10, 40), QPointF(32, 18));
             // The two sparkles are crosses: each pair of lines meets at its midpoint, here (30,
             // 13) and then (38, 23).
             p.drawLine(QPointF(30, 10), QPointF(30, 16));
             p.drawLine(QPointF(27, 13), QPointF(33, 13));
             p.drawLine(QPointF(38, 20), QPointF(38, 26));
             p.drawLine(QPointF(35, 23), QPointF(41, 23));
             p.drawEllipse(QPointF(18, 12), 2, 2);
         }},
        {"remove_lines",
         [](QPainter& p) {
             // A wire across with a cut in it.
             p.drawLine(QPointF(6, 34), QPointF(20, 26));
             p.drawLine(QPointF(28, 22), QPointF(42, 14));
             // The circle is centred on the gap between the two wire segments, at (24, 24) with
             // radius 8.
             p.drawEllipse(QPointF(24, 24), 8, 8);
         }},
        {"resize",
         [](QPainter& p) {
             // Four arrows out from the centre.
             p.drawLine(QPointF(24, 8), QPointF(24, 40));
             p.drawLine(QPointF(8, 24), QPointF(40, 24));
             // Each tuple is an arrow tip and the two ends of its head, 5 units back from the tip
             // and 5 to either side.
             for (const auto& [tip, a, b] :
                  {std::tuple{QPointF(24, 8), QPointF(19, 13), QPointF(29, 13)},
                   std::tuple{QPointF(24, 40), QPointF(19, 35), QPointF(29, 35)},
                   std::tuple{QPointF(8, 24), QPointF(13, 19), QPointF(13, 29)},
                   std::tuple{QPointF(40, 24), QPointF(35, 19), QPointF(35, 29)}}) {
                 p.drawLine(tip, a);
                 p.drawLine(tip, b);
             }
         }},
        {"pen",
         [](QPainter& p) {
             // Closed outline of the pen body with its tip at (12, 36); the two lines after it are
             // a band across the body and a baseline under it.
             QPainterPath pen;
             pen.moveTo(12, 36);
             pen.lineTo(14, 28);
             pen.lineTo(32, 10);
             pen.lineTo(38, 16);
             pen.lineTo(20, 34);
             pen.closeSubpath();
             p.drawPath(pen);
             p.drawLine(QPointF(28, 14), QPointF(34, 20));
             p.drawLine(QPointF(8, 42), QPointF(40, 42));
         }},
        {"eraser",
         [](QPainter& p) {
             // Closed outline of the eraser block; the next line splits it in two and the last is
             // a baseline running from its lower corner.
             QPainterPath body;
             body.moveTo(10, 30);
             body.lineTo(28, 12);
             body.lineTo(40, 24);
             body.lineTo(26, 38);
             body.lineTo(18, 38);
             body.closeSubpath();
             p.drawPath(body);
             p.drawLine(QPointF(19, 21), QPointF(31, 33));
             p.drawLine(QPointF(26, 38), QPointF(42, 38));
         }},
        {"SmartMark",
         [](QPainter& p) {
             // A dashed outline around an object, with a stroke through it.
             QPen dashed = p.pen();
             dashed.setStyle(Qt::DashLine);
             // save/restore limits the dashed pen to the ellipse, so the stroke after it is solid
             // in the same tint.
             p.save();
             p.setPen(dashed);
             p.drawEllipse(QPointF(24, 24), 16, 13);
             p.restore();
             QPainterPath stroke;
             stroke.moveTo(14, 28);
             stroke.cubicTo(20, 18, 28, 32, 34, 20);
             p.drawPath(stroke);
         }},
        {"remove_straight_line",
         [](QPainter& p) {
             p.drawLine(QPointF(8, 38), QPointF(40, 10));
             p.drawEllipse(QPointF(8, 38), 3, 3);
             p.drawEllipse(QPointF(40, 10), 3, 3);
         }},
        {"remove_curve_line",
         [](QPainter& p) {
             QPainterPath curve;
             curve.moveTo(8, 36);
             curve.cubicTo(16, 4, 30, 44, 40, 12);
             p.drawPath(curve);
         }},
        {"backBarButtonItem",
         [](QPainter& p) {
             p.drawLine(QPointF(28, 10), QPointF(14, 24));
             p.drawLine(QPointF(14, 24), QPointF(28, 38));
         }},
        {"adjust_icon",
         [](QPainter& p) {
             // Try another: a circular arrow.
             p.drawArc(QRectF(12, 12, 24, 24), 60 * 16, 280 * 16);
             // The arc above starts at 60 degrees and spans 280 (Qt counts in sixteenths of a
             // degree), leaving an 80 degree gap; these two lines form the arrowhead near the
             // arc's starting end.
             p.drawLine(QPointF(31, 9), QPointF(31, 15));
             p.drawLine(QPointF(31, 15), QPointF(37, 15));
         }},
        {"adjustLeft_icon",
         [](QPainter& p) {
             p.drawLine(QPointF(28, 12), QPointF(16, 24));
             p.drawLine(QPointF(16, 24), QPointF(28, 36));
         }},
        {"appshareIcon",
         [](QPainter& p) {
             // The program's mark: a photo frame with a brush stroke fading out of it.
             p.save();
             // No pen and a filled brush for the rounded background square, restored so the frame
             // and lines after it use image()'s stroking pen with no fill.
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0, 150, 200));
             p.drawRoundedRect(QRectF(2, 2, 44, 44), 10, 10);
             p.restore();
             p.drawRoundedRect(QRectF(9, 11, 30, 26), 3, 3);
             p.drawLine(QPointF(12, 33), QPointF(21, 24));
             p.drawLine(QPointF(21, 24), QPointF(26, 29));
             p.drawLine(QPointF(26, 29), QPointF(36, 19));
             p.drawEllipse(QPointF(31, 17), 2.2, 2.2);
         }},
        {"done_icon",
         [](QPainter& p) {
             p.drawLine(QPointF(12, 25), QPointF(21, 34));
             p.drawLine(QPointF(21, 34), QPointF(37, 15));
         }},
    };
    return table;
}

// Returns the table key for name and writes its tint through tint, which must be non-null. ".png"
// is stripped before the colour suffix, so "done_icon_cyan.png" gives "done_icon" in kCyan, while
// "done_icon.png_cyan" keeps ".png" and matches no glyph.
QString baseName(QString name, QColor* tint)
{
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    *tint = Qt::white;
    if (name.endsWith(QLatin1String("_white"))) {
        name.chop(6);
    } else if (name.endsWith(QLatin1String("_cyan"))) {
        name.chop(5);
        *tint = kCyan;
    }
    return name;
}

}  // namespace

bool hasImage(const QString& name)
{
    QColor tint;
    // Uses the same key rules as image(), so hasImage(n) is true exactly when image(n) finds a
    // glyph to draw.
    return glyphs().count(baseName(name, &tint)) > 0;
}

QIcon image(const QString& name)
{
    QColor tint;
    const auto found = glyphs().find(baseName(name, &tint));
    // Unknown names give a null QIcon.
    if (found == glyphs().end())
        return {};
    // Twice the 48-unit grid, so painter.scale(2, 2) below maps glyph coordinates onto the whole
    // pixmap; the pen width of 3 grid units becomes 6 pixels.
    QPixmap pixmap(96, 96);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    painter.setPen(QPen(tint, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    found->second(painter);
    // The painter has to finish with the pixmap before the pixmap is handed to QIcon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace toolbarartwork
