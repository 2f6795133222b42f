// One smart-mark stroke, which the user waits for on the main thread: preparing the crop
// (reduction, sharpening, conversion) and the segmentation with the outline.
#include "core/smartmark/Bridge2OpenCV.h"

#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

QImage scene(int width, int height)
{
    QRandomGenerator random(9);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(40));
            line[x] = qRgb(40 + n, 110 + n / 2 + ((x / 8 + y / 8) % 2) * 20, 90 + n);
        }
    }
    QPainter painter(&image);
    painter.setBrush(QColor(200, 80, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width / 2.0, height / 2.0), width * 0.25, height * 0.3);
    return image;
}

struct Sink : Bridge2OpenCVDelegate
{
    size_t points = 0;
    void grabcutMaskReady(const std::vector<QPointF>& p) override { points = p.size(); }
};

void BM_SmartMarkStroke(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const QImage crop = scene(width, height);
    std::vector<Line> lines;
    const QPointF c(width / 2.0, height / 2.0);
    for (int i = 0; i < 20; ++i) {
        Line l;
        l.begin = c + QPointF((i - 10) * width * 0.02, (i % 4 - 2) * height * 0.04);
        l.end = c + QPointF((i - 9) * width * 0.02, ((i + 1) % 4 - 2) * height * 0.04);
        lines.push_back(l);
    }
    // The engine's debug lines go to standard output; keep them out of the report.
    std::fflush(stdout);
    const int saved = dup(1);
    std::freopen("/dev/null", "w", stdout);
    Sink sink;
    for (auto _ : state) {
        Bridge2OpenCV bridge;
        bridge.setDelegate(&sink);
        bridge.setCalculateImage(crop, QSizeF(4000, 3000), QPointF());
        bridge.setCreatPoint(lines, std::max(10, std::min(width, height) / 15), false);
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    state.counters["outline_points"] = double(sink.points);
}
BENCHMARK(BM_SmartMarkStroke)->Args({1000, 800})->Args({2048, 1024})->Args({3000, 2000})->Unit(benchmark::kMillisecond);

// A short stroke inside a large object on a 12-megapixel photo, as the editor crops it (the
// stroke's box and 25 points of a 390-point canvas): the crop is widened until the object lies
// inside it. Counters: crops tried and the share of the object found (IoU).
void BM_SmartMarkWholeObject12MP(benchmark::State& state)
{
    const int width = 4000, height = 3000;
    const QImage photo = scene(width, height);  // an ellipse of 2000 x 1800 pixels in the middle
    const QPointF c(width / 2.0, height / 2.0);
    const double half = width * 0.25 * double(state.range(0)) / 100.0;  // stroke length in % of the object's width
    std::vector<QPointF> points;
    for (int i = 0; i <= 6; ++i)
        points.push_back(c + QPointF(-half + i * half / 3.0, (i % 2) * 12.0));
    const double margin = 25.0 * width / 390.0;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x() - margin);
        minY = std::min(minY, p.y() - margin);
        maxX = std::max(maxX, p.x() + margin);
        maxY = std::max(maxY, p.y() + margin);
    }
    const QRect crop = QRectF(QPointF(minX, minY), QPointF(maxX, maxY)).toAlignedRect().intersected(photo.rect());
    std::vector<Line> lines;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        Line l;
        l.begin = points[i] - QPointF(crop.topLeft());
        l.end = points[i + 1] - QPointF(crop.topLeft());
        lines.push_back(l);
    }
    std::fflush(stdout);
    const int saved = dup(1);
    std::freopen("/dev/null", "w", stdout);
    Sink sink;
    size_t crops = 0;
    double area = 0;
    for (auto _ : state) {
        Bridge2OpenCV bridge;
        bridge.setDelegate(&sink);
        bridge.setWorkingImage(photo);
        bridge.setCalculateImage(photo.copy(crop), QSizeF(photo.size()), QPointF(crop.topLeft()));
        bridge.setCreatPoint(lines, std::max(10, std::min(crop.width(), crop.height()) / 15), false);
        crops = bridge.attempts().size();
        area = bridge.regionArea();
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    state.counters["crops"] = double(crops);
    // The ellipse's area against the region's: near 1 when the whole object was found.
    state.counters["area_ratio"] = area / (M_PI * width * 0.25 * height * 0.3);
}
BENCHMARK(BM_SmartMarkWholeObject12MP)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
