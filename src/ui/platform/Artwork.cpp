/*
 * Finds the program's SVG pictures by name and renders them to images or icons. A name's suffix
 * chooses the tint, and disabled icons get a faint copy. resolve() maps a name to a resource path
 * and a tint. render() draws and tints it. The image() overloads render at 96 pixels and wrap the
 * result as an icon.
 */
#include "ui/platform/Artwork.h"

#include "core/platform/Logging.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace artwork {
namespace {

struct Resolved
{
    QString path;
    QColor tint;  // invalid: the picture's own colours
};

Resolved resolve(QString name)
{
    // "brush_cyan.png" is first cut to "brush_cyan".
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    QColor tint = Qt::white;
    for (const auto& [suffix, colour] : {std::pair{QStringLiteral("_white"), QColor(Qt::white)},
                                         std::pair{QStringLiteral("_cyan"), kCyan},
                                         std::pair{QStringLiteral("_gray"), QColor(140, 140, 140)}}) {
        // A suffix is only taken as a tint when the picture without it exists. "brush_cyan"
        // becomes brush.svg in cyan, but a picture whose own name ends in "_white" keeps that
        // name.
        if (name.endsWith(suffix) && QFile::exists(QStringLiteral(":/images/%1.svg").arg(name.chopped(suffix.size())))) {
            name.chop(suffix.size());
            tint = colour;
            break;
        }
    }
    // These names keep the picture's own colours, whatever suffix was stripped.
    if (name == QLatin1String("appshareIcon") || name == QLatin1String("sliderThumbImg") ||
        name == QLatin1String("remove_image"))
        tint = QColor();
    return {QStringLiteral(":/images/%1.svg").arg(name), tint};
}

// The style's own disabled look greys a picture, which leaves our white pictures on the dark bars
// looking as available as ever: a disabled one is drawn faint instead.
QIcon iconOf(const QImage& picture)
{
    QIcon icon(QPixmap::fromImage(picture));
    QImage faint(picture.size(), QImage::Format_ARGB32_Premultiplied);
    faint.fill(Qt::transparent);
    QPainter painter(&faint);
    painter.setOpacity(kDisabledOpacity);
    painter.drawImage(0, 0, picture);
    painter.end();
    icon.addPixmap(QPixmap::fromImage(faint), QIcon::Disabled);
    return icon;
}

}  // namespace

bool hasImage(const QString& name)
{
    return QFile::exists(resolve(name).path);
}

QImage render(const QString& name, QSize size)
{
    const Resolved r = resolve(name);
    QSvgRenderer renderer(r.path);
    if (!renderer.isValid()) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("No picture named \"%1\"").arg(name);
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    if (r.tint.isValid()) {
        // SourceIn keeps each pixel's alpha and replaces its colour, so the drawing's shape takes
        // on the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), r.tint);
    }
    return image;
}

QIcon image(const QString& name, const QColor& tint)
{
    // render() already applied the name's tint; this second fill replaces it with the colour asked
    // for.
    QImage picture = render(name, QSize(96, 96));
    if (picture.isNull())
        return {};
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), tint);
    painter.end();
    return iconOf(picture);
}

QIcon image(const QString& name)
{
    const QImage picture = render(name, QSize(96, 96));
    return picture.isNull() ? QIcon() : iconOf(picture);
}

}  // namespace artwork
