#include "core/shell/PhotoIntake.h"

#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/platform/DecodeBudget.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace intake {
namespace {

QString documentsPath(const QString& name)
{
    return QDir(platform::documentsDirectory()).filePath(name);
}

// The history file an entry names when it exists.
QString recentFile(const QString& entry)
{
    const QString path = DeepFillUndoImagesQueue::recentPathForListEntry(entry);
    return !path.isEmpty() && platform::isPlainFile(path) ? path : QString();
}

}  // namespace

QSize intakeSize(QSize stored, int maxPixelSize)
{
    if (std::max(stored.width(), stored.height()) <= maxPixelSize)
        return stored;
    // A thin strip keeps at least one pixel across, where the ratio alone would round it to none.
    return stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

Result takeInPhoto(const QString& path, int maxPixelSize)
{
    const QString shown = QFileInfo(path).fileName();
    if (const auto overrun = platform::pngChunkOverrun(path)) {
        const QString reason = platform::localizedString("imageChunkBeyondEnd").arg(overrun->declared).arg(overrun->left);
        return {{}, platform::localizedString("cannotOpenFile").arg(shown, reason), {}, {}};
    }
    // Read through a file with a time budget: a photo made to be slow ends with an error.
    platform::BudgetedImageFile file(path);
    const bool opened = file.openForDecoding();
    // The name's suffix first, as a reader given the path does: some formats are known by it only.
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    reader.setAutoTransform(true);  // every path, the reduced one too
    const QSize stored = reader.size();
    if (platform::declaresOversizedImage(reader)) {
        const QString reason = platform::localizedString("imageTooLarge").arg(stored.width()).arg(stored.height());
        return {{}, platform::localizedString("cannotOpenFile").arg(shown, reason), {}, {}};
    }
    // Decoded at the reduced size by the reader itself, never whole first where the format allows.
    if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixelSize)
        reader.setScaledSize(intakeSize(stored, maxPixelSize));
    QImage image = reader.read();
    if (image.isNull()) {
        // Formats that cannot decode at a reduced size decode whole first, within the budget.
        QString reason = QFileInfo::exists(path) ? (opened ? reader.errorString() : file.errorString())
                                                 : platform::localizedString("fileDoesNotExist");
        if (file.budgetUsedUp())
            reason = platform::localizedString("imageDecodeTooSlow").arg(file.budget().count() / 1000);
        else if (platform::exceedsDecodingBudget(stored))
            reason = platform::localizedString("imageOverBudget")
                         .arg(stored.width())
                         .arg(stored.height())
                         .arg(platform::kMaxWholeDecodeMegapixels);
        return {{}, platform::localizedString("cannotOpenFile").arg(shown, reason), {}, {}};
    }
    image.setDevicePixelRatio(1.0);
    // The header's size is not always the decoded one (a GIF's screen and its frame, a size the
    // header leaves out): the limit holds for what was decoded.
    if (std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(intakeSize(image.size(), maxPixelSize), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage transparency = platform::alphaPlane(image);
    image = platform::composedOverWhite(std::move(image)).convertToFormat(QImage::Format_RGB32);
    const QString warning = platform::isTruncatedJpeg(path) ? platform::localizedString("photoIsIncomplete").arg(shown) : QString();
    return {image, {}, warning, transparency};
}

void saveCurrentOriginalImageToDisk(const QImage& image)
{
    const QString path = documentsPath(platform::kCurrentOriginalImageName);
    platform::dispatchGlobal([image, path] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        platform::writeAtomically(path, platform::jpegData(image, 0.95));
    });
}

void resetCurrentOriginalImage()
{
    const QString target = documentsPath(platform::kCurrentOriginalImageName);
    QFile::remove(target);
    const QStringList entries = DeepFillUndoImagesQueue::readListFile().value_or(QStringList());
    if (entries.isEmpty())
        return;
    const QString oldest = recentFile(entries.first());
    if (!oldest.isEmpty())
        QFile::copy(oldest, target);
}

QString getRecentEditedImagePath()
{
    const QStringList entries = DeepFillUndoImagesQueue::readListFile().value_or(QStringList());
    return entries.isEmpty() ? QString() : recentFile(entries.last());
}

void removeRecentEdit()
{
    QFile::remove(documentsPath(DeepFillUndoImagesQueue::kListFileName));
    const QString recent = documentsPath(DeepFillUndoImagesQueue::kRecentDirectoryName);
    platform::dispatchGlobal([recent] {
        // A link in the folder's place goes itself; what it points at is not ours to empty.
        if (QFileInfo(recent).isSymLink())
            QFile::remove(recent);
        else
            QDir(recent).removeRecursively();
    });
}

}  // namespace intake
