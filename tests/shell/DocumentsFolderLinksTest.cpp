// Links planted in the documents folder, each in place of one of the program's own entries and
// pointing at a file or folder outside it: nothing outside is ever read, written or deleted
// through them.
#include "core/engines/learned/LearnedModels.h"
#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/history/PropertyList.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Paths.h"
#include "core/platform/UserDefaults.h"
#include "core/shell/PhotoIntake.h"
#include "ui/editor/ShareSheet.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& data)
{
    ASSERT_TRUE(platform::writeAtomically(path, data));
}

// Leaves VELLUMO_MODEL_DIR unset for its life: the documents folder's "models" is then the first
// model folder.
class NoModelDirectory
{
public:
    NoModelDirectory()
    {
        if (qEnvironmentVariableIsSet(learned::kModelDirEnvironmentVariable))
            m_previous = qgetenv(learned::kModelDirEnvironmentVariable);
        qunsetenv(learned::kModelDirEnvironmentVariable);
    }
    ~NoModelDirectory()
    {
        if (m_previous)
            qputenv(learned::kModelDirEnvironmentVariable, *m_previous);
    }

private:
    std::optional<QByteArray> m_previous;
};

// "defaults.ini" linked to another file: the settings neither read it nor rewrite it as INI;
// they start afresh in a file of their own.
TEST(DocumentsFolderLinks, SettingsFileLink)
{
    testsupport::TempHome home;
    QTemporaryDir outside;
    const QString notes = outside.filePath("notes.ini");
    const QByteArray text = "[General]\nSecret=kept outside\n; and a person's own words\n";
    write(notes, text);
    ASSERT_TRUE(QFile::link(notes, home.filePath("defaults.ini")));

    EXPECT_FALSE(platform::UserDefaults::objectForKey("Secret").isValid());
    platform::UserDefaults::setBool("DontShowItAgain", true);
    EXPECT_TRUE(platform::UserDefaults::boolForKey("DontShowItAgain"));
    EXPECT_EQ(contents(notes), text);
    EXPECT_FALSE(QFileInfo(home.filePath("defaults.ini")).isSymLink());
}

// "share" linked to another folder holding files named like our shared copies: quitting (which
// removes our copies) leaves them, and a new copy lands in a folder of our own.
TEST(DocumentsFolderLinks, SharedCopiesFolderLink)
{
    testsupport::TempHome home;
    QTemporaryDir outside;
    write(outside.filePath("Vellumo-1.jpg"), "a person's photo");
    write(outside.filePath("Vellumo-2.jpg"), "another");
    ASSERT_TRUE(QFile::link(outside.path(), home.filePath("share")));

    ShareDialog::removeSharedCopies();
    EXPECT_EQ(contents(outside.filePath("Vellumo-1.jpg")), "a person's photo");
    EXPECT_EQ(contents(outside.filePath("Vellumo-2.jpg")), "another");
    const QString copy = ShareDialog::writeSharedCopy(testsupport::noiseImage(40, 30, 2));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir(home.path()).absoluteFilePath("share"));
    EXPECT_FALSE(QFileInfo(home.filePath("share")).isSymLink());
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files).size(), 2);
}

// "recent" linked to another folder (with image files named like ours and a list naming them), or
// one history file linked to a photo elsewhere: the grid's last edit, the compare photo of a
// restore and undo show none of them.
TEST(DocumentsFolderLinks, HistoryFolderAndFileLinks)
{
    for (const bool wholeFolder : {true, false}) {
        SCOPED_TRACE(wholeFolder ? "recent linked" : "one history file linked");
        testsupport::TempHome home;
        QTemporaryDir outside;
        ASSERT_TRUE(testsupport::noiseImage(60, 40, 3).save(outside.filePath("image_1"), "jpg"));
        ASSERT_TRUE(testsupport::noiseImage(60, 40, 4).save(outside.filePath("image_2"), "jpg"));
        if (wholeFolder) {
            ASSERT_TRUE(QFile::link(outside.path(), home.filePath("recent")));
        } else {
            ASSERT_TRUE(QDir(home.path()).mkpath("recent"));
            ASSERT_TRUE(QFile::link(outside.filePath("image_1"), home.filePath("recent/image_1")));
            ASSERT_TRUE(QFile::link(outside.filePath("image_2"), home.filePath("recent/image_2")));
        }
        write(home.filePath("images.plist"),
              history::arrayOfStringsToPropertyList({home.filePath("recent/image_1"), home.filePath("recent/image_2")}));

        EXPECT_TRUE(intake::getRecentEditedImagePath().isEmpty());
        EXPECT_TRUE(DeepFillUndoImagesQueue::getRecentEditedImage(home.filePath("recent/image_2")).isNull());
        intake::resetCurrentOriginalImage();
        EXPECT_FALSE(QFileInfo::exists(home.filePath(platform::kCurrentOriginalImageName)));

        DeepFillUndoImagesQueue queue;
        queue.initInfoFromDiskWithInitImage(testsupport::noiseImage(60, 40, 5));
        ASSERT_FALSE(queue.isToTheHead());
        EXPECT_TRUE(queue.getPreviousImageFromQueue().isNull());
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files).size(), 2);
    }
}

// "models" linked to another folder holding a model file: the program does not look there, a file
// named through the link does not load, and an import refuses to install there.
TEST(DocumentsFolderLinks, ModelFolderLink)
{
    testsupport::TempHome home;
    NoModelDirectory noModelDirectory;
    QTemporaryDir outside;
    const QString name = QStringLiteral("DeepFillv2_NewOutput_quantized_fp16");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELLUMO_TEST_FIXTURES "/models/known-function/") + name + ".onnx",
                            outside.filePath(name + ".onnx")));
    ASSERT_TRUE(QFile::link(outside.path(), home.filePath("models")));

    EXPECT_EQ(learned::modelSearchFolders().first(), home.filePath("models"));
    EXPECT_TRUE(learned::locateModelFile(name).isEmpty());
    QString error;
    const auto model = LearnedRepairModel::load(DeepFillv2_NewOutput_quantized_fp16::kDescription,
                                                home.filePath("models/" + name + ".onnx"), {}, &error);
    EXPECT_FALSE(model);
    EXPECT_TRUE(error.contains("link")) << error.toStdString();

    // The same file in a real "models" folder loads.
    ASSERT_TRUE(QFile::remove(home.filePath("models")));
    ASSERT_TRUE(QDir(home.path()).mkpath("models"));
    ASSERT_TRUE(QFile::copy(outside.filePath(name + ".onnx"), home.filePath("models/" + name + ".onnx")));
    EXPECT_EQ(learned::locateModelFile(name), home.filePath("models/" + name + ".onnx"));
    EXPECT_TRUE(LearnedRepairModel::load(DeepFillv2_NewOutput_quantized_fp16::kDescription,
                                         learned::locateModelFile(name), {}, &error))
        << error.toStdString();
}

}  // namespace
