/*
 * Drives the photo editor's repair flow end to end, offscreen, through its public actions and
 * simulated touches, clicks and keys. A fixture opens the editor in a window on a generated photo
 * and a temporary home, with a model folder of chosen contents and an alert presenter that only
 * records. Most tests follow one path: enter a tool group, paint marks, press GO, wait for the
 * background run, then check the session's stored results, the overlay, the result bar and the
 * undo history. The engine behind a result is read from the image alone, by counting pixels of the
 * test networks' colours. Other tests cover tool selection, the smart-mark stroke width, mirrored
 * button insets and the immediate repair of line removal.
 */
#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/RepairController.h"
#include "ui/editor/SaveShareController.h"
#include "ui/editor/EditorToolbar.h"
#include "core/editor/RepairComposition.h"
#include "core/editor/RepairSession.h"

#include "core/engines/RepairEngines.h"
#include "core/platform/AlertPresenter.h"
#include "core/platform/Dispatch.h"
#include "core/platform/Localization.h"
#include "support/RecordingAlerts.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using testsupport::RecordingAlerts;
using testsupport::ModelDir;

namespace {

// An editor on a generated photo, shown offscreen, with the models the test asks for.
struct RepairEditor
{
    // Temporary home; the editor's library folder is put under it, so each test starts with no
    // saved history.
    testsupport::TempHome home;
    // Built from the requested contents; tests damage or delete model files through it before the
    // first GO.
    ModelDir models;
    // Handed to the editor as its alert presenter; tests read its alerts list to count and inspect
    // what was shown.
    RecordingAlerts alerts;
    // Parent of the editor. Members are destroyed in reverse order, so the window, and the editor
    // it owns as a child, go before the alerts, models and home the editor uses.
    QWidget window;
    // Owned by the window through its parent, never deleted here.
    DeepFillEditPhotoViewController* editor;
    // Copy of the image the editor opened, the reference for "nothing changed" checks.
    QImage photo;

    // Smooth shading with a few stripes: texture for the engines, and nothing JPEG (the history's
    // format) changes much. A little grain, as a photo has: shading and stripes alone are
    // continued exactly by a fill integrated from its sources' gradients, which then gives the
    // photo itself back, the same for every seed.
    static QImage makePhoto()
    {
        // 160 by 120, small enough that every engine run finishes quickly and whole-image loops
        // stay cheap.
        QImage image(160, 120, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Deterministic grain in -3..3 from a hash of the coordinates; the unsigned
                // products wrap modulo 2^32. For x = 1, y = 0: 73856093 % 7 = 3, so grain = 0.
                const int grain = int((std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u) % 7u) - 3;
                // Red rises with x (57..222), green with y (37..162), and blue switches between
                // about 120 and 180 every 10 columns, so no channel leaves 0..255.
                image.setPixel(x, y, qRgb(60 + x + grain, 40 + y - grain, ((x / 10) % 2 ? 180 : 120) + grain));
            }
        return image;
    }

    // The default photo is built anew per call. Members start in declaration order, so the home
    // and models exist before the editor, which is only made in the body.
    explicit RepairEditor(ModelDir::Contents contents, const QImage& opened = makePhoto())
        : models(contents), photo(opened)
    {
        // Window and editor get the same size so the editor fills it.
        window.resize(390, 760);
        // Parented to the window, which deletes it.
        editor = new DeepFillEditPhotoViewController(&window);
        EditorOpening opening;
        opening.photo = photo;
        opening.libraryFolder = home.filePath("library");
        // Set before viewDidLoad, so the recorder is already in place when loading runs.
        editor->setAlertPresenter(&alerts);
        editor->resize(390, 760);
        // The opening carries the photo and a library folder inside the temporary home.
        editor->viewDidLoad(opening);
        window.show();
        window.activateWindow();
        // Key tests need the window active. A fatal assertion cannot be used in a constructor, so
        // a failure is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~RepairEditor()
    {
        // Waits for a run still in flight (up to two minutes), then drains the global queue,
        // before the members are torn down.
        waitForRun();
        platform::waitForGlobal();
    }

    // The toolbar button that shows action on the face on show.
    ToolBarButton* button(QAction* action)
    {
        // Only buttons visible within the toolbar match, so a button of another group bound to the
        // same action is skipped; null when none is found.
        for (ToolBarButton* b : editor->tools()->toolbar()->findChildren<ToolBarButton*>())
            if (b->boundAction() == action && b->isVisibleTo(editor->tools()->toolbar()))
                return b;
        return nullptr;
    }
    // Same search, starting from the action the editor binds to the tool.
    ToolBarButton* button(Tool tool) { return button(editor->toolAction(tool)); }
    // A click on the tool's button, as a person chooses a tool.
    void choose(Tool tool)
    {
        ToolBarButton* b = button(tool);
        // A fatal assertion in a helper only leaves the helper; the calling test goes on.
        ASSERT_NE(b, nullptr);
        // Clicks the button's centre, so the button's own click handling is exercised rather than
        // the action.
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    void enterSmartRemove()
    {
        // Entering the group builds its panels; the wait ends once the assistance bar exists, up
        // to five seconds.
        QTest::mouseClick(button(editor->removeObjectsAction()), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->tools()->assistanceBar() != nullptr; }, 5000));
    }
    void enterLineRemoval()
    {
        // Line removal is ready once its line-width panel exists.
        QTest::mouseClick(button(editor->removeLinesAction()), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->tools()->lineWidthView() != nullptr; }, 5000));
    }
    // A brush stroke across the middle of the photo, in canvas coordinates.
    void paintStroke()
    {
        // The brush must be chosen so touches draw marks; size 5 is passed with 0 as the second
        // argument.
        choose(Tool::Brush);
        editor->sizeValueChanged(5.0f, 0);
        TouchDrawView* canvas = editor->drawView();
        // Points are fractions of the canvas size: eleven points from (0.35w, 0.45h) to (0.65w,
        // 0.55h), since i = 10 gives 0.35 + 0.3 and 0.45 + 0.1.
        const double w = canvas->width(), h = canvas->height();
        canvas->touchesBegan({QPointF(w * 0.35, h * 0.45)});
        for (int i = 1; i <= 10; ++i)
            canvas->touchesMoved({QPointF(w * (0.35 + 0.03 * i), h * (0.45 + 0.01 * i))});
        canvas->touchesEnded();
    }
    // True as soon as no run is going, false after two minutes; callers assert on it.
    bool waitForRun() { return QTest::qWaitFor([&] { return !editor->isRepairRunning(); }, 120000); }
    // Dereferences the repair controller's session, so it needs an editor that has loaded.
    RepairSession& session() const { return *editor->repairs()->session(); }
    int scaleFactor() const { return session().scaleFactor(); }
    // Reads the dynamic "tint" property; an unset property gives an invalid colour, which equals
    // no real tint.
    QColor tint(QToolButton* button) const { return button->property("tint").value<QColor>(); }
};

