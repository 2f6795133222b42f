#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/RepairController.h"
#include "ui/editor/SaveShareController.h"
#include "ui/editor/EditorToolbar.h"
#include "core/history/DeepFillUndoImagesQueue.h"
#include "ui/painting/TouchDrawView.h"
#include "core/platform/AlertPresenter.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "core/shell/PhotoIntake.h"
#include "ui/shell/SceneDelegate.h"
#include "support/RecordingAlerts.h"
#include "support/TestSupport.h"
#include "core/shell/StartupIntroduction.h"
#include "ui/shell/VellumoSettingViewController.h"
#include "ui/editor/ShareSheet.h"
#include "core/history/PropertyList.h"
#include "core/platform/Paths.h"

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::RecordingAlerts;
namespace {

// A temporary home whose library holds a landscape and a tall photo.
struct App
{
    testsupport::TempHome home;
    RecordingAlerts alerts;
    SceneDelegate scene;

    explicit App(bool withPhotos = true)
    {
        const QString library = home.filePath("Pictures");
        QDir().mkpath(library);
        if (withPhotos) {
            testsupport::noiseImage(800, 600, 1).save(library + "/landscape.png");
            testsupport::noiseImage(600, 1400, 2).save(library + "/tall.png");
        }
        platform::UserDefaults::setObject("LibraryFolder", library);
        scene.setAlertPresenter(&alerts);
        introduction::markAllSeen();  // the picker comes first
        scene.sceneWillConnect(QString());
        scene.window()->resize(390, 844);
        scene.window()->show();
    }

    DeepFillEditPhotoViewController* openRow(int row)
    {
        QSignalSpy opened(&scene, &SceneDelegate::editorOpened);
        PhotoPickerViewController* picker = scene.imagePickerController();
        picker->selectIndex(picker->model()->index(row));
        if (!opened.wait(20000))
            return nullptr;
        return opened.takeFirst().at(0).value<DeepFillEditPhotoViewController*>();
    }
};

// Pick a photo: the editor shows it at the layout's frame with the canvas exactly over it.
TEST(AppFlow, PickingAPhotoOpensTheEditor)
{
    App app;
    ASSERT_EQ(app.scene.imagePickerController()->model()->rowCount(), 2);
    int landscapeRow = 0;
    if (!app.scene.imagePickerController()->model()->index(0).data(PhotoLibraryModel::PathRole).toString().contains("landscape"))
        landscapeRow = 1;
    DeepFillEditPhotoViewController* editor = app.openRow(landscapeRow);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(app.scene.window()->topViewController(), editor);
    EXPECT_EQ(editor->document()->openedImage().size(), QSize(800, 600));
    const EditorLayout layout = arrangeImageView({800, 600}, QSizeF(editor->size()), EditorToolbar::kHeight);
    EXPECT_EQ(editor->imageView()->geometry(), layout.imageViewFrame.toRect());
    EXPECT_EQ(editor->drawView()->geometry(), editor->imageView()->geometry());
    EXPECT_FALSE(editor->drawView()->isEnabled());

    platform::waitForGlobal();
    EXPECT_FALSE(platform::imageFromFile(app.home.filePath(platform::kCurrentOriginalImageName)).isNull());

    editor->scrollView()->setZoomScale(20, {10, 10});
    EXPECT_EQ(editor->scrollView()->zoomScale(), 10.0);
    editor->scrollView()->setZoomScale(0.5, {10, 10});
    EXPECT_EQ(editor->scrollView()->zoomScale(), 1.0);

    editor->backBarItemAction();
    EXPECT_EQ(app.scene.window()->viewControllers().size(), 1);
}

TEST(AppFlow, UnreadablePhotoSaysSoAndOpensNothing)
{
    App app;
    platform::writeAtomically(app.home.filePath("broken.jpg"), "not a photo");
    QSignalSpy failed(&app.scene, &SceneDelegate::intakeFailed);
    app.scene.openPhotoAtPath(app.home.filePath("broken.jpg"));
    ASSERT_TRUE(failed.wait(20000));
    ASSERT_EQ(app.alerts.alerts.size(), 1u);
    EXPECT_TRUE(app.alerts.alerts[0].message.contains("broken.jpg"));
    EXPECT_EQ(app.scene.window()->viewControllers().size(), 1);
    EXPECT_FALSE(QFile::exists(app.home.filePath(platform::kCurrentOriginalImageName)));
}

// A JPEG cut short opens in the editor, and an alert over it names the file; a whole one opens
// without any.
TEST(AppFlow, CutPhotoOpensWithAWarning)
{
    App app;
    const QByteArray jpeg = platform::jpegData(testsupport::noiseImage(400, 300, 4), 0.9);
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "whole");
        app.alerts.alerts.clear();
        const QString path = app.home.filePath(cut ? "cut.jpg" : "whole.jpg");
        ASSERT_TRUE(platform::writeAtomically(path, cut ? jpeg.left(jpeg.size() / 2) : jpeg));
        QSignalSpy opened(&app.scene, &SceneDelegate::editorOpened);
        app.scene.openPhotoAtPath(path);
        ASSERT_TRUE(opened.wait(20000));
        auto* editor = opened.takeFirst().at(0).value<DeepFillEditPhotoViewController*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->document()->openedImage().size(), QSize(400, 300));
        ASSERT_EQ(app.alerts.alerts.size(), cut ? 1u : 0u);
        if (cut) {
            EXPECT_TRUE(app.alerts.alerts[0].message.contains("cut.jpg"));
        }
        editor->backBarItemAction();
        platform::waitForGlobal();
    }
}

