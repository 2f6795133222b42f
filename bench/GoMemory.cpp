// Memory of the editor's repair road on one photo: the resident size after opening it, the peak of
// the first GO, and the resident size over many GO / Done cycles, each a brush stroke somewhere
// else on the photo, through the assembled window (offscreen) as a person would use it.
//   QT_QPA_PLATFORM=offscreen vellumo_go_memory PHOTO [CYCLES] [WORK_DIR]
// Prints one line per measurement; bench/memory.sh runs it with photos it makes.
#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/RepairController.h"
#include "ui/editor/ResultBar.h"
#include "ui/editor/ToolController.h"
#include "core/history/DeepFillUndoImagesQueue.h"
#include "ui/painting/TouchDrawView.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>

namespace {

// A field of /proc/self/status in megabytes: VmRSS (now) or VmHWM (the peak so far).
double statusMegabytes(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The result bar's done button while the bar shows.
QToolButton* doneButton(DeepFillEditPhotoViewController* editor)
{
    ResultBar* bar = editor->repairs()->resultBar();
    return bar ? bar->doneButton() : nullptr;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void report(const char* what, int cycle = -1)
{
    if (cycle >= 0)
        std::printf("%-28s cycle %3d  resident %7.1f MB  peak %7.1f MB\n", what, cycle, statusMegabytes("VmRSS:"),
                    statusMegabytes("VmHWM:"));
    else
        std::printf("%-38s resident %7.1f MB  peak %7.1f MB\n", what, statusMegabytes("VmRSS:"), statusMegabytes("VmHWM:"));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vellumo_go_memory PHOTO [CYCLES] [WORK_DIR]\n");
        return 2;
    }
    platform::setImageDecodingLimits();
    platform::useSystemLanguage();
    const QString photo = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int cycles = argc > 2 ? std::max(1, atoi(argv[2])) : 50;
    const QString work = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::temp().filePath("vellumo-go-memory");
    QDir(work).removeRecursively();
    QDir().mkpath(QDir(work).filePath("library"));
    qputenv("VELLUMO_HOME", QDir(work).filePath("home").toUtf8());
    qputenv("VELLUMO_MODEL_DIR", QDir(work).filePath("no-models").toUtf8());  // PatchMatch, as without networks
    introduction::markAllSeen();
    platform::UserDefaults::setObject("LibraryFolder", QDir(work).filePath("library"));

    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.window()->resize(1200, 900);
    scene.window()->show();
    report("started");

    DeepFillEditPhotoViewController* editor = nullptr;
    QObject::connect(&scene, &SceneDelegate::editorOpened, [&](DeepFillEditPhotoViewController* opened) { editor = opened; });
    scene.openPhotos({photo});
    if (!waitUntil([&] { return editor != nullptr; })) {
        std::fprintf(stderr, "the photo did not open\n");
        return 1;
    }
    platform::waitForGlobal();
    std::printf("opened at %d x %d\n", editor->displayedImage().width(), editor->displayedImage().height());
    report("opened");

    for (int cycle = 1; cycle <= cycles; ++cycle) {
        editor->removeObjectsAction()->trigger();
        if (!waitUntil([&] { return editor->tools()->assistanceBar() != nullptr; }, 5000)) {
            std::fprintf(stderr, "the remove panel did not open\n");
            return 1;
        }
        editor->toolAction(Tool::Brush)->trigger();
        editor->sizeValueChanged(5.0f, 0);
        // A short stroke at a place of its own each cycle, so every repair has work to do.
        TouchDrawView* canvas = editor->drawView();
        const double w = canvas->width(), h = canvas->height();
        const double x = 0.15 + 0.7 * ((cycle * 37) % 100) / 100.0;
        const double y = 0.15 + 0.7 * ((cycle * 61) % 100) / 100.0;
        canvas->touchesBegan({QPointF(w * x, h * y)});
        for (int i = 1; i <= 6; ++i)
            canvas->touchesMoved({QPointF(w * (x + 0.01 * i), h * (y + 0.004 * i))});
        canvas->touchesEnded();
        editor->performGoAction();
        if (!waitUntil([&] { return !editor->isRepairRunning() && doneButton(editor) && doneButton(editor)->isVisible(); })) {
            std::fprintf(stderr, "no result in cycle %d\n", cycle);
            return 1;
        }
        if (cycle == 1)
            report("first GO (result shown)");
        doneButton(editor)->click();
        waitUntil([&] { return !doneButton(editor) || !doneButton(editor)->isVisible(); }, 10000);
        editor->undoImagesQueue()->waitForWrites();
        platform::waitForGlobal();
        if (cycle == 1 || cycle % 10 == 0 || cycle == cycles)
            report("GO and Done", cycle);
    }
    return 0;
}
