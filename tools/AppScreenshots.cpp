// Pictures of the photo picker (with the recent-edit cell) and of the editor with a landscape and
// a tall photo, from the real screens.
//   vellumo_app_screenshots LIBRARY_FOLDER LANDSCAPE_PHOTO TALL_PHOTO OUT_PREFIX
#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/RepairController.h"
#include "ui/editor/SaveShareController.h"
#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/platform/Dispatch.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/SceneDelegate.h"
#include "ui/editor/ShareSheet.h"
#include "core/shell/StartupIntroduction.h"
#include "ToolSupport.h"

#include <QPainter>

#include <QApplication>
#include <QEventLoop>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Exit status 2 marks wrong usage.
    if (argc < 5) {
        fprintf(stderr, "usage: vellumo_app_screenshots LIBRARY LANDSCAPE TALL OUT_PREFIX\n");
        return 2;
    }
    QTemporaryDir home;
    // Settings and history go to a temporary folder that is removed when main returns, so the
    // user's own settings and history are untouched.
    qputenv("VELLUMO_HOME", home.path().toUtf8());
    introduction::markAllSeen();  // the picker comes first
    platform::UserDefaults::setObject("LibraryFolder", QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[4]);

    // A last edit to reopen: two steps on the landscape photo.
    {
        const QImage photo = QImageReader(QString::fromLocal8Bit(argv[2])).read();
        // Two images are queued and saved into the temporary home, which gives the picker its
        // recent-edit cell. The block ends the queue before the screens start.
        DeepFillUndoImagesQueue history;
        history.putImageToQueueAndSaveCurrentImageViewImage(photo, photo.mirrored(true, false));
        history.saveQueueInfoToDisk();
    }

    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.window()->resize(390, 844);
    scene.window()->show();
    // Waits for the thumbnails before the first grab.
    settle(1500);  // thumbnails arrive
    scene.window()->grab().save(prefix + "-picker.png");

    int shot = 0;
    DeepFillEditPhotoViewController* current = nullptr;
    // Each editor that opens bumps shot and becomes current. Shot 1 is the landscape photo and
    // shot 2 the tall one.
    QObject::connect(&scene, &SceneDelegate::editorOpened, [&](DeepFillEditPhotoViewController* e) {
        ++shot;
        current = e;
    });
    for (const char* photo : {argv[2], argv[3]}) {
        const int before = shot;
        scene.openPhotoAtPath(QString::fromLocal8Bit(photo));
        // Polls until this photo's editor has opened, then gives it time to lay out.
        while (shot == before)
            settle(50);
        settle(500);
        scene.window()->grab().save(prefix + (shot == 1 ? "-editor-landscape.png" : "-editor-tall.png"));
        if (shot == 1) {
            // The save confirmation, then the share sheet over the editor.
            bool saved = false;
            QObject::connect(current, &DeepFillEditPhotoViewController::saveFinished, [&](bool) { saved = true; });
            current->saveShare()->save();
            while (!saved)
                settle(20);
            // The grab comes 100 ms after saving finishes, while the confirmation is showing.
            settle(100);
            scene.window()->grab().save(prefix + "-saved.png");
            settle(1300);
            current->shareBarItemAction();
            settle(400);
            QImage composite = scene.window()->grab().toImage();
            // Each dialog is grabbed separately, painted over a dimmed copy of the window, then
            // closed.
            for (ShareDialog* dialog : scene.window()->findChildren<ShareDialog*>()) {
                const QPoint at = scene.window()->mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0)));
                QPainter painter(&composite);
                painter.fillRect(composite.rect(), QColor(0, 0, 0, 110));
                // A dialog sitting left of the window or beyond x 300 is drawn centred across
                // instead, 200 pixels down.
                painter.drawImage(at.x() < 0 || at.x() > 300 ? QPoint((composite.width() - dialog->width()) / 2, 200) : at,
                                  dialog->grab().toImage());
                dialog->reject();
            }
            composite.save(prefix + "-share.png");
        }
        // Goes back to the picker before the next photo.
        scene.window()->popViewController();
        settle(100);
    }
    platform::waitForGlobal();
    return 0;
}
