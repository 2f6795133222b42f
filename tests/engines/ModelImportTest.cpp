// Importing the published checkpoints: random weights with the published key names and shapes
// (made by tools/models/import_checkpoint.py from its manifests), converted and installed by the
// real vellumo-cli, then run by OpenCV and compared with PyTorch's answer of the published
// architecture. Needs Debian's python3-torch and python3-onnx (scripts/ensure-deps.sh).
#include "core/engines/RepairEngines.h"
#include "core/engines/learned/ContextualAttentionLayer.h"
#include "core/engines/learned/LearnedModels.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/dnn.hpp>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace repairengines;
using testsupport::readFloats;
using testsupport::tensorOf;

namespace {

const char* const kScript = VELLUMO_SOURCE_DIR "/tools/models/import_checkpoint.py";

struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

ProgramRun runCli(const QStringList& arguments) { return runProgram(QStringLiteral(VELLUMO_CLI_PATH), arguments); }

// The converter's test data, made once per version of the converter and shared by the test
// processes (ctest runs every case in its own process, possibly two at a time).
QString testData()
{
    static QString folder;
    if (!folder.isEmpty())
        return folder;
    QFile script(QString::fromLatin1(kScript));
    if (!script.open(QIODevice::ReadOnly))
        return {};
    const QString stamp = QString::fromLatin1(QCryptographicHash::hash(script.readAll(), QCryptographicHash::Sha1).toHex());
    const QString base = QStringLiteral(VELLUMO_TEST_BUILD_DIR "/model-import-data");
    QLockFile lock(base + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return {};
    const QString ready = base + QLatin1Char('/') + stamp;
    if (!QFileInfo::exists(ready + QStringLiteral("/done"))) {
        QDir(base).removeRecursively();
        const ProgramRun made = runProgram(QStringLiteral("/usr/bin/python3"), {QString::fromLatin1(kScript), "testdata", ready});
        if (made.exitCode != 0) {
            ADD_FAILURE() << made.err.toStdString();
            return {};
        }
        QFile done(ready + QStringLiteral("/done"));
        done.open(QIODevice::WriteOnly);
    }
    folder = ready + QLatin1Char('/');
    return folder;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct Network
{
    const char* kind;
    RepairPhotoAlgorithmType type;
    const char* recognisedAs;
    // Worst difference allowed in the hole, 0-255 scale. Seen: DeepFill 3e-5, AOT-GAN 0.019 (its
    // gates divide by each map's deviation, which magnifies float rounding). Turning off the
    // attention's fuse step, or its softmax scale 10 into 1, moves DeepFill's fill by 0.2.
    double tolerance;
};

const Network kNetworks[] = {
    {"deepfill", RepairPhotoAlgorithmType::DeepFill, "DeepFill v2", 0.005},
    {"aotgan", RepairPhotoAlgorithmType::AOTGAN, "AOT-GAN", 0.05},
};

}  // namespace

// Both published generators, imported from checkpoints with their published keys and shapes, are
// installed under the names the program looks for, pass the load probe, and answer like PyTorch's
// published architecture at two sizes (one square, one elongated), within 0.005 (DeepFill) and 0.05
// (AOT-GAN) on the 0-255 scale in the hole, and exactly (1e-3) outside it.
TEST(ModelImport, ImportsBothPublishedNetworksAndTheyAnswerLikeThePublishedArchitectures)
{
    const QString data = testData();
    ASSERT_FALSE(data.isEmpty());
    testsupport::ModelDir models(testsupport::ModelDir::Contents::None);
    for (const Network& network : kNetworks) {
        SCOPED_TRACE(network.kind);
        const ProgramRun imported = runCli({"models", "import", data + network.kind + ".pth"});
        ASSERT_EQ(imported.exitCode, 0) << imported.out.toStdString() << imported.err.toStdString();
        EXPECT_TRUE(imported.out.contains(QStringLiteral("Recognised %1").arg(network.recognisedAs)))
            << imported.out.toStdString();
        EXPECT_TRUE(imported.out.contains("loads (")) << imported.out.toStdString();
        EXPECT_TRUE(imported.out.contains("and answers a 128 x 128 probe")) << imported.out.toStdString();

        const LearnedRepairModel::Description& description = *modelDescription(network.type);
        const QString installed = models.filePath(QString::fromLatin1(description.name) + ".onnx");
        ASSERT_TRUE(QFileInfo(installed).isFile());
        QString error;
        auto model = LearnedRepairModel::load(description, installed, modelConfiguration(network.type), &error);
        ASSERT_TRUE(model) << error.toStdString();
        for (const auto& [height, width] : {std::pair{64, 64}, std::pair{48, 104}}) {
            SCOPED_TRACE(std::to_string(height) + "x" + std::to_string(width));
            const QString stem = data + QStringLiteral("%1.%2x%3.").arg(network.kind).arg(height).arg(width);
            const std::vector<float> img = readFloats(stem + "input_img.f32");
            const std::vector<float> mask = readFloats(stem + "input_mask.f32");
            const std::vector<float> reference = readFloats(stem + "output.f32");
            const size_t plane = size_t(height) * size_t(width);
            ASSERT_EQ(img.size(), 3 * plane);
            ASSERT_EQ(reference.size(), 3 * plane);
            auto x = tensorOf(img, 3, height, width);
            auto m = tensorOf(mask, 1, height, width);
            const auto output = model->predictionFromInput_img(x.get(), m.get(), &error);
            ASSERT_TRUE(output) << error.toStdString();
            const auto answer = output->featureValueForName(QString::fromLatin1(description.outputFeature));
            ASSERT_TRUE(answer);
            ASSERT_EQ(answer->shape(), (std::vector<std::int64_t>{3, height, width}));
            const auto compared = testsupport::compareWithReference(answer->dataPointer(), img, mask, reference);
            ASSERT_EQ(compared.nonFinite, 0);
            EXPECT_LT(compared.worstKept, 1e-3);
            EXPECT_LT(compared.worstHole, network.tolerance) << "worst difference in the hole";
            // The fill depends on the input: the comparison is not between two flat colours.
            EXPECT_GT(compared.holeSpread, 5.0);
        }
        // Sides of 4 mod 8 (the published DeepFill only runs at multiples of 8; ours are multiples
        // of 4) and a side below the networks' minimum: an answer of the input's size, finite.
        for (const auto& [height, width] : {std::pair{44, 100}, std::pair{12, 132}}) {
            SCOPED_TRACE(std::to_string(height) + "x" + std::to_string(width));
            std::vector<float> img(size_t(3 * height * width)), mask(size_t(height * width), 0.0f);
            for (size_t i = 0; i < img.size(); ++i)
                img[i] = float((i * 37) % 251) / 250.0f;
            for (int y = height / 4; y < height / 2 + 2; ++y)
                for (int x = width / 3; x < width / 2; ++x)
                    mask[size_t(y * width + x)] = 1.0f;
            auto x = tensorOf(img, 3, height, width);
            auto m = tensorOf(mask, 1, height, width);
            const auto output = model->predictionFromInput_img(x.get(), m.get(), &error);
            ASSERT_TRUE(output) << error.toStdString();
            const auto answer = output->featureValueForName(QString::fromLatin1(description.outputFeature));
            ASSERT_EQ(answer->shape(), (std::vector<std::int64_t>{3, height, width}));
            for (std::int64_t i = 0; i < 3 * height * width; ++i)
                ASSERT_TRUE(std::isfinite(answer->dataPointer()[i]));
        }
    }
    EXPECT_EQ(filesIn(models.path()).size(), 2) << filesIn(models.path()).join(' ').toStdString();

    // The listing finds both and both answer its probe.
    const ProgramRun listed = runCli({"models"});
    EXPECT_EQ(listed.exitCode, 0) << listed.out.toStdString();
    EXPECT_EQ(listed.out.count("and answers a 128 x 128 probe"), 2) << listed.out.toStdString();

    // A GO with both installed starts with DeepFill, and the imported DeepFill repairs a photo crop
    // through the editor's road: kept pixels as they were, the hole filled.
    ASSERT_EQ(firstInstalledEngine(), RepairPhotoAlgorithmType::DeepFill);
    const QImage crop = testsupport::noiseImage(160, 128, 9);
    QImage hole = testsupport::uniformImage(160, 128, Qt::black);
    for (int y = 40; y < 80; ++y)
        for (int x = 40; x < 90; ++x)
            hole.setPixel(x, y, qRgb(255, 255, 255));
    QString error;
    auto deepFill = LearnedRepairModel::load(*modelDescription(RepairPhotoAlgorithmType::DeepFill),
                                             LearnedRepairModel::URLOfModelInThisBundle(
                                                 *modelDescription(RepairPhotoAlgorithmType::DeepFill)),
                                             modelConfiguration(RepairPhotoAlgorithmType::DeepFill), &error);
    ASSERT_TRUE(deepFill) << error.toStdString();
    const QImage repaired = performNetworkInference(*deepFill, crop, hole, 1024, RepairPhotoAlgorithmType::DeepFill);
    ASSERT_EQ(repaired.size(), crop.size());
    int changedInHole = 0;
    for (int y = 44; y < 76; ++y)
        for (int x = 44; x < 86; ++x)
            changedInHole += repaired.pixel(x, y) != crop.pixel(x, y);
    EXPECT_GT(changedInHole, 32 * 42 / 2);
}

// A checkpoint with one key removed, one shape changed, or cut short is refused with one line
// naming the key, and nothing is installed (nor left half-written); so is a foreign file, and a
// checkpoint imported as the other network.
TEST(ModelImport, RefusesDamagedOrForeignCheckpointsNamingTheKeyAndInstallsNothing)
{
    const QString data = testData();
    ASSERT_FALSE(data.isEmpty());
    testsupport::ModelDir models(testsupport::ModelDir::Contents::None);
    QTemporaryDir scratch;
    QFile foreign(scratch.filePath("notes.pth"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a checkpoint at all\n");
    foreign.close();

    struct Case
    {
        QString file;
        QStringList extra;
        QString expected;
    };
    std::vector<Case> cases;
    for (const Network& network : kNetworks) {
        QFile keys(data + network.kind + ".keys");
        ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
        const QStringList names = QString::fromUtf8(keys.readAll()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(names.size(), 2);
        cases.push_back({data + network.kind + ".removed.pth", {}, QStringLiteral("missing key '%1'").arg(names[0])});
        cases.push_back({data + network.kind + ".changed.pth", {}, QStringLiteral("key '%1' has shape").arg(names[1])});
        cases.push_back({data + network.kind + ".cut.pth", {}, QStringLiteral("cut short: the weights of key '")});
    }
    cases.push_back({foreign.fileName(), {}, QStringLiteral("not a PyTorch checkpoint")});
    cases.push_back({data + "deepfill.pth", {"--as", "aotgan"}, QStringLiteral("missing key 'encoder.1.weight'")});
    cases.push_back({data + "aotgan.pth", {"--as", "deepfill"}, QStringLiteral("missing key 'conv1.conv.weight'")});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " " + c.extra.join(' ').toStdString());
        const ProgramRun refused = runCli(QStringList{"models", "import", c.file} << c.extra);
        EXPECT_NE(refused.exitCode, 0);
        const QStringList lines = refused.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << refused.err.toStdString();
        EXPECT_TRUE(lines.first().contains(c.expected)) << lines.first().toStdString();
        EXPECT_TRUE(filesIn(models.path()).isEmpty()) << filesIn(models.path()).join(' ').toStdString();
    }
}

// Without the Python packages the converter needs, the import names the Debian packages to install.
// (A Python that cannot find its standard library finds neither torch nor onnx.)
TEST(ModelImport, NamesTheDebianPackagesWhenTheConverterCannotRun)
{
    testsupport::ModelDir models(testsupport::ModelDir::Contents::None);
    QTemporaryDir scratch;
    QFile checkpoint(scratch.filePath("G0000000.pt"));
    ASSERT_TRUE(checkpoint.open(QIODevice::WriteOnly));
    checkpoint.write("PK");
    checkpoint.close();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PYTHONHOME", scratch.filePath("no-python-here"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELLUMO_CLI_PATH), {"models", "import", checkpoint.fileName()});
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_NE(process.exitCode(), 0);
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    EXPECT_FALSE(err.contains('\n')) << err.toStdString();
    EXPECT_TRUE(err.contains("apt-get install python3-torch python3-onnx")) << err.toStdString();
    EXPECT_TRUE(filesIn(models.path()).isEmpty());
}

// An import over an installed model replaces it; a refused one leaves the installed model as it was.
TEST(ModelImport, ARefusedImportLeavesTheInstalledModelUntouched)
{
    const QString data = testData();
    ASSERT_FALSE(data.isEmpty());
    testsupport::ModelDir models(testsupport::ModelDir::Contents::KnownFunction);
    const QString installed = models.filePath("AOTGAN_ImageType_NewOutput_quantized_fp16.onnx");
    QFile before(installed);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();
    const ProgramRun refused = runCli({"models", "import", data + "aotgan.cut.pth"});
    EXPECT_NE(refused.exitCode, 0);
    {
        QFile after(installed);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), original);
    }
    EXPECT_EQ(filesIn(models.path()).size(), 2);

    const ProgramRun replaced = runCli({"models", "import", data + "aotgan.pth"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    QFile after(installed);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_GT(after.size(), 1000000);
    EXPECT_EQ(filesIn(models.path()).size(), 2);
}

// The published contextual attention (with the fuse step, rate 2, softmax scale 10, the 4 x 4
// transposed-convolution paste) in our layer against its PyTorch definition, on even sizes (the
// published layer's own) and an odd one, with a hole given at the network's input size; the largest
// (3300 positions on the reduced grid) is computed in two bands of targets.
TEST(ModelImport, ThePublishedAttentionInOurLayerMatchesItsPyTorchDefinition)
{
    const QString data = testData();
    ASSERT_FALSE(data.isEmpty());
    for (const auto& [height, width] : {std::pair{12, 16}, std::pair{11, 14}, std::pair{110, 120}}) {
        SCOPED_TRACE(std::to_string(height) + "x" + std::to_string(width));
        const auto blob = [&](const QString& name, int channels, int h, int w) {
            return testsupport::floatBlob(data + QStringLiteral("attention.%1x%2.%3.f32").arg(height).arg(width).arg(name),
                                          channels, h, w);
        };
        const cv::Mat f = blob("f", 6, height, width);
        const cv::Mat reference = blob("output", 6, height, width);
        const cv::Mat answer = testsupport::runAttentionLayer(3, {f, f, blob("mask", 1, 4 * height, 4 * width)});
        EXPECT_LT(cv::norm(answer, reference, cv::NORM_INF), 1e-4);
        EXPECT_GT(cv::norm(reference, cv::NORM_INF), 0.1);
    }
}

namespace {

// The processes whose parent is pid.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(candidate));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            children << candidate;
    }
    return children;
}

bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

}  // namespace

// Training saves as their projects write them: the DeepFill port's own (the generator beside the
// discriminator, both optimisers' states with their plain-number settings, and a counter) imports
// by its generator's weights, which Debian torch's weights-only loader refused outright.
TEST(ModelImport, ATrainingSaveImportsByItsGeneratorsWeights)
{
    const QString data = testData();
    ASSERT_FALSE(data.isEmpty());
    testsupport::ModelDir models(testsupport::ModelDir::Contents::None);
    const ProgramRun imported = runCli({"models", "import", data + "deepfill.training.pth"});
    ASSERT_EQ(imported.exitCode, 0) << imported.out.toStdString() << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains("Recognised DeepFill v2")) << imported.out.toStdString();
    EXPECT_TRUE(imported.err.isEmpty()) << imported.err.toStdString();
    EXPECT_TRUE(QFileInfo(models.filePath("DeepFillv2_NewOutput_quantized_fp16.onnx")).isFile());
}

