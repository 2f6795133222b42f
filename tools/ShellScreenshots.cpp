// Pictures of the first start (the three-page introduction, then the samples of an empty
// library) and of the settings screen:
//   vellumo_shell_screenshots OUT_PREFIX
#include "core/platform/Dispatch.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/HowToUseViewController.h"
#include "ui/shell/PhotoPickerViewController.h"
#include "ui/shell/SceneDelegate.h"
#include "ToolSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

// Photographs the first start and the settings screen at 390 x 844 in the system language. A fresh
// temporary home whose library folder is that same empty home makes the scene open on the
// three-page introduction and then show the samples. Page 0 is saved as -intro-1, and pages 1 and
// 2 are swiped to and saved as -intro-2 and -intro-3, one above their index. Skipping leads to the
// picker, and a settingsRequested signal opens the settings. Every grab comes after a settle long
// enough for that screen's animation or thumbnails to finish.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: vellumo_shell_screenshots OUT_PREFIX\n");
        return 2;
    }
    platform::useSystemLanguage();
    QTemporaryDir home;
    qputenv("VELLUMO_HOME", home.path().toUtf8());
    platform::UserDefaults::setObject("LibraryFolder", home.path());
    const QString prefix = QString::fromLocal8Bit(argv[1]);

    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.window()->resize(390, 844);
    scene.window()->show();
    settle(1200);
    scene.window()->grab().save(prefix + "-intro-1.png");
    HowToUseViewController* intro = scene.introduction();
    for (int page : {1, 2}) {
        intro->scrollView()->swipeToPage(page);
        settle(1500);
        scene.window()->grab().save(prefix + QStringLiteral("-intro-%1.png").arg(page + 1));
    }
    intro->skipButtonAction();
    settle(1500);  // the sample photos' thumbnails arrive
    scene.window()->grab().save(prefix + "-picker-samples.png");
    emit scene.imagePickerController()->settingsRequested();
    settle(500);
    scene.window()->grab().save(prefix + "-settings.png");
    platform::waitForGlobal();
    return 0;
}
