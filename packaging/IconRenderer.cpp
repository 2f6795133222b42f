// Renders the program's SVG icon as PNG files of the hicolor theme's fixed sizes, so that the
// PNGs always match the drawing they come from.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdlib>

int main(int argc, char* argv[])
{
    // Nothing is shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 4) {
        QTextStream(stderr) << "usage: vellumo_icon_png ICON.svg SIZE OUT.png\n";
        return EXIT_FAILURE;
    }
    QSvgRenderer renderer(arguments[1]);
    bool ok = false;
    const int size = arguments[2].toInt(&ok);
    if (!renderer.isValid() || !ok || size < 1 || size > 1024) {
        QTextStream(stderr) << "vellumo_icon_png: cannot render " << arguments[1] << " at " << arguments[2] << "\n";
        return EXIT_FAILURE;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    if (!image.save(arguments[3], "PNG")) {
        QTextStream(stderr) << "vellumo_icon_png: cannot write " << arguments[3] << "\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
