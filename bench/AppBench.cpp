// What a user waits for in the shell: the photo grid of a large library after start, and the
// editor after picking a 24-megapixel photo.
//   QT_QPA_PLATFORM=offscreen vellumo_app_bench [WORK_DIR]
#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "core/platform/Dispatch.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/PhotoPickerViewController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

namespace {

// Draws a gradient between two random hues, then 40 ellipses a twentieth of the image's size. The
// seed fixes every colour and place, so the same seed always gives the same picture.
QImage photoLike(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    QRandomGenerator random(seed);
    gradient.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 200));
    gradient.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 160, 90));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 200, 220));
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), width / 20.0, height / 20.0);
    }
    return image;
}

// Runs the event loop in slices of about 1 ms until the condition holds. It has no timeout, so a
// condition that never becomes true keeps the bench waiting forever.
void waitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an argument, everything is made in and read from a fixed folder in the temporary
    // directory, so the library made once is kept for later runs.
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("vellumo-app-bench");
    const QString library = QDir(work).filePath("library");
    QDir().mkpath(library);
    // Set before any shell object is constructed, so the scene made below sees this home and not
    // the user's own.
    qputenv("VELLUMO_HOME", QDir(work).filePath("home").toUtf8());
    introduction::markAllSeen();  // the picker comes first
    platform::UserDefaults::setObject("LibraryFolder", library);

    // 2,000 photos (made once and kept for later runs) and one of 24 megapixels.
    if (QDir(library).entryList(QDir::Files).size() < 2000) {
        std::printf("making the library...\n");
        // Names run from photo-0000 to photo-1999, and each photo's seed is its index, so a remade
        // library has the same pictures.
        for (int i = 0; i < 2000; ++i)
            photoLike(1200, 800, unsigned(i)).save(QDir(library).filePath(QString("photo-%1.jpg").arg(i, 4, 10, QChar('0'))), "jpeg", 85);
    }
    const QString big = QDir(work).filePath("big-24mp.jpg");
    if (!QFile::exists(big))
        photoLike(6000, 4000, 7).save(big, "jpeg", 92);

    // Started before the SceneDelegate is built, so the grid time includes making the scene,
    // showing the window and loading all 2,000 rows.
    QElapsedTimer timer;
    timer.start();
    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.window()->resize(390, 844);
    scene.window()->show();
    PhotoLibraryModel* model = scene.imagePickerController()->model();
    waitUntil([&] { return scene.window()->isVisible() && model->rowCount() >= 2000; });
    // Lets events queued during the last wait slice run before the time is read.
    QCoreApplication::processEvents();
    const qint64 gridShown = timer.elapsed();
    // The first screenful: 3 columns x 7 rows.
    waitUntil([&] {
        // A row counts only once its ThumbnailRole gives a non-null image. The clock was not
        // restarted, so this time includes the grid time.
        for (int row = 0; row < 21; ++row)
            if (model->index(row).data(PhotoLibraryModel::ThumbnailRole).value<QImage>().isNull())
                return false;
        return true;
    });
    const qint64 thumbnailsShown = timer.elapsed();
    std::printf("start to grid with %d photos: %lld ms; first screenful of thumbnails: %lld ms\n", model->photoCount(),
                gridShown, thumbnailsShown);

    bool opened = false;
    DeepFillEditPhotoViewController* shown = nullptr;
    // Connected before openPhotoAtPath, so the signal is caught even if it is sent during that
    // call. The repaint in the handler puts the editor's first paint inside the measured time.
    QObject::connect(&scene, &SceneDelegate::editorOpened, [&](DeepFillEditPhotoViewController* editor) {
        editor->repaint();
        shown = editor;
        opened = true;
    });
    timer.restart();
    scene.openPhotoAtPath(big);
    waitUntil([&] { return opened; });
    std::printf("pick to shown editor, 24 MP JPEG (6000 x 4000): %lld ms\n", timer.elapsed());
    timer.restart();
    // shown is set by the handler before opened turns true, so it is not null here. Twenty forced
    // repaints are averaged.
    for (int i = 0; i < 20; ++i)
        shown->scrollView()->viewport()->repaint();
    std::printf("repaint of the photo in the editor: %.1f ms\n", timer.elapsed() / 20.0);
    // Called before returning, while app and scene still exist.
    platform::waitForGlobal();
    return 0;
}
