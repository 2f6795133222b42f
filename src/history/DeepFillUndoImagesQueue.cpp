/*
 * Keeps the undo history of repair edits as JPEG files named image_<n> in a recent-edits
 * directory. It also keeps a cursor for stepping back and forward and the live image shown in the
 * view. The path list m_images, the cursor m_currentObjIndex, the name counter m_subIndex and the
 * live image are all guarded by m_stateMutex. m_writerMutex serialises whole writes and is always
 * taken before m_stateMutex. initInfoFromDiskWithInitImage restores the list from the list file,
 * putImageToQueue adds a state and drops the oldest one beyond kCapacity, and saveQueueInfoToDisk
 * stores the live image and rewrites the list file.
 */
#include "history/DeepFillUndoImagesQueue.h"

#include "history/PropertyList.h"
#include "platform/ImageFiles.h"
#include "platform/Logging.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString listFilePath()
{
    // The list file sits directly in the documents directory, beside the recent-edits directory.
    return QDir(DeepFillUndoImagesQueue::documentsDirectory()).filePath(DeepFillUndoImagesQueue::kListFileName);
}

}  // namespace

DeepFillUndoImagesQueue::DeepFillUndoImagesQueue() = default;

DeepFillUndoImagesQueue::~DeepFillUndoImagesQueue()
{
    // A write still under way finishes first; no file is touched here.
    QMutexLocker writer(&m_writerMutex);
    QMutexLocker state(&m_stateMutex);
    m_currentImageViewImage = QImage();
    m_images.clear();
}

bool DeepFillUndoImagesQueue::isHistoryFileName(const QString& name)
{
    // Anchored at the very end: a plain "$" would also accept a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("image_[0-9]+")));
    return pattern.match(name).hasMatch();
}

