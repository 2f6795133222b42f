#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Taking a picked photo in: right side up on every path, at most maxPixelSize on its longer side.
namespace intake {

// The size a photo of `stored` pixels is taken in at: unchanged up to maxPixelSize, else the
// longer side brought to maxPixelSize.
QSize intakeSize(QSize stored, int maxPixelSize);

struct Result
{
    QImage image;
    QString error;  // for the user, naming the file; empty on success
    QString warning;  // for the user when the photo opened damaged (a cut file); empty otherwise
    QImage transparency;  // the photo's alpha (Format_Grayscale8) at the image's size; null when opaque
    QSize fullSize;  // the photo's own size, upright: larger than the image's when it was reduced
};

// Reads the photo upright and bounded, transparency composed over white. No image (and a
// message) for anything unreadable or declaring an impossible size; a warning with the image
// for a photo whose file ends early.
Result takeInPhoto(const QString& path, int maxPixelSize);

// Writes "currentOriginalImage.jpg" (JPEG 0.95) on the background pool.
void saveCurrentOriginalImageToDisk(const QImage& image);

// "currentOriginalImage.jpg" becomes a copy of the oldest image of the stored history.
void resetCurrentOriginalImage();

// The newest image of the stored history, or empty when there is none.
QString getRecentEditedImagePath();

// Forgets the last edit: the list file at once, the history images on the background pool.
void removeRecentEdit();

}  // namespace intake
