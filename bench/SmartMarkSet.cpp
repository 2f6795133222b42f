// Smart mark on composites: two-coloured and patterned objects and thin ones (a spoon, a pole)
// pasted on real photos at 12 MP, marked as in the window (the canvas's crop around the stroke
// with the photo shown at a third, the editor's stroke width, the bridge free to widen), with a
// short stroke inside the object half its width, or one along a thin object.
//   vellumo_smart_mark_set PHOTO_DIR OUT_DIR [tuning|heldout|all] [NAME]
// Per case: the IoU of the outline against the object, the time, what the bridge tried; a sheet
// per case (the composite with the stroke and the outline found) goes to OUT_DIR.
#include "core/painting/TouchDrawCanvas.h"
#include "core/platform/ImageFiles.h"
#include "core/smartmark/Bridge2OpenCV.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Selects both the ground-truth shape in shapeOf and the fill pattern in paintObject.
enum class Object { PatternedDisc, TwoColours, Checkered, Spoon, Pole };
// Selects the point layout strokeFor returns: InsideHalfWidth spans the middle half of the shape's
// width, and AlongTheLength follows a thin object.
enum class Stroke { InsideHalfWidth, AlongTheLength };

// One benchmark case: a photo file looked up in PHOTO_DIR, the object pasted on it and the stroke
// drawn; heldOut decides whether the tuning or heldout mode in main runs it.
struct Case
{
    const char* name;
    const char* photo;
    bool heldOut;
    Object object;
    Stroke stroke;
};

const std::vector<Case>& cases()
{
    // Built once on first call; the first five cases are tuning and the last five held-out, each
    // set using every Object once.
    static const std::vector<Case> all = {
        {"disc-on-storm-sky", "Storm.jpg", false, Object::PatternedDisc, Stroke::InsideHalfWidth},
        {"twocolour-in-forest", "Path.jpg", false, Object::TwoColours, Stroke::InsideHalfWidth},
        {"checkered-on-dune", "Dune.jpg", false, Object::Checkered, Stroke::InsideHalfWidth},
        {"spoon-on-wood", "Wood.jpg", false, Object::Spoon, Stroke::AlongTheLength},
        {"pole-on-mountains", "EveningGlow.jpg", false, Object::Pole, Stroke::AlongTheLength},

        {"disc-on-kite-sky", "Kite.jpg", true, Object::PatternedDisc, Stroke::InsideHalfWidth},
        {"twocolour-on-leaves", "FallenLeaf.jpg", true, Object::TwoColours, Stroke::InsideHalfWidth},
        {"checkered-in-garden", "Garden.jpg", true, Object::Checkered, Stroke::InsideHalfWidth},
        {"spoon-on-dock", "BytheWater.jpg", true, Object::Spoon, Stroke::AlongTheLength},
        {"pole-on-meadow", "GreenMeadow.jpg", true, Object::Pole, Stroke::AlongTheLength},
    };
    return all;
}

// Every photo is scaled to exactly 4000×3000 (12 MP) so the shapes, given in fixed photo pixels
// around kCentre, always land in the middle.
const QSize kPhoto(4000, 3000);
const QPointF kCentre(2000, 1500);

// The ground truth in photo pixels; the same path is painted, turned into the IoU mask, bounds the
// stroke and frames the sheet. Spoon: bowl x 1430..1730 and handle x 1700..2520 overlap, so
// WindingFill keeps the overlap filled where odd-even filling would leave a hole. Pole: 44 px
// wide, y 200..2800.
QPainterPath shapeOf(Object object)
{
    QPainterPath path;
    switch (object) {
    case Object::PatternedDisc:
        path.addEllipse(kCentre, 340, 340);
        break;
    case Object::TwoColours:
        path.addEllipse(kCentre, 420, 300);
        break;
    case Object::Checkered:
        path.addRoundedRect(QRectF(kCentre - QPointF(380, 260), QSizeF(760, 520)), 40, 40);
        break;
    case Object::Spoon:
        path.addEllipse(kCentre + QPointF(-420, 0), 150, 100);
        path.addRoundedRect(QRectF(kCentre + QPointF(-300, -22), QSizeF(820, 44)), 20, 20);
        path.setFillRule(Qt::WindingFill);
        break;
    case Object::Pole:
        path.addRect(QRectF(kCentre + QPointF(-22, -1300), QSizeF(44, 2600)));
        break;
    }
    return path;
}

