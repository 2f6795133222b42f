// A photo larger than the working size is edited reduced and saved at its own size: its untouched
// pixels from its own file, its repaired area carried up. The reopened last edit is saved the same
// way, with the photo's name and metadata, while its file is there; without it, as edited.

#include "core/editor/EditDocument.h"
#include "core/editor/FullSizeSave.h"
#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/history/PropertyList.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/shell/PhotoIntake.h"
#include "support/DesktopFixture.h"
#include "ui/editor/ShareSheet.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <exiv2/exiv2.hpp>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

using desktop::Desktop;
using desktop::waitFor;

// A photo with texture finer than two pixels, which a photo carried up from half its size loses:
// crossed fine stripes over a gradient.
QImage texturedPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int fine = ((x % 3 == 0) ^ (y % 3 == 0)) ? 40 : -40;
            const int r = std::clamp(90 + 100 * x / width + fine, 0, 255);
            const int g = std::clamp(80 + 120 * y / height + fine, 0, 255);
            const int b = std::clamp(140 + fine / 2, 0, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

void writeCameraJpeg(const QString& path, const QImage& image)
{
    ASSERT_TRUE(platform::writeAtomically(path, platform::jpegData(image, 0.92)));
    auto file = Exiv2::ImageFactory::open(path.toStdString());
    file->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Model"] = "Vellumo Test Camera";
    exif["Exif.Photo.DateTimeOriginal"] = "2026:07:14 10:30:00";
    file->setExifData(exif);
    file->writeMetadata();
}

std::string cameraModel(const QString& path)
{
    auto file = Exiv2::ImageFactory::open(path.toStdString());
    file->readMetadata();
    auto it = file->exifData().findKey(Exiv2::ExifKey("Exif.Image.Model"));
    return it == file->exifData().end() ? std::string() : it->toString();
}

// Mean absolute difference per channel of two images of one size inside rect, or outside it.
double meanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Rect& rect, bool inside)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    cv::Mat where(a.size(), CV_8U, cv::Scalar(inside ? 0 : 255));
    where(rect).setTo(inside ? 255 : 0);
    const cv::Scalar mean = cv::mean(difference, where);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

QImage paintBlock(QImage image, const QRect& block, QColor colour)
{
    for (int y = block.top(); y <= block.bottom(); ++y)
        for (int x = block.left(); x <= block.right(); ++x)
            image.setPixel(x, y, colour.rgb());
    return image;
}

