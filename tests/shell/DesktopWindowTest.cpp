// The window as a desktop user meets it: its size and place across starts, the whole photo in
// view, the menus and the shortcuts sheet, the brush outline under the mouse, the photo grid's
// columns and empty-library help, the save confirmation. Driven by clicks and keys on the
// assembled window.

#include "core/platform/AppInfo.h"
#include "core/platform/Localization.h"
#include "ui/platform/DesktopLinks.h"
#include "ui/shell/VellumoSettingViewController.h"
#include "ui/shell/WindowMenus.h"
#include "support/DesktopFixture.h"

#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolTip>

#include <cmath>

namespace {

using desktop::Desktop;
using desktop::waitFor;

// The message that says where a folder or address leads when no program opened it.
QMessageBox* shownUrlMessage()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("urlNotOpened") && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    return nullptr;
}

// Clicks the menu bar's title of menu, then its item action.
void clickMenuItem(QMenuBar* bar, QMenu* menu, QAction* action)
{
    ASSERT_TRUE(menu->menuAction()->isEnabled());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QApplication::processEvents();
}

// The photo's frame in the viewport's coordinates, through zoom and scroll.
QRectF photoInViewport(DeepFillEditPhotoViewController* editor)
{
    const QRectF frame = editor->imageView()->geometry();
    QWidget* viewport = editor->scrollView()->viewport();
    const auto map = [&](QPointF p) {
        return QPointF(viewport->mapFrom(editor->window(), editor->containerToWindow(p).toPoint()));
    };
    return QRectF(map(frame.topLeft()), map(frame.bottomRight()));
}

TEST(DesktopWindow, FirstStartFillsMostOfTheScreenLaterStartsRestoreTheSizeLeft)
{
    testsupport::TempHome home;
    introduction::markAllSeen();
    QRect left;
    {
        SceneDelegate scene;
        scene.sceneWillConnect(QString());
        scene.showWindow();
        const QRect free = scene.window()->screen()->availableGeometry();
        EXPECT_NEAR(scene.window()->width(), std::max(390.0, free.width() * 0.8), 2);
        EXPECT_NEAR(scene.window()->height(), std::max(640.0, free.height() * 0.8), 2);
        scene.window()->setGeometry(QRect(free.topLeft() + QPoint(20, 30), QSize(560, 640)));
        left = scene.window()->geometry();
        scene.saveWindowGeometry();
    }
    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.showWindow();
    EXPECT_EQ(scene.window()->size(), left.size());
}

// Ctrl+1 shows one photo pixel per screen pixel about the view's centre; 0 brings the whole photo
// back, centred above the toolbar.
TEST(DesktopWindow, WholePhotoAndActualSizeByKeys)
{
    const QImage coffee(":/samples/coffee.jpg");
    Desktop d(coffee.scaled(1800, 1200));
    d.scene.window()->resize(900, 700);
    d.openThePhoto();
    QWidget* viewport = d.viewport();
    const auto wholeAndCentred = [&] {
        const QRectF photo = photoInViewport(d.editor);
        const QRectF room(0, 0, viewport->width(), viewport->height() - EditorToolbar::kHeight);
        EXPECT_TRUE(room.adjusted(-1, -1, 1, 1).contains(photo)) << "photo outside the room";
        EXPECT_NEAR(photo.center().x(), room.center().x(), 1.5);
        EXPECT_NEAR(photo.center().y(), room.center().y(), 1.5);
    };
    wholeAndCentred();

    QTest::keyClick(d.editor, Qt::Key_1, Qt::ControlModifier);
    EXPECT_NEAR(photoInViewport(d.editor).width(), 1800 / viewport->devicePixelRatioF(), 2);
    EXPECT_NEAR(photoInViewport(d.editor).center().x(), viewport->width() / 2.0, 2);
    QTest::keyClick(d.editor, Qt::Key_0);
    EXPECT_EQ(d.editor->scrollView()->zoomScale(), 1.0);
    wholeAndCentred();
    // Zoomed in, then a resize of the window: the same part of the photo stays in view.
    QTest::keyClick(d.editor, Qt::Key_Plus);
    QTest::keyClick(d.editor, Qt::Key_Plus);
    const QPoint centre = viewport->rect().center();
    const QPointF before = d.editor->scrollView()->mapToScene(centre);
    const QRectF frame = d.editor->imageView()->geometry();
    const QPointF fraction((before.x() - frame.x()) / frame.width(), (before.y() - frame.y()) / frame.height());
    d.scene.window()->resize(1000, 760);
    QApplication::processEvents();
    const QPointF after = d.editor->scrollView()->mapToScene(viewport->rect().center());
    const QRectF refitted = d.editor->imageView()->geometry();
    EXPECT_NEAR((after.x() - refitted.x()) / refitted.width(), fraction.x(), 0.01);
    EXPECT_NEAR((after.y() - refitted.y()) / refitted.height(), fraction.y(), 0.01);
    QTest::keyClick(d.editor, Qt::Key_0, Qt::ControlModifier);
    wholeAndCentred();
}

