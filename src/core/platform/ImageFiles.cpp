/*
 * Encodes and decodes images and guards against damaged or hostile files. Before any decoding it
 * checks declared sizes and PNG chunk lengths, and it also checks JPEG ends. It flattens
 * transparency over white, and it writes and reads files without following links. imageFromFile
 * runs the overrun and size checks before reading pixels, and imageFromPlainFile puts the link
 * check in front of that.
 */
#include "core/platform/ImageFiles.h"

#include "core/platform/Logging.h"
#include "core/platform/Paths.h"
#include "core/platform/SafeFiles.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace platform {

QByteArray encodedImage(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        qCWarning(lcPlatform) << "image encoding failed:" << writer.errorString();
        return {};
    }
    return data;
}

void setImageDecodingLimits()
{
    QImageReader::setAllocationLimit(kImageAllocationLimitMiB);
}

bool exceedsDecodingBudget(QSize size)
{
    // With the 512 MiB budget the limit is 134 megapixels (536,870,912 / 4 / 1,000,000, rounded
    // down); the product is 64-bit, so 50,000 x 50,000 does not overflow.
    return size.isValid() && qint64(size.width()) * size.height() > kMaxWholeDecodeMegapixels * 1'000'000;
}

bool declaresOversizedImage(QImageReader& reader)
{
    const QSize declared = reader.size();
    return declared.isValid() && qint64(declared.width()) * declared.height() > kMaxDeclaredPixels;
}

QImage composedOverWhite(QImage image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    // In place where the format allows: a photo's pixels are not held twice.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Premultiplied, the colour over white is each channel plus what the alpha leaves.
            const QRgb p = line[x];
            // A half-transparent red, premultiplied (128, 0, 0) with alpha 128, gets 127 added to
            // each channel and becomes (255, 127, 127); premultiplied channels never exceed alpha,
            // so no sum passes 255.
            const int white = 255 - qAlpha(p);
            line[x] = qRgb(qRed(p) + white, qGreen(p) + white, qBlue(p) + white);
        }
    }
    // qRgb has already set every alpha byte to 255, as RGB32 expects, so the buffer is relabelled
    // without a copy.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

QImage alphaPlane(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return {};
    QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    // The scan stops at the first row holding a pixel below 255; a plane that is opaque everywhere
    // gives null, so callers have no transparency to restore.
    bool opaque = true;
    for (int y = 0; y < alpha.height() && opaque; ++y) {
        const uchar* line = alpha.constScanLine(y);
        opaque = std::all_of(line, line + alpha.width(), [](uchar a) { return a == 255; });
    }
    if (opaque)
        return {};
    // Alpha8 and Grayscale8 both use one byte a pixel, so the plane is relabelled without a copy:
    // 0 is transparent and 255 is opaque.
    alpha.reinterpretAsFormat(QImage::Format_Grayscale8);
    return alpha;
}

bool isTruncatedJpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // A file shorter than 4 bytes, a mapping that fails or a missing start marker all count as not
    // truncated.
    uchar* data = size >= 4 ? file.map(0, size) : nullptr;
    if (!data || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    // Inside entropy-coded data a 0xFF byte is always followed by 0x00 or a restart marker, so
    // the last start-of-scan marker in the file is the real last scan's, and a whole file has
    // an end-of-image marker after it. Data some cameras append after the marker is fine.
    const auto found = [&](uchar marker, qint64 from) {
        for (qint64 i = from; i + 1 < size; ++i) {
            if (data[i] == 0xFF && data[i + 1] == marker)
                return i;
        }
        return qint64(-1);
    };
    qint64 lastScan = -1;
    // Each search resumes two bytes past the last match, and the loop keeps the position of the
    // last start-of-scan marker.
    for (qint64 at = found(0xDA, 2); at >= 0; at = found(0xDA, at + 2))
        lastScan = at;
    const bool truncated = lastScan < 0 || found(0xD9, lastScan + 2) < 0;
    file.unmap(data);
    return truncated;
}