// Compares RGB only: the alpha byte is masked off on both sides, so a translucent match still
// counts.
int pixelsOf(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour.rgb() & 0xffffff);
    return n;
}

// Which engine made a displayed result: the known-function networks paint their own colour.
repairengines::RepairPhotoAlgorithmType engineOf(const QImage& result)
{
    // More than 20 matching pixels are needed. DeepFill's colour is checked first, and an image
    // with neither colour counts as PatchMatch.
    if (pixelsOf(result, testsupport::kDeepFillTestColour) > 20)
        return repairengines::RepairPhotoAlgorithmType::DeepFill;
    if (pixelsOf(result, testsupport::kAotGanTestColour) > 20)
        return repairengines::RepairPhotoAlgorithmType::AOTGAN;
    return repairengines::RepairPhotoAlgorithmType::PatchMatch;
}

// Short names for the expected engine tables below.
constexpr auto D = repairengines::RepairPhotoAlgorithmType::DeepFill;
constexpr auto A = repairengines::RepairPhotoAlgorithmType::AOTGAN;
constexpr auto P = repairengines::RepairPhotoAlgorithmType::PatchMatch;

}  // namespace

// One GO, then eight try-another runs: nine results covering three engines at each of three scale
// factors, after which Done commits the shown result as one history step.
TEST(RepairRequest, NineResultsInTheCycleOrderThenDoneRecordsOneStep)
{
    RepairEditor e(ModelDir::Contents::KnownFunction);
    e.enterSmartRemove();
    e.paintStroke();
    e.editor->performGoAction();
    // GO returns while the run goes on in the background, with the overlay up.
    EXPECT_TRUE(e.editor->isRepairRunning());
    ASSERT_TRUE(e.editor->repairs()->activityIndicatorView());
    EXPECT_TRUE(e.editor->repairs()->activityIndicatorView()->isVisible());
    // The single stored result checked after the wait shows this press started nothing.
    e.editor->performGoAction();  // no second run while one is under way
    ASSERT_TRUE(e.waitForRun());
    // Exactly one stored result after the first run.
    ASSERT_EQ(e.session().saveCurEditedImages().size(), 1u);
    EXPECT_FALSE(e.editor->repairs()->activityIndicatorView());
    EXPECT_FALSE(e.editor->repairs()->progressView());
    ASSERT_TRUE(e.editor->repairs()->resultBar());
    // At the first result there is nothing to go back to.
    EXPECT_TRUE(e.editor->repairs()->resultBar()->previousResultButton()->isHidden());
    // While results are compared, the bars are hidden and the draw view takes no touches.
    EXPECT_TRUE(e.editor->areBarsHidden());
    EXPECT_FALSE(e.editor->drawView()->isEnabled());
    const QImage first = e.editor->displayedImage();
    // Nothing beyond the marks' rectangle and the feathered edge around the marks changed.
    const QRect texture = e.session().textureRectInOriginalImg().toAlignedRect().adjusted(
        -repaircomposition::kPasteReach, -repaircomposition::kPasteReach, repaircomposition::kPasteReach,
        repaircomposition::kPasteReach);
    int changedOutside = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            changedOutside += !texture.contains(x, y) && first.pixel(x, y) != e.photo.pixel(x, y);
    EXPECT_EQ(changedOutside, 0);

    // One (engine, scale factor) pair per result, starting with the first.
    std::vector<std::pair<repairengines::RepairPhotoAlgorithmType, int>> runs{{engineOf(first), e.scaleFactor()}};
    for (int i = 0; i < 8; ++i) {
        e.editor->adjustButtonAction();
        ASSERT_TRUE(e.waitForRun());
        runs.emplace_back(engineOf(e.editor->displayedImage()), e.scaleFactor());
        EXPECT_EQ(e.session().currentAlgorithmType(), runs.back().first);
        EXPECT_FALSE(e.editor->repairs()->resultBar()->previousResultButton()->isHidden());
        // Try-another stays white for results 2 to 8 (i < 7) and changes once the ninth shows (i
        // == 7).
        EXPECT_EQ(e.tint(e.editor->repairs()->resultBar()->tryAnotherButton()) == QColor(Qt::white), i < 7) << i;
    }
    // The engine changes first and the factor second: D, A, P at factor 2, then again at 1 and 0.
    const std::vector<std::pair<repairengines::RepairPhotoAlgorithmType, int>> expected{
        {D, 2}, {A, 2}, {P, 2}, {D, 1}, {A, 1}, {P, 1}, {D, 0}, {A, 0}, {P, 0}};
    EXPECT_EQ(runs, expected);
    ASSERT_EQ(e.session().saveCurEditedImages().size(), 9u);
    // Index 8 is the ninth, last result.
    EXPECT_EQ(e.session().curEditedImageIndex(), 8);

    // From the ninth on, try-another only steps forward: here there is nowhere to go.
    e.editor->adjustButtonAction();
    // No run starts and nothing is stored past nine.
    EXPECT_FALSE(e.editor->isRepairRunning());
    EXPECT_EQ(e.session().saveCurEditedImages().size(), 9u);

    // Eight steps back from index 8 reach index 0.
    for (int i = 0; i < 8; ++i)
        e.editor->adjustLeftButtonAction();
    EXPECT_EQ(e.session().curEditedImageIndex(), 0);
    // At the first result, previous is grey (140, 140, 140) and try-another white, since later
    // results exist.
    EXPECT_EQ(e.tint(e.editor->repairs()->resultBar()->previousResultButton()), QColor(140, 140, 140));
    EXPECT_EQ(e.tint(e.editor->repairs()->resultBar()->tryAnotherButton()), QColor(Qt::white));
    // Going back shows the stored image itself, not a new run.
    EXPECT_EQ(e.editor->displayedImage(), first);
    e.editor->adjustLeftButtonAction();  // at the first result: nothing
    EXPECT_EQ(e.session().curEditedImageIndex(), 0);
    // Forward again: grey only on reaching the ninth.
    for (int i = 1; i <= 8; ++i) {
        e.editor->adjustButtonAction();
        // Stepping through stored results: white up to the eighth, grey only at i == 8.
        EXPECT_EQ(e.tint(e.editor->repairs()->resultBar()->tryAnotherButton()) == QColor(Qt::white), i < 8) << i;
    }
    // Back to the first result, so Done commits that one and the later checks can compare against
    // first.
    for (int i = 0; i < 8; ++i)
        e.editor->adjustLeftButtonAction();

    // Done closes the result bar, brings the bars back and empties the session, but keeps the
    // remove-objects group.
    e.editor->doneButtonAction();
    EXPECT_FALSE(e.editor->repairs()->resultBar());
    EXPECT_FALSE(e.editor->areBarsHidden());
    EXPECT_TRUE(e.session().saveCurEditedImages().empty());
    EXPECT_EQ(e.editor->tools()->toolGroup(), ToolGroup::RemoveObjects);
    // The brush that painted the marks is still chosen, ready for the next object.
    EXPECT_EQ(e.button(Tool::Brush)->tag(), 1);
    EXPECT_EQ(e.editor->drawView()->canvas().tool(), Tool::Brush);
    // The committed step is written by background work; both queues are drained before the history
    // is read.
    platform::waitForGlobal();
    e.editor->undoImagesQueue()->waitForWrites();
    EXPECT_EQ(e.editor->displayedImage(), first);
    // The undo button shows its white image once a step exists.
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_white");
    e.editor->undo_left_Btn_BarItemAction();
    const QImage undone = e.editor->displayedImage();
    ASSERT_EQ(undone.size(), e.photo.size());
    // JPEG-stored history: near the photo, and exactly one step deep.
    int far = 0;
    for (int y = 0; y < undone.height(); ++y)
        for (int x = 0; x < undone.width(); ++x)
            far += std::abs(qRed(undone.pixel(x, y)) - qRed(e.photo.pixel(x, y))) > 40;
    EXPECT_LT(far, undone.width() * undone.height() / 50);
    EXPECT_TRUE(e.editor->undoImagesQueue()->isToTheHead());
}

