// Frames of the three tools at work on the real editor, for the tutorial animations:
//   vellumo_tutorial_gifs PHOTO OUT_DIR
// writes OUT_DIR/{removeObj,removeLine,smartMark}/frame-NNN.png (300 x 362, the tutorials'
// 750 x 904 shape); tools/make-tutorial-gifs.sh assembles them into GIFs with ImageMagick.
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
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Writes numbered frames into one folder, which is created when the recorder is built. Each frame
// is the whole window, scaled. Repeating a frame saves the same image under the next numbers,
// which holds a still longer in the GIF: frame(6) on a fresh recorder writes frame-000 to
// frame-005.
class Recorder
{
public:
    Recorder(QWidget* window, const QString& folder) : m_window(window), m_folder(folder) { QDir().mkpath(folder); }
    void frame(int repeat = 1)
    {
        // Aspect is ignored, but the 390 x 470 window's ratio (about 0.83) is close to 300 x
        // 362's, so the picture barely stretches.
        const QImage shot = m_window->grab().toImage().scaled(300, 362, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int i = 0; i < repeat; ++i)
            shot.save(QStringLiteral("%1/frame-%2.png").arg(m_folder).arg(m_count++, 3, 10, QLatin1Char('0')));
    }

private:
    QWidget* m_window;
    QString m_folder;
    // Padded to three digits, so the file names sort in recording order up to frame-999.
    int m_count = 0;
};

// A stroke through points given as fractions of the canvas, a frame every few steps.
void stroke(TouchDrawView* canvas, const QList<QPointF>& fractions, Recorder& recorder)
{
    // The first fraction is read without a check, so a stroke needs at least one point.
    const double w = canvas->width(), h = canvas->height();
    canvas->touchesBegan({QPointF(w * fractions[0].x(), h * fractions[0].y())});
    for (int k = 1; k < fractions.size(); ++k)
        for (int i = 1; i <= 6; ++i) {
            const QPointF p = fractions[k - 1] + (fractions[k] - fractions[k - 1]) * (i / 6.0);
            canvas->touchesMoved({QPointF(w * p.x(), h * p.y())});
            if (i % 2 == 0) {
                // The short settle lets the canvas repaint the new point before the grab.
                settle(10);
                recorder.frame();
            }
        }
    canvas->touchesEnded();
}

// Records the running repair, whether it is the full one or the quick one. It takes a frame on
// every third 60 ms pass, roughly every 180 ms, then waits 200 ms more so the result is drawn.
void waitForRun(DeepFillEditPhotoViewController* editor, Recorder& recorder)
{
    int n = 0;
    while (editor->isRepairRunning() || editor->repairs()->quickRepair()->isRunning()) {
        settle(60);
        if (n++ % 3 == 0)
            recorder.frame();
    }
    settle(200);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: vellumo_tutorial_gifs PHOTO OUT_DIR\n");
        return 2;
    }
    // English is used whatever the environment says, so the tutorial frames always read the same.
    platform::installTranslations(QLocale(QLocale::English));
    QTemporaryDir home;
    qputenv("VELLUMO_HOME", home.path().toUtf8());
    // With the introduction marked seen, the picker comes first and openPhotoAtPath can go
    // straight to the editor.
    introduction::markAllSeen();
    const QString out = QString::fromLocal8Bit(argv[2]);
    QImage photo(QString::fromLocal8Bit(argv[1]));
    // A wire over the light wood at the top right for the line tutorial.
    QImage wired = photo.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&wired);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(25, 25, 25), 3));
        // Draws the wire from 70% of the width on the top edge to the right edge at 32% of the
        // height.
        painter.drawLine(QPointF(photo.width() * 0.70, 0), QPointF(photo.width(), photo.height() * 0.32));
    }
    const QString wiredPath = QDir(home.path()).filePath("wired.png");
    wired.save(wiredPath);
    // The library folder is the temporary home, which holds wired.png.
    platform::UserDefaults::setObject("LibraryFolder", home.path());

    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.window()->resize(390, 470);
    scene.window()->show();
    DeepFillEditPhotoViewController* editor = nullptr;
    QObject::connect(&scene, &SceneDelegate::editorOpened, [&](DeepFillEditPhotoViewController* e) { editor = e; });

    // Clearing editor first makes the wait see only the editor opened for this path.
    const auto open = [&](const QString& path) {
        editor = nullptr;
        scene.openPhotoAtPath(path);
        while (!editor)
            settle(30);
        settle(300);
    };
    // Marks the current state as saved, so going back raises no prompt that would stop the
    // recording.
    const auto leave = [&] {
        // Nothing to save here: the recording leaves without a prompt.
        editor->document()->markSaved(editor->document()->currentState());
        editor->backBarItemAction();
        settle(300);
    };
    const QString photoPath = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

    // Removing an object with the brush.
    {
        open(photoPath);
        Recorder r(scene.window(), out + "/removeObj");
        r.frame(6);
        editor->removeObjectsAction()->trigger();
        // Six frames 120 ms apart capture the toolbar changing to the object tools.
        for (int i = 0; i < 6; ++i) {
            settle(120);
            r.frame();
        }
        editor->tools()->selectTool(Tool::Brush);
        editor->sizeValueChanged(2.5f, 0);
        r.frame(4);
        // The handle, then the bowl line by line.
        stroke(editor->drawView(), {{0.685, 0.17}, {0.675, 0.35}, {0.655, 0.5}, {0.625, 0.62}}, r);
        stroke(editor->drawView(), {{0.56, 0.63}, {0.67, 0.63}, {0.675, 0.69}, {0.555, 0.69}, {0.55, 0.75}, {0.67, 0.75},
                                    {0.655, 0.8}, {0.57, 0.8}}, r);
        r.frame(6);
        editor->performGoAction();
        waitForRun(editor, r);
        r.frame(14);
        editor->doneButtonAction();
        r.frame(8);
        leave();
    }
    // Removing a wire with the straight-line tool.
    {
        open(wiredPath);
        Recorder r(scene.window(), out + "/removeLine");
        r.frame(6);
        editor->removeLinesAction()->trigger();
        for (int i = 0; i < 6; ++i) {
            settle(120);
            r.frame();
        }
        editor->tools()->selectTool(Tool::StraightLine);
        r.frame(6);
        // The points lie on the drawn wire: y = 0.32 × (x − 0.70) / 0.30, so x 0.72, 0.85 and 0.98
        // give y ≈ 0.021, 0.16 and 0.299.
        stroke(editor->drawView(), {{0.72, 0.32 * 0.02 / 0.30}, {0.85, 0.32 * 0.15 / 0.30}, {0.98, 0.32 * 0.28 / 0.30}}, r);
        // No go action is triggered here: the wait covers the quick repair as well as the full
        // one.
        waitForRun(editor, r);
        r.frame(16);
        leave();
    }
    // Smart mark: one rough stroke across the spoon.
    {
        open(photoPath);
        Recorder r(scene.window(), out + "/smartMark");
        r.frame(6);
        editor->removeObjectsAction()->trigger();
        for (int i = 0; i < 6; ++i) {
            settle(120);
            r.frame();
        }
        editor->tools()->selectTool(Tool::SmartMark);
        r.frame(4);
        stroke(editor->drawView(), {{0.567, 0.7}, {0.65, 0.7}}, r);
        // The smart mark answers after the finger lifts, so the frames that follow show what it
        // found.
        settle(200);
        r.frame(10);
        editor->performGoAction();
        waitForRun(editor, r);
        r.frame(14);
        editor->doneButtonAction();
        r.frame(6);
        leave();
    }
    platform::waitForGlobal();
    return 0;
}
