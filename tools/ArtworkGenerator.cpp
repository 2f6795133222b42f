// Writes the program's artwork, resources/images/<name>.svg, from the drawings below:
//   vellumo_artwork OUT_DIR
// Everything is drawn white on a 48 x 48 grid; the program tints a picture by the name it asks
// for ("pen_cyan.png" is pen.svg in cyan), except the few with their own colours.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace {

using Glyph = std::function<void(QPainter&)>;

// Glyphs on a 48 x 48 grid.
const std::map<QString, Glyph>& glyphs()
{
    // Built once, on the first call. std::map keeps the names sorted, so main writes the files in
    // name order. A glyph keeps main's pen unless it saves and restores its own.
    static const std::map<QString, Glyph> table{
        {"smart_remove",
         [](QPainter& p) {
             // A wand with sparkles.
             p.drawLine(QPointF(10, 40), QPointF(32, 18));
             // Two small crosses with arms 3 units long, centred at (30, 13) and (38, 23).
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
             // The wire breaks between (20, 26) and (28, 22). The circle of radius 8 at (24, 24)
             // rings that gap.
             p.drawLine(QPointF(28, 22), QPointF(42, 14));
             p.drawEllipse(QPointF(24, 24), 8, 8);
         }},
        {"resize",
         [](QPainter& p) {
             // Four arrows out from the centre.
             p.drawLine(QPointF(24, 8), QPointF(24, 40));
             p.drawLine(QPointF(8, 24), QPointF(40, 24));
             // Each arrowhead is two strokes, 5 units back from the tip and 5 to each side: tip
             // (24, 8) goes to (19, 13) and (29, 13).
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
             // The outline closes back to the point at (12, 36). The next line bands the barrel,
             // and the last is a base at y 42.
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
             // A five-sided body. The line from (19, 21) to (31, 33) parts off its tip, and the
             // last line is the ground under it.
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
             // The dashed pen stays between save and restore, so the stroke after it is solid.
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
             // Circles of radius 3 mark both ends of the line.
             p.drawEllipse(QPointF(8, 38), 3, 3);
             p.drawEllipse(QPointF(40, 10), 3, 3);
         }},
        {"remove_curve_line",
         [](QPainter& p) {
             QPainterPath curve;
             curve.moveTo(8, 36);
             // One cubic from (8, 36) to (40, 12) whose control points lie on opposite sides gives
             // an S-shaped curve.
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
             // drawArc counts sixteenths of a degree anticlockwise from three o'clock: a start of
             // 60 and a sweep of 280 leave an 80-degree gap. These two strokes make the arrowhead
             // near the arc's start.
             p.drawLine(QPointF(31, 9), QPointF(31, 15));
             p.drawLine(QPointF(31, 15), QPointF(37, 15));
         }},
        {"adjustLeft_icon",
         [](QPainter& p) {
             // A smaller chevron than backBarButtonItem, with its tip at (16, 24).
             p.drawLine(QPointF(28, 12), QPointF(16, 24));
             p.drawLine(QPointF(16, 24), QPointF(28, 36));
         }},
        {"close",
         [](QPainter& p) {
             p.drawLine(QPointF(14, 14), QPointF(34, 34));
             p.drawLine(QPointF(34, 14), QPointF(14, 34));
         }},
        {"check",
         [](QPainter& p) {
             // A short stroke into the corner at (20, 34) and a long one up to (37, 14). done_icon
             // is this shape moved by one unit.
             p.drawLine(QPointF(11, 25), QPointF(20, 34));
             p.drawLine(QPointF(20, 34), QPointF(37, 14));
         }},
        {"share",
         [](QPainter& p) {
             // A box with an arrow out of it.
             p.drawLine(QPointF(24, 6), QPointF(24, 30));
             // The box is open at the top between x 17 and 31, so the shaft at x 24 passes
             // through.
             p.drawLine(QPointF(24, 6), QPointF(17, 13));
             p.drawLine(QPointF(24, 6), QPointF(31, 13));
             QPainterPath box;
             box.moveTo(17, 20);
             box.lineTo(11, 20);
             box.lineTo(11, 42);
             box.lineTo(37, 42);
             box.lineTo(37, 20);
             box.lineTo(31, 20);
             p.drawPath(box);
         }},
        {"undo_left",
         [](QPainter& p) {
             QPainterPath arc;
             // undo_right is this glyph mirrored about x = 24: each x becomes 48 - x, so 14
             // becomes 34 and 38 becomes 10.
             arc.moveTo(14, 20);
             arc.cubicTo(22, 12, 38, 14, 38, 28);
             arc.cubicTo(38, 34, 34, 38, 28, 38);
             p.drawPath(arc);
             // These two lines meet at the arc's start and form its arrowhead.
             p.drawLine(QPointF(14, 20), QPointF(14, 10));
             p.drawLine(QPointF(14, 20), QPointF(24, 21));
         }},
        {"undo_right",
         [](QPainter& p) {
             QPainterPath arc;
             arc.moveTo(34, 20);
             arc.cubicTo(26, 12, 10, 14, 10, 28);
             arc.cubicTo(10, 34, 14, 38, 20, 38);
             p.drawPath(arc);
             p.drawLine(QPointF(34, 20), QPointF(34, 10));
             p.drawLine(QPointF(34, 20), QPointF(24, 21));
         }},
        {"pre_mask_btn",
         [](QPainter& p) {
             // next_mask_btn mirrors this about x = 24, with the tip at 32 instead of 16 and the
             // bar at 36 instead of 12.
             p.drawLine(QPointF(28, 12), QPointF(16, 24));
             p.drawLine(QPointF(16, 24), QPointF(28, 36));
             p.drawLine(QPointF(12, 12), QPointF(12, 36));
         }},
        {"next_mask_btn",
         [](QPainter& p) {
             p.drawLine(QPointF(20, 12), QPointF(32, 24));
             p.drawLine(QPointF(32, 24), QPointF(20, 36));
             p.drawLine(QPointF(36, 12), QPointF(36, 36));
         }},
        {"clearAll_mask_btn",
         [](QPainter& p) {
             // A bin.
             p.drawLine(QPointF(10, 13), QPointF(38, 13));
             // The lid's handle rises from (19, 13) to y 8 and comes back down at (29, 13).
             p.drawLine(QPointF(19, 13), QPointF(20, 8));
             p.drawLine(QPointF(20, 8), QPointF(28, 8));
             p.drawLine(QPointF(28, 8), QPointF(29, 13));
             QPainterPath bin;
             // The body is left open and the lid line is its top. It narrows from 22 units wide at
             // y 13 to 18 at y 40.
             bin.moveTo(13, 13);
             bin.lineTo(15, 40);
             bin.lineTo(33, 40);
             bin.lineTo(35, 13);
             p.drawPath(bin);
             p.drawLine(QPointF(21, 19), QPointF(21, 34));
             p.drawLine(QPointF(27, 19), QPointF(27, 34));
         }},
        {"contrast_photo",
         [](QPainter& p) {
             p.drawEllipse(QPointF(24, 24), 17, 17);
             QPainterPath half;
             half.moveTo(24, 7);
             // arcTo angles also run anticlockwise from three o'clock. From 90, the top, a
             // 180-degree sweep goes down the left side, and closing returns up the diameter at x
             // 24.
             half.arcTo(QRectF(7, 7, 34, 34), 90, 180);
             half.closeSubpath();
             p.save();
             // Fills in the pen's colour, so the left half is solid.
             p.setBrush(p.pen().color());
             p.drawPath(half);
             p.restore();
         }},
        {"vellumo_setting",
         [](QPainter& p) {
             // A gear.
             p.drawEllipse(QPointF(24, 24), 6, 6);
             QPainterPath teeth;
             for (int i = 0; i < 8; ++i) {
                 // Eight teeth at 45-degree steps, each from radius 11 to 17. i = 0 gives (35, 24)
                 // to (41, 24), and i = 2 gives (24, 35) to (24, 41).
                 const double a = i * M_PI / 4;
                 teeth.moveTo(24 + 11 * std::cos(a), 24 + 11 * std::sin(a));
                 teeth.lineTo(24 + 17 * std::cos(a), 24 + 17 * std::sin(a));
             }
             p.drawPath(teeth);
             // A ring of radius 12 whose inside the teeth start in, so they join it.
             p.drawEllipse(QPointF(24, 24), 12, 12);
         }},
        {"remove_image",
         [](QPainter& p) {
             p.save();
             // A translucent black disc with no outline sits behind the white cross.
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0, 0, 0, 150));
             p.drawEllipse(QPointF(24, 24), 18, 18);
             p.restore();
             p.drawLine(QPointF(17, 17), QPointF(31, 31));
             p.drawLine(QPointF(31, 17), QPointF(17, 31));
         }},
        {"setLineWidth_thin",
         [](QPainter& p) {
             p.save();
             // The three width samples differ only in pen width, 2, 4 and 8, each in the pen's
             // colour with round caps.
             p.setPen(QPen(p.pen().color(), 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(8, 24), QPointF(40, 24));
             p.restore();
         }},
        {"setLineWidth_middle",
         [](QPainter& p) {
             p.save();
             p.setPen(QPen(p.pen().color(), 4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(8, 24), QPointF(40, 24));
             p.restore();
         }},
        {"setLineWidth_thick",
         [](QPainter& p) {
             p.save();
             p.setPen(QPen(p.pen().color(), 8, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(8, 24), QPointF(40, 24));
             p.restore();
         }},
        {"sliderThumbImg",
         [](QPainter& p) {
             p.save();
             // A white disc with a faint outline and a cyan centre, all between save and restore.
             p.setPen(QPen(QColor(0, 0, 0, 60), 2));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(24, 24), 14, 14);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0, 222, 255));
             p.drawEllipse(QPointF(24, 24), 5, 5);
             p.restore();
         }},
        {"appshareIcon",
         [](QPainter& p) {
             // The program's mark: a photo frame with a brush stroke fading out of it.
             p.save();
             // A filled rounded square with a 2-unit margin, in its own colour, under a white
             // frame holding a zigzag and a small circle.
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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Exit status 2 marks a missing output folder.
    if (argc < 2) {
        fprintf(stderr, "usage: vellumo_artwork OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the output folder and any missing parents.
    out.mkpath(".");
    for (const auto& [name, draw] : glyphs()) {
        // A fresh generator for each picture. The painter, declared after it, is destroyed first
        // at the end of each pass, which finishes the file.
        QSvgGenerator svg;
        svg.setFileName(out.filePath(name + ".svg"));
        // Size and view box are both 48 x 48, so grid units map to SVG units one to one.
        svg.setSize(QSize(48, 48));
        svg.setViewBox(QRect(0, 0, 48, 48));
        svg.setTitle(name);
        svg.setDescription(QStringLiteral("Vellumo artwork"));
        QPainter painter(&svg);
        painter.setRenderHint(QPainter::Antialiasing);
        // The stroke every glyph starts with: white, 3 units wide, round caps and joins, and no
        // fill.
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        draw(painter);
    }
    return 0;
}
