// The history folder against an unlucky or hostile user: a new editing run after an old one, a
// full disk, links and pipes where the program's own files should be, list files built to crash
// a recursive parser.

#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/history/PropertyList.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/shell/PhotoIntake.h"
#include "core/platform/Paths.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>

using testsupport::uniformImage;

namespace {

QImage stateImage(int n)
{
    return uniformImage(16, 12, QColor((n * 53) % 256, (n * 97 + 40) % 256, (n * 31 + 90) % 256));
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList names(const QStringList& paths)
{
    QStringList result;
    for (const QString& path : paths)
        result << QFileInfo(path).fileName();
    return result;
}

// A binary property list of n arrays, each holding the next (the last empty); with cyclic, the
// first holds itself instead.
QByteArray binaryNestedArrays(int n, bool cyclic = false)
{
    QByteArray data("bplist00");
    QList<quint16> offsets;
    for (int i = 0; i < n; ++i) {
        offsets << quint16(data.size());
        if (i + 1 < n || cyclic) {
            data.append(char(0xA1));
            const quint16 ref = cyclic ? quint16(i) : quint16(i + 1);
            data.append(char(ref >> 8)).append(char(ref & 0xFF));
        } else {
            data.append(char(0xA0));
        }
    }
    const quint64 table = quint64(data.size());
    for (quint16 offset : offsets)
        data.append(char(offset >> 8)).append(char(offset & 0xFF));
    QByteArray trailer(32, '\0');
    trailer[6] = 2;  // offset size
    trailer[7] = 2;  // reference size
    qToBigEndian<quint64>(quint64(n), trailer.data() + 8);
    qToBigEndian<quint64>(0, trailer.data() + 16);
    qToBigEndian<quint64>(table, trailer.data() + 24);
    return data + trailer;
}

QByteArray xmlNestedArrays(int n)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(n)
           + QByteArray("</array>").repeated(n) + "</plist>";
}

class HistoryFolderSafety : public ::testing::Test
{
protected:
    testsupport::TempHome home;
    QTemporaryDir outside;  // what links point at: must never change
    QString recent() const { return QDir(home.path()).filePath("recent"); }
    QString list() const { return QDir(home.path()).filePath("images.plist"); }
    QString outsideFile(const QString& name) const { return QDir(outside.path()).filePath(name); }

