// Writes photos and masks for bench/batch.sh: COUNT photos of WIDTH x HEIGHT (a landscape-like
// gradient with fine noise and a few shapes, saved as JPEG like a camera's) named photoNNN.jpg,
// and masks photoNNN.png with one elliptic hole of HOLE per cent of the photo, at a different
// place in each.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 6) {
        QTextStream(stderr) << "usage: vellumo_batch_fixtures OUT_DIR COUNT WIDTH HEIGHT HOLE_PERCENT\n";
        return EXIT_FAILURE;
    }
    const QDir out(a[1]);
    QDir().mkpath(out.filePath("photos"));
    QDir().mkpath(out.filePath("masks"));
    const int count = a[2].toInt();
    const int width = a[3].toInt();
    const int height = a[4].toInt();
    const double hole = a[5].toDouble() / 100.0;
    // The ellipse's half axes in the photo's proportions, for an area of hole * width * height.
    const double scale = std::sqrt(hole * width * height / (M_PI * width * height / 16.0));
    const double rx = scale * width / 4.0;
    const double ry = scale * height / 4.0;
    for (int i = 0; i < count; ++i) {
        QRandomGenerator random(quint32(1000 + i));
        QImage photo(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            const int sky = 90 + 120 * y / height;
            for (int x = 0; x < width; ++x) {
                const int n = int(random.bounded(24u)) - 12;
                line[x] = qRgb(std::clamp(sky / 2 + n, 0, 255), std::clamp(sky + n, 0, 255),
                               std::clamp(230 - sky / 3 + n, 0, 255));
            }
        }
        {
            QPainter painter(&photo);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int s = 0; s < 12; ++s) {
                painter.setBrush(QColor::fromHsv(int(random.bounded(360u)), 120, 160));
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), width / 20.0, height / 14.0);
            }
        }
        const QString name = QStringLiteral("photo%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!photo.save(out.filePath("photos/" + name + ".jpg"), "JPEG", 92))
            return EXIT_FAILURE;
        QImage mask(width, height, QImage::Format_RGB32);
        mask.fill(Qt::black);
        {
            QPainter painter(&mask);
            painter.setBrush(Qt::white);
            painter.setPen(Qt::NoPen);
            const QPointF centre(rx + random.bounded(width - 2 * rx), ry + random.bounded(height - 2 * ry));
            painter.drawEllipse(centre, rx, ry);
        }
        if (!mask.save(out.filePath("masks/" + name + ".png"), "PNG"))
            return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
