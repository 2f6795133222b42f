/*
 * Converts between QImage and OpenCV matrices and applies small operations on top of the
 * conversion: resizing, unsharp masking, a darkness test and a threshold mask. Images enter
 * through cvMatFromUIImage (an RGBX bitmap turned into BGR) or greyMat, and leave through
 * UIImageFromCVMat, which copies rows into a newly allocated QImage so the result owns its pixels.
 * OpenCV exceptions are caught in UIImageFromCVMat and resizeImage, logged, and turned into a null
 * image.
 */
#include "core/imaging/ImageConversion.h"

#include "core/platform/Bitmap.h"
#include "core/platform/Logging.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imaging {

namespace {

const char* const kWrongChannelsText = "[error:] 错误的颜色通道";

// Row by row, because QImage pads scanlines to four bytes: an RGB888 row 3 pixels wide holds 9
// bytes but has a 12-byte scanline. The format must match the matrix's element size.
QImage imageFromRows(const cv::Mat& mat, QImage::Format format)
{
    QImage image(mat.cols, mat.rows, format);
    if (image.isNull())
        return {};
    const size_t rowBytes = mat.cols * mat.elemSize();
    for (int y = 0; y < mat.rows; ++y)
        std::memcpy(image.scanLine(y), mat.ptr(y), rowBytes);
    return image;
}

}  // namespace

int truncated(double v)
{
    if (std::isnan(v))
        return 0;
    // Clamping before the cast keeps it defined; 3e10 becomes 1073741824.
    return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0));
}

void sharpenMat(cv::Mat& m)
{
    cv::Mat blurred;
    cv::GaussianBlur(m, blurred, cv::Size(5, 5), 5.0, 5.0, cv::BORDER_DEFAULT);
    // The weights 1.5 and -0.5 sum to 1, so a flat area keeps its level plus the offset; the
    // result is written back into m.
    cv::addWeighted(m, 1.5, blurred, -0.5, 1.0, m);
}

cv::Mat cvMatFromUIImage(const QImage& image)
{
    const QImage rgbx = platform::rgbxBitmap(image);
    if (rgbx.isNull())
        return {};
    // The matrix only views rgbx's buffer; cvtColor copies into bgr while rgbx is still alive.
    const cv::Mat rgba(rgbx.height(), rgbx.width(), CV_8UC4, const_cast<uchar*>(rgbx.constBits()),
                       static_cast<size_t>(rgbx.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    return bgr;
}

cv::Mat greyMat(const QImage& image)
{
    // For the formats photos come in the grey is read straight from the pixels: the RGBX and the
    // colour copies on the way are two full-size passes over a crop of several megapixels. The
    // conversion weighs the same channels alike, so the result is the same to the bit.
    const auto pixels = [&image](int type) {
        // A view of image's own buffer with its padded row stride; only the grey result is new
        // memory.
        return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                       static_cast<size_t>(image.bytesPerLine()));
    };
    cv::Mat grey;
    switch (image.format()) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Only on little-endian machines do these 32-bit words lie in memory as blue, green, red,
    // alpha bytes.
    case QImage::Format_RGB32:  // 0xffRRGGBB words: blue, green, red, 255 in memory
        cv::cvtColor(pixels(CV_8UC4), grey, cv::COLOR_BGRA2GRAY);
        return grey;
#endif
    case QImage::Format_RGBX8888:
        cv::cvtColor(pixels(CV_8UC4), grey, cv::COLOR_RGBA2GRAY);
        return grey;
    case QImage::Format_RGB888:
        cv::cvtColor(pixels(CV_8UC3), grey, cv::COLOR_RGB2GRAY);
        return grey;
    default:
        break;
    }
    // Every other format takes the two-copy route through a colour matrix.
    const cv::Mat bgr = cvMatFromUIImage(image);
    if (bgr.empty())
        return {};
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

QImage UIImageFromCVMat(cv::Mat& mat)
{
    try {
        if (mat.depth() != CV_8U) {
            cv::Mat converted;
            // Scaled by 255 and saturated: a float 0.2 becomes 51, and 1.0 becomes 255.
            mat.convertTo(converted, CV_8U, 255.0, 0.0);
            mat = converted;
        }
        // Tested after the conversion, so an empty matrix of another depth also ends here.
        if (mat.empty() || mat.dims != 2) {
            qCWarning(lcImaging).noquote() << kWrongChannelsText;
            return {};
        }
        cv::Mat rgb;
        // After conversion to 8 bits the element size in bytes equals the channel count.
        switch (mat.elemSize()) {
        case 4: {
            cv::cvtColor(mat, rgb, cv::COLOR_BGRA2RGBA);
            // The fourth byte carries no alpha; QImage wants it opaque in an RGBX image.
            const int toAlpha[] = {0, 3};
            const cv::Mat opaque(rgb.size(), CV_8UC1, cv::Scalar(255));
            // Copies channel 0 of opaque into channel 3 of rgb.
            cv::mixChannels(&opaque, 1, &rgb, 1, toAlpha, 1);
            return imageFromRows(rgb, QImage::Format_RGBX8888);
        }
        case 3:
            cv::cvtColor(mat, rgb, cv::COLOR_BGR2RGB);
            return imageFromRows(rgb, QImage::Format_RGB888);
        case 1:
            return imageFromRows(mat, QImage::Format_Grayscale8);
        default:
            qCWarning(lcImaging).noquote() << kWrongChannelsText;
            return {};
        }
    } catch (const cv::Exception& e) {
        qCWarning(lcImaging) << "UIImageFromCVMat failed:" << e.what();
        return {};
    }
}

QImage resizeImage(const QImage& image, QSizeF size)
{
    const int width = truncated(size.width());
    const int height = truncated(size.height());
    if (image.isNull() || width < 1 || height < 1) {
        qCWarning(lcImaging) << "resizeImage: nothing to resize to" << size;
        return {};
    }
    try {
        const cv::Mat m = cvMatFromUIImage(image);
        // Only the requested width picks the kernel: area averaging to shrink, Lanczos to grow.
        const int interpolation = size.width() < m.cols ? cv::INTER_AREA : cv::INTER_LANCZOS4;
        cv::Mat resized;
        cv::resize(m, resized, cv::Size(width, height), 0, 0, interpolation);
        return UIImageFromCVMat(resized);
    } catch (const cv::Exception& e) {
        qCWarning(lcImaging) << "resizeImage failed:" << e.what();
        return {};
    }
}

QImage transferImageToRGB(const QImage& image)
{
    cv::Mat m = cvMatFromUIImage(image);
    return UIImageFromCVMat(m);
}

QImage unsharpMask(const QImage& image)
{
    if (image.isNull())
        return {};
    cv::Mat m = cvMatFromUIImage(image);
    sharpenMat(m);
    return UIImageFromCVMat(m);
}

bool isImageDarkColor(const QImage& image)
{
    const cv::Scalar s = cv::mean(cvMatFromUIImage(image));
    // The channel order does not matter, as the three means are averaged.
    const float v = (static_cast<float>(s[0]) + static_cast<float>(s[1]) + static_cast<float>(s[2])) / 3.0f;
    return v <= 120.0f;
}

QImage getThreshedMaskImage(const QImage& image)
{
    if (image.isNull())
        return {};
    cv::Mat grey;
    // Pixels of luminance above 100 become 255, all others 0.
    cv::cvtColor(cvMatFromUIImage(image), grey, cv::COLOR_BGR2GRAY);
    cv::Mat binary;
    cv::threshold(grey, binary, 100, 255, cv::THRESH_BINARY);
    return UIImageFromCVMat(binary);
}

}  // namespace imaging