// The recent-edit cell reopens the last edit with its history: undo is available and the compare
// image is the oldest kept state.
TEST(AppFlow, RecentEditReopensWithItsHistory)
{
    App app;
    {
        DeepFillUndoImagesQueue history;
        history.putImageToQueueAndSaveCurrentImageViewImage(testsupport::uniformImage(40, 30, Qt::red),
                                                            testsupport::uniformImage(40, 30, Qt::blue));
        history.saveQueueInfoToDisk();
    }
    app.scene.imagePickerController()->model()->reload();
    ASSERT_EQ(app.scene.imagePickerController()->model()->rowCount(), 3);
    ASSERT_TRUE(app.scene.imagePickerController()->model()->index(0).data(PhotoLibraryModel::IsRecentEditRole).toBool());

    QSignalSpy opened(&app.scene, &SceneDelegate::editorOpened);
    app.scene.imagePickerController()->selectIndex(app.scene.imagePickerController()->model()->index(0));
    ASSERT_EQ(opened.size(), 1);
    auto* editor = opened.takeFirst().at(0).value<DeepFillEditPhotoViewController*>();
    EXPECT_TRUE(editor->opening().restoreHistory);
    EXPECT_FALSE(editor->undoImagesQueue()->isToTheHead());
    EXPECT_TRUE(testsupport::isNearColor(editor->document()->openedImage(), Qt::blue, 4));
    EXPECT_TRUE(testsupport::isNearColor(platform::imageFromFile(app.home.filePath(platform::kCurrentOriginalImageName)),
                                         Qt::red, 4));
}

}  // namespace

// An empty library shows the bundled samples, which open like any photo; saving an edit writes a
// new photo into the library (the sample itself cannot change), and the samples then give way.
TEST(AppFlow, AnEmptyLibraryOffersTheSamplePhotos)
{
    App app(false);
    PhotoLibraryModel* model = app.scene.imagePickerController()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(model->showsSamples());
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(model->index(row).data(PhotoLibraryModel::IsSampleRole).toBool());
        EXPECT_FALSE(QImage(model->index(row).data(PhotoLibraryModel::PathRole).toString()).isNull());
    }
    DeepFillEditPhotoViewController* editor = app.openRow(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->document()->openedImage().size(), QSize(600, 400));
    EXPECT_TRUE(editor->opening().photoPath.isEmpty());
    QSignalSpy saved(editor, &DeepFillEditPhotoViewController::saveFinished);
    editor->saveShare()->save();
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_TRUE(saved.at(0).at(0).toBool());
    model->reload();
    EXPECT_FALSE(model->showsSamples());
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(QImage(":/samples/coffee.jpg").size(), QSize(600, 400));
}

