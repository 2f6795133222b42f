#include "linedetect/OpenCV2HoughLineDetectUtility.h"
#include "editor/RepairComposition.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELLUMO_CLI_PATH), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(Cli, HelpListsTheCommands)
{
    const CliRun run = runCli({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("smartmark"));
    EXPECT_NE(runCli({"no-such-command"}).exitCode, 0);
}

TEST(Cli, VersionIsTheBuildsOneNumber)
{
    for (const char* asked : {"--version", "version"}) {
        const CliRun run = runCli({asked});
        EXPECT_EQ(run.exitCode, 0) << asked;
        EXPECT_EQ(run.out.trimmed(), QStringLiteral("vellumo-cli " VELLUMO_PROJECT_VERSION)) << asked;
    }
    EXPECT_EQ(QStringLiteral(VELLUMO_PROJECT_VERSION), "2.0.0");
}

// A warm disc on a green textured photo: the stroke over it gives a mask of the disc.
TEST(CliSmartMark, WritesTheObjectMaskAndOutline)
{
    testsupport::TempHome home;
    QImage photo = testsupport::noiseImage(480, 360, 4);
    {
        QPainter painter(&photo);
        painter.fillRect(photo.rect(), QColor(40, 120, 80, 200));
        painter.setBrush(QColor(210, 90, 40));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(240, 180), 70, 70);
    }
    ASSERT_TRUE(photo.save(home.filePath("photo.png")));

    const CliRun run = runCli({"smartmark", home.filePath("photo.png"), "--stroke", "200,150 240,200 280,160",
                            "-o", home.filePath("mask.png"), "--outline-json", home.filePath("outline.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("outline of"));
    // Standard output carries the one summary line; the engine's debug lines go elsewhere.
    EXPECT_EQ(run.out.count('\n'), 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("tried"));

    const QImage mask(home.filePath("mask.png"));
    ASSERT_EQ(mask.size(), photo.size());
    EXPECT_EQ(qRed(mask.pixel(240, 180)), 255);
    EXPECT_EQ(qRed(mask.pixel(240, 120)), 255);
    EXPECT_EQ(qRed(mask.pixel(240, 90)), 0);
    EXPECT_EQ(qRed(mask.pixel(20, 20)), 0);

    QFile json(home.filePath("outline.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject outline = QJsonDocument::fromJson(json.readAll()).object();
    EXPECT_GT(outline["outline"].toArray().size(), 100);
}

// A dark wire across a textured photo: the summary says how much of the guide the line covers,
// and standard output carries only that line.
TEST(CliLine, SummarySaysHowMuchOfTheGuideIsCovered)
{
    testsupport::TempHome home;
    QImage photo = testsupport::noiseImage(480, 240, 7);
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 20, 25), 3));
        painter.drawLine(QPointF(20, 100), QPointF(460, 140));
    }
    ASSERT_TRUE(photo.save(home.filePath("wire.png")));
    const CliRun run = runCli({"line", home.filePath("wire.png"), "--stroke", "22,103 130,108 240,122 350,128 458,141",
                               "--width", "8", "-o", home.filePath("out.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count('\n'), 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("% of the guide")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("px wide")) << run.out.toStdString();

    const CliRun json = runCli({"line", home.filePath("wire.png"), "--stroke", "22,103 130,108 240,122 350,128 458,141",
                                "--width", "8", "-o", home.filePath("out.png"), "--segments-json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_GT(summary["tracedLength"].toDouble(), 0.95 * summary["guideLength"].toDouble());
    // The wire is 3 pixels wide: the mask follows it, not the 24 pixels chosen.
    EXPECT_LT(summary["maskWidth"].toDouble(), 10.0);
}

struct BadInputCase
{
    const char* name;
    QStringList arguments;  // PHOTO and OUT stand for files of the test
    int exitCode;
    const char* message;
};

class CliSmartMarkInputTest : public ::testing::TestWithParam<BadInputCase>
{};

TEST_P(CliSmartMarkInputTest, ClearMessageAndExitCode)
{
    testsupport::TempHome home;
    ASSERT_TRUE(testsupport::uniformImage(120, 90, QColor(90, 120, 60)).save(home.filePath("uniform.png")));
    QFile broken(home.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\xff\xd8 not really a jpeg");
    broken.close();

    QStringList arguments;
    for (QString a : GetParam().arguments)
        arguments << a.replace("HOME/", home.path() + "/");
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_TRUE((run.out + run.err).contains(GetParam().message)) << (run.out + run.err).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSmartMarkInputTest,
    ::testing::Values(
        BadInputCase{"UnreadablePhoto", {"smartmark", "HOME/broken.jpg", "--stroke", "1,1 5,5", "-o", "HOME/m.png"}, 2,
                     "cannot read the photo"},
        BadInputCase{"MissingPhoto", {"smartmark", "HOME/none.png", "--stroke", "1,1", "-o", "HOME/m.png"}, 2,
                     "cannot read the photo"},
        BadInputCase{"MalformedStroke", {"smartmark", "HOME/uniform.png", "--stroke", "1,1 x", "-o", "HOME/m.png"}, 2,
                     "the stroke must be"},
        BadInputCase{"StrokeOutside", {"smartmark", "HOME/uniform.png", "--stroke", "-500,-500", "-o", "HOME/m.png"}, 2,
                     "outside the photo"},
        BadInputCase{"MissingOutput", {"smartmark", "HOME/uniform.png", "--stroke", "1,1"}, 2, "usage"},
        BadInputCase{"UnknownOption", {"smartmark", "--frobnicate"}, 2, "unknown option"},
        BadInputCase{"NoObjectInAUniformPhoto",
                     {"smartmark", "HOME/uniform.png", "--stroke", "30,30 80,60", "-o", "HOME/m.png"}, 0,
                     "no object found"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The editor's GO road from the command line: only the marked pixels change. (This allowed the
// whole marked rectangle to change before; the mark here is the rectangle's left half.)
TEST(CliRepair, RepairsTheMarkedPixelsOnly)
{
    testsupport::TempHome home;
    const QImage photo = testsupport::noiseImage(300, 200, 6);
    ASSERT_TRUE(photo.save(home.filePath("photo.png")));
    QImage mask(photo.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 80; y < 110; ++y)
        for (int x = 120; x < 170; ++x)
            mask.setPixel(x, y, x < 145 || y == 80 || y == 109 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ASSERT_TRUE(mask.save(home.filePath("mask.png")));

    const CliRun run = runCli({"repair", home.filePath("photo.png"), home.filePath("mask.png"), "-o", home.filePath("out.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("marks 120,80 50x30"));
    const QImage out = QImage(home.filePath("out.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(out.size(), photo.size());
    // Farther than the feather from every marked pixel, inside the rectangle or not: the photo.
    const int reach = repaircomposition::kPasteReach;
    const QRect left(120 - reach, 80 - reach, 25 + 2 * reach, 30 + 2 * reach);
    const QRect top(120 - reach, 80 - reach, 50 + 2 * reach, 1 + 2 * reach);
    const QRect bottom(120 - reach, 109 - reach, 50 + 2 * reach, 1 + 2 * reach);
    int changedOutside = 0, changedInside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const bool changed = out.pixel(x, y) != photo.pixel(x, y);
            changedOutside += changed && !left.contains(x, y) && !top.contains(x, y) && !bottom.contains(x, y);
            changedInside += changed && x >= 120 && x < 145 && y >= 80 && y < 110;
        }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedInside, 25 * 30 / 2);

    testsupport::ModelDir noModels(testsupport::ModelDir::Contents::None);
    const CliRun noModel = runCli({"repair", home.filePath("photo.png"), home.filePath("mask.png"), "-o",
                                   home.filePath("x.png"), "--engine", "deepfill"});
    EXPECT_EQ(noModel.exitCode, 2);
    EXPECT_TRUE(noModel.err.contains("not installed"));
    mask.fill(Qt::black);
    ASSERT_TRUE(mask.save(home.filePath("empty.png")));
    const CliRun nothing = runCli({"repair", home.filePath("photo.png"), home.filePath("empty.png"), "-o", home.filePath("x.png")});
    EXPECT_EQ(nothing.exitCode, 2);
    EXPECT_TRUE(nothing.err.contains("marks nothing"));
}

// The whole chain (crop, tensors, network, decoding, sharpened paste through the mask) against a
// network of known answer: the image where the mask is 0, magenta where it is 1.
TEST(CliRepair, AKnownFunctionNetworkGivesTheExpectedPixels)
{
    testsupport::TempHome home;
    testsupport::ModelDir models(testsupport::ModelDir::Contents::KnownFunction);
    QImage photo(300, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 300; ++x)
            photo.setPixel(x, y, qRgb(40 + y / 2, 90, 200 - x / 2));
    ASSERT_TRUE(photo.save(home.filePath("photo.png")));
    QImage mask(photo.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    const QRect hole(120, 90, 52, 28);
    for (int y = hole.top(); y <= hole.bottom(); ++y)
        for (int x = hole.left(); x <= hole.right(); ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_TRUE(mask.save(home.filePath("mask.png")));

    const CliRun run = runCli({"repair", home.filePath("photo.png"), home.filePath("mask.png"), "-o",
                               home.filePath("out.png"), "--engine", "deepfill", "--factor", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Margin w + h = 80 on each side: crop (40, 10) 212 x 188, fed at its own size.
    EXPECT_TRUE(run.out.contains("crop 212x188 (factor 1), fed to deepfill at 212x188")) << run.out.toStdString();
    const QImage out = QImage(home.filePath("out.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(out.size(), photo.size());

    // What the network answers in the hole, sharpened as a network's fill is: on the inner part,
    // beyond the reach of the sharpening's 5 x 5 window, the flat colour exactly. Farther than the
    // feather from the hole, the photo exactly; in between, a blend of the two.
    const QRgb inner = OpenCV2HoughLineDetectUtility::unsharpMask(
                           testsupport::uniformImage(8, 8, testsupport::kDeepFillTestColour))
                           .pixel(4, 4);
    const QRect innerPart = hole.adjusted(2, 2, -2, -2);
    const int reach = repaircomposition::kPasteReach;
    const QRect around = hole.adjusted(-reach, -reach, reach, reach);
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 300; ++x) {
            if (innerPart.contains(x, y))
                wrong += (out.pixel(x, y) & 0xffffff) != (inner & 0xffffff);
            else if (!around.contains(x, y))
                wrong += (out.pixel(x, y) & 0xffffff) != (photo.pixel(x, y) & 0xffffff);
        }
    EXPECT_EQ(wrong, 0);

    // A model file that does not load: a clear message, nothing written.
    QFile damaged(models.filePath("AOTGAN_ImageType_NewOutput_quantized_fp16.onnx"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("garbage");
    damaged.close();
    const CliRun broken = runCli({"repair", home.filePath("photo.png"), home.filePath("mask.png"), "-o",
                                  home.filePath("aot.png"), "--engine", "aotgan"});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_TRUE(broken.err.contains("cannot be loaded")) << broken.err.toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath("aot.png")));

    const CliRun list = runCli({"models"});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_TRUE(list.out.contains("answers a 128 x 128 probe")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("does not load"));
}

}  // namespace
