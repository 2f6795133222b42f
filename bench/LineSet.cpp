// The line tools on a measured set: cables drawn on real photos (3-12 px, faint and dark, over sky,
// trees, buildings, crossing edges), one rough guide stroke per cable as a hand draws it, removed
// with the tools' own road (linedetect::findLineAlongGuide, the quick repair's PatchMatch and the
// composition: what `vellumo-cli line` and the window run) at the automatic width.
//   vellumo_line_set PHOTO_DIR OUT_DIR [tuning|heldout|all] [NAME]
// Per cable: whether it is gone (its dark pixels at most half of what they were, its band at least
// 3 dB better), the pixels changed outside its band, the mask's width and the time; a sheet per
// cable (wired, repaired, photo; three places along the cable at 200 %) goes to OUT_DIR. The
// held-out half is never tuned on. The window's road (the canvas with the photo shown at 40 %
// and a stroke of one point per mouse event) is checked against the same stroke in photo pixels.
#include "HoleMetrics.h"

#include "core/editor/RepairComposition.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/imaging/ImageConversion.h"
#include "core/linedetect/LineRemoval.h"
#include "core/painting/TouchDrawCanvas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Cable
{
    QPointF from, to;  // relative to the photo's size
    double sag = 0;  // the middle hangs this share of the length below the chord (0: straight)
    double width = 3;  // pixels
    double opacity = 0.9;  // 1: the cable's own colour; faint cables let the photo through
    QColor colour = QColor(28, 26, 30);
    double blur = 0.8;  // Gaussian sigma of the optics, pixels
    bool highlight = false;  // a thick cable's sheen along its top
    bool curveTool = false;  // which tool a person takes for it
};

struct Case
{
    const char* name;
    const char* photo;  // file in PHOTO_DIR
    bool heldOut;
    Cable cable;
    const char* what;  // what the cable crosses
};

