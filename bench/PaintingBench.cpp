// The canvas walks every visible mark on each redraw and each mask rendering: how long that takes
// with many segments.
#include "core/painting/TouchDrawCanvas.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

TouchDrawCanvas canvasWithSegments(int count, QSizeF frame)
{
    TouchDrawCanvas canvas;
    canvas.appendBaseEntry();
    QPointF p(frame.width() / 2, frame.height() / 2);
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0) {
            canvas.touchEnded();
            canvas.touchBegan(p, frame);
        }
        // A wandering scribble, as a finger makes.
        p += QPointF(3.0 * std::cos(i * 0.05), 3.0 * std::sin(i * 0.031));
        p.setX(std::fmod(std::abs(p.x()), frame.width()));
        p.setY(std::fmod(std::abs(p.y()), frame.height()));
        canvas.touchMoved(p, frame);
    }
    canvas.touchEnded();
    return canvas;
}

void BM_MaskImage(benchmark::State& state)
{
    TouchDrawCanvas canvas = canvasWithSegments(int(state.range(0)), QSizeF(390, 520));
    for (auto _ : state)
        benchmark::DoNotOptimize(canvas.getImageWithSize(4000, 3000));
}
BENCHMARK(BM_MaskImage)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CanvasRedraw(benchmark::State& state)
{
    TouchDrawCanvas canvas = canvasWithSegments(int(state.range(0)), QSizeF(390, 520));
    QImage screen(390, 520, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&screen);
        canvas.drawMarks(painter, QSizeF(390, 520), QSizeF(4000, 3000), 1.0, QPointF(195, 260));
    }
}
BENCHMARK(BM_CanvasRedraw)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// A redraw limited to the area of the newest segment, as the view asks for during a stroke.
void BM_CanvasRedrawDirtyRect(benchmark::State& state)
{
    TouchDrawCanvas canvas = canvasWithSegments(int(state.range(0)), QSizeF(390, 520));
    QImage screen(390, 520, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.setClipRect(QRect(180, 250, 40, 40));
        canvas.drawMarks(painter, QSizeF(390, 520), QSizeF(4000, 3000), 1.0, QPointF(195, 260));
    }
}
BENCHMARK(BM_CanvasRedrawDirtyRect)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