// The object painted over the photo with its pattern and some grain.
void paintObject(QImage& photo, Object object)
{
    // The pattern is painted on a transparent layer clipped to the shape, composed over the photo,
    // then grain is added only where the layer has any cover.
    const QPainterPath shape = shapeOf(object);
    QImage layer(photo.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        // The patterns below fill the whole bounding box; the clip keeps them to the shape itself.
        p.setClipPath(shape);
        const QRectF box = shape.boundingRect();
        switch (object) {
        case Object::PatternedDisc:
            // Red and white stripes, a target's rings in the middle.
            for (double x = box.left(); x < box.right(); x += 80) {
                p.fillRect(QRectF(x, box.top(), 40, box.height()), QColor(200, 40, 40));
                p.fillRect(QRectF(x + 40, box.top(), 40, box.height()), QColor(235, 230, 220));
            }
            p.setBrush(QColor(30, 60, 160));
            p.setPen(Qt::NoPen);
            p.drawEllipse(kCentre, 90, 90);
            break;
        case Object::TwoColours:
            p.fillRect(QRectF(box.topLeft(), QSizeF(box.width(), box.height() / 2)), QColor(40, 90, 200));
            p.fillRect(QRectF(box.left(), box.center().y(), box.width(), box.height() / 2), QColor(240, 200, 40));
            break;
        case Object::Checkered:
            // Row plus column index parity picks dark or orange in 90-px squares; 760/90 leaves a
            // partial last column, cut by the clip.
            for (double y = box.top(); y < box.bottom(); y += 90)
                for (double x = box.left(); x < box.right(); x += 90)
                    p.fillRect(QRectF(x, y, 90, 90),
                               (int((x - box.left()) / 90) + int((y - box.top()) / 90)) % 2 ? QColor(20, 20, 20) : QColor(240, 120, 30));
            break;
        case Object::Spoon: {
            QLinearGradient metal(box.topLeft(), box.bottomLeft());
            metal.setColorAt(0, QColor(230, 232, 236));
            metal.setColorAt(0.5, QColor(150, 155, 165));
            metal.setColorAt(1, QColor(200, 204, 210));
            p.fillRect(box, metal);
            break;
        }
        case Object::Pole: {
            QLinearGradient wood(box.topLeft(), box.topRight());
            wood.setColorAt(0, QColor(90, 60, 40));
            wood.setColorAt(0.5, QColor(140, 100, 70));
            wood.setColorAt(1, QColor(80, 55, 35));
            p.fillRect(box, wood);
            break;
        }
        }
    }
    // Fixed seed, so every run paints the same grain and scores stay comparable between runs.
    QRandomGenerator random(5);
    QPainter painter(&photo);
    painter.drawImage(0, 0, layer);
    painter.end();
    for (int y = 0; y < photo.height(); y += 1) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        const auto* cover = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // Partly covered antialiased edge pixels have non-zero alpha, so they get grain too.
            if (qAlpha(cover[x]) == 0)
                continue;
            // bounded(16) gives 0..15, so the offset is -8..7, the same for all three channels and
            // clamped to 0..255.
            const int n = int(random.bounded(16)) - 8;
            line[x] = qRgb(std::clamp(qRed(line[x]) + n, 0, 255), std::clamp(qGreen(line[x]) + n, 0, 255),
                           std::clamp(qBlue(line[x]) + n, 0, 255));
        }
    }
}