TEST(RepairRequest, WithNoModelInstalledPatchMatchRunsAtEveryFactor)
{
    // With no model installed, GO and three try-anothers give only PatchMatch at factors 2, 1, 0,
    // then back to 2. The four results are all stored, and a missing model raises no alert.
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    e.paintStroke();
    e.editor->performGoAction();
    ASSERT_TRUE(e.waitForRun());
    std::vector<std::pair<repairengines::RepairPhotoAlgorithmType, int>> runs{
        {e.session().currentAlgorithmType(), e.scaleFactor()}};
    for (int i = 0; i < 3; ++i) {
        e.editor->adjustButtonAction();
        ASSERT_TRUE(e.waitForRun());
        runs.emplace_back(e.session().currentAlgorithmType(), e.scaleFactor());
    }
    const std::vector<std::pair<repairengines::RepairPhotoAlgorithmType, int>> expected{{P, 2}, {P, 1}, {P, 0}, {P, 2}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(e.session().saveCurEditedImages().size(), 4u);
    EXPECT_TRUE(e.alerts.alerts.empty());
}

// Without networks every result is PatchMatch: each place in the cycle has its own seed, so the
// nine results differ even where factors 1 and 0 clamp to the same crop of this small photo. The
// bar says which result shows; Esc there drops them all and gives the marks back.
TEST(RepairRequest, NineDistinctResultsWithoutNetworksTheCounterAndEscBackToTheMarks)
{
    // English is installed so the counter text can be compared with English strings.
    ASSERT_EQ(platform::installTranslations(QLocale(QLocale::English)), "en");
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    e.paintStroke();
    // A cleared canvas still holds one entry, as the group-leaving test checks, so more than one
    // means the stroke was recorded.
    const size_t marks = e.editor->drawView()->canvas().touchDrawViewMaskObjects.size();
    ASSERT_GT(marks, 1u);
    // History length before GO, to show that Esc adds no step.
    const int historySteps = int(e.editor->undoImagesQueue()->images().size());
    e.editor->performGoAction();
    ASSERT_TRUE(e.waitForRun());
    QLabel* counter = e.editor->repairs()->resultBar()->counter();
    ASSERT_TRUE(counter);
    // The counter reads "current / 9".
    EXPECT_EQ(counter->text(), "1 / 9");
    EXPECT_TRUE(counter->isVisible());

    std::vector<QImage> results{e.editor->displayedImage()};
    for (int n = 2; n <= 9; ++n) {
        // Clicks the button widget itself, so its connection to try-another is exercised.
        QTest::mouseClick(e.editor->repairs()->resultBar()->tryAnotherButton(), Qt::LeftButton);
        ASSERT_TRUE(e.waitForRun()) << n;
        results.push_back(e.editor->displayedImage());
        EXPECT_EQ(counter->text(), QStringLiteral("%1 / 9").arg(n));
    }
    EXPECT_EQ(e.session().saveCurEditedImages().size(), 9u);
    int distinct = 0;
    // Counts results equal to no earlier one; at least 7 of 9 must be new, leaving room for two
    // repeats.
    for (size_t i = 0; i < results.size(); ++i)
        distinct += std::none_of(results.begin(), results.begin() + long(i),
                                 [&](const QImage& r) { return r == results[i]; });
    EXPECT_GE(distinct, 7);
    // Previous from the ninth shows the stored eighth result without a new run.
    QTest::mouseClick(e.editor->repairs()->resultBar()->previousResultButton(), Qt::LeftButton);
    EXPECT_EQ(counter->text(), "8 / 9");
    EXPECT_EQ(e.editor->displayedImage(), results[7]);

    // The window is activated again before each key press, since the active window can be lost
    // while results show.
    e.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.window));
    QTest::keyClick(e.editor, Qt::Key_Escape);
    EXPECT_FALSE(e.editor->repairs()->resultBar());
    EXPECT_FALSE(e.editor->areBarsHidden());
    // The photo is converted to the displayed image's format first, so only pixels are compared.
    EXPECT_EQ(e.editor->displayedImage(), e.photo.convertToFormat(e.editor->displayedImage().format()));
    EXPECT_EQ(e.editor->drawView()->canvas().touchDrawViewMaskObjects.size(), marks);
    EXPECT_EQ(e.editor->drawView()->canvas().tool(), Tool::Brush);
    EXPECT_TRUE(e.session().saveCurEditedImages().empty());
    e.editor->undoImagesQueue()->waitForWrites();
    // Esc discards the results without writing a history step.
    EXPECT_EQ(int(e.editor->undoImagesQueue()->images().size()), historySteps);

    // The marks are the request's again: GO repairs them once more, from the first result.
    e.editor->performGoAction();
    ASSERT_TRUE(e.waitForRun());
    ASSERT_TRUE(e.editor->repairs()->resultBar());
    // GO starts again at the cycle's first place, so the same marks give the same image as the
    // first run.
    EXPECT_EQ(e.editor->displayedImage(), results[0]);
}

