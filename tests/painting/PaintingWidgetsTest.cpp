/*
 * Drives the painting widgets with synthetic mouse and touch events and checks the state they
 * leave behind. Screen builds the editor-like widget tree that most tests share: a canvas placed
 * over the image view, the brush and assistance panels, and a 1560 x 1040 source image that is
 * four times the canvas size. The tests cover how strokes become mask entries, how the overlay
 * forwards strokes, the brush panel's hide timer and delegate calls, the line width choice kept
 * from one panel to the next, when the assistance bar may show, where the loupe sits and how it
 * enlarges, and inverseColor.
 */
#include "ui/painting/MagnifierView.h"
#include "ui/painting/ToolPanels.h"
#include "ui/painting/TouchDrawView.h"
#include "ui/painting/ViewTags.h"
#include "core/platform/Localization.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Delivers the event straight to target, with position in target's own coordinates; a release
// reports no held buttons and every other type reports the left button, as a real press or move
// would.
void sendMouse(QWidget* target, QEvent::Type type, QPointF position)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, target->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// An editor-like stack: root > overlay (black margin) > image view (888) + canvas (999), with
// the two panels in the root.
struct Screen
{
    QWidget root;
    DeepFillSuperOverView* overlay;
    QLabel* imageView;
    TouchDrawView* canvas;
    DeepFillSetBrushSizeView* brushPanel;
    DeepFillAssitanceFunctionView* assistance;

    Screen()
    {
        // The canvas takes the image view's geometry, so canvas and image-view coordinates agree;
        // in overlay coordinates the photo spans y 200..460.
        root.resize(390, 844);
        overlay = new DeepFillSuperOverView(&root);
        overlay->setGeometry(0, 0, 390, 700);
        imageView = new QLabel(overlay);
        viewtags::setTag(imageView, viewtags::kImageView);
        imageView->setGeometry(0, 200, 390, 260);
        QPixmap photo(390, 260);
        photo.fill(QColor(200, 180, 120));
        imageView->setPixmap(photo);
        canvas = new TouchDrawView(overlay);
        canvas->setGeometry(imageView->geometry());
        canvas->canvas().appendBaseEntry();
        // The factor of 4 between this image and the 390 x 260 canvas is what the smart-mark
        // test's expected crop and points are computed from.
        QImage source(1560, 1040, QImage::Format_RGB32);
        source.fill(Qt::gray);
        canvas->setSourceImage(source);
        overlay->setDrawView(canvas);
        brushPanel = new DeepFillSetBrushSizeView(&root);
        brushPanel->setGeometry(0, 745, 390, 50);
        assistance = new DeepFillAssitanceFunctionView(&root);
        // Both panels share one geometry and start hidden; root.show makes the isVisible checks
        // below meaningful.
        assistance->setGeometry(0, 745, 390, 50);
        assistance->setCanvas(canvas);
        assistance->setTintBackdrop(overlay);
        canvas->setBrushSizeView(brushPanel);
        canvas->setAssistanceFunctionView(assistance);
        brushPanel->hide();
        assistance->hide();
        root.show();
    }
};

TEST(TouchDrawView, MouseStrokeFilesSegmentsAndShowsTheLoupe)
{
    Screen s;
    sendMouse(s.canvas, QEvent::MouseButtonPress, {50, 50});
    // The loupe appears on press and goes on release.
    EXPECT_TRUE(s.canvas->hasMagnifierView());
    sendMouse(s.canvas, QEvent::MouseMove, {60, 50});
    sendMouse(s.canvas, QEvent::MouseMove, {70, 55});
    sendMouse(s.canvas, QEvent::MouseButtonRelease, {70, 55});
    EXPECT_FALSE(s.canvas->hasMagnifierView());

    const auto& entries = s.canvas->canvas().touchDrawViewMaskObjects;
    // A press and two moves file two segments after the base entry appended in Screen, which makes
    // three entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].line.begin, QPointF(50, 50));
    EXPECT_EQ(entries[2].line.end, QPointF(70, 55));
    // Each segment records the canvas size its points were taken in.
    EXPECT_EQ(entries[2].line.frameSize, QSizeF(390, 260));
    EXPECT_EQ(s.canvas->canvas().lineNumber, 1u);
    // The stroke's end offers the assistance bar, which now has something to step through.
    EXPECT_TRUE(s.assistance->isVisible());
    // The tag is 0 while there is nothing to step through and 1 after this stroke.
    EXPECT_EQ(s.assistance->goActionButtonTag(), 1);
}