// A photo twice the working size, composed: outside the changed block every pixel is the file's
// own bit for bit, inside it the edit's colour; whether the photo as taken in is known exactly (the
// edit of this run) or only its changed cells (a reopened edit, its image through JPEG files).
TEST(FullSizeSave, UntouchedPixelsAreTheFilesOwnAndTheChangeIsCarriedUp)
{
    const QImage original = texturedPhoto(1200, 800);
    const QImage opened = original.scaled(600, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect block(200, 100, 60, 40);
    const QImage edited = paintBlock(opened, block, QColor(250, 20, 20));
    const QImage cells = fullsize::changedCells(opened, edited);
    ASSERT_FALSE(cells.isNull());
    const QImage throughJpeg = QImage::fromData(platform::jpegData(edited, 0.95), "JPEG").convertToFormat(QImage::Format_RGB32);

    struct Case
    {
        const char* name;
        QImage current;
        QImage opened;
        int margin;  // full-size pixels around the block that may change
    };
    const Case cases[] = {{"this run", edited, opened, 2 * (fullsize::kGrowth + 3)},
                          {"reopened", throughJpeg, QImage(), 2 * 3 * fullsize::kCellSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage composed = fullsize::composeAtFullSize(original, c.current, c.opened, cells);
        ASSERT_EQ(composed.size(), original.size());
        const QRect fullBlock(block.x() * 2, block.y() * 2, block.width() * 2, block.height() * 2);
        const QRect touched = fullBlock.adjusted(-c.margin, -c.margin, c.margin, c.margin);
        int changedOutside = 0;
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x)
                if (!touched.contains(x, y) && composed.pixel(x, y) != original.pixel(x, y))
                    ++changedOutside;
        EXPECT_EQ(changedOutside, 0);
        const QColor inside = composed.pixelColor(fullBlock.center());
        EXPECT_GT(inside.red(), 230);
        EXPECT_LT(inside.green(), 45);
    }
    // The original handed in is composed on a copy: its other holders keep it as it was.
    EXPECT_EQ(original, texturedPhoto(1200, 800));
}

// The changed cells kept in the history's list file stay small however scattered the edit, and
// a coarser grid still covers every cell changed.
TEST(FullSizeSave, ChangedCellsStaySmallAndCoverEveryChange)
{
    QImage scattered(750, 500, QImage::Format_Grayscale8);
    scattered.fill(0);
    std::uint32_t state = 12345;
    for (int i = 0; i < 40000; ++i) {
        state = state * 1664525u + 1013904223u;
        scattered.setPixel(int(state % 750), int((state >> 12) % 500), 255);
    }
    const QByteArray encoded = fullsize::encodeCells(scattered);
    EXPECT_LE(encoded.size(), fullsize::kMaxEncodedCells);
    const QImage decoded = fullsize::decodeCells(encoded);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_LT(decoded.width(), scattered.width());  // it had to be coarser
    // United on the fine grid, the coarse cells cover all the fine ones.
    const QImage united = fullsize::unitedCells(scattered, decoded);
    ASSERT_EQ(united.size(), scattered.size());
    for (int y = 0; y < scattered.height(); ++y)
        for (int x = 0; x < scattered.width(); ++x)
            if (qGray(scattered.pixel(x, y)) != 0) {
                ASSERT_NE(qGray(united.pixel(x, y)), 0) << x << "," << y;
            }
}

PhotoOrigin someOrigin(const QString& path)
{
    PhotoOrigin origin;
    origin.path = path;
    origin.bytes = 1234;
    origin.modifiedMs = 1'700'000'000'000;
    origin.size = QSize(120, 80);
    origin.workingSize = QSize(60, 40);
    QImage cells(8, 5, QImage::Format_Grayscale8);
    cells.fill(0);
    cells.setPixel(3, 2, 255);
    origin.changedCells = fullsize::encodeCells(cells);
    return origin;
}

// The list file names the photo an edit began from beside its history, compatibly both ways: an
// older list (strings only) still restores its history, without a photo; a reader of strings
// passes the new entry by; a relative path is not taken.
TEST(FullSizeSave, TheListFileKeepsThePhotoAndOlderListsStillLoad)
{
    testsupport::TempHome home;
    const QString photo = home.filePath("IMG_9.jpg");
    {
        DeepFillUndoImagesQueue history;
        history.setPhotoOrigin(someOrigin(photo));
        history.putImageToQueueAndSaveCurrentImageViewImage(testsupport::uniformImage(60, 40, Qt::red),
                                                            testsupport::uniformImage(60, 40, Qt::blue));
        history.saveQueueInfoToDisk();
    }
    const QStringList names = DeepFillUndoImagesQueue::readListFile().value_or(QStringList());
    ASSERT_EQ(names.size(), 2);
    for (const QString& name : names)
        EXPECT_TRUE(DeepFillUndoImagesQueue::isHistoryFileName(QFileInfo(name).fileName())) << name.toStdString();
    {
        DeepFillUndoImagesQueue restored;
        restored.initInfoFromDiskWithInitImage(testsupport::uniformImage(60, 40, Qt::blue));
        EXPECT_EQ(restored.photoOrigin(), someOrigin(photo));
        EXPECT_EQ(restored.images().size(), 1);
    }

    // The same history as an older version wrote it.
    const QString list = home.filePath(DeepFillUndoImagesQueue::kListFileName);
    ASSERT_TRUE(platform::writeAtomically(list, history::arrayOfStringsToPropertyList(names)));
    DeepFillUndoImagesQueue older;
    older.initInfoFromDiskWithInitImage(testsupport::uniformImage(60, 40, Qt::blue));
    EXPECT_EQ(older.images().size(), 1);
    EXPECT_FALSE(older.photoOrigin().isKnown());
    EditDocument document;
    document.open(testsupport::uniformImage(60, 40, Qt::blue), true);
    EXPECT_TRUE(document.isReopened());
    EXPECT_TRUE(document.canUndo());
    EXPECT_FALSE(document.photoOrigin().isKnown());

    PhotoOrigin relative = someOrigin(QStringLiteral("IMG_9.jpg"));
    const QByteArray withRelative =
        history::arrayOfStringsToPropertyList(names, {{"originalPhoto", relative.path},
                                                      {"originalBytes", relative.bytes},
                                                      {"originalModifiedMs", relative.modifiedMs},
                                                      {"originalWidth", 120},
                                                      {"originalHeight", 80},
                                                      {"workingWidth", 60},
                                                      {"workingHeight", 40}});
    EXPECT_FALSE(DeepFillUndoImagesQueue::photoOriginFromData(withRelative).isKnown());
}

// The reopened edit's document knows the photo and where the edit changed it; what it saves
// from is its own image, not a photo as taken in that it never had.
TEST(FullSizeSave, AReopenedDocumentSavesFromThePhotoWithTheKeptCells)
{
    testsupport::TempHome home;
    const QString photo = home.filePath("IMG_9.jpg");
    {
        EditDocument first;
        PhotoOrigin origin = someOrigin(photo);
        origin.changedCells.clear();
        first.open(testsupport::uniformImage(60, 40, Qt::white), false, origin);
        QImage repaired = testsupport::uniformImage(60, 40, Qt::white);
        repaired.setPixel(30, 20, qRgb(0, 0, 0));
        ASSERT_TRUE(first.applyStep(repaired));
        first.saveHistoryToDisk();
    }
    EditDocument reopened;
    reopened.open(QImage(DeepFillUndoImagesQueue::recentPathForListEntry(
                      DeepFillUndoImagesQueue::readListFile().value_or(QStringList()).last())),
                  true);
    EXPECT_EQ(reopened.photoOrigin().path, photo);
    const fullsize::Source source = reopened.fullSizeSource();
    EXPECT_TRUE(source.reopened);
    EXPECT_TRUE(source.opened.isNull());
    ASSERT_EQ(source.cells.size(), QSize(8, 5));
    EXPECT_NE(qGray(source.cells.pixel(30 / fullsize::kCellSize, 20 / fullsize::kCellSize)), 0);
    EXPECT_EQ(qGray(source.cells.pixel(0, 0)), 0);
}

}  // namespace

