#include "core/platform/JpegEncoding.h"

#include "core/platform/Logging.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace platform {
namespace {

// The position in a block, row by row, of each coefficient as a DQT segment lists them (zigzag).
constexpr int kNaturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A header's first bytes are enough: the tables and the frame come before the first scan.
constexpr qint64 kHeaderBytes = 1 << 20;

bool isFrameMarker(int marker)
{
    // SOF0-SOF15 less DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// The encoder's warnings are of no use to a person.
void onMessage(j_common_ptr) {}

// Everything that can jump stays in here, with nothing but plain data on its stack.
// image: Format_RGB32 (or ARGB32 of opaque pixels); row: room for one row of RGB bytes, converted
// row by row so that the photo is not held a second time.
bool compress(const QImage& image, unsigned char* row, const JpegSettings& settings, unsigned char** out,
              unsigned long* size)
{
    jpeg_compress_struct info {};
    ErrorManager errors {};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.output_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Standard Huffman tables: optimised ones would hold every coefficient of the photo in memory
    // (70 MB more for 24 MP) for a file a few per cent smaller.
    info.optimize_coding = FALSE;
    if (settings.known) {
        for (int t = 0; t < 4; ++t) {
            if (!settings.hasTable[size_t(t)])
                continue;
            unsigned int table[64];
            for (int i = 0; i < 64; ++i)
                table[i] = settings.tables[size_t(t)][size_t(i)];
            // Taken as they are (scale 100), 16-bit entries included.
            jpeg_add_quant_table(&info, t, table, 100, FALSE);
        }
        for (int c = 0; c < 3; ++c) {
            info.comp_info[c].h_samp_factor = settings.components[size_t(c)].horizontal;
            info.comp_info[c].v_samp_factor = settings.components[size_t(c)].vertical;
            info.comp_info[c].quant_tbl_no = settings.components[size_t(c)].table;
        }
    } else {
        jpeg_set_quality(&info, std::clamp(settings.quality, 1, 100), TRUE);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(int(info.next_scanline)));
        for (int x = 0; x < image.width(); ++x) {
            row[3 * x] = uchar(qRed(pixels[x]));
            row[3 * x + 1] = uchar(qGreen(pixels[x]));
            row[3 * x + 2] = uchar(qBlue(pixels[x]));
        }
        JSAMPROW rows[] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

QString JpegSettings::subsamplingName() const
{
    if (!known)
        return QStringLiteral("4:2:0");
    const Component& luma = components[0];
    const Component& chroma = components[1];
    if (chroma.horizontal != components[2].horizontal || chroma.vertical != components[2].vertical)
        return QStringLiteral("other");
    const int across = luma.horizontal / std::max(1, chroma.horizontal);
    const int down = luma.vertical / std::max(1, chroma.vertical);
    if (across == 1 && down == 1)
        return QStringLiteral("4:4:4");
    if (across == 2 && down == 1)
        return QStringLiteral("4:2:2");
    if (across == 2 && down == 2)
        return QStringLiteral("4:2:0");
    if (across == 1 && down == 2)
        return QStringLiteral("4:4:0");
    if (across == 4 && down == 1)
        return QStringLiteral("4:1:1");
    return QStringLiteral("other");
}

JpegSettings jpegSettingsOf(const QByteArray& jpeg)
{
    JpegSettings settings;
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qint64 size = jpeg.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return settings;
    JpegSettings found;
    bool frame = false;
    for (qint64 at = 2; at + 4 <= size;) {
        if (data[at] != 0xFF)
            return settings;
        const int marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const qint64 length = (qint64(data[at + 2]) << 8) | data[at + 3];
        const qint64 body = at + 4, end = at + 2 + length;
        if (length < 2 || end > size)
            return settings;
        if (marker == 0xDB) {
            for (qint64 p = body; p < end;) {
                const int precision = data[p] >> 4, slot = data[p] & 0x0F;
                const qint64 bytes = precision ? 128 : 64;
                if (slot > 3 || precision > 1 || p + 1 + bytes > end)
                    return settings;
                for (int k = 0; k < 64; ++k) {
                    const unsigned value =
                        precision ? (unsigned(data[p + 1 + 2 * k]) << 8) | data[p + 2 + 2 * k] : data[p + 1 + k];
                    if (value == 0)
                        return settings;
                    found.tables[size_t(slot)][size_t(kNaturalOrder[k])] = std::uint16_t(value);
                }
                found.hasTable[size_t(slot)] = true;
                p += 1 + bytes;
            }
        } else if (isFrameMarker(marker)) {
            if (length < 8 || frame)
                return settings;
            const int count = data[body + 5];
            if (count != 3 || length < 8 + 3 * count)
                return settings;
            for (int c = 0; c < 3; ++c) {
                const unsigned char* component = data + body + 6 + 3 * c;
                JpegSettings::Component& into = found.components[size_t(c)];
                into.horizontal = component[1] >> 4;
                into.vertical = component[1] & 0x0F;
                into.table = component[2];
                if (into.horizontal < 1 || into.horizontal > 4 || into.vertical < 1 || into.vertical > 4 || into.table > 3)
                    return settings;
            }
            frame = true;
        }
        at = end;
    }
    if (!frame)
        return settings;
    for (const JpegSettings::Component& component : found.components) {
        if (!found.hasTable[size_t(component.table)])
            return settings;
    }
    found.known = true;
    return found;
}

JpegSettings jpegSettingsOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return jpegSettingsOf(file.read(kHeaderBytes));
}

QByteArray jpegDataWith(const QImage& image, const JpegSettings& settings)
{
    if (image.isNull())
        return {};
    // The editor's and the command line's photos are RGB32 already: no copy.
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_RGB32);
    std::vector<unsigned char> row(size_t(rgb.width()) * 3);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    bool encoded = compress(rgb, row.data(), settings, &out, &size);
    if (!encoded && settings.known) {
        // Settings the encoder will not take (a header that parsed but makes no sense to it).
        std::free(out);
        out = nullptr;
        size = 0;
        JpegSettings defaults;
        defaults.quality = settings.quality;
        encoded = compress(rgb, row.data(), defaults, &out, &size);
    }
    QByteArray data;
    if (encoded && out && size > 0)
        data = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    else
        qCWarning(lcPlatform) << "JPEG encoding failed";
    std::free(out);
    return data;
}

}  // namespace platform