struct CorruptModelCase
{
    // Also the instance's test name, through the name generator below.
    const char* name;
    const char* file;  // this model is damaged
    bool truncated;  // cut to half its bytes (a download that stopped), else a few bytes of garbage
    const char* removed;  // this model is not installed, unless null
    bool onTryAnother;  // the damaged model's turn comes with "try another" after a first result
    repairengines::RepairPhotoAlgorithmType answers;  // the engine that gives the result instead
};

class RepairRequestCorruptModelTest : public ::testing::TestWithParam<CorruptModelCase>
{};

// A model that does not load: one alert says so, and the same press still ends with a result of
// the next engine on the screen, the overlay gone and the result bar up. Later turns of the cycle
// leave the network out without another alert.
TEST_P(RepairRequestCorruptModelTest, OneAlertThenTheNextEngineGivesTheResult)
{
    // Each instance damages one model, optionally removes another, and says which engine must
    // answer.
    const CorruptModelCase& c = GetParam();
    RepairEditor e(ModelDir::Contents::KnownFunction);
    // Damage is done before the editor's first GO, so that GO or the try-another after it meets
    // the bad file.
    ASSERT_TRUE(e.models.damage(QString::fromLatin1(c.file),
                                c.truncated ? ModelDir::Damage::Truncated : ModelDir::Damage::Garbage));
    // With the other network gone too, PatchMatch is the only engine left to answer.
    if (c.removed) {
        ASSERT_TRUE(QFile::remove(e.models.filePath(QString::fromLatin1(c.removed))));
    }
    e.enterSmartRemove();
    e.paintStroke();
    e.editor->performGoAction();
    ASSERT_TRUE(e.waitForRun());
    size_t stored = 1;
    // DeepFill is intact here, so the first GO succeeds quietly; the damaged network's turn is the
    // try-another.
    if (c.onTryAnother) {
        ASSERT_EQ(e.session().saveCurEditedImages().size(), 1u);
        EXPECT_TRUE(e.alerts.alerts.empty());
        e.editor->adjustButtonAction();
        ASSERT_TRUE(e.waitForRun());
        stored = 2;
    }

    // Exactly one alert, whether the damaged model came up on GO or on try-another.
    ASSERT_EQ(e.alerts.alerts.size(), 1u);
    EXPECT_EQ(e.alerts.alerts[0].title, "Error");
    EXPECT_TRUE(e.alerts.alerts[0].message.contains("cannot be loaded")) << e.alerts.alerts[0].message.toStdString();
    EXPECT_FALSE(e.editor->repairs()->activityIndicatorView());
    EXPECT_EQ(e.session().currentAlgorithmType(), c.answers);
    ASSERT_EQ(e.session().saveCurEditedImages().size(), stored);
    // The screen shows the session's recomposite of the last stored result, index stored - 1, in
    // the displayed format.
    EXPECT_EQ(e.editor->displayedImage(),
              e.session().recomposite(stored - 1).convertToFormat(e.editor->displayedImage().format()));
    // The fallback engine really changed the photo rather than leaving it as it was.
    EXPECT_NE(e.editor->displayedImage(), e.photo.convertToFormat(e.editor->displayedImage().format()));
    ASSERT_TRUE(e.editor->repairs()->resultBar());

    // The cycle goes on past the damaged network, quietly.
    e.editor->adjustButtonAction();
    ASSERT_TRUE(e.waitForRun());
    EXPECT_EQ(e.session().saveCurEditedImages().size(), stored + 1);
    EXPECT_EQ(e.alerts.alerts.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairRequestCorruptModelTest,
    ::testing::Values(CorruptModelCase{"HalfDownloadedDeepFillOnGo", "DeepFillv2_NewOutput_quantized_fp16.onnx", true,
                                       "AOTGAN_ImageType_NewOutput_quantized_fp16.onnx", false,
                                       repairengines::RepairPhotoAlgorithmType::PatchMatch},
                      CorruptModelCase{"DamagedDeepFillOnGo", "DeepFillv2_NewOutput_quantized_fp16.onnx", false, nullptr,
                                       false, repairengines::RepairPhotoAlgorithmType::AOTGAN},
                      CorruptModelCase{"DamagedAotGanOnTryAnother", "AOTGAN_ImageType_NewOutput_quantized_fp16.onnx",
                                       false, nullptr, true, repairengines::RepairPhotoAlgorithmType::PatchMatch}),
    [](const auto& info) { return std::string(info.param.name); });

// Stepping back over the only stroke leaves no active marks, so GO must start nothing, show
// nothing and leave the session without a source image.
TEST(RepairRequest, GoWithEveryMarkSteppedBackIsRefusedQuietly)
{
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    e.paintStroke();
    e.editor->previousMaskItem();
    // With smart mark chosen, its bridge must outlive the refused GO.
    e.choose(Tool::SmartMark);
    ASSERT_TRUE(e.editor->tools()->smartMarkBridge());
    // Compared by address afterwards: the same bridge object, not a new one.
    const Bridge2OpenCV* bridge = e.editor->tools()->smartMarkBridge();
    e.editor->performGoAction();
    EXPECT_FALSE(e.editor->isRepairRunning());
    EXPECT_FALSE(e.editor->repairs()->activityIndicatorView());
    EXPECT_FALSE(e.editor->repairs()->resultBar());
    EXPECT_EQ(e.editor->displayedImage(), e.photo);
    EXPECT_TRUE(e.session().saveCurEditedImages().empty());
    // A null source image shows the session never took the photo.
    EXPECT_TRUE(e.session().sourceImage().isNull());
    EXPECT_EQ(e.editor->tools()->smartMarkBridge(), bridge);
    EXPECT_TRUE(e.editor->drawView()->canvas().smartMarkModeOn);
}

struct StopRunCase
{
    const char* name;
    bool smartMark;  // the tool chosen when GO is pressed: smart mark, else the brush
    // How the run is stopped: Esc sent to the overlay, Esc sent to the editor, or the first left
    // bar item.
    enum { EscOnOverlay, EscOnEditor, Leave } how;
};

class StopRunTest : public ::testing::TestWithParam<StopRunCase>
{};

// Esc (or leaving) during a run stops it: the overlay goes, no result ever shows, the marks and
// the chosen tool stay, and GO works again.
TEST_P(StopRunTest, RemovesTheOverlayAndKeepsTheMarks)
{
    // The request starts by Return with the editor focused; the tool chosen before GO must be back
    // after Esc.
    const StopRunCase& c = GetParam();
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    e.paintStroke();
    if (c.smartMark)
        e.choose(Tool::SmartMark);
    const size_t marks = e.editor->drawView()->canvas().touchDrawViewMaskObjects.size();
    // Counts leaveRequested, which only the leave case may emit.
    QSignalSpy leaving(e.editor, &DeepFillEditPhotoViewController::leaveRequested);
    // Return and Esc reach the editor only while it has focus.
    e.editor->setFocus();
    QTest::keyClick(e.editor, Qt::Key_Return);  // GO
    ASSERT_TRUE(e.editor->isRepairRunning());
    ASSERT_TRUE(e.editor->repairs()->activityIndicatorView());
    EXPECT_EQ(e.editor->repairs()->activityIndicatorView()->accessibleName(), "Repairing");
    EXPECT_FALSE(e.editor->tools()->smartMarkBridge());  // the request really started

    switch (c.how) {
    case StopRunCase::EscOnOverlay:
        // The key goes to the overlay widget, which is up during the run.
        QTest::keyClick(e.editor->repairs()->activityIndicatorView(), Qt::Key_Escape);
        break;
    case StopRunCase::EscOnEditor:
        QTest::keyClick(e.editor, Qt::Key_Escape);
        break;
    case StopRunCase::Leave:
        // The first left bar item is the way out of the editor.
        e.editor->leftItems().first()->trigger();
        break;
    }
    EXPECT_FALSE(e.editor->isRepairRunning());
    EXPECT_FALSE(e.editor->repairs()->activityIndicatorView());
    EXPECT_FALSE(e.editor->repairs()->progressView());
    EXPECT_EQ(leaving.count(), c.how == StopRunCase::Leave ? 1 : 0);
    // The global queue and posted events are drained, so a late end of the stopped run would have
    // landed before the next checks.
    platform::waitForGlobal();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.editor->displayedImage(), e.photo);
    EXPECT_FALSE(e.editor->repairs()->resultBar());
    EXPECT_TRUE(e.session().saveCurEditedImages().empty());
    // After leaving, the editor's tool state is not checked.
    if (c.how == StopRunCase::Leave)
        return;
    // Esc only stopped the run: the group, the tool and the marks are as they were.
    EXPECT_EQ(e.editor->tools()->toolGroup(), ToolGroup::RemoveObjects);
    EXPECT_EQ(e.editor->drawView()->canvas().touchDrawViewMaskObjects.size(), marks);
    EXPECT_TRUE(e.editor->drawView()->isEnabled());
    EXPECT_FALSE(e.editor->repairs()->isBusy());
    // Smart-mark mode and its bridge come back only when smart mark was the tool; GO had dropped
    // the bridge.
    EXPECT_EQ(e.editor->drawView()->canvas().smartMarkModeOn, c.smartMark);
    EXPECT_EQ(bool(e.editor->tools()->smartMarkBridge()), c.smartMark);

    e.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.window));
    // A stopped run leaves GO usable: a full run follows and stores one result.
    QTest::keyClick(e.editor, Qt::Key_Return);
    ASSERT_TRUE(e.editor->isRepairRunning());
    ASSERT_TRUE(e.waitForRun());
    EXPECT_EQ(e.session().saveCurEditedImages().size(), 1u);
    EXPECT_TRUE(e.editor->repairs()->resultBar());
}

