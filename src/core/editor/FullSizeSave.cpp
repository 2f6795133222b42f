/*
 * Builds the image a save writes when the photo was edited at a reduced working size or reopened
 * from the history. changedCells pools per-pixel differences into a grid of kCellSize cells;
 * unitedCells, encodeCells and decodeCells keep that grid across steps and in the history's list
 * file. imageToSave checks the photo's file against the origin recorded when it was opened,
 * decodes it again at its own size, flattens it over white and hands it to composeAtFullSize,
 * which blends in the carried-up working image only where the cells and the exact differences
 * agree. The file's transparency is put back last, and any failure leaves the image null so that
 * the caller writes the working image instead.
 */
#include "core/editor/FullSizeSave.h"

#include "core/editor/RepairComposition.h"
#include "core/platform/DecodeBudget.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fullsize {
namespace {

// Already RGB32: the image itself is returned with no conversion, so the four-byte layout matOf
// assumes holds for both images compared.
QImage rgb32(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

// Only Grayscale8 and RGB32 images reach this, so one channel or four bytes per pixel covers every
// caller; passing bytesPerLine keeps rows right when scanlines are padded.
cv::Mat matOf(const QImage& image)
{
    // The data stays the image's: image outlives the header on every path here.
    return cv::Mat(image.height(), image.width(), image.format() == QImage::Format_Grayscale8 ? CV_8UC1 : CV_8UC4,
                   const_cast<uchar*>(image.constBits()), std::size_t(image.bytesPerLine()));
}

// Copied row by row because the Mat may be a sub-rectangle or have rows of another stride than the
// QImage's padded scanlines; the new image owns its pixels, so it outlives grey.
QImage imageOf(const cv::Mat& grey)
{
    QImage image(grey.cols, grey.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.rows; ++y)
        std::copy_n(grey.ptr<uchar>(y), grey.cols, image.scanLine(y));
    return image;
}

// 255 where a and b (RGB32, one size) differ in any channel.
cv::Mat differingPixels(const QImage& a, const QImage& b)
{
    cv::Mat difference;
    // The absolute difference per byte, the fourth byte included.
    cv::absdiff(matOf(a), matOf(b), difference);
    cv::Mat any;
    // Each pixel becomes a row of four values and the row's largest difference is kept, e.g.
    // (10,20,30) against (10,21,30) gives 1; the result is then folded back to one row per image
    // row.
    cv::reduce(difference.reshape(1, int(difference.total())), any, 1, cv::REDUCE_MAX);
    any = any.reshape(1, a.height());
    // Any difference above zero becomes 255, so a change of one level counts as fully changed.
    cv::threshold(any, any, 0, 255, cv::THRESH_BINARY);
    return any;
}

// A cell stays set when any pixel of it is: averaged over whole cells, one set pixel of 64 still
// leaves 4.
cv::Mat poolCells(const cv::Mat& mask, int cell)
{
    cv::Mat padded;
    // Zero padding up to a multiple of cell: 100 columns with cell 8 gain (8 - 4) % 8 = 4 to make
    // 104, i.e. 13 cells; the final % cell keeps an exact multiple unpadded.
    cv::copyMakeBorder(mask, padded, 0, (cell - mask.rows % cell) % cell, 0, (cell - mask.cols % cell) % cell,
                       cv::BORDER_CONSTANT, 0);
    cv::Mat cells;
    cv::resize(padded, cells, cv::Size(padded.cols / cell, padded.rows / cell), 0, 0, cv::INTER_AREA);
    cv::threshold(cells, cells, 0, 255, cv::THRESH_BINARY);
    return cells;
}

// Working pixels per cell of a grid of cells on a working image of `working` pixels.
int cellSizeFor(QSize working, QSize cells)
{
    // Tries 8, 16, 32 and so on, because encodeCells halves the grid with rounding up, which
    // matches ceiling division by the doubled size: a 1000x750 working image with a 63x47 grid
    // fails 8 (125x94) and takes 16.
    for (int size = kCellSize; size <= 2 * std::max(working.width(), working.height()); size *= 2)
        if ((working.width() + size - 1) / size == cells.width() && (working.height() + size - 1) / size == cells.height())
            return size;
    // No power of two matches: a cell size from the widths alone, with the max guarding against a
    // grid of zero columns.
    return std::max(1, (working.width() + cells.width() - 1) / std::max(1, cells.width()));
}

// The regions blended in: bounding rectangles of the weights' parts, merged where they overlap so
// that no pixel is blended twice.
std::vector<cv::Rect> regionsOf(const cv::Mat& weights)
{
    cv::Mat labels, stats, centroids;
    // Eight-connected parts of every non-zero weight; label 0 is the background, so the loop below
    // starts at 1.
    const int count = cv::connectedComponentsWithStats(weights > 0, labels, stats, centroids, 8, CV_32S);
    std::vector<cv::Rect> rects;
    for (int i = 1; i < count; ++i)
        rects.emplace_back(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    // After each merge the pass starts again, since the grown rectangle may now overlap one
    // already checked; it ends when a whole pass merges nothing.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if ((rects[i] & rects[j]).area() > 0) {
                    rects[i] |= rects[j];
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
    }
    return rects;
}

QString unavailable(const PhotoOrigin& origin, QSize working)
{
    // The localized text takes the file name and then the working width and height as its
    // arguments.
    return platform::localizedString("originalPhotoUnavailable")
        .arg(QFileInfo(origin.path).fileName())
        .arg(working.width())
        .arg(working.height());
}

}  // namespace

QImage changedCells(const QImage& before, const QImage& after)
{
    // A null result here is what callers treat as no change.
    if (before.isNull() || before.size() != after.size())
        return {};
    const QImage a = rgb32(before);
    const QImage b = rgb32(after);
    const cv::Mat changed = differingPixels(a, b);
    if (cv::countNonZero(changed) == 0)
        return {};
    // A 1000x750 image gives a 125x94 grid.
    return imageOf(poolCells(changed, kCellSize));
}

QImage unitedCells(const QImage& a, const QImage& b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    // Grids of two cell sizes (one kept coarser in the history's list): the coarse cells are
    // split, so that a set cell keeps covering all it covered.
    const bool aFiner = a.width() >= b.width();
    cv::Mat fine = matOf(aFiner ? a : b);
    cv::Mat coarse = matOf(aFiner ? b : a);
    if (fine.size() != coarse.size()) {
        int factor = 1;
        // Doubles until the coarse grid covers the fine one: 63x47 against 125x94 stops at factor
        // 2 (126x94), and the extra column is cut off below.
        while (coarse.cols * factor < fine.cols || coarse.rows * factor < fine.rows)
            factor *= 2;
        cv::resize(coarse, coarse, cv::Size(coarse.cols * factor, coarse.rows * factor), 0, 0, cv::INTER_NEAREST);
        coarse = coarse(cv::Rect(0, 0, fine.cols, fine.rows));
    }
    cv::Mat united;
    cv::bitwise_or(fine, coarse, united);
    return imageOf(united);
}

QByteArray encodeCells(const QImage& cells)
{
    if (cells.isNull())
        return {};
    // Cloned so that the grid owns its pixels and the caller's image is never written through the
    // shared data.
    cv::Mat grid = matOf(cells).clone();
    for (;;) {
        const QByteArray data = platform::encodedImage(imageOf(grid), "png");
        // A 1x1 grid is returned even if still too large, so the loop always ends; otherwise each
        // pass takes 125x94 to 63x47.
        if (data.size() <= kMaxEncodedCells || (grid.cols <= 1 && grid.rows <= 1))
            return data;
        grid = poolCells(grid, 2);
    }
}

QImage decodeCells(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    const QImage image = QImage::fromData(data, "PNG");
    // Grayscale8 so that matOf reads it as one channel; undecodable data gives null, which
    // unitedCells treats as no cells.
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_Grayscale8);
}

