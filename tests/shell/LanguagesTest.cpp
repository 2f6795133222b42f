#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/EditorToolbar.h"
#include "core/platform/Localization.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/HowToUseViewController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"
#include "support/InLanguage.h"
#include "support/TestSupport.h"

#include "ui/shell/WindowMenus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QTableWidget>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The smallest window the screens are laid out for.
const QSize kSmallestWindow(360, 640);

using testsupport::InLanguage;
using testsupport::kLanguages;
using testsupport::Language;

QList<ToolBarButton*> shownButtons(EditorToolbar* toolbar)
{
    QList<ToolBarButton*> buttons;
    for (QWidget* item : toolbar->items())
        if (auto* button = qobject_cast<ToolBarButton*>(item))
            buttons << button;
    return buttons;
}

}  // namespace

// In each language, at the smallest window, every toolbar title is drawn whole and the buttons
// stand side by side inside the toolbar; in Arabic the toolbars run right to left.
TEST(Languages, EveryToolbarTitleShowsWholeAtTheSmallestWindow)
{
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.code);
        const InLanguage in(language);
        testsupport::TempHome home;
        introduction::markAllSeen();
        SceneDelegate scene;
        scene.sceneWillConnect(QString());
        scene.window()->resize(kSmallestWindow);
        scene.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scene.window()));
        EXPECT_EQ(scene.window()->topViewController()->windowTitle(), platform::localizedString("photos"));

        scene.openEditorWithImage(testsupport::noiseImage(600, 400, 3), false);
        auto* editor = qobject_cast<DeepFillEditPhotoViewController*>(scene.window()->topViewController());
        ASSERT_TRUE(editor);
        EditorToolbar* toolbar = editor->tools()->toolbar();
        for (int face : {2, 5}) {  // the object tools, then the line tools
            QTest::mouseClick(editor->tools()->mainToolbarItems().at(face), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor->tools()->currentToolbarItems() != editor->tools()->mainToolbarItems(); }));
            const QList<ToolBarButton*> buttons = shownButtons(toolbar);
            ASSERT_GE(buttons.size(), 3);
            QList<QRect> places;
            for (ToolBarButton* button : buttons) {
                EXPECT_TRUE(button->titleFits()) << button->text().toStdString() << " in " << button->width();
                // Across (the 50-point buttons overhang the 49-point bar by design).
                EXPECT_GE(button->geometry().left(), 0) << button->text().toStdString();
                EXPECT_LE(button->geometry().right(), toolbar->width() - 1) << button->text().toStdString();
                places << button->geometry();
            }
            std::sort(places.begin(), places.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
            for (int i = 1; i < places.size(); ++i)
                EXPECT_GE(places[i].left(), places[i - 1].right());
            // The back item leads: at the left, or at the right in a right-to-left layout.
            const QRect back = buttons.first()->geometry();
            const QRect last = buttons.last()->geometry();
            EXPECT_EQ(back.x() < last.x(), language.direction == Qt::LeftToRight);
            QTest::mouseClick(buttons.first(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor->tools()->currentToolbarItems() == editor->tools()->mainToolbarItems(); }));
        }
        for (QWidget* item : editor->tools()->mainToolbarItems()) {
            if (auto* button = qobject_cast<ToolBarButton*>(item)) {
                EXPECT_TRUE(button->titleFits()) << button->text().toStdString();
            }
        }
    }
}

// The start-up introduction's caption and skip share one row: in every language both show whole
// and apart, and in Arabic the box is on the right.
TEST(Languages, TheIntroductionsRowFitsAndMirrors)
{
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.code);
        const InLanguage in(language);
        testsupport::TempHome home;
        HowToUseViewController screen;
        screen.onStartUp = true;
        screen.gifData = introduction::allTutorials();
        screen.subtitleString = platform::localizedString("newFunctionIntroduction");
        screen.resize(kSmallestWindow);
        screen.viewDidLoad();
        QPushButton* prompt = screen.promptButton();
        QPushButton* skip = screen.skipButton();
        EXPECT_EQ(prompt->text(), platform::localizedString("dontshowagain"));
        for (QPushButton* button : {prompt, skip}) {
            button->ensurePolished();  // the style sheet's font size
            const QFontMetrics metrics(button->font());
            EXPECT_LE(metrics.horizontalAdvance(button->text()), button->width()) << button->text().toStdString();
            EXPECT_TRUE(screen.rect().contains(button->geometry()));
        }
        EXPECT_FALSE(prompt->geometry().intersects(skip->geometry()));
        EXPECT_EQ(screen.checkBox()->x() < skip->x(), language.direction == Qt::LeftToRight);
        EXPECT_EQ(prompt->x() < skip->x(), language.direction == Qt::LeftToRight);
    }
}

