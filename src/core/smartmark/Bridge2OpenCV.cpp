#include "core/smartmark/Bridge2OpenCV.h"

#include "core/imaging/ImageConversion.h"
#include "core/platform/Bitmap.h"
#include "core/platform/Logging.h"
#include "core/smartmark/CutoutSegmenter.h"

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
void Bridge2OpenCV::prepareRegion(const QRect& region, float maximumPixels)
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
    if (w * h > maximumPixels)
        m_zoomRatio = std::sqrt(maximumPixels / (w * h));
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

// Whether the region comes within ring pixels of a side of the crop beyond which the working
// image goes on.
bool reachesOpenSide(const cv::Mat& region, const QRect& crop, const QRect& image, int ring)
{
    const int w = region.cols, h = region.rows;
    ring = std::min({ring, w, h});
    if (ring <= 0)
        return false;
    return (crop.left() > image.left() && cv::countNonZero(region.colRange(0, ring)) > 0)
           || (crop.right() < image.right() && cv::countNonZero(region.colRange(w - ring, w)) > 0)
           || (crop.top() > image.top() && cv::countNonZero(region.rowRange(0, ring)) > 0)
           || (crop.bottom() < image.bottom() && cv::countNonZero(region.rowRange(h - ring, h)) > 0);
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

    // One pass seeded by the stroke alone (the quarter size, one iteration) takes what has the
    // stroke's colours: on a patterned or two-coloured object a sliver of it, and an object
    // larger than the crop comes back cut off at the crop's border. A stroke along a thin object
    // (a spoon, a pole) leaves the rest of it out. In those cases the object is searched again
    // in the whole photo around the stroke (seededSearch).
    const QRect image(QPoint(0, 0), m_workingImage.size());
    const bool canWiden = !m_workingImage.isNull() && m_workingImage.width() == int(m_srcImgWidth)
                          && m_workingImage.height() == int(m_srcImgHeight) && image.contains(crop);
    const bool whole = !result.empty() && cv::countNonZero(result) == int(result.total());
    if (canWiden && !lines.empty() && (whole || isSliver(result, lines, lineWidth) || isLongStroke(lines, lineWidth))) {
        std::vector<Line> inImage = lines;
        for (Line& l : inImage) {
            l.begin += QPointF(crop.topLeft());
            l.end += QPointF(crop.topLeft());
        }
        const cv::Mat seeded = seededSearch(inImage, lineWidth, crop);
        // The mapping now describes the seeded search's crop: its answer stands, even none.
        result = seeded.empty() || cv::countNonZero(seeded) == 0 ? cv::Mat() : seeded;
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

bool Bridge2OpenCV::isSliver(const cv::Mat& region, const std::vector<Line>& lines, int lineWidth) const
{
    if (region.empty() || m_attempts.empty())
        return true;
    if (m_attempts.back().touchesBorder)
        return true;
    const int found = cv::countNonZero(region);
    const cv::Mat stroke = cutout::makeSeedMask(region.size(), strokePoints(lines, m_zoomRatio),
                                                std::max(1, strokeWidth(lineWidth, m_zoomRatio)))
                           == cv::GC_FGD;
    // Hardly more than the stroke: the stroke's colours, not the object.
    constexpr int kSliverShare = 3;
    return found < kSliverShare * cv::countNonZero(stroke);
}

cv::Mat Bridge2OpenCV::seededAttempt(const std::vector<Line>& lines, int lineWidth, const QRect& region, bool thin,
                                     double extent, const cv::Mat& previous, const QRect& previousRegion)
{
    const QRect image(QPoint(0, 0), m_workingImage.size());
    QElapsedTimer timer;
    timer.start();
    prepareRegion(region, kSeededPixels);
    const double z = m_zoomRatio != 0 ? double(m_zoomRatio) : 1.0;
    const cv::Size size = m_cutoutImagePacking.imgMat().size();
    cv::Mat seed(size, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    std::vector<cv::Point> points;
    for (const Line& l : lines)
        for (const QPointF& p : {l.begin, l.end})
            points.emplace_back(int(std::lround((p.x() - region.x()) * z)), int(std::lround((p.y() - region.y()) * z)));
    const int width = std::max(1, int(std::lround(lineWidth * z)));
    // The stroke's surroundings are probably the object: it was drawn inside it (close around it
    // for a thin object, over most of its length around it for a large one).
    const int surroundings = thin ? 4 * width : std::max(2 * width, int(std::lround(1.2 * extent * z)));
    for (size_t i = 0; i + 1 < points.size(); ++i)
        cv::line(seed, points[i], points[i + 1], cv::Scalar(cv::GC_PR_FGD), surroundings, cv::LINE_8);
    if (!previous.empty()) {
        // What the narrower crop found is most likely the object too.
        cv::Mat scaled;
        const QRect at((QPointF(previousRegion.topLeft() - region.topLeft()) * z).toPoint(),
                       (QSizeF(previousRegion.size()) * z).toSize());
        cv::resize(previous, scaled, cv::Size(std::max(1, at.width()), std::max(1, at.height())), 0, 0, cv::INTER_NEAREST);
        const cv::Rect target = cv::Rect(at.x(), at.y(), scaled.cols, scaled.rows) & cv::Rect(0, 0, size.width, size.height);
        if (!target.empty()) {
            const cv::Mat part = scaled(cv::Rect(target.x - at.x(), target.y - at.y(), target.width, target.height));
            seed(target).setTo(cv::GC_PR_FGD, part != 0);
        }
    }
    // The stroke itself, thinner than drawn: a thin object traced along its length is narrower
    // than the stroke.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        cv::line(seed, points[i], points[i + 1], cv::Scalar(cv::GC_FGD), std::max(1, width / 3), cv::LINE_8);
    if (points.size() == 1)
        cv::line(seed, points[0], points[0], cv::Scalar(cv::GC_FGD), std::max(1, width / 3), cv::LINE_8);
    // The crop's border is background where the photo goes on beyond it.
    constexpr int kFrame = 2;
    if (region.left() > image.left())
        seed.colRange(0, kFrame).setTo(cv::GC_BGD);
    if (region.right() < image.right())
        seed.colRange(size.width - kFrame, size.width).setTo(cv::GC_BGD);
    if (region.top() > image.top())
        seed.rowRange(0, kFrame).setTo(cv::GC_BGD);
    if (region.bottom() < image.bottom())
        seed.rowRange(size.height - kFrame, size.height).setTo(cv::GC_BGD);

    const cv::Mat found = m_cutoutImagePacking.runSeeded(seed, kSeededIterations);
    Attempt record;
    record.crop = region;
    record.regionPixels = found.empty() ? 0 : cv::countNonZero(found);
    // Reaching the certain background at the border: the object goes on beyond it.
    record.touchesBorder = !found.empty() && reachesOpenSide(found, region, image, kFrame + 3);
    const cv::Mat stroke = cutout::makeSeedMask(size, points, width) == cv::GC_FGD;
    record.sliver = record.regionPixels < 3 * cv::countNonZero(stroke);
    record.milliseconds = m_prepareMilliseconds + double(timer.nsecsElapsed()) / 1e6;
    m_attempts.push_back(record);
    return found;
}

cv::Mat Bridge2OpenCV::seededSearch(const std::vector<Line>& lines, int lineWidth, const QRect& atLeast)
{
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Line& l : lines) {
        for (const QPointF& p : {l.begin, l.end}) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    const QRect image(QPoint(0, 0), m_workingImage.size());
    const QRectF strokeBox(QPointF(minX, minY), QPointF(maxX, maxY));
    const double extent = std::max(strokeBox.width(), strokeBox.height());
    const auto around = [&](double margin) {
        return strokeBox.adjusted(-margin, -margin, margin, margin).toAlignedRect().intersected(image).united(atLeast);
    };
    // A long stroke may run along a thin object (a spoon, a pole): first as that, in a crop
    // hugging the stroke (a tenth of its length, or a dozen stroke widths, around it). It stands
    // when it is more than the stroke and lies inside that crop.
    if (isLongStroke(lines, lineWidth)) {
        const double hug = std::max({64.0, 12.0 * lineWidth, 0.1 * extent});
        const cv::Mat found = seededAttempt(lines, lineWidth, around(hug), true, extent, cv::Mat(), QRect());
        // A thin object covers a small share of that crop; a stroke drawn inside a larger object
        // gives a band that fills much of it, or reaches its border.
        constexpr double kThinShare = 0.2;
        const Attempt& record = m_attempts.back();
        if (!found.empty() && !record.sliver && !record.touchesBorder && record.regionPixels <= kThinShare * double(found.total()))
            return found;
    }
    // As drawn inside a larger object, half its width: a crop a little more than the stroke's
    // length around it, widened while the object reaches its border.
    double margin = std::max(64.0, 1.25 * extent);
    cv::Mat previous;
    QRect previousRegion;
    for (int attempt = 0; attempt <= kSeededWidenings; ++attempt) {
        const QRect region = around(margin);
        const cv::Mat found = seededAttempt(lines, lineWidth, region, false, extent, previous, previousRegion);
        const Attempt& record = m_attempts.back();
        if (found.empty() || record.sliver)
            return previous;
        if (!record.touchesBorder || region == image)
            return found;
        previous = found;
        previousRegion = region;
        margin *= 2;
    }
    return previous;
}

bool Bridge2OpenCV::isLongStroke(const std::vector<Line>& lines, int lineWidth)
{
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Line& l : lines) {
        for (const QPointF& p : {l.begin, l.end}) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    constexpr double kLong = 12.0;  // stroke widths
    return std::max(maxX - minX, maxY - minY) > kLong * std::max(1, lineWidth);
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
