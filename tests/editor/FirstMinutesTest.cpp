// The editing screen as a newcomer at a desktop meets it, with the mouse and the keys on the
// assembled window: no prompt to save what was never accepted, GO never covered, buttons that stay
// under a resting pointer (also right to left), smart mark saying when it found nothing, saving
// at once with a confirmation nothing hides, and the chosen tool kept.

#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/editor/ResultBar.h"
#include "ui/editor/ShareSheet.h"
#include "ui/widgets/BalloonTipView.h"
#include "support/DesktopFixture.h"
#include "support/InLanguage.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariantAnimation>

namespace {

using desktop::Desktop;
using desktop::waitFor;
using testsupport::InLanguage;
using testsupport::kLanguages;

const QRectF kMark(0.30, 0.40, 0.30, 0.08);

// The offscreen platform drops the active window when the loupe's window goes; a desktop keeps it.
void activate(Desktop& d)
{
    d.editor->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.editor->window()));
    d.editor->setFocus();
}

void chooseTheBrush(Desktop& d)
{
    d.enterRemoveObjects();
    d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));
}

void paint(Desktop& d, QRectF mark)
{
    const double y = mark.center().y();
    d.stroke(d.onPhoto(mark.left() + 0.02, y), d.onPhoto(mark.right() - 0.02, y));
}

// GO on the assistance bar by a click; waits for the result.
void go(Desktop& d)
{
    QSignalSpy finished(d.editor, &DeepFillEditPhotoViewController::repairRunFinished);
    d.click(d.editor->tools()->assistanceBar()->goActionButton());
    ASSERT_TRUE(finished.size() == 1 || finished.wait(60000));
    ASSERT_TRUE(finished.at(0).at(0).toBool());
}

// What the window shows at a point of widget: the widget a click there reaches.
QWidget* shownAt(QWidget* widget, QPoint at)
{
    QWidget* window = widget->window();
    return window->childAt(widget->mapTo(window, at));
}

QStringList libraryFiles(const Desktop& d)
{
    return QDir(d.home.filePath("Pictures")).entryList({"photo-edited*"}, QDir::Files);
}

// After a result the balloon points at "another result", then goes by itself: it stood on the
// photo, over the repair it was about, through six results.
TEST(FirstMinutes, TheAnotherResultBalloonGoesByItself)
{
    Desktop d;
    d.openThePhoto();
    chooseTheBrush(d);
    paint(d, kMark);
    go(d);
    BalloonTipView* balloon = d.editor->repairs()->balloon();
    ASSERT_NE(balloon, nullptr);
    balloon->setShownMs(200);
    ASSERT_TRUE(waitFor([&] { return balloon->isVisible(); }));
    EXPECT_EQ(balloon->target(), d.editor->repairs()->resultBar()->tryAnotherButton());
    EXPECT_TRUE(waitFor([&] { return !balloon->isVisible(); }));
    EXPECT_TRUE(d.editor->repairs()->resultBar()->isVisible());
}

enum class WayOut { CloseButton, CtrlW, CtrlQ };

class LeaveAfterDroppedResults : public ::testing::TestWithParam<WayOut>
{};

