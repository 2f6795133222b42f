/*
 * Tests the learned repair path: turning a network's planar float answer into an image, the
 * progress step per tick, the cycle of engines and its fall-back factor, where model files are
 * found, and the refusal at load of files that fail to parse or whose network answers garbage.
 * Further tests check that inference keeps unmasked pixels exactly, and that the small
 * architecture networks agree with stored reference answers. Most tests first set up a TempHome
 * and a ModelDir, which give a temporary home and model folder for that test. Models are loaded
 * either from an explicit path or through loadInstalled, which asks the bundle lookup for the
 * path.
 */
#include "core/engines/RepairEngines.h"
#include "core/engines/learned/ContextualAttentionLayer.h"
#include "core/engines/learned/LearnedModels.h"
#include "core/engines/learned/MLMultiArrayIntoUIImage.h"
#include "core/engines/learned/ModelInputTensors.h"
#include "support/TestSupport.h"

#include <QDir>

#include <opencv2/dnn.hpp>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace repairengines;
using testsupport::ModelDir;
using testsupport::readFloats;
using testsupport::tensorOf;

namespace {

// A [3, H, W] answer whose every value is v, rows `rowStride` floats apart.
std::unique_ptr<MLMultiArray> answerFilledWith(float v, int height, int width, int rowStride)
{
    // A plane spans height times rowStride floats, not height times width, so row padding is part
    // of each plane; 2 rows at stride 8 give a plane of 16 and 48 floats in all.
    const std::int64_t plane = std::int64_t(height) * rowStride;
    // The buffer comes from malloc and is handed to the MLMultiArray with a deleter that calls
    // free, so the array owns it; the fill also writes the padding columns.
    auto* data = static_cast<float*>(std::malloc(size_t(plane * 3) * sizeof(float)));
    std::fill(data, data + plane * 3, v);
    // Strides are {plane, rowStride, 1}: one step in the first index moves a whole plane, one in
    // the second a whole padded row.
    return std::make_unique<MLMultiArray>(data, std::vector<std::int64_t>{3, height, width},
                                          std::vector<std::int64_t>{plane, rowStride, 1},
                                          [](float* p) { std::free(p); });
}

// Resolves the file through the bundle lookup and loads with a default configuration; on failure
// the message goes to error.
std::shared_ptr<LearnedRepairModel> loadInstalled(const LearnedRepairModel::Description& description, QString* error)
{
    return LearnedRepairModel::load(description, LearnedRepairModel::URLOfModelInThisBundle(description),
                                    learned::ModelConfiguration{}, error);
}

}  // namespace

// Each case is a 2 by 3 answer without padding, read back at pixel (1, 1).
TEST(Decoding, ClampsToTheByteRangeAndKeepsPlaneOrder)
{
    struct Case
    {
        float value;
        int expected;
    };
    // -3.2 clamps to 0 and 300 to 255, while 127.6 gives 128 and 0.4 gives 0, so decoding rounds
    // to the nearest level rather than truncating.
    for (const Case c : {Case{-3.2f, 0}, Case{300.0f, 255}, Case{127.6f, 128}, Case{0.4f, 0}}) {
        auto answer = answerFilledWith(c.value, 2, 3, 3);
        const QImage image = MLMultiArrayIntoUIImage::createUIImageFromFloatArray(answer.get(), 0, 255, QSizeF());
        ASSERT_EQ(image.size(), QSize(3, 2));
        EXPECT_EQ(qRed(image.pixel(1, 1)), c.expected) << c.value;
        // Alpha is expected to be opaque whatever the value.
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 255);
    }
    // Plane 0 is red, 1 green, 2 blue; padded rows are read through their stride.
    auto answer = answerFilledWith(0, 2, 3, 8);
    // Offset k * 16 + y * 8 + x follows the strides of a 2-row, stride-8 answer; columns 3 to 7 of
    // each row stay 0, so a decoder that ignored the stride would read zeros.
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                answer->dataPointer()[k * 16 + y * 8 + x] = float(50 * (k + 1));
    const QImage image = MLMultiArrayIntoUIImage::createUIImageFromFloatArray(answer.get(), 0, 255, QSizeF());
    // Pixel (2, 1) sits at offset 10 in each plane and holds 50, 100 and 150 for planes 0, 1 and
    // 2.
    EXPECT_EQ(image.pixel(2, 1), qRgb(50, 100, 150));
}

