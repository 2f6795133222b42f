#include "engines/RepairEngines.h"
#include "engines/learned/LearnedModels.h"
#include "engines/learned/MLMultiArrayIntoUIImage.h"
#include "engines/learned/ModelInputTensors.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

using namespace repairengines;
using testsupport::ModelDir;

namespace {

// A [3, H, W] answer whose every value is v, rows `rowStride` floats apart.
std::unique_ptr<MLMultiArray> answerFilledWith(float v, int height, int width, int rowStride)
{
    const std::int64_t plane = std::int64_t(height) * rowStride;
    auto* data = static_cast<float*>(std::malloc(size_t(plane * 3) * sizeof(float)));
    std::fill(data, data + plane * 3, v);
    return std::make_unique<MLMultiArray>(data, std::vector<std::int64_t>{3, height, width},
                                          std::vector<std::int64_t>{plane, rowStride, 1},
                                          [](float* p) { std::free(p); });
}

std::shared_ptr<LearnedRepairModel> loadInstalled(const LearnedRepairModel::Description& description, QString* error)
{
    return LearnedRepairModel::load(description, LearnedRepairModel::URLOfModelInThisBundle(description),
                                    learned::ModelConfiguration{}, error);
}

}  // namespace

TEST(Decoding, ClampsToTheByteRangeAndKeepsPlaneOrder)
{
    struct Case
    {
        float value;
        int expected;
    };
    for (const Case c : {Case{-3.2f, 0}, Case{300.0f, 255}, Case{127.6f, 128}, Case{0.4f, 0}}) {
        auto answer = answerFilledWith(c.value, 2, 3, 3);
        const QImage image = MLMultiArrayIntoUIImage::createUIImageFromFloatArray(answer.get(), 0, 255, QSizeF());
        ASSERT_EQ(image.size(), QSize(3, 2));
        EXPECT_EQ(qRed(image.pixel(1, 1)), c.expected) << c.value;
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 255);
    }
    // Plane 0 is red, 1 green, 2 blue; padded rows are read through their stride.
    auto answer = answerFilledWith(0, 2, 3, 8);
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                answer->dataPointer()[k * 16 + y * 8 + x] = float(50 * (k + 1));
    const QImage image = MLMultiArrayIntoUIImage::createUIImageFromFloatArray(answer.get(), 0, 255, QSizeF());
    EXPECT_EQ(image.pixel(2, 1), qRgb(50, 100, 150));
}

TEST(Decoding, ResamplesToTheCropSizeOnlyWhenTheCropWasResampled)
{
    auto answer = answerFilledWith(80, 500, 704, 704);
    EXPECT_EQ(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(answer.get(), 0, 255, QSizeF(701, 500)).size(),
              QSize(701, 500));
    EXPECT_EQ(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(answer.get(), 0, 255, QSizeF()).size(),
              QSize(704, 500));
}

TEST(Decoding, RefusesAnswersWithTooFewShapeOrStrideEntries)
{
    float data[12] = {};
    const MLMultiArray flat(data, {3, 4}, {4, 1}, {});
    const MLMultiArray noStrides(data, {3, 2, 2}, {4}, {});
    EXPECT_TRUE(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(&flat, 0, 255, QSizeF()).isNull());
    EXPECT_TRUE(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(&noStrides, 0, 255, QSizeF()).isNull());
    EXPECT_TRUE(MLMultiArrayIntoUIImage::createUIImageFromFloatArray(nullptr, 0, 255, QSizeF()).isNull());
}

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
        {512, RepairPhotoAlgorithmTypeDeepFill, {250, 200}, 0.05},
        {512, RepairPhotoAlgorithmTypeDeepFill, {300, 200}, 0.1 / 4.5},
        {512, RepairPhotoAlgorithmTypeAOTGAN, {1000, 900}, 0.05 / 4.5},
        {768, RepairPhotoAlgorithmTypeAOTGAN, {600, 100}, 2.0 / 135.0},
        {768, RepairPhotoAlgorithmTypeDeepFill, {256, 256}, 0.1},
        {1024, RepairPhotoAlgorithmTypeDeepFill, {900, 800}, 0.02},
        {1024, RepairPhotoAlgorithmTypeAOTGAN, {512, 10}, 0.125 / 1.5},
        {1024, RepairPhotoAlgorithmTypeAOTGAN, {700, 10}, 0.125 / 3.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(getProgressOnProcessImage(c.crop, c.maxResolution, c.type), c.perTick)
            << c.maxResolution << " " << c.type << " " << c.crop.width();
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
    EXPECT_EQ(ticksToFill(getProgressOnProcessImage({250, 200}, 512, RepairPhotoAlgorithmTypeDeepFill)), 20);
    EXPECT_EQ(ticksToFill(getProgressOnProcessImage({600, 100}, 768, RepairPhotoAlgorithmTypeAOTGAN)), 68);
}

