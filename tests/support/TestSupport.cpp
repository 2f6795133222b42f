/*
 * Helpers that the test cases share. Scoped objects point the program's environment variables at
 * temporary folders and restore them when they go. A capture collects Qt log messages. Other
 * functions build images and PNG files whose declared sizes exceed their bytes, read and compare
 * raw float reference tensors, and run the contextual attention layer on its own through OpenCV's
 * layer factory. Each scoped helper does its work in its constructor and undoes it in its
 * destructor, so its effect lasts as long as the object.
 */
#include "support/TestSupport.h"

#include "core/engines/learned/ContextualAttentionLayer.h"

#include <opencv2/dnn.hpp>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <QMutex>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace testsupport {

// The old value is saved only when the variable is set, so the destructor can restore it or unset
// it, whichever matches.
TempHome::TempHome()
{
    if (qEnvironmentVariableIsSet("VELLUMO_HOME"))
        m_previous = qgetenv("VELLUMO_HOME");
    qputenv("VELLUMO_HOME", m_dir.path().toUtf8());
}

// Runs before the members are destroyed, so the variable is restored before the temporary folder
// it pointed at is removed.
TempHome::~TempHome()
{
    if (m_previous)
        qputenv("VELLUMO_HOME", *m_previous);
    else
        qunsetenv("VELLUMO_HOME");
}

ModelDir::ModelDir(Contents contents)
{
    if (qEnvironmentVariableIsSet("VELLUMO_MODEL_DIR"))
        m_previous = qgetenv("VELLUMO_MODEL_DIR");
    qputenv("VELLUMO_MODEL_DIR", m_dir.path().toUtf8());
    if (contents == Contents::KnownFunction) {
        const QDir source(QStringLiteral(VELLUMO_TEST_FIXTURES "/models/known-function"));
        // Only .onnx files are copied. A copy that fails is not reported, so a missing fixture
        // shows up later as a missing model.
        for (const QString& name : source.entryList({QStringLiteral("*.onnx")}, QDir::Files))
            QFile::copy(source.filePath(name), m_dir.filePath(name));
    }
}

ModelDir::~ModelDir()
{
    if (m_previous)
        qputenv("VELLUMO_MODEL_DIR", *m_previous);
    else
        qunsetenv("VELLUMO_MODEL_DIR");
}

bool ModelDir::damage(const QString& name, Damage how) const
{
    QFile f(filePath(name));
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray valid = f.readAll();
    // readAll left the position at the end, hence the seek back to 0 after emptying the file.
    if (!f.resize(0) || !f.seek(0))
        return false;
    // Truncated keeps the first half, rounded down: a 1001-byte file keeps 500 bytes.
    const QByteArray spoilt = how == Damage::Truncated ? valid.left(valid.size() / 2) : QByteArray("\x08\x07 damaged");
    return f.write(spoilt) == spoilt.size();
}

QStringList programSourceTexts()
{
    QStringList texts;
    // Walks src/ and every subfolder below it. Unreadable files are skipped, and the order is the
    // iterator's, not sorted.
    QDirIterator files(QStringLiteral(VELLUMO_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            texts << QString::fromUtf8(file.readAll());
    }
    return texts;
}

namespace {
// State shared by every capture and the handler, guarded by the mutex. There is one saved previous
// handler, so captures cannot nest.
QMutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

// Keeps only the text and does not pass messages on, so nothing captured is also printed.
void captureHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_logMutex);
    g_log << message;
}
}  // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_logMutex);
    g_log.clear();
    // The log is cleared before the handler goes in, so a capture sees only what was logged during
    // its own life.
    g_previousHandler = qInstallMessageHandler(captureHandler);
}

LogCapture::~LogCapture()
{
    // The messages stay until the next capture clears them.
    qInstallMessageHandler(g_previousHandler);
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&g_logMutex);
    return g_log;
}

bool LogCapture::contains(const QString& text) const
{
    const QStringList all = messages();
    for (const QString& message : all) {
        if (message.contains(text))
            return true;
    }
    return false;
}

QImage uniformImage(int width, int height, QColor color, QImage::Format format)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

QImage noiseImage(int width, int height, unsigned seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Alpha is forced opaque and the low 24 bits of each draw give red, green and blue. The
        // same seed gives the same image.
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

QColor meanColor(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
        }
    }
    const double n = double(rgb.width()) * rgb.height();
    // An empty image returns an invalid QColor rather than dividing by zero.
    if (n == 0)
        return {};
    // Channel values 10 and 11 over two pixels average 10.5, which qRound makes 11.
    return QColor(qRound(r / n), qRound(g / n), qRound(b / n));
}

::testing::AssertionResult isNearColor(const QImage& image, QColor expected, int tolerance)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "image is null";
    const QColor mean = meanColor(image);
    // Each channel is tested alone: a mean red of 250 against 255 fails with tolerance 4 and
    // passes with 5.
    if (std::abs(mean.red() - expected.red()) > tolerance || std::abs(mean.green() - expected.green()) > tolerance
        || std::abs(mean.blue() - expected.blue()) > tolerance) {
        return ::testing::AssertionFailure() << "mean colour " << mean.name().toStdString() << " is not near "
                                             << expected.name().toStdString();
    }
    return ::testing::AssertionSuccess();
}