// A smart-mark stroke hands the crop around it and the stroke in crop pixels to the editor,
// and the stroke list is empty again once the call returns.
TEST(TouchDrawView, SmartMarkStrokeHandsCropAndStrokeOver)
{
    Screen s;
    // Overrides only the grabcut hand-over and keeps its arguments so they can be checked
    // afterwards.
    struct Recorder : TouchDrawViewDelegate
    {
        QSize crop;
        QPointF origin;
        std::vector<Line> lines;
        void cuttedImageForGrabcut(const QImage& image, QPointF o, const std::vector<Line>& l) override
        {
            crop = image.size();
            origin = o;
            lines = l;
        }
    } recorder;
    s.canvas->setDelegate(&recorder);
    s.canvas->canvas().smartMarkModeOn = true;
    sendMouse(s.canvas, QEvent::MouseButtonPress, {100, 100});
    sendMouse(s.canvas, QEvent::MouseMove, {150, 120});
    sendMouse(s.canvas, QEvent::MouseButtonRelease, {150, 120});

    // Image 1560 wide on a 390-unit canvas: x 4; the margin is 4 x 25 = 100 pixels.
    EXPECT_EQ(recorder.origin, QPointF(300, 300));
    // Canvas points (100,100) and (150,120) become image points (400,400) and (600,480); a margin
    // of 100 gives the origin (300,300) and a crop of 200 + 200 by 80 + 200, that is 400 x 280.
    EXPECT_EQ(recorder.crop, QSize(400, 280));
    ASSERT_EQ(recorder.lines.size(), 1u);
    // In crop pixels the stroke runs from (400-300, 400-300) to (600-300, 480-300).
    EXPECT_EQ(recorder.lines[0].begin, QPointF(100, 100));
    EXPECT_EQ(recorder.lines[0].end, QPointF(300, 180));
    EXPECT_TRUE(s.canvas->canvas().smartMarkLines.empty());
    // A smart-mark stroke files no mask segments, so only the base entry is left.
    EXPECT_EQ(s.canvas->canvas().touchDrawViewMaskObjects.size(), 1u);
}

TEST(TouchDrawView, TouchStrokeFilesSegments)
{
    Screen s;
    // The device is kept alive until the test ends, so every touch event below refers to a live
    // device.
    const std::unique_ptr<QPointingDevice> owner(QTest::createTouchDevice());  // the caller owns it
    QPointingDevice* device = owner.get();
    QTest::touchEvent(s.canvas, device).press(0, QPoint(10, 10));
    QTest::touchEvent(s.canvas, device).move(0, QPoint(30, 12));
    QTest::touchEvent(s.canvas, device).move(0, QPoint(40, 20));
    QTest::touchEvent(s.canvas, device).release(0, QPoint(40, 20));
    const auto& entries = s.canvas->canvas().touchDrawViewMaskObjects;
    ASSERT_EQ(entries.size(), 3u);
    // Touch points are filed in canvas coordinates, as mouse points are.
    EXPECT_EQ(entries[1].line.begin, QPointF(10, 10));
    EXPECT_EQ(entries[2].line.end, QPointF(40, 20));
}