TEST(DesktopWindow, MenusCarryTheScreensActionsAndTheSheetListsEveryKey)
{
    Desktop d;
    WindowMenus* menus = d.scene.menus();
    ASSERT_NE(menus, nullptr);
    // Nothing to edit on the grid.
    EXPECT_FALSE(menus->editMenu()->menuAction()->isEnabled());
    d.openThePhoto();

    clickMenuItem(menus->menuBar(), menus->viewMenu(), d.editor->zoomInAction());
    EXPECT_GT(d.editor->scrollView()->zoomScale(), 1.0);
    clickMenuItem(menus->menuBar(), menus->viewMenu(), d.editor->fitAction());
    EXPECT_EQ(d.editor->scrollView()->zoomScale(), 1.0);
    clickMenuItem(menus->menuBar(), menus->toolsMenu(), d.editor->removeObjectsAction());
    ASSERT_TRUE(waitFor([&] { return d.editor->toolAction(Tool::Brush)->isEnabled(); }));
    clickMenuItem(menus->menuBar(), menus->toolsMenu(), d.editor->toolAction(Tool::Brush));
    EXPECT_EQ(d.editor->drawView()->canvas().tool(), Tool::Brush);

    QTest::keyClick(d.editor, Qt::Key_F1);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QDialog* dialog : d.scene.window()->findChildren<QDialog*>())
            if (dialog->isVisible() && dialog->findChild<QTableWidget*>())
                sheet = dialog;
        return sheet != nullptr;
    }));
    // Inside the window at its far side, clear of the middle of the photo.
    const QRect window = d.scene.window()->geometry();
    EXPECT_TRUE(window.contains(sheet->geometry()));
    EXPECT_LE(window.right() - sheet->frameGeometry().right(), 20);
    const QTableWidget* table = sheet->findChild<QTableWidget*>();
    QStringList listed;
    for (int row = 0; row < table->rowCount(); ++row)
        listed << table->item(row, 0)->text();
    for (QMenu* menu : {menus->fileMenu(), menus->editMenu(), menus->viewMenu(), menus->toolsMenu(), menus->helpMenu()})
        for (QAction* action : menu->actions())
            if (!action->shortcut().isEmpty()) {
                EXPECT_TRUE(listed.join(' ').contains(action->shortcut().toString(QKeySequence::NativeText)))
                    << action->text().toStdString();
            }
    for (const char* key : {"Space", "Return", "Esc", "[", "]", "Ctrl+1"})
        EXPECT_TRUE(listed.join(' ').contains(QString::fromUtf8(key))) << key;
    sheet->close();
}

// Over the photo with a marking tool, the mouse shows the stroke's size before a button is down;
// [ and ] change it.
TEST(DesktopWindow, BrushOutlineFollowsTheMouseAndTheBracketsResizeIt)
{
    Desktop d;
    d.openThePhoto();
    d.enterRemoveObjects();
    d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));
    const QPoint at = d.onPhoto(0.5, 0.5);
    QTest::mouseMove(d.viewport(), at);
    ASSERT_TRUE(waitFor([&] { return d.editor->drawView()->hoverPosition().has_value(); }));
    const double diameter = d.editor->drawView()->outlineDiameter();
    EXPECT_DOUBLE_EQ(diameter, DeepFillSetBrushSizeView::kInitialSize * 10.0);

    // The outline is drawn: the photo differs along a ring around the pointer once the mouse
    // leaves, and nowhere else.
    const QImage with = d.viewport()->grab().toImage();
    QTest::mouseMove(d.viewport(), QPoint(2, 2));  // off the photo, onto the black margin
    ASSERT_TRUE(waitFor([&] { return !d.editor->drawView()->hoverPosition().has_value(); }));
    const QImage without = d.viewport()->grab().toImage();
    const double ratio = with.devicePixelRatio();
    const QRect around = QRect(at, at).adjusted(-int(diameter), -int(diameter), int(diameter), int(diameter));
    int changedOnRing = 0;
    int changedElsewhere = 0;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x) {
            const bool differs = with.pixel(QPoint(x, y) * ratio) != without.pixel(QPoint(x, y) * ratio);
            const double r = std::hypot(x - at.x(), y - at.y());
            if (std::abs(r - diameter / 2) <= 2.5)
                changedOnRing += differs;
            else if (std::abs(r - diameter / 2) > 5)
                changedElsewhere += differs;
        }
    EXPECT_GT(changedOnRing, int(3.14 * diameter * 0.8));
    EXPECT_EQ(changedElsewhere, 0);
    QTest::mouseMove(d.viewport(), at);

    QTest::keyClick(d.editor, Qt::Key_BracketRight);
    QTest::keyClick(d.editor, Qt::Key_BracketRight);
    EXPECT_GT(d.editor->drawView()->outlineDiameter(), diameter);
    EXPECT_TRUE(d.editor->tools()->brushSizeView()->isVisible());
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(d.editor, Qt::Key_BracketLeft);
    EXPECT_DOUBLE_EQ(d.editor->drawView()->outlineDiameter(), DeepFillSetBrushSizeView::kMinimumSize * 10.0);

    // Moving and zooming shows no outline.
    d.click(d.toolbarButton(d.editor->toolAction(Tool::MoveAndZoom)));
    EXPECT_FALSE(d.editor->drawView()->isEnabled());
}