namespace {

quint32 crc32Of(const QByteArray& data)
{
    // The bitwise CRC-32 that PNG chunks carry: it starts from all ones, shifts each byte through
    // and inverts the result.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    // A chunk is its big-endian data length, the type and the data, then a CRC over the type and
    // data only.
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32Of(typed), crc.data());
    return chunk + typed + crc;
}

}  // namespace

QByteArray declaredSizePng(quint32 width, quint32 height)
{
    // IHDR data is 13 bytes: big-endian width and height, then bit depth and colour type.
    // Compression, filter and interlace stay 0.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    // qCompress puts a 4-byte length before its zlib stream, and mid(4) drops it.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", qCompress(QByteArray(16, '\0')).mid(4)) + pngChunk("IEND", {});
}

QByteArray chunkBeyondEndPng(const char* type)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(100, header.data());
    qToBigEndian<quint32>(100, header.data() + 4);
    header[8] = 8;
    header[9] = 6;
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(kChunkBeyondEndLength, length.data());
    // 8 bytes of signature, the 25-byte IHDR chunk, a 4-byte length, the 4-byte type and 3 bytes
    // make 44. No CRC or IEND follows.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + length + QByteArray(type, 4)
        + QByteArray(3, '\0');
}

std::vector<float> readFloats(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Trailing bytes short of a whole float are dropped, so 10 bytes give 2 values.
    std::vector<float> values(size_t(bytes.size()) / sizeof(float));
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

AnswerComparison compareWithReference(const float* answer, const std::vector<float>& img,
                                      const std::vector<float>& mask, const std::vector<float>& reference)
{
    AnswerComparison c;
    // The mask holds one value per pixel, so its size is the plane. Channel k's pixel i is at k *
    // plane + i.
    const size_t plane = mask.size();
    float holeMin = 1e9f, holeMax = -1e9f;
    for (size_t k = 0; k < 3; ++k)
        for (size_t i = 0; i < plane; ++i) {
            const float got = answer[k * plane + i];
            // Non-finite values are only counted and stay out of every other figure.
            if (!std::isfinite(got)) {
                ++c.nonFinite;
            } else if (mask[i] > 0.5f) {
                c.worstHole = std::max(c.worstHole, double(std::abs(got - reference[k * plane + i])));
                holeMin = std::min(holeMin, got);
                holeMax = std::max(holeMax, got);
                ++c.holeValues;
            } else {
                // img is on the 0-1 scale, so an input of 0.5 against an answer of 128 differs by
                // 0.5.
                c.worstKept = std::max(c.worstKept, double(std::abs(got - img[k * plane + i] * 255.0f)));
            }
        }
    c.holeSpread = c.holeValues > 0 ? double(holeMax - holeMin) : 0.0;
    return c;
}

std::unique_ptr<MLMultiArray> tensorOf(const std::vector<float>& values, int channels, int height, int width)
{
    // The copy sits in malloc'd memory, paired with a deleter that frees it.
    auto* data = static_cast<float*>(std::malloc(values.size() * sizeof(float)));
    std::copy(values.begin(), values.end(), data);
    // Strides count elements from the outermost dimension. Three channels of 4 x 5 give a plane of
    // 20 and strides 60, 20, 5, 1.
    const std::int64_t plane = std::int64_t(height) * width;
    return std::make_unique<MLMultiArray>(data, std::vector<std::int64_t>{1, channels, height, width},
                                          std::vector<std::int64_t>{plane * channels, plane, width, 1},
                                          [](float* p) { std::free(p); });
}

std::set<int> greyLevels(const QImage& grey)
{
    std::set<int> found;
    // Reads one byte per pixel, so the image must be 8 bits per pixel.
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            found.insert(grey.constScanLine(y)[x]);
    return found;
}

bool sameMat(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are compared first, as cv::norm needs of its inputs. An infinity norm of 0
    // means every element is equal.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

cv::Mat floatBlob(const QString& path, int channels, int height, int width)
{
    const std::vector<float> values = readFloats(path);
    cv::Mat mat(4, std::vector<int>{1, channels, height, width}.data(), CV_32F);
    // A mismatch fails the test, but the copy stops at the shorter of the two.
    EXPECT_EQ(values.size(), mat.total()) << path.toStdString();
    std::copy_n(values.begin(), std::min(values.size(), mat.total()), mat.ptr<float>());
    return mat;
}

cv::Mat runAttentionLayer(int fuseK, const std::vector<cv::Mat>& inputs)
{
    registerContextualAttentionLayer();
    cv::dnn::LayerParams params;
    params.type = "cvext.ContextualAttention";
    params.name = "attention";
    params.set("rate", 2);
    params.set("softmax_scale", 10.0f);
    // With 0 or less, the parameter is left out.
    if (fuseK > 0)
        params.set("fuse_k", fuseK);
    cv::Ptr<cv::dnn::Layer> layer = cv::dnn::LayerFactory::createLayerInstance(params.type, params);
    EXPECT_TRUE(layer);
    if (!layer)
        return {};
    const cv::Mat& f = inputs[0];
    std::vector<cv::Mat> in = inputs;
    // Prefilled with -99 in f's shape, so any element the layer leaves unwritten stands out.
    std::vector<cv::Mat> outputs{cv::Mat(f.dims, f.size.p, CV_32F, cv::Scalar(-99))};
    std::vector<cv::Mat> internals;
    layer->forward(in, outputs, internals);
    return outputs[0];
}

}  // namespace testsupport