INSTANTIATE_TEST_SUITE_P(Cases, StopRunTest,
                         ::testing::Values(StopRunCase{"EscOnTheOverlay", false, StopRunCase::EscOnOverlay},
                                           StopRunCase{"EscOnTheEditor", false, StopRunCase::EscOnEditor},
                                           StopRunCase{"EscWithSmartMark", true, StopRunCase::EscOnOverlay},
                                           StopRunCase{"LeavingTheEditor", false, StopRunCase::Leave}),
                         [](const auto& info) { return std::string(info.param.name); });

// Esc during a try-another run: the result bar stays with the results obtained so far, and the
// cycle goes on from the abandoned engine.
TEST(RepairRequest, EscDuringTryAnotherKeepsTheResultBar)
{
    // Without models the cycle is P at 2, P at 1, P at 0, so the abandoned second run sits at
    // factor 1.
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    e.paintStroke();
    e.editor->setFocus();
    QTest::keyClick(e.editor, Qt::Key_Return);  // GO
    ASSERT_TRUE(e.waitForRun());
    const QImage first = e.editor->displayedImage();
    e.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.window));
    // The right arrow asks for another result.
    QTest::keyClick(e.editor, Qt::Key_Right);  // try another
    ASSERT_TRUE(e.editor->isRepairRunning());
    EXPECT_EQ(e.scaleFactor(), 1);
    QTest::keyClick(e.editor->repairs()->activityIndicatorView(), Qt::Key_Escape);
    EXPECT_FALSE(e.editor->isRepairRunning());
    EXPECT_FALSE(e.editor->repairs()->activityIndicatorView());
    platform::waitForGlobal();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(e.editor->repairs()->resultBar());
    EXPECT_TRUE(e.editor->areBarsHidden());
    EXPECT_EQ(e.editor->displayedImage(), first);
    // The abandoned run stored nothing; the first result stays current and shown.
    EXPECT_EQ(e.session().saveCurEditedImages().size(), 1u);
    EXPECT_EQ(e.session().curEditedImageIndex(), 0);
    EXPECT_FALSE(e.editor->undoAction()->isEnabled());  // still comparing results

    e.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.window));
    // The next try moves to factor 0 rather than repeating factor 1.
    QTest::keyClick(e.editor, Qt::Key_Right);
    ASSERT_TRUE(e.waitForRun());
    EXPECT_EQ(e.scaleFactor(), 0);
    EXPECT_EQ(e.session().saveCurEditedImages().size(), 2u);
    // Two results, so previous is available.
    EXPECT_FALSE(e.editor->repairs()->resultBar()->previousResultButton()->isHidden());
}