    void writeOutside(const QString& name, const QByteArray& data) const
    {
        ASSERT_TRUE(platform::writeAtomically(outsideFile(name), data));
    }
    static void link(const QString& target, const QString& at)
    {
        QDir().mkpath(QFileInfo(at).absolutePath());
        ASSERT_TRUE(QFile::link(target, at)) << at.toStdString();
    }
};

TEST(PropertyListDepth, CountedWithoutTheParser)
{
    struct Case
    {
        const char* name;
        QByteArray data;
        int depth;
    };
    const Case cases[] = {
        {"our list", history::arrayOfStringsToPropertyList({"recent/image_1", "recent/image_2"}), 1},
        {"XML 200,000 levels", xmlNestedArrays(200000), 9},
        {"XML with spaces in its tags", "<plist><array ><array\n><dict></dict></array ></array></plist>", 3},
        {"an empty XML array", "<plist><array/></plist>", 0},
        // Closing tags that close nothing must not hide the levels after them.
        {"XML, closing tags in a comment",
         "<plist><!-- " + QByteArray("</array>").repeated(40) + " -->" + xmlNestedArrays(40) + "</plist>", 9},
        {"XML, closing tags in CDATA",
         "<plist><![CDATA[" + QByteArray("</dict>").repeated(40) + "]]>" + xmlNestedArrays(40) + "</plist>", 9},
        {"XML, closing tags before anything opens", QByteArray("</array>").repeated(40) + xmlNestedArrays(40), 9},
        {"XML, an unclosed comment", "<plist><array><!-- </array>", 9},
        {"XML, tags in a comment and an instruction",
         "<?xml version=\"1.0\"?><plist><!-- <array><array> --><?x <dict>?><array/></plist>", 0},
        {"binary 5,000 levels", binaryNestedArrays(5000), 9},
        {"binary, three levels", binaryNestedArrays(3), 3},
        {"binary, an array holding itself", binaryNestedArrays(1, true), 9},
        {"binary trailer pointing outside", QByteArray("bplist00") + QByteArray(40, '\xff'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(history::nestingDepth(c.data, 8), c.depth) << c.name;
}

// Files a parser would recurse through level by level are refused before it sees them; the
// history starts empty and nothing is deleted.
TEST_F(HistoryFolderSafety, DeepOrHugeListFilesAreNotParsed)
{
    QDir().mkpath(recent());
    const QString kept = QDir(recent()).filePath("image_1");
    ASSERT_TRUE(platform::writeAtomically(kept, platform::jpegData(stateImage(1), 0.95)));
    for (const QByteArray& data : {xmlNestedArrays(200000), binaryNestedArrays(100000), binaryNestedArrays(5000),
                                   binaryNestedArrays(1, true),
                                   history::arrayOfStringsToPropertyList(QStringList(4000, "recent/image_1"))}) {
        ASSERT_TRUE(platform::writeAtomically(list(), data));
        EXPECT_FALSE(DeepFillUndoImagesQueue::readListFile().has_value()) << data.size();
        DeepFillUndoImagesQueue queue;
        queue.initInfoFromDiskWithInitImage(stateImage(2));
        EXPECT_TRUE(queue.images().isEmpty());
        EXPECT_TRUE(QFile::exists(kept));
    }
}

// A new editing run numbers its files from 1 again: it must pick names no file has, and the old
// run's files stay until a list that no longer names them is on disk.
TEST_F(HistoryFolderSafety, ANewRunNeverWritesOverTheFilesTheOldListNames)
{
    QStringList oldFiles;
    {
        DeepFillUndoImagesQueue first;
        first.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
        first.putImageToQueueAndSaveCurrentImageViewImage(stateImage(1), stateImage(2));
        oldFiles = first.listEntries();
    }
    ASSERT_EQ(oldFiles.size(), 3);
    QList<QByteArray> oldBytes;
    for (const QString& path : oldFiles)
        oldBytes << contents(path);

    bool checkedBeforeCommit = false;
    DeepFillUndoImagesQueue::setBeforeListCommitHook([&] {
        // The new run's files are written, its list not yet: the old list still rules.
        for (int i = 0; i < oldFiles.size(); ++i)
            EXPECT_EQ(contents(oldFiles[i]), oldBytes[i]) << oldFiles[i].toStdString();
        checkedBeforeCommit = true;
    });
    DeepFillUndoImagesQueue second;
    second.putImageToQueueAndSaveCurrentImageViewImage(stateImage(10), stateImage(11));
    DeepFillUndoImagesQueue::setBeforeListCommitHook({});
    EXPECT_TRUE(checkedBeforeCommit);

    const QStringList newFiles = second.listEntries();
    ASSERT_EQ(newFiles.size(), 2);
    for (const QString& name : names(newFiles))
        EXPECT_FALSE(names(oldFiles).contains(name)) << name.toStdString();
    EXPECT_EQ(names(DeepFillUndoImagesQueue::readListFile().value_or(QStringList())), names(newFiles));
    // Now nothing names the old files: they are gone, the new ones are whole.
    for (const QString& path : oldFiles)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(testsupport::isNearColor(DeepFillUndoImagesQueue::getRecentEditedImage(newFiles.last()),
                                         stateImage(11).pixelColor(0, 0), 3));
}

// When the list cannot be written (a full disk), the files the old list names all stay.
TEST_F(HistoryFolderSafety, AFailedListWriteRemovesNoFile)
{
    DeepFillUndoImagesQueue queue;
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(1), stateImage(2));
    const QStringList listed = queue.listEntries();
    queue.getPreviousImageFromQueue();
    queue.waitForWrites();

    // The list's name cannot take a file now, as on a full disk the write would fail.
    ASSERT_TRUE(QFile::remove(list()));
    ASSERT_TRUE(QDir().mkpath(list()));
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(1), stateImage(3));  // drops state 2

    EXPECT_TRUE(QFileInfo(list()).isDir());
    for (const QString& path : listed)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

// The person hears of a failing history once per spell of failures, not at every step.
TEST_F(HistoryFolderSafety, FailedWritesAreReportedOncePerSpell)
{
    struct Counting : DeepFillUndoImagesQueueDelegate
    {
        std::atomic<int> failures{0};
        void historyCouldNotBeWritten() override { ++failures; }
    } delegate;
    DeepFillUndoImagesQueue queue;
    queue.setDelegate(&delegate);
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
    EXPECT_EQ(delegate.failures, 0);

    ASSERT_TRUE(QFile::remove(list()));
    ASSERT_TRUE(QDir().mkpath(list()));
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(1), stateImage(2));
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(2), stateImage(3));
    EXPECT_EQ(delegate.failures, 1);

    ASSERT_TRUE(QDir(list()).removeRecursively());
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(3), stateImage(4));
    EXPECT_TRUE(QFileInfo(list()).isFile());
    EXPECT_EQ(delegate.failures, 1);