// Paint, GO, Esc (the results go), Del (the marks go): nothing was accepted, so no way out asks to
// save, and Save has nothing to write.
TEST_P(LeaveAfterDroppedResults, NeitherAsksToSaveNorOffersSave)
{
    Desktop d;
    d.openThePhoto();
    chooseTheBrush(d);
    paint(d, kMark);
    go(d);
    activate(d);
    QTest::keyClick(d.editor, Qt::Key_Escape);
    ASSERT_FALSE(d.editor->repairs()->resultBar());
    QTest::keyClick(d.editor, Qt::Key_Delete);
    ASSERT_EQ(d.editor->drawView()->canvas().curSelectMaskIndex, 0u);

    EXPECT_FALSE(d.editor->saveAction()->isEnabled());
    EXPECT_EQ(d.editor->saveAction()->toolTip(), platform::localizedString("nothingToSave"));
    QTest::keyClick(d.editor, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    platform::waitForGlobal();
    QApplication::processEvents();
    EXPECT_TRUE(libraryFiles(d).isEmpty());

    QSignalSpy left(d.editor, &DeepFillEditPhotoViewController::leaveRequested);
    activate(d);
    switch (GetParam()) {
    case WayOut::CloseButton:
        d.click(d.navigationButton(d.editor->closeAction()));
        break;
    case WayOut::CtrlW:
        QTest::keyClick(d.editor->window(), Qt::Key_W, Qt::ControlModifier);
        break;
    case WayOut::CtrlQ:
        QTest::keyClick(d.editor->window(), Qt::Key_Q, Qt::ControlModifier);
        break;
    }
    EXPECT_TRUE(d.alerts.alerts.empty());
    EXPECT_EQ(left.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveAfterDroppedResults,
                         ::testing::Values(WayOut::CloseButton, WayOut::CtrlW, WayOut::CtrlQ),
                         [](const auto& info) {
                             return std::string(info.param == WayOut::CloseButton ? "CloseButton"
                                                : info.param == WayOut::CtrlW     ? "CtrlW"
                                                                                  : "CtrlQ");
                         });

// Ctrl+S after a repair saves at once (no sheet to answer) and says where; the same state is not
// written again as "-edited-2", and a review request waits until the confirmation has gone.
TEST(FirstMinutes, CtrlSSavesAtOnceOnceAndTheReviewWaitsForTheConfirmation)
{
    Desktop d;
    d.openThePhoto();
    EXPECT_FALSE(d.editor->saveAction()->isEnabled());  // the photo as opened
    // and the button says so: its white check mark is drawn faint on the dark bar.
    const auto brightest = [&d] {
        const QImage drawn = d.navigationButton(d.editor->saveAction())->grab().toImage();
        int most = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                most = std::max(most, qGray(drawn.pixel(x, y)));
        return most;
    };
    const int unavailable = brightest();
    platform::UserDefaults::setInteger("SavedImageNumber", 1);  // this save asks for a review
    struct Review : ReviewRequester
    {
        int requests = 0;
        bool confirmationShownMeanwhile = false;
        QWidget* window = nullptr;
        void requestReview(QWidget*) override
        {
            ++requests;
            confirmationShownMeanwhile = window->findChild<QWidget*>(QStringLiteral("saveConfirmation")) != nullptr;
        }
    } review;
    review.window = d.editor->window();
    d.editor->saveShare()->setReviewRequester(&review);
    chooseTheBrush(d);
    paint(d, kMark);
    go(d);
    d.click(d.editor->repairs()->resultBar()->doneButton());
    ASSERT_TRUE(d.editor->saveAction()->isEnabled());
    EXPECT_LT(unavailable, 128);
    EXPECT_GT(brightest(), 200);

    QSignalSpy saved(d.editor, &DeepFillEditPhotoViewController::saveFinished);
    activate(d);
    QTest::keyClick(d.editor, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(saved.wait(20000));
    ASSERT_TRUE(saved.at(0).at(0).toBool());
    EXPECT_TRUE(d.alerts.alerts.empty());
    EXPECT_EQ(libraryFiles(d), QStringList{"photo-edited.png"});
    QWidget* confirmation = d.editor->window()->findChild<QWidget*>(QStringLiteral("saveConfirmation"));
    ASSERT_NE(confirmation, nullptr);
    EXPECT_TRUE(confirmation->isVisible());
    EXPECT_EQ(review.requests, 0);

    // Saved: nothing new to save until the photo changes again.
    EXPECT_FALSE(d.editor->saveAction()->isEnabled());
    QTest::keyClick(d.editor, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    platform::waitForGlobal();
    QApplication::processEvents();
    EXPECT_EQ(libraryFiles(d), QStringList{"photo-edited.png"});

    ASSERT_TRUE(waitFor([&] { return review.requests == 1; }));
    EXPECT_FALSE(review.confirmationShownMeanwhile);
}

// Share > Save a copy proposes a name after the photo.
TEST(FirstMinutes, SaveACopyFromTheShareSheetIsNamedAfterThePhoto)
{
    Desktop d;
    d.openThePhoto();
    QString proposed;
    // The file dialog runs its own loop: it is read and closed from inside it.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                proposed = name->text();
            else if (!dialog->selectedFiles().isEmpty())
                proposed = QFileInfo(dialog->selectedFiles().first()).fileName();
            dialog->reject();
        }
    });
    d.click(d.navigationButton(d.editor->shareAction()));
    ShareDialog* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sheet = d.editor->window()->findChild<ShareDialog*>()) && sheet->isVisible(); }));
    QPushButton* saveCopy = nullptr;
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->text() == platform::localizedString("saveCopyEllipsis"))
            saveCopy = button;
    ASSERT_NE(saveCopy, nullptr);
    poll.start();
    QTest::mouseClick(saveCopy, Qt::LeftButton);
    poll.stop();
    EXPECT_EQ(proposed, QStringLiteral("photo-edited.jpg"));
    sheet->reject();
}