namespace {

QImage flat(const DeepFillEditPhotoViewController* editor, QColor colour)
{
    return testsupport::uniformImage(editor->displayedImage().width(), editor->displayedImage().height(), colour);
}

// What a finished quick line repair does to the editor: the repaired photo becomes a step of the
// document.
void finishQuickRepair(DeepFillEditPhotoViewController* editor, const QImage& repaired)
{
    ASSERT_TRUE(editor->document()->applyStep(repaired));
}

// The window shows, active, so that its keys reach the shortcuts.
void activate(App& app)
{
    QApplication::setQuitOnLastWindowClosed(false);
    app.scene.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.scene.window()));
}

QStringList listedNames(const App& app)
{
    QFile file(app.home.filePath("images.plist"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QString& entry : history::arrayOfStringsFromPropertyList(file.readAll()).value_or(QStringList()))
        names << QFileInfo(entry).fileName();
    return names;
}

// Closing the window over an unsaved repair asks as leaving the editor does: Cancel keeps the
// window and the editor, "Don't save" leaves and closes. The history is written either way.
TEST(AppWindow, ClosingOverAnUnsavedRepairAsksFirst)
{
    App app;
    DeepFillEditPhotoViewController* editor = app.openRow(0);
    ASSERT_NE(editor, nullptr);
    activate(app);
    finishQuickRepair(editor, flat(editor, Qt::green));
    ASSERT_TRUE(editor->document()->isModified());
    const size_t before = app.alerts.alerts.size();

    EXPECT_FALSE(app.scene.window()->close());
    ASSERT_EQ(app.alerts.alerts.size(), before + 1);
    EXPECT_EQ(app.alerts.alerts.back().message, platform::localizedString("alertSavePhotoString"));
    EXPECT_EQ(listedNames(app).size(), 2);
    app.alerts.choose("Cancel");
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.scene.window()->isVisible());
    EXPECT_EQ(app.scene.window()->topViewController(), editor);

    // Alt+F4 and the close button both arrive as a close event.
    QCloseEvent close;
    QApplication::sendEvent(app.scene.window(), &close);
    EXPECT_FALSE(close.isAccepted());
    ASSERT_EQ(app.alerts.alerts.size(), before + 2);
    app.alerts.choose("Don't save");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.scene.window()->isVisible(); }, 5000));
    EXPECT_EQ(app.scene.window()->viewControllers().size(), 1);
}

// A history that cannot be written (here the list's name is taken by a folder, as a full disk
// would refuse it) is said once, not at every step; the photo in the window keeps every edit.
TEST(AppWindow, AHistoryThatCannotBeWrittenIsSaidOnce)
{
    App app;
    DeepFillEditPhotoViewController* editor = app.openRow(0);
    ASSERT_NE(editor, nullptr);
    activate(app);
    platform::waitForGlobal();
    QFile::remove(app.home.filePath("images.plist"));
    ASSERT_TRUE(QDir().mkpath(app.home.filePath("images.plist")));
    const size_t before = app.alerts.alerts.size();

    finishQuickRepair(editor, flat(editor, Qt::green));
    finishQuickRepair(editor, flat(editor, Qt::blue));
    editor->undoImagesQueue()->waitForWrites();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.alerts.alerts.size() > before; }, 5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(app.alerts.alerts.size(), before + 1);
    EXPECT_EQ(app.alerts.alerts.back().title, platform::localizedString("historyNotSavedTitle"));
    EXPECT_TRUE(app.alerts.alerts.back().message.contains(QDir::toNativeSeparators(app.home.path())));
    EXPECT_EQ(editor->displayedImage().pixelColor(5, 5), QColor(Qt::blue));
}

