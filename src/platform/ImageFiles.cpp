/*
 * Encodes images to JPEG or PNG bytes, writes files by a temporary-and-rename save, tests paths
 * without following links, decodes files as stored and crops by a fractional rectangle. Encoding
 * and decoding go through Qt's image writer and reader. The lstat-based tests let callers refuse
 * links, folders and special files before they read anything.
 */
#include "platform/ImageFiles.h"

#include "platform/Logging.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace platform {
namespace {

QByteArray encode(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A quality of -1, as pngData passes, keeps the writer's default.
    writer.setQuality(quality);
    if (!writer.write(image)) {
        qCWarning(lcPlatform) << "image encoding failed:" << writer.errorString();
        return {};
    }
    return data;
}

}  // namespace

QByteArray jpegData(const QImage& image, double quality)
{
    // Maps 0..1 onto Qt's 0..100 scale: 0.95 gives 95, and 1.4 is clamped to 100.
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0));
    return encode(image, "jpeg", q);
}

QByteArray pngData(const QImage& image)
{
    return encode(image, "png", -1);
}

bool writeAtomically(const QString& path, const QByteArray& data)
{
    // The save file would follow a link and replace its target; the link goes instead.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        // Drops the temporary file, so the old file at path stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool isPlainFile(const QString& path)
{
    struct stat info {};
    // lstat describes the link itself, so a link to a regular file is not plain.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool entryExists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QImage imageFromPlainFile(const QString& path)
{
    return isPlainFile(path) ? imageFromFile(path) : QImage();
}

QImage imageFromFile(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

QImage cropImage(const QImage& image, const QRectF& rect)
{
    const QRectF r = rect.normalized();
    // Non-finite edges are refused before the integer casts below.
    if (image.isNull() || r.isEmpty() || !std::isfinite(r.left()) || !std::isfinite(r.top())
        || !std::isfinite(r.right()) || !std::isfinite(r.bottom()))
        return {};
    const int left = static_cast<int>(std::floor(r.left()));
    const int top = static_cast<int>(std::floor(r.top()));
    const int right = static_cast<int>(std::ceil(r.right()));
    const int bottom = static_cast<int>(std::ceil(r.bottom()));
    // A QRect built from corners includes its bottom-right pixel, hence the minus one. For
    // example, rect (0.5, 0.5, 2 x 2) floors to 0, ceils to 3 and covers pixels 0 to 2, a 3 x 3
    // crop.
    const QRect whole = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(image.rect());
    if (whole.isEmpty())
        return {};
    return image.copy(whole);
}

}  // namespace platform