TEST(EngineCycle, SkipsNetworksThatAreNotInstalledAndStepsTheFactorAtDeepFillsPlace)
{
    testsupport::TempHome home;
    {
        ModelDir models(ModelDir::Contents::None);
        EXPECT_EQ(firstInstalledEngine(), RepairPhotoAlgorithmTypePatchMatch);
        int factor = 2;
        std::vector<int> factors{factor};
        RepairPhotoAlgorithmType type = firstInstalledEngine();
        for (int i = 0; i < 4; ++i) {
            type = nextEngine(type, &factor);
            EXPECT_EQ(type, RepairPhotoAlgorithmTypePatchMatch);
            factors.push_back(factor);
        }
        EXPECT_EQ(factors, (std::vector<int>{2, 1, 0, 2, 1}));
    }
    {
        ModelDir models(ModelDir::Contents::KnownFunction);
        int factor = 2;
        RepairPhotoAlgorithmType type = firstInstalledEngine();
        std::vector<std::pair<RepairPhotoAlgorithmType, int>> runs{{type, factor}};
        for (int i = 0; i < 9; ++i) {
            type = nextEngine(type, &factor);
            runs.emplace_back(type, factor);
        }
        const std::vector<std::pair<RepairPhotoAlgorithmType, int>> expected{
            {0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}, {0, 2}};
        EXPECT_EQ(runs, expected);
        // Only AOT-GAN installed.
        QFile::remove(models.filePath("DeepFillv2_NewOutput_quantized_fp16.onnx"));
        EXPECT_EQ(firstInstalledEngine(), RepairPhotoAlgorithmTypeAOTGAN);
        factor = 2;
        EXPECT_EQ(nextEngine(RepairPhotoAlgorithmTypePatchMatch, &factor), RepairPhotoAlgorithmTypeAOTGAN);
        EXPECT_EQ(factor, 1);
        EXPECT_EQ(nextEngine(7, &factor), 7u);
        EXPECT_EQ(factor, 1);
    }
}

TEST(ModelFiles, AreLookedUpInTheModelFolderThenTheDocumentsFolder)
{
    testsupport::TempHome home;
    ModelDir models(ModelDir::Contents::None);
    const QString name = QString::fromLatin1(DeepFillv2_NewOutput_quantized_fp16::kDescription.name);
    testsupport::LogCapture log;
    EXPECT_TRUE(LearnedRepairModel::URLOfModelInThisBundle(DeepFillv2_NewOutput_quantized_fp16::kDescription).isEmpty());
    EXPECT_TRUE(log.contains("Could not load DeepFillv2_NewOutput_quantized_fp16.mlmodelc in the bundle resource"));

    QDir(home.path()).mkpath("models");
    QFile(home.filePath("models/" + name + ".onnx")).open(QIODevice::WriteOnly);
    EXPECT_EQ(learned::locateModelFile(name), QFileInfo(home.filePath("models/" + name + ".onnx")).absoluteFilePath());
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

    EXPECT_FALSE(LearnedRepairModel::load(deepFill, models.filePath("absent.onnx"), {}, &error));
    EXPECT_FALSE(error.isEmpty());

    // A model of the other network has no output of this name.
    error.clear();
    EXPECT_FALSE(LearnedRepairModel::load(aotGan, models.filePath(QString(deepFill.name) + ".onnx"), {}, &error));
    EXPECT_TRUE(error.contains("var_858")) << error.toStdString();

    const QByteArray valid = [&] {
        QFile f(models.filePath(QString(deepFill.name) + ".onnx"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const QByteArray& content : {QByteArray("not a model at all"), valid.left(valid.size() / 2), QByteArray()}) {
        QFile f(models.filePath(QString(deepFill.name) + ".onnx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        error.clear();
        EXPECT_FALSE(loadInstalled(deepFill, &error)) << content.size();
        EXPECT_FALSE(error.isEmpty());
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
        const QRect hole(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2);
        for (int y = hole.top(); y <= hole.bottom(); ++y)
            for (int x = hole.left(); x <= hole.right(); ++x)
                mask.setPixel(x, y, qRgb(255, 255, 255));
        QImage out;
        if (size.height() >= 128) {
            out = performNetworkInference(*model, crop, mask, 512, RepairPhotoAlgorithmTypeDeepFill);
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
    EXPECT_FALSE(model->predictionFromInput_img(nullptr, nullptr, &error));
    testsupport::LogCapture log;
    EXPECT_TRUE(performNetworkInference(*model, QImage(), QImage(), 512, RepairPhotoAlgorithmTypeAOTGAN).isNull());
    EXPECT_TRUE(log.contains("predition failed!,error description:"));
    // The output holder answers only for its own feature.
    auto x = tensors::convertUIImageToMLMultiArray(testsupport::uniformImage(8, 8, Qt::red), false,
                                                   [](QSizeF s) { return s; }, nullptr);
    auto m = tensors::convertUIImageToMLMultiArray(testsupport::uniformImage(8, 8, Qt::black), true,
                                                   [](QSizeF s) { return s; }, nullptr);
    const auto output = model->predictionFromInput_img(x.get(), m.get(), &error);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->featureNames(), QStringList{"var_858"});
    EXPECT_TRUE(output->featureValueForName("var_858"));
    EXPECT_FALSE(output->featureValueForName("wholeimg"));
}