// Points in photo pixels. For InsideHalfWidth, 21 points run from centre - width/4 to centre +
// width/4 (disc width 680 gives x 1830..2170), wobbling by 12·sin(6t) plus 3 px on odd points.
std::vector<QPointF> strokeFor(Object object, Stroke kind)
{
    std::vector<QPointF> points;
    const QRectF box = shapeOf(object).boundingRect();
    if (kind == Stroke::InsideHalfWidth) {
        // Half the object's width, across its middle, wandering a little.
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            points.push_back(kCentre + QPointF((t - 0.5) * box.width() / 2, 12 * std::sin(t * 6.0) + (i % 2) * 3));
        }
    } else if (object == Object::Spoon) {
        // 31 points from x 1520 to 2480: through the bowl (1430..1730) and along the handle,
        // inside its 44-px height up to a ±6 wobble.
        for (int i = 0; i <= 30; ++i) {
            const double t = i / 30.0;
            points.push_back(kCentre + QPointF(-480 + t * 960, 6 * std::sin(t * 9.0)));
        }
    } else {
        // 41 points from y 350 to 2650 with a ±5 px sway, inside the pole's 22-px half width.
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            points.push_back(kCentre + QPointF(5 * std::sin(t * 8.0), -1150 + t * 2300));
        }
    }
    return points;
}

// An 8-bit mask the size of the photo: 255 inside the path, 0 outside. It is used for both the
// truth and the outline found.
QImage maskOf(const QPainterPath& path)
{
    QImage mask(kPhoto, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.fillPath(path, Qt::white);
    return mask;
}

// Pixels above 127 count as inside, so antialiased edges count when more than half covered; both
// images are read at a's size. Two empty masks score 0.
double iou(const QImage& a, const QImage& b)
{
    qint64 both = 0, either = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            const bool pa = ra[x] > 127, pb = rb[x] > 127;
            both += pa && pb;
            either += pa || pb;
        }
    }
    return either ? double(both) / double(either) : 0.0;
}