// Cables on the photos; the first twelve are tuned on, the last twelve held out.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"storm-sky-sag", "Storm.jpg", false,
         {{0.02, 0.18}, {0.98, 0.25}, 0.08, 4, 0.95, QColor(28, 26, 30), 0.8, false, true}, "cloudy sky"},
        {"dune-grass", "Dune.jpg", false, {{0.05, 0.62}, {0.95, 0.40}, 0, 6, 0.9}, "grass stalks over sea and sky"},
        {"kleiber-bark-thick", "Kleiber_by_Lukas_Baubkus.jpg", false,
         {{0.03, 0.30}, {0.97, 0.52}, 0, 10, 0.95, QColor(22, 22, 24), 1.0, true}, "tree bark and bokeh"},
        {"astronaut-portrait", "astronaut.png", false, {{0.02, 0.30}, {0.98, 0.42}, 0, 3, 0.9}, "face, suit, flag"},
        {"rocket-faint", "rocket.jpg", false,
         {{0.02, 0.22}, {0.98, 0.36}, 0, 3, 0.45, QColor(20, 20, 20), 0.7}, "night sky and towers"},
        {"motorcycle-garage", "motorcycle_left.png", false,
         {{0.03, 0.20}, {0.97, 0.28}, 0.10, 5, 0.9, QColor(25, 25, 25), 0.8, false, true}, "shelves, boxes, wall"},
        {"eveningglow-thick-sag", "EveningGlow.jpg", false,
         {{0.02, 0.12}, {0.98, 0.30}, 0.12, 8, 0.95, QColor(20, 20, 22), 1.0, true, true}, "sunset sky and hills"},
        {"path-forest-faint", "Path.jpg", false,
         {{0.05, 0.25}, {0.95, 0.45}, 0, 4, 0.6, QColor(30, 30, 30), 0.8}, "tree trunks in a forest"},
        {"grey-architecture-light", "Grey.jpg", false,
         {{0.04, 0.70}, {0.96, 0.55}, 0, 5, 0.85, QColor(235, 235, 230), 0.8}, "a patterned facade (light cable)"},
        {"kokkini-moss-curve", "Kokkini.png", false,
         {{0.03, 0.35}, {0.97, 0.40}, 0.09, 6, 0.9, QColor(30, 30, 28), 0.9, false, true}, "moss and twigs"},
        {"coffee-table", "coffee.png", false, {{0.02, 0.75}, {0.98, 0.55}, 0, 4, 0.9}, "table, saucer, cup rim"},
        {"summer-thick-sag", "summer_1am.jpg", false,
         {{0.02, 0.20}, {0.98, 0.22}, 0.10, 12, 0.95, QColor(18, 18, 20), 1.1, true, true}, "dusk sky and water"},

        {"kite-crossing", "Kite.jpg", true,
         {{0.20, 0.10}, {0.90, 0.55}, 0, 9, 0.95, QColor(22, 22, 26), 1.0, true}, "sky, clouds, the kite"},
        {"bythewater-faint", "BytheWater.jpg", true,
         {{0.03, 0.12}, {0.97, 0.30}, 0, 4, 0.45, QColor(25, 25, 25), 0.8}, "sky, lake, dock"},
        {"chelsea-portrait", "chelsea.png", true, {{0.02, 0.45}, {0.98, 0.30}, 0, 3, 0.9}, "the cat's face"},
        {"coldripple-sag", "ColdRipple.jpg", true,
         {{0.02, 0.30}, {0.98, 0.25}, 0.08, 6, 0.9, QColor(25, 25, 25), 0.9, false, true}, "fog and pier posts"},
        {"fallenleaf-texture", "FallenLeaf.jpg", true, {{0.04, 0.30}, {0.96, 0.62}, 0, 5, 0.9}, "leaves"},
        {"garden-curve", "Garden.jpg", true,
         {{0.02, 0.40}, {0.98, 0.30}, 0.07, 4, 0.9, QColor(28, 28, 28), 0.8, false, true}, "flowers and leaves"},
        {"greenmeadow-faint", "GreenMeadow.jpg", true,
         {{0.03, 0.40}, {0.97, 0.55}, 0, 3, 0.5, QColor(25, 25, 25), 0.7}, "grass blades"},
        {"wood-grain-thick", "Wood.jpg", true,
         {{0.03, 0.20}, {0.97, 0.75}, 0, 8, 0.9, QColor(25, 22, 20), 0.9, true}, "wood grain"},
        {"darkesthour-light", "DarkestHour.jpg", true,
         {{0.02, 0.35}, {0.98, 0.42}, 0.05, 5, 0.6, QColor(220, 225, 230), 0.9, false, true}, "dark fog and lake (light cable)"},
        {"volna-thick-sag", "Volna.jpg", true,
         {{0.02, 0.15}, {0.98, 0.20}, 0.10, 11, 0.95, QColor(20, 20, 20), 1.1, true, true}, "beach, surf, sand"},
        {"ladybird-steep", "LadyBird.jpg", true, {{0.35, 0.02}, {0.48, 0.98}, 0, 3, 0.9}, "stems, flowers, a ladybird"},
        {"twowings-curve", "TwoWings.jpg", true,
         {{0.02, 0.30}, {0.98, 0.45}, 0.08, 7, 0.9, QColor(25, 25, 25), 0.9, false, true}, "seeds and orange bokeh"},
    };
    return all;
}

QPainterPath cablePath(const Cable& c, QSize size)
{
    const QPointF a(c.from.x() * size.width(), c.from.y() * size.height());
    const QPointF b(c.to.x() * size.width(), c.to.y() * size.height());
    QPainterPath path;
    path.moveTo(a);
    if (c.sag == 0) {
        path.lineTo(b);
        return path;
    }
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    // A quadratic whose middle lies sag x length below the chord's middle.
    path.quadTo((a + b) / 2 + QPointF(0, 2 * c.sag * length), b);
    return path;
}

// The cable's coverage (0..1) with its blur.
cv::Mat cableCoverage(const Cable& c, QSize size, bool highlight)
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = cablePath(c, size);
        if (highlight)
            painter.setPen(QPen(Qt::white, std::max(1.0, c.width / 4), Qt::SolidLine, Qt::RoundCap));
        else
            painter.setPen(QPen(Qt::white, c.width, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(highlight ? path.translated(0, -c.width / 5) : path);
    }
    cv::Mat alpha(size.height(), size.width(), CV_32FC1);
    for (int y = 0; y < size.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
            alpha.at<float>(y, x) = float(qAlpha(line[x])) / 255.0f;
    }
    if (c.blur > 0)
        cv::GaussianBlur(alpha, alpha, cv::Size(0, 0), c.blur);
    return alpha;
}

