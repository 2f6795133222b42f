/*
 * Maps EXIF orientation numbers to ImageOrientation and turns or mirrors an image accordingly with
 * QImage operations; every case but Up returns a new image.
 */
#include "core/imaging/Orientation.h"

#include <QTransform>

namespace imaging {

ImageOrientation orientationFromExif(int exif)
{
    switch (exif) {
    case 2: return ImageOrientation::UpMirrored;
    case 3: return ImageOrientation::Down;
    case 4: return ImageOrientation::DownMirrored;
    case 5: return ImageOrientation::LeftMirrored;
    case 6: return ImageOrientation::Right;
    case 7: return ImageOrientation::RightMirrored;
    case 8: return ImageOrientation::Left;
    default: return ImageOrientation::Up;
    }
}

QImage fixOrientation(const QImage& image, ImageOrientation orientation)
{
    // QTransform's rotate turns clockwise on screen, as the image's y axis points down;
    // transformed sizes the result to hold the whole turned image.
    const auto rotated = [&image](int degrees) { return image.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
    case ImageOrientation::Up: return image;
    case ImageOrientation::UpMirrored: return image.mirrored(true, false);
    case ImageOrientation::Down: return rotated(180);
    case ImageOrientation::DownMirrored: return image.mirrored(false, true);
    case ImageOrientation::LeftMirrored: return rotated(90).mirrored(true, false);  // transpose
    case ImageOrientation::Right: return rotated(90);
    case ImageOrientation::RightMirrored: return rotated(90).mirrored(false, true);  // transverse
    case ImageOrientation::Left: return rotated(270);
    }
    // Reached only for a value outside the enumerators.
    return image;
}

}  // namespace imaging
