#include "core/history/DeepFillUndoImagesQueue.h"
#include "history/HistoryChildStates.h"
#include "core/history/PropertyList.h"
#include "core/shell/PhotoIntake.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

constexpr int kSteps = 4;
constexpr int kJpegTolerance = 3;

// Starts the history child in the test's home and waits for its line of news.
class Child
{
public:
    Child(const QString& mode, int steps)
    {
        m_process.setProgram(QStringLiteral(VELLUMO_HISTORY_CHILD_PATH));
        m_process.setArguments({mode, QString::number(steps)});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    // The child's first line of output; empty if it ended or went silent first.
    QString waitForLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return {};
        }
        return QString::fromLatin1(m_process.readLine()).trimmed();
    }
    void killHard()
    {
        m_process.kill();  // SIGKILL: nothing of the program runs any more
        ASSERT_TRUE(m_process.waitForFinished(30000));
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

QByteArray listFileBytes(const QString& home)
{
    QFile file(QDir(home).filePath(DeepFillUndoImagesQueue::kListFileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

::testing::AssertionResult shows(const QImage& image, int k)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "no image for state " << k;
    return testsupport::isNearColor(image.copy(0, 0, historychild::kWidth, 8), historychild::colour(k), kJpegTolerance);
}

// The dark line across the state is there: far darker than the colour above it.
bool lineIsDark(const QImage& image)
{
    const int line = qGray(image.pixel(historychild::kWidth / 2, historychild::kLine.center().y()));
    return qGray(image.pixel(historychild::kWidth / 2, 2)) - line > 40;
}

// The next start as the program makes it: the recent-edit image, read like the picker reads it,
// reopened with its history.
struct NextStart
{
    QImage reopened;
    DeepFillUndoImagesQueue history;

    NextStart()
    {
        const QString path = intake::getRecentEditedImagePath();
        reopened = QImageReader(path).read();
        history.initInfoFromDiskWithInitImage(reopened);
    }
};

class HistoryKillTest : public ::testing::Test
{
protected:
    testsupport::TempHome home;
};

// Killed a moment after accepted repairs and a quick line repair, without leaving the editor:
// the next start reopens the quick repair's result and undo walks back through every state,
// each a different picture.
TEST_F(HistoryKillTest, KilledAfterRecordedStepsLosesNothing)
{
    Child child(QStringLiteral("record"), kSteps);
    ASSERT_EQ(child.waitForLine(), "recorded");
    child.killHard();
    EXPECT_EQ(child.process().exitStatus(), QProcess::CrashExit);

    NextStart start;
    ASSERT_FALSE(start.reopened.isNull());
    EXPECT_TRUE(shows(start.reopened, kSteps));
    EXPECT_FALSE(lineIsDark(start.reopened)) << "the quick repair's result";

    // The state the quick repair started from: the same colour with the line.
    ASSERT_FALSE(start.history.isToTheHead());
    const QImage lined = start.history.getPreviousImageFromQueue();
    EXPECT_TRUE(shows(lined, kSteps));
    EXPECT_TRUE(lineIsDark(lined));
    for (int k = kSteps - 1; k >= 0; --k) {
        ASSERT_FALSE(start.history.isToTheHead()) << k;
        const QImage image = start.history.getPreviousImageFromQueue();
        EXPECT_TRUE(shows(image, k)) << k;
        EXPECT_FALSE(lineIsDark(image)) << k;
    }
    EXPECT_TRUE(start.history.isToTheHead());
}

// A list write the system refuses (every file write fails) leaves the list of the steps before
// exactly as it was.
TEST_F(HistoryKillTest, FailedWritesLeaveThePreviousList)
{
    {
        Child child(QStringLiteral("fail-writes"), kSteps);
        ASSERT_EQ(child.waitForLine(), "done");
        ASSERT_TRUE(child.process().state() == QProcess::NotRunning || child.process().waitForFinished(30000));
        EXPECT_EQ(child.process().exitStatus(), QProcess::NormalExit);
    }
    const QByteArray listed = listFileBytes(home.path());
    ASSERT_EQ(history::arrayOfStringsFromPropertyList(listed).value_or(QStringList()).size(), kSteps + 1);

    NextStart start;
    EXPECT_TRUE(shows(start.reopened, kSteps));
    for (int k = kSteps - 1; k >= 0; --k)
        EXPECT_TRUE(shows(start.history.getPreviousImageFromQueue(), k)) << k;
    EXPECT_TRUE(start.history.isToTheHead());
}

// Killed in the middle of writing the list (its new data written, not yet in place): the list of
// the steps before is intact and reopens.
TEST_F(HistoryKillTest, KilledWhileWritingTheListKeepsThePreviousOne)
{
    Child child(QStringLiteral("die-in-list"), kSteps);
    EXPECT_EQ(child.waitForLine(), "");
    ASSERT_TRUE(child.process().state() == QProcess::NotRunning || child.process().waitForFinished(30000));
    EXPECT_EQ(child.process().exitStatus(), QProcess::CrashExit);

    const QStringList entries =
        history::arrayOfStringsFromPropertyList(listFileBytes(home.path())).value_or(QStringList());
    ASSERT_EQ(entries.size(), kSteps + 1);
    NextStart start;
    EXPECT_TRUE(shows(start.reopened, kSteps));
    for (int k = kSteps - 1; k >= 0; --k)
        EXPECT_TRUE(shows(start.history.getPreviousImageFromQueue(), k)) << k;
    EXPECT_TRUE(start.history.isToTheHead());
}

}  // namespace