TEST(DesktopWindow, GridColumnsFollowTheWidthAndAnEmptyLibrarySaysWhereToLook)
{
    testsupport::TempHome home;
    const QString library = home.filePath("Empty pictures");
    QDir().mkpath(library);
    platform::UserDefaults::setObject("LibraryFolder", library);
    // The grid screen alone: its open button's request reaches no file dialog here.
    PhotoPickerViewController screen;
    screen.show();
    PhotoPickerViewController* picker = &screen;
    for (const auto& [width, columns] : std::initializer_list<std::pair<int, int>>{{390, 3}, {800, 4}, {1400, 8}}) {
        screen.resize(width, 700);
        QApplication::processEvents();
        EXPECT_EQ(picker->columnCount(), columns) << width;
        EXPECT_GE(picker->grid()->gridSize().width(), width >= 480 ? 160 : 120) << width;
    }

    ASSERT_TRUE(picker->emptyLibraryView()->isVisible());
    const QString text = picker->emptyLibraryView()->findChild<QLabel*>()->text();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(library))) << text.toStdString();
    QSignalSpy open(picker, &PhotoPickerViewController::openFileRequested);
    QTest::mouseClick(picker->openPhotoButton(), Qt::LeftButton);
    EXPECT_EQ(open.size(), 1);

    // A photo in the folder: the help goes.
    QImage(":/samples/rocket.jpg").save(library + "/rocket.jpg");
    picker->model()->reload();
    EXPECT_FALSE(picker->emptyLibraryView()->isVisible());
}

TEST(DesktopWindow, TheRecentEditsRemoveButtonSaysWhatItDoes)
{
    Desktop d;
    d.openThePhoto();
    d.enterRemoveObjects();
    d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));
    d.stroke(d.onPhoto(0.4, 0.5), d.onPhoto(0.6, 0.5));
    QSignalSpy finished(d.editor, &DeepFillEditPhotoViewController::repairRunFinished);
    d.click(d.editor->tools()->assistanceBar()->goActionButton());
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    d.click(d.editor->repairs()->resultBar()->doneButton());
    d.click(d.navigationButton(d.editor->closeAction()));
    // The unsaved repair: "Don't save" keeps it as the recent edit.
    ASSERT_FALSE(d.alerts.alerts.empty());
    for (const platform::AlertAction& action : d.alerts.alerts.back().actions)
        if (action.title == platform::localizedString("notSave"))
            action.handler();
    ASSERT_TRUE(waitFor([&] { return d.scene.window()->topViewController() == d.scene.imagePickerController(); }));
    QListView* grid = d.scene.imagePickerController()->grid();
    ASSERT_TRUE(grid->model()->index(0, 0).data(PhotoLibraryModel::IsRecentEditRole).toBool());
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    const auto tipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : grid->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(tipAt(cell.topRight() + QPoint(-10, 10)), platform::localizedString("removeLastEditTip"));
    QToolTip::hideText();
    EXPECT_NE(tipAt(cell.center() + QPoint(0, 20)), platform::localizedString("removeLastEditTip"));
}

