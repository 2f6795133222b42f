#include "core/history/DeepFillUndoImagesQueue.h"

#include "core/history/PropertyList.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Logging.h"
#include "core/platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString listFilePath()
{
    return QDir(DeepFillUndoImagesQueue::documentsDirectory()).filePath(DeepFillUndoImagesQueue::kListFileName);
}

std::function<void()>& beforeListCommitHook()
{
    static std::function<void()> hook;
    return hook;
}

// A renamed file survives a power cut only once its directory is on disk as well.
void syncDirectory(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Whether two images show the same state. The editor hands back the very image the history gave
// it (shared data, so this is quick); a copy in another pixel format still counts as the same.
bool sameState(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return false;
    if (a == b)
        return true;
    if (a.format() == b.format())
        return false;
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

DeepFillUndoImagesQueue::DeepFillUndoImagesQueue() = default;

DeepFillUndoImagesQueue::~DeepFillUndoImagesQueue()
{
    // Writes already handed over finish first; no file is touched here.
    m_background.waitForIdle();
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
    const QString path = listFilePath();
    // Never a link, pipe or device: reading those could leave the folder or block for good.
    if (!platform::isPlainFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return listFromData(file.read(kMaximumListFileBytes + 1));
}

std::optional<QStringList> DeepFillUndoImagesQueue::listFromData(const QByteArray& data)
{
    // Ours hold at most 31 short names; a large or deeply nested file is damaged or hostile, and
    // the parser would recurse through every level of it.
    if (data.size() > kMaximumListFileBytes || history::nestingDepth(data) > kMaximumListDepth) {
        qCWarning(lcHistory) << "history list file is too large or too deep; not read";
        return std::nullopt;
    }
    return history::arrayOfStringsFromPropertyList(data);
}

QString DeepFillUndoImagesQueue::recentPathForListEntry(const QString& entry)
{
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
    // A link in its place would send every write and removal elsewhere: the link goes, a real
    // folder comes.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return {};
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return {};
    return path;
}

QImage DeepFillUndoImagesQueue::getRecentEditedImage(const QString& path)
{
    return platform::imageFromPlainFile(path);
}

void DeepFillUndoImagesQueue::setBeforeListCommitHook(std::function<void()> hook)
{
    beforeListCommitHook() = std::move(hook);
}

namespace {

const QString kOriginPath = QStringLiteral("originalPhoto");
const QString kOriginBytes = QStringLiteral("originalBytes");
const QString kOriginModified = QStringLiteral("originalModifiedMs");
const QString kOriginWidth = QStringLiteral("originalWidth");
const QString kOriginHeight = QStringLiteral("originalHeight");
const QString kWorkingWidth = QStringLiteral("workingWidth");
const QString kWorkingHeight = QStringLiteral("workingHeight");
const QString kChangedCells = QStringLiteral("changedCells");

QVariantMap originToDictionary(const PhotoOrigin& origin)
{
    if (!origin.isKnown())
        return {};
    return {{kOriginPath, origin.path},
            {kOriginBytes, origin.bytes},
            {kOriginModified, origin.modifiedMs},
            {kOriginWidth, origin.size.width()},
            {kOriginHeight, origin.size.height()},
            {kWorkingWidth, origin.workingSize.width()},
            {kWorkingHeight, origin.workingSize.height()},
            {kChangedCells, origin.changedCells}};
}

}  // namespace

PhotoOrigin DeepFillUndoImagesQueue::photoOriginFromData(const QByteArray& data)
{
    if (data.size() > kMaximumListFileBytes || history::nestingDepth(data) > kMaximumListDepth)
        return {};
    const QVariantMap values = history::dictionaryInPropertyListArray(data).value_or(QVariantMap());
    PhotoOrigin origin;
    origin.path = values.value(kOriginPath).toString();
    origin.bytes = values.value(kOriginBytes, -1).toLongLong();
    origin.modifiedMs = values.value(kOriginModified).toLongLong();
    origin.size = QSize(values.value(kOriginWidth).toInt(), values.value(kOriginHeight).toInt());
    origin.workingSize = QSize(values.value(kWorkingWidth).toInt(), values.value(kWorkingHeight).toInt());
    origin.changedCells = values.value(kChangedCells).toByteArray();
    // Only an absolute path to a photo is taken: a relative one would be read against whatever the
    // current folder happens to be.
    if (!origin.isKnown() || !QFileInfo(origin.path).isAbsolute() || origin.size.isEmpty() || origin.workingSize.isEmpty())
        return {};
    return origin;
}

void DeepFillUndoImagesQueue::setPhotoOrigin(const PhotoOrigin& origin)
{
    QMutexLocker state(&m_stateMutex);
    m_origin = origin;
}

PhotoOrigin DeepFillUndoImagesQueue::photoOrigin() const
{
    return lockedCopy(m_origin);
}

void DeepFillUndoImagesQueue::initInfoFromDiskWithInitImage(const QImage& image)
{
    QStringList restored;
    PhotoOrigin origin;
    if (QFileInfo::exists(listFilePath())) {
        if (platform::isPlainFile(listFilePath())) {
            QFile file(listFilePath());
            if (file.open(QIODevice::ReadOnly))
                origin = photoOriginFromData(file.read(kMaximumListFileBytes + 1));
        }
        const auto entries = readListFile();
        if (!entries)
            qCWarning(lcHistory) << "history list file is unreadable; starting an empty history";
        for (const QString& entry : entries.value_or(QStringList())) {
            const QString path = recentPathForListEntry(entry);
            if (!path.isEmpty())
                restored << path;
            else
                qCWarning(lcHistory) << "skipping history list entry" << entry;
        }
    }
    // We never write more than kCapacity earlier states and the newest; a longer list keeps its
    // newest ones.
    if (restored.size() > kCapacity + 1)
        restored = restored.mid(restored.size() - (kCapacity + 1));

    m_background.waitForIdle();
    QMutexLocker writer(&m_writerMutex);
    QMutexLocker state(&m_stateMutex);
    m_currentImageViewImage = image;
    if (restored.isEmpty())
        return;
    // The photo the list's edit began from, when the list names it and the reopened image is its
    // newest state (the working size tells).
    if (origin.workingSize == image.size())
        m_origin = origin;
    // The last entry is the reopened image itself: it is the newest state, not an earlier one as
    // well (listing it twice showed the same picture on the first undo).
    const QString newest = restored.takeLast();
    m_images += restored;
    if (QFileInfo::exists(newest))
        m_newestPath = newest;
    m_currentObjIndex = m_images.size();
    m_subIndex = m_images.size() + 1;
}

void DeepFillUndoImagesQueue::putImageToQueueAndSaveCurrentImageViewImage(const QImage& before, const QImage& after)
{
    QMutexLocker writer(&m_writerMutex);
    recordStep(before, after);
    writeList();
}

void DeepFillUndoImagesQueue::recordStepInBackground(const QImage& before, const QImage& after)
{
    m_background.dispatch([this, before, after] { putImageToQueueAndSaveCurrentImageViewImage(before, after); });
}

void DeepFillUndoImagesQueue::recordStep(const QImage& before, const QImage& after)
{
    bool beforeIsStored = false;
    {
        QMutexLocker state(&m_stateMutex);
        const qint64 count = m_images.size();
        if (m_currentObjIndex >= 0 && m_currentObjIndex < count) {
            // Undone states end here: the new step starts from the state shown. Their files stay
            // until a list that no longer names them is on disk (removeUnlistedFiles).
            m_images = m_images.mid(0, m_currentObjIndex + 1);
            m_newestPath.clear();
            beforeIsStored = sameState(before, m_shownImage);
        } else if (!m_newestPath.isEmpty()) {
            // The newest state, already a file, becomes an earlier one; the step normally starts
            // from it, and when it does not, it is kept all the same.
            m_images.append(m_newestPath);
            m_newestPath.clear();
            beforeIsStored = sameState(before, m_currentImageViewImage);
        }
        m_shownImage = QImage();
        m_currentImageViewImage = after;
    }

    if (!beforeIsStored)
        appendEarlierState(before);
    else
        trimToCapacity(kCapacity);

    const QString newest = storeImageFile(after);
    QMutexLocker state(&m_stateMutex);
    m_newestPath = newest;
    m_currentObjIndex = m_images.size();
}

void DeepFillUndoImagesQueue::putImageToQueue(const QImage& image)
{
    QMutexLocker writer(&m_writerMutex);
    appendEarlierState(image);
}

void DeepFillUndoImagesQueue::appendEarlierState(const QImage& image)
{
    if (image.isNull())
        return;
    // Room for one more: a step that did not start from the newest state has just made that
    // state an earlier one too.
    trimToCapacity(kCapacity - 1);

    const QString path = storeImageFile(image);
    QMutexLocker state(&m_stateMutex);
    if (!path.isEmpty())
        m_images.append(path);
    m_currentObjIndex = m_images.size();
}

void DeepFillUndoImagesQueue::trimToCapacity(qsizetype most)
{
    // The oldest files themselves go once a list without them is on disk.
    QMutexLocker state(&m_stateMutex);
    while (m_images.size() > most)
        m_images.removeFirst();
}

QString DeepFillUndoImagesQueue::storeImageFile(const QImage& image)
{
    if (image.isNull())
        return {};
    const QString directory = getRecentEditDirectory();
    if (directory.isEmpty()) {
        qCWarning(lcHistory) << "no history folder can be made in" << documentsDirectory();
        m_imageWriteFailed = true;
        reportWriteFailure();
        return {};
    }

    QString path;
    {
        QMutexLocker state(&m_stateMutex);
        // After trimming (or a restore) the counter can reach a name that is still listed;
        // a listed file is never overwritten.
        QStringList listedNames;
        for (const QString& listed : std::as_const(m_images))
            listedNames << QFileInfo(listed).fileName();
        if (!m_newestPath.isEmpty())
            listedNames << QFileInfo(m_newestPath).fileName();
        // Nor is any file already there: a new editing run numbers from 1 again, while the list of
        // the run before may still name those files.
        QString name;
        do {
            ++m_subIndex;
            name = QStringLiteral("image_%1").arg(m_subIndex);
        } while (listedNames.contains(name) || platform::entryExists(QDir(directory).filePath(name)));
        path = QDir(directory).filePath(name);
    }

    const QByteArray data = platform::jpegData(image, kJpegQuality);
    if (data.isEmpty())
        return {};
    if (!platform::writeAtomically(path, data)) {
        qCWarning(lcHistory) << "could not write history image" << path;
        m_imageWriteFailed = true;
        reportWriteFailure();
        return {};
    }
    if (DeepFillUndoImagesQueueDelegate* d = m_delegate.load())
        d->currentImageHasEdited();
    return path;
}

void DeepFillUndoImagesQueue::saveRecentEditedImage(const QImage& image)
{
    QMutexLocker writer(&m_writerMutex);
    const QString path = storeImageFile(image);
    if (path.isEmpty())
        return;
    QMutexLocker state(&m_stateMutex);
    m_images.append(path);
}

QImage DeepFillUndoImagesQueue::showStoredImage(const QString& path)
{
    const QImage image = getRecentEditedImage(path);
    {
        QMutexLocker state(&m_stateMutex);
        m_shownImage = image;
    }
    writeListInBackground();
    return image;
}

QImage DeepFillUndoImagesQueue::getPreviousImageFromQueue()
{
    m_background.waitForIdle();
    QString path;
    {
        QMutexLocker state(&m_stateMutex);
        --m_currentObjIndex;
        if (m_currentObjIndex < 0 || m_currentObjIndex >= m_images.size())
            return {};
        path = m_images.at(m_currentObjIndex);
    }
    return showStoredImage(path);
}

QImage DeepFillUndoImagesQueue::getNextImageFromQueue()
{
    m_background.waitForIdle();
    QString path;
    {
        QMutexLocker state(&m_stateMutex);
        ++m_currentObjIndex;
        if (static_cast<quint64>(m_currentObjIndex) >= static_cast<quint64>(m_images.size())) {
            m_shownImage = QImage();
            state.unlock();
            writeListInBackground();
            return currentImageViewImage();
        }
        path = m_images.at(m_currentObjIndex);
    }
    return showStoredImage(path);
}

bool DeepFillUndoImagesQueue::isToTheHead() const
{
    m_background.waitForIdle();
    QMutexLocker state(&m_stateMutex);
    return m_currentObjIndex < 1;
}

bool DeepFillUndoImagesQueue::isToTheEnd() const
{
    m_background.waitForIdle();
    QMutexLocker state(&m_stateMutex);
    // -1 (a new queue) compares as the largest unsigned value: no later state.
    return static_cast<quint64>(m_currentObjIndex) >= static_cast<quint64>(m_images.size());
}

void DeepFillUndoImagesQueue::saveQueueInfoToDisk()
{
    m_background.waitForIdle();
    QMutexLocker writer(&m_writerMutex);
    writeList();
}

void DeepFillUndoImagesQueue::writeListInBackground()
{
    m_background.dispatch([this] {
        QMutexLocker writer(&m_writerMutex);
        writeList();
    });
}

QStringList DeepFillUndoImagesQueue::listEntriesLocked() const
{
    if (!m_images.isEmpty() && m_currentObjIndex < m_images.size())
        return m_images.mid(0, std::max<qint64>(m_currentObjIndex, 0) + 1);
    QStringList entries = m_images;
    if (!m_newestPath.isEmpty())
        entries << m_newestPath;
    return entries;
}

void DeepFillUndoImagesQueue::writeList()
{
    QImage unstored;
    {
        QMutexLocker state(&m_stateMutex);
        const bool atNewest = static_cast<quint64>(m_currentObjIndex) >= static_cast<quint64>(m_images.size());
        if (atNewest && m_newestPath.isEmpty())
            unstored = m_currentImageViewImage;
    }
    // A reopened image whose file is gone, or a step whose newest file could not be written yet.
    if (!unstored.isNull()) {
        const QString path = storeImageFile(unstored);
        QMutexLocker state(&m_stateMutex);
        m_newestPath = path;
    }

    QStringList entries;
    QVariantMap origin;
    {
        QMutexLocker state(&m_stateMutex);
        entries = listEntriesLocked();
        origin = originToDictionary(m_origin);
    }
    if (entries.isEmpty())
        return;
    const QString documents = documentsDirectory();
    QDir().mkpath(documents);
    syncDirectory(QDir(documents).filePath(kRecentDirectoryName));

    // An atomic replace: a crash while writing leaves the previous list file, never half of one.
    // A link in the list's place is replaced, not written through.
    const QByteArray data = history::arrayOfStringsToPropertyList(entries, origin);
    if (QFileInfo(listFilePath()).isSymLink())
        QFile::remove(listFilePath());
    QSaveFile file(listFilePath());
    bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
    if (written && beforeListCommitHook())
        beforeListCommitHook()();
    written = written && file.commit();
    if (!written) {
        file.cancelWriting();
        qCWarning(lcHistory) << "could not write the history list file" << listFilePath();
        reportWriteFailure();
        return;
    }
    // A step whose images all landed, with its list: the next failure is news again.
    if (!m_imageWriteFailed)
        m_writeFailureReported = false;
    m_imageWriteFailed = false;
    syncDirectory(documents);
    removeUnlistedFiles(entries);
}

void DeepFillUndoImagesQueue::reportWriteFailure()
{
    if (m_writeFailureReported.exchange(true))
        return;
    if (DeepFillUndoImagesQueueDelegate* d = m_delegate.load())
        d->historyCouldNotBeWritten();
}

void DeepFillUndoImagesQueue::removeUnlistedFiles(const QStringList& written)
{
    // Only now, with a list on disk that names none of them, may files of dropped states, of the
    // trimmed oldest state and of an earlier editing run go. States kept for redo stay.
    QSet<QString> kept;
    {
        QMutexLocker state(&m_stateMutex);
        for (const QString& path : std::as_const(m_images))
            kept.insert(QFileInfo(path).fileName());
        if (!m_newestPath.isEmpty())
            kept.insert(QFileInfo(m_newestPath).fileName());
    }
    for (const QString& path : written)
        kept.insert(QFileInfo(path).fileName());
    const QDir recent(QDir(documentsDirectory()).filePath(kRecentDirectoryName));
    if (QFileInfo(recent.path()).isSymLink())
        return;
    for (const QString& name : recent.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (isHistoryFileName(name) && !kept.contains(name))
            QFile::remove(recent.filePath(name));  // a link itself, never what it points at
    }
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
    return lockedCopy(m_images);
}

QString DeepFillUndoImagesQueue::newestImagePath() const
{
    return lockedCopy(m_newestPath);
}

QStringList DeepFillUndoImagesQueue::listEntries() const
{
    QMutexLocker state(&m_stateMutex);
    return listEntriesLocked();
}

qint64 DeepFillUndoImagesQueue::currentObjIndex() const
{
    return lockedCopy(m_currentObjIndex);
}

qint64 DeepFillUndoImagesQueue::subIndex() const
{
    return lockedCopy(m_subIndex);
}

void DeepFillUndoImagesQueue::waitForWrites() const
{
    m_background.waitForIdle();
    QMutexLocker writer(&m_writerMutex);
}