PhotoOrigin originOf(const QString& path, QSize size, QSize working)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || size.isEmpty() || working.isEmpty())
        return {};
    PhotoOrigin origin;
    // The absolute path, so that later checks do not depend on the working directory; bytes and
    // modification time are what unchangedSince compares.
    origin.path = file.absoluteFilePath();
    origin.bytes = file.size();
    origin.modifiedMs = file.lastModified().toMSecsSinceEpoch();
    origin.size = size;
    origin.workingSize = working;
    return origin;
}

bool unchangedSince(const PhotoOrigin& origin)
{
    const QFileInfo file(origin.path);
    return origin.isKnown() && file.isFile() && file.size() == origin.bytes
        && file.lastModified().toMSecsSinceEpoch() == origin.modifiedMs;
}

bool savesFromOriginal(const PhotoOrigin& origin, bool reopened)
{
    // A 4000x3000 photo worked on at 2000x1500 goes through its file; a photo opened anew at
    // working size does not, as the working image already is the whole photo.
    return origin.isKnown() && (reopened || origin.size != origin.workingSize);
}

QImage composeAtFullSize(QImage original, const QImage& current, const QImage& opened, const QImage& cells)
{
    original = rgb32(original);
    const QImage working = rgb32(current);
    if (original.isNull() || working.isNull())
        return original;
    const int W = working.width();
    const int H = working.height();

    // What changed, in working pixels.
    cv::Mat changed;
    // The cells in working pixels: each cell is grown by one neighbour (the default 3x3 kernel),
    // scaled up by the cell size, cropped to the working size and padded with zeros if the grid
    // falls short.
    if (!cells.isNull()) {
        const int cell = cellSizeFor(working.size(), cells.size());
        cv::Mat grid;
        // One cell more all round: a change at a cell's edge is feathered into its neighbour.
        cv::dilate(matOf(cells), grid, cv::Mat());
        // A 63x47 grid at 16 pixels per cell becomes 1008x752, cut to 1000x750 on the next line.
        cv::resize(grid, grid, cv::Size(grid.cols * cell, grid.rows * cell), 0, 0, cv::INTER_NEAREST);
        const cv::Mat covered = grid(cv::Rect(0, 0, std::min(W, grid.cols), std::min(H, grid.rows)));
        cv::copyMakeBorder(covered, changed, 0, H - covered.rows, 0, W - covered.cols, cv::BORDER_CONSTANT, 0);
    }
    if (!opened.isNull() && opened.size() == working.size()) {
        // The photo as taken in is known exactly: only the pixels that differ, and a few around.
        cv::Mat exact = differingPixels(rgb32(opened), working);
        // A disc seven pixels across (kGrowth 3 each way) around every differing pixel.
        cv::dilate(exact, exact,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * kGrowth + 1, 2 * kGrowth + 1)));
        if (changed.empty())
            changed = exact;
        else
            cv::bitwise_and(changed, exact, changed);
    }
    // Nothing changed: the file's own pixels are written untouched.
    if (changed.empty() || cv::countNonZero(changed) == 0)
        return original;

    // Feathered outwards: the changed pixels themselves keep full weight.
    cv::Mat weights;
    cv::GaussianBlur(changed, weights, cv::Size(5, 5), 1.2);
    cv::max(weights, changed, weights);

    // Full-size pixels per working pixel, e.g. 4000 / 2000 = 2.
    const double sx = double(original.width()) / W;
    const double sy = double(original.height()) / H;
    const cv::Mat source = matOf(working);
    cv::Mat target(original.height(), original.width(), CV_8UC4, original.bits(), std::size_t(original.bytesPerLine()));
    // Bands of full-size rows: the carried-up pixels of a region as large as the photo would be
    // another copy of it.
    constexpr int kBand = 256;
    for (const cv::Rect& region : regionsOf(weights)) {
        // Widened outwards to whole pixels: working x 10 to 15 at sx 2 gives full-size columns 20
        // to 30, clamped to the photo.
        const int x0 = std::max(0, int(std::floor(region.x * sx)));
        const int x1 = std::min(original.width(), int(std::ceil((region.x + region.width) * sx)));
        const int y0 = std::max(0, int(std::floor(region.y * sy)));
        const int y1 = std::min(original.height(), int(std::ceil((region.y + region.height) * sy)));
        for (int top = y0; top < y1; top += kBand) {
            const int rows = std::min(kBand, y1 - top);
            // Full-size pixel (x, y) samples the working image at ((x + 0.5) / sx - 0.5, ...), as
            // cv::resize places it.
            const cv::Matx23d toWorking(1.0 / sx, 0, (x0 + 0.5) / sx - 0.5, 0, 1.0 / sy, (top + 0.5) / sy - 0.5);
            cv::Mat carried, weight;
            // Colours are sampled bicubically with replicated edges, weights bilinearly with zero
            // outside, so nothing past the working image gains weight.
            cv::warpAffine(source, carried, toWorking, cv::Size(x1 - x0, rows), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                           cv::BORDER_REPLICATE);
            cv::warpAffine(weights, weight, toWorking, cv::Size(x1 - x0, rows), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                           cv::BORDER_CONSTANT, 0);
            for (int y = 0; y < rows; ++y) {
                const uchar* w = weight.ptr<uchar>(y);
                const uchar* from = carried.ptr<uchar>(y);
                uchar* to = target.ptr<uchar>(top + y) + 4 * x0;
                for (int x = 0; x < x1 - x0; ++x) {
                    const int a = w[x];
                    if (a == 0)
                        continue;
                    // Only the three colour bytes are blended, rounded: weight 128 of 100 over 200
                    // gives (200 * 127 + 100 * 128 + 127) / 255 = 150.
                    for (int c = 0; c < 3; ++c)
                        to[4 * x + c] = uchar((to[4 * x + c] * (255 - a) + from[4 * x + c] * a + 127) / 255);
                }
            }
        }
    }
    return original;
}

