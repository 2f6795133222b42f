#include "core/editor/EditorGeometry.h"

#include <algorithm>

EditorLayout arrangeImageView(QSize imagePixels, QSizeF screen, double bottomInset)
{
    EditorLayout layout;
    layout.containerSize = screen;
    if (imagePixels.isEmpty() || screen.isEmpty())
        return layout;
    const double available = std::max(1.0, screen.height() - std::max(0.0, bottomInset));
    const double scale = std::min(screen.width() / imagePixels.width(), available / imagePixels.height());
    // A strip of one pixel still gets a canvas one point across to paint on.
    const double w = std::max(1.0, imagePixels.width() * scale);
    const double h = std::max(1.0, imagePixels.height() * scale);
    layout.imageViewFrame = QRectF((screen.width() - w) / 2, (available - h) / 2, w, h);
    return layout;
}