namespace {

enum class PngChunks { NotPng, Whole, BeyondEnd, NoEnd };

struct PngWalk
{
    PngChunks outcome = PngChunks::NotPng;
    quint32 declared = 0;  // BeyondEnd: the chunk's declared length
    qint64 left = 0;  // BeyondEnd: the bytes the file has after its header
};

// Follows a PNG's chunks by their declared lengths, reading 8 bytes a chunk.
PngWalk walkPngChunks(const QString& path)
{
    PngWalk walk;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return walk;
    const qint64 size = file.size();
    for (qint64 at = 8;;) {
        if (at + 8 > size) {
            walk.outcome = PngChunks::NoEnd;
            return walk;
        }
        file.seek(at);
        const QByteArray header = file.read(8);
        if (header.size() != 8) {
            walk.outcome = PngChunks::NoEnd;
            return walk;
        }
        const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
        const quint32 length = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
        // Length, type, data and CRC.
        if (qint64(length) + 12 > size - at) {
            // Lengths are big-endian. In a 100-byte file, a chunk at offset 33 that declares 80
            // bytes needs 92 but has 67, so the walk stops here with 59 bytes left after its
            // header.
            walk.outcome = PngChunks::BeyondEnd;
            walk.declared = length;
            walk.left = size - at - 8;
            return walk;
        }
        if (header.mid(4, 4) == "IEND") {
            walk.outcome = PngChunks::Whole;
            return walk;
        }
        at += qint64(length) + 12;
    }
}

}  // namespace

std::optional<ChunkOverrun> pngChunkOverrun(const QString& path)
{
    const PngWalk walk = walkPngChunks(path);
    if (walk.outcome != PngChunks::BeyondEnd)
        return std::nullopt;
    return ChunkOverrun{walk.declared, std::max<qint64>(walk.left, 0)};
}

bool isTruncatedImage(const QString& path)
{
    const PngChunks chunks = walkPngChunks(path).outcome;
    // A PNG is judged by its chunk walk alone; everything else goes to the JPEG check, which
    // answers false for other formats.
    if (chunks != PngChunks::NotPng)
        return chunks != PngChunks::Whole;
    return isTruncatedJpeg(path);
}

QByteArray jpegData(const QImage& image, double quality)
{
    // The quality is clamped before scaling: 0.95 becomes 95, and 1.4 becomes 100.
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0));
    return encodedImage(image, "jpeg", q);
}

QByteArray pngData(const QImage& image, PngPacking packing)
{
    // Qt's PNG writer packs at zlib level (100 - quality) * 9 / 91.
    return encodedImage(image, "png", packing == PngPacking::Quick ? 80 : 50);
}

bool writeAtomically(const QString& path, const QByteArray& data)
{
    const FileWrite result = writeWholeFile(path, data, Existing::Replace);
    if (!result.written)
        qCWarning(lcPlatform) << "cannot write" << path << ":" << result.error;
    return result.written;
}

bool isPlainFile(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Inside the documents folder, a linked folder on the way leads out of it just the same.
    const QString documents = documentsDirectory();
    // Outside the documents folder, or when no such folder is known, the regular-file test alone
    // decides; inside it, noLinkBelow must also pass.
    return documents.isEmpty() || !isBelow(documents, path) || noLinkBelow(documents, path);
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
    // Both checks read only headers, before read() allocates anything; a refused file gives a null
    // image, just as an unreadable one does.
    if (pngChunkOverrun(path) || declaresOversizedImage(reader))
        return {};
    return reader.read();
}

QImage cropImage(const QImage& image, const QRectF& rect)
{
    const QRectF r = rect.normalized();
    // Infinite or NaN edges are refused before the conversions to int below.
    if (image.isNull() || r.isEmpty() || !std::isfinite(r.left()) || !std::isfinite(r.top())
        || !std::isfinite(r.right()) || !std::isfinite(r.bottom()))
        return {};
    // floor on the near edges and ceil on the far ones widen to whole pixels: (1.5, 2.2) to (3.1,
    // 4.0) becomes columns 1 to 3 and rows 2 to 3.
    const int left = static_cast<int>(std::floor(r.left()));
    const int top = static_cast<int>(std::floor(r.top()));
    const int right = static_cast<int>(std::ceil(r.right()));
    const int bottom = static_cast<int>(std::ceil(r.bottom()));
    const QRect whole = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(image.rect());
    if (whole.isEmpty())
        return {};
    return image.copy(whole);
}

}  // namespace platform
