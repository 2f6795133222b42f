#include "core/editor/EditDocument.h"

#include "core/platform/Dispatch.h"
#include "core/platform/Logging.h"

EditDocument::EditDocument(QObject* parent) : QObject(parent), m_history(std::make_shared<DeepFillUndoImagesQueue>())
{
    m_history->setDelegate(this);
}

EditDocument::~EditDocument()
{
    m_history->setDelegate(nullptr);
    m_history->waitForWrites();
}

void EditDocument::open(const QImage& photo, bool restoreHistory)
{
    m_opened = photo;
    m_state = photo;
    m_proposal = QImage();
    if (restoreHistory)
        m_history->initInfoFromDiskWithInitImage(photo);
    // The reopened photo is the newest of the states read back.
    const std::size_t states = std::size_t(m_history->images().size()) + 1;
    m_states.clear();
    for (std::size_t i = 0; i < states; ++i)
        m_states.push_back(m_nextState++);
    m_position = states - 1;
    m_cleanState = m_states[m_position];
    emit currentImageChanged(m_state);
    emit canUndoChanged(canUndo());
    emit canRedoChanged(canRedo());
    emit modifiedChanged(false);
}

EditDocument::StateId EditDocument::currentState() const
{
    if (hasProposal())
        return m_proposalState;
    return m_states.empty() ? 0 : m_states[m_position];
}

bool EditDocument::canUndo() const
{
    return !hasProposal() && m_position > 0;
}

bool EditDocument::canRedo() const
{
    return !hasProposal() && m_position + 1 < m_states.size();
}

EditDocument::Snapshot EditDocument::snapshot() const
{
    return {currentImage().cacheKey(), canUndo(), canRedo(), isModified()};
}

void EditDocument::announceChanges(const Snapshot& before)
{
    if (currentImage().cacheKey() != before.imageKey)
        emit currentImageChanged(currentImage());
    if (canUndo() != before.canUndo)
        emit canUndoChanged(canUndo());
    if (canRedo() != before.canRedo)
        emit canRedoChanged(canRedo());
    if (isModified() != before.modified)
        emit modifiedChanged(isModified());
}

void EditDocument::appendState(StateId id)
{
    m_states.resize(m_position + 1);
    m_states.push_back(id);
    // The history keeps its earlier states up to its capacity, and the newest.
    const std::size_t most = std::size_t(DeepFillUndoImagesQueue::kCapacity) + 1;
    if (m_states.size() > most)
        m_states.erase(m_states.begin(), m_states.begin() + std::ptrdiff_t(m_states.size() - most));
    m_position = m_states.size() - 1;
}

void EditDocument::propose(const QImage& result)
{
    if (result.isNull())
        return;
    const Snapshot before = snapshot();
    m_proposal = result;
    m_proposalState = m_nextState++;
    announceChanges(before);
}

bool EditDocument::acceptProposal()
{
    if (!hasProposal())
        return false;
    const Snapshot before = snapshot();
    // Recorded from the very image the history gave or was given for this state, so that the
    // history knows it holds it already.
    m_history->recordStepInBackground(m_state, m_proposal);
    appendState(m_proposalState);
    m_state = std::exchange(m_proposal, QImage());
    announceChanges(before);
    return true;
}

void EditDocument::dropProposal()
{
    if (!hasProposal())
        return;
    const Snapshot before = snapshot();
    m_proposal = QImage();
    announceChanges(before);
}

bool EditDocument::applyStep(const QImage& after)
{
    if (hasProposal() || after.isNull())
        return false;
    const Snapshot before = snapshot();
    m_history->recordStepInBackground(m_state, after);
    appendState(m_nextState++);
    m_state = after;
    announceChanges(before);
    return true;
}

bool EditDocument::undo()
{
    if (!canUndo())
        return false;
    const Snapshot before = snapshot();
    const QImage image = m_history->getPreviousImageFromQueue();
    --m_position;
    if (image.isNull())
        qCWarning(lcHistory) << "an earlier state of the photo cannot be read; the photo stays as it was";
    else
        m_state = image;
    announceChanges(before);
    return true;
}

bool EditDocument::redo()
{
    if (!canRedo())
        return false;
    const Snapshot before = snapshot();
    const QImage image = m_history->getNextImageFromQueue();
    ++m_position;
    if (image.isNull())
        qCWarning(lcHistory) << "a later state of the photo cannot be read; the photo stays as it was";
    else
        m_state = image;
    announceChanges(before);
    return true;
}

void EditDocument::markSaved(StateId state)
{
    const Snapshot before = snapshot();
    m_cleanState = state;
    announceChanges(before);
}

void EditDocument::saveHistoryToDisk()
{
    m_history->saveQueueInfoToDisk();
}

void EditDocument::currentImageHasEdited()
{
    platform::dispatchMain(this, [this] { emit historyImageWritten(); });
}

void EditDocument::historyCouldNotBeWritten()
{
    platform::dispatchMain(this, [this] { emit historyWriteFailed(); });
}
