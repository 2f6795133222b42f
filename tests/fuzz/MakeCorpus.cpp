// Writes the fuzz targets' seed corpora: a few small inputs of each kind, each a few KB at most.
//
//   fuzz_make_corpus SOURCE_DIR/tests/fuzz/corpus
//
// The files are kept in the repository; run this again after changing what an input means.
// Files named "found-..." beside them are inputs that once made a target fail (each fixed since);
// they are kept as found, not written here.

#include "FuzzSupport.h"

#include "core/history/PropertyList.h"
#include "core/platform/ImageFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Set once in main before any seed is written; every target folder is resolved against it.
QDir g_root;

// Creates the target's folder under the root when needed and truncates an existing file, so a
// rerun replaces each seed; any failure to write ends the program with status 1.
void write(const QString& target, const QString& name, const QByteArray& bytes)
{
    g_root.mkpath(target);
    QFile file(g_root.filePath(target + QLatin1Char('/') + name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// An empty encoding means the format could not be written, and the program stops instead of
// writing an empty seed.
QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    const QByteArray bytes = platform::encodedImage(image, format, quality);
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "cannot encode %s\n", format);
        std::exit(1);
    }
    return bytes;
}

// Fills an ARGB gradient, then converts it: for width 24 at x 23, red is 23 * 255 / 24 = 244 and
// alpha is 128 + 23 * 127 / 24 = 249. Converting to RGB32 drops the alpha; Mono and Indexed8
// reduce the colours.
QImage picture(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, (x ^ y) * 16 % 256, 128 + x * 127 / width));
    return image.convertToFormat(format);
}

// The photo targets' first byte picks the suffix (and, in its two high bits, the intake limit).
char suffixByte(const QString& suffix, int limitIndex)
{
    // Uses the same list the targets index, so a byte written here picks the same suffix there;
    // only 6 bits are free for the index.
    const qsizetype index = fuzz::imageSuffixes().indexOf(suffix);
    if (index < 0 || index > 0x3f) {
        std::fprintf(stderr, "no image format for %s\n", qPrintable(suffix));
        std::exit(1);
    }
    // The limit index fills the two high bits: suffix index 5 with limit 3 gives 5 | 192 = 197,
    // which the photo target reads back as suffix 5 and its fourth size limit.
    return char(index | (limitIndex << 6));
}

// Takes ownership of the node: both the tree and the buffer written by plist_to_bin are freed
// here.
QByteArray binaryList(plist_t node)
{
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &out, &length);
    QByteArray bytes(out, qsizetype(length));
    std::free(out);
    plist_free(node);
    return bytes;
}

void historyLists()
{
    const QString t = QStringLiteral("history_list");
    write(t, "xml-three", history::arrayOfStringsToPropertyList({"image_1", "image_2", "image_3"}));
    write(t, "xml-empty", history::arrayOfStringsToPropertyList({}));
    // Entries with a parent step, an absolute path, a subfolder and a trailing newline, which the
    // target requires to resolve inside "recent" or to nothing.
    write(t, "xml-outside", history::arrayOfStringsToPropertyList({"../image_1", "/tmp/image_2", "recent/image_3", "image_4\n"}));
    // One level deeper than the history takes.
    QByteArray nested = history::arrayOfStringsToPropertyList({"image_1"});
    // Nine opening and nine closing tags around the one string make nine nested arrays, which the
    // target's treeDepth counts as depth 9.
    nested.replace("<array>", QByteArray("<array>").repeated(9)).replace("</array>", QByteArray("</array>").repeated(9));
    write(t, "xml-nested", nested);
    // A dictionary around an array that mixes every scalar type, so the reader must skip what is
    // not a string.
    write(t, "xml-dict", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><array><string>image_1</string>"
                         "<integer>7</integer><real>1.5</real><true/><data>AAEC</data><date>2020-01-01T00:00:00Z</date>"
                         "</array></dict></plist>");

    plist_t array = plist_new_array();
    for (const char* name : {"image_1", "image_2", "image_10"})
        plist_array_append_item(array, plist_new_string(name));
    // An integer among the strings tests that non-string items are passed over.
    plist_array_append_item(array, plist_new_uint(42));
    write(t, "binary-strings", binaryList(array));
    // A dictionary holding data, followed by a real and a boolean, in the binary form.
    plist_t outer = plist_new_array();
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "key", plist_new_string("image_5"));
    plist_dict_set_item(inner, "data", plist_new_data("\x01\x02\x03", 3));
    plist_array_append_item(outer, inner);
    plist_array_append_item(outer, plist_new_real(2.5));
    plist_array_append_item(outer, plist_new_bool(1));
    write(t, "binary-mixed", binaryList(outer));
}

