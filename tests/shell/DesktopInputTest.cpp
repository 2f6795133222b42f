// The assembled program driven the way a person at a desktop drives it: mouse clicks on the real
// buttons and strokes on the photo's viewport, keys on the window. Nothing here calls an action
// method where a person would click.

#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/RepairController.h"
#include "ui/editor/SaveShareController.h"
#include "ui/editor/EditorToolbar.h"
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
#include "support/DesktopFixture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QWheelEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using desktop::Desktop;
using desktop::meanDifference;
using desktop::RecordingAlerts;
using desktop::waitFor;

// At 1x and zoomed in about 3x (five presses of +, centred on the mark).
class StrokeToResults : public ::testing::TestWithParam<int>
{
};

TEST_P(StrokeToResults, StrokeGoNineResultsDoneAndUndoByClicking)
{
    Desktop d;
    d.openThePhoto();
    const QImage before = d.editor->displayedImage();
    d.enterRemoveObjects();
    d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));
    ASSERT_TRUE(d.editor->tools()->brushSizeView()->isVisible());
    if (GetParam() > 0) {
        // Zoom about the mark with Ctrl+wheel, as a mouse user does.
        for (int i = 0; i < GetParam(); ++i) {
            const QPoint at = d.onPhoto(0.49, 0.5);
            QWheelEvent wheel(at, d.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(d.viewport(), &wheel);
        }
        ASSERT_GT(d.editor->scrollView()->zoomScale(), 2.9);
        ASSERT_TRUE(d.viewport()->rect().contains(d.onPhoto(0.4, 0.5)));
        ASSERT_TRUE(d.viewport()->rect().contains(d.onPhoto(0.58, 0.5)));
    }

    QTest::mousePress(d.viewport(), Qt::LeftButton, {}, d.onPhoto(0.4, 0.5));
    // Painting starts: the size panel makes way.
    EXPECT_FALSE(d.editor->tools()->brushSizeView()->isVisible());
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(d.viewport(), d.onPhoto(0.4 + 0.03 * i, 0.5));
    QTest::mouseRelease(d.viewport(), Qt::LeftButton, {}, d.onPhoto(0.58, 0.5));

    DeepFillAssitanceFunctionView* bar = d.editor->tools()->assistanceBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->goActionButton()->isVisible());
    EXPECT_EQ(bar->goActionButtonTag(), 1);  // shown once: GO pulses

    // Where the photo lies in the window: no step of the repair may move or scale it.
    const auto photoInWindow = [&d] {
        const QRectF frame = d.editor->imageView()->geometry();
        return QRectF(d.editor->containerToWindow(frame.topLeft()), d.editor->containerToWindow(frame.bottomRight()));
    };
    const QRectF shown = photoInWindow();

    QSignalSpy finished(d.editor, &DeepFillEditPhotoViewController::repairRunFinished);
    d.click(bar->goActionButton());
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    ASSERT_TRUE(d.editor->repairs()->resultBar());
    EXPECT_NE(d.editor->displayedImage(), before);
    EXPECT_EQ(photoInWindow(), shown) << "after GO";
    // The bar's buttons are out of reach, its dark face stays.
    EXPECT_TRUE(d.scene.window()->isNavigationBarConcealed());
    EXPECT_TRUE(d.scene.window()->navigationBar()->isVisible());

    for (int n = 2; n <= DeepFillEditPhotoViewController::kMaximumAlternatives; ++n) {
        d.click(d.editor->repairs()->resultBar()->tryAnotherButton());
        ASSERT_TRUE(waitFor([&] { return finished.size() == n; })) << "result " << n;
    }
    EXPECT_EQ(photoInWindow(), shown) << "after the other results";
    EXPECT_EQ(d.editor->findChildren<QToolButton*>().contains(d.editor->repairs()->resultBar()->previousResultButton()), true);
    const QImage ninth = d.editor->displayedImage();
    d.click(d.editor->repairs()->resultBar()->previousResultButton());
    EXPECT_NE(d.editor->displayedImage(), ninth);

    d.click(d.editor->repairs()->resultBar()->doneButton());
    EXPECT_FALSE(d.editor->repairs()->resultBar());
    QApplication::processEvents();  // the bars come back and the layout settles
    EXPECT_EQ(photoInWindow(), shown) << "after Done";
    EXPECT_FALSE(d.scene.window()->isNavigationBarConcealed());
    const QRectF marked(0.36, 0.44, 0.26, 0.12);
    const double repaired = meanDifference(d.editor->displayedImage(), before, marked);
    QToolButton* undo = d.navigationButton(d.editor->undoAction());
    ASSERT_TRUE(waitFor([&] { return undo && undo->isEnabled(); }));
    // Clicked at once: the step handed to the history's writer must be found all the same.
    d.click(undo);
    const double undone = meanDifference(d.editor->displayedImage(), before, marked);
    EXPECT_LT(undone, repaired / 4) << repaired;
    QApplication::processEvents();
    EXPECT_EQ(photoInWindow(), shown) << "after Undo";
}

