#include "ui/editor/DeepFillEditPhotoViewController.h"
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

    Editor()
    {
        window.resize(390, 800);
        editor = new DeepFillEditPhotoViewController(&window);
        editor->sourceImage = testsupport::uniformImage(80, 60, Qt::red);
        editor->libraryFolder = home.filePath("library");
        editor->setAlertPresenter(&alerts);
        editor->resize(390, 800);
        editor->viewDidLoad();
        window.show();
    }
};

TEST(EditorHistory, UndoRedoImagesAndDisplayedImage)
{
    Editor e;
    auto queue = e.editor->undoImagesQueue();
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_gray");
    // Two accepted repairs: red -> green -> blue.
    queue->putImageToQueueAndSaveCurrentImageViewImage(testsupport::uniformImage(80, 60, Qt::red),
                                                       testsupport::uniformImage(80, 60, Qt::green));
    queue->putImageToQueueAndSaveCurrentImageViewImage(testsupport::uniformImage(80, 60, Qt::green),
                                                       testsupport::uniformImage(80, 60, Qt::blue));
    e.editor->setDisplayedImage(testsupport::uniformImage(80, 60, Qt::blue));
    e.editor->setUndoLeftEnabled();

    e.editor->undo_left_Btn_BarItemAction();
    EXPECT_TRUE(testsupport::isNearColor(e.editor->displayedImage(), Qt::green, 4));
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_white");
    EXPECT_EQ(e.editor->redoButtonImage(), "undo_right_white");
    e.editor->undo_left_Btn_BarItemAction();
    EXPECT_TRUE(testsupport::isNearColor(e.editor->displayedImage(), Qt::red, 4));
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_gray");
    // At the head: nothing changes, redo still shows available.
    e.editor->undo_left_Btn_BarItemAction();
    EXPECT_TRUE(testsupport::isNearColor(e.editor->displayedImage(), Qt::red, 4));
    EXPECT_EQ(e.editor->redoButtonImage(), "undo_right_white");

    e.editor->undo_right_Btn_BarItemAction();
    e.editor->undo_right_Btn_BarItemAction();
    EXPECT_EQ(e.editor->displayedImage(), testsupport::uniformImage(80, 60, Qt::blue));
    EXPECT_EQ(e.editor->redoButtonImage(), "undo_right_gray");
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

TEST_P(CompareTest, HoldShowsTheOpenedPhotoAndReleaseTheEdit)
{
    Editor e;
    const QImage edited = testsupport::uniformImage(80, 60, Qt::blue);
    e.editor->setDisplayedImage(edited);
    if (!GetParam().file.isNull())
        platform::writeAtomically(e.home.filePath(platform::kCurrentOriginalImageName), GetParam().file);
    e.editor->contrast_photoButtonTouchDownAction();
    if (GetParam().showsOriginal)
        EXPECT_TRUE(testsupport::isNearColor(e.editor->displayedImage(), Qt::yellow, 4));
    else if (GetParam().blank)
        EXPECT_TRUE(e.editor->displayedImage().isNull());
    else
        EXPECT_EQ(e.editor->displayedImage(), edited);
    e.editor->contrast_photoButtonTouchUpsideAction();
    EXPECT_EQ(e.editor->displayedImage(), edited);
    EXPECT_TRUE(e.editor->curImageBackup.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(CompareCase{"OpenedPhoto", platform::jpegData(testsupport::uniformImage(80, 60, Qt::yellow), 0.95),
                                  true, false},
                      CompareCase{"NoFile", QByteArray(), false, false},
                      CompareCase{"Undecodable", QByteArray("not a jpeg"), false, true}),
    [](const auto& info) { return std::string(info.param.name); });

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
    e.editor->imageEdited = true;
    QSignalSpy saved(e.editor, &DeepFillEditPhotoViewController::saveFinished);
    e.editor->checkBarItemAction();
    ASSERT_TRUE(e.alerts.alerts.back().actionSheet);
    e.alerts.choose("Save to Photos");
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_TRUE(saved.takeFirst().at(0).toBool());
    EXPECT_TRUE(e.editor->imageSaved);
    EXPECT_EQ(QDir(e.home.filePath("library")).entryList(QDir::Files).size(), 1);

    QSignalSpy left(e.editor, &DeepFillEditPhotoViewController::leaveRequested);
    const size_t alertsBefore = e.alerts.alerts.size();
    e.editor->backBarItemAction();
    EXPECT_EQ(left.size(), 1);
    EXPECT_EQ(e.alerts.alerts.size(), alertsBefore);
}

// After a repair without saving, leaving asks; "Save" writes the file even though the screen goes.
TEST(EditorLeave, UnsavedRepairPromptsAndSaveCompletesAfterLeaving)
{
    Editor e;
    e.editor->imageEdited = true;
    QSignalSpy left(e.editor, &DeepFillEditPhotoViewController::leaveRequested);
    e.editor->backBarItemAction();
    ASSERT_EQ(e.alerts.alerts.size(), 1u);
    EXPECT_EQ(left.size(), 0);
    e.alerts.choose("Save");
    ASSERT_TRUE(left.wait(5000));
    delete e.editor;  // the screen is gone before the write finished
    platform::waitForGlobal();
    QCoreApplication::processEvents();
    EXPECT_EQ(QDir(e.home.filePath("library")).entryList(QDir::Files).size(), 1);
}

// The prompt's Cancel keeps the screen as it was; the history is written all the same.
TEST(EditorLeave, CancelInThePromptKeepsTheScreen)
{
    Editor e;
    e.editor->imageEdited = true;
    e.editor->undoImagesQueue()->recordStepInBackground(e.editor->sourceImage,
                                                        testsupport::uniformImage(80, 60, Qt::green));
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
    e.editor->setShareSheet(&share);
    e.editor->setReviewRequester(&review);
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
    e.editor->setShareSheet(&share);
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
    e.editor->setReviewRequester(&review);
    e.editor->saveDisplayedImage();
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