namespace {

// The editor on a photo of the library, by a click on its cell in the grid.
void openCell(Desktop& d, int row)
{
    QSignalSpy opened(&d.scene, &SceneDelegate::editorOpened);
    QListView* grid = d.scene.imagePickerController()->grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    ASSERT_TRUE(opened.size() == 1 || opened.wait(60000));
    d.editor = opened.takeFirst().at(0).value<DeepFillEditPhotoViewController*>();
    ASSERT_TRUE(waitFor([&] { return d.editor->isVisible() && d.editor->drawView(); }));
}

// The library holding one photo of ours instead of the fixture's.
void putInLibrary(Desktop& d, const QString& name, const QImage& image)
{
    QFile::remove(d.home.filePath("Pictures/photo.png"));
    writeCameraJpeg(d.home.filePath("Pictures/" + name), image);
    d.scene.imagePickerController()->model()->reload();
}

// Brush, a stroke across mark (photo fractions), GO and Done, by clicks.
void repair(Desktop& d, QRectF mark)
{
    d.enterRemoveObjects();
    d.click(d.toolbarButton(d.editor->toolAction(Tool::Brush)));
    const double y = mark.center().y();
    d.stroke(d.onPhoto(mark.left(), y), d.onPhoto(mark.right(), y));
    QSignalSpy finished(d.editor, &DeepFillEditPhotoViewController::repairRunFinished);
    d.click(d.editor->tools()->assistanceBar()->goActionButton());
    ASSERT_TRUE(finished.size() == 1 || finished.wait(120000));
    ASSERT_TRUE(finished.at(0).at(0).toBool());
    d.click(d.editor->repairs()->resultBar()->doneButton());
}

// Save, by a click (it saves at once); the file written.
QString save(Desktop& d)
{
    QSignalSpy saved(d.editor->saveShare(), &SaveShareController::saveFinished);
    const QStringList before = QDir(d.home.filePath("Pictures")).entryList(QDir::Files);
    d.click(d.navigationButton(d.editor->saveAction()));
    EXPECT_TRUE(saved.size() == 1 || saved.wait(180000));
    if (saved.isEmpty() || !saved.at(0).at(0).toBool())
        return {};
    for (const QString& name : QDir(d.home.filePath("Pictures")).entryList(QDir::Files))
        if (!before.contains(name))
            return d.home.filePath("Pictures/" + name);
    return {};
}

// Leaves the editor by its close button (saved: no question) and reopens the last edit from the
// recent-edit cell, which reads the history back from its files as the next start does.
void leaveAndReopen(Desktop& d)
{
    d.editor->undoImagesQueue()->waitForWrites();
    d.click(d.navigationButton(d.editor->closeAction()));
    if (!d.alerts.alerts.empty() && d.alerts.alerts.back().message == platform::localizedString("alertSavePhotoString"))
        d.alerts.choose(platform::localizedString("notSave"));
    ASSERT_TRUE(waitFor([&] { return d.scene.imagePickerController()->isVisible(); }));
    platform::waitForGlobal();
    d.scene.imagePickerController()->model()->reload();
    ASSERT_TRUE(d.scene.imagePickerController()->model()->hasRecentEdit());
    openCell(d, 0);
    ASSERT_TRUE(d.editor->opening().restoreHistory);
}

// Share by its button: what the sheet was given, and the name a saved copy is proposed under.
struct SharedPhoto
{
    QSize size;
    QString suggestedName;
};
struct CapturingShare : ShareSheet
{
    SharedPhoto shared;
    bool shown = false;
    void present(QWidget*, const QImage& image, Completion completion) override
    {
        shared = {image.size(), QFileInfo(suggestedPath()).fileName()};
        shown = true;
        completion(false, {});
    }
};
SharedPhoto share(Desktop& d)
{
    CapturingShare sheet;
    d.editor->saveShare()->setShareSheet(&sheet);
    d.click(d.navigationButton(d.editor->shareAction()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.shown; }, 180000));
    d.editor->saveShare()->setShareSheet(nullptr);
    return sheet.shared;
}