INSTANTIATE_TEST_SUITE_P(Zoom, StrokeToResults, ::testing::Values(0, 5));

// Previous mark steps the last stroke back, Clear all drops every mark; both by click. The loupe
// lies inside the window while drawing, at 1x and zoomed.
TEST(DesktopInput, MarkButtonsAndTheLoupeAtOneAndThreeTimes)
{
    Desktop d;
    d.openThePhoto();
    d.enterRemoveObjects();
    d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));
    const QRect window = d.editor->window()->rect();

    const QRect loupeAtOne = d.stroke(d.onPhoto(0.2, 0.3), d.onPhoto(0.3, 0.3));
    ASSERT_TRUE(loupeAtOne.isValid());
    EXPECT_TRUE(window.contains(loupeAtOne)) << loupeAtOne.x() << "," << loupeAtOne.y();
    d.stroke(d.onPhoto(0.2, 0.6), d.onPhoto(0.3, 0.6));
    TouchDrawCanvas& canvas = d.editor->drawView()->canvas();
    const std::uint64_t twoStrokes = canvas.curSelectMaskIndex;

    DeepFillAssitanceFunctionView* bar = d.editor->tools()->assistanceBar();
    ASSERT_TRUE(bar->isVisible());
    d.click(bar->preButton());
    EXPECT_LT(canvas.curSelectMaskIndex, twoStrokes);
    d.click(bar->nextButton());
    EXPECT_EQ(canvas.curSelectMaskIndex, twoStrokes);
    d.click(bar->clearAllButton());
    EXPECT_EQ(canvas.curSelectMaskIndex, 0u);

    d.editor->setFocus();
    for (int i = 0; i < 5; ++i)  // 1.25^5: about 3x
        QTest::keyClick(d.editor, Qt::Key_Plus);
    ASSERT_GT(d.editor->scrollView()->zoomScale(), 2.9);
    // Somewhere on the photo that the zoomed view shows.
    QPoint from;
    for (double f = 0.05; f < 1.0 && from.isNull(); f += 0.05)
        for (double g = 0.05; g < 1.0 && from.isNull(); g += 0.05)
            if (d.viewport()->rect().adjusted(40, 40, -40, -40).contains(d.onPhoto(f, g)) &&
                d.viewport()->rect().adjusted(40, 40, -40, -40).contains(d.onPhoto(f, g) + QPoint(30, 0)))
                from = d.onPhoto(f, g);
    ASSERT_FALSE(from.isNull());
    const QRect loupeZoomed = d.stroke(from, from + QPoint(30, 0));
    ASSERT_TRUE(loupeZoomed.isValid());
    EXPECT_TRUE(window.contains(loupeZoomed)) << loupeZoomed.x() << "," << loupeZoomed.y();

    // The size preview sits in the middle of what the view shows, zoomed or not.
    TouchDrawView* canvasView = d.editor->drawView();
    const QPointF previewInWindow = d.editor->containerToWindow(canvasView->mapToParent(canvasView->previewCentre()));
    const QPointF viewCentre = d.viewport()->mapTo(d.editor->window(), d.viewport()->rect().center());
    EXPECT_LT((previewInWindow - viewCentre).manhattanLength(), 3.0);
}

// The tools answer their letters only while their group shows, and a quick line repair keeps the
// group and its tools until it has handed back; the canvas then draws again with the line tool.
TEST(DesktopInput, KeysChooseToolsOfTheShownGroupOnly)
{
    Desktop d;
    d.openThePhoto();
    d.editor->setFocus();
    QTest::keyClick(d.editor, Qt::Key_B);  // no group entered: nothing happens
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::MoveAndZoom);
    QTest::keyClick(d.editor, Qt::Key_R);
    ASSERT_TRUE(waitFor([&] { return d.editor->tools()->assistanceBar() != nullptr; }));
    QTest::keyClick(d.editor, Qt::Key_B);
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::Brush);
    EXPECT_TRUE(d.toolbarButton(d.editor->toolAction(Tool::Brush))->tag() == 1);
    QTest::keyClick(d.editor, Qt::Key_L);  // a line tool: not in this group
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::Brush);
    QTest::keyClick(d.editor, Qt::Key_Escape);
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::MoveAndZoom);
    EXPECT_FALSE(d.editor->drawView()->isEnabled());

    QTest::keyClick(d.editor, Qt::Key_W);
    ASSERT_TRUE(waitFor([&] { return d.editor->tools()->lineWidthView() != nullptr; }));
    QTest::keyClick(d.editor, Qt::Key_L);
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::StraightLine);
    EXPECT_TRUE(d.editor->drawView()->isEnabled());
}

