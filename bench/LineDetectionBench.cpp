// Line detection runs on the main thread while the user waits after lifting the finger.
#include "core/linedetect/LineDetectHelpers.h"
#include "core/linedetect/LineTracing.h"
#include "core/imaging/ImageConversion.h"
#include "core/linedetect/OpenCV2HoughLineDetectUtility.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A straight wire from (5 %, 30 %) to (95 %, 70 %) of the crop, or a curve between (5 %, 30 %) and
// (95 %, 30 %) whose control points pull it down towards 90 % of the height.
QPainterPath wirePath(int width, int height, bool curved)
{
    QPainterPath path;
    path.moveTo(width * 0.05, height * 0.3);
    if (curved)
        path.cubicTo(width * 0.35, height * 0.9, width * 0.65, height * 0.9, width * 0.95, height * 0.3);
    else
        path.lineTo(width * 0.95, height * 0.7);
    return path;
}

QImage texturedWithWire(int width, int height, bool curved)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Fixed seed, so every run and every size benchmark draws the same texture.
    QRandomGenerator random(3);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(40));
            // One noise value added to all three channels, with half of it on blue, gives grainy
            // light texture around the dark wire.
            line[x] = qRgb(120 + n, 140 + n, 110 + n / 2);
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 20, 20), 4));
    painter.drawPath(wirePath(width, height, curved));
    return image;
}

std::vector<Line> guide(int width, int height, bool curved)
{
    std::vector<Line> lines;
    const QPainterPath path = wirePath(width, height, curved);
    QPointF previous = path.pointAtPercent(0);
    for (int i = 1; i <= 40; ++i) {
        // Each guide point is shifted vertically by up to 3 px (3 sin i), so the guide does not
        // lie exactly on the drawn wire; the start point is not shifted.
        const QPointF p = path.pointAtPercent(i / 40.0) + QPointF(0, 3 * std::sin(i));
        lines.push_back(linedetect::lineFrom(previous.x(), previous.y(), p.x(), p.y()));
        previous = p;
    }
    return lines;
}

void BM_StraightLine(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const QImage crop = texturedWithWire(w, h, false);
    for (auto _ : state) {
        // Built inside the timed loop, so the guide's cost counts for the straight line; the curve
        // benchmarks build it once outside the loop.
        std::vector<Line> lines = guide(w, h, false);
        benchmark::DoNotOptimize(OpenCV2HoughLineDetectUtility::getHoughLineSegmentsOfStraightLineInPhoto(crop, lines, 0));
    }
}
// Each pair of arguments is the crop's width and height.
BENCHMARK(BM_StraightLine)->Args({600, 400})->Args({2000, 1000})->Args({4000, 600})->Unit(benchmark::kMillisecond);

void BM_CurveLine(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const QImage crop = texturedWithWire(w, h, true);
    const std::vector<Line> lines = guide(w, h, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenCV2HoughLineDetectUtility::getHoughLineSegmentsOfCurveLineInPhoto(crop, lines));
}
BENCHMARK(BM_CurveLine)->Args({600, 400})->Args({2000, 1000})->Args({4000, 600})->Unit(benchmark::kMillisecond);

// What the curved tool runs after the finger lifts: the detection, then the line carried on along
// the guide and its width measured on the crop's grey.
void BM_CurveLineTraced(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const QImage crop = texturedWithWire(w, h, true);
    const std::vector<Line> lines = guide(w, h, true);
    for (auto _ : state) {
        const std::vector<Line> detected = OpenCV2HoughLineDetectUtility::getHoughLineSegmentsOfCurveLineInPhoto(crop, lines);
        benchmark::DoNotOptimize(
            linedetect::traceAlongGuide(imaging::greyMat(crop), detected, lines, false, 12.0f));
    }
}
BENCHMARK(BM_CurveLineTraced)->Args({2000, 1000})->Args({4000, 600})->Unit(benchmark::kMillisecond);

}  // namespace