QImage wired(const QImage& photo, const Cable& c, cv::Mat& coverage)
{
    coverage = cableCoverage(c, photo.size(), false);
    const cv::Mat sheen = c.highlight ? cableCoverage(c, photo.size(), true) : cv::Mat();
    QImage out = photo;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const double a = c.opacity * coverage.at<float>(y, x);
            double r = qRed(line[x]) * (1 - a) + c.colour.red() * a;
            double g = qGreen(line[x]) * (1 - a) + c.colour.green() * a;
            double b = qBlue(line[x]) * (1 - a) + c.colour.blue() * a;
            if (!sheen.empty()) {
                const double s = 0.3 * sheen.at<float>(y, x);
                r = r * (1 - s) + 150 * s;
                g = g * (1 - s) + 150 * s;
                b = b * (1 - s) + 155 * s;
            }
            line[x] = qRgb(int(std::lround(r)), int(std::lround(g)), int(std::lround(b)));
        }
    }
    return out;
}

// A hand's guide along the cable: a point per mouse event, wandering a few screen pixels to
// either side (more photo pixels on a large photo shown small), starting and stopping near the
// cable's ends.
std::vector<QPointF> handGuide(const Cable& c, QSize size, unsigned seed)
{
    QRandomGenerator random(seed);
    const QPainterPath path = cablePath(c, size);
    const double longSide = std::max(size.width(), size.height());
    const double amplitude = std::max(3.0, 0.004 * longSide);
    const double spacing = std::max(4.0, 0.006 * longSide);
    const double phase1 = random.generateDouble() * 6.283, phase2 = random.generateDouble() * 6.283;
    const double start = 0.01 + 0.03 * random.generateDouble(), end = 0.99 - 0.03 * random.generateDouble();
    const double length = path.length();
    std::vector<QPointF> points;
    for (double s = start * length; s <= end * length; s += spacing) {
        const double t = path.percentAtLength(s);
        const double u = s / length;
        const double angle = -path.angleAtPercent(t) * M_PI / 180.0;
        const QPointF normal(-std::sin(angle), std::cos(angle));
        const double drift = amplitude * (0.6 * std::sin(2 * M_PI * 1.3 * u + phase1) + 0.4 * std::sin(2 * M_PI * 3.7 * u + phase2))
                             + (random.generateDouble() - 0.5);
        points.push_back(path.pointAtPercent(t) + drift * normal);
    }
    return points;
}

cv::Mat bgrOf(const QImage& image)
{
    return imaging::cvMatFromUIImage(image);
}

cv::Mat greyOf(const cv::Mat& bgr)
{
    cv::Mat g;
    cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
    g.convertTo(g, CV_32F);
    return g;
}

struct Figures
{
    int darkBefore = 0, darkAfter = 0;
    double psnrBefore = 0, psnrAfter = 0;
    int changedOutsideBand = 0;  // beyond 4 px of the cable, by more than 6 levels
    int changedOutside15 = 0;  // beyond 15 px, by more than 12 %
    int largestOutsideBand = 0;  // levels, beyond 4 px
    double farthestChange = 0;  // px from the cable of a change by more than 6 levels
    bool gone() const { return darkAfter * 2 <= darkBefore && psnrAfter - psnrBefore >= 3.0; }
    bool harmless() const { return changedOutsideBand == 0; }
};

Figures measure(const QImage& photo, const QImage& wiredPhoto, const QImage& repaired, const cv::Mat& coverage, int polarity)
{
    Figures f;
    const cv::Mat original = bgrOf(photo), before = bgrOf(wiredPhoto), after = bgrOf(repaired);
    const cv::Mat footprint = coverage > 0.02f;
    const auto dilated = [&footprint](int r) {
        cv::Mat d;
        cv::dilate(footprint, d, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1)));
        return d;
    };
    const cv::Mat band = dilated(2);
    const cv::Mat go = greyOf(original), gb = greyOf(before), ga = greyOf(after);
    constexpr float kDark = 8.0f;
    const cv::Mat darkerBefore = polarity * (go - gb) >= kDark, darkerAfter = polarity * (go - ga) >= kDark;
    f.darkBefore = cv::countNonZero(darkerBefore & band);
    f.darkAfter = cv::countNonZero(darkerAfter & band);
    f.psnrBefore = psnrInMask(before, original, band);
    f.psnrAfter = psnrInMask(after, original, band);
    cv::Mat diff;
    cv::absdiff(after, original, diff);
    std::vector<cv::Mat> channels;
    cv::split(diff, channels);
    cv::Mat most = cv::max(cv::max(channels[0], channels[1]), channels[2]);
    f.changedOutsideBand = cv::countNonZero((most > 6) & ~dilated(4));
    f.changedOutside15 = cv::countNonZero((most > 31) & ~dilated(15));
    double largest = 0;
    cv::minMaxLoc(most, nullptr, &largest, nullptr, nullptr, ~dilated(4));
    f.largestOutsideBand = int(largest);
    cv::Mat distance;
    cv::distanceTransform(~footprint, distance, cv::DIST_L2, 3);
    cv::minMaxLoc(distance, nullptr, &f.farthestChange, nullptr, nullptr, most > 6);
    return f;
}

