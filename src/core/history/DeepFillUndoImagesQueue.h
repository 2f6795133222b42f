#pragma once

#include "core/platform/Dispatch.h"

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// The photo file an edit began from, kept with the history so that a reopened edit is saved with
// the photo's name and metadata and at its own size. Written into the list file beside the
// history's names; a list file of an older version has none.
struct PhotoOrigin
{
    QString path;  // absolute; empty: none known (a sample, an older list file)
    qint64 bytes = -1;  // the file's size and modification time when it was opened: a file
    qint64 modifiedMs = 0;  // changed since is another photo
    QSize size;  // upright, in pixels, as stored
    QSize workingSize;  // what the editor works on (smaller than size when the photo was reduced)
    // Where the edit has changed the working image: Format_Grayscale8 PNG, one pixel per cell of
    // working pixels (non-zero = changed), the grid's width telling the cell's size; empty: nothing.
    QByteArray changedCells;

    bool isKnown() const { return !path.isEmpty() && bytes >= 0 && size.isValid() && workingSize.isValid(); }
    bool operator==(const PhotoOrigin&) const = default;
};

class DeepFillUndoImagesQueueDelegate
{
public:
    virtual ~DeepFillUndoImagesQueueDelegate() = default;
    // Sent after each history image file has been written, on the thread that stored it.
    virtual void currentImageHasEdited() {}
    // Sent once when a history file or the list file could not be written (full disk, a folder
    // that is not writable), on the writing thread; again only after a later write succeeded and
    // another failed. The states in memory are untouched; steps made meanwhile may not be undoable
    // or reopen after a restart.
    virtual void historyCouldNotBeWritten() {}
};

// The edit history of one editor: the states of the photo before each accepted step, stored as
// JPEG files "recent/image_<n>" in the documents directory, a cursor into them, the newest state
// (in memory and as a file), and the list file "images.plist" naming the states up to the one
// shown, oldest first, so that the last edit can be reopened with its history.
//
// Every recorded step and every move of the cursor rewrites the list file atomically, after the
// image files it names: a program killed at any moment reopens what was last shown, with every
// step before it. A new step made after undoing drops the states that were undone (no redo after
// it), and a state is stored once, so a reopened history shows each state once.
//
// Steps may be recorded from a background thread while undo and redo run on the main thread:
// every call is safe from any thread. Writers are serialised; undo, redo and the questions about
// the cursor first wait for the steps already handed to the background writer, so they act on
// the history the user has seen grow.
class DeepFillUndoImagesQueue
{
public:
    static constexpr qsizetype kCapacity = 30;
    static constexpr double kJpegQuality = 0.95;
    static constexpr const char* kRecentDirectoryName = "recent";
    static constexpr const char* kListFileName = "images.plist";
    // A list file above these is not ours: it is not read, and the history starts empty.
    static constexpr qsizetype kMaximumListFileBytes = 64 * 1024;
    static constexpr int kMaximumListDepth = 8;

    DeepFillUndoImagesQueue();
    ~DeepFillUndoImagesQueue();
    DeepFillUndoImagesQueue(const DeepFillUndoImagesQueue&) = delete;
    DeepFillUndoImagesQueue& operator=(const DeepFillUndoImagesQueue&) = delete;

    // Restores the history of the list file; image is the reopened (newest) state, which is the
    // list's last entry and is therefore not an earlier state too.
    void initInfoFromDiskWithInitImage(const QImage& image);

    // Records one step on the calling thread: states undone before it are dropped, `before` (the
    // state shown, stored once) becomes the newest earlier state and `after` the newest state;
    // then the list file is written.
    void putImageToQueueAndSaveCurrentImageViewImage(const QImage& before, const QImage& after);
    // The same on the history's background writer, after every step handed over earlier.
    void recordStepInBackground(const QImage& before, const QImage& after);
    // Stores image as the newest earlier state (dropping the oldest at capacity) and puts the
    // cursor on the newest state. Does nothing for a null image. Writes no list file.
    void putImageToQueue(const QImage& image);