TEST(RepairRequest, ResultBarButtonsHaveAccessibleNames)
{
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    e.paintStroke();
    e.editor->performGoAction();
    // The progress view only exists during the run, so it is checked before the wait.
    ASSERT_TRUE(e.editor->repairs()->progressView());
    EXPECT_EQ(e.editor->repairs()->progressView()->accessibleName(), "Repairing");
    ASSERT_TRUE(e.waitForRun());
    ASSERT_TRUE(e.editor->repairs()->resultBar());
    EXPECT_EQ(e.editor->repairs()->resultBar()->tryAnotherButton()->accessibleName(), "Try another");
    EXPECT_EQ(e.editor->repairs()->resultBar()->previousResultButton()->accessibleName(), "Previous result");
    EXPECT_EQ(e.editor->repairs()->resultBar()->doneButton()->accessibleName(), "Done");
}

// During a run, Return and Right on the editor and Return on the overlay are all ignored; after
// it, Right, Left and Return act on the result bar.
TEST(RepairRequest, KeysCannotStartASecondRunOrLeaveTheResultBar)
{
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    e.paintStroke();
    e.editor->setFocus();
    QTest::keyClick(e.editor, Qt::Key_Return);  // GO

    ASSERT_TRUE(e.editor->isRepairRunning());
    QTest::keyClick(e.editor, Qt::Key_Return);
    QTest::keyClick(e.editor, Qt::Key_Right);
    QTest::keyClick(e.editor->repairs()->activityIndicatorView(), Qt::Key_Return);
    ASSERT_TRUE(e.waitForRun());
    // Only one result despite the extra keys.
    EXPECT_EQ(e.session().saveCurEditedImages().size(), 1u);
    ASSERT_TRUE(e.editor->repairs()->resultBar());
    // The offscreen platform drops the active window when the loupe's window goes; a desktop
    // keeps it. The keys then reach the editor, which took the focus back from the overlay.
    e.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.window));
    // The editor took focus back from the overlay.
    EXPECT_TRUE(e.editor->hasFocus());
    QTest::keyClick(e.editor, Qt::Key_Right);  // try another
    ASSERT_TRUE(e.waitForRun());
    EXPECT_EQ(e.session().saveCurEditedImages().size(), 2u);
    // Left shows the previous result, index 0.
    QTest::keyClick(e.editor, Qt::Key_Left);
    EXPECT_EQ(e.session().curEditedImageIndex(), 0);
    // With the result bar up, Return means Done.
    QTest::keyClick(e.editor, Qt::Key_Return);  // done
    EXPECT_FALSE(e.editor->repairs()->resultBar());
}

