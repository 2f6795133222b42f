// The edit document on its own: one owner for the photo, its history and whether it is saved.

#include "core/editor/EditDocument.h"
#include "core/history/PropertyList.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using testsupport::isNearColor;
using testsupport::uniformImage;

QImage state(int n)
{
    return uniformImage(16, 12, QColor((n * 53) % 256, (n * 97 + 40) % 256, (n * 31 + 90) % 256));
}

// A repair result on show is no step until it is accepted; dropped, the photo is as before, and
// nothing is left to save.
TEST(EditDocument, AProposalIsAStepOnlyWhenAccepted)
{
    testsupport::TempHome home;
    EditDocument document;
    document.open(state(0), false);
    QSignalSpy shown(&document, &EditDocument::currentImageChanged);
    QSignalSpy modified(&document, &EditDocument::modifiedChanged);
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(document.canUndo());

    document.propose(state(1));
    EXPECT_EQ(document.currentImage(), state(1));
    EXPECT_TRUE(document.isModified());
    // Neither undo nor redo while results are compared.
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.undo());
    EXPECT_FALSE(document.applyStep(state(5)));
    document.propose(state(2));
    EXPECT_EQ(document.currentImage(), state(2));
    document.dropProposal();
    EXPECT_EQ(document.currentImage(), state(0));
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(modified.size(), 2);
    document.history()->waitForWrites();
    EXPECT_TRUE(document.history()->images().isEmpty());

    document.propose(state(3));
    EXPECT_TRUE(document.acceptProposal());
    EXPECT_FALSE(document.acceptProposal());
    EXPECT_EQ(document.currentImage(), state(3));
    EXPECT_TRUE(document.canUndo());
    EXPECT_FALSE(document.canRedo());
    document.history()->waitForWrites();
    EXPECT_EQ(document.history()->images().size(), 1);
    EXPECT_EQ(document.history()->currentImageViewImage(), state(3));
}

// Saved is the state written last (or opened): undoing back to it leaves nothing to save, a
// save that finishes after a further step leaves that step unsaved.
TEST(EditDocument, ModifiedFollowsTheStateSavedOrOpened)
{
    testsupport::TempHome home;
    EditDocument document;
    document.open(state(0), false);
    ASSERT_TRUE(document.applyStep(state(1)));
    EXPECT_TRUE(document.isModified());
    ASSERT_TRUE(document.undo());
    EXPECT_FALSE(document.isModified());
    EXPECT_TRUE(isNearColor(document.currentImage(), state(0).pixelColor(0, 0), 3));
    ASSERT_TRUE(document.redo());
    EXPECT_TRUE(document.isModified());

    const EditDocument::StateId saving = document.currentState();
    ASSERT_TRUE(document.applyStep(state(2)));
    document.markSaved(saving);  // the save of state 1 finishes now
    EXPECT_TRUE(document.isModified());
    ASSERT_TRUE(document.undo());
    EXPECT_FALSE(document.isModified());
    // A proposal accepted after its save keeps it saved.
    document.propose(state(3));
    document.markSaved(document.currentState());
    ASSERT_TRUE(document.acceptProposal());
    EXPECT_FALSE(document.isModified());
}

// Undo and redo are offered exactly as far as the history reaches, at its cap too, and every
// undo shows the state before.
TEST(EditDocument, UndoAndRedoReachAsFarAsTheHistory)
{
    testsupport::TempHome home;
    EditDocument document;
    document.open(state(0), false);
    QSignalSpy canUndo(&document, &EditDocument::canUndoChanged);
    QSignalSpy canRedo(&document, &EditDocument::canRedoChanged);
    const int steps = int(DeepFillUndoImagesQueue::kCapacity) + 3;
    for (int n = 1; n <= steps; ++n)
        ASSERT_TRUE(document.applyStep(state(n)));
    EXPECT_EQ(canUndo.size(), 1);
    int undone = 0;
    while (document.undo()) {
        ++undone;
        EXPECT_TRUE(isNearColor(document.currentImage(), state(steps - undone).pixelColor(0, 0), 3)) << undone;
    }
    EXPECT_EQ(undone, DeepFillUndoImagesQueue::kCapacity);
    EXPECT_TRUE(document.history()->isToTheHead());
    EXPECT_EQ(canRedo.size(), 1);
    int redone = 0;
    while (document.redo())
        ++redone;
    EXPECT_EQ(redone, undone);
    EXPECT_EQ(document.currentImage(), state(steps));
    EXPECT_TRUE(document.history()->isToTheEnd());

    // A step after an undo drops what was undone.
    ASSERT_TRUE(document.undo());
    ASSERT_TRUE(document.applyStep(state(99)));
    EXPECT_FALSE(document.canRedo());
    EXPECT_TRUE(document.history()->isToTheEnd());
}

// The reopened last edit: its earlier states can be undone, and nothing is unsaved.
TEST(EditDocument, ARestoredHistoryIsUndoneStateByState)
{
    testsupport::TempHome home;
    {
        EditDocument first;
        first.open(state(0), false);
        first.applyStep(state(1));
        first.applyStep(state(2));
        first.saveHistoryToDisk();
    }
    EditDocument document;
    document.open(state(2), true);
    EXPECT_FALSE(document.isModified());
    EXPECT_TRUE(document.canUndo());
    ASSERT_TRUE(document.undo());
    EXPECT_TRUE(isNearColor(document.currentImage(), state(1).pixelColor(0, 0), 3));
    ASSERT_TRUE(document.undo());
    EXPECT_TRUE(isNearColor(document.currentImage(), state(0).pixelColor(0, 0), 3));
    EXPECT_FALSE(document.canUndo());
}

}  // namespace