// A PNG with transparency is edited over white and saved as a PNG with its transparency: the
// untouched part keeps its alpha, the edit shows as it did in the editor.
TEST(AppWindow, ATransparentPngIsSavedWithItsTransparency)
{
    App app(false);
    QImage glass(80, 60, QImage::Format_ARGB32);
    glass.fill(qRgba(200, 100, 50, 128));
    ASSERT_TRUE(glass.save(app.home.filePath("Pictures/glass.png")));
    app.scene.imagePickerController()->model()->reload();
    DeepFillEditPhotoViewController* editor = app.openRow(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(testsupport::isNearColor(editor->document()->openedImage(), QColor(227, 177, 152), 3));
    QImage edited = editor->displayedImage();
    QPainter(&edited).fillRect(QRect(10, 10, 8, 8), QColor(60, 160, 90));
    finishQuickRepair(editor, edited);

    // Saved as a person saves: the window's save button, then the sheet's choice.
    QToolButton* save = nullptr;
    for (QToolButton* button : app.scene.window()->navigationBar()->findChildren<QToolButton*>())
        if (button->defaultAction() == editor->saveAction())
            save = button;
    ASSERT_NE(save, nullptr);
    QSignalSpy saved(editor, &DeepFillEditPhotoViewController::saveFinished);
    QTest::mouseClick(save, Qt::LeftButton);  // saves at once
    ASSERT_TRUE(saved.wait(20000));
    ASSERT_TRUE(saved.at(0).at(0).toBool());
    const QStringList written = QDir(app.home.filePath("Pictures")).entryList({"glass-edited*"});
    ASSERT_EQ(written, QStringList{"glass-edited.png"});
    const QImage kept = QImage(app.home.filePath("Pictures/glass-edited.png")).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(kept.pixel(50, 40)), 128);
    EXPECT_GE(qAlpha(kept.pixel(13, 13)), 128);  // from around the edit, or more for its dark colour
    EXPECT_TRUE(testsupport::isNearColor(platform::composedOverWhite(kept).copy(10, 10, 8, 8), QColor(60, 160, 90), 3));
    EXPECT_TRUE(testsupport::isNearColor(platform::composedOverWhite(kept).copy(40, 30, 30, 20), QColor(227, 177, 152), 3));
}

// Without an unsaved repair the window closes at once, over the editor or the picker.
TEST(AppWindow, ClosingWithNothingUnsavedClosesAtOnce)
{
    App app;
    DeepFillEditPhotoViewController* editor = app.openRow(0);
    ASSERT_NE(editor, nullptr);
    activate(app);
    const size_t before = app.alerts.alerts.size();
    app.scene.window()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.scene.window()->isVisible(); }, 5000));
    EXPECT_EQ(app.alerts.alerts.size(), before);

    App other;
    activate(other);
    EXPECT_TRUE(other.scene.window()->close());
    EXPECT_FALSE(other.scene.window()->isVisible());
}

// After undo and a new edit there is nothing to redo; Ctrl+Y redoes like the standard key.
TEST(AppWindow, RedoFollowsTheHistoryAndCtrlYRedoes)
{
    App app;
    DeepFillEditPhotoViewController* editor = app.openRow(0);
    ASSERT_NE(editor, nullptr);
    activate(app);
    QWidget* window = app.scene.window();
    const QColor photo = testsupport::meanColor(editor->displayedImage());
    EXPECT_FALSE(editor->redoAction()->isEnabled());
    finishQuickRepair(editor, flat(editor, Qt::green));
    finishQuickRepair(editor, flat(editor, Qt::blue));
    EXPECT_FALSE(editor->redoAction()->isEnabled());
    EXPECT_EQ(editor->redoButtonImage(), "undo_right_gray");

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::isNearColor(editor->displayedImage(), Qt::green, 4));
    EXPECT_TRUE(editor->redoAction()->isEnabled());
    QTest::keyClick(window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->displayedImage(), flat(editor, Qt::blue));
    EXPECT_FALSE(editor->redoAction()->isEnabled());

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::isNearColor(editor->displayedImage(), Qt::green, 4));
    finishQuickRepair(editor, flat(editor, Qt::yellow));
    EXPECT_FALSE(editor->redoAction()->isEnabled());
    EXPECT_EQ(editor->redoButtonImage(), "undo_right_gray");
    EXPECT_TRUE(editor->undoImagesQueue()->isToTheEnd());
    QTest::keyClick(window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->displayedImage(), flat(editor, Qt::yellow));
    // Back through the history: green, then the photo; blue is gone.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::isNearColor(editor->displayedImage(), Qt::green, 4));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::isNearColor(editor->displayedImage(), photo, 4));
    EXPECT_TRUE(editor->undoImagesQueue()->isToTheHead());
    EXPECT_EQ(listedNames(app).size(), 1);
}