// A stroke that starts in the black margin begins where it enters the photo.
TEST(DeepFillSuperOverView, ForwardsFromWhereTheStrokeEntersThePhoto)
{
    Screen s;
    // With the photo at y 200..460 in the overlay, y 150 and 180 both lie in the margin, so
    // nothing is forwarded yet.
    sendMouse(s.overlay, QEvent::MouseButtonPress, {100, 150});  // margin above the photo
    sendMouse(s.overlay, QEvent::MouseMove, {100, 180});
    EXPECT_EQ(s.overlay->touchstates(), 0u);
    sendMouse(s.overlay, QEvent::MouseMove, {100, 210});  // enters at canvas (100, 10)
    // touchstates counts the points forwarded in the current stroke and goes back to 0 on release.
    EXPECT_EQ(s.overlay->touchstates(), 1u);
    sendMouse(s.overlay, QEvent::MouseMove, {110, 240});
    EXPECT_EQ(s.overlay->touchstates(), 2u);
    sendMouse(s.overlay, QEvent::MouseMove, {110, 600});  // outside again: dropped
    sendMouse(s.overlay, QEvent::MouseButtonRelease, {110, 600});
    EXPECT_EQ(s.overlay->touchstates(), 0u);

    const auto& entries = s.canvas->canvas().touchDrawViewMaskObjects;
    // Only the part inside the photo becomes a segment, from (100,10) to (110,40); the point at y
    // 600 adds nothing.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].line.begin, QPointF(100, 10));
    EXPECT_EQ(entries[1].line.end, QPointF(110, 40));
    EXPECT_EQ(s.canvas->canvas().lineNumber, 1u);
}

TEST(DeepFillSuperOverView, StrokeThatNeverEntersForwardsNothing)
{
    Screen s;
    // This stroke stays in the margin above the photo from start to end.
    sendMouse(s.overlay, QEvent::MouseButtonPress, {100, 100});
    sendMouse(s.overlay, QEvent::MouseMove, {150, 120});
    sendMouse(s.overlay, QEvent::MouseButtonRelease, {150, 120});
    // Only the base entry remains, and no line is counted.
    EXPECT_EQ(s.canvas->canvas().touchDrawViewMaskObjects.size(), 1u);
    EXPECT_EQ(s.canvas->canvas().lineNumber, 0u);

    s.canvas->setEnabled(false);  // user interaction off: nothing is forwarded
    sendMouse(s.overlay, QEvent::MouseButtonPress, {100, 250});
    sendMouse(s.overlay, QEvent::MouseMove, {120, 260});
    sendMouse(s.overlay, QEvent::MouseButtonRelease, {120, 260});
    EXPECT_EQ(s.canvas->canvas().touchDrawViewMaskObjects.size(), 1u);
}

// Records each size and type the panel delivers and counts the hide notifications.
struct SizeRecorder : DeepFillSetBrushSizeProtocol
{
    std::vector<std::pair<float, std::uint64_t>> sizes;
    int timerFires = 0;
    void sizeValueChanged(float size, std::uint64_t type) override { sizes.emplace_back(size, type); }
    void setBrushSizeViewHiddenTimerFire() override { ++timerFires; }
};

struct PanelCase
{
    std::uint64_t type;
    bool sends;
};

class BrushSizePanelTest : public ::testing::TestWithParam<PanelCase>
{};

TEST_P(BrushSizePanelTest, SendsSizesForBrushAndEraserOnly)
{
    DeepFillSetBrushSizeView panel;
    SizeRecorder recorder;
    panel.setDelegate(&recorder);
    panel.setType(GetParam().type);
    panel.show();
    // Showing the panel starts its hide timer.
    EXPECT_TRUE(panel.timer()->isActive());
    // Any change of the value (a drag, a click on the track, a key) starts the pause afresh; a
    // value set without a release must not leave the panel up for good.
    panel.timer()->stop();
    panel.slider()->setValue(400);
    // A value set directly restarts the timer even with no drag in progress.
    EXPECT_TRUE(panel.timer()->isActive());
    panel.sliderTouchEndAction();
    EXPECT_TRUE(panel.timer()->isActive());
    if (GetParam().sends) {
        ASSERT_EQ(recorder.sizes.size(), 2u);
        // A slider value of 400 is reported as a size of 4.0, tagged with the panel's type.
        EXPECT_FLOAT_EQ(recorder.sizes[0].first, 4.0f);
        EXPECT_EQ(recorder.sizes[0].second, GetParam().type);
        // The touch end sends a second call with size -1 and type 0 after the size itself.
        EXPECT_EQ(recorder.sizes[1], std::make_pair(-1.0f, std::uint64_t(0)));
    } else {
        // Type 2 sends neither the size nor the end marker.
        EXPECT_TRUE(recorder.sizes.empty());
    }
    // The pause ends: the editor is told (the timeout is triggered, not waited for).
    panel.timerFire();
    EXPECT_EQ(recorder.timerFires, 1);
}

