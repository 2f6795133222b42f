#include "core/imaging/ImageConversion.h"
#include "core/editor/RepairComposition.h"
#include "core/platform/ImageFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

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

TEST(Cli, HelpListsTheCommandsAndExitStatuses)
{
    for (const char* asked : {"--help", "-h", "help"}) {
        const CliRun run = runCli({asked});
        EXPECT_EQ(run.exitCode, 0) << asked;
        EXPECT_TRUE(run.out.startsWith("Usage: vellumo-cli [options] command")) << run.out.toStdString();
        for (const char* command : {"complete", "line", "models", "repair", "batch", "smartmark", "version"})
            EXPECT_TRUE(run.out.contains(QStringLiteral("\n  %1 ").arg(command))) << command;
        EXPECT_TRUE(run.out.contains("Exit status:\n  0  done\n  1  nothing found")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("  2  usage: ")) << run.out.toStdString();
    }
    // help COMMAND is the command's own help.
    EXPECT_EQ(runCli({"help", "batch"}).out, runCli({"batch", "--help"}).out);

    struct Case
    {
        QStringList arguments;
        const char* message;
    };
    const Case misused[] = {
        {{}, "vellumo-cli: missing the command"},
        {{"no-such-command"}, "vellumo-cli: unknown command 'no-such-command'"},
        {{"--frobnicate", "version"}, "vellumo-cli: unknown option 'frobnicate'"},
        {{"help", "no-such-command"}, "vellumo-cli: unknown command 'no-such-command'"},
    };
    for (const Case& c : misused) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
    }
}

TEST(Cli, VersionIsTheBuildsOneNumber)
{
    for (const char* asked : {"--version", "-v", "version"}) {
        const CliRun run = runCli({asked});
        EXPECT_EQ(run.exitCode, 0) << asked;
        EXPECT_EQ(run.out.trimmed(), QStringLiteral("vellumo-cli " VELLUMO_PROJECT_VERSION)) << asked;
    }
    EXPECT_EQ(QStringLiteral(VELLUMO_PROJECT_VERSION), "2.0.0");
}

// Every command's line: its help, generated from its parser, names its options and its exit
// statuses; an unknown option, a missing argument or option and a malformed value are usage
// errors (exit status 2), reported on standard error before any file is read or written.
struct CommandCase
{
    const char* command;
    QStringList options;  // named in the help, beside --help and --verbose
    QStringList missing;  // an argument or option left out (empty: the command needs none)
    const char* missingMessage;
    QStringList malformed;
    const char* malformedMessage;
};

class CliCommandLineTest : public ::testing::TestWithParam<CommandCase>
{};

