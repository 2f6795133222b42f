#pragma once

#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class DeepFillUndoImagesQueueDelegate
{
public:
    virtual ~DeepFillUndoImagesQueueDelegate() = default;
    // Sent after each history image file has been written, on the thread that stored it.
    virtual void currentImageHasEdited() {}
};

// The edit history of one editor: the states of the photo before each accepted step, stored as
// JPEG files "recent/image_<n>" in the documents directory, a cursor into them, the newest state
// held in memory, and the list file "images.plist" written when the editor is left so that the
// last edit can be reopened with its history.
//
// Steps may be recorded from a background thread while undo and redo run on the main thread:
// every call is safe from any thread. Writers are serialised; readers never wait for an image to
// be encoded.
class DeepFillUndoImagesQueue
{
public:
    static constexpr qsizetype kCapacity = 30;
    static constexpr double kJpegQuality = 0.95;
    static constexpr const char* kRecentDirectoryName = "recent";
    static constexpr const char* kListFileName = "images.plist";

    DeepFillUndoImagesQueue();
    ~DeepFillUndoImagesQueue();
    DeepFillUndoImagesQueue(const DeepFillUndoImagesQueue&) = delete;
    DeepFillUndoImagesQueue& operator=(const DeepFillUndoImagesQueue&) = delete;

    // Restores the history written by saveQueueInfoToDisk(); image is the reopened (newest) state.
    void initInfoFromDiskWithInitImage(const QImage& image);

    // Records one step: `after` becomes the newest state, `before` the newest stored entry.
    void putImageToQueueAndSaveCurrentImageViewImage(const QImage& before, const QImage& after);
    // Stores image as the newest entry (dropping the oldest at capacity) and puts the cursor on
    // the newest state. Does nothing for a null image.
    void putImageToQueue(const QImage& image);

    // Undo: steps the cursor back and gives that state; null before the first entry or when its
    // file cannot be read.
    QImage getPreviousImageFromQueue();
    // Redo: steps the cursor forward and gives that state; past the last entry, the newest state.
    QImage getNextImageFromQueue();
    bool isToTheHead() const;
    bool isToTheEnd() const;

    // Stores the newest state as a file too and writes the list file. Leaves an existing list
    // file untouched when the history is empty.
    void saveQueueInfoToDisk();

    static QString documentsDirectory();
    // Path of "recent", created if missing; empty when it cannot be created.
    static QString getRecentEditDirectory();
    static QImage getRecentEditedImage(const QString& path);
    // Writes one image file under the next free name and appends its path.
    void saveRecentEditedImage(const QImage& image);

    // Only a name "image_<digits>" may come from a list file; anything else could reach outside
    // the "recent" directory.
    static bool isHistoryFileName(const QString& name);
    // The entries of the list file as stored; nothing when it is missing or unreadable.
    static std::optional<QStringList> readListFile();
    // The file a list entry names: its last component inside "recent" of the current documents
    // directory, so a list written under another documents path still works; empty for a name
    // that is not one of ours.
    static QString recentPathForListEntry(const QString& entry);

    // Returns once a write under way (and its delegate call) has finished.
    void waitForWrites() { QMutexLocker writer(&m_writerMutex); }

    DeepFillUndoImagesQueueDelegate* delegate() const { return m_delegate.load(); }
    void setDelegate(DeepFillUndoImagesQueueDelegate* delegate) { m_delegate.store(delegate); }
    QImage currentImageViewImage() const;
    void setCurrentImageViewImage(const QImage& image);

    QStringList images() const;
    qint64 currentObjIndex() const;
    qint64 subIndex() const;

private:
    mutable QMutex m_stateMutex;  // guards the fields below
    QStringList m_images;
    qint64 m_currentObjIndex = -1;
    qint64 m_subIndex = 0;
    QImage m_currentImageViewImage;

    QMutex m_writerMutex;  // one writer at a time: trimming, numbering and appending stay in order
    std::atomic<DeepFillUndoImagesQueueDelegate*> m_delegate{nullptr};
};