// The pause ends while the pointer rests on the panel: the panel goes all the same (a pointer at
// rest there must not keep it up for good, over whatever lies below). Only a held slider keeps it.
TEST(BrushSizePanel, HidesWhereverThePointerRestsButNotWhileTheSliderIsHeld)
{
    QWidget root;
    root.resize(390, 200);
    auto* panel = new DeepFillSetBrushSizeView(&root);
    panel->setGeometry(0, 100, 390, 50);
    SizeRecorder recorder;
    panel->setDelegate(&recorder);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QTest::mouseMove(&root, QPoint(200, 125));
    // Waits up to two seconds for Qt to register the pointer over the panel, so the timeout really
    // fires with the pointer resting there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->underMouse(); }, 2000));
    panel->timerFire();
    EXPECT_EQ(recorder.timerFires, 1);

    // While the slider is held, the timeout neither notifies nor stops the timer, which stays
    // active for a later try.
    panel->slider()->setSliderDown(true);
    panel->timerFire();
    EXPECT_EQ(recorder.timerFires, 1);
    EXPECT_TRUE(panel->timer()->isActive());
    panel->slider()->setSliderDown(false);
    panel->timerFire();
    EXPECT_EQ(recorder.timerFires, 2);
}

// Types 0 and 1 send sizes; type 2 does not.
INSTANTIATE_TEST_SUITE_P(Types, BrushSizePanelTest,
                         ::testing::Values(PanelCase{0, true}, PanelCase{1, true}, PanelCase{2, false}));

TEST(BrushSizePanel, LimitsAndHidingStopsTheTimer)
{
    DeepFillSetBrushSizeView panel;
    // Values outside the slider's range give the panel's minimum and maximum sizes.
    panel.slider()->setValue(0);
    EXPECT_FLOAT_EQ(panel.sliderSize(), DeepFillSetBrushSizeView::kMinimumSize);
    panel.slider()->setValue(10000);
    EXPECT_FLOAT_EQ(panel.sliderSize(), DeepFillSetBrushSizeView::kMaximumSize);
    panel.show();
    panel.hide();
    // Hiding stops the timer, so no hide notification can arrive after the panel has gone.
    EXPECT_FALSE(panel.timer()->isActive());
}

struct WidthRecorder : DeepFillSetRemoveLineWidthDelegate
{
    std::vector<float> widths;
    void changeRemoveLineWidth(float width) override { widths.push_back(width); }
};

// Automatic first, then 1, 4 and 8; a new panel (another photo, another start) starts on the
// last choice and hands it to its canvas at once.
TEST(LineWidthPanel, SegmentsSendAutomaticOneFourEightAndTheChoiceIsKept)
{
    // Held for the whole test, so the choice stored by the first panel is still there when the
    // second one is built.
    testsupport::TempHome home;
    {
        DeepFillSetRemoveLineWidthView panel;
        WidthRecorder recorder;
        // Setting the delegate hands over the current width at once, here 0 for automatic.
        panel.setDelegate(&recorder);
        EXPECT_EQ(panel.selectedIndex(), 0);
        EXPECT_EQ(panel.segment(0)->toolTip(), platform::localizedString("lineWidthAutomatic"));
        panel.segment(3)->click();
        panel.segment(2)->click();
        // Changing the value directly with 7 sends no width and leaves segment 2 checked, so the
        // recorded widths stop at 4.
        panel.changeSegmentValue(7);
        EXPECT_EQ(recorder.widths, (std::vector<float>{0.0f, 8.0f, 4.0f}));
        EXPECT_TRUE(panel.segment(2)->isChecked());
    }
    DeepFillSetRemoveLineWidthView next;
    WidthRecorder recorder;
    next.setDelegate(&recorder);
    // The new panel starts on index 2, width 4, and sends that width as soon as its delegate is
    // set.
    EXPECT_EQ(next.selectedIndex(), 2);
    EXPECT_TRUE(next.segment(2)->isChecked());
    EXPECT_EQ(recorder.widths, (std::vector<float>{4.0f}));
    next.segment(0)->click();
    // Clicking segment 0 stores automatic again, so a fresh panel reports a width of 0.
    EXPECT_EQ(DeepFillSetRemoveLineWidthView().selectedWidth(), 0.0f);
}

