#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

// The program's pictures, from the SVG files in resources/images (tools/ArtworkGenerator.cpp
// draws them). A name may end in ".png" and in "_white", "_cyan" or "_gray", which choose the
// tint of the white drawing; a few pictures keep their own colours.
namespace artwork {

inline const QColor kCyan(0, 222, 255);
// How strongly an icon shows while its action is unavailable.
inline constexpr double kDisabledOpacity = 0.3;

// Empty for a name that has no picture (logged). Disabled, the picture shows faint.
QIcon image(const QString& name);
// The picture at a pixel size; null for a name that has none.
QImage render(const QString& name, QSize size);
// The picture in a given colour, whatever its name says.
QIcon image(const QString& name, const QColor& tint);
// True when name has a picture.
bool hasImage(const QString& name);

}  // namespace artwork
