#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/RepairController.h"
#include "ui/editor/SaveShareController.h"
#include "ui/editor/ShareSheet.h"
#include "core/platform/AlertPresenter.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Paths.h"
#include "core/platform/UserDefaults.h"
#include "core/shell/PhotoIntake.h"
#include "support/RecordingAlerts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::RecordingAlerts;
namespace {

struct Editor
{
    testsupport::TempHome home;
    RecordingAlerts alerts;
    QWidget window;
    DeepFillEditPhotoViewController* editor;

    explicit Editor(const QImage& photo = testsupport::uniformImage(80, 60, Qt::red))
    {
        window.resize(390, 800);
        editor = new DeepFillEditPhotoViewController(&window);
        EditorOpening opening;
        opening.photo = photo;
        opening.libraryFolder = home.filePath("library");
        editor->setAlertPresenter(&alerts);
        editor->resize(390, 800);
        editor->viewDidLoad(opening);
        window.show();
    }
};

// Two steps made as a quick repair makes them: red -> green -> blue.
void twoSteps(Editor& e)
{
    e.editor->document()->applyStep(testsupport::uniformImage(80, 60, Qt::green));
    e.editor->document()->applyStep(testsupport::uniformImage(80, 60, Qt::blue));
}

// The buttons' faces and their enabled state follow what the history holds, as an undo stack's
// actions do; the photo view and the canvas show each state.
TEST(EditorHistory, UndoRedoImagesAndDisplayedImage)
{
    Editor e;
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_gray");
    EXPECT_FALSE(e.editor->undoAction()->isEnabled());
    twoSteps(e);
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_white");
    EXPECT_TRUE(e.editor->undoAction()->isEnabled());
    EXPECT_FALSE(e.editor->redoAction()->isEnabled());

    e.editor->undo_left_Btn_BarItemAction();
    EXPECT_TRUE(testsupport::isNearColor(e.editor->displayedImage(), Qt::green, 4));
    EXPECT_EQ(e.editor->imageView()->shownImage(), e.editor->displayedImage());
    EXPECT_EQ(e.editor->drawView()->sourceImage(), e.editor->displayedImage());
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_white");
    EXPECT_EQ(e.editor->redoButtonImage(), "undo_right_white");
    EXPECT_TRUE(e.editor->redoAction()->isEnabled());
    e.editor->undo_left_Btn_BarItemAction();
    EXPECT_TRUE(testsupport::isNearColor(e.editor->displayedImage(), Qt::red, 4));
    // At the head: nothing left to undo, and the button says so; redo is available.
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_gray");
    EXPECT_FALSE(e.editor->undoAction()->isEnabled());
    e.editor->undo_left_Btn_BarItemAction();
    EXPECT_TRUE(testsupport::isNearColor(e.editor->displayedImage(), Qt::red, 4));
    EXPECT_EQ(e.editor->redoButtonImage(), "undo_right_white");

    e.editor->undo_right_Btn_BarItemAction();
    e.editor->undo_right_Btn_BarItemAction();
    EXPECT_EQ(e.editor->displayedImage(), testsupport::uniformImage(80, 60, Qt::blue));
    EXPECT_EQ(e.editor->redoButtonImage(), "undo_right_gray");
    EXPECT_FALSE(e.editor->redoAction()->isEnabled());
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_white");
}

struct CompareCase
{
    const char* name;
    QByteArray file;  // empty: no file
    bool showsOriginal;
    bool blank;
};

class CompareTest : public ::testing::TestWithParam<CompareCase>
{};

// Holding shows the opened photo instead of the edit; the edit itself stays what everything reads.
TEST_P(CompareTest, HoldShowsTheOpenedPhotoAndReleaseTheEdit)
{
    const QImage edited = testsupport::uniformImage(80, 60, Qt::blue);
    Editor e(edited);
    if (!GetParam().file.isNull())
        platform::writeAtomically(e.home.filePath(platform::kCurrentOriginalImageName), GetParam().file);
    e.editor->contrast_photoButtonTouchDownAction();
    const QImage shown = e.editor->imageView()->shownImage();
    if (GetParam().showsOriginal)
        EXPECT_TRUE(testsupport::isNearColor(shown, Qt::yellow, 4));
    else if (GetParam().blank)
        EXPECT_TRUE(shown.isNull());
    else
        EXPECT_EQ(shown, edited);
    EXPECT_EQ(e.editor->displayedImage(), edited);
    EXPECT_EQ(e.editor->drawView()->sourceImage(), edited);
    e.editor->contrast_photoButtonTouchUpsideAction();
    EXPECT_EQ(e.editor->imageView()->shownImage(), edited);
    EXPECT_FALSE(e.editor->imageView()->isComparing());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(CompareCase{"OpenedPhoto", platform::jpegData(testsupport::uniformImage(80, 60, Qt::yellow), 0.95),
                                  true, false},
                      CompareCase{"NoFile", QByteArray(), false, false},
                      CompareCase{"Undecodable", QByteArray("not a jpeg"), false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The photo compare shows is decoded once and kept; when its file is replaced (a restored edit
// replaces it), the next hold shows the new one.
TEST(Compare, AReplacedFileShowsAtTheNextHold)
{
    Editor e(testsupport::uniformImage(80, 60, Qt::blue));
    const QString path = e.home.filePath(platform::kCurrentOriginalImageName);
    ASSERT_TRUE(platform::writeAtomically(path, platform::jpegData(testsupport::uniformImage(80, 60, Qt::yellow), 0.95)));
    for (const QColor colour : {Qt::yellow, Qt::yellow, Qt::red}) {
        if (colour == Qt::red) {
            ASSERT_TRUE(platform::writeAtomically(path, platform::jpegData(testsupport::uniformImage(80, 60, Qt::red), 0.95)));
        }
        e.editor->contrast_photoButtonTouchDownAction();
        EXPECT_TRUE(testsupport::isNearColor(e.editor->imageView()->shownImage(), colour, 4)) << colour.name().toStdString();
        e.editor->contrast_photoButtonTouchUpsideAction();
        EXPECT_EQ(e.editor->imageView()->shownImage(), testsupport::uniformImage(80, 60, Qt::blue));
    }
}

TEST(EditorLeave, WithoutARepairLeavesAtOnce)
{
    Editor e;
    QSignalSpy left(e.editor, &DeepFillEditPhotoViewController::leaveRequested);
    e.editor->backBarItemAction();
    EXPECT_EQ(left.size(), 1);
    EXPECT_TRUE(e.alerts.alerts.empty());
}

TEST(EditorLeave, AfterASavedRepairLeavesAtOnce)
{
    Editor e;
    twoSteps(e);
    QSignalSpy saved(e.editor, &DeepFillEditPhotoViewController::saveFinished);
    e.editor->checkBarItemAction();  // saves at once
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_TRUE(saved.takeFirst().at(0).toBool());
    EXPECT_FALSE(e.editor->document()->isModified());
    EXPECT_EQ(QDir(e.home.filePath("library")).entryList(QDir::Files).size(), 1);

    QSignalSpy left(e.editor, &DeepFillEditPhotoViewController::leaveRequested);
    const size_t alertsBefore = e.alerts.alerts.size();
    e.editor->backBarItemAction();
    EXPECT_EQ(left.size(), 1);
    EXPECT_EQ(e.alerts.alerts.size(), alertsBefore);
}

// After a repair without saving, leaving asks; "Save" writes the file, then the screen goes.
TEST(EditorLeave, UnsavedRepairPromptsAndSaveCompletesBeforeLeaving)
{
    Editor e;
    twoSteps(e);
    QSignalSpy left(e.editor, &DeepFillEditPhotoViewController::leaveRequested);
    e.editor->backBarItemAction();
    ASSERT_EQ(e.alerts.alerts.size(), 1u);
    EXPECT_EQ(left.size(), 0);
    e.alerts.choose("Save");
    EXPECT_FALSE(e.editor->isEnabled());  // nothing more happens on the way out
    ASSERT_TRUE(left.wait(20000));
    EXPECT_EQ(QDir(e.home.filePath("library")).entryList(QDir::Files).size(), 1);
}

// The prompt's Cancel keeps the screen as it was; the history is written all the same.
TEST(EditorLeave, CancelInThePromptKeepsTheScreen)
{
    Editor e;
    e.editor->document()->applyStep(testsupport::uniformImage(80, 60, Qt::green));
    QSignalSpy left(e.editor, &DeepFillEditPhotoViewController::leaveRequested);
    QSignalSpy cancelled(e.editor, &DeepFillEditPhotoViewController::leaveCancelled);
    e.editor->backBarItemAction();
    ASSERT_EQ(e.alerts.alerts.size(), 1u);
    EXPECT_TRUE(QFile::exists(e.home.filePath("images.plist")));
    e.alerts.choose("Cancel");
    QCoreApplication::processEvents();
    EXPECT_EQ(left.size(), 0);
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(QDir(e.home.filePath("library")).entryList(QDir::Files).isEmpty());
}

struct ScriptedShare : ShareSheet
{
    bool completed = true;
    QString error;
    int shown = 0;
    void present(QWidget*, const QImage&, Completion completion) override
    {
        ++shown;
        completion(completed, error);
    }
};

struct CountingReview : ReviewRequester
{
    int requests = 0;
    void requestReview(QWidget*) override { ++requests; }
};

// The first completed share counts, the second asks; cancelled and failed shares change nothing.
TEST(EditorShare, CompletedSharesCountTowardsAReview)
{
    Editor e;
    ScriptedShare share;
    CountingReview review;
    e.editor->saveShare()->setShareSheet(&share);
    e.editor->saveShare()->setReviewRequester(&review);
    share.completed = false;
    e.editor->shareBarItemAction();
    share.error = "no mail program";
    e.editor->shareBarItemAction();
    EXPECT_EQ(platform::UserDefaults::integerForKey("SavedImageNumber"), 0);
    share.error.clear();
    share.completed = true;
    e.editor->shareBarItemAction();
    e.editor->shareBarItemAction();
    QSignalSpy asked(e.editor, &DeepFillEditPhotoViewController::reviewRequested);
    ASSERT_TRUE(asked.wait(5000));
    EXPECT_EQ(review.requests, 1);
    EXPECT_EQ(share.shown, 4);
}

// A share that fails says why, through the alert presenter; nothing is counted.
TEST(EditorShare, AFailedShareSaysWhy)
{
    Editor e;
    ScriptedShare share;
    e.editor->saveShare()->setShareSheet(&share);
    share.completed = false;
    share.error = "No mail program is set up.";
    e.editor->shareBarItemAction();
    ASSERT_EQ(e.alerts.alerts.size(), 1u);
    EXPECT_EQ(e.alerts.alerts[0].title, "Error");
    EXPECT_EQ(e.alerts.alerts[0].message, "No mail program is set up.");
    EXPECT_EQ(platform::UserDefaults::integerForKey("SavedImageNumber"), 0);

    share.error.clear();
    e.editor->shareBarItemAction();  // cancelled: no alert
    EXPECT_EQ(e.alerts.alerts.size(), 1u);
}

// Copies handed to other programs go to a folder of the user's own, readable by nobody else, and
// the copies of an earlier share go when the next one is made.
TEST(EditorShare, SharedCopiesArePrivateAndDoNotPileUp)
{
    testsupport::TempHome home;
    const QString first = ShareDialog::writeSharedCopy(testsupport::uniformImage(20, 10, Qt::red));
    ASSERT_FALSE(first.isEmpty());
    const QFileInfo folder(QFileInfo(first).absolutePath());
    EXPECT_EQ(folder.absoluteFilePath(), QFileInfo(platform::shareDirectory()).absoluteFilePath());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(folder.permissions() & others, QFile::Permissions());
    EXPECT_TRUE(folder.permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(QFileInfo(first).permissions() & (others | QFile::ExeOwner), QFile::Permissions());
    EXPECT_TRUE(QFileInfo(first).permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(testsupport::isNearColor(platform::imageFromFile(first), Qt::red, 4));

    const QString second = ShareDialog::writeSharedCopy(testsupport::uniformImage(20, 10, Qt::blue));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    ShareDialog::removeSharedCopies();
    EXPECT_FALSE(QFile::exists(second));
}

// Without a test home the folder is the user's runtime folder, not the world's /tmp.
TEST(EditorShare, TheShareFolderIsInTheUsersRuntimeFolder)
{
    QTemporaryDir runtime;  // made with mode 0700, as a session's runtime folder is
    ASSERT_TRUE(runtime.isValid());
    const QByteArray home = qgetenv("VELLUMO_HOME");
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qunsetenv("VELLUMO_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString folder = platform::shareDirectory();
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", previous);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    if (!home.isNull())
        qputenv("VELLUMO_HOME", home);
    EXPECT_TRUE(folder.startsWith(runtime.path() + '/')) << folder.toStdString();
}

// A save that finishes after the editor has gone does not use up the review request.
TEST(EditorSave, ASaveFinishingAfterTheEditorWentDoesNotAskForAReview)
{
    Editor e;
    platform::UserDefaults::setInteger("SavedImageNumber", 1);  // the next counted save would ask
    CountingReview review;
    e.editor->saveShare()->setReviewRequester(&review);
    e.editor->saveShare()->save();
    delete e.editor;  // gone before the write finished
    const QDir library(e.home.filePath("library"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.entryList(QDir::Files).size() == 1; }, 20000));
    platform::waitForGlobal();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(review.requests, 0);
    EXPECT_FALSE(platform::UserDefaults::boolForKey("StoreReview"));
    EXPECT_EQ(platform::UserDefaults::integerForKey("SavedImageNumber"), 1);
}

}  // namespace