    // The history images' folder taken by a file fails the images, then the list is still written.
    const QString recent = QFileInfo(list()).dir().filePath(DeepFillUndoImagesQueue::kRecentDirectoryName);
    ASSERT_TRUE(QDir(recent).removeRecursively());
    QFile blocker(recent);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(4), stateImage(5));
    queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(5), stateImage(6));
    EXPECT_EQ(delegate.failures, 2);
    queue.setDelegate(nullptr);
}

TEST_F(HistoryFolderSafety, LinksInTheDocumentsFolderAreNeverFollowed)
{
    const QByteArray victim("not the program's");
    writeOutside("victim.txt", victim);
    writeOutside("image_1", victim);
    const QByteArray photo = platform::jpegData(stateImage(7), 0.95);
    writeOutside("photo.jpg", photo);
    const auto outsideIntact = [&] {
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 3);
        EXPECT_EQ(contents(outsideFile("victim.txt")), victim);
        EXPECT_EQ(contents(outsideFile("image_1")), victim);
        EXPECT_EQ(contents(outsideFile("photo.jpg")), photo);
    };

    {
        SCOPED_TRACE("the recent folder is a link");
        link(outside.path(), recent());
        {
            DeepFillUndoImagesQueue queue;
            queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
        }
        outsideIntact();
        EXPECT_FALSE(QFileInfo(recent()).isSymLink());
        QDir(recent()).removeRecursively();
        link(outside.path(), recent());
        intake::removeRecentEdit();
        platform::waitForGlobal();
        outsideIntact();
        EXPECT_FALSE(QFileInfo::exists(recent()));
    }
    {
        SCOPED_TRACE("the list file is a link");
        QFile::remove(list());
        link(outsideFile("victim.txt"), list());
        EXPECT_FALSE(DeepFillUndoImagesQueue::readListFile().has_value());
        DeepFillUndoImagesQueue queue;
        queue.putImageToQueueAndSaveCurrentImageViewImage(stateImage(0), stateImage(1));
        outsideIntact();
        EXPECT_TRUE(platform::isPlainFile(list()));
    }
    {
        SCOPED_TRACE("the opened photo's copy is a link");
        const QString original = QDir(home.path()).filePath(platform::kCurrentOriginalImageName);
        link(outsideFile("victim.txt"), original);
        intake::saveCurrentOriginalImageToDisk(stateImage(3));
        platform::waitForGlobal();
        outsideIntact();
        EXPECT_TRUE(platform::isPlainFile(original));
    }
    {
        SCOPED_TRACE("a listed history file is a link");
        link(outsideFile("photo.jpg"), QDir(recent()).filePath("image_77"));
        ASSERT_TRUE(platform::writeAtomically(list(), history::arrayOfStringsToPropertyList({"recent/image_77"})));
        EXPECT_TRUE(DeepFillUndoImagesQueue::getRecentEditedImage(QDir(recent()).filePath("image_77")).isNull());
        EXPECT_TRUE(intake::getRecentEditedImagePath().isEmpty());
        outsideIntact();
    }
}

// A pipe where a history file or the list should be would block the reader for good.
TEST_F(HistoryFolderSafety, PipesAreNeverOpened)
{
    QDir().mkpath(recent());
    const QString pipe = QDir(recent()).filePath("image_3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(platform::writeAtomically(list(), history::arrayOfStringsToPropertyList({"recent/image_3"})));
    EXPECT_TRUE(intake::getRecentEditedImagePath().isEmpty());
    EXPECT_TRUE(DeepFillUndoImagesQueue::getRecentEditedImage(pipe).isNull());

    QFile::remove(list());
    ASSERT_EQ(::mkfifo(QFile::encodeName(list()).constData(), 0600), 0);
    EXPECT_FALSE(DeepFillUndoImagesQueue::readListFile().has_value());
    DeepFillUndoImagesQueue queue;
    queue.initInfoFromDiskWithInitImage(stateImage(1));
    EXPECT_TRUE(queue.images().isEmpty());
}

}  // namespace