void photos()
{
    const QString t = QStringLiteral("photo_intake");
    const QImage rgb = picture(24, 16, QImage::Format_RGB32);
    const QImage alpha = picture(20, 12, QImage::Format_ARGB32);
    // Each seed is its suffix-and-limit byte followed by the file bytes.
    const auto seed = [&](const QString& name, const QString& suffix, int limit, const QByteArray& bytes) {
        write(t, name, QByteArray(1, suffixByte(suffix, limit)) + bytes);
    };
    const QByteArray jpeg = encoded(rgb, "jpeg", 80);
    // The empty suffix leaves the format to be found from the content alone.
    seed("jpeg", "", 0, jpeg);
    // Two thirds of the JPEG, so the decoder meets a stream that ends early.
    seed("jpeg-cut", ".jpg", 1, jpeg.left(jpeg.size() * 2 / 3));
    // Written through QImageWriter to turn on progressive scans.
    seed("jpeg-progressive", "", 2, [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.write(rgb);
        return bytes;
    }());
    seed("png-alpha", "", 0, encoded(alpha, "png"));
    // Limit index 3 chooses the largest limit, whereas index 0 chooses 16, below the 24 x 16
    // photo, so those seeds must be shrunk or rejected.
    seed("png-grey", ".png", 3, encoded(picture(17, 9, QImage::Format_Grayscale8), "png"));
    seed("png-indexed", "", 1, encoded(picture(8, 8, QImage::Format_Indexed8), "png"));
    // 44 bytes: a 100 x 100 header, then a text chunk that declares 2 GB of which 3 bytes follow.
    seed("png-chunk-beyond-end", ".png", 3,
         QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000006400000064080600000070e29554"
                             "7ffffff07a545874000000"));
    seed("bmp", "", 0, encoded(rgb, "bmp"));
    seed("bmp-mono", ".bmp", 0, encoded(picture(13, 7, QImage::Format_Mono), "bmp"));
    seed("ppm", ".ppm", 0, encoded(picture(6, 5, QImage::Format_RGB32), "ppm"));
    seed("pgm", "", 0, encoded(picture(6, 5, QImage::Format_Grayscale8), "pgm"));
    seed("xpm", ".xpm", 0, encoded(picture(4, 3, QImage::Format_Indexed8), "xpm"));
    seed("xbm", ".xbm", 0, encoded(picture(8, 4, QImage::Format_Mono), "xbm"));
    seed("tiff", "", 0, encoded(alpha, "tiff"));
    seed("webp", "", 1, encoded(alpha, "webp", 50));
    seed("ico", ".ico", 0, encoded(picture(16, 16, QImage::Format_ARGB32), "ico"));
    seed("wbmp", ".wbmp", 0, encoded(picture(8, 8, QImage::Format_Mono), "wbmp"));
    seed("icns", "", 0, encoded(picture(16, 16, QImage::Format_ARGB32), "icns"));
    // Formats Qt reads but does not write, by hand: a 2 x 2 GIF, a 2 x 1 TGA, an SVG.
    seed("gif", "", 0, QByteArray::fromHex("47494638396102000200800000ff0000ffffff21f90400000000002c00000000020002000002"
                                             "028c0a003b"));
    seed("tga", ".tga", 0, QByteArray::fromHex("000002000000000000000000020001001800") + QByteArray::fromHex("0000ff00ff00"));
    seed("svg", ".svg", 2, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"><rect x=\"2\" y=\"2\" "
                           "width=\"10\" height=\"8\" fill=\"red\" opacity=\"0.5\"/><circle cx=\"20\" cy=\"10\" r=\"5\"/></svg>");
}