// After a save the confirmation names the file and its folder, and offers to show it there.
TEST(DesktopWindow, SaveConfirmationNamesTheFileAndShowsItsFolder)
{
    Desktop d;
    d.openThePhoto();
    // A repair to save: GO and Done on a brush stroke.
    d.enterRemoveObjects();
    d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));
    d.stroke(d.onPhoto(0.4, 0.5), d.onPhoto(0.6, 0.5));
    QSignalSpy finished(d.editor, &DeepFillEditPhotoViewController::repairRunFinished);
    d.click(d.editor->tools()->assistanceBar()->goActionButton());
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    d.click(d.editor->repairs()->resultBar()->doneButton());
    QString shownFolderOf;
    SaveShareController::setFolderOpener([&](const QString& path) { shownFolderOf = path; });
    QSignalSpy saved(d.editor, &DeepFillEditPhotoViewController::saveFinished);
    d.click(d.navigationButton(d.editor->saveAction()));  // saves at once, no sheet to answer
    EXPECT_TRUE(d.alerts.alerts.empty());
    ASSERT_TRUE(waitFor([&] { return saved.size() == 1; }));
    ASSERT_TRUE(saved.first().at(0).toBool());

    QWidget* confirmation = d.editor->window()->findChild<QWidget*>(QStringLiteral("saveConfirmation"));
    ASSERT_NE(confirmation, nullptr);
    // The label may be cut to the window's width; its accessible name is whole.
    const QString text = confirmation->findChild<QLabel*>()->accessibleName();
    EXPECT_TRUE(text.contains("photo-edited")) << text.toStdString();
    auto* show = confirmation->findChild<QPushButton*>(QStringLiteral("showInFolder"));
    ASSERT_NE(show, nullptr);
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_TRUE(shownFolderOf.endsWith("photo-edited.png")) << shownFolderOf.toStdString();
    EXPECT_TRUE(QFileInfo::exists(shownFolderOf));
    SaveShareController::setFolderOpener({});

    // A desktop where no program shows folders: a message names the folder instead.
    QList<QUrl> asked;
    platform::setUrlLauncher([&](const QUrl& url) {
        asked << url;
        return false;
    });
    QTest::mouseClick(show, Qt::LeftButton);
    platform::setUrlLauncher({});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QUrl::fromLocalFile(QFileInfo(shownFolderOf).absolutePath()));
    QMessageBox* message = shownUrlMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains(QDir::toNativeSeparators(QFileInfo(shownFolderOf).absolutePath())))
        << message->text().toStdString();
    message->accept();
}

// Settings > Write a review on a desktop where no program opens web pages: a message shows the
// address.
TEST(DesktopWindow, AReviewNoProgramOpensShowsItsAddress)
{
    Desktop d;
    QList<QUrl> asked;
    platform::setUrlLauncher([&](const QUrl& url) {
        asked << url;
        return false;
    });
    d.click(d.navigationButton(d.scene.imagePickerController()->rightItems().value(1)));
    auto* settings = qobject_cast<VellumoSettingViewController*>(d.scene.window()->topViewController());
    ASSERT_NE(settings, nullptr);
    QListWidget* rows = settings->tableView();
    const QRect review = rows->visualItemRect(rows->item(int(VellumoSettingViewController::Row::Review)));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, review.center());
    platform::setUrlLauncher({});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], appinfo::reviewUrl());
    QMessageBox* message = shownUrlMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains(appinfo::reviewUrl().toString())) << message->text().toStdString();
    message->accept();
}

// The zoom shows as a percentage of the photo's own pixels in the top bar, and follows the keys,
// the wheel and the window's size.
TEST(DesktopWindow, TheTopBarShowsTheZoomInPercent)
{
    const QImage coffee(":/samples/coffee.jpg");
    Desktop d(coffee.scaled(1800, 1200));
    d.scene.window()->resize(900, 700);
    d.openThePhoto();
    const auto shown = [&]() -> QString {
        for (QLabel* label : d.scene.window()->navigationBar()->findChildren<QLabel*>())
            if (label->isVisible() && label->text().endsWith(QStringLiteral(" %")))
                return label->text();
        return {};
    };
    const auto percentOfPhoto = [&] {
        return qRound(d.editor->imageView()->width() * d.editor->scrollView()->zoomScale()
                      * d.editor->devicePixelRatioF() / 1800.0 * 100);
    };
    ASSERT_TRUE(waitFor([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(shown(), QStringLiteral("%1 %").arg(percentOfPhoto()));
    // The bar's buttons stay the same widgets while the percentage changes beside them.
    QToolButton* save = d.navigationButton(d.editor->saveAction());
    ASSERT_NE(save, nullptr);
    EXPECT_LT(percentOfPhoto(), 100);
    QTest::keyClick(d.editor, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(shown(), QStringLiteral("100 %"));
    QTest::keyClick(d.editor, Qt::Key_Plus);
    EXPECT_EQ(shown(), QStringLiteral("125 %"));
    QTest::keyClick(d.editor, Qt::Key_0);
    const QString whole = shown();
    EXPECT_EQ(whole, QStringLiteral("%1 %").arg(percentOfPhoto()));
    d.scene.window()->resize(1300, 900);
    ASSERT_TRUE(waitFor([&] { return shown() != whole; }));
    EXPECT_EQ(shown(), QStringLiteral("%1 %").arg(percentOfPhoto()));
    QApplication::processEvents();
    EXPECT_EQ(d.navigationButton(d.editor->saveAction()), save);
    EXPECT_TRUE(save->isVisible());
}

}  // namespace
