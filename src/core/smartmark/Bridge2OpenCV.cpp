#include "core/smartmark/Bridge2OpenCV.h"

#include "core/imaging/ImageConversion.h"
#include "core/platform/Bitmap.h"
#include "core/platform/Logging.h"

#include <QElapsedTimer>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Round to nearest with ties to even, independent of the floating-point environment.
int roundHalfEven(float v)
{
    const float lower = std::floor(v);
    const float fraction = v - lower;
    float r = lower;
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod(lower, 2.0f) != 0.0f))
        r = lower + 1.0f;
    return static_cast<int>(std::clamp(r, -1073741824.0f, 1073741824.0f));
}

}  // namespace

cv::Mat Bridge2OpenCV::CVMat(const QImage& image)
{
    const QImage bitmap = platform::rgbxBitmap(image);
    if (bitmap.isNull())
        return {};
    return cv::Mat(bitmap.height(), bitmap.width(), CV_8UC4, const_cast<uchar*>(bitmap.constBits()),
                   static_cast<size_t>(bitmap.bytesPerLine()))
        .clone();
}

QImage Bridge2OpenCV::reSizeImage(const QImage& image, QSizeF size)
{
    const QSize pixels(qRound(size.width()), qRound(size.height()));
    if (image.isNull() || pixels.isEmpty())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void Bridge2OpenCV::setCalculateImage(const QImage& crop, QSizeF origImageSize, QPointF cropRectOrigPoint)
{
    m_srcImgWidth = float(origImageSize.width());
    m_srcImgHeight = float(origImageSize.height());
    prepare(crop, cropRectOrigPoint);
}

void Bridge2OpenCV::prepare(const QImage& crop, QPointF cropRectOrigPoint)
{
    QElapsedTimer timer;
    timer.start();
    m_cropRectOrigPoint = cropRectOrigPoint;
    m_zoomRatio = 0;
    const float w = float(crop.width());
    const float h = float(crop.height());
    m_cutImgWidth = w;
    m_cutImgHeight = h;
    if (w * h > kMaximumPixels) {
        const float longer = std::max(w, h);
        const float shorter = std::min(w, h);
        m_zoomRatio = longer < 2048.0f ? 1024.0f / shorter : 2048.0f / longer;
    }
    const QImage source = m_zoomRatio != 0 ? reSizeImage(crop, QSizeF(w * m_zoomRatio, h * m_zoomRatio)) : crop;
    prepareSendImage(CVMat(source));
    m_prepareMilliseconds = double(timer.nsecsElapsed()) / 1e6;
}

void Bridge2OpenCV::prepareSendImage(const cv::Mat& rgbx, bool blueFirst)
{
    cv::Mat sendImageBGR;
    try {
        cv::Mat m = rgbx;
        if (!m.empty()) {
            imaging::sharpenMat(m);
            cv::cvtColor(m, sendImageBGR, blueFirst ? cv::COLOR_BGRA2BGR : cv::COLOR_RGBA2BGR);
        }
    } catch (const cv::Exception& e) {
        qCWarning(lcSmartMark) << "could not prepare the smart-mark crop:" << e.what();
        sendImageBGR = cv::Mat();
    }
    qCInfo(lcSmartMark).noquote() << QString::asprintf("sendImageBGR.cols = %d", sendImageBGR.cols);
    qCInfo(lcSmartMark).noquote() << QString::asprintf("sendImageBGR.rows = %d", sendImageBGR.rows);
    m_cutoutImagePacking.setImage(sendImageBGR, 1);
}

// A widened crop, taken from the working image without copying it at full size first: a wide
// crop of a large photo is reduced anyway, and reducing straight from the photo saves copying
// and converting megapixels on every widening.
void Bridge2OpenCV::prepareRegion(const QRect& region)
{
    QElapsedTimer timer;
    timer.start();
    // 32-bit photos without alpha are read in place (blue first in memory); others are
    // converted once per stroke.
    const bool inPlace = m_workingImage.format() == QImage::Format_RGB32;
    if (!inPlace && m_workingBitmap.isNull())
        m_workingBitmap = platform::rgbxBitmap(m_workingImage);
    const QImage& bitmap = inPlace ? m_workingImage : m_workingBitmap;
    m_cropRectOrigPoint = QPointF(region.topLeft());
    m_zoomRatio = 0;
    const float w = float(region.width());
    const float h = float(region.height());
    m_cutImgWidth = w;
    m_cutImgHeight = h;
    // GrabCut's graph cut can take seconds on some wide crops at the engine's usual size; the
    // widened crops are segmented at no more than a megapixel.
    if (w * h > kMaximumWidenedPixels)
        m_zoomRatio = std::sqrt(kMaximumWidenedPixels / (w * h));
    const cv::Mat whole(bitmap.height(), bitmap.width(), CV_8UC4, const_cast<uchar*>(bitmap.constBits()),
                        size_t(bitmap.bytesPerLine()));
    const cv::Mat view = whole(cv::Rect(region.x(), region.y(), region.width(), region.height()));
    cv::Mat rgbx;
    if (m_zoomRatio != 0)
        cv::resize(view, rgbx, cv::Size(qRound(w * m_zoomRatio), qRound(h * m_zoomRatio)), 0, 0, cv::INTER_AREA);
    else
        rgbx = view.clone();
    prepareSendImage(rgbx, inPlace);
    m_prepareMilliseconds = double(timer.nsecsElapsed()) / 1e6;
}

std::vector<cv::Point> Bridge2OpenCV::strokePoints(const std::vector<Line>& lines, float zoomRatio)
{
    const float z = zoomRatio != 0 ? zoomRatio : 1.0f;
    std::vector<cv::Point> points;
    points.reserve(lines.size() * 2);
    for (const Line& line : lines) {
        for (const QPointF& p : {line.begin, line.end})
            points.emplace_back(roundHalfEven(float(p.x() * z)), roundHalfEven(float(p.y() * z)));
    }
    return points;
}

int Bridge2OpenCV::strokeWidth(int lineWidth, float zoomRatio)
{
    if (zoomRatio == 0)
        return lineWidth;
    return static_cast<int>(zoomRatio * float(lineWidth));
}

namespace {

// Whether the region reaches a side of the crop beyond which the working image goes on.
bool touchesOpenBorder(const cv::Mat& region, const QRect& crop, const QRect& image)
{
    if (region.empty() || cv::countNonZero(region) == 0)
        return false;
    const int last = region.cols - 1, bottom = region.rows - 1;
    return (crop.left() > image.left() && cv::countNonZero(region.col(0)) > 0)
           || (crop.right() < image.right() && cv::countNonZero(region.col(last)) > 0)
           || (crop.top() > image.top() && cv::countNonZero(region.row(0)) > 0)
           || (crop.bottom() < image.bottom() && cv::countNonZero(region.row(bottom)) > 0);
}

}  // namespace

cv::Mat Bridge2OpenCV::runOnce(const std::vector<Line>& lines, int lineWidth, bool isSaveMask, const QRect& crop,
                               const cv::Mat& likelyObject)
{
    QElapsedTimer timer;
    timer.start();
    cv::Mat result = m_cutoutImagePacking.runStroke(strokePoints(lines, m_zoomRatio), strokeWidth(lineWidth, m_zoomRatio),
                                                    isSaveMask, likelyObject);
    Attempt attempt;
    attempt.crop = crop;
    attempt.regionPixels = result.empty() ? 0 : cv::countNonZero(result);
    attempt.touchesBorder = touchesOpenBorder(result, crop, QRect(0, 0, int(m_srcImgWidth), int(m_srcImgHeight)));
    attempt.milliseconds = m_prepareMilliseconds + double(timer.nsecsElapsed()) / 1e6;
    m_attempts.push_back(attempt);
    return result;
}

void Bridge2OpenCV::setCreatPoint(const std::vector<Line>& lines, int lineWidth, bool isSaveMask)
{
    m_attempts.clear();
    m_regionArea = 0;
    m_outcome = SmartMarkOutcome::NoStroke;
    if (m_cutoutImagePacking.imgMat().empty() || strokePoints(lines, m_zoomRatio).empty()) {
        reportNothing(SmartMarkOutcome::NoStroke);
        return;
    }
    QRect crop(QPoint(int(std::floor(m_cropRectOrigPoint.x())), int(std::floor(m_cropRectOrigPoint.y()))),
               QSize(int(m_cutImgWidth), int(m_cutImgHeight)));
    cv::Mat result = runOnce(lines, lineWidth, isSaveMask, crop);

    // GrabCut only ever sees the crop: an object larger than the crop comes back cut off at the
    // crop's border. Such a region is searched again in a wider crop around the same stroke.
    const QRect image(QPoint(0, 0), m_workingImage.size());
    const bool canWiden = !m_workingImage.isNull() && m_workingImage.width() == int(m_srcImgWidth)
                          && m_workingImage.height() == int(m_srcImgHeight) && image.contains(crop);
    if (canWiden && !lines.empty()) {
        double minX = std::numeric_limits<double>::max(), minY = minX;
        double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
        for (const Line& l : lines) {
            for (const QPointF& p : {l.begin, l.end}) {
                minX = std::min(minX, p.x() + crop.x());
                maxX = std::max(maxX, p.x() + crop.x());
                minY = std::min(minY, p.y() + crop.y());
                maxY = std::max(maxY, p.y() + crop.y());
            }
        }
        const QRectF strokeBox(QPointF(minX, minY), QPointF(maxX, maxY));
        while (m_attempts.back().touchesBorder && crop != image) {
            const double margin = kWideningFactor * std::max({strokeBox.left() - crop.left(), crop.right() - strokeBox.right(),
                                                  strokeBox.top() - crop.top(), crop.bottom() - strokeBox.bottom(), 32.0});
            const QRect wider = strokeBox.adjusted(-margin, -margin, margin, margin).toAlignedRect().intersected(image).united(crop);
            const QPoint shift = crop.topLeft() - wider.topLeft();
            std::vector<Line> moved = lines;
            for (Line& l : moved) {
                l.begin += shift;
                l.end += shift;
            }
            prepareRegion(wider);
            const double zoom = m_zoomRatio != 0 ? double(m_zoomRatio) : 1.0;
            // What the narrower crop found is most likely part of the object: it seeds the wider
            // search as object candidates, which GrabCut may still give up.
            cv::Mat likely;
            likely = cv::Mat::zeros(m_cutoutImagePacking.imgMat().size(), CV_8UC1);
            cv::Mat previous;
            cv::resize(result, previous,
                       cv::Size(qRound(crop.width() * zoom), qRound(crop.height() * zoom)), 0, 0, cv::INTER_NEAREST);
            const cv::Rect at(qRound((crop.x() - wider.x()) * zoom), qRound((crop.y() - wider.y()) * zoom), previous.cols,
                              previous.rows);
            const cv::Rect inside = at & cv::Rect(0, 0, likely.cols, likely.rows);
            previous(cv::Rect(inside.x - at.x, inside.y - at.y, inside.width, inside.height)).copyTo(likely(inside));
            crop = wider;
            result = runOnce(moved, lineWidth, isSaveMask, crop, likely);
        }
    }
    if (result.empty()) {
        reportNothing(SmartMarkOutcome::NothingFound);
        return;
    }
    // GrabCut cannot tell anything apart in a crop without contrast (a uniform wall, sky) and then
    // answers with the whole crop; that is no object, and repairing it would wipe the crop.
    if (cv::countNonZero(result) == int(result.total())) {
        qCInfo(lcSmartMark) << "smart mark selected the whole crop; no object found";
        reportNothing(SmartMarkOutcome::NoContrast);
        return;
    }
    getPointsFromContoursOfMask(result);
    if (m_outcome != SmartMarkOutcome::Found)
        reportNothing(SmartMarkOutcome::NothingFound);
}

void Bridge2OpenCV::reportNothing(SmartMarkOutcome outcome)
{
    m_outcome = outcome;
    if (m_delegate)
        m_delegate->grabcutFoundNothing(outcome);
}

void Bridge2OpenCV::getPointsFromContoursOfMask(cv::Mat& mask)
{
    std::vector<std::vector<cv::Point>> contours;
    try {
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, cv::Point(0, 0));
    } catch (const cv::Exception& e) {
        qCWarning(lcSmartMark) << "outline search failed:" << e.what();
        return;
    }
    if (contours.empty())
        return;
    const double z = m_zoomRatio != 0 ? double(m_zoomRatio) : 1.0;
    m_regionArea = cv::contourArea(contours.front()) / (z * z);
    std::vector<QPointF> points;
    points.reserve(contours.front().size());
    for (const cv::Point& p : contours.front())
        points.emplace_back(p.x / z + m_cropRectOrigPoint.x(), p.y / z + m_cropRectOrigPoint.y());
    m_outcome = SmartMarkOutcome::Found;
    if (m_delegate)
        m_delegate->grabcutMaskReady(points);
}
