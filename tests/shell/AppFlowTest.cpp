#include "editor/DeepFillEditPhotoViewController.h"
#include "history/DeepFillUndoImagesQueue.h"
#include "painting/TouchDrawView.h"
#include "platform/AlertPresenter.h"
#include "platform/Dispatch.h"
#include "platform/ImageFiles.h"
#include "platform/UserDefaults.h"
#include "shell/DeepFillNavigationController.h"
#include "shell/PhotoIntake.h"
#include "shell/SceneDelegate.h"
#include "support/TestSupport.h"
#include "shell/StartupIntroduction.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct RecordingAlerts : platform::AlertPresenter
{
    std::vector<platform::Alert> alerts;
    void present(const platform::Alert& alert) override { alerts.push_back(alert); }
};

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
    EXPECT_EQ(editor->sourceImage.size(), QSize(800, 600));
    const EditorLayout layout = arrangeImageView({800, 600}, QSizeF(editor->size()));
    EXPECT_EQ(editor->imageView()->geometry(), layout.imageViewFrame.toRect());
    EXPECT_EQ(editor->drawView()->geometry(), editor->imageView()->geometry());
    EXPECT_FALSE(editor->drawView()->isEnabled());

    platform::waitForGlobal();
    EXPECT_FALSE(platform::imageFromFile(app.home.filePath(intake::kCurrentOriginalImageName)).isNull());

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
    EXPECT_FALSE(QFile::exists(app.home.filePath(intake::kCurrentOriginalImageName)));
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
    EXPECT_TRUE(editor->isInitUndoQueueFromDisk);
    EXPECT_FALSE(editor->undoImagesQueue()->isToTheHead());
    EXPECT_TRUE(testsupport::isNearColor(editor->sourceImage, Qt::blue, 4));
    EXPECT_TRUE(testsupport::isNearColor(platform::imageFromFile(app.home.filePath(intake::kCurrentOriginalImageName)),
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
    EXPECT_EQ(editor->sourceImage.size(), QSize(600, 400));
    EXPECT_TRUE(editor->openedPhotoPath.isEmpty());
    QSignalSpy saved(editor, &DeepFillEditPhotoViewController::saveFinished);
    editor->saveDisplayedImage();
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_TRUE(saved.at(0).at(0).toBool());
    model->reload();
    EXPECT_FALSE(model->showsSamples());
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(QImage(":/samples/coffee.jpg").size(), QSize(600, 400));
}