// The bar shows only when the canvas holds more than its base entry; stepped-back entries count.
TEST(AssistanceBar, ShowsOnlyWithSomethingToStepThrough)
{
    Screen s;
    s.assistance->setVisible(true);
    // With only the base entry present, the request to show the bar is refused.
    EXPECT_FALSE(s.assistance->isVisible());
    EXPECT_EQ(s.assistance->goActionButtonTag(), 0);

    s.canvas->canvas().touchBegan({5, 5}, {390, 260});
    s.canvas->canvas().touchMoved({9, 5}, {390, 260});
    s.canvas->canvas().touchEnded();
    // Stepping back keeps the entry counted, so the bar may now show.
    s.canvas->previousMaskItem();
    s.assistance->setVisible(true);
    EXPECT_TRUE(s.assistance->isVisible());

    struct Recorder : DeepFillAssitanceFunctionViewDelegate
    {
        int go = 0;
        void performGoAction() override { ++go; }
    } recorder;
    s.assistance->setDelegate(&recorder);
    s.assistance->goActionButton()->click();
    EXPECT_EQ(recorder.go, 1);
    // The go action calls the delegate once and then hides the bar.
    EXPECT_FALSE(s.assistance->isVisible());
}

TEST(MagnifierView, JumpsAsideAndOnlyEnlarges)
{
    QWidget host;
    host.resize(390, 844);
    QWidget target(&host);
    target.setGeometry(0, 0, 390, 700);
    host.show();
    MagnifierView loupe(&host);
    loupe.setMagStyle(1);
    loupe.setTargetWindow(&target);
    loupe.setMagnifierWidth(150);
    // At a width of 150 the loupe starts at the top left of the window, 60 pixels down.
    EXPECT_EQ(loupe.frameInWindow(), QRect(0, 60, 150, 150));
    loupe.setTargetPoint({40, 100});  // under the loupe at the top left
    // It jumps to the right edge: 390 - 150 = 240.
    EXPECT_EQ(loupe.frameInWindow(), QRect(240, 60, 150, 150));
    loupe.setTargetPoint({300, 100});
    EXPECT_EQ(loupe.frameInWindow(), QRect(0, 60, 150, 150));

    // The default magnification is 2.5; the calls with 1.0 leave it unchanged, while 3.0 is taken.
    EXPECT_FLOAT_EQ(loupe.magnification(), 2.5f);
    loupe.setMagnification(1.0f);
    loupe.setMagnification(0.4f * 2.5f);
    EXPECT_FLOAT_EQ(loupe.magnification(), 2.5f);
    loupe.setMagnification(3.0f);
    EXPECT_FLOAT_EQ(loupe.magnification(), 3.0f);
    // The add label stays hidden until setIsHiddenAddLabel(false) is called.
    EXPECT_FALSE(loupe.addLabel()->isVisibleTo(&loupe));
    loupe.setIsHiddenAddLabel(false);
    EXPECT_TRUE(loupe.addLabel()->isVisibleTo(&loupe));
}

TEST(InverseColor, GreysGoBlackOrWhiteColoursInvert)
{
    // A grey of 140 maps to black and a grey of 130 to white. A coloured input has its hue turned
    // by half (0.25 to 0.75) and its saturation mirrored (0.75 to 0.25), with its value kept at
    // 0.5. An invalid colour stays invalid.
    EXPECT_EQ(inverseColor(QColor(140, 140, 140)), QColor(Qt::black));
    EXPECT_EQ(inverseColor(QColor(130, 130, 130)), QColor(Qt::white));
    const QColor inverted = inverseColor(QColor::fromHsvF(0.25f, 0.75f, 0.5f));
    EXPECT_NEAR(inverted.hsvHueF(), 0.75, 0.01);
    EXPECT_NEAR(inverted.hsvSaturationF(), 0.25, 0.01);
    EXPECT_NEAR(inverted.valueF(), 0.5, 0.01);
    EXPECT_FALSE(inverseColor(QColor()).isValid());
}

}  // namespace
