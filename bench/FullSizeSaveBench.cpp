// Time and memory of saving a photo edited reduced at its own size (bench/full-size-save.sh).
//   vellumo_full_size_save PHOTO.jpg OUT_DIR [--finish]
// Takes the photo in at 6000 px (the intake's smallest tier), repairs one elliptic hole of about
// 0.1 % of the photo with PatchMatch as the editor's GO road does, then saves it as the editor
// does: the photo read again, the repair carried up, JPEG written. Prints each phase's time and
// the process's peak resident memory before and after the save. --finish also times PatchMatch
// run again on the repaired area at the photo's full resolution (solved at the working size,
// finished at full size), the alternative to carrying the working size's fill up.

#include "core/editor/EditDocument.h"
#include "core/editor/FullSizeSave.h"
#include "core/editor/RepairComposition.h"
#include "core/engines/patchmatch/PatchMatch.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/PhotoLibrary.h"
#include "core/shell/PhotoIntake.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <cstdio>

#include <sys/resource.h>

namespace {

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QTemporaryDir home;  // the history's files
    qputenv("VELLUMO_HOME", home.path().toUtf8());
    platform::setImageDecodingLimits();
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PHOTO OUT_DIR [--finish]\n", argv[0]);
        return 2;
    }
    const QString photo = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const bool finish = argc > 3 && QByteArray(argv[3]) == "--finish";
    QElapsedTimer clock;

    clock.start();
    const intake::Result taken = intake::takeInPhoto(photo, 6000);
    if (taken.image.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(taken.error));
        return 1;
    }
    std::printf("intake %dx%d -> %dx%d: %lld ms\n", taken.fullSize.width(), taken.fullSize.height(),
                taken.image.width(), taken.image.height(), clock.elapsed());

    // One repair: an ellipse of about 0.1 % of the photo, filled by PatchMatch on its crop.
    const QSize working = taken.image.size();
    const QRect hole(working.width() * 45 / 100, working.height() * 45 / 100, working.width() / 25, working.height() / 25);
    const QRect crop = hole.adjusted(-hole.width(), -hole.height(), hole.width(), hole.height()).intersected(taken.image.rect());
    QImage mask(crop.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter painter(&mask);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(hole.translated(-crop.topLeft()));
    }
    clock.restart();
    std::atomic<double> progress{0};
    const QImage filled = patchmatchrepair::performPatchmatchAlgorithm(taken.image.copy(crop), mask, &progress);
    QImage repaired = taken.image.copy();
    {
        QPainter painter(&repaired);
        QImage through = filled.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < through.height(); ++y)
            for (int x = 0; x < through.width(); ++x)
                if (qGray(mask.pixel(x, y)) < 128)
                    through.setPixel(x, y, 0);
        painter.drawImage(crop.topLeft(), through);
    }
    std::printf("repair of %dx%d working pixels: %lld ms\n", hole.width(), hole.height(), clock.elapsed());

    EditDocument document;
    document.open(taken.image, false, fullsize::originOf(photo, taken.fullSize, working));
    document.applyStep(repaired);
    document.history()->waitForWrites();
    const long before = peakKb();

    clock.restart();
    const fullsize::Outcome full = fullsize::imageToSave(document.fullSizeSource());
    const qint64 composed = clock.elapsed();
    if (full.image.isNull()) {
        std::fprintf(stderr, "not composed: %s\n", qPrintable(full.notice));
        return 1;
    }
    const platform::SaveResult saved = platform::saveToPhotoLibrary(full.image, full.photoPath, out);
    std::printf("save at %dx%d: read and compose %lld ms, whole save %lld ms -> %s\n", full.image.width(),
                full.image.height(), composed, clock.elapsed(), qPrintable(saved.path));
    std::printf("peak resident memory: %ld MB before the save, %ld MB after\n", before / 1024, peakKb() / 1024);

    if (finish) {
        // The finishing alternative: the repaired area solved again at the working size and
        // finished at the photo's own resolution.
        const double sx = double(full.image.width()) / working.width();
        const QRect fullCrop(int(crop.x() * sx), int(crop.y() * sx), int(crop.width() * sx), int(crop.height() * sx));
        const QImage fullImage = full.image.copy(fullCrop).convertToFormat(QImage::Format_RGB888).rgbSwapped();
        cv::Mat image(fullImage.height(), fullImage.width(), CV_8UC3, const_cast<uchar*>(fullImage.constBits()),
                      std::size_t(fullImage.bytesPerLine()));
        cv::Mat fullMask(image.size(), CV_8U, cv::Scalar(0));
        cv::ellipse(fullMask, cv::RotatedRect(cv::Point2f(float((hole.center().x() - crop.x()) * sx), float((hole.center().y() - crop.y()) * sx)),
                                              cv::Size2f(float(hole.width() * sx), float(hole.height() * sx)), 0),
                    cv::Scalar(255), cv::FILLED);
        PatchMatch::Parameters parameters;
        parameters.workWidth = crop.width();
        parameters.workHeight = crop.height();
        clock.restart();
        const cv::Mat finished = PatchMatch::completeMat(image, fullMask, parameters);
        std::printf("PatchMatch finish of a %dx%d full-size crop (solved at %dx%d): %lld ms%s\n", image.cols, image.rows,
                    crop.width(), crop.height(), clock.elapsed(), finished.empty() ? " (no result)" : "");
        std::printf("peak resident memory with the finish: %ld MB\n", peakKb() / 1024);
    }
    return 0;
}
