// A crop far longer than it is high, repaired by a network: its shorter side is brought up to the
// networks' minimum, which asks for an input larger than memory holds. The repair fails with a
// message and the program ends normally.

#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(CliRepair, ANineThousandByOneCropFailsCleanlyWithANetworkInstalled)
{
    testsupport::TempHome home;
    testsupport::ModelDir models(testsupport::ModelDir::Contents::KnownFunction);
    QImage photo(9000, 1, QImage::Format_RGB32);
    for (int x = 0; x < photo.width(); ++x)
        photo.setPixel(x, 0, qRgb(x % 256, 90, 200));
    ASSERT_TRUE(photo.save(home.filePath("strip.png")));
    ASSERT_TRUE(testsupport::uniformImage(9000, 1, Qt::white).save(home.filePath("mask.png")));

    for (const char* engine : {"deepfill", "aotgan"}) {
        QProcess process;
        process.start(QStringLiteral(VELLUMO_CLI_PATH),
                      {"repair", home.filePath("strip.png"), home.filePath("mask.png"), "-o",
                       home.filePath(QStringLiteral("out-%1.png").arg(engine)), "--engine", engine});
        ASSERT_TRUE(process.waitForFinished(120000)) << engine;
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << engine << ": " << err.toStdString();
        EXPECT_EQ(process.exitCode(), 1) << engine << ": " << err.toStdString();
        EXPECT_TRUE(err.contains("gave no result")) << err.toStdString();
        EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("out-%1.png").arg(engine))));
    }
}

}  // namespace