// Keeps the last outline the bridge delivers; if it never calls back the outline stays empty, and
// the score comes out 0.
struct Collector : Bridge2OpenCVDelegate
{
    std::vector<QPointF> outline;
    void grabcutMaskReady(const std::vector<QPointF>& points) override { outline = points; }
};

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Exits with 2 without PHOTO_DIR and OUT_DIR.
    if (argc < 3) {
        std::fprintf(stderr, "usage: vellumo_smart_mark_set PHOTO_DIR OUT_DIR [tuning|heldout|all] [NAME]\n");
        return 2;
    }
    const QDir photos(QString::fromLocal8Bit(argv[1]));
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString which = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("all");
    const QString only = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QDir().mkpath(out);
    int count = 0, good = 0;
    for (const Case& c : cases()) {
        // Any mode other than tuning or heldout runs both sets; a NAME keeps only the case of that
        // name.
        if ((which == "tuning" && c.heldOut) || (which == "heldout" && !c.heldOut) || (!only.isEmpty() && only != c.name))
            continue;
        QImage photo(photos.filePath(QString::fromLatin1(c.photo)));
        // A missing photo is reported but not counted in the total.
        if (photo.isNull()) {
            std::printf("%-24s missing photo %s\n", c.name, c.photo);
            continue;
        }
        // Aspect ratio is ignored so the fixed shape coordinates apply; RGB32 matches
        // paintObject's QRgb scan-line access.
        photo = photo.scaled(kPhoto, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        paintObject(photo, c.object);
        const QImage truth = maskOf(shapeOf(c.object));
        const std::vector<QPointF> stroke = strokeFor(c.object, c.stroke);

        // As the window: the photo shown at a third, the stroke's crop as the canvas cuts it, the
        // editor's stroke width.
        const double zoom = 1.0 / 3.0;
        // The shown frame, 1333.33×1000 for a zoom of a third.
        const QSizeF frame(kPhoto.width() * zoom, kPhoto.height() * zoom);
        std::vector<Line> lines;
        // Consecutive points become segments in shown coordinates: 21 points give 20 lines.
        for (size_t i = 0; i + 1 < stroke.size(); ++i) {
            Line l;
            l.begin = stroke[i] * zoom;
            l.end = stroke[i + 1] * zoom;
            l.frameSize = frame;
            lines.push_back(l);
        }
        QElapsedTimer timer;
        timer.start();
        // Thread CPU time beside wall time: work done on other threads does not show in the
        // processor figure.
        timespec cpuStart{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        // The crop rectangle comes back in photo pixels, so the lines are then scaled back by
        // 1/zoom and made relative to its top-left.
        const QRectF r = TouchDrawCanvas::getCropRectFrom(lines, QSizeF(kPhoto), 1.0f);
        const QImage crop = platform::cropImage(photo, r);
        for (Line& l : lines) {
            l.begin = l.begin / zoom - r.topLeft();
            l.end = l.end / zoom - r.topLeft();
        }
        Collector collector;
        Bridge2OpenCV bridge;
        bridge.setDelegate(&collector);
        bridge.setCalculateImage(crop, QSizeF(kPhoto), r.topLeft());
        bridge.setWorkingImage(photo);
        // A fifteenth of the crop's shorter side, at least 10: a 900-px side gives 60, a 120-px
        // side 10.
        const int width = std::max(10, int(std::min(crop.width(), crop.height()) / 15.0));
        bridge.setCreatPoint(lines, width, false);
        // Both times span from the crop to setCreatPoint's return.
        const qint64 ms = timer.elapsed();
        timespec cpuEnd{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
        const double cpuMs = double(cpuEnd.tv_sec - cpuStart.tv_sec) * 1e3 + double(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e6;

        // The outline points are closed into a polygon and scored as photo coordinates against the
        // truth mask.
        QPainterPath found;
        if (!collector.outline.empty()) {
            found.moveTo(collector.outline.front());
            for (const QPointF& p : collector.outline)
                found.lineTo(p);
            found.closeSubpath();
        }
        const double score = iou(maskOf(found), truth);
        ++count;
        // A case is good at IoU 0.85 or more.
        good += score >= 0.85;
        std::printf("%-24s %-8s IoU %.3f  %5lld ms (processor %4.0f ms)  %zu crops tried, last %dx%d\n", c.name,
                    c.heldOut ? "held-out" : "tuning", score, static_cast<long long>(ms), cpuMs, bridge.attempts().size(),
                    bridge.attempts().empty() ? 0 : bridge.attempts().back().crop.width(),
                    bridge.attempts().empty() ? 0 : bridge.attempts().back().crop.height());
        for (const Bridge2OpenCV::Attempt& a : bridge.attempts())
            std::printf("    crop %dx%d: %d px%s%s, %.0f ms\n", a.crop.width(), a.crop.height(), a.regionPixels,
                        a.touchesBorder ? ", reaches the border" : "", a.sliver ? ", a sliver" : "", a.milliseconds);
        std::fflush(stdout);
        // The sheet: the region around the object at a fifth, the stroke in cyan, the outline in magenta.
        const QRect around = shapeOf(c.object).boundingRect().toAlignedRect().adjusted(-200, -200, 200, 200).intersected(photo.rect());
        QImage sheet = photo.copy(around);
        {
            QPainter p(&sheet);
            p.setRenderHint(QPainter::Antialiasing);
            // The stroke and outline are in photo coordinates; the shift puts them onto the copied
            // region.
            p.translate(-around.topLeft());
            p.setPen(QPen(Qt::cyan, 12));
            for (size_t i = 0; i + 1 < stroke.size(); ++i)
                p.drawLine(stroke[i], stroke[i + 1]);
            p.setPen(QPen(Qt::magenta, 8));
            p.drawPath(found);
        }
        // Each side is divided by three in integers, so 1080×1080 gives 360×360, saved as
        // NAME.png.
        sheet.scaled(sheet.size() / 3).save(QDir(out).filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(c.name))));
    }
    // Counts only cases whose photo was found.
    std::printf("IoU at least 0.85 on %d of %d\n", good, count);
    return 0;
}