TEST(AppWindow, CtrlCommaOpensTheSettings)
{
    App app;
    activate(app);
    QTest::keyClick(app.scene.window(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_NE(qobject_cast<VellumoSettingViewController*>(app.scene.window()->topViewController()), nullptr);
}

struct CountingReview : ReviewRequester
{
    int requests = 0;
    void requestReview(QWidget*) override { ++requests; }
};

// "Save" in the prompt of a closing window: the photo is written after the editor has gone, and
// the review request, which could not be shown, is kept for a later save.
TEST(AppWindow, ASaveFinishingAfterTheEditorWentKeepsTheReviewRequest)
{
    App app;
    platform::UserDefaults::setInteger("SavedImageNumber", 1);  // the next counted save would ask
    CountingReview review;
    {
        DeepFillEditPhotoViewController* editor = app.openRow(0);
        ASSERT_NE(editor, nullptr);
        editor->saveShare()->setReviewRequester(&review);
        activate(app);
        finishQuickRepair(editor, flat(editor, Qt::green));
        app.scene.window()->close();
        app.alerts.choose("Save");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.scene.window()->isVisible(); }, 5000));
    }
    const QDir library(app.home.filePath("Pictures"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.entryList(QDir::Files).size() == 3; }, 20000));
    platform::waitForGlobal();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(review.requests, 0);
    EXPECT_FALSE(platform::UserDefaults::boolForKey("StoreReview"));
    EXPECT_EQ(platform::UserDefaults::integerForKey("SavedImageNumber"), 1);

    // A save in an open editor does ask.
    app.scene.window()->show();
    DeepFillEditPhotoViewController* editor = app.openRow(1);
    ASSERT_NE(editor, nullptr);
    editor->saveShare()->setReviewRequester(&review);
    QSignalSpy asked(editor, &DeepFillEditPhotoViewController::reviewRequested);
    editor->saveShare()->save();
    ASSERT_TRUE(asked.wait(20000));
    EXPECT_EQ(review.requests, 1);
    EXPECT_TRUE(platform::UserDefaults::boolForKey("StoreReview"));
}

// Steps recorded and the program gone without leaving the editor: the next start's recent-edit
// cell reopens the newest state, and each undo shows the state before, once.
TEST(AppWindow, TheNextStartReopensEveryStepOnce)
{
    App app;
    QColor photo;
    {
        DeepFillEditPhotoViewController* editor = app.openRow(0);
        ASSERT_NE(editor, nullptr);
        photo = testsupport::meanColor(editor->displayedImage());
        finishQuickRepair(editor, flat(editor, Qt::green));
        finishQuickRepair(editor, flat(editor, Qt::blue));
        editor->undoImagesQueue()->waitForWrites();
    }

    SceneDelegate next;
    next.setAlertPresenter(&app.alerts);
    next.sceneWillConnect(QString());
    next.window()->resize(390, 844);
    next.window()->show();
    next.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(next.window()));
    PhotoLibraryModel* model = next.imagePickerController()->model();
    ASSERT_TRUE(model->index(0).data(PhotoLibraryModel::IsRecentEditRole).toBool());
    QSignalSpy opened(&next, &SceneDelegate::editorOpened);
    next.imagePickerController()->selectIndex(model->index(0));
    ASSERT_EQ(opened.size(), 1);
    auto* editor = opened.takeFirst().at(0).value<DeepFillEditPhotoViewController*>();
    EXPECT_TRUE(testsupport::isNearColor(editor->displayedImage(), Qt::blue, 4));

    QTest::keyClick(next.window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::isNearColor(editor->displayedImage(), Qt::green, 4));
    QTest::keyClick(next.window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::isNearColor(editor->displayedImage(), photo, 4));
    EXPECT_TRUE(editor->undoImagesQueue()->isToTheHead());
    EXPECT_EQ(editor->undoButtonImage(), "undo_left_gray");
}

}  // namespace
