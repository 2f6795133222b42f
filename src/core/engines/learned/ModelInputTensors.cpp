#include "core/engines/learned/ModelInputTensors.h"

#include "core/imaging/RepairMask.h"
#include "core/platform/Logging.h"

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <cstring>
#include <new>

namespace tensors {

std::uint64_t getAlignmentOnfourBytes(std::uint64_t n)
{
    return (n + 3) / 4 * 4;
}

bool scaleARGB8888Buffer(const cv::Mat& source, cv::Mat& destination)
{
    try {
        cv::resize(source, destination, destination.size(), 0, 0, cv::INTER_LANCZOS4);
        return true;
    } catch (const cv::Exception& e) {
        qCWarning(lcEngines).noquote() << QString::asprintf("scale ARGB8888 failed!,error code:%zd", ssize_t(e.code));
        return false;
    } catch (const std::bad_alloc&) {
        // The resampler's own buffers did not fit in memory: an elongated crop brought up to the
        // networks' shorter side can ask for gigabytes.
        qCWarning(lcEngines).noquote() << QString::asprintf("scale ARGB8888 failed!,error code:%zd",
                                                            ssize_t(cv::Error::StsNoMem));
        return false;
    }
}

std::unique_ptr<MLMultiArray> convertUIImageToMLMultiArray(const QImage& image, bool isMaskImage,
                                                           const std::function<QSizeF(QSizeF)>& getNewImageSize,
                                                           QSizeF* scaledSize)
{
    // The working format: red, green, blue, alpha bytes, not premultiplied; orientation as stored.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        qCWarning(lcEngines).noquote() << QString::asprintf("init imagebuffer failed,error code :%zd", ssize_t(-1));
        return nullptr;
    }
    const cv::Mat source(rgba.height(), rgba.width(), CV_8UC4, const_cast<uchar*>(rgba.constBits()),
                         size_t(rgba.bytesPerLine()));

    const QSizeF wanted = getNewImageSize(QSizeF(source.cols, source.rows));
    const int W = int(getAlignmentOnfourBytes(std::uint64_t(std::max(0.0, wanted.width()))));
    const int H = int(getAlignmentOnfourBytes(std::uint64_t(std::max(0.0, wanted.height()))));
    if (W < 1 || H < 1)
        return nullptr;
    if (std::int64_t(W) * H > kMaximumInputPixels) {
        qCWarning(lcEngines).noquote() << "malloc memory failed for sourceBuffer!";
        return nullptr;
    }
    cv::Mat working = source;
    if (W != source.cols || H != source.rows) {
        try {
            working = cv::Mat::zeros(H, W, CV_8UC4);
        } catch (const std::exception&) {
            qCWarning(lcEngines).noquote() << "malloc memory failed for sourceBuffer!";
            return nullptr;
        }
        if (!scaleARGB8888Buffer(source, working))
            return nullptr;
        if (scaledSize)
            *scaledSize = QSizeF(source.cols, source.rows);
    }

    if (isMaskImage) {
        // Hole where red marks a repair: a resampled mask's soft edges read as a drawn mask's do.
        cv::Mat table(1, 256, CV_8UC4);
        for (int v = 0; v < 256; ++v) {
            const uchar hole = imaging::RepairMask::marks(v) ? 255 : 0;
            table.at<cv::Vec4b>(0, v) = cv::Vec4b(hole, hole, hole, uchar(v));
        }
        cv::Mat binary;
        try {
            cv::LUT(working, table, binary);
            working = binary;
        } catch (const std::exception&) {
            // A binarisation that fails leaves the mask as it is, silently.
        }
    }

    // Planes back to back in one block the tensor owns: red (then green, blue for an image).
    const int channels = isMaskImage ? 1 : 3;
    const std::int64_t rowElements = working.cols;  // the working buffers have no row padding
    const std::int64_t plane = std::int64_t(H) * rowElements;
    auto* block = static_cast<float*>(std::calloc(size_t(plane * channels), sizeof(float)));
    if (!block)
        return nullptr;
    for (int y = 0; y < H; ++y) {
        const cv::Vec4b* row = working.ptr<cv::Vec4b>(y);
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < channels; ++c)
                block[c * plane + y * rowElements + x] = float(row[x][c]) / 255.0f;
    }
    return std::make_unique<MLMultiArray>(block, std::vector<std::int64_t>{1, channels, H, W},
                                          std::vector<std::int64_t>{plane * channels, plane, rowElements, 1},
                                          [](float* data) { std::free(data); });
}

}  // namespace tensors
