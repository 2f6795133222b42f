#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

class QImageReader;

namespace platform {

// No photo has more pixels than this; a file declaring more is refused before any decoding,
// whatever its few bytes would otherwise make the decoder allocate.
inline constexpr qint64 kMaxDeclaredPixels = 1'000'000'000;
// Qt's per-image allocation budget: a 100 MP photo decoded whole (4 bytes a pixel) by a format
// that cannot decode at reduced size fits; anything larger is refused by the reader itself.
inline constexpr int kImageAllocationLimitMiB = 512;

// Sets the decoding limits above once, at the start of the program and of vellumo-cli.
void setImageDecodingLimits();

// The largest photo, in megapixels, that can be decoded whole within that budget (4 bytes a pixel).
inline constexpr qint64 kMaxWholeDecodeMegapixels = qint64(kImageAllocationLimitMiB) * 1024 * 1024 / 4 / 1'000'000;

// True when decoding an image of this size whole would not fit the allocation budget: the reader
// refuses it with a generic error, which this explains.
bool exceedsDecodingBudget(QSize size);

// True when the reader's file declares more than kMaxDeclaredPixels (read from the header only).
// A size the header does not give is not refused here; Qt's allocation budget still applies.
bool declaresOversizedImage(QImageReader& reader);

// The image with any transparency composed over white, opaque RGB32 (in place when handed over
// by move); unchanged when it has no alpha. Photos are taken in this way: an editor, a mask and a JPEG have no transparency, and
// over black a half-transparent photo would lose half its brightness.
QImage composedOverWhite(QImage image);

// The image's alpha as Format_Grayscale8; null when it has no alpha channel or is opaque
// everywhere. Taken before composedOverWhite() where the transparency is to be given back.
QImage alphaPlane(const QImage& image);

// A PNG chunk that declares more bytes than the file has left: a decoder believing it allocates
// or waits for them (a file of a few dozen bytes made one take 2 GB). Read from the file's chunk
// headers before any decoding; such a file is refused everywhere. Nothing for other files.
struct ChunkOverrun
{
    quint32 declared = 0;  // the chunk's declared length
    qint64 left = 0;  // the bytes the file has after the chunk's header
};
std::optional<ChunkOverrun> pngChunkOverrun(const QString& path);

// True when a file ends before its image does: a JPEG whose last scan is not closed
// (isTruncatedJpeg), a PNG whose chunks stop before its end chunk. Decoders fill the rest with
// grey, or give up, without an error.
bool isTruncatedImage(const QString& path);

// True when a JPEG file's data ends before its last scan is closed by the end-of-image marker
// (a cut download or copy): the decoder fills the missing part with grey without an error.
// False for other formats and for whole JPEGs, trailing data after the marker included.
bool isTruncatedJpeg(const QString& path);

// The image in a format Qt's writers know ("png", "bmp", ...) at a quality of 0 to 100 (-1: the
// format's default); empty for a null image or when encoding fails.
QByteArray encodedImage(const QImage& image, const char* format, int quality = -1);

// JPEG data at a compression quality of 0 to 1 (0.95 keeps photos visually lossless);
// empty for a null image or when encoding fails.
QByteArray jpegData(const QImage& image, double quality);

// How hard PNG data is packed. Saved: zlib level 4, files within 2 % of the default level's in 60 %
// of its time (a 512 x 512 photo: 30 ms against 50). Quick: level 1, three times as fast again
// for about 10 % more, for data kept only while the photo is edited.
enum class PngPacking { Saved, Quick };

// PNG data; empty for a null image or when encoding fails.
QByteArray pngData(const QImage& image, PngPacking packing = PngPacking::Saved);

// Writes data to path so that a reader sees either the old file or the whole new one, never a
// part, even when the process is killed (platform::writeWholeFile). False when the file cannot be
// written (the old file, if any, is left as it was). A link at path is replaced by the file,
// never written through: what it points at stays untouched.
bool writeAtomically(const QString& path, const QByteArray& data);

// True for a regular file at path itself: false for a link (whatever it points at), a folder, a
// pipe or a device, which the program's own files never are, and for a file inside the documents
// folder reached through a linked folder there ("recent" linked elsewhere). Reading one of those
// could leave the folder, or block for good on a pipe.
bool isPlainFile(const QString& path);
// True when something, even a dangling link, sits at path.
bool entryExists(const QString& path);

// imageFromFile() for the program's own files: null unless path is a plain file.
QImage imageFromPlainFile(const QString& path);

// Decodes an image file as stored, without applying orientation metadata. Null when the file
// is missing or cannot be decoded.
QImage imageFromFile(const QString& path);

// The part of image inside rect, with rect widened outwards to whole pixels and clipped to the
// image. Null when nothing of rect lies on the image.
QImage cropImage(const QImage& image, const QRectF& rect);

}  // namespace platform
