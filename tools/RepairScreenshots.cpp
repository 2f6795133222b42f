// Pictures of a repair request on the real editor: painting with the brush, the busy overlay with
// its progress, and the result bar after the second result; the first and second results also at
// the photo's own size.
//   vellumo_repair_screenshots PHOTO OUT_PREFIX [STROKES [TOOL]]
// STROKES: polylines in fractions of the photo's width and height, "x,y x,y ...|x,y ..."; by
// default one down the middle. TOOL: brush (the default), straight, curve or smartmark; with a
// tool other than the brush the photo is also taken before the stroke (OUT_PREFIX-before.png) and
// the first result always (OUT_PREFIX-first-result.png), since the line and smart-mark pictures
// are about what the stroke found and what the repair left.
#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/RepairController.h"
#include "ui/editor/ToolController.h"
#include "ui/editor/EditorToolbar.h"
#include "core/platform/Dispatch.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"
#include "ToolSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the application starts: the user's language, mirrored for Arabic (LANG=ar_EG.UTF-8).
    platform::useSystemLanguage();
    if (argc < 3) {
        fprintf(stderr, "usage: vellumo_repair_screenshots PHOTO OUT_PREFIX\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("VELLUMO_HOME", home.path().toUtf8());
    introduction::markAllSeen();  // the picker comes first
    const QString photo = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    platform::UserDefaults::setObject("LibraryFolder", QFileInfo(photo).absolutePath());
    const QString prefix = QString::fromLocal8Bit(argv[2]);

    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.window()->resize(390, 844);
    scene.window()->show();
    DeepFillEditPhotoViewController* editor = nullptr;
    QObject::connect(&scene, &SceneDelegate::editorOpened, [&](DeepFillEditPhotoViewController* e) { editor = e; });
    scene.openPhotoAtPath(photo);
    while (!editor)
        settle(50);
    settle(300);
    const QString toolName = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("brush");
    const Tool tool = toolName == QLatin1String("straight")    ? Tool::StraightLine
                      : toolName == QLatin1String("curve")     ? Tool::CurveLine
                      : toolName == QLatin1String("smartmark") ? Tool::SmartMark
                                                               : Tool::Brush;
    const bool brush = tool == Tool::Brush;
    const bool lines = tool == Tool::StraightLine || tool == Tool::CurveLine;
    (lines ? editor->removeLinesAction() : editor->removeObjectsAction())->trigger();
    if (lines)
        settle(800);  // the line tools slide in
    else
        while (!editor->tools()->assistanceBar())
            settle(50);
    editor->tools()->selectTool(tool);
    if (brush)
        editor->sizeValueChanged(2.5f, 0);
    settle(200);
    if (!brush)
        scene.window()->grab().save(prefix + "-before.png");
    TouchDrawView* canvas = editor->drawView();
    const double w = canvas->width(), h = canvas->height();
    const QString strokes = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("0.5,0.3 0.5,0.7");
    for (const QString& stroke : strokes.split('|', Qt::SkipEmptyParts)) {
        QList<QPointF> points;
        for (const QString& pair : stroke.split(' ', Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(',');
            if (xy.size() == 2)
                points << QPointF(w * xy[0].toDouble(), h * xy[1].toDouble());
        }
        if (points.size() < 2)
            continue;
        canvas->touchesBegan({points.first()});
        // Intermediate points every few pixels, as a finger gives them.
        for (int k = 1; k < points.size(); ++k)
            for (int i = 1; i <= 12; ++i)
                canvas->touchesMoved({points[k - 1] + (points[k] - points[k - 1]) * (i / 12.0)});
        canvas->touchesEnded();
        // Line detection and smart mark answer after the finger lifts; the next stroke waits.
        settle(brush ? 50 : 1500);
    }
    settle(300);
    scene.window()->grab().save(prefix + "-brush.png");

    editor->performGoAction();
    while (editor->isRepairRunning() && !editor->repairs()->progressView())
        settle(5);
    settle(150);
    scene.window()->grab().save(prefix + "-busy.png");
    while (editor->isRepairRunning())
        settle(50);
    settle(300);
    if (!brush || qEnvironmentVariableIsSet("VELLUMO_SHOT_FIRST"))
        scene.window()->grab().save(prefix + "-first-result.png");
    // The repaired photo at its own size, to look for seams the window's scaling would hide.
    editor->displayedImage().save(prefix + "-first-result-photo.png");
    editor->adjustButtonAction();
    while (editor->isRepairRunning())
        settle(50);
    settle(1500);  // the buttons slide apart, the balloon comes up
    scene.window()->grab().save(prefix + "-result-bar.png");
    editor->displayedImage().save(prefix + "-second-result-photo.png");
    editor->doneButtonAction();
    platform::waitForGlobal();
    return 0;
}