// After a stroke, with the brush chosen again (its size panel up) and the pointer resting where GO
// is, GO shows and takes the click: the size panel has a row of its own and goes on its timer
// wherever the pointer rests.
TEST(FirstMinutes, GoIsNeverUnderTheSizePanelAndARestingPointerDoesNotHoldIt)
{
    Desktop d;
    d.scene.window()->resize(900, 640);
    d.openThePhoto();
    chooseTheBrush(d);
    paint(d, kMark);
    d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));  // the size panel again
    DeepFillSetBrushSizeView* panel = d.editor->tools()->brushSizeView();
    DeepFillAssitanceFunctionView* bar = d.editor->tools()->assistanceBar();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(panel->geometry().intersects(bar->geometry()));

    QPushButton* goButton = bar->goActionButton();
    const QPoint goCentre = goButton->rect().center();
    QTest::mouseMove(goButton, goCentre);
    EXPECT_EQ(shownAt(goButton, goCentre), goButton);
    // The pointer rests; the panel goes all the same, and GO is still there.
    ASSERT_TRUE(waitFor([&] { return !panel->isVisible(); }));
    EXPECT_TRUE(goButton->isVisible());
    EXPECT_EQ(shownAt(goButton, goCentre), goButton);
    QSignalSpy finished(d.editor, &DeepFillEditPhotoViewController::repairRunFinished);
    QTest::mouseClick(goButton, Qt::LeftButton, {}, goCentre);
    ASSERT_TRUE(finished.size() == 1 || finished.wait(60000));
    EXPECT_TRUE(d.editor->repairs()->resultBar());
}

class InEveryDirection : public ::testing::TestWithParam<testsupport::Language>
{};

// The result bar's buttons are where they stay from the first result on: a second click where
// the first landed on "another result" lands too. Right to left the bar is mirrored.
TEST_P(InEveryDirection, AnotherResultStaysUnderThePointer)
{
    InLanguage language(GetParam());
    Desktop d;
    d.scene.window()->resize(900, 640);
    d.openThePhoto();
    chooseTheBrush(d);
    paint(d, kMark);
    go(d);
    ResultBar* resultBar = d.editor->repairs()->resultBar();
    ASSERT_NE(resultBar, nullptr);
    QToolButton* another = resultBar->tryAnotherButton();
    const QPoint at = another->mapTo(d.editor->window(), another->rect().center());
    const bool rightToLeft = GetParam().direction == Qt::RightToLeft;
    const int middle = resultBar->width() / 2;
    EXPECT_EQ(another->geometry().center().x() > middle, rightToLeft);
    EXPECT_EQ(resultBar->doneButton()->geometry().center().x() < middle, rightToLeft);

    for (qsizetype results = 2; results <= 3; ++results) {
        QSignalSpy finished(d.editor, &DeepFillEditPhotoViewController::repairRunFinished);
        QWidget* window = d.editor->window();
        QTest::mouseClick(window->childAt(at), Qt::LeftButton, {},
                          window->childAt(at)->mapFrom(window, at));
        ASSERT_TRUE(finished.size() == 1 || finished.wait(60000)) << results;
        EXPECT_EQ(qsizetype(d.editor->repairs()->session()->saveCurEditedImages().size()), results);
        EXPECT_EQ(another->mapTo(window, another->rect().center()), at);
    }
    // "Previous" has come out beside it, on the reading direction's back side.
    ASSERT_TRUE(waitFor([&] { return !resultBar->isSliding(); }));
    QToolButton* previous = resultBar->previousResultButton();
    EXPECT_TRUE(previous->isVisible());
    EXPECT_FALSE(previous->geometry().intersects(another->geometry()));
    EXPECT_EQ(previous->geometry().center().x() > another->geometry().center().x(), rightToLeft);
}

// GO shows at its place at once, right to left at the left end clear of the mark buttons; it
// pulses there, and after a resize it is whole inside the bar and the window.
TEST_P(InEveryDirection, GoStaysAtItsPlaceAndWhole)
{
    InLanguage language(GetParam());
    Desktop d;
    d.scene.window()->resize(900, 640);
    d.openThePhoto();
    chooseTheBrush(d);
    paint(d, kMark);
    DeepFillAssitanceFunctionView* bar = d.editor->tools()->assistanceBar();
    ASSERT_TRUE(bar->isVisible());
    QPushButton* goButton = bar->goActionButton();
    const QPoint centre = goButton->geometry().center();
    const bool rightToLeft = GetParam().direction == Qt::RightToLeft;
    EXPECT_EQ(centre.x() < bar->width() / 2, rightToLeft);
    for (QWidget* markButton : {static_cast<QWidget*>(bar->preButton()), static_cast<QWidget*>(bar->nextButton()),
                                static_cast<QWidget*>(bar->clearAllButton())})
        EXPECT_FALSE(markButton->geometry().intersects(goButton->geometry()));

    // Through the pulse, and a resize in the middle of it, GO keeps its centre at its place and
    // stays whole inside the bar.
    const auto home = [&] {
        return QRect(rightToLeft ? 3 : bar->width() - 43, (bar->height() - 40) / 2, 40, 40).center();
    };
    bool whole = true;
    bool atHome = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        whole = whole && bar->rect().contains(goButton->geometry());
        atHome = atHome && (goButton->geometry().center() - home()).manhattanLength() <= 2;
    });
    watch.start(15);
    const auto pulse = [&] { return bar->findChild<QVariantAnimation*>(); };
    ASSERT_TRUE(waitFor([&] { return pulse() && pulse()->state() == QAbstractAnimation::Running; }));
    d.scene.window()->resize(700, 600);
    ASSERT_TRUE(waitFor([&] { return bar->width() == d.editor->width(); }));
    ASSERT_TRUE(waitFor([&] { return !pulse(); }));
    watch.stop();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(atHome);
    EXPECT_EQ(goButton->size(), QSize(40, 40));
    EXPECT_EQ(goButton->geometry().center(), home());
    EXPECT_TRUE(d.editor->rect().contains(goButton->geometry().translated(bar->pos())));
}