TEST(ToolSelection, BrushTwiceTogglesTheSizePanelAndSmartMarkKeepsOneBridge)
{
    // Tag 1 marks the selected button. Entering a group selects move and zoom: no drawing, panning
    // on.
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    auto* brush = e.button(Tool::Brush);
    auto* move = e.button(Tool::MoveAndZoom);
    auto* smartMark = e.button(Tool::SmartMark);
    EXPECT_EQ(move->tag(), 1);
    EXPECT_FALSE(e.editor->drawView()->isEnabled());
    EXPECT_TRUE(e.editor->scrollView()->isPanningEnabled());

    // The brush turns drawing on, panning off and shows its size panel.
    e.choose(Tool::Brush);
    EXPECT_EQ(brush->tag(), 1);
    EXPECT_EQ(move->tag(), 0);
    EXPECT_TRUE(e.editor->tools()->brushSizeView()->isVisible());
    EXPECT_FALSE(e.editor->tools()->assistanceBar()->isVisibleTo(e.editor));
    EXPECT_TRUE(e.editor->drawView()->isEnabled());
    EXPECT_FALSE(e.editor->scrollView()->isPanningEnabled());
    // A second press on the chosen brush only hides the panel; the brush stays selected.
    e.choose(Tool::Brush);
    EXPECT_FALSE(e.editor->tools()->brushSizeView()->isVisible());
    EXPECT_EQ(brush->tag(), 1);

    e.choose(Tool::SmartMark);
    ASSERT_TRUE(e.editor->tools()->smartMarkBridge());
    const Bridge2OpenCV* bridge = e.editor->tools()->smartMarkBridge();
    EXPECT_TRUE(e.editor->drawView()->canvas().smartMarkModeOn);
    EXPECT_EQ(brush->tag(), 0);
    // Pressing smart mark again reuses the bridge rather than making a new one.
    e.choose(Tool::SmartMark);
    EXPECT_EQ(e.editor->tools()->smartMarkBridge(), bridge);
    EXPECT_EQ(smartMark->tag(), 1);
    EXPECT_FALSE(e.editor->tools()->brushSizeView()->isVisible());
    // The size panel's type is 2 under smart mark and 1 under the eraser.
    EXPECT_EQ(e.editor->tools()->brushSizeView()->type(), 2u);

    e.choose(Tool::Eraser);
    // Leaving smart mark for the eraser drops the bridge.
    EXPECT_FALSE(e.editor->tools()->smartMarkBridge());
    EXPECT_TRUE(e.editor->drawView()->canvas().eraseModeOn);
    EXPECT_EQ(e.editor->tools()->brushSizeView()->type(), 1u);
}

