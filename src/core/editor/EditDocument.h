#pragma once

#include "core/editor/FullSizeSave.h"
#include "core/history/DeepFillUndoImagesQueue.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

// The photo being edited, with one owner: the photo as opened, the current photo (what shows,
// what a repair starts from, what Save and Share write), the history with its cursor, and whether
// the current photo is saved. A repair result on show is a proposal: it is the current photo while
// it shows, and becomes a history step only when accepted. Views show what it holds and listen to
// its signals; nothing else keeps the photo.
//
// Main thread only. History steps are handed to the history's own writer; undo and redo wait for it.
class EditDocument : public QObject, private DeepFillUndoImagesQueueDelegate
{
    Q_OBJECT

public:
    // Identifies a state of the photo, for saves that finish later.
    using StateId = std::uint64_t;

    explicit EditDocument(QObject* parent = nullptr);
    // Waits for the history's writes; no call reaches this object afterwards.
    ~EditDocument() override;

    // photo: the photo as it is opened, which is the current photo; restoreHistory: it is the
    // reopened last edit, whose history is read back (with the photo file it began from); origin:
    // the photo's file, for a photo opened anew (none for a sample). Once, before anything else.
    void open(const QImage& photo, bool restoreHistory, const PhotoOrigin& origin = {});

    const QImage& openedImage() const { return m_opened; }
    // The proposal while one shows, else the state the history's cursor is on.
    const QImage& currentImage() const { return m_proposal.isNull() ? m_state : m_proposal; }
    bool hasProposal() const { return !m_proposal.isNull(); }

    // A repair result shown instead of the current state (replacing the one shown before); the
    // history does not change.
    void propose(const QImage& result);
    // Done: the proposal becomes one history step from the state it was made on. False without one.
    bool acceptProposal();
    // The proposal goes; the state it was made on shows again.
    void dropProposal();
    // A step at once (a quick repair): after becomes the current photo and the newest state.
    // Refused while a proposal shows.
    bool applyStep(const QImage& after);

    bool canUndo() const;
    bool canRedo() const;
    // One state back or forward; false when there is none or a proposal shows. A state whose file
    // cannot be read leaves the photo as it was (the cursor has moved all the same).
    bool undo();
    bool redo();

    // Whether the current photo differs from the state last opened or saved.
    bool isModified() const { return currentState() != m_cleanState; }
    StateId currentState() const;
    // A save of state finished: that state counts as saved from now on.
    void markSaved(StateId state);

    // The photo's file this edit began from (unknown for a sample or a list file of an older
    // version), and whether the edit was reopened from the history.
    const PhotoOrigin& photoOrigin() const { return m_origin; }
    bool isReopened() const { return m_reopened; }
    // The working image's cells the current photo differs in from the photo as opened.
    QImage changedArea() const;
    // What a save of the current photo needs to write it at the photo's own size.
    fullsize::Source fullSizeSource() const;

    std::shared_ptr<DeepFillUndoImagesQueue> history() const { return m_history; }
    // Leaving: the history's list file, so that the next start reopens this edit.
    void saveHistoryToDisk();

signals:
    void currentImageChanged(const QImage& image);
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void modifiedChanged(bool modified);
    // The history wrote an image of this edit (the recent-edit store changed).
    void historyImageWritten();
    // The history could not write a file; said once until writes succeed again.
    void historyWriteFailed();

private:
    // DeepFillUndoImagesQueueDelegate, from the history's writing thread.
    void currentImageHasEdited() override;
    void historyCouldNotBeWritten() override;

    // Every change of what the document holds ends here: the signals of what changed.
    struct Snapshot
    {
        qint64 imageKey;
        bool canUndo;
        bool canRedo;
        bool modified;
    };
    Snapshot snapshot() const;
    void announceChanges(const Snapshot& before);
    // A new newest state with id after the cursor's, changed from the opened photo in cells: later
    // states go, the oldest beyond the cap too.
    void appendState(StateId id, const QImage& cells);
    // The cells of a step from the current state to after, and the history told of them.
    QImage cellsOfStep(const QImage& after);

    std::shared_ptr<DeepFillUndoImagesQueue> m_history;
    QImage m_opened;
    QImage m_state;
    QImage m_proposal;
    StateId m_proposalState = 0;
    // One id per state the history holds, oldest first, and the cursor's place among them.
    std::vector<StateId> m_states;
    std::vector<QImage> m_cells;  // per state: where it differs from the photo as opened
    PhotoOrigin m_origin;  // its changedCells: every cell changed in this edit, kept with the history
    QImage m_everChanged;
    bool m_reopened = false;
    std::size_t m_position = 0;
    StateId m_nextState = 1;
    StateId m_cleanState = 0;
};