    // Undo: steps the cursor back and gives that state; null before the first entry or when its
    // file cannot be read. The list file follows in the background.
    QImage getPreviousImageFromQueue();
    // Redo: steps the cursor forward and gives that state; past the last entry, the newest state.
    QImage getNextImageFromQueue();
    bool isToTheHead() const;
    bool isToTheEnd() const;

    // Waits for the background writer, stores the newest state if it is not yet a file and
    // writes the list file. Leaves an existing list file untouched when the history is empty.
    void saveQueueInfoToDisk();
    // Writes the list file on the background writer.
    void writeListInBackground();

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
    // The entries of a list file's contents; nothing when they are too large or nested too deeply
    // to be ours, or are no property list with an array at the root.
    static std::optional<QStringList> listFromData(const QByteArray& data);
    // The file a list entry names: its last component inside "recent" of the current documents
    // directory, so a list written under another documents path still works; empty for a name
    // that is not one of ours.
    static QString recentPathForListEntry(const QString& entry);

    // The photo this edit began from: written with every list from now on.
    void setPhotoOrigin(const PhotoOrigin& origin);
    // What the list file restored (initInfoFromDiskWithInitImage) or setPhotoOrigin() gave.
    PhotoOrigin photoOrigin() const;
    // The photo origin a list file's contents name; none for an older list file or a damaged entry.
    static PhotoOrigin photoOriginFromData(const QByteArray& data);

    // Returns once the background writer is idle and a write under way (and its delegate call)
    // has finished.
    void waitForWrites() const;

    // Called with the new list's data written to its temporary file, just before it replaces the
    // old list; tests stop the process there. Empty in the program.
    static void setBeforeListCommitHook(std::function<void()> hook);

    DeepFillUndoImagesQueueDelegate* delegate() const { return m_delegate.load(); }
    void setDelegate(DeepFillUndoImagesQueueDelegate* delegate) { m_delegate.store(delegate); }
    QImage currentImageViewImage() const;
    void setCurrentImageViewImage(const QImage& image);

    // The stored earlier states, oldest first.
    QStringList images() const;
    // The file of the newest state; empty until it is stored.
    QString newestImagePath() const;
    // What the list file names for the current cursor: the states up to the one shown.
    QStringList listEntries() const;
    qint64 currentObjIndex() const;
    qint64 subIndex() const;

private:
    // Writes one image under the next free name; empty when it cannot be stored. The caller
    // holds the writer lock.
    QString storeImageFile(const QImage& image);
    void recordStep(const QImage& before, const QImage& after);
    // putImageToQueue() for a caller that holds the writer lock.
    void appendEarlierState(const QImage& image);
    // Drops the oldest earlier states beyond most.
    void trimToCapacity(qsizetype most);
    // Stores the newest state if needed and writes the list. The caller holds the writer lock.
    void writeList();
    // After a list was written: removes history files that neither it nor the queue names.
    void removeUnlistedFiles(const QStringList& written);
    QStringList listEntriesLocked() const;
    // Reads the state stored at path as the one shown, and writes the list that says so.
    QImage showStoredImage(const QString& path);
    // Tells the delegate about a failed write, once until a whole step is written again. The
    // caller holds the writer lock.
    void reportWriteFailure();

    // A copy of a field below, read under its lock.
    template <typename T>
    T lockedCopy(const T& field) const
    {
        QMutexLocker state(&m_stateMutex);
        return field;
    }

    mutable QMutex m_stateMutex;  // guards the fields below
    QStringList m_images;
    QString m_newestPath;
    qint64 m_currentObjIndex = -1;
    qint64 m_subIndex = 0;
    QImage m_currentImageViewImage;
    PhotoOrigin m_origin;
    QImage m_shownImage;  // the state last given by undo or redo while the cursor is inside m_images

    std::atomic<bool> m_writeFailureReported{false};
    bool m_imageWriteFailed = false;  // since the last list write; guarded by the writer lock
    mutable QMutex m_writerMutex;  // one writer at a time: trimming, numbering and appending stay in order
    mutable platform::SerialQueue m_background;
    std::atomic<DeepFillUndoImagesQueueDelegate*> m_delegate{nullptr};
};