// Files that are not a generator's weights, each refused in one line that says what to take
// instead or why, with nothing installed and nothing of the file run: AOT-GAN's optimiser file, the
// port's fine-tuned variant, a pickle that would run a command, an archive that unpacks to more than
// a checkpoint may have, and a 5 GB (sparse) file, refused before anything reads it.
TEST(ModelImport, RefusesWhatIsNoGeneratorSayingWhatToTake)
{
    const QString data = testData();
    ASSERT_FALSE(data.isEmpty());
    testsupport::ModelDir models(testsupport::ModelDir::Contents::None);
    QTemporaryDir scratch;
    const QString sparse = scratch.filePath("G0000000.pt");
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(5) << 30));
    }
    const struct
    {
        QString file;
        QStringList expected;
    } cases[] = {
        {data + "O0000000.pt", {"optimisers' states", "'optimG', 'optimD'", "G0000000.pt"}},
        {data + "states_pt_places2.pth", {"states_tf_places2.pth or states_tf_celebahq.pth"}},
        {data + "hostile.pth", {"posix.system", "never needs"}},
        {data + "bomb.pth", {"its archive unpacks to 1140 MB, more than the 1073 MB"}},
        {sparse, {"it has 5368 MB, more than the 1073 MB a checkpoint may have"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const ProgramRun refused = runCli({"models", "import", c.file});
        EXPECT_EQ(refused.exitCode, 1);
        const QStringList lines = refused.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << refused.err.toStdString();
        for (const QString& part : c.expected)
            EXPECT_TRUE(lines.first().contains(part)) << lines.first().toStdString();
        EXPECT_TRUE(filesIn(models.path()).isEmpty()) << filesIn(models.path()).join(' ').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(data + "hostile-ran"));
}

// A model file of 5 GB (sparse) in the model folder is refused by its size before a byte of it is
// read, at load and in the listing; a GO then goes on without that network.
TEST(ModelFiles, AHugeModelFileIsRefusedBeforeItIsRead)
{
    testsupport::ModelDir models(testsupport::ModelDir::Contents::None);
    const QString path = models.filePath("DeepFillv2_NewOutput_quantized_fp16.onnx");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(5) << 30));
    }
    QString error;
    const auto model = LearnedRepairModel::load(DeepFillv2_NewOutput_quantized_fp16::kDescription, path,
                                                modelConfiguration(RepairPhotoAlgorithmType::DeepFill), &error);
    EXPECT_FALSE(model);
    EXPECT_TRUE(error.contains("5368 MB, more than the 536 MB allowed")) << error.toStdString();
    const ProgramRun listed = runCli({"models"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_TRUE(listed.out.contains("does not load: The model file DeepFillv2_NewOutput_quantized_fp16.onnx cannot be read"))
        << listed.out.toStdString();
}

// An import killed while it converts takes its converter with it, and the temporary file it leaves
// in the model folder is removed by the next start.
TEST(ModelImport, AKilledImportLeavesNoConverterAndItsFileGoesAtTheNextStart)
{
    const QString data = testData();
    ASSERT_FALSE(data.isEmpty());
    testsupport::ModelDir models(testsupport::ModelDir::Contents::None);
    QProcess import;
    import.start(QStringLiteral(VELLUMO_CLI_PATH), {"models", "import", data + "aotgan.pth"});
    ASSERT_TRUE(import.waitForStarted());
    const qint64 pid = import.processId();
    // The converter is the child running the script (the package check before it is another).
    qint64 converter = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const qint64 child : childrenOf(pid)) {
                QFile command(QStringLiteral("/proc/%1/cmdline").arg(child));
                if (command.open(QIODevice::ReadOnly) && command.readAll().contains("import_checkpoint.py"))
                    converter = child;
            }
            return converter > 0 || import.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_GT(converter, 0) << "the import ended before its converter was seen";
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(import.waitForFinished(30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isRunning(converter); }, 20000)) << "the converter runs on";

    // What a converter killed while writing leaves, named after the killed import.
    const QString left = models.filePath(QStringLiteral(".import.onnx.%1-0badf00d.part").arg(pid));
    QFile part(left);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(QByteArray(1 << 20, 'x'));
    part.close();
    const ProgramRun listed = runCli({"models"});
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(filesIn(models.path()).isEmpty()) << filesIn(models.path()).join(' ').toStdString();
}

// OpenCV's reader warns about every node of our own domain ("missing dispatch map for
// domain='cvext'"), dozens of lines at each load: the listing, which loads and runs both
// networks, prints none of them.
TEST(ModelFiles, LoadingPrintsNoLibraryWarnings)
{
    testsupport::ModelDir models(testsupport::ModelDir::Contents::KnownFunction);
    const ProgramRun listed = runCli({"models"});
    EXPECT_EQ(listed.exitCode, 0) << listed.out.toStdString();
    EXPECT_EQ(listed.out.count("and answers a 128 x 128 probe"), 2) << listed.out.toStdString();
    EXPECT_TRUE(listed.err.isEmpty()) << listed.err.toStdString();
}