QString noteShown(const Desktop& d)
{
    QLabel* note = d.editor->photoNote();
    return note && note->isVisible() ? note->text() : QString();
}

// The fault: a 12240 x 8160 photo was saved at 6000 x 4000, and the reopened edit without its
// name and EXIF. Now: the window says the photo is edited reduced; the save is 12000 x 8000, its
// untouched part the file's own texture (which the working size cannot hold), its repair there;
// the reopened edit is saved the same way with the photo's name and EXIF.
TEST(FullSizeSaveWindow, ALargePhotoIsSavedAtItsOwnSizeAlsoWhenReopened)
{
    platform::setImageDecodingLimits();  // as the program does at its start
    Desktop d(testsupport::uniformImage(8, 8, Qt::gray));
    putInLibrary(d, "IMG_4200.jpg", texturedPhoto(12000, 8000));
    openCell(d, 0);
    ASSERT_EQ(d.editor->document()->openedImage().size(), QSize(6000, 4000));
    EXPECT_EQ(noteShown(d), platform::localizedString("editedReducedNote").arg(6000).arg(4000).arg(12000).arg(8000));

    const QRectF mark(0.40, 0.45, 0.20, 0.10);
    repair(d, mark);
    const QString first = save(d);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(QFileInfo(first).fileName(), "IMG_4200-edited.jpg");
    EXPECT_EQ(cameraModel(first), "Vellumo Test Camera");
    const cv::Mat original = cv::imread(d.home.filePath("Pictures/IMG_4200.jpg").toStdString());
    cv::Mat saved = cv::imread(first.toStdString());
    ASSERT_EQ(saved.cols, 12000);
    ASSERT_EQ(saved.rows, 8000);
    // The repaired rectangle with the brush's half width around it, and the rest.
    const cv::Rect repaired(int(0.30 * 12000), int(0.35 * 8000), int(0.40 * 12000), int(0.30 * 8000));
    // Away from the repair: the file's pixels again, within a JPEG encoding's difference; the
    // working size carried up would have lost the stripes (a mean difference of about 25).
    EXPECT_LT(meanDifference(saved, original, repaired, false), 2.0);
    const cv::Rect strip(int(0.42 * 12000), int(0.49 * 8000), int(0.16 * 12000), int(0.02 * 8000));
    EXPECT_GT(meanDifference(saved, original, strip, true), 8.0);
    // Share hands over what Save writes.
    const SharedPhoto shared = share(d);
    EXPECT_EQ(shared.size, QSize(12000, 8000));
    EXPECT_EQ(shared.suggestedName, "IMG_4200-edited-2.jpg");

    // After a restart: the last edit reopened and saved again, as the photo, at its size.
    leaveAndReopen(d);
    EXPECT_EQ(d.editor->document()->photoOrigin().path, d.home.filePath("Pictures/IMG_4200.jpg"));
    const QString second = save(d);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(QFileInfo(second).fileName(), "IMG_4200-edited-2.jpg");
    EXPECT_EQ(cameraModel(second), "Vellumo Test Camera");
    saved = cv::imread(second.toStdString());
    ASSERT_EQ(saved.cols, 12000);
    EXPECT_LT(meanDifference(saved, original, repaired, false), 2.0);
    EXPECT_GT(meanDifference(saved, original, strip, true), 8.0);
    EXPECT_EQ(share(d).suggestedName, "IMG_4200-edited-3.jpg");
}

