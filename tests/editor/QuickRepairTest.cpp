// The quick repair of a detected line, on its own: the repair runs off the main thread and hands
// back the photo with only the line's pixels changed; a large crop shows its progress, and a run
// can be stopped.

#include "core/editor/QuickRepair.h"
#include "core/editor/RepairComposition.h"
#include "core/platform/Dispatch.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A textured crop with a flat object in it, and the object's mask.
QImage cropWithObject(QSize size, QRect object, imaging::RepairMask* mask)
{
    QImage crop = testsupport::noiseImage(size.width(), size.height(), 3);
    QPainter painter(&crop);
    painter.fillRect(crop.rect(), QColor(90, 140, 60, 190));
    painter.fillRect(object, QColor(255, 0, 255));
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    QPainter(&drawn).fillRect(object, Qt::white);
    *mask = imaging::RepairMask::fromCoverage(drawn);
    return crop;
}

struct QuickCase
{
    const char* name;
    QSize crop;
    bool showsProgress;
};

class QuickRepairTest : public ::testing::TestWithParam<QuickCase>
{};

// The repaired photo comes back with nothing outside the line's reach changed; a crop longer than
// 800 pixels shows its progress until the hand-back.
TEST_P(QuickRepairTest, RepairsAndHandsBack)
{
    const QSize size = GetParam().crop;
    imaging::RepairMask mask;
    const QImage crop = cropWithObject(size, QRect(size.width() / 2 - 20, size.height() / 2 - 3, 40, 6), &mask);
    QImage photo = testsupport::noiseImage(size.width() + 100, size.height() + 60, 5);
    const QRect rect(50, 30, size.width(), size.height());
    QPainter(&photo).drawImage(rect.topLeft(), crop);

    QuickRepair repair;
    QSignalSpy started(&repair, &QuickRepair::started);
    QSignalSpy done(&repair, &QuickRepair::finished);
    ASSERT_TRUE(repair.performQuickRepairImageComplete(photo, crop, mask, rect));
    EXPECT_TRUE(repair.isRunning());
    // One at a time.
    EXPECT_FALSE(repair.performQuickRepairImageComplete(photo, crop, mask, rect));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.at(0).at(0).toBool(), GetParam().showsProgress);
    EXPECT_EQ(repair.isProgressTimerActive(), GetParam().showsProgress);
    ASSERT_TRUE(done.wait(60000));
    EXPECT_FALSE(repair.isRunning());
    EXPECT_FALSE(repair.isProgressTimerActive());
    EXPECT_EQ(repair.progress(), 0.0);

    const QImage repaired = done.at(0).at(0).value<QImage>();
    ASSERT_EQ(repaired.size(), photo.size());
    // Only the line and its feathered edge change: every pixel farther from the line mask, inside
    // the crop's rectangle or not, is the photo's own.
    const QImage before = photo.convertToFormat(QImage::Format_RGB32);
    const QRect line(rect.x() + size.width() / 2 - 20, rect.y() + size.height() / 2 - 3, 40, 6);
    const int reach = repaircomposition::kPasteReach;
    const QRect near = line.adjusted(-reach, -reach, reach, reach);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            if (!near.contains(x, y)) {
                ASSERT_EQ(repaired.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_LT(repaired.pixelColor(rect.center()).blue(), 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickRepairTest,
                         ::testing::Values(QuickCase{"LargeShowsProgress", {900, 300}, true},
                                           QuickCase{"SmallShowsNone", {800, 300}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopped while it runs: nothing is handed back, and the next repair runs.
TEST(QuickRepair, ACancelledRunHandsNothingBack)
{
    imaging::RepairMask mask;
    const QImage crop = cropWithObject({1200, 900}, QRect(560, 440, 80, 12), &mask);
    QuickRepair repair;
    QSignalSpy done(&repair, &QuickRepair::finished);
    QSignalSpy cancelled(&repair, &QuickRepair::cancelled);
    ASSERT_TRUE(repair.performQuickRepairImageComplete(crop, crop, mask, QRectF(crop.rect())));
    repair.cancel();
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_FALSE(repair.isRunning());
    EXPECT_FALSE(repair.isProgressTimerActive());
    platform::waitForGlobal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(done.isEmpty());

    ASSERT_TRUE(repair.performQuickRepairImageComplete(crop, crop, mask, QRectF(crop.rect())));
    ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(done.size(), 1);
}

}  // namespace
