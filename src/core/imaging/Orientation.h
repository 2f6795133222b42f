#pragma once

#include <QImage>

namespace imaging {

// Orientation of stored pixels, as photo metadata gives it (EXIF values in brackets): how the
// stored bitmap must be turned to look right.
enum class ImageOrientation {
    Up,  // [1]
    UpMirrored,  // [2]
    Down,  // [3]
    DownMirrored,  // [4]
    LeftMirrored,  // [5]
    Right,  // [6]
    RightMirrored,  // [7]
    Left,  // [8]
};

// The orientation for an EXIF orientation value; Up for anything unknown.
ImageOrientation orientationFromExif(int exif);

// The image turned right side up; an Up image comes back unchanged. Photos come in upright
// already (the decoder applies their orientation), so the editor meets only Up images; this is
// the turn for pixels stored otherwise.
QImage fixOrientation(const QImage& image, ImageOrientation orientation);

}  // namespace imaging