TEST(ToolSelection, LeavingAGroupDiscardsMarksAndPanels)
{
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    e.paintStroke();
    EXPECT_GT(e.editor->drawView()->canvas().touchDrawViewMaskObjects.size(), 1u);
    // Leaving a group deletes its panels later; posting the deferred deletes makes them gone
    // before the checks.
    e.editor->backBarButtonItemAction(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(e.editor->tools()->brushSizeView());
    EXPECT_FALSE(e.editor->tools()->assistanceBar());
    // The canvas falls back to its single initial entry.
    EXPECT_EQ(e.editor->drawView()->canvas().touchDrawViewMaskObjects.size(), 1u);
    EXPECT_FALSE(e.editor->drawView()->isEnabled());
    EXPECT_EQ(e.editor->tools()->toolGroup(), ToolGroup::None);
    // The remove-objects button title is white again after leaving.
    EXPECT_FALSE(e.button(e.editor->removeObjectsAction())->titleColor() != QColor(Qt::white));

    // Line removal: straight line shows the width panel, a second press hides it.
    e.enterLineRemoval();
    EXPECT_EQ(e.button(Tool::MoveAndZoom)->tag(), 1);
    EXPECT_FALSE(e.editor->tools()->lineWidthView()->isVisible());
    auto* straight = e.button(Tool::StraightLine);
    e.choose(Tool::StraightLine);
    EXPECT_TRUE(e.editor->tools()->lineWidthView()->isVisible());
    EXPECT_TRUE(e.editor->drawView()->canvas().findLineModeOn);
    // removeLineType is 0 for the straight line and 1 for the curve.
    EXPECT_EQ(e.editor->drawView()->canvas().removeLineType, 0u);
    e.choose(Tool::StraightLine);
    EXPECT_FALSE(e.editor->tools()->lineWidthView()->isVisible());
    e.choose(Tool::CurveLine);
    EXPECT_EQ(e.editor->drawView()->canvas().removeLineType, 1u);
    // Choosing the curve deselects the straight line.
    EXPECT_EQ(straight->tag(), 0);

    // Re-entering the other group starts in move and zoom with hidden panels.
    e.editor->backBarButtonItemAction(nullptr);
    e.enterSmartRemove();
    EXPECT_EQ(e.button(Tool::MoveAndZoom)->tag(), 1);
    EXPECT_FALSE(e.editor->tools()->brushSizeView()->isVisible());
    EXPECT_FALSE(e.editor->drawView()->canvas().findLineModeOn);
}

TEST(SmartMarkHandOver, StrokeWidthIsAFifteenthOfTheShorterSideAtLeastTen)
{
    // Each case: a crop size, the expected g (shorter side divided by 15) and the width (g raised
    // to at least 10). For 120 × 400, g = 120 / 15 = 8, so the width is 10.
    struct Case
    {
        QSize crop;
        int g;
        int width;
    };
    for (const Case c : {Case{{120, 400}, 8, 10}, Case{{600, 900}, 40, 40}, Case{{165, 165}, 11, 11},
                         Case{{150, 150}, 10, 10}}) {
        // Starts at -1, so the check proves the out parameter was written.
        int g = -1;
        EXPECT_EQ(ToolController::smartMarkLineWidth(c.crop, &g), c.width) << c.crop.width();
        EXPECT_EQ(g, c.g);
    }
}

TEST(SmartMarkHandOver, LogsTheWidthAndAGrabCutResultAfterTwoPreviousStepsDropsThem)
{
    // Three strokes, two steps back, then a grab-cut result: the two stepped-back entries are
    // dropped, a Region entry is appended and becomes current, so with current index i the list
    // holds i + 2 entries.
    RepairEditor e(ModelDir::Contents::None);
    e.enterSmartRemove();
    e.paintStroke();
    e.paintStroke();
    e.paintStroke();
    TouchDrawCanvas& canvas = e.editor->drawView()->canvas();
    const size_t entries = canvas.touchDrawViewMaskObjects.size();
    e.editor->previousMaskItem();
    e.editor->previousMaskItem();
    const std::uint64_t index = canvas.curSelectMaskIndex;
    e.editor->grabcutMaskReady({QPointF(10, 10), QPointF(40, 10), QPointF(40, 40)});
    ASSERT_EQ(canvas.touchDrawViewMaskObjects.size(), index + 2);
    EXPECT_LT(canvas.touchDrawViewMaskObjects.size(), entries);
    EXPECT_EQ(canvas.touchDrawViewMaskObjects.back().maskType, TouchDrawViewMaskObject::MaskType::Region);
    EXPECT_EQ(canvas.curSelectMaskIndex, index + 1);

    // A real smart-mark hand-over logs g before the minimum.
    e.choose(Tool::SmartMark);
    // Captures log output from here on.
    testsupport::LogCapture log;
    std::vector<Line> lines(1);
    lines[0].begin = QPointF(20, 30);
    lines[0].end = QPointF(100, 40);
    // A 120 × 100 crop: the shorter side 100 / 15 gives g = 6, which is logged before the minimum
    // of 10 applies.
    e.editor->cuttedImageForGrabcut(e.photo.copy(0, 0, 120, 100), QPointF(0, 0), lines);
    EXPECT_TRUE(log.contains("lineiwdth == 6"));
}

TEST(ToolButtons, ArabicLayoutsMirrorTheInsets)
{
    // The default locale is saved and restored right after the second button, so later tests keep
    // their locale.
    const QLocale previous;
    ToolBarButton english("brush", "pen_white.png", "pen_cyan.png");
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    ToolBarButton arabic("brush", "pen_white.png", "pen_cyan.png");
    QLocale::setDefault(previous);
    // English insets are fixed; the Arabic button swaps left and right and keeps the image's top
    // at -15.
    EXPECT_EQ(english.titleEdgeInsets(), QMargins(-30, 0, 0, -31));
    EXPECT_EQ(arabic.titleEdgeInsets().left(), english.titleEdgeInsets().right());
    EXPECT_EQ(arabic.titleEdgeInsets().right(), english.titleEdgeInsets().left());
    EXPECT_EQ(arabic.imageEdgeInsets().left(), english.imageEdgeInsets().right());
    EXPECT_EQ(arabic.imageEdgeInsets().top(), -15);
}

TEST(LineRemoval, AGuideStrokeRepairsTheWireAtOnceAndAnUndoneRepairStaysUndone)
{
    // Two dark wires across the photo.
    QImage wired = RepairEditor::makePhoto();
    // Wire A runs from y = 40 at x = 0 down to 59 at x = 159; wire B from 100 up to 81. Both are
    // three pixels thick and stay inside the 120 rows.
    const auto wireA = [](int x) { return 40 + x / 8; };
    const auto wireB = [](int x) { return 100 - x / 8; };
    for (int x = 0; x < wired.width(); ++x)
        for (int dy = -1; dy <= 1; ++dy) {
            wired.setPixel(x, wireA(x) + dy, qRgb(10, 10, 10));
            wired.setPixel(x, wireB(x) + dy, qRgb(10, 10, 10));
        }
    RepairEditor e(ModelDir::Contents::None, wired);
    e.enterLineRemoval();
    e.choose(Tool::StraightLine);
    TouchDrawView* canvas = e.editor->drawView();
    // Image-to-canvas scale, taking the canvas to show the whole photo at its own size.
    const double sx = canvas->width() / double(wired.width());
    const double sy = canvas->height() / double(wired.height());
    // Traces one wire from x = 20 to 140 in steps of 4; releasing starts a quick repair at once,
    // with undo off while it runs. Then up to a minute's wait and a drain of the queues.
    const auto traceWire = [&](const std::function<int(int)>& wire) {
        canvas->touchesBegan({QPointF(20 * sx, wire(20) * sy)});
        for (int x = 24; x <= 140; x += 4)
            canvas->touchesMoved({QPointF(x * sx, wire(x) * sy)});
        canvas->touchesEnded();
        ASSERT_TRUE(e.editor->repairs()->quickRepair()->isRunning());
        EXPECT_FALSE(e.editor->undoAction()->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !e.editor->repairs()->quickRepair()->isRunning(); }, 60000));
        platform::waitForGlobal();
        e.editor->undoImagesQueue()->waitForWrites();
    };
    // Counts, over the 100 columns 30..129, the wire's centre pixels darker than grey 40: under 5
    // means repaired, over 80 untouched.
    const auto darkAlong = [](const QImage& image, const std::function<int(int)>& wire) {
        int dark = 0;
        for (int x = 30; x < 130; ++x)
            dark += qGray(image.pixel(x, wire(x))) < 40;
        return dark;
    };

    traceWire(wireA);
    EXPECT_LT(darkAlong(e.editor->displayedImage(), wireA), 5);
    EXPECT_GT(darkAlong(e.editor->displayedImage(), wireB), 80);
    // The quick repair is committed directly: the document is modified, undo is on, no result bar
    // appears and drawing stays on.
    EXPECT_TRUE(e.editor->document()->isModified());
    EXPECT_TRUE(e.editor->undoAction()->isEnabled());
    EXPECT_EQ(e.editor->undoButtonImage(), "undo_left_white");
    EXPECT_FALSE(e.editor->repairs()->resultBar());
    EXPECT_TRUE(e.editor->drawView()->isEnabled());

    // Undo brings wire A back; repairing wire B then keeps it.
    e.editor->undo_left_Btn_BarItemAction();
    EXPECT_GT(darkAlong(e.editor->displayedImage(), wireA), 80);
    traceWire(wireB);
    EXPECT_LT(darkAlong(e.editor->displayedImage(), wireB), 5);
    EXPECT_GT(darkAlong(e.editor->displayedImage(), wireA), 70);
}