// Three places along the cable, 160 x 110 pixels each, wired | repaired | photo, at 200 %.
QImage sheet(const Cable& c, const QImage& photo, const QImage& wiredPhoto, const QImage& repaired, const QString& title)
{
    const QPainterPath path = cablePath(c, photo.size());
    const QSize window(160, 110);
    constexpr int kZoom = 2;
    QImage out(3 * window.width() * kZoom + 4 * 6, 3 * window.height() * kZoom + 4 * 6 + 20, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawText(6, 15, title);
    for (int row = 0; row < 3; ++row) {
        const QPointF at = path.pointAtPercent(0.2 + 0.3 * row);
        QRect r(at.toPoint() - QPoint(window.width() / 2, window.height() / 2), window);
        r.moveLeft(std::clamp(r.left(), 0, std::max(0, photo.width() - window.width())));
        r.moveTop(std::clamp(r.top(), 0, std::max(0, photo.height() - window.height())));
        int column = 0;
        for (const QImage* image : {&wiredPhoto, &repaired, &photo}) {
            const QImage part = image->copy(r).scaled(window * kZoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            painter.drawImage(6 + column * (window.width() * kZoom + 6), 26 + row * (window.height() * kZoom + 6), part);
            ++column;
        }
    }
    return out;
}

// The canvas's road with the photo shown at 40 % and the guide as mouse events every 1.5 screen
// pixels, against the command line's road with the same stroke in photo pixels: pixels of the two
// masks that differ (the one road: 0). sensitivity: the same against the stroke as first drawn
// (the points a hand gives, not the window's rounded ones), which shows how much a stroke a pixel
// or two apart changes.
struct WindowRoad
{
    int differing = -1;
    int sensitivity = -1;
};

int maskDifference(const QImage& a, const QRect& ra, const QImage& b, const QRect& rb)
{
    if (a.isNull() || b.isNull())
        return -1;
    const QRect all = ra.united(rb);
    int differing = 0;
    for (int y = all.top(); y <= all.bottom(); ++y)
        for (int x = all.left(); x <= all.right(); ++x) {
            const QPoint pa = QPoint(x, y) - ra.topLeft(), pb = QPoint(x, y) - rb.topLeft();
            const bool inA = a.rect().contains(pa) && qGray(a.pixel(pa)) > 127;
            const bool inB = b.rect().contains(pb) && qGray(b.pixel(pb)) > 127;
            differing += inA != inB;
        }
    return differing;
}

WindowRoad windowRoad(const QImage& photo, const std::vector<QPointF>& guide, linedetect::LineTool tool,
                      const linedetect::LineRemoval& asDrawn)
{
    const double zoom = 0.4;
    const QSizeF frame(photo.width() * zoom, photo.height() * zoom);
    TouchDrawCanvas canvas;
    canvas.appendBaseEntry();
    canvas.setTool(tool == linedetect::LineTool::Curve ? Tool::CurveLine : Tool::StraightLine);
    canvas.removeLineWidth = linedetect::kAutomaticLineWidth;
    std::vector<QPointF> mouse;
    for (size_t i = 0; i + 1 < guide.size(); ++i) {
        const QPointF a = guide[i] * zoom, b = guide[i + 1] * zoom;
        const int steps = std::max(1, int(std::hypot(b.x() - a.x(), b.y() - a.y()) / 1.5));
        for (int k = 0; k < steps; ++k)
            mouse.push_back(QPointF(std::round(a.x() + (b.x() - a.x()) * k / steps), std::round(a.y() + (b.y() - a.y()) * k / steps)));
    }
    mouse.push_back(guide.back() * zoom);
    canvas.touchBegan(mouse.front(), frame);
    for (size_t i = 1; i < mouse.size(); ++i)
        canvas.touchMoved(mouse[i], frame);
    canvas.touchEnded();
    QImage mask;
    QRect rect;
    canvas.findLineOnSourceImage(photo, frame, [&](const QImage&, const QImage& m, QRectF r) {
        mask = m;
        rect = r.toAlignedRect();
    });
    std::vector<QPointF> inPhoto;
    for (const QPointF& p : mouse)
        inPhoto.push_back(QPointF(p.x() * photo.width() / frame.width(), p.y() * photo.height() / frame.height()));
    const linedetect::LineRemoval cli = linedetect::findLineAlongGuide(photo, inPhoto, tool, linedetect::kAutomaticLineWidth);
    return {maskDifference(mask, rect, cli.mask, cli.repairRect), maskDifference(mask, rect, asDrawn.mask, asDrawn.repairRect)};
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vellumo_line_set PHOTO_DIR OUT_DIR [tuning|heldout|all] [NAME]\n");
        return 2;
    }
    const QDir photos(QString::fromLocal8Bit(argv[1]));
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString which = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("all");
    const QString only = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QDir().mkpath(out);
    int count = 0, gone = 0, harmless = 0;
    unsigned seed = 1;
    for (const Case& c : cases()) {
        ++seed;
        if ((which == "tuning" && c.heldOut) || (which == "heldout" && !c.heldOut) || (!only.isEmpty() && only != c.name))
            continue;
        QImage photo(photos.filePath(QString::fromLatin1(c.photo)));
        if (photo.isNull()) {
            std::printf("%-26s missing photo %s\n", c.name, c.photo);
            continue;
        }
        // At most 12 megapixels, as the photos a phone takes.
        if (photo.width() * qint64(photo.height()) > 12000000)
            photo = photo.scaled(QSize(4000, 4000), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        photo = photo.convertToFormat(QImage::Format_RGB32);
        cv::Mat coverage;
        const QImage wiredPhoto = wired(photo, c.cable, coverage);
        const std::vector<QPointF> guide = handGuide(c.cable, photo.size(), seed * 7919u);
        const auto tool = c.cable.curveTool ? linedetect::LineTool::Curve : linedetect::LineTool::Straight;

        QElapsedTimer timer;
        timer.start();
        const linedetect::LineRemoval removal =
            linedetect::findLineAlongGuide(wiredPhoto, guide, tool, linedetect::kAutomaticLineWidth);
        const qint64 detectMs = timer.elapsed();
        QImage repaired = wiredPhoto;
        if (!removal.mask.isNull()) {
            const QImage filled = patchmatchrepair::performQuickRepair(removal.crop, removal.mask, nullptr);
            repaired = composeRepairedPatch(wiredPhoto, filled, removal.mask, QPointF(0, 0), QRectF(removal.repairRect),
                                            nullptr, repaircomposition::Sharpening::None);
        }
        const qint64 totalMs = timer.elapsed();
        const int polarity = qGray(c.cable.colour.rgb()) > 128 ? -1 : 1;
        const Figures f = measure(photo, wiredPhoto, repaired, coverage, polarity);
        const WindowRoad window = windowRoad(wiredPhoto, guide, tool, removal);
        ++count;
        gone += f.gone();
        harmless += f.harmless();
        std::vector<float> widths = removal.widths;
        std::sort(widths.begin(), widths.end());
        const float medianWidth = widths.empty() ? 0 : widths[widths.size() / 2];
        std::printf("%-26s %-8s %-8s %2.0f px  %s dark %5d -> %5d  band %5.1f -> %5.1f dB  outside band %5d (max %3d levels, %4.1f px out)  >12%%@15px %4d"
                    "  traced %3.0f%%  mask %4.1f px  window road: %d px differ (%d against the hand's points)  %5lld ms detect, %5lld ms total\n",
                    c.name, c.heldOut ? "held-out" : "tuning", c.cable.curveTool ? "curve" : "straight", c.cable.width,
                    f.gone() ? "GONE" : "LEFT", f.darkBefore, f.darkAfter, f.psnrBefore, f.psnrAfter, f.changedOutsideBand,
                    f.largestOutsideBand, f.farthestChange, f.changedOutside15,
                    removal.search.guideLength > 0 ? 100 * removal.search.tracedLength / removal.search.guideLength : 0.0,
                    double(medianWidth), window.differing, window.sensitivity,
                    static_cast<long long>(detectMs), static_cast<long long>(totalMs));
        std::fflush(stdout);
        const QString title = QStringLiteral("%1 (%2, %3 px, %4): wired | repaired | photo, 200 %")
                                  .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.what))
                                  .arg(c.cable.width)
                                  .arg(f.gone() ? "gone" : "left");
        sheet(c.cable, photo, wiredPhoto, repaired, title).save(QDir(out).filePath(QStringLiteral("%1.png").arg(c.name)));
    }
    std::printf("gone on %d of %d cables; nothing changed outside the band on %d of %d\n", gone, count, harmless, count);
    return 0;
}
