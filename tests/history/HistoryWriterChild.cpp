// Records history steps the way the editor does (accepted repairs through the history's writer,
// then a quick line repair) and then stops without leaving: the tests that start it kill it and
// check what a killed program leaves for the next start.
//
//   history_writer_child record <steps>        records, prints "recorded", waits to be killed
//   history_writer_child fail-writes <steps>   records, then records one more step with every
//                                              file write refused by the system; prints "done"
//   history_writer_child die-in-list <steps>   records, then dies inside the next list write

#include "core/editor/QuickRepair.h"
#include "core/history/DeepFillUndoImagesQueue.h"
#include "history/HistoryChildStates.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return EXIT_FAILURE;
    const QString mode = QString::fromLatin1(argv[1]);
    const int steps = std::atoi(argv[2]);

    auto history = std::make_shared<DeepFillUndoImagesQueue>();
    for (int k = 0; k < steps; ++k)
        history->recordStepInBackground(historychild::state(k, steps), historychild::state(k + 1, steps));

    if (mode == QLatin1String("record")) {
        // The last step is a quick repair of the line across the newest state, recorded as the
        // editor records it.
        QuickRepair repair;
        QEventLoop loop;
        const QImage photo = historychild::state(steps, steps);
        QObject::connect(&repair, &QuickRepair::finished, &loop, [&](const QImage& repaired) {
            history->recordStepInBackground(photo, repaired);
            loop.quit();
        });
        repair.performQuickRepairImageComplete(photo, photo, imaging::RepairMask::fromCoverage(historychild::lineMask()),
                                               QRectF(photo.rect()));
        loop.exec();
        history->waitForWrites();
        say("recorded");
        for (;;)
            ::pause();
    }

    history->waitForWrites();
    if (mode == QLatin1String("fail-writes")) {
        // Every write beyond the first bytes fails (EFBIG) instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        history->putImageToQueueAndSaveCurrentImageViewImage(historychild::state(steps, steps),
                                                             historychild::state(steps + 1, steps));
        say("done");
        return EXIT_SUCCESS;
    }
    if (mode == QLatin1String("die-in-list")) {
        DeepFillUndoImagesQueue::setBeforeListCommitHook([] { ::raise(SIGKILL); });
        history->putImageToQueueAndSaveCurrentImageViewImage(historychild::state(steps, steps),
                                                             historychild::state(steps + 1, steps));
        say("survived");
        return EXIT_FAILURE;
    }
    return EXIT_FAILURE;
}