Outcome imageToSave(const Source& source)
{
    Outcome outcome;
    const PhotoOrigin& origin = source.origin;
    // An empty outcome with no notice: the working image is saved as it is, e.g. when the working
    // image's size no longer matches the recorded one.
    if (!savesFromOriginal(origin, source.reopened) || source.current.size() != origin.workingSize)
        return outcome;
    if (!unchangedSince(origin)) {
        qCWarning(lcEditor) << "the photo's file is gone or changed since it was opened:" << origin.path;
        outcome.notice = unavailable(origin, source.current.size());
        return outcome;
    }
    platform::BudgetedImageFile file(origin.path);
    QImage read;
    // The reader's format comes from the file's suffix, and auto-transform turns the photo
    // upright, as origin.size was recorded.
    if (file.openForDecoding()) {
        QImageReader reader(&file, QFileInfo(origin.path).suffix().toLatin1());
        reader.setAutoTransform(true);
        if (!platform::declaresOversizedImage(reader))
            read = reader.read();
    }
    // A failed or refused read yields a null image, whose empty size also lands here.
    if (read.size() != origin.size) {
        qCWarning(lcEditor) << "the photo's file cannot be read again at its size:" << origin.path;
        outcome.notice = unavailable(origin, source.current.size());
        return outcome;
    }
    read.setDevicePixelRatio(1.0);
    // The alpha plane is taken before flattening over white; shown keeps the flattened file, and
    // composing into read detaches it, so shown still holds the file's pixels for withTransparency
    // to compare against.
    const QImage alpha = platform::alphaPlane(read);
    read = platform::composedOverWhite(std::move(read));
    const QImage shown = alpha.isNull() ? QImage() : rgb32(read);
    QImage composed = composeAtFullSize(std::move(read), source.current, source.opened, source.cells);
    if (!alpha.isNull())
        composed = repaircomposition::withTransparency(composed, shown, alpha);
    outcome.image = std::move(composed);
    outcome.photoPath = origin.path;
    return outcome;
}

}  // namespace fullsize