INSTANTIATE_TEST_SUITE_P(Languages, InEveryDirection, ::testing::Values(kLanguages[0], kLanguages[2]),
                         [](const auto& info) { return std::string(info.param.code); });

// A smart-mark stroke over a flat photo finds nothing, and says so beside the stroke in the
// program's language.
TEST(FirstMinutes, SmartMarkSaysWhenItFoundNothing)
{
    for (const testsupport::Language& each : kLanguages) {
        InLanguage language(each);
        Desktop d(testsupport::uniformImage(600, 400, QColor(128, 140, 150)));
        d.openThePhoto();
        d.enterRemoveObjects();
        d.click(d.toolbarButton(d.editor->toolAction(Tool::SmartMark)));
        const QPoint from = d.onPhoto(0.35, 0.5);
        const QPoint to = d.onPhoto(0.6, 0.5);
        d.stroke(from, to);
        QLabel* message = d.editor->tools()->smartMarkMessage();
        ASSERT_NE(message, nullptr) << each.code;
        EXPECT_TRUE(message->isVisible()) << each.code;
        EXPECT_TRUE(message->text() == platform::localizedString("smartMarkFoundNothing")
                    || message->text() == platform::localizedString("smartMarkNoContrast"))
            << message->text().toStdString();
        EXPECT_NE(message->text(), QStringLiteral("smartMarkFoundNothing"));
        // Near the stroke's end, inside the screen.
        const QPoint end = d.viewport()->mapTo(d.editor, to);
        const QRect box = message->geometry();
        EXPECT_TRUE(d.editor->rect().contains(box)) << each.code;
        EXPECT_LE(std::abs(box.center().x() - end.x()), box.width() / 2 + 20) << each.code;
        EXPECT_LE(end.y() - box.bottom(), 80) << each.code;
        EXPECT_GE(end.y() - box.bottom(), 0) << each.code;
        // Nothing became a mark.
        EXPECT_EQ(d.editor->drawView()->canvas().touchDrawViewMaskObjects.size(), 1u);
    }
}

// After Done the brush is still the brush; W and R switch between the groups from either one, and
// a line tool's key shows its width panel while the toolbar is still coming in.
TEST(FirstMinutes, TheChosenToolStaysAndTheGroupKeysWorkFromEitherGroup)
{
    Desktop d;
    d.openThePhoto();
    chooseTheBrush(d);
    paint(d, kMark);
    go(d);
    d.click(d.editor->repairs()->resultBar()->doneButton());
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::Brush);
    EXPECT_EQ(d.toolbarButton(d.editor->toolAction(Tool::Brush))->tag(), 1);
    EXPECT_TRUE(d.editor->drawView()->isEnabled());
    paint(d, QRectF(0.3, 0.7, 0.3, 0.05));
    EXPECT_GT(d.editor->drawView()->canvas().touchDrawViewMaskObjects.size(), 1u);

    activate(d);
    QTest::keyClick(d.editor, Qt::Key_W);
    ASSERT_TRUE(waitFor([&] { return d.editor->tools()->toolGroup() == ToolGroup::RemoveLines; }));
    // Before the entrance has ended.
    QTest::keyClick(d.editor, Qt::Key_L);
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::StraightLine);
    ASSERT_NE(d.editor->tools()->lineWidthView(), nullptr);
    EXPECT_TRUE(d.editor->tools()->lineWidthView()->isVisible());

    QTest::keyClick(d.editor, Qt::Key_R);
    ASSERT_TRUE(waitFor([&] { return d.editor->tools()->toolGroup() == ToolGroup::RemoveObjects; }));
    QTest::keyClick(d.editor, Qt::Key_B);
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::Brush);
}

}  // namespace
