#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The editor's toolbar and result-bar images, drawn in code at twice the shown size. Names ending
// in "_white" or "_cyan" (an optional ".png" is ignored) choose the tint; the others are white.
namespace toolbarartwork {

inline const QColor kCyan(0, 222, 255);

QIcon image(const QString& name);
// True when `name` is an image this module draws.
bool hasImage(const QString& name);

}  // namespace toolbarartwork
