#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/EditorToolbar.h"
#include "core/platform/Localization.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/HowToUseViewController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The smallest window the screens are laid out for.
const QSize kSmallestWindow(360, 640);

struct Language
{
    const char* code;
    Qt::LayoutDirection direction;
};
const Language kLanguages[] = {{"en", Qt::LeftToRight}, {"de", Qt::LeftToRight}, {"ar", Qt::RightToLeft}};

// The program in one language for the length of a test case, as main() starts it.
struct InLanguage
{
    explicit InLanguage(const Language& language)
    {
        EXPECT_EQ(platform::installTranslations(QLocale(QString::fromLatin1(language.code))),
                  QString::fromLatin1(language.code));
        QApplication::setLayoutDirection(language.direction);
    }
    ~InLanguage()
    {
        platform::installTranslations(QLocale(QLocale::English));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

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