void masks()
{
    const QString t = QStringLiteral("mask");
    QImage mask(20, 14, QImage::Format_Grayscale8);
    mask.fill(0);
    // A white 8 x 6 block at (5, 4) on black is the hole to repair.
    QPainter(&mask).fillRect(5, 4, 8, 6, Qt::white);
    const auto seed = [&](const QString& name, const QString& suffix, const QByteArray& bytes) {
        write(t, name, QByteArray(1, suffixByte(suffix, 0)) + bytes);
    };
    seed("png-grey", "", encoded(mask, "png"));
    seed("png-alpha", ".png", encoded(picture(10, 10, QImage::Format_ARGB32), "png"));
    seed("bmp-mono", "", encoded(mask.convertToFormat(QImage::Format_Mono), "bmp"));
    seed("pgm", ".pgm", encoded(mask, "pgm"));
    // JPEG is lossy, so the block's edge reaches the threshold as intermediate greys.
    seed("jpeg", "", encoded(mask, "jpeg", 90));
}

void strokes()
{
    const QString t = QStringLiteral("cli_stroke");
    // A single point: the line tool returns early and only the cutout path runs.
    write(t, "tap", "22,17");
    write(t, "stroke", "12,10 30,12 34,24 14,26");
    write(t, "far", "-1.1e9,-1.1e9 1.1e9,1.1e9");
    // Coordinates near the limit of a double, which clamping must bring back onto the photo.
    write(t, "huge", "1e308,-1e308 -1e308,1e308 5,5");
    // After the newline comes the crop text, which replaces the crop the stroke implies.
    write(t, "with-crop", "10,10 30,20\n4,4,30,24");
    write(t, "crop-outside", "10,10 30,20\n-100,-100,50,50");
    write(t, "crop-huge", "0,0 47,35 0,35\n-1e300,-1e300,1e301,1e301");
    // Leading, trailing and doubled whitespace and a tab between the points.
    write(t, "curve", " 3,30\t20,5  40,30 ");
}

void models(const QString& fixtures)
{
    const QString t = QStringLiteral("model_loader");
    for (const char* name : {"DeepFillv2_NewOutput_quantized_fp16", "AOTGAN_ImageType_NewOutput_quantized_fp16"}) {
        // The models come from the test fixtures; a missing file ends the program with status 1.
        QFile file(QDir(fixtures).filePath(QStringLiteral("models/known-function/%1.onnx").arg(name)));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        const QByteArray bytes = file.readAll();
        write(t, name, bytes);
        // The first half of each model, so the parser meets a file that ends early.
        write(t, QStringLiteral("%1-cut").arg(name), bytes.left(bytes.size() / 2));
    }
}

void patchMatch()
{
    const QString t = QStringLiteral("patchmatch");
    // width, height, radius, steps, passes, finishing, seed, reduced?, (work width, height), shade, hole bits
    write(t, "square-hole", QByteArray::fromHex("1f1f02010101070000") + QByteArray(64, '\0') + QByteArray(8, '\xff')
                                + QByteArray(64, '\0'));
    write(t, "reduced", QByteArray::fromHex("3f3f0302020203010f0f20") + QByteArray(200, '\0') + QByteArray(40, '\x3c')
                            + QByteArray(260, '\0'));
    write(t, "border-hole", QByteArray::fromHex("0c200100000009000a") + QByteArray(4, '\xff') + QByteArray(40, '\0'));
    write(t, "most-hole", QByteArray::fromHex("10100801010105004e") + QByteArray(30, '\xff') + QByteArray(2, '\0'));
    write(t, "tiny", QByteArray::fromHex("0100010000000000"));
}

}  // namespace

// Exactly one argument, the corpus folder, is required; otherwise usage is printed and 2 returned.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    // The application is needed before imageSuffixes and the image encoders are used.
    fuzz::ensureApplication();
    g_root = QDir(QString::fromLocal8Bit(argv[1]));
    historyLists();
    photos();
    masks();
    strokes();
    models(QStringLiteral(VELLUMO_TEST_FIXTURES));
    patchMatch();
    return 0;
}