// The reopened edit whose photo has gone: the window says so when it opens, and the save writes
// the edit as it stands under the program's own name, and says so again.
TEST(FullSizeSaveWindow, AReopenedEditWhosePhotoIsGoneIsSavedAsEditedAndSaysSo)
{
    Desktop d(testsupport::uniformImage(8, 8, Qt::gray));
    putInLibrary(d, "IMG_77.jpg", texturedPhoto(900, 600));
    openCell(d, 0);
    EXPECT_EQ(noteShown(d), QString());  // not reduced: nothing to say
    repair(d, QRectF(0.4, 0.4, 0.2, 0.1));
    leaveAndReopen(d);
    // Reopened with its photo there: its name and EXIF.
    const QString withPhoto = save(d);
    EXPECT_EQ(QFileInfo(withPhoto).fileName(), "IMG_77-edited.jpg");
    EXPECT_EQ(cameraModel(withPhoto), "Vellumo Test Camera");

    d.click(d.navigationButton(d.editor->closeAction()));
    ASSERT_TRUE(QFile::remove(d.home.filePath("Pictures/IMG_77.jpg")));
    QFile::remove(withPhoto);
    d.scene.imagePickerController()->model()->reload();
    openCell(d, 0);
    ASSERT_TRUE(d.editor->opening().restoreHistory);
    const QString gone = platform::localizedString("originalPhotoUnavailable").arg("IMG_77.jpg").arg(900).arg(600);
    EXPECT_EQ(noteShown(d), gone);
    d.editor->photoNote()->hide();
    const QString saved = save(d);
    EXPECT_TRUE(QFileInfo(saved).fileName().startsWith("Vellumo-edited")) << saved.toStdString();
    EXPECT_EQ(QImage(saved).size(), QSize(900, 600));
    EXPECT_EQ(noteShown(d), gone);
}

}  // namespace
