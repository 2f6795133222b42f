// The photo being edited has one owner: whatever shows it (compare, the result bar) or writes it
// (save, the history) sees the same edit. Each case is reached the way a person reaches it, on the
// assembled window: strokes, clicks, keys and menu items.

#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/platform/Localization.h"
#include "ui/editor/RepairController.h"
#include "core/platform/Paths.h"
#include "ui/shell/WindowMenus.h"
#include "support/DesktopFixture.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

using desktop::Desktop;
using desktop::meanDifference;
using desktop::waitFor;

// Where the first repair goes, and a second one clear of it (fractions of the photo).
const QRectF kFirstMark(0.30, 0.26, 0.30, 0.08);
const QRectF kSecondMark(0.30, 0.66, 0.30, 0.08);

void clickMenuItem(QMenuBar* bar, QMenu* menu, QAction* action)
{
    ASSERT_TRUE(menu->menuAction()->isEnabled());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QApplication::processEvents();
}

// The editor with the object tools and the brush chosen by clicks.
void chooseTheBrush(Desktop& d)
{
    d.enterRemoveObjects();
    d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));
    // The size panel that the brush opens goes with the first stroke.
}

// A brush stroke along the middle of mark, in photo fractions, with the brush (chosen first if
// another tool is).
void paint(Desktop& d, QRectF mark)
{
    if (d.editor->drawView()->canvas().tool() != Tool::Brush)
        d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));
    const double y = mark.center().y();
    d.stroke(d.onPhoto(mark.left() + 0.02, y), d.onPhoto(mark.right() - 0.02, y));
}

// The offscreen platform drops the active window when the loupe's window goes; a desktop keeps it.
void activate(Desktop& d)
{
    d.editor->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.editor->window()));
    d.editor->setFocus();
}

void press(Desktop& d, Qt::Key key)
{
    activate(d);
    QTest::keyClick(d.editor, key);
}

// GO on the assistance bar, by click; waits for the result.
void go(Desktop& d)
{
    QSignalSpy finished(d.editor, &DeepFillEditPhotoViewController::repairRunFinished);
    d.click(d.editor->tools()->assistanceBar()->goActionButton());
    ASSERT_TRUE(finished.size() == 1 || finished.wait(60000));
    ASSERT_TRUE(finished.at(0).at(0).toBool());
}

// Paint mark, GO, Done: one accepted repair, by clicks.
void repair(Desktop& d, QRectF mark)
{
    paint(d, mark);
    go(d);
    d.click(d.editor->repairs()->resultBar()->doneButton());
    ASSERT_FALSE(d.editor->isRepairRunning());
}

QStringList listedStates(const Desktop& d)
{
    return DeepFillUndoImagesQueue::readListFile().value_or(QStringList());
    (void)d;
}

int historyFiles(const Desktop& d)
{
    return int(QDir(d.home.filePath(DeepFillUndoImagesQueue::kRecentDirectoryName))
                   .entryList({"image_*"}, QDir::Files)
                   .size());
}

// GO and Done with Space held: Space shows the photo as opened while held, nothing more.
void repairWhileComparing(Desktop& d, QRectF mark)
{
    paint(d, mark);
    QSignalSpy finished(d.editor, &DeepFillEditPhotoViewController::repairRunFinished);
    activate(d);
    QTest::keyPress(d.editor, Qt::Key_Space);
    QTest::keyClick(d.editor, Qt::Key_Return);  // GO
    ASSERT_TRUE(finished.size() == 1 || finished.wait(60000));
    activate(d);
    QTest::keyClick(d.editor, Qt::Key_Return);  // Done
    QTest::keyRelease(d.editor, Qt::Key_Space);
}