std::optional<QStringList> DeepFillUndoImagesQueue::readListFile()
{
    QFile file(listFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Gives nullopt when the file cannot be opened; otherwise the property-list parser decides the
    // result.
    return history::arrayOfStringsFromPropertyList(file.readAll());
}

QString DeepFillUndoImagesQueue::recentPathForListEntry(const QString& entry)
{
    // Only the entry's file name is kept and re-rooted under the recent-edits directory, so any
    // directory in the entry is ignored; names other than image_<digits> give an empty path.
    const QString name = QFileInfo(entry).fileName();
    if (!isHistoryFileName(name))
        return {};
    return QDir(QDir(documentsDirectory()).filePath(kRecentDirectoryName)).filePath(name);
}

QString DeepFillUndoImagesQueue::documentsDirectory()
{
    return platform::documentsDirectory();
}

QString DeepFillUndoImagesQueue::getRecentEditDirectory()
{
    const QString path = QDir(documentsDirectory()).filePath(kRecentDirectoryName);
    // An empty path tells the caller that the directory could not be made.
    if (!QDir().mkpath(path))
        return {};
    return path;
}

QImage DeepFillUndoImagesQueue::getRecentEditedImage(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    return platform::imageFromFile(path);
}

void DeepFillUndoImagesQueue::initInfoFromDiskWithInitImage(const QImage& image)
{
    QStringList restored;
    if (QFileInfo::exists(listFilePath())) {
        const auto entries = readListFile();
        if (!entries)
            qCWarning(lcHistory) << "history list file is unreadable; starting an empty history";
        // An unreadable list is treated as empty, and each entry is kept only if it maps to a
        // history file name.
        for (const QString& entry : entries.value_or(QStringList())) {
            const QString path = recentPathForListEntry(entry);
            if (!path.isEmpty())
                restored << path;
            else
                qCWarning(lcHistory) << "skipping history list entry" << entry;
        }
    }
    // We never write more than kCapacity entries; a longer list keeps its newest ones.
    if (restored.size() > kCapacity)
        restored = restored.mid(restored.size() - kCapacity);

    QMutexLocker state(&m_stateMutex);
    // Restored paths are appended, and both the cursor and the name counter are set to the new
    // count. With 3 restored, the cursor is 3, one past the last file, which means the live image,
    // and the next save tries image_4. With nothing restored, both stay as they were.
    if (!restored.isEmpty()) {
        m_images += restored;
        m_currentObjIndex = m_images.size();
        m_subIndex = m_images.size();
    }
    m_currentImageViewImage = image;
}

void DeepFillUndoImagesQueue::putImageToQueueAndSaveCurrentImageViewImage(const QImage& before, const QImage& after)
{
    // The live image is replaced before the previous state is saved, so a reader between the two
    // calls already sees the new image.
    setCurrentImageViewImage(after);
    putImageToQueue(before);
}

void DeepFillUndoImagesQueue::putImageToQueue(const QImage& image)
{
    // Null images are not saved and leave the cursor where it is.
    if (image.isNull())
        return;
    QMutexLocker writer(&m_writerMutex);
    QString oldest;
    {
        QMutexLocker state(&m_stateMutex);
        // At capacity, the oldest path leaves the list under the state lock, but its file is
        // deleted only after that lock is released; the writer lock keeps a second write from
        // interleaving.
        if (m_images.size() >= kCapacity)
            oldest = m_images.takeFirst();
    }
    if (!oldest.isEmpty() && QFileInfo::exists(oldest))
        QFile::remove(oldest);

    saveRecentEditedImage(image);

    QMutexLocker state(&m_stateMutex);
    // Whether or not the save succeeded, the cursor ends one past the last saved state, which
    // getNextImageFromQueue treats as the live image.
    m_currentObjIndex = m_images.size();
}

void DeepFillUndoImagesQueue::saveRecentEditedImage(const QImage& image)
{
    const QString directory = getRecentEditDirectory();
    if (directory.isEmpty())
        return;

    QString path;
    {
        QMutexLocker state(&m_stateMutex);
        // After trimming (or a restore) the counter can reach a name that is still listed;
        // a listed file is never overwritten.
        QStringList listedNames;
        // Example: with image_3 and image_4 listed and the counter at 2, the loop tries image_3
        // and image_4, then settles on image_5.
        for (const QString& listed : std::as_const(m_images))
            listedNames << QFileInfo(listed).fileName();
        QString name;
        do {
            ++m_subIndex;
            name = QStringLiteral("image_%1").arg(m_subIndex);
        } while (listedNames.contains(name));
        path = QDir(directory).filePath(name);
    }

    // Any unlisted file already at that path is removed before the write.
    QFile::remove(path);
    const QByteArray data = platform::jpegData(image, kJpegQuality);
    // An image that encodes to no data is dropped without a warning; the counter has still
    // advanced.
    if (data.isEmpty())
        return;
    if (!platform::writeAtomically(path, data)) {
        qCWarning(lcHistory) << "could not write history image" << path;
        return;
    }
    {
        QMutexLocker state(&m_stateMutex);
        // The path joins the list only after the file has been fully written.
        m_images.append(path);
    }
    // The delegate pointer is read atomically, and the delegate is told only after a successful
    // save.
    if (DeepFillUndoImagesQueueDelegate* d = m_delegate.load())
        d->currentImageHasEdited();
}

QImage DeepFillUndoImagesQueue::getPreviousImageFromQueue()
{
    QString path;
    {
        QMutexLocker state(&m_stateMutex);
        // The cursor moves before the bounds check, so stepping back from 0 leaves it at -1 and
        // returns a null image.
        --m_currentObjIndex;
        if (m_currentObjIndex < 0 || m_currentObjIndex >= m_images.size())
            return {};
        path = m_images.at(m_currentObjIndex);
    }
    return getRecentEditedImage(path);
}

QImage DeepFillUndoImagesQueue::getNextImageFromQueue()
{
    QString path;
    {
        QMutexLocker state(&m_stateMutex);
        ++m_currentObjIndex;
        // The unsigned comparison also treats a negative cursor as past the end; past the last
        // file, the live image is returned instead of a file.
        if (static_cast<quint64>(m_currentObjIndex) >= static_cast<quint64>(m_images.size()))
            return m_currentImageViewImage;
        path = m_images.at(m_currentObjIndex);
    }
    return getRecentEditedImage(path);
}

bool DeepFillUndoImagesQueue::isToTheHead() const
{
    QMutexLocker state(&m_stateMutex);
    // Index 0 is the oldest saved state, so with a cursor below 1 there is nothing earlier to step
    // back to.
    return m_currentObjIndex < 1;
}

bool DeepFillUndoImagesQueue::isToTheEnd() const
{
    QMutexLocker state(&m_stateMutex);
    // -1 (a new queue) compares as the largest unsigned value: no later state.
    return static_cast<quint64>(m_currentObjIndex) >= static_cast<quint64>(m_images.size());
}

void DeepFillUndoImagesQueue::saveQueueInfoToDisk()
{
    // The live image is saved first so that it is listed and restored next time; with an empty
    // list, no list file is written and any older one stays.
    putImageToQueue(currentImageViewImage());
    const QStringList entries = images();
    if (entries.isEmpty())
        return;
    QDir().mkpath(documentsDirectory());
    // An atomic replace: a crash while writing leaves the previous list file, never half of one.
    if (!platform::writeAtomically(listFilePath(), history::arrayOfStringsToPropertyList(entries)))
        qCWarning(lcHistory) << "could not write the history list file" << listFilePath();
}

QImage DeepFillUndoImagesQueue::currentImageViewImage() const
{
    QMutexLocker state(&m_stateMutex);
    return m_currentImageViewImage;
}

void DeepFillUndoImagesQueue::setCurrentImageViewImage(const QImage& image)
{
    QMutexLocker state(&m_stateMutex);
    m_currentImageViewImage = image;
}

QStringList DeepFillUndoImagesQueue::images() const
{
    QMutexLocker state(&m_stateMutex);
    return m_images;
}

qint64 DeepFillUndoImagesQueue::currentObjIndex() const
{
    QMutexLocker state(&m_stateMutex);
    return m_currentObjIndex;
}

qint64 DeepFillUndoImagesQueue::subIndex() const
{
    QMutexLocker state(&m_stateMutex);
    return m_subIndex;
}
