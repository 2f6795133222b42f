#include "ui/editor/ShareSheet.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "core/shell/InstanceChannel.h"
#include "ui/shell/SceneDelegate.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// The graphics renderer's name, for the device tier; empty when there is no OpenGL.
QString rendererName()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString result = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return result;
}

// The desktop icon at the sizes a window manager asks for.
QIcon windowIcon()
{
    QSvgRenderer renderer(QStringLiteral(":/icons/app.vellumo.Vellumo.svg"));
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void printHelp()
{
    std::printf("Usage: vellumo [PHOTO...]\n"
                "Erases unwanted things from photos: objects and blemishes painted with a brush, wires and\n"
                "other lines traced with one stroke, whole objects picked with one rough stroke.\n\n"
                "The first PHOTO opens in the editor; the others wait in the photo grid. When the program\n"
                "already runs (for this user and documents folder), the photos are handed to its window.\n\n"
                "Options:\n"
                "  -h, --help     show this help\n"
                "  -v, --version  print the program's version\n\n"
                "Environment:\n"
                "  VELLUMO_HOME       folder for the history and settings (default: the user's data folder)\n"
                "  VELLUMO_MODEL_DIR  folder with the optional repair network model files\n"
                "  VELLUMO_DEBUG=1    also write the program's debug and info lines to standard error\n\n"
                "Without a window: vellumo-cli --help.\n");
}

// The photos named on the command line: paths (made absolute, as another process will read
// them) or file URLs as some file managers give.
QStringList photoArguments(const QStringList& arguments)
{
    QStringList photos;
    bool options = true;
    for (const QString& argument : arguments.mid(1)) {
        if (options && argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && argument.startsWith('-'))
            continue;
        const QString path = argument.startsWith(QLatin1String("file:")) ? QUrl(argument).toLocalFile() : argument;
        if (!path.isEmpty())
            photos << QFileInfo(path).absoluteFilePath();
    }
    return photos;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Answered before any display is needed, so that they work anywhere (and for packaging).
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            printHelp();
            return EXIT_SUCCESS;
        }
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("vellumo %s\n", VELLUMO_VERSION);
            return EXIT_SUCCESS;
        }
    }
    if (!hasDisplay()) {
        std::fprintf(stderr, "vellumo: no display found; start it with 'xvfb-run make run'.\n");
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    QApplication::setOrganizationName(QStringLiteral("Vellumo"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("app.vellumo.Vellumo"));
    platform::setImageDecodingLimits();
    platform::setCutoutTraceOutput(stdout);
    // Standard error carries warnings and errors; the lines that follow the work step by step
    // are for a developer who asks for them.
    platform::setVerboseLogging(platform::verboseLoggingRequested());

    // A window already open on the same history takes the photos; this start ends there.
    const QStringList photos = photoArguments(QApplication::arguments());
    const QString channelName = InstanceChannel::serverName();
    if (InstanceChannel::handOver(channelName, photos))
        return EXIT_SUCCESS;
    InstanceChannel channel(channelName);
    if (!channel.listen())
        std::fprintf(stderr, "vellumo: later starts cannot hand photos to this window: %s\n",
                     qPrintable(channel.errorString()));

    platform::useSystemLanguage();

    QApplication::setWindowIcon(windowIcon());

    SceneDelegate scene;
    scene.sceneWillConnect(rendererName());
    scene.showWindow();
    QObject::connect(&channel, &InstanceChannel::filesReceived, &scene, &SceneDelegate::filesHandedOver);
    scene.openPhotos(photos);
    const int status = app.exec();
    // A save or history write started just before closing completes before the program ends.
    platform::waitForGlobal();
    ShareDialog::removeSharedCopies();
    return status;
}