// Holding Space compares with the photo as opened; GO and Done pressed meanwhile repair the edit
// all the same, so the repair made before stays, and Done records one step.
TEST(OneOwner, SpaceHeldWithEnterRepairsTheEditNotTheOpenedPhoto)
{
    Desktop d;
    d.openThePhoto();
    const QImage opened = d.editor->displayedImage();
    chooseTheBrush(d);
    repair(d, kFirstMark);
    const double firstRepair = meanDifference(d.editor->displayedImage(), opened, kFirstMark);
    ASSERT_GT(firstRepair, 5.0);

    repairWhileComparing(d, kSecondMark);
    d.editor->undoImagesQueue()->waitForWrites();
    for (const QImage& edit : {d.editor->displayedImage(), d.editor->undoImagesQueue()->currentImageViewImage()}) {
        EXPECT_NEAR(meanDifference(edit, opened, kFirstMark), firstRepair, firstRepair * 0.2);
        EXPECT_GT(meanDifference(edit, opened, kSecondMark), 5.0);
    }
    // One step per accepted repair: the opened photo, the first repair, the second.
    EXPECT_EQ(listedStates(d).size(), 3);
    activate(d);
    QTest::keyClick(d.editor->window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NEAR(meanDifference(d.editor->displayedImage(), opened, kFirstMark), firstRepair, firstRepair * 0.2);
    EXPECT_LT(meanDifference(d.editor->displayedImage(), opened, kSecondMark), 3.0);
    QTest::keyClick(d.editor->window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_LT(meanDifference(d.editor->displayedImage(), opened, kFirstMark), 3.0);
    EXPECT_FALSE(d.editor->undoAction()->isEnabled() && d.editor->undoButtonImage() == "undo_left_white");
}

// View > Compare, a checkable menu item, shows the opened photo; Save meanwhile writes the edit,
// and Done of a repair made meanwhile records the edit with it.
TEST(OneOwner, CompareFromTheMenuNeitherSavesNorRecordsTheOpenedPhoto)
{
    Desktop d;
    d.openThePhoto();
    const QImage opened = d.editor->displayedImage();
    chooseTheBrush(d);
    repair(d, kFirstMark);
    const QImage edit = d.editor->displayedImage();

    WindowMenus* menus = d.scene.menus();
    clickMenuItem(menus->menuBar(), menus->viewMenu(), d.editor->compareAction());
    ASSERT_TRUE(d.editor->compareAction()->isChecked());
    QSignalSpy saved(d.editor, &DeepFillEditPhotoViewController::saveFinished);
    d.click(d.navigationButton(d.editor->saveAction()));  // saves at once
    ASSERT_TRUE(saved.wait(20000));
    ASSERT_TRUE(saved.at(0).at(0).toBool());
    const QStringList written = QDir(d.home.filePath("Pictures")).entryList({"photo-edited*"});
    ASSERT_EQ(written.size(), 1);
    const QImage file(d.home.filePath("Pictures/" + written.first()));
    EXPECT_LT(meanDifference(file, edit, QRectF(0, 0, 1, 1)), 0.5);

    // A repair finished while comparing: Done keeps both repairs.
    repair(d, kSecondMark);
    clickMenuItem(menus->menuBar(), menus->viewMenu(), d.editor->compareAction());
    ASSERT_FALSE(d.editor->compareAction()->isChecked());
    d.editor->undoImagesQueue()->waitForWrites();
    const QImage newest = d.editor->undoImagesQueue()->currentImageViewImage();
    EXPECT_GT(meanDifference(newest, opened, kFirstMark), 5.0);
    EXPECT_GT(meanDifference(newest, opened, kSecondMark), 5.0);
    EXPECT_EQ(listedStates(d).size(), 3);

    // The second repair is not saved: leaving asks.
    const size_t alerts = d.alerts.alerts.size();
    d.click(d.navigationButton(d.editor->closeAction()));
    ASSERT_EQ(d.alerts.alerts.size(), alerts + 1);
    EXPECT_EQ(d.alerts.alerts.back().message, platform::localizedString("alertSavePhotoString"));
}

// "Save" in the prompt of leaving, into a folder that cannot be written: the failure is said, and
// the screen stays with the edit until the person leaves without saving.
TEST(OneOwner, TheLeavePromptsSaveIntoAnUnwritableFolderSaysItFailed)
{
    Desktop d;
    d.openThePhoto();
    chooseTheBrush(d);
    repair(d, kFirstMark);
    // The library folder is gone, and a file has its name.
    const QString library = d.home.filePath("Pictures");
    ASSERT_TRUE(QDir(library).removeRecursively());
    QFile blocker(library);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QSignalSpy left(d.editor, &DeepFillEditPhotoViewController::leaveRequested);
    QSignalSpy stayed(d.editor, &DeepFillEditPhotoViewController::leaveCancelled);
    d.click(d.navigationButton(d.editor->closeAction()));
    ASSERT_FALSE(d.alerts.alerts.empty());
    const size_t prompt = d.alerts.alerts.size();
    d.alerts.choose(platform::localizedString("save"));
    ASSERT_TRUE(waitFor([&] { return d.alerts.alerts.size() > prompt; }));
    EXPECT_EQ(d.alerts.alerts.back().title, platform::localizedString("error"));
    EXPECT_FALSE(d.alerts.alerts.back().message.isEmpty());
    // The screen stays with the edit, which nothing has saved.
    EXPECT_EQ(stayed.size(), 1);
    EXPECT_EQ(left.size(), 0);
    EXPECT_TRUE(d.editor->isEnabled());
    EXPECT_TRUE(d.editor->document()->isModified());
    d.click(d.navigationButton(d.editor->closeAction()));
    d.alerts.choose(platform::localizedString("notSave"));
    EXPECT_EQ(left.size(), 1);
}

struct LeaveCase
{
    const char* name;
    enum { ResultsDropped, UndoneToTheOpenedPhoto, SavedThenUndone } what;
    bool asks;
};

class LeavePromptTest : public ::testing::TestWithParam<LeaveCase>
{};

// Leaving asks to save only when the photo shown differs from the one opened or saved last:
// results dropped with Esc and marks cleared leave nothing to save, nor does undoing back to the
// opened photo; undoing away from a saved state does.
TEST_P(LeavePromptTest, AsksOnlyWhenThePhotoDiffersFromTheSavedOne)
{
    const LeaveCase& c = GetParam();
    Desktop d;
    d.openThePhoto();
    chooseTheBrush(d);
    switch (c.what) {
    case LeaveCase::ResultsDropped:
        paint(d, kFirstMark);
        go(d);
        press(d, Qt::Key_Escape);  // the results go, the marks come back
        ASSERT_FALSE(d.editor->repairs()->resultBar());
        ASSERT_GT(d.editor->drawView()->canvas().curSelectMaskIndex, 0u);
        press(d, Qt::Key_Delete);  // and the marks are cleared
        ASSERT_EQ(d.editor->drawView()->canvas().curSelectMaskIndex, 0u);
        break;
    case LeaveCase::UndoneToTheOpenedPhoto:
        repair(d, kFirstMark);
        d.click(d.navigationButton(d.editor->undoAction()));
        break;
    case LeaveCase::SavedThenUndone: {
        repair(d, kFirstMark);
        QSignalSpy saved(d.editor, &DeepFillEditPhotoViewController::saveFinished);
        d.click(d.navigationButton(d.editor->saveAction()));
        ASSERT_TRUE(saved.wait(20000));
        d.click(d.navigationButton(d.editor->undoAction()));
        break;
    }
    }
    const size_t alerts = d.alerts.alerts.size();
    QSignalSpy left(d.editor, &DeepFillEditPhotoViewController::leaveRequested);
    d.click(d.navigationButton(d.editor->closeAction()));
    EXPECT_EQ(d.alerts.alerts.size(), alerts + (c.asks ? 1 : 0));
    EXPECT_EQ(left.size(), c.asks ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeavePromptTest,
                         ::testing::Values(LeaveCase{"ResultsDroppedAndMarksCleared", LeaveCase::ResultsDropped, false},
                                           LeaveCase{"UndoneToTheOpenedPhoto", LeaveCase::UndoneToTheOpenedPhoto, false},
                                           LeaveCase{"SavedThenUndone", LeaveCase::SavedThenUndone, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Steps made after an undo, each while comparing: the history keeps at most its 30 earlier
// states and the newest, in its list and on disk, and each step starts from the one before.
TEST(OneOwner, ThirtyOneStepsFromAnUndoneStateKeepTheHistorysCap)
{
    Desktop d;
    d.openThePhoto();
    const QImage opened = d.editor->displayedImage();
    chooseTheBrush(d);
    repair(d, kFirstMark);
    activate(d);
    QTest::keyClick(d.editor->window(), Qt::Key_Z, Qt::ControlModifier);
    for (int step = 0; step < 31; ++step) {
        repairWhileComparing(d, step % 2 ? kFirstMark : kSecondMark);
        ASSERT_FALSE(d.editor->isRepairRunning()) << step;
    }
    d.editor->undoImagesQueue()->waitForWrites();
    const qsizetype cap = DeepFillUndoImagesQueue::kCapacity;
    EXPECT_EQ(listedStates(d).size(), cap + 1);
    EXPECT_LE(historyFiles(d), cap + 1);
    EXPECT_EQ(d.editor->undoImagesQueue()->images().size(), cap);
    // The newest state holds the last two repairs, made on each other.
    const QImage newest = d.editor->undoImagesQueue()->currentImageViewImage();
    EXPECT_GT(meanDifference(newest, opened, kFirstMark), 5.0);
    EXPECT_GT(meanDifference(newest, opened, kSecondMark), 5.0);
}

}  // namespace
