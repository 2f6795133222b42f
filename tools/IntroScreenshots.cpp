// Pictures of the first start's introduction, the tutorials (Help > Tutorials) and the smart-mark
// page of the later starts, in English, German and Arabic, at the smallest window, a small one, a
// laptop's and a full HD screen, from the real window:
//   xvfb-run -s "-screen 0 1920x1080x24" vellumo_intro_screenshots OUT_DIR
// writes OUT_DIR/<language>-<width>x<height>-<screen>.jpg, and names on standard error any control
// that does not show whole inside the window.
#include "core/platform/Dispatch.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/HowToUseViewController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"
#include "ToolSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>

namespace {

const QSize kSizes[] = {{390, 640}, {900, 640}, {1536, 864}, {1920, 1080}};

// Says which of the screen's controls are hidden or reach outside the window.
void reportHidden(const QString& shot, QWidget* window, HowToUseViewController* screen)
{
    if (!screen)
        return;
    const QList<QWidget*> controls{screen->scrollView(), screen->pageControl(), screen->nextButton(),
                                   screen->checkBox(),   screen->promptButton(), screen->skipButton(),
                                   screen->subtitleLabel()};
    for (QWidget* control : controls) {
        if (!control)
            continue;
        const QRect inWindow(control->mapTo(window, QPoint()), control->size());
        if (!control->isVisible() || !window->rect().contains(inWindow))
            std::fprintf(stderr, "%s: %s is not shown whole\n", qPrintable(shot), control->metaObject()->className());
    }
}

void shoot(const QString& path, QWidget* window, HowToUseViewController* screen)
{
    settle(1200);  // laid out, and the animation well under way
    reportHidden(path, window, screen);
    window->grab().toImage().save(path, nullptr, 88);
}

// One start of the program at size.
struct Start
{
    SceneDelegate scene;
    explicit Start(QSize size)
    {
        scene.sceneWillConnect(QString());
        scene.window()->resize(size);
        scene.window()->show();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vellumo_intro_screenshots OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    for (const auto& [code, direction] : {std::pair{"en", Qt::LeftToRight}, std::pair{"de", Qt::LeftToRight},
                                          std::pair{"ar", Qt::RightToLeft}}) {
        platform::installTranslations(QLocale(QString::fromLatin1(code)));
        QApplication::setLayoutDirection(direction);
        for (const QSize& size : kSizes) {
            const QString prefix = out.filePath(QStringLiteral("%1-%2x%3-").arg(QString::fromLatin1(code))
                                                    .arg(size.width())
                                                    .arg(size.height()));
            // Each first start on a home of its own.
            QTemporaryDir home;
            qputenv("VELLUMO_HOME", home.path().toUtf8());
            platform::UserDefaults::setObject("LibraryFolder", home.path());
            {
                Start first(size);
                shoot(prefix + "first-start.jpg", first.scene.window(), first.scene.introduction());
                first.scene.introduction()->skipButtonAction();
                settle(300);
                first.scene.showTutorials();
                shoot(prefix + "tutorial.jpg", first.scene.window(),
                      qobject_cast<HowToUseViewController*>(first.scene.window()->topViewController()));
            }
            // The next start: the smart-mark page, the box never ticked.
            Start later(size);
            shoot(prefix + "smart-mark.jpg", later.scene.window(), later.scene.introduction());
            platform::waitForGlobal();
        }
    }
    return 0;
}