// The same 704 by 500 answer comes out at 701 by 500 when that crop size is given, and at its own
// size when the size is empty.
TEST(Decoding, ResamplesToTheCropSizeOnlyWhenTheCropWasResampled)
{
    auto answer = answerFilledWith(80, 500, 704, 704);
    EXPECT_EQ(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(answer.get(), 0, 255, QSizeF(701, 500)).size(),
              QSize(701, 500));
    EXPECT_EQ(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(answer.get(), 0, 255, QSizeF()).size(),
              QSize(704, 500));
}

// flat has only two shape entries, noStrides has three shape entries but one stride; both, and a
// null array, must give a null image.
TEST(Decoding, RefusesAnswersWithTooFewShapeOrStrideEntries)
{
    float data[12] = {};
    // The deleter is empty because the data lives on the stack.
    const MLMultiArray flat(data, {3, 4}, {4, 1}, {});
    const MLMultiArray noStrides(data, {3, 2, 2}, {4}, {});
    EXPECT_TRUE(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(&flat, 0, 255, QSizeF()).isNull());
    EXPECT_TRUE(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(&noStrides, 0, 255, QSizeF()).isNull());
    EXPECT_TRUE(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(nullptr, 0, 255, QSizeF()).isNull());
}

// Each case pins one entry of the progress table: device resolution, engine and crop size give the
// fraction added per tick.
TEST(ProgressEstimate, FollowsTheTableOfDeviceAndCropSize)
{
    struct Case
    {
        std::uint64_t maxResolution;
        RepairPhotoAlgorithmType type;
        QSize crop;
        double perTick;
    };
    const Case cases[] = {
        {512, RepairPhotoAlgorithmType::DeepFill, {250, 200}, 0.05},
        {512, RepairPhotoAlgorithmType::DeepFill, {300, 200}, 0.1 / 4.5},
        {512, RepairPhotoAlgorithmType::AOTGAN, {1000, 900}, 0.05 / 4.5},
        {768, RepairPhotoAlgorithmType::AOTGAN, {600, 100}, 2.0 / 135.0},
        {768, RepairPhotoAlgorithmType::DeepFill, {256, 256}, 0.1},
        {1024, RepairPhotoAlgorithmType::DeepFill, {900, 800}, 0.02},
        {1024, RepairPhotoAlgorithmType::AOTGAN, {512, 10}, 0.125 / 1.5},
        {1024, RepairPhotoAlgorithmType::AOTGAN, {700, 10}, 0.125 / 3.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(getProgressOnProcessImage(c.crop, c.maxResolution, c.type), c.perTick)
            << c.maxResolution << " " << storedValue(c.type) << " " << c.crop.width();
    // 250 x 200 at 512: full after 20 ticks; AOT-GAN 600 at 768: after 68.
    const auto ticksToFill = [](double perTick) {
        double value = 0;
        int ticks = 0;
        while (value < 1.0) {
            value += perTick;
            ++ticks;
        }
        return ticks;
    };
    EXPECT_EQ(ticksToFill(getProgressOnProcessImage({250, 200}, 512, RepairPhotoAlgorithmType::DeepFill)), 20);
    EXPECT_EQ(ticksToFill(getProgressOnProcessImage({600, 100}, 768, RepairPhotoAlgorithmType::AOTGAN)), 68);
}

TEST(EngineCycle, SkipsNetworksThatAreNotInstalledAndStepsTheFactorAtDeepFillsPlace)
{
    // TempHome keeps model lookup away from the real home folder for the length of the test.
    testsupport::TempHome home;
    {
        ModelDir models(ModelDir::Contents::None);
        // With no network file present, PatchMatch is the only engine offered.
        EXPECT_EQ(firstInstalledEngine(), RepairPhotoAlgorithmType::PatchMatch);
        int factor = 2;
        std::vector<int> factors{factor};
        RepairPhotoAlgorithmType type = firstInstalledEngine();
        // Every call comes back to PatchMatch, and the factor steps down each time and wraps from
        // 0 to 2: 2, 1, 0, 2, 1.
        for (int i = 0; i < 4; ++i) {
            type = nextEngine(type, &factor);
            EXPECT_EQ(type, RepairPhotoAlgorithmType::PatchMatch);
            factors.push_back(factor);
        }
        EXPECT_EQ(factors, (std::vector<int>{2, 1, 0, 2, 1}));
    }
    {
        ModelDir models(ModelDir::Contents::KnownFunction);
        int factor = 2;
        // With both networks present the order is DeepFill, AOT-GAN, PatchMatch, and the factor
        // drops by one each time the cycle comes round to DeepFill, wrapping from 0 back to 2.
        RepairPhotoAlgorithmType type = firstInstalledEngine();
        std::vector<std::pair<RepairPhotoAlgorithmType, int>> runs{{type, factor}};
        for (int i = 0; i < 9; ++i) {
            type = nextEngine(type, &factor);
            runs.emplace_back(type, factor);
        }
        constexpr auto D = RepairPhotoAlgorithmType::DeepFill;
        constexpr auto A = RepairPhotoAlgorithmType::AOTGAN;
        constexpr auto P = RepairPhotoAlgorithmType::PatchMatch;
        const std::vector<std::pair<RepairPhotoAlgorithmType, int>> expected{
            {D, 2}, {A, 2}, {P, 2}, {D, 1}, {A, 1}, {P, 1}, {D, 0}, {A, 0}, {P, 0}, {D, 2}};
        EXPECT_EQ(runs, expected);
        // Only AOT-GAN installed.
        QFile::remove(models.filePath("DeepFillv2_NewOutput_quantized_fp16.onnx"));
        EXPECT_EQ(firstInstalledEngine(), RepairPhotoAlgorithmType::AOTGAN);
        factor = 2;
        // Going from PatchMatch still passes DeepFill's place, so the factor steps from 2 to 1
        // even though DeepFill is skipped.
        EXPECT_EQ(nextEngine(RepairPhotoAlgorithmType::PatchMatch, &factor), RepairPhotoAlgorithmType::AOTGAN);
        EXPECT_EQ(factor, 1);
        // A type value outside the known engines comes back unchanged and leaves the factor alone.
        EXPECT_EQ(nextEngine(RepairPhotoAlgorithmType(7), &factor), RepairPhotoAlgorithmType(7));
        EXPECT_EQ(factor, 1);
    }
}

TEST(ModelFiles, AreLookedUpInTheModelFolderThenTheDocumentsFolder)
{
    testsupport::TempHome home;
    ModelDir models(ModelDir::Contents::None);
    const QString name = QString::fromLatin1(DeepFillv2_NewOutput_quantized_fp16::kDescription.name);
    testsupport::LogCapture log;
    // With no file anywhere, the bundle lookup gives an empty path and logs the message checked
    // below.
    EXPECT_TRUE(LearnedRepairModel::URLOfModelInThisBundle(DeepFillv2_NewOutput_quantized_fp16::kDescription).isEmpty());
    EXPECT_TRUE(log.contains("Could not load DeepFillv2_NewOutput_quantized_fp16.mlmodelc in the bundle resource"));

    // A file only in the home models folder is found there.
    QDir(home.path()).mkpath("models");
    QFile(home.filePath("models/" + name + ".onnx")).open(QIODevice::WriteOnly);
    EXPECT_EQ(learned::locateModelFile(name), QFileInfo(home.filePath("models/" + name + ".onnx")).absoluteFilePath());
    // Once the model folder holds the file too, that copy is the one returned, so the model folder
    // is searched first.
    QFile(models.filePath(name + ".onnx")).open(QIODevice::WriteOnly);
    EXPECT_EQ(learned::locateModelFile(name), QFileInfo(models.filePath(name + ".onnx")).absoluteFilePath());
}

TEST(ModelLoading, BadFilesFailWithAMessageAndNoModel)
{
    testsupport::TempHome home;
    ModelDir models(ModelDir::Contents::KnownFunction);
    const auto& deepFill = DeepFillv2_NewOutput_quantized_fp16::kDescription;
    const auto& aotGan = AOTGAN_ImageType_NewOutput_quantized_fp16::kDescription;
    QString error;

    // A missing file fails with a message and no model.
    EXPECT_FALSE(LearnedRepairModel::load(deepFill, models.filePath("absent.onnx"), {}, &error));
    EXPECT_FALSE(error.isEmpty());

    // A model of the other network has no output of this name.
    error.clear();
    // The DeepFill file loaded under the AOT-GAN description fails, and the message names the
    // output it lacks.
    EXPECT_FALSE(LearnedRepairModel::load(aotGan, models.filePath(QString(deepFill.name) + ".onnx"), {}, &error));
    EXPECT_TRUE(error.contains("var_858")) << error.toStdString();

    const QByteArray valid = [&] {
        QFile f(models.filePath(QString(deepFill.name) + ".onnx"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Plain text, the first half of a valid file and an empty file are each written over the
    // installed model, truncating it first.
    for (const QByteArray& content : {QByteArray("not a model at all"), valid.left(valid.size() / 2), QByteArray()}) {
        QFile f(models.filePath(QString(deepFill.name) + ".onnx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        error.clear();
        EXPECT_FALSE(loadInstalled(deepFill, &error)) << content.size();
        EXPECT_FALSE(error.isEmpty());
    }

    // 485 bytes that kill OpenCV's ONNX reader itself (found by fuzzing): refused, and this
    // process goes on.
    QFile crasher(QStringLiteral(VELLUMO_TEST_FIXTURES "/../fuzz/corpus/model_loader/found-onnx-importer-segv"));
    ASSERT_TRUE(crasher.open(QIODevice::ReadOnly));
    {
        QFile f(models.filePath(QString(deepFill.name) + ".onnx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(crasher.readAll());
    }
    error.clear();
    EXPECT_FALSE(loadInstalled(deepFill, &error));
    EXPECT_TRUE(error.contains("is damaged: it makes the model reader fail")) << error.toStdString();
}

namespace {

// Answers to the load probe, as a damaged network can give them.
struct ProbeAnswerCase
{
    const char* name;
    std::vector<int> shape;
    float constant;  // NaN: a shaded answer; anything else fills the whole answer
    float spoiled;  // written into one element of a shaded answer, unless 0
    const char* fault;  // empty: accepted
};

// Parameterised fixture: each instance runs the probe on one answer built from its
// ProbeAnswerCase.
class ProbeAnswerTest : public ::testing::TestWithParam<ProbeAnswerCase>
{};

}  // namespace

TEST_P(ProbeAnswerTest, RefusesWhatNoWorkingNetworkAnswers)
{
    const ProbeAnswerCase& c = GetParam();
    // Builds an N-dimensional float matrix with the case's shape, so two- and four-dimensional
    // answers both reach the probe.
    cv::Mat answer(int(c.shape.size()), c.shape.data(), CV_32F);
    if (std::isnan(c.constant)) {
        float* p = answer.ptr<float>();
        // (i * 37) % 256 gives 0, 37, 74 and so on, so the answer varies and only the spoiled
        // element, if set, is not finite.
        for (size_t i = 0; i < answer.total(); ++i)
            p[i] = float((i * 37) % 256);
        if (c.spoiled != 0)
            p[answer.total() / 2] = c.spoiled;
    } else {
        answer.setTo(c.constant);
    }
    // The probe is told the input was 64 by 64; PaddedLarger (68 by 72) is accepted while Smaller
    // (60 by 64) is refused.
    const QString fault = learned::probeAnswerFault(answer, 64, 64);
    if (*c.fault == 0)
        EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    else
        EXPECT_TRUE(fault.contains(c.fault)) << fault.toStdString();
}

// The last argument names each instance after its case, so failures are reported as, for example,
// OneNaN.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeAnswerTest,
    ::testing::Values(ProbeAnswerCase{"Shaded", {1, 3, 64, 64}, NAN, 0, ""},
                      ProbeAnswerCase{"PaddedLarger", {1, 3, 68, 72}, NAN, 0, ""},
                      ProbeAnswerCase{"OneNaN", {1, 3, 64, 64}, NAN, NAN, "not numbers"},
                      ProbeAnswerCase{"OneInfinity", {1, 3, 64, 64}, NAN, INFINITY, "not numbers"},
                      ProbeAnswerCase{"Constant", {1, 3, 64, 64}, 128.0f, 0, "same value everywhere"},
                      ProbeAnswerCase{"AllZero", {1, 3, 64, 64}, 0.0f, 0, "same value everywhere"},
                      ProbeAnswerCase{"OneChannel", {1, 1, 64, 64}, NAN, 0, "unexpected shape"},
                      ProbeAnswerCase{"Smaller", {1, 3, 60, 64}, NAN, 0, "unexpected shape"},
                      ProbeAnswerCase{"TwoDimensions", {192, 64}, NAN, 0, "unexpected shape"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files whose weights were damaged where the parser cannot see it: the known-function network's
// weights of 255 (its scale from 0..1 to bytes) turned into NaN, or into 0 so that it answers 0
// everywhere. Each still parses as a network and is refused by the probe, saying why.
TEST(ModelLoading, ANetworkThatAnswersGarbageIsRefusedAtLoad)
{
    testsupport::TempHome home;
    ModelDir models(ModelDir::Contents::KnownFunction);
    const auto& deepFill = DeepFillv2_NewOutput_quantized_fp16::kDescription;
    const QString path = models.filePath(QString(deepFill.name) + ".onnx");
    QByteArray valid;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        valid = f.readAll();
    }
    QString error;
    // The untouched file must load, so any refusal below comes from the damage alone.
    ASSERT_TRUE(LearnedRepairModel::load(deepFill, path, {}, &error)) << error.toStdString();

    // Raw bytes of a float in host order, used to find and replace the weight values inside the
    // file.
    const auto bytesOf = [](float value) { return QByteArray(reinterpret_cast<const char*>(&value), sizeof value); };
    const struct
    {
        float replacement;
        const char* fault;
    } damages[] = {{NAN, "not numbers"}, {0.0f, "same value everywhere"}};
    for (const auto& damage : damages) {
        QByteArray damaged = valid;
        // Every occurrence of the byte pattern for 255 and for -255 is replaced; the check below
        // requires that at least one was found.
        damaged.replace(bytesOf(255.0f), bytesOf(damage.replacement));
        damaged.replace(bytesOf(-255.0f), bytesOf(damage.replacement));
        ASSERT_NE(damaged, valid);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
        f.close();
        error.clear();
        // The file still parses, so the message must carry both the general refusal and the
        // probe's reason.
        EXPECT_FALSE(LearnedRepairModel::load(deepFill, path, {}, &error)) << damage.fault;
        EXPECT_TRUE(error.contains("loads but cannot be used")) << error.toStdString();
        EXPECT_TRUE(error.contains(damage.fault)) << error.toStdString();
    }
}

TEST(ModelInference, KeepsTheUnmaskedPixelsAndFillsTheHoleAtAnySize)
{
    testsupport::TempHome home;
    ModelDir models(ModelDir::Contents::KnownFunction);
    QString error;
    auto model = loadInstalled(DeepFillv2_NewOutput_quantized_fp16::kDescription, &error);
    ASSERT_TRUE(model) << error.toStdString();

    // Square, elongated with a side of 4 mod 8, and (fed as it is) below the networks' minimum
    // side, as a very elongated crop can be.
    for (const QSize size : {QSize(132, 132), QSize(300, 140), QSize(20, 12)}) {
        const QImage crop = testsupport::noiseImage(size.width(), size.height(), 7);
        QImage mask = testsupport::uniformImage(size.width(), size.height(), Qt::black);
        // A centred rectangle of half the size; for 300 by 140 it starts at (75, 35) and spans 150
        // by 70.
        const QRect hole(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2);
        // QRect's bottom and right are inclusive, so these loops cover exactly the pixels that
        // contains() reports below.
        for (int y = hole.top(); y <= hole.bottom(); ++y)
            for (int x = hole.left(); x <= hole.right(); ++x)
                mask.setPixel(x, y, qRgb(255, 255, 255));
        QImage out;
        // Crops at least 128 high go through the editor's path; the small one is fed to the model
        // as it is, with an identity size function, so the model's own padding is exercised.
        if (size.height() >= 128) {
            out = performNetworkInference(*model, crop, mask, 512, RepairPhotoAlgorithmType::DeepFill);
        } else {
            const auto asItIs = [](QSizeF s) { return s; };
            auto x = tensors::convertUIImageToMLMultiArray(crop, false, asItIs, nullptr);
            auto m = tensors::convertUIImageToMLMultiArray(mask, true, asItIs, nullptr);
            const auto output = model->predictionFromInput_img(x.get(), m.get(), &error);
            ASSERT_TRUE(output) << error.toStdString();
            out = MLMultiArrayIntoUIImage::createUIImageFromFloatArray(output->featureValueForName("wholeimg").get(),
                                                                       0, 255, QSizeF());
        }
        ASSERT_EQ(out.size(), size);
        int wrongKept = 0, wrongHole = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // OR-ing in 0xff000000 forces full alpha, so only colour is compared.
                const QRgb got = out.pixel(x, y) | 0xff000000u;
                if (hole.contains(x, y))
                    wrongHole += got != testsupport::kDeepFillTestColour.rgb();
                else
                    wrongKept += got != (crop.pixel(x, y) | 0xff000000u);
            }
        EXPECT_EQ(wrongKept, 0) << size.width() << "x" << size.height();
        EXPECT_EQ(wrongHole, 0) << size.width() << "x" << size.height();
    }
}

TEST(ModelInference, MissingTensorsFailThePredictionWithTheLoggedMessage)
{
    testsupport::TempHome home;
    ModelDir models(ModelDir::Contents::KnownFunction);
    QString error;
    auto model = loadInstalled(AOTGAN_ImageType_NewOutput_quantized_fp16::kDescription, &error);
    ASSERT_TRUE(model) << error.toStdString();
    // Null input tensors make the prediction fail and return no output.
    EXPECT_FALSE(model->predictionFromInput_img(nullptr, nullptr, &error));
    testsupport::LogCapture log;
    // Null images give a null result, and the failure is logged with the message text checked
    // below, spelling included.
    EXPECT_TRUE(performNetworkInference(*model, QImage(), QImage(), 512, RepairPhotoAlgorithmType::AOTGAN).isNull());
    EXPECT_TRUE(log.contains("predition failed!,error description:"));
    // The output holder answers only for its own feature.
    auto x = tensors::convertUIImageToMLMultiArray(testsupport::uniformImage(8, 8, Qt::red), false,
                                                   [](QSizeF s) { return s; }, nullptr);
    auto m = tensors::convertUIImageToMLMultiArray(testsupport::uniformImage(8, 8, Qt::black), true,
                                                   [](QSizeF s) { return s; }, nullptr);
    // A working prediction holds only the network's own output name; asking for the other
    // network's output gives nothing.
    const auto output = model->predictionFromInput_img(x.get(), m.get(), &error);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->featureNames(), QStringList{"var_858"});
    EXPECT_TRUE(output->featureValueForName("var_858"));
    EXPECT_FALSE(output->featureValueForName("wholeimg"));
}

namespace {

// Ends in a slash so a model name can be appended directly.
const QString kArchitectures = QStringLiteral(VELLUMO_TEST_FIXTURES "/models/architectures/");

struct ArchitectureCase
{
    const LearnedRepairModel::Description* model;
    int height;
    int width;
};

}  // namespace

// The networks built from the papers (small random-weight versions made by
// tools/models/make_repair_models.py) run through OpenCV with our attention layer and agree with
// PyTorch's answer, at a square size and at an elongated one with a side of 4 mod 8.
TEST(RepairNetworks, AgreeWithTheReferenceAndKeepTheKnownPixelsExactly)
{
    const ArchitectureCase cases[] = {
        {&DeepFillv2_NewOutput_quantized_fp16::kDescription, 64, 64},
        {&DeepFillv2_NewOutput_quantized_fp16::kDescription, 44, 96},
        {&AOTGAN_ImageType_NewOutput_quantized_fp16::kDescription, 64, 64},
        {&AOTGAN_ImageType_NewOutput_quantized_fp16::kDescription, 44, 96},
    };
    for (const ArchitectureCase& c : cases) {
        SCOPED_TRACE(std::string(c.model->name) + " " + std::to_string(c.height) + "x" + std::to_string(c.width));
        QString error;
        // Each network is loaded with the configuration that modelConfiguration gives for its
        // engine type.
        auto model = LearnedRepairModel::load(*c.model, kArchitectures + c.model->name + ".onnx",
                                              repairengines::modelConfiguration(
                                                  c.model == &AOTGAN_ImageType_NewOutput_quantized_fp16::kDescription
                                                      ? RepairPhotoAlgorithmType::AOTGAN
                                                      : RepairPhotoAlgorithmType::DeepFill),
                                              &error);
        ASSERT_TRUE(model) << error.toStdString();
        // Fixture names follow <name>.<height>x<width>. plus a suffix, such as input_img.f32 for
        // the image.
        const QString stem = kArchitectures + QStringLiteral("%1.%2x%3.").arg(c.model->name).arg(c.height).arg(c.width);
        const std::vector<float> img = readFloats(stem + "input_img.f32");
        const std::vector<float> mask = readFloats(stem + "input_mask.f32");
        const std::vector<float> reference = readFloats(stem + "output.f32");
        const size_t plane = size_t(c.height) * size_t(c.width);
        // Image and reference must hold three full planes, or the comparison below would read past
        // them.
        ASSERT_EQ(img.size(), 3 * plane);
        ASSERT_EQ(reference.size(), 3 * plane);
        auto x = tensorOf(img, 3, c.height, c.width);
        auto m = tensorOf(mask, 1, c.height, c.width);
        const auto output = model->predictionFromInput_img(x.get(), m.get(), &error);
        ASSERT_TRUE(output) << error.toStdString();
        const auto answer = output->featureValueForName(QString::fromLatin1(c.model->outputFeature));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->shape(), (std::vector<std::int64_t>{3, c.height, c.width}));

        const auto compared = testsupport::compareWithReference(answer->dataPointer(), img, mask, reference);
        ASSERT_EQ(compared.nonFinite, 0);
        EXPECT_GT(compared.holeValues, 0);
        // Known pixels must match the reference to within 1e-3, hole pixels to within 0.05 on the
        // byte scale.
        EXPECT_LT(compared.worstKept, 1e-3);
        EXPECT_LT(compared.worstHole, 0.05);  // on the 0-255 scale
        // The fill depends on the input: not one flat colour (variance-preserving weights).
        EXPECT_GT(compared.holeSpread, 5.0);
    }
}

TEST(RepairNetworks, DeepFillDoesNotLoadWithoutOurAttentionLayer)
{
    // The layer is unregistered and registersOwnLayers turned off, so load cannot register it
    // again by itself.
    unregisterContextualAttentionLayer();
    LearnedRepairModel::registersOwnLayers = false;
    QString error;
    const auto model = LearnedRepairModel::load(DeepFillv2_NewOutput_quantized_fp16::kDescription,
                                                kArchitectures + "DeepFillv2_NewOutput_quantized_fp16.onnx", {}, &error);
    // The flag is restored straight after the load, before any check can stop the test, so later
    // loads register the layer again.
    LearnedRepairModel::registersOwnLayers = true;
    EXPECT_FALSE(model);
    EXPECT_TRUE(error.contains("ContextualAttention")) << error.toStdString();
    // Registered again, it loads.
    EXPECT_TRUE(LearnedRepairModel::load(DeepFillv2_NewOutput_quantized_fp16::kDescription,
                                         kArchitectures + "DeepFillv2_NewOutput_quantized_fp16.onnx", {}, &error));
}

// Our attention layer alone against its PyTorch definition, on odd sizes with a hole.
TEST(RepairNetworks, TheAttentionLayerMatchesItsDefinition)
{
    // Reads attention.11x14.<name>.f32 as a blob of the given channels at 11 by 14.
    const auto blob = [](const QString& name, int channels) {
        return testsupport::floatBlob(kArchitectures + "attention.11x14." + name + ".f32", channels, 11, 14);
    };
    // Runs the layer on features f and b (6 channels each) and a one-channel mask; the largest
    // absolute difference from the stored output must stay under 1e-4.
    const cv::Mat answer = testsupport::runAttentionLayer(0, {blob("f", 6), blob("b", 6), blob("mask", 1)});
    EXPECT_LT(cv::norm(answer, blob("output", 6), cv::NORM_INF), 1e-4);
}

// A very elongated crop gives a side far below what reflect padding inside the networks needs;
// the wrapper pads the input and crops the answer back.
TEST(RepairNetworks, RunOnInputsBelowTheirMinimumSide)
{
    for (const auto* description : {&DeepFillv2_NewOutput_quantized_fp16::kDescription,
                                    &AOTGAN_ImageType_NewOutput_quantized_fp16::kDescription}) {
        QString error;
        auto model = LearnedRepairModel::load(*description, kArchitectures + description->name + ".onnx", {}, &error);
        ASSERT_TRUE(model) << error.toStdString();
        // A 128 by 12 crop with a hole over columns 40 to 79 and rows 2 to 9.
        QImage crop = testsupport::noiseImage(128, 12, 5);
        QImage mask = testsupport::uniformImage(128, 12, Qt::black);
        for (int x = 40; x < 80; ++x)
            for (int y = 2; y < 10; ++y)
                mask.setPixel(x, y, qRgb(255, 255, 255));
        // Through performNetworkInference the result must come back at the crop's own size.
        const QImage out = performNetworkInference(*model, crop, mask, 512, RepairPhotoAlgorithmType::AOTGAN);
        // Through the editor's road the crop is first brought to a 128-pixel shorter side, and back.
        EXPECT_EQ(out.size(), crop.size());
        // Fed as it is, 12 pixels high, it is below the minimum.
        const auto asItIs = [](QSizeF s) { return s; };
        // The identity size function keeps the tensors at 12 by 128, below the minimum side.
        auto x = tensors::convertUIImageToMLMultiArray(crop, false, asItIs, nullptr);
        auto m = tensors::convertUIImageToMLMultiArray(mask, true, asItIs, nullptr);
        const auto output = model->predictionFromInput_img(x.get(), m.get(), &error);
        ASSERT_TRUE(output) << description->name << ": " << error.toStdString();
        const auto answer = output->featureValueForName(QString::fromLatin1(description->outputFeature));
        // The answer keeps the input's 12 by 128 size, and every value in its three planes must be
        // finite.
        ASSERT_EQ(answer->shape(), (std::vector<std::int64_t>{3, 12, 128}));
        for (std::int64_t i = 0; i < 3 * 12 * 128; ++i)
            ASSERT_TRUE(std::isfinite(answer->dataPointer()[i]));
    }
}