TEST_P(CliCommandLineTest, HelpAndUsageErrors)
{
    const CommandCase& c = GetParam();
    const QString command = QString::fromLatin1(c.command);
    const CliRun help = runCli({command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: vellumo-cli " + command + " ")) << help.out.toStdString();
    for (const QString& option : c.options + QStringList{"--help", "--verbose"}) {
        const QRegularExpression listed(QStringLiteral("\n  (-\\w, )?%1[ \n]").arg(QRegularExpression::escape(option)));
        EXPECT_TRUE(help.out.contains(listed)) << option.toStdString() << "\n" << help.out.toStdString();
    }
    EXPECT_TRUE(help.out.contains("\nExit status:\n  0  done\n  1  ")) << help.out.toStdString();
    EXPECT_TRUE(help.out.endsWith("  2  usage: an unknown option, a missing argument or option, a malformed value\n"));
    // It fits a terminal (and the manual page made from it).
    for (const QString& line : help.out.split('\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();

    struct Misuse
    {
        QStringList arguments;
        QString message;
    };
    const Misuse misuses[] = {
        {{"--frobnicate"}, "unknown option 'frobnicate'"},
        {c.missing, c.missingMessage},
        {c.malformed, c.malformedMessage},
    };
    for (const Misuse& misuse : misuses) {
        if (misuse.arguments.isEmpty())
            continue;
        SCOPED_TRACE(misuse.arguments.join(' ').toStdString());
        const CliRun run = runCli(QStringList{command} + misuse.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("vellumo-cli %1: %2").arg(command, misuse.message)))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("\nUsage: vellumo-cli " + command + " ")) << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliCommandLineTest,
    ::testing::Values(
        CommandCase{"complete", {"--output", "--seed", "--steps", "--passes", "--patch-radius", "--progress"},
                    {"-o", "none.png", "photo.png"}, "missing the argument 'mask'",
                    {"-o", "none.png", "--steps", "0", "photo.png", "mask.png"}, "--steps, --passes and --patch-radius"},
        CommandCase{"line", {"--stroke", "--output", "--type", "--width", "--json"},
                    {"--stroke", "1,1 9,9", "-o", "none.png"}, "missing the argument 'photo'",
                    {"--stroke", "1,1", "-o", "none.png", "photo.png"}, "the stroke must be at least two points"},
        CommandCase{"smartmark", {"--stroke", "--output", "--width", "--crop", "--json"},
                    {"--stroke", "1,1", "photo.png"}, "missing the option -o",
                    {"--stroke", "1,1", "--crop", "nan,0,5,5", "-o", "none.png", "photo.png"}, "--crop takes"},
        CommandCase{"repair", {"--output", "--engine", "--factor", "--max-resolution"},
                    {"--output", "none.png", "photo.png"}, "missing the argument 'mask'",
                    {"-o", "none.png", "--engine", "gimp", "photo.png", "mask.png"}, "--engine is deepfill, aotgan or"},
        CommandCase{"batch", {"--masks", "--output", "--list", "--overwrite", "--jobs", "--engine", "--factor"},
                    {"--masks", "masks", "-o", "none"}, "no photos given",
                    {"--masks", "masks", "-o", "none", "--jobs", "0", "photo.png"}, "--jobs is a number from 1 to 256"},
        CommandCase{"models", {"--as"}, {"import"}, "missing the argument 'checkpoint'",
                    {"import", "none.pth", "--as", "lama"}, "--as takes deepfill or aotgan"},
        CommandCase{"version", {}, {}, "", {"now"}, "unexpected argument 'now'"}),
    [](const auto& info) { return std::string(info.param.command); });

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

    const QStringList arguments{home.filePath("photo.png"), "--stroke", "200,150 240,200 280,160", "-o",
                                home.filePath("mask.png"), "--json", home.filePath("outline.json")};
    const CliRun run = runCli(QStringList{"smartmark"} + arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("outline of"));
    // Standard output carries the one summary line; the engine's trace is off unless asked for.
    EXPECT_EQ(run.out.count('\n'), 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith("smartmark: crop ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("tried"));
    EXPECT_FALSE(run.err.contains("RRR imgMat")) << run.err.toStdString();
    // --verbose, after the command or before it, sends the trace to standard error, each line as
    // the engine words it.
    for (const QStringList& verbose : {QStringList{"smartmark", "--verbose"}, QStringList{"--verbose", "smartmark"}}) {
        const CliRun traced = runCli(verbose + arguments);
        EXPECT_EQ(traced.exitCode, 0) << traced.err.toStdString();
        EXPECT_EQ(traced.out.count('\n'), 1) << traced.out.toStdString();
        EXPECT_FALSE(traced.out.contains("RRR")) << traced.out.toStdString();
        for (const char* line : {"\nRRR imgMat.rows = ", "\nlineWidth = ", "\nfilter end\n"})
            EXPECT_TRUE(("\n" + traced.err).contains(line)) << line << traced.err.toStdString();
    }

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
                                "--width", "8", "--output", home.filePath("out2.png"), "--json", home.filePath("line.json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    // The report goes to its file; standard output still carries the summary alone.
    EXPECT_EQ(json.out.count('\n'), 1) << json.out.toStdString();
    EXPECT_FALSE(QImage(home.filePath("out2.png")).isNull());
    QFile report(home.filePath("line.json"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QJsonObject summary = QJsonDocument::fromJson(report.readAll()).object();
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
        BadInputCase{"UnreadablePhoto", {"smartmark", "HOME/broken.jpg", "--stroke", "1,1 5,5", "-o", "HOME/m.png"}, 1,
                     "cannot read the photo"},
        BadInputCase{"MissingPhoto", {"smartmark", "HOME/none.png", "--stroke", "1,1", "-o", "HOME/m.png"}, 1,
                     "cannot read the photo"},
        BadInputCase{"MalformedStroke", {"smartmark", "HOME/uniform.png", "--stroke", "1,1 x", "-o", "HOME/m.png"}, 2,
                     "the stroke must be"},
        BadInputCase{"StrokeOutside", {"smartmark", "HOME/uniform.png", "--stroke", "-500,-500", "-o", "HOME/m.png"}, 1,
                     "outside the photo"},
        BadInputCase{"MissingOutput", {"smartmark", "HOME/uniform.png", "--stroke", "1,1"}, 2, "missing the option -o"},
        BadInputCase{"UnknownOption", {"smartmark", "--frobnicate"}, 2, "unknown option"},
        BadInputCase{"NoObjectInAUniformPhoto",
                     {"smartmark", "HOME/uniform.png", "--stroke", "30,30 80,60", "-o", "HOME/m.png"}, 1,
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
    EXPECT_EQ(noModel.exitCode, 1);
    EXPECT_TRUE(noModel.err.contains("not installed"));
    mask.fill(Qt::black);
    ASSERT_TRUE(mask.save(home.filePath("empty.png")));
    const CliRun nothing = runCli({"repair", home.filePath("photo.png"), home.filePath("empty.png"), "-o", home.filePath("x.png")});
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_TRUE(nothing.err.contains("marks nothing"));
}

// `complete` works on a crop around each group of holes: two small holes at opposite corners of
// a photo whose left half is red and right half blue are each filled from their own surroundings,
// nothing outside the holes changes, and a grey mask pixel counts as a hole the way `repair`
// counts it (luminance above 100).
TEST(CliComplete, FillsEachHoleFromAroundItAndNothingElse)
{
    testsupport::TempHome home;
    QImage photo(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            photo.setPixel(x, y, x < 200 ? qRgb(200 + (x + y) % 9, 30, 30) : qRgb(30, 30, 200 + (x * y) % 9));
    ASSERT_TRUE(photo.save(home.filePath("photo.png")));
    QImage mask(photo.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    const QRect redHole(20, 20, 12, 10), blueHole(360, 260, 12, 10);
    QPainter(&mask).fillRect(redHole, Qt::white);
    QPainter(&mask).fillRect(blueHole, QColor(110, 110, 110));
    ASSERT_TRUE(mask.save(home.filePath("mask.png")));

    const CliRun run =
        runCli({"complete", home.filePath("photo.png"), home.filePath("mask.png"), "-o", home.filePath("out.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage out = QImage(home.filePath("out.png")).convertToFormat(QImage::Format_RGB32);
    int changedOutside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            changedOutside += !redHole.contains(x, y) && !blueHole.contains(x, y) && out.pixel(x, y) != photo.pixel(x, y);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_TRUE(testsupport::isNearColor(out.copy(redHole), QColor(204, 30, 30), 8));
    EXPECT_TRUE(testsupport::isNearColor(out.copy(blueHole), QColor(30, 30, 204), 8));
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
    const QRgb inner = imaging::unsharpMask(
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
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.err.contains("cannot be loaded")) << broken.err.toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath("aot.png")));

    const CliRun list = runCli({"models"});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_TRUE(list.out.contains("answers a 128 x 128 probe")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("does not load"));
}

}  // namespace

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ten photos, one of them not a photo at all: nine are repaired as `repair` repairs them, the
// broken one is reported and leaves nothing behind, and the run says so in its exit status. A
// second run keeps what is there unless told to overwrite.
TEST(CliBatch, RepairsEachPhotoWithItsMaskAndReportsTheBrokenOne)
{
    testsupport::TempHome home;
    ASSERT_TRUE(QDir(home.path()).mkpath("photos"));
    ASSERT_TRUE(QDir(home.path()).mkpath("masks"));
    const QRect hole(50, 40, 30, 20);
    QStringList photos;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("photo%1.png").arg(i);
        const QString path = home.filePath("photos/" + name);
        if (i == 3) {
            QFile broken(path);
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write("\x89PNG not really a png");
        } else {
            ASSERT_TRUE(testsupport::noiseImage(160, 120, unsigned(20 + i)).save(path));
        }
        // Masks match by name whatever their format.
        QImage mask(160, 120, QImage::Format_RGB32);
        mask.fill(Qt::black);
        QPainter(&mask).fillRect(hole.translated(i, 0), Qt::white);
        ASSERT_TRUE(mask.save(home.filePath(QStringLiteral("masks/photo%1.%2").arg(i).arg(i % 2 ? "bmp" : "png"))));
        photos << path;
    }
    const QStringList batch = QStringList{"batch", "--masks", home.filePath("masks"), "-o", home.filePath("out")} + photos;

    const CliRun first = runCli(batch);
    EXPECT_EQ(first.exitCode, 1) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("batch: 9 done, 1 failed, 0 skipped of 10 photos")) << first.out.toStdString();
    // One line per photo in the order given, then the counts; no progress bar off a terminal.
    const QStringList lines = first.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 11) << first.out.toStdString();
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(lines[i].startsWith(i == 3 ? "failed" : "done")) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(photos[i])) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[3].contains("cannot read the photo")) << lines[3].toStdString();
    EXPECT_FALSE(first.err.contains("#"));
    EXPECT_FALSE(QFile::exists(home.filePath("out/photo3.png")));
    EXPECT_EQ(QDir(home.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(), 9);

    // Each result is the one `repair` gives, and only the marks changed.
    const CliRun single = runCli({"repair", photos[5], home.filePath("masks/photo5.bmp"), "-o", home.filePath("single.png")});
    ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
    EXPECT_EQ(fileBytes(home.filePath("out/photo5.png")), fileBytes(home.filePath("single.png")));
    for (int i : {0, 9}) {
        const QImage photo = QImage(photos[i]).convertToFormat(QImage::Format_RGB32);
        const QImage out = QImage(home.filePath(QStringLiteral("out/photo%1.png").arg(i))).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(out.size(), photo.size());
        const int reach = repaircomposition::kPasteReach;
        const QRect marked = hole.translated(i, 0);
        const QRect around = marked.adjusted(-reach, -reach, reach, reach);
        int changedOutside = 0, changedInside = 0;
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x) {
                const bool changed = out.pixel(x, y) != photo.pixel(x, y);
                changedOutside += changed && !around.contains(x, y);
                changedInside += changed && marked.contains(x, y);
            }
        EXPECT_EQ(changedOutside, 0) << i;
        EXPECT_GT(changedInside, marked.width() * marked.height() / 2) << i;
    }

    // Again: nothing is overwritten, the broken photo still fails.
    const QByteArray before = fileBytes(home.filePath("out/photo0.png"));
    ASSERT_TRUE(QFile(home.filePath("out/photo0.png")).resize(10));
    const CliRun again = runCli(batch);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.out.contains("batch: 0 done, 1 failed, 9 skipped of 10 photos")) << again.out.toStdString();
    EXPECT_EQ(fileBytes(home.filePath("out/photo0.png")).size(), 10);
    const CliRun overwrite = runCli(QStringList{"batch", "--overwrite", "--masks", home.filePath("masks"), "--output",
                                                home.filePath("out"), photos[0]});
    EXPECT_EQ(overwrite.exitCode, 0) << overwrite.out.toStdString() << overwrite.err.toStdString();
    EXPECT_EQ(fileBytes(home.filePath("out/photo0.png")), before);
}

// What the names alone decide, before any photo is read: each case one photo, one line.
struct BatchNameCase
{
    const char* name;
    QStringList masks;  // files in the masks folder
    QStringList photos;  // names under photos/ (a/ and b/ are folders)
    const char* expected;  // in the summary
    int exitCode;
    bool listed = false;  // the photos named in a --list file instead of on the command line
};

class CliBatchNamesTest : public ::testing::TestWithParam<BatchNameCase>
{};

TEST_P(CliBatchNamesTest, MatchesMasksAndOutputsByName)
{
    testsupport::TempHome home;
    for (const char* folder : {"masks", "photos/a", "photos/b"})
        ASSERT_TRUE(QDir(home.path()).mkpath(folder));
    QImage mask(40, 30, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(10, 10, 8, 6, Qt::white);
    for (const QString& name : GetParam().masks)
        ASSERT_TRUE(mask.save(home.filePath("masks/" + name), "PNG"));
    QStringList arguments{"batch", "--masks", home.filePath("masks"), "--output", home.filePath("out")};
    QStringList photos;
    for (const QString& name : GetParam().photos) {
        if (!QFile::exists(home.filePath("photos/" + name))) {
            ASSERT_TRUE(testsupport::noiseImage(40, 30, 3).save(home.filePath("photos/" + name)));
        }
        photos << home.filePath("photos/" + name);
    }
    if (GetParam().listed) {
        QFile list(home.filePath("list.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(("\n" + photos.join("\n") + "\n\n").toUtf8());
        list.close();
        arguments << "--list" << list.fileName();
    } else {
        arguments << photos;
    }
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(GetParam().expected)) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBatchNamesTest,
    ::testing::Values(BatchNameCase{"NameWithoutTheLastExtension", {"IMG_1.x.png"}, {"a/IMG_1.x.jpg"}, "1 done", 0},
                      BatchNameCase{"NoMask", {"other.png"}, {"a/IMG_1.jpg"}, "no mask named IMG_1.*", 1},
                      BatchNameCase{"SeveralMasks", {"IMG_1.png", "IMG_1.bmp"}, {"a/IMG_1.jpg"}, "several masks", 1},
                      BatchNameCase{"TwoPhotosOneOutput", {"IMG_1.png"}, {"a/IMG_1.jpg", "b/IMG_1.jpg"},
                                    "is written for", 1},
                      BatchNameCase{"OtherFormatsGivePng", {"IMG_1.png"}, {"a/IMG_1.bmp"}, "out/IMG_1.png", 0},
                      BatchNameCase{"PhotosFromAList", {"IMG_1.png", "IMG_2.png"}, {"a/IMG_1.jpg", "b/IMG_2.jpg"},
                                    "2 done, 0 failed", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Photo files that once went wrong quietly, through `complete`: a declared size no photo has is
// refused naming the file, as is a chunk declaring more than the file holds and a photo cut short
// (which decoded with its missing part grey); transparency is composed over white (not halved
// towards black). A refusal is one line.
TEST(CliPhotoFiles, RefusedComposedOrWarned)
{
    testsupport::TempHome home;
    QImage mask(40, 30, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 12; y < 16; ++y)
        for (int x = 18; x < 22; ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_TRUE(mask.save(home.filePath("mask.png")));
    QImage glass(40, 30, QImage::Format_ARGB32);
    glass.fill(qRgba(200, 100, 50, 128));
    ASSERT_TRUE(glass.save(home.filePath("glass.png")));
    const QByteArray jpeg = platform::jpegData(testsupport::noiseImage(40, 30, 3), 0.9);
    ASSERT_TRUE(platform::writeAtomically(home.filePath("cut.jpg"), jpeg.left(jpeg.size() * 2 / 3)));
    ASSERT_TRUE(platform::writeAtomically(home.filePath("whole.jpg"), jpeg));
    // Cut between two chunks: every chunk whole, the end chunk missing.
    const QByteArray png = platform::pngData(testsupport::noiseImage(40, 30, 3));
    ASSERT_TRUE(platform::writeAtomically(home.filePath("cut.png"), png.left(png.size() - 12)));
    ASSERT_TRUE(platform::writeAtomically(home.filePath("chunk.png"), testsupport::chunkBeyondEndPng("tEXt")));
    ASSERT_TRUE(platform::writeAtomically(home.filePath("bomb.png"), testsupport::declaredSizePng(60000, 60000)));
    // Under a gigapixel, but decoded whole it would not fit the image budget.
    ASSERT_TRUE(platform::writeAtomically(home.filePath("wide.png"), testsupport::declaredSizePng(24000, 6000)));

    struct Case
    {
        const char* photo;
        int exitCode;
        const char* inError;  // empty: nothing on standard error
    };
    const Case cases[] = {
        {"bomb.png", 1, "60000 x 60000"},
        {"wide.png", 1, "at 24000 x 6000 pixels it does not fit the 512 MiB"},
        {"glass.png", 0, ""},
        {"cut.jpg", 1, "ends early"},
        {"cut.png", 1, "ends early"},
        {"chunk.png", 1, "a chunk declares 2147483632 bytes where the file has 3 left"},
        {"whole.jpg", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        const QString out = home.filePath(QStringLiteral("out-%1.png").arg(c.photo));
        const CliRun run = runCli({"complete", home.filePath(c.photo), home.filePath("mask.png"), "-o", out});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (*c.inError) {
            EXPECT_TRUE(run.err.contains(c.inError)) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.photo)) << run.err.toStdString();
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        } else {
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        }
        EXPECT_EQ(QFile::exists(out), c.exitCode == 0);
    }
    // A PNG keeps the photo's transparency: alpha 128 everywhere, the hole's filled in from its
    // surroundings; over white each channel shows c * a + 255 * (1 - a) with a = 128 / 255, far
    // from the halved (100, 50, 25) of a photo painted onto black.
    const QImage kept = QImage(home.filePath("out-glass.png.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(kept.size(), QSize(40, 30));
    int otherAlpha = 0;
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x)
            otherAlpha += qAlpha(kept.pixel(x, y)) != 128;
    EXPECT_EQ(otherAlpha, 0);
    EXPECT_TRUE(testsupport::isNearColor(platform::composedOverWhite(kept), QColor(227, 177, 152), 3));
    // A JPEG has no transparency: the photo over white.
    const CliRun toJpeg =
        runCli({"complete", home.filePath("glass.png"), home.filePath("mask.png"), "--output", home.filePath("glass.jpg")});
    ASSERT_EQ(toJpeg.exitCode, 0) << toJpeg.err.toStdString();
    EXPECT_TRUE(testsupport::isNearColor(QImage(home.filePath("glass.jpg")).copy(0, 0, 40, 10), QColor(227, 177, 152), 4));
}

// Paths a person can get wrong or a hostile script can hand over: an output naming an input, a
// device, a pipe or a folder; an input that is a pipe; strokes far outside the photo or not numbers
// at all. A refusal is one line on standard error and exit status 1 (a malformed number: a usage
// error, 2), nothing written and every file as it was.
struct PathCase
{
    const char* name;
    QStringList arguments;  // HOME/ stands for the test's folder
    int exitCode;
    const char* message;  // on standard error for a refusal, on standard output otherwise
    const char* written = nullptr;  // the one new file of a run that gets to its summary
};

class CliPathsTest : public ::testing::TestWithParam<PathCase>
{};

QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST_P(CliPathsTest, RefusesOrClampsWithoutTouchingAnything)
{
    testsupport::TempHome home;
    QImage photo = testsupport::noiseImage(160, 120, 5);
    QPainter(&photo).fillRect(60, 40, 30, 30, QColor(210, 90, 40));
    ASSERT_TRUE(photo.save(home.filePath("photo.png")));
    QImage mask(photo.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(60, 40, 30, 30, Qt::white);
    ASSERT_TRUE(mask.save(home.filePath("mask.png")));
    ASSERT_TRUE(QFile::link(home.filePath("photo.png"), home.filePath("link.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(home.path()).mkdir("folder"));
    const QByteArray photoBytes = fileBytes(home.filePath("photo.png"));
    const QByteArray maskBytes = fileBytes(home.filePath("mask.png"));
    const QStringList before = folderEntries(home.path());

    QStringList arguments;
    for (QString a : GetParam().arguments)
        arguments << a.replace("HOME/", home.path() + "/");
    // A read that blocked on the pipe would never end: the run would be cut off and fail here.
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.out.toStdString() << run.err.toStdString();

    EXPECT_EQ(fileBytes(home.filePath("photo.png")), photoBytes);
    EXPECT_EQ(fileBytes(home.filePath("mask.png")), maskBytes);
    EXPECT_TRUE(QFileInfo(home.filePath("link.png")).isSymLink());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(home.filePath("fifo")).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_TRUE(folderEntries(home.filePath("folder")).isEmpty());

    QStringList expected = before;
    if (GetParam().written) {
        expected << GetParam().written;
        expected.sort();
        EXPECT_FALSE(QImage(home.filePath(GetParam().written)).isNull());
        EXPECT_TRUE(run.out.contains(GetParam().message)) << run.out.toStdString();
    } else {
        // A refusal is one line; a usage error adds the synopsis and where the help is.
        EXPECT_TRUE(run.err.section('\n', 0, 0).contains(GetParam().message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith('\n'));
        EXPECT_EQ(run.err.count('\n'), GetParam().exitCode == 2 ? 3 : 1) << run.err.toStdString();
    }
    EXPECT_EQ(folderEntries(home.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliPathsTest,
    ::testing::Values(
        PathCase{"SmartMarkOutputIsThePhoto",
                 {"smartmark", "HOME/photo.png", "--stroke", "70,50 80,60", "-o", "HOME/photo.png"}, 1, "is the input"},
        PathCase{"SmartMarkOutputLinksToThePhoto",
                 {"smartmark", "HOME/photo.png", "--stroke", "70,50 80,60", "-o", "HOME/link.png"}, 1, "is the input"},
        PathCase{"SmartMarkOutlineIsThePhoto",
                 {"smartmark", "HOME/photo.png", "--stroke", "70,50", "-o", "HOME/m.png", "--json",
                  "HOME/./photo.png"},
                 1, "is the input"},
        PathCase{"RepairOutputIsTheMask", {"repair", "HOME/photo.png", "HOME/mask.png", "-o", "HOME/mask.png"}, 1,
                 "is the input"},
        PathCase{"CompleteOutputIsTheImage", {"complete", "HOME/photo.png", "HOME/mask.png", "-o", "HOME/link.png"}, 1,
                 "is the input"},
        PathCase{"LineOutputIsThePhoto", {"line", "HOME/photo.png", "--stroke", "0,0 50,50", "-o", "HOME/photo.png"}, 1,
                 "is the input"},
        PathCase{"OutputIsADevice", {"repair", "HOME/photo.png", "HOME/mask.png", "-o", "/dev/null"}, 1,
                 "is not a regular file"},
        PathCase{"OutputIsAPipe", {"smartmark", "HOME/photo.png", "--stroke", "70,50", "-o", "HOME/fifo"}, 1,
                 "is not a regular file"},
        PathCase{"OutputIsAFolder", {"complete", "HOME/photo.png", "HOME/mask.png", "-o", "HOME/folder"}, 1,
                 "is not a regular file"},
        PathCase{"PhotoIsAPipe", {"smartmark", "HOME/fifo", "--stroke", "70,50", "-o", "HOME/m.png"}, 1,
                 "not a regular file"},
        PathCase{"MaskIsAPipe", {"repair", "HOME/photo.png", "HOME/fifo", "-o", "HOME/out.png"}, 1,
                 "cannot read the mask"},
        PathCase{"CompleteMaskIsAPipe", {"complete", "HOME/photo.png", "HOME/fifo", "-o", "HOME/out.png"}, 1,
                 "not a regular file"},
        PathCase{"PhotoIsADevice", {"line", "/dev/zero", "--stroke", "0,0 50,50", "-o", "HOME/out.png"}, 1,
                 "not a regular file"},
        PathCase{"HugeStrokeIsClamped",
                 {"smartmark", "HOME/photo.png", "--stroke", "-1.1e9,-1.1e9 1.1e9,1.1e9", "-o", "HOME/m.png"}, 1,
                 "no object found", "m.png"},
        PathCase{"HugeCropIsClamped",
                 {"smartmark", "HOME/photo.png", "--stroke", "70,50 80,60", "--crop", "-1e300,-1e300,1e301,1e301", "-o",
                  "HOME/m.png"},
                 0, "smartmark: crop", "m.png"},
        PathCase{"HugeLineIsClamped",
                 {"line", "HOME/photo.png", "--stroke", "-1.1e9,-1.1e9 1.1e9,1.1e9", "-o", "HOME/out.png"}, 0,
                 "line: ", "out.png"},
        PathCase{"NaNStroke", {"smartmark", "HOME/photo.png", "--stroke", "nan,nan 70,50", "-o", "HOME/m.png"}, 2,
                 "finite numbers"},
        PathCase{"InfiniteStroke", {"line", "HOME/photo.png", "--stroke", "0,0 inf,5", "-o", "HOME/out.png"}, 2,
                 "finite numbers"},
        PathCase{"NaNCrop",
                 {"smartmark", "HOME/photo.png", "--stroke", "70,50", "--crop", "nan,0,50,50", "-o", "HOME/m.png"}, 2,
                 "--crop takes"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

QImage markedMask(QSize size, QRect hole)
{
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(hole, Qt::white);
    return mask;
}

// Photos cut short in a batch (a JPEG and a PNG whose downloads stopped) fail with their reason
// and leave no result; the whole ones are repaired; the run ends with status 1.
TEST(CliBatch, ACutPhotoFailsAndTheOthersAreDone)
{
    testsupport::TempHome home;
    ASSERT_TRUE(QDir(home.path()).mkpath("masks"));
    const QByteArray jpeg = platform::jpegData(testsupport::noiseImage(96, 64, 11), 0.9);
    const QByteArray png = platform::pngData(testsupport::noiseImage(96, 64, 12));
    const struct
    {
        const char* name;
        QByteArray data;
        bool whole;
    } photos[] = {
        {"a.jpg", jpeg, true},
        {"b.jpg", jpeg.left(jpeg.size() / 2), false},
        {"c.png", png, true},
        {"d.png", png.left(png.size() * 2 / 3), false},
    };
    QStringList arguments{"batch", "--jobs", "1", "--masks", home.filePath("masks"), "-o", home.filePath("out")};
    for (const auto& photo : photos) {
        ASSERT_TRUE(platform::writeAtomically(home.filePath(photo.name), photo.data));
        ASSERT_TRUE(markedMask({96, 64}, {30, 20, 12, 10}).save(home.filePath(QStringLiteral("masks/%1.png").arg(QFileInfo(photo.name).completeBaseName()))));
        arguments << home.filePath(photo.name);
    }
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("batch: 2 done, 2 failed, 0 skipped of 4 photos")) << run.out.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(photos[i].name);
        EXPECT_TRUE(lines[i].startsWith(photos[i].whole ? "done" : "failed")) << lines[i].toStdString();
        EXPECT_EQ(QFileInfo::exists(home.filePath(QStringLiteral("out/%1").arg(photos[i].name))), photos[i].whole);
    }
    EXPECT_TRUE(lines[1].contains("ends early")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].contains("ends early") || lines[3].contains("damaged")) << lines[3].toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

// The photos of one folder cut into N shards by their names: N runs with the same command and
// K = 0 to N - 1 repair every photo exactly once between them, whatever folder the photos are
// reached through, and each run names its share in its summary. A shard that is not one of N is
// a usage error.
TEST(CliBatch, ShardsTogetherRepairEveryPhotoExactlyOnce)
{
    testsupport::TempHome home;
    ASSERT_TRUE(QDir(home.path()).mkpath("photos"));
    ASSERT_TRUE(QDir(home.path()).mkpath("masks"));
    constexpr int kPhotos = 30;
    constexpr int kShards = 4;
    QStringList photos;
    for (int i = 0; i < kPhotos; ++i) {
        const QString name = QStringLiteral("IMG_%1.png").arg(1000 + i * 7);
        ASSERT_TRUE(testsupport::noiseImage(48, 36, unsigned(i)).save(home.filePath("photos/" + name)));
        ASSERT_TRUE(markedMask({48, 36}, {20, 14, 6, 6}).save(home.filePath("masks/" + QFileInfo(name).completeBaseName() + ".png")));
        photos << home.filePath("photos/" + name);
    }
    // The same photos through another path: a link to the folder.
    ASSERT_TRUE(QFile::link(home.filePath("photos"), home.filePath("mounted")));

    QMap<QString, int> doneBy;  // photo name -> how many shards did it
    QList<QStringList> shards;
    for (int k = 0; k < kShards; ++k) {
        const QString shard = QStringLiteral("%1/%2").arg(k).arg(kShards);
        const CliRun run = runCli(QStringList{"batch", "--shard", shard, "--jobs", "1", "--masks", home.filePath("masks"),
                                              "-o", home.filePath("out")} + photos);
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("(shard %1 of %2)").arg(shard).arg(kPhotos))) << run.out.toStdString();
        QStringList mine;
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("done")) {
                const QString name = QFileInfo(line.section(' ', -3, -3)).fileName();
                mine << name;
                ++doneBy[name];
            } else {
                EXPECT_TRUE(line.startsWith("batch:")) << line.toStdString();
            }
        }
        EXPECT_FALSE(mine.isEmpty()) << shard.toStdString();
        shards << mine;
    }
    EXPECT_EQ(doneBy.size(), kPhotos);
    for (auto it = doneBy.cbegin(); it != doneBy.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_EQ(QDir(home.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(), kPhotos);

    // Reached through the link and listed in a file, shard 2 is the same share of names.
    QFile list(home.filePath("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    for (const QString& photo : photos)
        list.write(home.filePath("mounted/" + QFileInfo(photo).fileName()).toUtf8() + "\n");
    list.close();
    const CliRun mounted = runCli({"batch", "--shard", QStringLiteral("2/%1").arg(kShards), "--list", list.fileName(),
                                   "--masks", home.filePath("masks"), "-o", home.filePath("out2")});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.out.toStdString() << mounted.err.toStdString();
    QStringList again = QDir(home.filePath("out2")).entryList(QDir::Files);
    QStringList expected = shards[2];
    again.sort();
    expected.sort();
    EXPECT_EQ(again, expected);

    for (const char* wrong : {"4/4", "1/0", "-1/4", "a/b", "1", "1/4/2"}) {
        const CliRun run = runCli(QStringList{"batch", "--shard", wrong, "--masks", home.filePath("masks"), "-o",
                                              home.filePath("out")} + photos);
        EXPECT_EQ(run.exitCode, 2) << wrong;
        EXPECT_TRUE(run.err.contains("--shard takes K/N")) << run.err.toStdString();
    }
}

// Without --verbose standard error carries the program's own lines only: a refused photo whose
// decoder complains is one line, and the engines' log lines stay off; --verbose shows them.
TEST(CliOutput, OneLineRefusalsAndTheLogOnlyWithVerbose)
{
    testsupport::TempHome home;
    QByteArray png = platform::pngData(testsupport::noiseImage(40, 30, 3));
    png[29] = char(png[29] ^ 0x5A);  // the header chunk's checksum: the decoder's own error message
    ASSERT_TRUE(platform::writeAtomically(home.filePath("bad.png"), png));
    ASSERT_TRUE(markedMask({40, 30}, {10, 10, 5, 5}).save(home.filePath("mask.png")));
    const CliRun refused = runCli({"complete", home.filePath("bad.png"), home.filePath("mask.png"), "-o", home.filePath("o.png")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.count('\n'), 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.startsWith("vellumo-cli complete: cannot read the photo")) << refused.err.toStdString();

    QImage photo = testsupport::noiseImage(160, 120, 5);
    QPainter(&photo).fillRect(60, 40, 30, 30, QColor(210, 90, 40));
    ASSERT_TRUE(photo.save(home.filePath("photo.png")));
    const QStringList smartmark{"smartmark", home.filePath("photo.png"), "--stroke", "70,50 80,60", "-o", home.filePath("m.png")};
    const CliRun quiet = runCli(smartmark);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
    const CliRun verbose = runCli(QStringList(smartmark) << "--verbose");
    EXPECT_EQ(verbose.exitCode, 0);
    EXPECT_TRUE(verbose.err.contains("vellumo.smartmark")) << verbose.err.toStdString();
}

// The cluster recipes of the README (docs/cluster), run here as a cluster would run them: every
// index of the Kubernetes Job, then every task of the Slurm array, each with the environment its
// scheduler gives it, the program on the PATH and the shared data in a folder of the test's. Each
// set of runs repairs every listed photo exactly once.
TEST(CliBatch, TheClusterRecipesRunAsWritten)
{
    testsupport::TempHome home;
    const QString recipes = QStringLiteral(VELLUMO_SOURCE_DIR "/docs/cluster/");
    const QString readme = QString::fromUtf8(fileBytes(QStringLiteral(VELLUMO_SOURCE_DIR "/README.md")));
    for (const char* recipe : {"vellumo-batch-job.yaml", "vellumo-batch.sbatch"}) {
        const QString text = QString::fromUtf8(fileBytes(recipes + recipe));
        ASSERT_FALSE(text.isEmpty()) << recipe;
        EXPECT_TRUE(readme.contains(text)) << recipe << " is not in the README as it stands";
    }
    ASSERT_TRUE(QDir(home.path()).mkpath("bin"));
    ASSERT_TRUE(QFile::link(QStringLiteral(VELLUMO_CLI_PATH), home.filePath("bin/vellumo-cli")));

    // The Job's container as the manifest gives it.
    QProcess reader;
    reader.start("/usr/bin/python3", {"-c", R"(
import json, sys, yaml
job = yaml.safe_load(open(sys.argv[1]))
container = job["spec"]["template"]["spec"]["containers"][0]
print(json.dumps({"completions": job["spec"]["completions"], "mode": job["spec"]["completionMode"],
                  "env": {e["name"]: e["value"] for e in container["env"]},
                  "run": container["command"] + container["args"]}))
)", recipes + "vellumo-batch-job.yaml"});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QJsonObject job = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    ASSERT_EQ(job.value("mode").toString(), "Indexed") << reader.readAllStandardError().toStdString();
    const int completions = job.value("completions").toInt();
    ASSERT_GT(completions, 1);
    QStringList run;
    for (const QJsonValue& part : job.value("run").toArray())
        run << part.toString();
    // The array's tasks, 0 to N - 1, as its --array line gives them.
    const QString script = QString::fromUtf8(fileBytes(recipes + "vellumo-batch.sbatch"));
    const QRegularExpressionMatch array = QRegularExpression("#SBATCH --array=0-([0-9]+)").match(script);
    ASSERT_TRUE(array.hasMatch());
    const int tasks = array.captured(1).toInt() + 1;

    const auto runAll = [&](const QString& data, int count, const std::function<QProcess*(int, QProcessEnvironment)>& start) {
        ASSERT_TRUE(QDir().mkpath(data + "/photos"));
        ASSERT_TRUE(QDir().mkpath(data + "/masks"));
        QFile list(data + "/photos.txt");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        for (int i = 0; i < 20; ++i) {
            const QString name = QStringLiteral("DSC%1.png").arg(4000 + i);
            ASSERT_TRUE(testsupport::noiseImage(40, 30, unsigned(i)).save(data + "/photos/" + name));
            ASSERT_TRUE(markedMask({40, 30}, {15, 10, 5, 5}).save(data + "/masks/" + name));
            list.write((data + "/photos/" + name).toUtf8() + "\n");
        }
        list.close();
        QMap<QString, int> done;
        for (int index = 0; index < count; ++index) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("DATA", data);
            environment.insert("PATH", home.filePath("bin") + ":" + environment.value("PATH"));
            std::unique_ptr<QProcess> process(start(index, environment));
            ASSERT_TRUE(process->waitForFinished(120000));
            const QString out = QString::fromUtf8(process->readAllStandardOutput());
            ASSERT_EQ(process->exitCode(), 0) << out.toStdString() << process->readAllStandardError().toStdString();
            for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
                if (line.startsWith("done"))
                    ++done[QFileInfo(line.section(' ', -3, -3)).fileName()];
            }
        }
        EXPECT_EQ(done.size(), 20);
        for (auto it = done.cbegin(); it != done.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        EXPECT_EQ(QDir(data + "/repaired").entryList(QDir::Files).size(), 20);
    };
    runAll(home.filePath("kubernetes"), completions, [&](int index, QProcessEnvironment environment) {
        const QJsonObject env = job.value("env").toObject();
        for (auto it = env.begin(); it != env.end(); ++it) {
            if (it.key() != "DATA")
                environment.insert(it.key(), it.value().toString());
        }
        environment.insert("JOB_COMPLETION_INDEX", QString::number(index));
        auto* process = new QProcess;
        process->setProcessEnvironment(environment);
        process->start(run.first(), run.mid(1));
        return process;
    });
    runAll(home.filePath("slurm"), tasks, [&](int index, QProcessEnvironment environment) {
        environment.insert("SLURM_ARRAY_TASK_ID", QString::number(index));
        environment.insert("SLURM_ARRAY_TASK_COUNT", QString::number(tasks));
        environment.insert("SLURM_CPUS_PER_TASK", "1");
        auto* process = new QProcess;
        process->setProcessEnvironment(environment);
        process->start("/bin/bash", {recipes + "vellumo-batch.sbatch"});
        return process;
    });
}

// Photos 30,000 to 100,000 pixels long on one side, with an object under the stroke: each decodes
// within its budget and smart mark answers (the crop around the stroke, not the whole strip). Their
// times are measured in bench/, not here.
TEST(CliSmartMark, ElongatedPhotosAreMarkedWithinTheirBudget)
{
    testsupport::TempHome home;
    const struct
    {
        QSize size;
        QPoint object;
    } photos[] = {{{30000, 300}, {15000, 150}}, {{300, 30000}, {150, 15000}}, {{100000, 60}, {50000, 30}}};
    for (const auto& c : photos) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        QImage photo(c.size, QImage::Format_RGB32);
        photo.fill(QColor(60, 140, 90));
        QPainter painter(&photo);
        painter.setBrush(QColor(210, 90, 40));
        painter.setPen(Qt::NoPen);
        const int radius = std::min(c.size.width(), c.size.height()) / 3;
        painter.drawEllipse(QPointF(c.object), radius, radius);
        painter.end();
        const QString path = home.filePath("strip.png");
        ASSERT_TRUE(photo.save(path));
        const QString stroke = QStringLiteral("%1,%2 %3,%4")
                                   .arg(c.object.x() - radius / 2)
                                   .arg(c.object.y())
                                   .arg(c.object.x() + radius / 2)
                                   .arg(c.object.y());
        const CliRun run = runCli({"smartmark", path, "--stroke", stroke, "-o", home.filePath("m.png")});
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("outline of")) << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

}  // namespace
