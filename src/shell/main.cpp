/*
 * Starts the program. It refuses to run without a display, then sets the application's names,
 * translations and reading direction. It builds the scene with the renderer name and opens a photo
 * given as the first argument. After the event loop ends, it waits for background work and then
 * removes the shared copies.
 */
#include "editor/ShareSheet.h"
#include "platform/Dispatch.h"
#include "platform/Localization.h"
#include "shell/DeepFillNavigationController.h"
#include "shell/SceneDelegate.h"

#include <QApplication>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdio>
#include <cstdlib>

namespace {

bool hasDisplay()
{
    // Any one of these counts, including an explicitly chosen platform plugin, so a run on a
    // virtual or offscreen display is not refused.
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// The graphics renderer's name, for the device tier; empty when there is no OpenGL.
QString rendererName()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    // The context serves only to ask for the renderer name and goes when this function returns.
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString result = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!hasDisplay()) {
        std::fprintf(stderr, "vellumo: no display found; start it with 'xvfb-run make run'.\n");
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    platform::installTranslations(QLocale());
    if (platform::prefersArabicLayout())
        QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setOrganizationName(QStringLiteral("Vellumo"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION));

    SceneDelegate scene;
    scene.sceneWillConnect(rendererName());
    scene.showWindow();
    const QStringList arguments = QApplication::arguments();
    // An argument that is not an existing file is ignored.
    if (arguments.size() > 1 && QFileInfo(arguments.at(1)).isFile())
        scene.openPhotoAtPath(arguments.at(1));
    const int status = app.exec();
    // A save or history write started just before closing completes before the program ends.
    platform::waitForGlobal();
    ShareDialog::removeSharedCopies();
    return status;
}
