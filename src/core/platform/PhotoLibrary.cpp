#include "core/platform/PhotoLibrary.h"

#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace platform {
namespace {

// Copies what the opened photo says about itself into the saved file. A photo without metadata,
// or one exiv2 cannot read, simply gives none.
void carryMetadataOver(const QString& openedPath, const QString& savedPath, QSize size)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { Exiv2::XmpParser::initialize(); });
    try {
        auto source = Exiv2::ImageFactory::open(QFile::encodeName(openedPath).toStdString());
        source->readMetadata();
        auto target = Exiv2::ImageFactory::open(QFile::encodeName(savedPath).toStdString());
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
    } catch (const Exiv2::AnyError& e) {
        qCWarning(lcPlatform) << "metadata not carried over:" << e.what();
    }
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
    const QByteArray data = png ? pngData(image) : jpegData(image, 0.95);
    if (data.isEmpty())
        return {{}, localizedString("imageNotEncoded")};
    if (!QDir().mkpath(folder))
        return {{}, localizedString("folderCannotBeCreated").arg(folder)};
    // Exclusive creation: another save at the same moment can never take the same file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = uniqueLibraryName(folder, openedPath, png ? QStringLiteral("png") : QStringLiteral("jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path))
                continue;
            return {{}, localizedString("fileCannotBeWrittenBecause").arg(path, file.errorString())};
        }
        if (file.write(data) != data.size() || !file.flush()) {
            const QString error = file.errorString();
            file.close();
            file.remove();
            return {{}, localizedString("fileCannotBeWrittenBecause").arg(path, error)};
        }
        file.close();
        if (!openedPath.isEmpty() && QFileInfo::exists(openedPath))
            carryMetadataOver(openedPath, path, image.size());
        return {path, {}};
    }
    return {{}, localizedString("noFreeFileName").arg(folder)};
}

}  // namespace platform
