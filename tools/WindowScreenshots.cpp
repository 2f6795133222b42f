// Pictures of the desktop window at its size on this screen (or the size given): the photo grid,
// the editor with a landscape and a tall photo (the whole photo in view), the brush outline under
// the mouse, the View menu open and the shortcuts sheet. The screen is grabbed whole, so menus and
// dialogs show as a person sees them; run it under a virtual X screen with the language to show:
//   LANG=de_DE.UTF-8 xvfb-run -s "-screen 0 1920x1080x24" vellumo_window_screenshots LANDSCAPE TALL OUT_PREFIX [WIDTHxHEIGHT]
#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/painting/TouchDrawView.h"
#include "core/platform/Dispatch.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"
#include "ui/shell/WindowMenus.h"
#include "ToolSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void grabScreen(const QString& path, QWidget* window)
{
    // The window's part of the screen, with any menu or dialog over it.
    const QRect frame = window->frameGeometry();
    QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: vellumo_window_screenshots LANDSCAPE TALL OUT_PREFIX [WIDTHxHEIGHT]\n");
        return 2;
    }
    QApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION));
    platform::useSystemLanguage();
    QTemporaryDir home;
    qputenv("VELLUMO_HOME", home.path().toUtf8());
    introduction::markAllSeen();
    const QString library = home.filePath(QStringLiteral("Pictures"));
    QDir().mkpath(library);
    QFile::copy(QString::fromLocal8Bit(argv[1]), library + "/landscape.jpg");
    QFile::copy(QString::fromLocal8Bit(argv[2]), library + "/tall.jpg");
    platform::UserDefaults::setObject("LibraryFolder", library);
    const QString prefix = QString::fromLocal8Bit(argv[3]);

    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.showWindow();
    if (argc > 4) {
        const QStringList size = QString::fromLocal8Bit(argv[4]).split('x');
        scene.window()->resize(size.value(0).toInt(), size.value(1).toInt());
    }
    QWidget* window = scene.window();
    settle(1500);  // thumbnails arrive
    grabScreen(prefix + "-picker.png", window);

    DeepFillEditPhotoViewController* editor = nullptr;
    QObject::connect(&scene, &SceneDelegate::editorOpened, [&](DeepFillEditPhotoViewController* e) { editor = e; });
    for (const char* name : {"tall", "landscape"}) {
        editor = nullptr;
        scene.openPhotoAtPath(library + "/" + name + ".jpg");
        while (!editor)
            settle(50);
        settle(600);
        grabScreen(prefix + "-editor-" + name + ".png", window);
        if (QLatin1String(name) == QLatin1String("tall")) {
            scene.window()->popViewController();
            settle(200);
        }
    }

    // The brush outline where the mouse hovers, a third of the way into the photo.
    editor->removeObjectsAction()->trigger();
    settle(900);
    editor->toolAction(Tool::Brush)->trigger();
    settle(300);
    QWidget* viewport = editor->scrollView()->viewport();
    const QRect photo = editor->imageView()->geometry();
    const QPoint at = viewport->mapFrom(window, editor->containerToWindow(photo.topLeft() + QPointF(photo.width() / 3.0, photo.height() / 2.0)).toPoint());
    for (int i = 0; i < 4; ++i) {
        QMouseEvent move(QEvent::MouseMove, at + QPoint(i, 0), viewport->mapToGlobal(at + QPoint(i, 0)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        settle(30);
    }
    settle(2200);  // the size panel hides again
    grabScreen(prefix + "-brush-outline.png", window);

    // A stroke, the brush chosen again (its size panel a row above GO), then GO and another result.
    const auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent event(type, p, viewport->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    const QPoint strokeEnd = at + QPoint(photo.width() / 4, 0);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i) {
        mouse(QEvent::MouseMove, at + (strokeEnd - at) * i / 10, Qt::LeftButton);
        settle(20);
    }
    mouse(QEvent::MouseButtonRelease, strokeEnd, Qt::NoButton);
    settle(300);
    editor->toolAction(Tool::Brush)->trigger();
    settle(3000);  // the GO pulse ends
    editor->toolAction(Tool::Brush)->trigger();
    settle(200);
    grabScreen(prefix + "-marks-and-size.png", window);
    bool shown = false;
    QObject::connect(editor, &DeepFillEditPhotoViewController::repairRunFinished, [&](bool ok) { shown = ok; });
    editor->goBarItemAction();
    while (!shown)
        settle(100);
    shown = false;
    editor->adjustButtonAction();
    while (!shown)
        settle(100);
    settle(1500);  // the slide ends
    grabScreen(prefix + "-result.png", window);
    editor->doneButtonAction();
    settle(300);

    WindowMenus* menus = scene.menus();
    QMenuBar* bar = menus->menuBar();
    // Opened by the menu bar itself, placed as a click places it (right-aligned in Arabic).
    for (const auto& [menu, name] : {std::pair{menus->viewMenu(), "-menu-view.png"}, std::pair{menus->toolsMenu(), "-menu-tools.png"}}) {
        bar->setActiveAction(menu->menuAction());
        settle(400);
        grabScreen(prefix + name, window);
        menu->hide();
        settle(100);
    }

    scene.showShortcuts();
    settle(500);
    grabScreen(prefix + "-shortcuts.png", window);  // the sheet is sized to lie inside the window
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible())
            top->close();
    settle(100);
    editor->backToToolGroupsAction()->trigger();
    settle(300);
    platform::waitForGlobal();
    return 0;
}