namespace {

// Where a character's middle lands on a line of text: between its two edges, each taken in the
// character's own run (a position between two runs has two places on the line).
double visualMiddle(QTextLine& line, int index)
{
    int leading = index, trailing = index;
    return (line.cursorToX(&leading, QTextLine::Leading) + line.cursorToX(&trailing, QTextLine::Trailing)) / 2;
}

// "Ctrl" as the desktop writes it in the language of the moment.
QString ctrlName()
{
    return QKeySequence(Qt::CTRL | Qt::Key_A).toString(QKeySequence::NativeText).chopped(2);
}

// Every "Ctrl+" in text, laid out in direction, shows "Ctrl" before (left of) the key after it:
// "Ctrl++", never "++Ctrl".
bool keysReadLeftToRight(const QString& text, Qt::LayoutDirection direction, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    const QString ctrl = ctrlName() + QLatin1Char('+');
    bool any = false;
    for (qsizetype at = text.indexOf(ctrl); at >= 0; at = text.indexOf(ctrl, at + 1)) {
        const qsizetype key = at + ctrl.size();
        if (key >= text.size())
            continue;
        any = true;
        // The last letter of "Ctrl" against the key: the first one may follow a zero-width
        // direction mark, where a cursor position has two places.
        if (visualMiddle(line, int(key - 2)) >= visualMiddle(line, int(key)))
            return false;
    }
    return any;
}

// Draws the menu and keeps the texts it asks the style to draw for its items.
class RecordingStyle : public QProxyStyle
{
public:
    mutable QStringList items;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
                items << item->text;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

// In Arabic the menus and the shortcuts sheet name the keys in their own order ("Ctrl++", not
// "++Ctrl"); and F1 opens the sheet without zooming the photo behind it.
TEST(Languages, KeysReadLeftToRightInArabicMenusAndTheSheet)
{
    // The measure itself: the plain text is what went wrong.
    const QFont font = QApplication::font();
    EXPECT_FALSE(keysReadLeftToRight(QStringLiteral("Ctrl++"), Qt::RightToLeft, font));
    EXPECT_TRUE(keysReadLeftToRight(QStringLiteral("Ctrl++"), Qt::LeftToRight, font));
    EXPECT_TRUE(keysReadLeftToRight(QStringLiteral("Ctrl+O"), Qt::RightToLeft, font));

    const InLanguage in(kLanguages[2]);
    testsupport::TempHome home;
    introduction::markAllSeen();
    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.window()->resize(900, 700);
    scene.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scene.window()));
    scene.openEditorWithImage(QImage(":/samples/coffee.jpg"), false);
    auto* editor = qobject_cast<DeepFillEditPhotoViewController*>(scene.window()->topViewController());
    ASSERT_TRUE(editor);
    QApplication::processEvents();

    int keysSeen = 0;
    for (QMenu* menu : {scene.menus()->fileMenu(), scene.menus()->editMenu(), scene.menus()->viewMenu()}) {
        RecordingStyle style;
        menu->setStyle(&style);
        menu->grab();
        menu->setStyle(nullptr);
        ASSERT_FALSE(style.items.isEmpty()) << menu->title().toStdString();
        for (const QString& item : style.items) {
            const qsizetype tab = item.indexOf('\t');
            if (tab < 0 || !item.mid(tab + 1).contains(ctrlName()))
                continue;
            ++keysSeen;
            EXPECT_TRUE(keysReadLeftToRight(item.mid(tab + 1), Qt::RightToLeft, menu->font())) << item.toStdString();
        }
    }
    EXPECT_GE(keysSeen, 6);  // open, save, undo, zoom in and out, actual size at least

    // The photo's place in the view: zoom, scroll and the photo's frame.
    const auto photoPlace = [&] {
        return editor->scrollView()->viewportTransform().mapRect(QRectF(editor->imageView()->geometry()));
    };
    const double zoom = editor->scrollView()->zoomScale();
    const QRectF place = photoPlace();
    QTest::keyClick(scene.window()->windowHandle(), Qt::Key_F1);
    QTableWidget* table = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QDialog* dialog : scene.window()->findChildren<QDialog*>())
            if (dialog->isVisible() && dialog->findChild<QTableWidget*>())
                table = dialog->findChild<QTableWidget*>();
        return table != nullptr;
    }));
    QApplication::processEvents();
    EXPECT_EQ(editor->scrollView()->zoomScale(), zoom);
    EXPECT_EQ(photoPlace(), place);
    // The sheet at the window's far side: the left in Arabic.
    const QRect window = scene.window()->geometry();
    EXPECT_TRUE(window.contains(table->window()->geometry()));
    EXPECT_LE(table->window()->frameGeometry().left() - window.left(), 20);
    EXPECT_LT(table->window()->geometry().center().x(), window.center().x());
    int rowsWithCtrl = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString keys = table->item(row, 0)->text();
        if (!keys.contains(ctrlName()))
            continue;
        ++rowsWithCtrl;
        EXPECT_TRUE(keysReadLeftToRight(keys, Qt::RightToLeft, table->font())) << keys.toStdString();
    }
    EXPECT_GE(rowsWithCtrl, 6);
    table->window()->close();
}
