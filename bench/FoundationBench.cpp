// What the user waits for in the foundation: recording a history step of a full-size photo
// (JPEG encoding and an atomic write), an undo (decoding), and the image utilities on a repair
// crop.
#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/imaging/ImageConversion.h"
#include "core/linedetect/OpenCV2HoughLineDetectUtility.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A photo-like image: smooth gradients with some noise, so that JPEG has realistic work.
QImage photoLike(int width, int height)
{
    // Fills a diagonal gradient, then adds noise of -8 to 7 to every channel of every pixel,
    // clamped to 0..255.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(220, 180, 90));
    painter.fillRect(image.rect(), gradient);
    // Ends painting before the pixels are changed through scanLine, so the gradient is complete
    // first.
    painter.end();
    // A fixed seed gives every benchmark identical pixels, so runs can be compared.
    QRandomGenerator random(1);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(16)) - 8;
            line[x] = qRgb(qBound(0, qRed(line[x]) + n, 255), qBound(0, qGreen(line[x]) + n, 255),
                           qBound(0, qBlue(line[x]) + n, 255));
        }
    }
    return image;
}

void BM_HistoryStep(benchmark::State& state)
{
    // The temporary home lasts for the whole benchmark and is set before the queue is constructed.
    QTemporaryDir home;
    qputenv("VELLUMO_HOME", home.path().toUtf8());
    const QImage photo = photoLike(int(state.range(0)), int(state.range(1)));
    DeepFillUndoImagesQueue queue;
    // Each iteration records the same 4032 x 3024 photo, passed as both arguments.
    for (auto _ : state)
        queue.putImageToQueueAndSaveCurrentImageViewImage(photo, photo);
    state.SetLabel("record one step");
}
BENCHMARK(BM_HistoryStep)->Args({4032, 3024})->Unit(benchmark::kMillisecond);

void BM_HistoryUndo(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("VELLUMO_HOME", home.path().toUtf8());
    const QImage photo = photoLike(int(state.range(0)), int(state.range(1)));
    DeepFillUndoImagesQueue queue;
    // One step is recorded first so that a previous image exists. Each iteration goes back and
    // then forward again, which leaves the queue where it began and keeps the iterations alike.
    // The time counts both moves.
    queue.putImageToQueueAndSaveCurrentImageViewImage(photo, photo);
    for (auto _ : state) {
        benchmark::DoNotOptimize(queue.getPreviousImageFromQueue());
        queue.getNextImageFromQueue();
    }
}
BENCHMARK(BM_HistoryUndo)->Args({4032, 3024})->Unit(benchmark::kMillisecond);

void BM_UnsharpMask(benchmark::State& state)
{
    // A square crop, 1500 px on each side.
    const QImage crop = photoLike(int(state.range(0)), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(imaging::unsharpMask(crop));
}
BENCHMARK(BM_UnsharpMask)->Arg(1500)->Unit(benchmark::kMillisecond);

void BM_ResizeHalf(benchmark::State& state)
{
    const QImage crop = photoLike(int(state.range(0)), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(imaging::resizeImage(crop, QSizeF(crop.width() / 2, crop.height() / 2)));
}
BENCHMARK(BM_ResizeHalf)->Arg(1500)->Unit(benchmark::kMillisecond);

void BM_LineMask(benchmark::State& state)
{
    // 300 segments, each 3 px long, from x = 0 to x = 900, with y moving between 100 and 106. They
    // fit inside the 1000 x 800 mask asked for below.
    std::vector<Line> lines;
    for (int i = 0; i < 300; ++i) {
        Line l;
        l.begin = QPointF(i * 3, 100 + (i % 7));
        l.end = QPointF(i * 3 + 3, 100 + ((i + 1) % 7));
        lines.push_back(l);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenCV2HoughLineDetectUtility::getMaskImageWithSize(QSizeF(1000, 800), lines, 24));
}
BENCHMARK(BM_LineMask)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The Qt application object exists for the whole run. benchmark::Initialize then reads the
    // benchmark's own options from argc and argv.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
