// Saves a photo to the library the way the editor does, and stops itself (SIGSTOP) in the middle:
// the test that starts it looks at the library while the save is frozen there, then kills it.
//
//   save_writer_child <stop-at> <opened photo> <library folder> <width> <height>
//     stop-at: "part" after the first part of the file is written,
//              "synced" with the whole file, its metadata included, synced under its temporary
//              name, just before it takes its name.
// Prints "saving" before the save and the saved path after it (when it is not stopped).

#include "core/platform/PhotoLibrary.h"
#include "core/platform/SafeFiles.h"

#include <QCoreApplication>
#include <QImage>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// A photo whose JPEG has several parts of the writer's size: noise does not compress.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = qRgb(int(state >> 24), int((state >> 16) & 0xFF), int((state >> 8) & 0xFF));
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return EXIT_FAILURE;
    const QString stopAt = QString::fromLatin1(argv[1]);
    const QImage photo = noise(std::atoi(argv[4]), std::atoi(argv[5]));
    platform::setWholeFileWriteHook([stopAt](const QString&, qint64 written) {
        static bool stopped = false;
        if (stopped)
            return;
        if (stopAt == QLatin1String("part") || (stopAt == QLatin1String("synced") && written < 0)) {
            stopped = true;
            std::printf("stopped %lld\n", static_cast<long long>(written));
            std::fflush(stdout);
            ::raise(SIGSTOP);
        }
    });
    std::printf("saving\n");
    std::fflush(stdout);
    const platform::SaveResult saved = platform::saveToPhotoLibrary(photo, QString::fromLocal8Bit(argv[2]),
                                                                    QString::fromLocal8Bit(argv[3]));
    std::printf("%s\n", qPrintable(saved.error.isEmpty() ? saved.path : saved.error));
    return saved.error.isEmpty() ? EXIT_SUCCESS : EXIT_FAILURE;
}
