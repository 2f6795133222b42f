#include "cli/CliSupport.h"

#include "core/editor/RepairComposition.h"
#include "core/platform/ImageFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace cli {

std::optional<Arguments> Arguments::parse(const QStringList& arguments, const QStringList& valueOptions,
                                          const QStringList& flagOptions, QString* error)
{
    Arguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!a.startsWith('-') || a == "-") {
            parsed.positionals << a;
        } else if (flagOptions.contains(a)) {
            parsed.m_values.insert(a, QString());
        } else if (valueOptions.contains(a)) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("option %1 needs a value").arg(a);
                return std::nullopt;
            }
            parsed.m_values.insert(a, arguments[++i]);
        } else {
            *error = QStringLiteral("unknown option %1").arg(a);
            return std::nullopt;
        }
    }
    return parsed;
}

QString Arguments::value(const QString& name) const { return m_values.value(name); }
bool Arguments::has(const QString& name) const { return m_values.contains(name); }

namespace {

// stat() of path, following links; false when it does not exist or cannot be examined.
bool statOf(const QString& path, struct stat* info)
{
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

QImage readImage(const QString& path, const char* what, QString* error)
{
    // Examined before anything opens it: opening a pipe waits for a writer.
    struct stat info {};
    if (statOf(path, &info) && !S_ISREG(info.st_mode)) {
        *error = QStringLiteral("cannot read the %1 '%2': not a regular file").arg(QLatin1String(what), path);
        return {};
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (platform::declaresOversizedImage(reader)) {
        *error = QStringLiteral("cannot read the %1 '%2': it declares %3 x %4 pixels, more than any photo has")
                     .arg(QLatin1String(what), path)
                     .arg(reader.size().width())
                     .arg(reader.size().height());
        return {};
    }
    const QSize declared = reader.size();
    QImage image = reader.read();
    if (image.isNull() && platform::exceedsDecodingBudget(declared))
        *error = QStringLiteral("cannot read the %1 '%2': at %3 x %4 pixels it does not fit the %5 MiB an image may take "
                                "(at most about %6 megapixels)")
                     .arg(QLatin1String(what), path)
                     .arg(declared.width())
                     .arg(declared.height())
                     .arg(platform::kImageAllocationLimitMiB)
                     .arg(platform::kMaxWholeDecodeMegapixels);
    else if (image.isNull())
        *error = QStringLiteral("cannot read the %1 '%2': %3").arg(QLatin1String(what), path, reader.errorString());
    return image;
}

}  // namespace

QImage loadPhoto(const QString& path, QString* error, QImage* transparency)
{
    QImage read = readImage(path, "photo", error);
    if (transparency)
        *transparency = platform::alphaPlane(read);
    const QImage image = platform::composedOverWhite(std::move(read));
    if (!image.isNull() && platform::isTruncatedJpeg(path))
        QTextStream(stderr) << "vellumo-cli: warning: the photo '" << path
                            << "' ends early (a cut file?); its missing part is grey\n";
    return image;
}

bool writePhoto(const QImage& image, const QString& path, QString* error, const QImage& shown,
                const QImage& transparency)
{
    const bool png = QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0;
    const QByteArray data = png ? platform::pngData(repaircomposition::withTransparency(image, shown, transparency))
                                : platform::jpegData(image, 0.95);
    if (data.isEmpty() || !platform::writeAtomically(path, data)) {
        *error = QStringLiteral("cannot write '%1'").arg(path);
        return false;
    }
    return true;
}

QImage loadMask(const QString& path, QString* error)
{
    return readImage(path, "mask", error);
}

bool checkOutputPath(const QString& output, const QStringList& inputs, QString* error)
{
    struct stat target {};
    if (!statOf(output, &target))
        return true;  // a new file
    if (!S_ISREG(target.st_mode)) {
        *error = QStringLiteral("the output '%1' exists and is not a regular file").arg(output);
        return false;
    }
    for (const QString& input : inputs) {
        struct stat source {};
        if (statOf(input, &source) && source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
            *error = QStringLiteral("the output '%1' is the input '%2'").arg(output, input);
            return false;
        }
    }
    return true;
}

std::optional<std::vector<QPointF>> parseStroke(const QString& text)
{
    std::vector<QPointF> points;
    const QStringList pairs = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const QStringList xy = pair.split(',');
        bool okX = false;
        bool okY = false;
        if (xy.size() != 2)
            return std::nullopt;
        const double x = xy[0].toDouble(&okX);
        const double y = xy[1].toDouble(&okY);
        if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
            return std::nullopt;
        points.emplace_back(x, y);
    }
    if (points.empty())
        return std::nullopt;
    return points;
}

std::optional<QRectF> parseRect(const QString& text)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return std::nullopt;
    }
    const QRectF rect(v[0], v[1], v[2], v[3]);
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

std::vector<QPointF> clampStroke(const std::vector<QPointF>& points, QRectF bounds, double margin)
{
    const QRectF grown = bounds.adjusted(-margin, -margin, margin, margin);
    std::vector<QPointF> clamped;
    clamped.reserve(points.size());
    for (const QPointF& p : points)
        clamped.emplace_back(std::clamp(p.x(), grown.left(), grown.right()),
                             std::clamp(p.y(), grown.top(), grown.bottom()));
    return clamped;
}

double smartMarkMargin(QSize photoSize)
{
    return 25.0 * photoSize.width() / 390.0;
}

QRectF strokeCrop(const std::vector<QPointF>& points, QSize photoSize)
{
    const double m = smartMarkMargin(photoSize);
    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const QRectF grown(QPointF(minX - m, minY - m), QPointF(maxX + m, maxY + m));
    return grown.intersected(QRectF(QPointF(0, 0), QSizeF(photoSize)));
}

std::vector<Line> strokeSegments(const std::vector<QPointF>& points, QSizeF frameSize)
{
    std::vector<Line> lines;
    const auto add = [&](QPointF a, QPointF b) {
        Line line;
        line.begin = a;
        line.end = b;
        line.frameSize = frameSize;
        lines.push_back(line);
    };
    if (points.size() == 1)
        add(points[0], points[0]);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        add(points[i], points[i + 1]);
    return lines;
}

int fail(const QString& command, const QString& message)
{
    QTextStream(stderr) << "vellumo-cli " << command << ": " << message << "\n";
    return 2;
}

}  // namespace cli
