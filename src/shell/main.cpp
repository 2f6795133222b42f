#include "shell/DeepFillNavigationController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

QWidget* makeRootScreen()
{
    auto* root = new QWidget;
    root->setWindowTitle(QStringLiteral("Vellumo"));
    auto* layout = new QVBoxLayout(root);
    auto* hint = new QLabel(QObject::tr("Photos appear here."), root);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: #888; font-size: 15px;"));
    layout->addWidget(hint);
    return root;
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
    QApplication::setOrganizationName(QStringLiteral("Vellumo"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION));

    DeepFillNavigationController window(makeRootScreen());
    window.setWindowTitle(QStringLiteral("Vellumo"));
    // A phone-like window; every layout rule follows the current size, so it may be resized.
    window.resize(390, 844);
    window.show();
    return app.exec();
}
