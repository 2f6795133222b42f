#pragma once

// The whole program assembled on a temporary home, driven the way a person at a desktop drives it:
// mouse clicks on the real buttons and strokes on the photo's viewport, keys on the window.

#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/EditorToolbar.h"
#include "ui/editor/RepairController.h"
#include "ui/editor/SaveShareController.h"
#include "ui/painting/MagnifierView.h"
#include "ui/painting/ToolPanels.h"
#include "ui/painting/TouchDrawView.h"
#include "core/platform/AlertPresenter.h"
#include "core/platform/Dispatch.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/PhotoPickerViewController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"
#include "support/RecordingAlerts.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace desktop {

using testsupport::RecordingAlerts;

// Mean absolute difference per channel of two images of one size (the history keeps its steps
// in a compressed format, so a restored step is close, not identical).
inline double meanDifference(const QImage& a, const QImage& b, QRectF fractions)
{
    const QRect box(int(fractions.x() * a.width()), int(fractions.y() * a.height()),
                    int(fractions.width() * a.width()), int(fractions.height() * a.height()));
    const QImage x = a.copy(box).convertToFormat(QImage::Format_RGB32);
    const QImage y = b.copy(box).convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return 255.0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

inline bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 60000);
}

// The whole program on a temporary home whose library holds one textured photo; no repair
// network is installed, so every repair is the built-in engine's.
struct Desktop
{
    testsupport::TempHome home;
    testsupport::ModelDir models{testsupport::ModelDir::Contents::None};
    RecordingAlerts alerts;
    SceneDelegate scene;
    DeepFillEditPhotoViewController* editor = nullptr;

    // A real photo by default: the history keeps JPEG steps, which noise would not survive.
    explicit Desktop(const QImage& photo = QImage(":/samples/coffee.jpg"))
    {
        const QString library = home.filePath("Pictures");
        QDir().mkpath(library);
        photo.save(library + "/photo.png");
        platform::UserDefaults::setObject("LibraryFolder", library);
        scene.setAlertPresenter(&alerts);
        introduction::markAllSeen();
        scene.sceneWillConnect(QString());
        scene.window()->resize(500, 844);
        scene.window()->show();
        scene.window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(scene.window()));
    }

    ~Desktop()
    {
        if (editor)
            waitFor([&] { return !editor->isRepairRunning(); });
        platform::waitForGlobal();
    }

    // A click on the photo's cell in the grid opens the editor.
    void openThePhoto()
    {
        QSignalSpy opened(&scene, &SceneDelegate::editorOpened);
        QListView* grid = scene.imagePickerController()->grid();
        const QModelIndex cell = grid->model()->index(0, 0);
        const QPoint centre = grid->visualRect(cell).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(opened.wait(20000) || opened.size() == 1);
        editor = opened.takeFirst().at(0).value<DeepFillEditPhotoViewController*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(waitFor([&] { return editor->isVisible() && editor->drawView(); }));
    }

    ToolBarButton* toolbarButton(QAction* action) const
    {
        for (ToolBarButton* button : editor->tools()->toolbar()->findChildren<ToolBarButton*>())
            if (button->boundAction() == action && button->isVisible())
                return button;
        return nullptr;
    }

    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->accessibleName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    void enterRemoveObjects()
    {
        click(toolbarButton(editor->removeObjectsAction()));
        ASSERT_TRUE(waitFor([&] { return editor->tools()->assistanceBar() != nullptr; }));
    }

    QWidget* viewport() const { return editor->scrollView()->viewport(); }

    // A point of the photo (fractions of its size) on the viewport, through zoom and scroll.
    QPoint onPhoto(double fx, double fy) const
    {
        const QRect photo = editor->imageView()->geometry();
        const QPointF inContainer(photo.x() + fx * photo.width(), photo.y() + fy * photo.height());
        return editor->scrollView()->viewport()->mapFrom(editor->window(),
                                                         editor->containerToWindow(inContainer).toPoint());
    }

    // Press, drag in steps, release on the viewport; during the drag the loupe's frame is taken.
    QRect stroke(QPoint from, QPoint to)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        QRect loupe;
        for (int i = 1; i <= 8; ++i) {
            QTest::mouseMove(viewport(), from + (to - from) * i / 8);
            for (auto* view : editor->window()->findChildren<MagnifierView*>())
                if (view->isVisible())
                    loupe = view->geometry();
        }
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
        return loupe;
    }

    QToolButton* navigationButton(QAction* action) const
    {
        for (QToolButton* button : scene.window()->navigationBar()->findChildren<QToolButton*>())
            if (button->defaultAction() == action)
                return button;
        return nullptr;
    }
};

}  // namespace desktop
