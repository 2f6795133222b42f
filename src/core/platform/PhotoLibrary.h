#pragma once

#include <QImage>
#include <QString>

// The photo library here is a folder: saving writes a new file there, never over the photo it
// came from.
namespace platform {

struct SaveResult
{
    QString path;  // the file written; empty on failure
    QString error;  // for the user; empty on success
};

// A name in folder derived from the opened photo's ("IMG_1.jpg" -> "IMG_1-edited.jpg", then
// "IMG_1-edited-2.jpg", ...) that no file has yet.
QString uniqueLibraryName(const QString& folder, const QString& openedPath, const QString& suffix);

// True when a photo opened from openedPath is saved as PNG (it was a PNG), which keeps transparency.
bool savesAsPng(const QString& openedPath);

// Writes image into folder: PNG when the opened photo was a PNG, else JPEG with the opened JPEG's
// chroma subsampling and quantisation tables (quality 0.95 and 4:2:0 for other photos). The
// opened photo's metadata (EXIF, XMP, IPTC, ICC profile) is carried over with the orientation
// set to normal, since the pixels are upright, and the pixel dimensions updated. The file, its
// metadata included, is written whole under a temporary name and then renamed to a name no file
// had (platform::writeWholeFile): a kill during the save leaves no part of it in the library.
SaveResult saveToPhotoLibrary(const QImage& image, const QString& openedPath, const QString& folder);

}  // namespace platform
