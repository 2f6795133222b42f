#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

// JPEG files written like the photo they came from: the same chroma subsampling and quantisation
// tables (its quality), so that a 4:4:4 photo is not saved with half its colour resolution and a
// photo saved at 98 is not saved at 95.
namespace platform {

struct JpegSettings
{
    // Taken from a photo: its three components' sampling factors and quantisation tables. When not
    // known, the encoder's defaults at `quality` (4:2:0).
    bool known = false;
    int quality = 95;
    struct Component
    {
        int horizontal = 1;
        int vertical = 1;
        int table = 0;  // index into tables
    };
    std::array<Component, 3> components{};
    // Up to four tables in natural (row by row) order, as the encoder takes them.
    std::array<std::array<std::uint16_t, 64>, 4> tables{};
    std::array<bool, 4> hasTable{};

    // "4:4:4", "4:2:0", ...: the luma's sampling against the chroma's, for messages and tests.
    QString subsamplingName() const;
};

// What a JPEG file's header says: sampling and tables of a three-component (colour) JPEG; not
// known for other files, grey or CMYK JPEGs, or headers that do not hold together. Reads only up
// to the first scan.
JpegSettings jpegSettingsOf(const QByteArray& jpeg);
JpegSettings jpegSettingsOfFile(const QString& path);

// The image as JPEG data with those settings (the encoder's defaults at settings.quality when
// they are not known); empty when encoding fails.
QByteArray jpegDataWith(const QImage& image, const JpegSettings& settings);

}  // namespace platform
