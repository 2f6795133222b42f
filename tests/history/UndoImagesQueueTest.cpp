#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/history/PropertyList.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::isNearColor;
using testsupport::uniformImage;

namespace {

// JPEG at 0.95 keeps a uniform colour within a level or two.
constexpr int kJpegTolerance = 3;

QImage stateImage(int n)
{
    // Distinct, well-separated colours for states 0, 1, 2, ...
    return uniformImage(16, 12, QColor((n * 53) % 256, (n * 97 + 40) % 256, (n * 31 + 90) % 256));
}

QColor stateColor(int n)
{
    return stateImage(n).pixelColor(0, 0);
}

QStringList fileNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

QStringList readList(const QString& documents)
{
    QFile file(QDir(documents).filePath("images.plist"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return history::arrayOfStringsFromPropertyList(file.readAll()).value_or(QStringList());
}

void writeList(const QString& documents, const QByteArray& data)
{
    ASSERT_TRUE(platform::writeAtomically(QDir(documents).filePath("images.plist"), data));
}

struct CountingDelegate : DeepFillUndoImagesQueueDelegate
{
    std::atomic<int> calls{0};
    void currentImageHasEdited() override { ++calls; }
};

class UndoImagesQueueTest : public ::testing::Test
{
protected:
    testsupport::TempHome home;
    QString recent() const { return QDir(home.path()).filePath("recent"); }
};

TEST_F(UndoImagesQueueTest, NewQueueIsAtBothEnds)
{
    DeepFillUndoImagesQueue queue;
    EXPECT_TRUE(queue.isToTheHead());
    EXPECT_TRUE(queue.isToTheEnd());
    EXPECT_EQ(queue.currentObjIndex(), -1);
    EXPECT_EQ(queue.subIndex(), 0);
    EXPECT_TRUE(queue.images().isEmpty());
}

// The worked example: A -> B -> C, undo, redo, leave. The list file follows every step and every
// move of the cursor, naming the states up to the one shown.
TEST_F(UndoImagesQueueTest, TwoStepsUndoRedoAndLeave)
{
    CountingDelegate delegate;
    DeepFillUndoImagesQueue queue;
    queue.setDelegate(&delegate);

    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
    EXPECT_EQ(fileNames(queue.images()), QStringList{"image_1"});
    EXPECT_EQ(queue.currentObjIndex(), 1);
    EXPECT_EQ(fileNames(readList(home.path())), (QStringList{"image_1", "image_2"}));
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(1), stateImage(2));
    EXPECT_EQ(fileNames(queue.images()), (QStringList{"image_1", "image_2"}));
    EXPECT_EQ(queue.currentObjIndex(), 2);
    EXPECT_FALSE(queue.isToTheHead());
    EXPECT_TRUE(queue.isToTheEnd());
    // The state that started the second step was already stored as the newest one: no new file.
    EXPECT_EQ(fileNames(readList(home.path())), (QStringList{"image_1", "image_2", "image_3"}));

    EXPECT_TRUE(isNearColor(queue.getPreviousImageFromQueue(), stateColor(1), kJpegTolerance));
    EXPECT_EQ(queue.currentObjIndex(), 1);
    EXPECT_FALSE(queue.isToTheEnd());
    queue.waitForWrites();
    EXPECT_EQ(fileNames(readList(home.path())), (QStringList{"image_1", "image_2"}));
    EXPECT_TRUE(isNearColor(queue.getPreviousImageFromQueue(), stateColor(0), kJpegTolerance));
    EXPECT_TRUE(queue.isToTheHead());
    queue.waitForWrites();
    EXPECT_EQ(fileNames(readList(home.path())), QStringList{"image_1"});

    EXPECT_TRUE(isNearColor(queue.getNextImageFromQueue(), stateColor(1), kJpegTolerance));
    // The newest state comes from memory, not from a file: exactly the image recorded.
    EXPECT_EQ(queue.getNextImageFromQueue(), stateImage(2));
    EXPECT_TRUE(queue.isToTheEnd());
    queue.waitForWrites();
    EXPECT_EQ(fileNames(readList(home.path())), (QStringList{"image_1", "image_2", "image_3"}));

    queue.saveQueueInfoToDisk();
    EXPECT_EQ(fileNames(readList(home.path())), (QStringList{"image_1", "image_2", "image_3"}));
    EXPECT_EQ(queue.currentObjIndex(), 2);
    EXPECT_TRUE(isNearColor(DeepFillUndoImagesQueue::getRecentEditedImage(QDir(recent()).filePath("image_3")),
                            stateColor(2), kJpegTolerance));
    EXPECT_EQ(delegate.calls.load(), 3);
}

TEST_F(UndoImagesQueueTest, ThirtyOneStepsKeepTheNewestThirty)
{
    DeepFillUndoImagesQueue queue;
    for (int step = 1; step <= 31; ++step)
        queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(step), stateImage(step + 1));

    const QStringList images = queue.images();
    ASSERT_EQ(images.size(), 30);
    EXPECT_EQ(QFileInfo(images.first()).fileName(), "image_2");
    EXPECT_EQ(QFileInfo(images.last()).fileName(), "image_31");
    EXPECT_FALSE(QFile::exists(QDir(recent()).filePath("image_1")));
    EXPECT_TRUE(isNearColor(DeepFillUndoImagesQueue::getRecentEditedImage(images.first()), stateColor(2), kJpegTolerance));
    EXPECT_EQ(queue.currentObjIndex(), 30);
}

// The luminance quantisation table of a baseline JPEG (its first DQT table), values sorted.
std::vector<int> luminanceTable(const QByteArray& jpeg)
{
    const int marker = jpeg.indexOf(QByteArray("\xff\xdb", 2));
    if (marker < 0 || marker + 5 + 64 > jpeg.size())
        return {};
    std::vector<int> table;
    for (int i = 0; i < 64; ++i)
        table.push_back(uchar(jpeg[marker + 5 + i]));
    std::sort(table.begin(), table.end());
    return table;
}

// The standard luminance table scaled as the JPEG library scales it for a quality, sorted.
std::vector<int> standardTable(int quality)
{
    static const int base[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                 14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                 18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> table;
    for (int value : base)
        table.push_back(std::clamp((value * scale + 50) / 100, 1, 255));
    std::sort(table.begin(), table.end());
    return table;
}

// The states are kept as JPEG at quality 95: what an undone state looks like depends on it.
TEST_F(UndoImagesQueueTest, StatesAreStoredAtQualityNinetyFive)
{
    DeepFillUndoImagesQueue queue;
    queue.putImageToQueueAndSaveCurrentImageViewImage(testsupport::noiseImage(64, 48, 7), stateImage(1));
    QFile stored(queue.images().value(0));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const std::vector<int> table = luminanceTable(stored.readAll());
    EXPECT_EQ(table, standardTable(95));
    EXPECT_NE(standardTable(94), standardTable(95));
    EXPECT_NE(standardTable(96), standardTable(95));
}

struct CapCase
{
    const char* name;
    bool undoFirst;  // each step is made after one undo
    bool fromTheShownState;  // the step starts from the state shown, else from one the history never held
};

class UndoImagesQueueCapTest : public UndoImagesQueueTest, public ::testing::WithParamInterface<CapCase>
{};

// However a step starts, the history keeps at most its 30 earlier states and the newest: in
// memory, in the list file and as files.
TEST_P(UndoImagesQueueCapTest, ThirtyOneStepsStayWithinTheCap)
{
    const CapCase& c = GetParam();
    DeepFillUndoImagesQueue queue;
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
    QImage shown = stateImage(1);
    for (int step = 2; step <= 32; ++step) {
        if (c.undoFirst && !queue.isToTheHead())
            shown = queue.getPreviousImageFromQueue();
        const QImage before = c.fromTheShownState ? shown : stateImage(100 + step);
        queue.putImageToQueueAndSaveCurrentImageViewImage(before, stateImage(step));
        shown = stateImage(step);
    }
    queue.saveQueueInfoToDisk();
    const qsizetype cap = DeepFillUndoImagesQueue::kCapacity;
    EXPECT_LE(queue.images().size(), cap);
    EXPECT_LE(readList(home.path()).size(), cap + 1);
    EXPECT_EQ(readList(home.path()), queue.listEntries());
    EXPECT_LE(QDir(recent()).entryList(QDir::Files).size(), cap + 1);
    EXPECT_EQ(queue.currentImageViewImage(), stateImage(32));
    EXPECT_TRUE(queue.isToTheEnd());
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoImagesQueueCapTest,
                         ::testing::Values(CapCase{"FromTheNewest", false, true},
                                           CapCase{"FromAnotherState", false, false},
                                           CapCase{"FromTheUndoneStateShown", true, true},
                                           CapCase{"FromAnotherStateAfterAnUndo", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BranchCase
{
    const char* name;
    int undos;  // how far back from C before recording N
    std::vector<int> storedStates;  // states of the stored files afterwards, oldest first
};

class UndoImagesQueueBranchTest : public UndoImagesQueueTest, public ::testing::WithParamInterface<BranchCase>
{};

// A new step made after undoing starts from the state shown: the undone states are dropped (no
// redo after it, their files deleted) and the shown state is not stored a second time.
TEST_P(UndoImagesQueueBranchTest, RecordingAfterUndoDropsTheUndoneStates)
{
    const BranchCase& c = GetParam();
    DeepFillUndoImagesQueue queue;
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(1), stateImage(2));
    const QStringList before = queue.listEntries();
    QImage shown;
    for (int i = 0; i < c.undos; ++i)
        shown = queue.getPreviousImageFromQueue();
    EXPECT_FALSE(queue.isToTheEnd());
    const int news = 9;
    queue.putImageToQueueAndSaveCurrentImageViewImage(shown, stateImage(news));
    EXPECT_TRUE(queue.isToTheEnd());

    const QStringList images = queue.images();
    ASSERT_EQ(images.size(), qsizetype(c.storedStates.size()));
    for (size_t i = 0; i < c.storedStates.size(); ++i)
        EXPECT_TRUE(isNearColor(DeepFillUndoImagesQueue::getRecentEditedImage(images[i]), stateColor(c.storedStates[i]),
                                kJpegTolerance))
            << "entry " << i;
    EXPECT_EQ(queue.currentImageViewImage(), stateImage(news));
    EXPECT_EQ(readList(home.path()), queue.listEntries());
    EXPECT_EQ(readList(home.path()).size(), qsizetype(c.storedStates.size()) + 1);
    // The files of the dropped states are gone.
    for (qsizetype i = images.size(); i < before.size(); ++i)
        EXPECT_FALSE(QFile::exists(before[i])) << before[i].toStdString();

    // Undo from N walks the stored files newest first.
    for (auto it = c.storedStates.rbegin(); it != c.storedStates.rend(); ++it)
        EXPECT_TRUE(isNearColor(queue.getPreviousImageFromQueue(), stateColor(*it), kJpegTolerance));
    EXPECT_TRUE(queue.isToTheHead());
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoImagesQueueBranchTest,
                         ::testing::Values(BranchCase{"BackToB", 1, {0, 1}}, BranchCase{"BackToA", 2, {0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoImagesQueueTest, LeavingWithoutStepsKeepsAnExistingListFile)
{
    const QByteArray earlier = history::arrayOfStringsToPropertyList({"/old/recent/image_7"});
    writeList(home.path(), earlier);
    DeepFillUndoImagesQueue queue;
    queue.saveQueueInfoToDisk();
    QFile file(QDir(home.path()).filePath("images.plist"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
}

// A list written under another documents path restores by file name. The reopened image is the
// list's last entry, the newest state: the first undo shows the state before it, and reopening
// and leaving without a step adds nothing.
TEST_F(UndoImagesQueueTest, RestoreUsesOnlyFileNamesAndShowsEachStateOnce)
{
    QDir().mkpath(recent());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(platform::writeAtomically(QDir(recent()).filePath(QString("image_%1").arg(i)),
                                              platform::jpegData(stateImage(i), 0.95)));
    writeList(home.path(), history::arrayOfStringsToPropertyList(
                               {"/var/mobile/Documents/recent/image_1", "/elsewhere/recent/image_2", "image_3"}));

    for (int reopen = 0; reopen < 3; ++reopen) {
        DeepFillUndoImagesQueue queue;
        queue.initInfoFromDiskWithInitImage(stateImage(3));
        EXPECT_EQ(queue.images(), (QStringList{QDir(recent()).filePath("image_1"), QDir(recent()).filePath("image_2")}));
        EXPECT_EQ(queue.newestImagePath(), QDir(recent()).filePath("image_3"));
        EXPECT_EQ(queue.currentObjIndex(), 2);
        EXPECT_EQ(queue.subIndex(), 3);
        EXPECT_TRUE(queue.isToTheEnd());
        EXPECT_FALSE(queue.isToTheHead());
        EXPECT_TRUE(isNearColor(queue.getPreviousImageFromQueue(), stateColor(2), kJpegTolerance));
        EXPECT_TRUE(isNearColor(queue.getPreviousImageFromQueue(), stateColor(1), kJpegTolerance));
        EXPECT_TRUE(queue.isToTheHead());
        queue.getNextImageFromQueue();
        EXPECT_EQ(queue.getNextImageFromQueue(), stateImage(3));

        queue.saveQueueInfoToDisk();
        EXPECT_EQ(fileNames(readList(home.path())), (QStringList{"image_1", "image_2", "image_3"}));
    }
    EXPECT_EQ(QDir(recent()).entryList(QDir::Files).size(), 3);
}

// The history as the program leaves it: steps recorded, nothing left through the leave path. A
// reopen walks back through every state once, each a different picture.
TEST_F(UndoImagesQueueTest, ReopenedHistoryWalksEveryStateOnce)
{
    {
        DeepFillUndoImagesQueue queue;
        for (int step = 0; step < 4; ++step)
            queue.recordStepInBackground(stateImage(step), stateImage(step + 1));
        queue.waitForWrites();
    }
    const QStringList entries = readList(home.path());
    ASSERT_EQ(entries.size(), 5);
    DeepFillUndoImagesQueue queue;
    queue.initInfoFromDiskWithInitImage(DeepFillUndoImagesQueue::getRecentEditedImage(
        DeepFillUndoImagesQueue::recentPathForListEntry(entries.last())));
    for (int state = 3; state >= 0; --state) {
        ASSERT_FALSE(queue.isToTheHead()) << state;
        EXPECT_TRUE(isNearColor(queue.getPreviousImageFromQueue(), stateColor(state), kJpegTolerance)) << state;
    }
    EXPECT_TRUE(queue.isToTheHead());
}

TEST_F(UndoImagesQueueTest, MissingListFileRestoresOnlyTheReopenedImage)
{
    DeepFillUndoImagesQueue queue;
    queue.initInfoFromDiskWithInitImage(stateImage(5));
    EXPECT_TRUE(queue.images().isEmpty());
    EXPECT_EQ(queue.currentObjIndex(), -1);
    EXPECT_EQ(queue.currentImageViewImage(), stateImage(5));
}

// After trimming, a restored history's counter reaches names that are still listed.
TEST_F(UndoImagesQueueTest, TrimmedHistoryNeverOverwritesAListedFile)
{
    QDir().mkpath(recent());
    QStringList listed;
    for (int i = 2; i <= 31; ++i) {
        const QString path = QDir(recent()).filePath(QString("image_%1").arg(i));
        ASSERT_TRUE(platform::writeAtomically(path, platform::jpegData(stateImage(i), 0.95)));
        listed << path;
    }
    writeList(home.path(), history::arrayOfStringsToPropertyList(listed));

    DeepFillUndoImagesQueue queue;
    queue.initInfoFromDiskWithInitImage(stateImage(31));
    ASSERT_EQ(queue.subIndex(), 30);
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(31), stateImage(40));

    // The reopened state image_31 becomes the newest earlier state; the new one needs a name.
    const QStringList names = fileNames(queue.images());
    EXPECT_EQ(names.size(), 30);
    EXPECT_EQ(names.first(), "image_2");
    EXPECT_EQ(names.last(), "image_31");
    EXPECT_EQ(QFileInfo(queue.newestImagePath()).fileName(), "image_32");
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 30);
    // image_30 is still the state it was, not overwritten by the new step.
    EXPECT_TRUE(isNearColor(DeepFillUndoImagesQueue::getRecentEditedImage(QDir(recent()).filePath("image_30")),
                            stateColor(30), kJpegTolerance));
}

TEST_F(UndoImagesQueueTest, UnsafeListEntriesAreSkippedAndNothingOutsideIsTouched)
{
    const QString victim = home.filePath("victim");
    ASSERT_TRUE(platform::writeAtomically(victim, "keep me"));
    const QString outsideImage = home.filePath("image_9");
    ASSERT_TRUE(platform::writeAtomically(outsideImage, platform::jpegData(stateImage(1), 0.95)));

    writeList(home.path(), history::arrayOfStringsToPropertyList(
                               {"", ".", "..", "../victim", victim, "recent/..", "image_9/..", "image_x", "image_",
                                "image_4", "/some/where/image_5/", "image_1\n"}));
    DeepFillUndoImagesQueue queue;
    queue.initInfoFromDiskWithInitImage(stateImage(2));
    // image_4 is the only safe entry, so it would be the newest state; its file does not exist.
    EXPECT_TRUE(queue.images().isEmpty());
    EXPECT_TRUE(queue.newestImagePath().isEmpty());

    // Fill to capacity and beyond: trimming deletes only files inside "recent".
    for (int step = 0; step < 35; ++step)
        queue.putImageToQueue(stateImage(step));
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QFile::exists(outsideImage));
}

struct CorruptCase
{
    const char* name;
    QByteArray data;
};

class UndoImagesQueueCorruptListTest : public UndoImagesQueueTest, public ::testing::WithParamInterface<CorruptCase>
{};

TEST_P(UndoImagesQueueCorruptListTest, RestoresAnEmptyHistoryAndDeletesNothing)
{
    QDir().mkpath(recent());
    const QString existing = QDir(recent()).filePath("image_1");
    ASSERT_TRUE(platform::writeAtomically(existing, platform::jpegData(stateImage(1), 0.95)));
    writeList(home.path(), GetParam().data);

    DeepFillUndoImagesQueue queue;
    queue.initInfoFromDiskWithInitImage(stateImage(2));
    EXPECT_TRUE(queue.images().isEmpty());
    EXPECT_EQ(queue.currentObjIndex(), -1);
    EXPECT_EQ(queue.currentImageViewImage(), stateImage(2));
    EXPECT_TRUE(QFile::exists(existing));
    EXPECT_TRUE(QFile::exists(QDir(home.path()).filePath("images.plist")));
}

template <size_t N>
QByteArray bytes(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

const QByteArray kGoodList = history::arrayOfStringsToPropertyList({"/a/recent/image_1", "/a/recent/image_2"});

INSTANTIATE_TEST_SUITE_P(
    Cases, UndoImagesQueueCorruptListTest,
    ::testing::Values(CorruptCase{"Empty", QByteArray()}, CorruptCase{"Truncated", kGoodList.left(kGoodList.size() / 2)},
                      CorruptCase{"Garbage", bytes("\x00\xff\x13 not a list at all")},
                      CorruptCase{"BinaryHeaderGarbage", bytes("bplist00\xd1\x01\x02\x03\x04garbage")},
                      CorruptCase{"EmptyArray", history::arrayOfStringsToPropertyList({})},
                      CorruptCase{"DictionaryRoot", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                                               "<key>a</key><string>image_1</string></dict></plist>")},
                      CorruptCase{"NonStringEntries", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                                                 "<integer>1</integer><true/></array></plist>")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoImagesQueueTest, UnwritableDocumentsStoresNothingButMovesTheCursor)
{
    // A documents directory below a plain file can never be created.
    const QString file = home.filePath("plain-file");
    ASSERT_TRUE(platform::writeAtomically(file, "x"));
    qputenv("VELLUMO_HOME", QDir(file).filePath("documents").toUtf8());

    DeepFillUndoImagesQueue queue;
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
    EXPECT_TRUE(queue.images().isEmpty());
    EXPECT_EQ(queue.currentObjIndex(), 0);
    EXPECT_EQ(queue.subIndex(), 0);
    queue.saveQueueInfoToDisk();  // no crash, nothing written
    EXPECT_TRUE(queue.images().isEmpty());
}

TEST_F(UndoImagesQueueTest, MissingFileGivesNoImageButMovesTheCursor)
{
    DeepFillUndoImagesQueue queue;
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(1), stateImage(2));
    ASSERT_TRUE(QFile::remove(queue.images().at(1)));
    EXPECT_TRUE(queue.getPreviousImageFromQueue().isNull());
    EXPECT_EQ(queue.currentObjIndex(), 1);
    EXPECT_FALSE(queue.getPreviousImageFromQueue().isNull());
    // Undo past the head gives nothing; the cursor stays decremented.
    EXPECT_TRUE(queue.getPreviousImageFromQueue().isNull());
    EXPECT_EQ(queue.currentObjIndex(), -1);
}

// Steps handed to the history's writer are stored in the order they were handed over, each once
// under its own name, and an undo right after them waits for them.
TEST_F(UndoImagesQueueTest, StepsHandedToTheWriterKeepTheirOrder)
{
    DeepFillUndoImagesQueue queue;
    constexpr int kSteps = 20;
    for (int step = 0; step < kSteps; ++step)
        queue.recordStepInBackground(stateImage(step), stateImage(step + 1));
    EXPECT_FALSE(queue.isToTheHead());
    EXPECT_TRUE(isNearColor(queue.getPreviousImageFromQueue(), stateColor(kSteps - 1), kJpegTolerance));
    EXPECT_EQ(queue.getNextImageFromQueue(), stateImage(kSteps));
    queue.waitForWrites();

    const QStringList images = queue.images();
    const QStringList names = fileNames(images);
    ASSERT_EQ(names.size(), kSteps);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), kSteps);
    for (int step = 0; step < kSteps; ++step)
        EXPECT_TRUE(isNearColor(DeepFillUndoImagesQueue::getRecentEditedImage(images[step]), stateColor(step),
                                kJpegTolerance))
            << step;
    EXPECT_EQ(queue.currentObjIndex(), kSteps);
    EXPECT_EQ(readList(home.path()), queue.listEntries());
}

// The pool's threads take work in no particular order; the writer's queue keeps it.
TEST(SerialQueue, RunsWorkInOrderOneAtATime)
{
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    {
        platform::SerialQueue queue;
        for (int i = 0; i < 200; ++i)
            queue.dispatch([&, i] {
                if (running.fetch_add(1) != 0)
                    overlapped = true;
                order.push_back(i);
                running.fetch_sub(1);
            });
        queue.waitForIdle();
        EXPECT_EQ(order.size(), 200u);
        for (int i = 0; i < 100; ++i)
            queue.dispatch([&, i] { order.push_back(200 + i); });
    }  // the queue's end waits for the rest
    ASSERT_EQ(order.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_FALSE(overlapped.load());
}

}  // namespace

namespace {

// The list file is outside input: however it is mangled, a restore never crashes and never
// names a file outside "recent".
TEST_F(UndoImagesQueueTest, MangledListFilesStayInsideRecent)
{
    const QByteArray xml = history::arrayOfStringsToPropertyList(
        {"/a/recent/image_1", "/a/recent/image_2", "../../etc/passwd", "/a/recent/image_30"});
    // The same kind of list in the binary encoding: ["/a/recent/image_1", "/a/recent/image_2", "../x"].
    const QByteArray binary = bytes(
        "\x62\x70\x6c\x69\x73\x74\x30\x30\xa3\x01\x02\x03\x5f\x10\x11\x2f\x61\x2f\x72\x65\x63\x65\x6e\x74"
        "\x2f\x69\x6d\x61\x67\x65\x5f\x31\x5f\x10\x11\x2f\x61\x2f\x72\x65\x63\x65\x6e\x74\x2f\x69\x6d\x61"
        "\x67\x65\x5f\x32\x54\x2e\x2e\x2f\x78\x08\x0c\x20\x34\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00"
        "\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x39");
    {
        writeList(home.path(), binary);
        DeepFillUndoImagesQueue queue;
        queue.initInfoFromDiskWithInitImage(stateImage(1));
        // The last safe entry is the newest state (whose file is missing here), not an earlier one.
        EXPECT_EQ(fileNames(queue.images()), QStringList{"image_1"});
    }
    QRandomGenerator random(99);
    for (int round = 0; round < 800; ++round) {
        QByteArray data = round % 2 ? binary : xml;
        const int edits = 1 + int(random.bounded(6));
        for (int e = 0; e < edits && !data.isEmpty(); ++e) {
            const int at = int(random.bounded(int(data.size())));
            switch (random.bounded(4)) {
            case 0: data[at] = char(random.bounded(256)); break;
            case 1: data.remove(at, int(random.bounded(8))); break;
            case 2: data.insert(at, char(random.bounded(256))); break;
            default: data.truncate(at); break;
            }
        }
        writeList(home.path(), data);
        DeepFillUndoImagesQueue queue;
        queue.initInfoFromDiskWithInitImage(stateImage(1));
        QStringList restored = queue.images();
        if (!queue.newestImagePath().isEmpty())
            restored << queue.newestImagePath();
        for (const QString& path : restored) {
            EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(recent()).absolutePath()) << path.toStdString();
            EXPECT_TRUE(DeepFillUndoImagesQueue::isHistoryFileName(QFileInfo(path).fileName()));
        }
        EXPECT_LE(queue.images().size(), DeepFillUndoImagesQueue::kCapacity);
    }
}

}  // namespace
