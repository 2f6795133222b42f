#include "core/platform/PhotoLibrary.h"

#include "core/platform/ImageFiles.h"
#include "core/platform/JpegEncoding.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"
#include "core/platform/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace platform {
namespace {

// The encoded photo with what the opened photo says about itself: written into the data before
// anything reaches the disk, so that no file of the photo is ever without it. A photo without
// metadata, or one exiv2 cannot read, simply gives none.
QByteArray withMetadataOf(const QString& openedPath, const QByteArray& encoded, QSize size)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { Exiv2::XmpParser::initialize(); });
    try {
        auto source = Exiv2::ImageFactory::open(QFile::encodeName(openedPath).toStdString());
        source->readMetadata();
        auto target =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()));
        target->readMetadata();

        Exiv2::ExifData exif = source->exifData();
        if (!exif.empty()) {
            Exiv2::ExifThumb(exif).erase();  // the old thumbnail shows the old pixels
            exif["Exif.Image.Orientation"] = uint16_t(1);
            exif["Exif.Photo.PixelXDimension"] = uint32_t(size.width());
            exif["Exif.Photo.PixelYDimension"] = uint32_t(size.height());
            target->setExifData(exif);
        }
        Exiv2::XmpData xmp = source->xmpData();
        if (!xmp.empty()) {
            if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
                xmp["Xmp.tiff.Orientation"] = "1";
            target->setXmpData(xmp);
        }
        if (!source->iptcData().empty())
            target->setIptcData(source->iptcData());
        bool withProfile = false;
        if (source->iccProfileDefined()) {
            try {
                target->setIccProfile(*source->iccProfile(), true);
                withProfile = true;
            } catch (const Exiv2::AnyError& e) {
                qCWarning(lcPlatform) << "colour profile not carried over:" << e.what();
            }
        }
        try {
            target->writeMetadata();
        } catch (const Exiv2::AnyError&) {
            if (!withProfile)
                throw;
            // A profile exiv2 will not write must not cost the rest of the metadata.
            target->clearIccProfile();
            target->writeMetadata();
        }
        Exiv2::BasicIo& io = target->io();
        if (io.open() != 0)
            return encoded;
        const long bytes = io.size();
        QByteArray written(qsizetype(bytes), Qt::Uninitialized);
        const long read = io.read(reinterpret_cast<Exiv2::byte*>(written.data()), bytes);
        io.close();
        if (read != bytes || bytes <= 0)
            return encoded;
        return written;
    } catch (const Exiv2::AnyError& e) {
        qCWarning(lcPlatform) << "metadata not carried over:" << e.what();
    }
    return encoded;
}

}  // namespace

QString uniqueLibraryName(const QString& folder, const QString& openedPath, const QString& suffix)
{
    QString base = QFileInfo(openedPath).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Vellumo");
    const QDir dir(folder);
    QString name = QStringLiteral("%1-edited.%2").arg(base, suffix);
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = QStringLiteral("%1-edited-%2.%3").arg(base).arg(n).arg(suffix);
    return dir.filePath(name);
}

bool savesAsPng(const QString& openedPath)
{
    return QFileInfo(openedPath).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
}

SaveResult saveToPhotoLibrary(const QImage& image, const QString& openedPath, const QString& folder)
{
    if (image.isNull())
        return {{}, localizedString("noImageToSave")};
    const bool png = savesAsPng(openedPath);
    const bool fromFile = !openedPath.isEmpty() && QFileInfo::exists(openedPath);
    // A JPEG is saved as the photo was: its chroma subsampling and quantisation (quality).
    JpegSettings like;
    if (!png && fromFile)
        like = jpegSettingsOfFile(openedPath);
    QByteArray data = png ? pngData(image) : jpegDataWith(image, like);
    if (data.isEmpty())
        return {{}, localizedString("imageNotEncoded")};
    if (fromFile)
        data = withMetadataOf(openedPath, data, image.size());
    if (!QDir().mkpath(folder))
        return {{}, localizedString("folderCannotBeCreated").arg(folder)};
    // Written whole under a temporary name and only then given its name, which no other file may
    // have: a kill leaves the library as it was, and two saves at once never take one name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = uniqueLibraryName(folder, openedPath, png ? QStringLiteral("png") : QStringLiteral("jpg"));
        const FileWrite written = writeWholeFile(path, data, Existing::Keep);
        if (written.existed)
            continue;
        if (!written.written)
            return {{}, localizedString("fileCannotBeWrittenBecause").arg(path, written.error)};
        return {path, {}};
    }
    return {{}, localizedString("noFreeFileName").arg(folder)};
}

}  // namespace platform