// A photo with a dark wire across it, and where the wire lies.
QImage wiredPhoto()
{
    QImage wired(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < wired.height(); ++y)
        for (int x = 0; x < wired.width(); ++x)
            wired.setPixel(x, y, qRgb(120 + x / 8, 150 + y / 8, 200));
    for (int x = 0; x < wired.width(); ++x)
        for (int dy = -1; dy <= 1; ++dy)
            wired.setPixel(x, 200 + x / 10 + dy, qRgb(10, 10, 10));
    return wired;
}

int wireAt(int x)
{
    return 200 + x / 10;
}

// The straight-line tool chosen by click, and the wire traced along by mouse.
ToolBarButton* traceTheWire(Desktop& d)
{
    d.editor->setFocus();
    QTest::keyClick(d.editor, Qt::Key_W);
    EXPECT_TRUE(waitFor([&] { return d.editor->tools()->lineWidthView() != nullptr; }));
    ToolBarButton* straight = d.toolbarButton(d.editor->toolAction(Tool::StraightLine));
    d.click(straight);
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::StraightLine);
    const auto at = [&](int x) { return d.onPhoto(x / 640.0, wireAt(x) / 480.0); };
    QTest::mousePress(d.viewport(), Qt::LeftButton, {}, at(100));
    for (int x = 120; x <= 400; x += 20)
        QTest::mouseMove(d.viewport(), at(x));
    QTest::mouseRelease(d.viewport(), Qt::LeftButton, {}, at(400));
    return straight;
}

int darkAlongTheWire(const QImage& photo)
{
    int dark = 0;
    for (int x = 150; x < 350; ++x)
        dark += qGray(photo.pixel(x, wireAt(x))) < 40;
    return dark;
}

// While a wire's quick repair runs, nothing may change the face or the tool under it (Back, the
// line tools wait); its hand-back leaves the line tool drawing on the line face.
TEST(DesktopInput, AQuickLineRepairHoldsTheToolsUntilItHandsBack)
{
    Desktop d(wiredPhoto());
    d.openThePhoto();
    ToolBarButton* straight = traceTheWire(d);
    ASSERT_TRUE(d.editor->repairs()->quickRepair()->isRunning());

    ToolBarButton* back = d.toolbarButton(d.editor->backToToolGroupsAction());
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(straight->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    QTest::keyClick(d.editor, Qt::Key_C);
    EXPECT_EQ(d.editor->tools()->toolGroup(), ToolGroup::RemoveLines);
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::StraightLine);
    EXPECT_FALSE(d.editor->drawView()->isEnabled());

    ASSERT_TRUE(waitFor([&] { return !d.editor->repairs()->quickRepair()->isRunning(); }));
    EXPECT_EQ(d.editor->tools()->toolGroup(), ToolGroup::RemoveLines);
    EXPECT_TRUE(d.editor->drawView()->isEnabled());
    EXPECT_TRUE(straight->isEnabled());
    EXPECT_TRUE(back->isEnabled());
    EXPECT_LT(darkAlongTheWire(d.editor->displayedImage()), 10);
}

// Esc stops a quick line repair as it stops a GO: the photo stays as it was, with no history
// step, and the line tool draws again.
TEST(DesktopInput, EscStopsAQuickLineRepair)
{
    Desktop d(wiredPhoto());
    d.openThePhoto();
    const QImage before = d.editor->displayedImage();
    ToolBarButton* straight = traceTheWire(d);
    ASSERT_TRUE(d.editor->repairs()->quickRepair()->isRunning());
    QTest::keyClick(d.editor, Qt::Key_Escape);
    EXPECT_FALSE(d.editor->repairs()->quickRepair()->isRunning());
    platform::waitForGlobal();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.editor->displayedImage(), before);
    EXPECT_FALSE(d.editor->undoAction()->isEnabled());
    EXPECT_EQ(d.editor->tools()->toolGroup(), ToolGroup::RemoveLines);
    EXPECT_TRUE(d.editor->drawView()->isEnabled());
    EXPECT_TRUE(straight->isEnabled());
    EXPECT_GT(darkAlongTheWire(d.editor->displayedImage()), 150);
}

}  // namespace
