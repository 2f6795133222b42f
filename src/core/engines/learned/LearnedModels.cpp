#include "core/engines/learned/LearnedModels.h"

#include "core/engines/learned/ContextualAttentionLayer.h"
#include "core/engines/learned/GateNormLayer.h"

#include "core/platform/Dispatch.h"
#include "core/platform/Logging.h"
#include "core/platform/Paths.h"
#include "core/platform/SafeFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <opencv2/core/ocl.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include <csignal>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace learned {

QStringList modelSearchFolders()
{
    QStringList folders;
    const QByteArray fromEnvironment = qgetenv(kModelDirEnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        folders << QString::fromLocal8Bit(fromEnvironment);
    folders << QDir(platform::documentsDirectory()).filePath(QStringLiteral("models"));
#ifdef VELLUMO_SHARE_MODEL_DIR
    // Found from the program's own folder, so that an installation works under any prefix (the
    // package's /usr as well as make install's /usr/local).
    if (QCoreApplication::instance())
        folders << QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VELLUMO_SHARE_MODEL_DIR)));
#endif
    return folders;
}

QString locateModelFile(const QString& name)
{
    const QStringList folders = modelSearchFolders();
    static std::once_flag tidied;
    std::call_once(tidied, [&] {
        for (const QString& folder : folders) {
            if (QFileInfo(folder).isDir() && QFileInfo(folder).isWritable())
                platform::removeAbandonedTemporaries(folder);
        }
    });
    const QString documents = platform::documentsDirectory();
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".onnx"));
        if (platform::isBelow(documents, path) && !platform::noLinkBelow(documents, path)) {
            qCWarning(lcEngines) << "the model file" << path << "is reached through a link in the documents folder; not used";
            continue;
        }
        const QFileInfo file(path);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

QString probeAnswerFault(const cv::Mat& answer, int height, int width)
{
    if (answer.empty() || answer.dims != 4 || answer.size[0] != 1 || answer.size[1] != 3 || answer.type() != CV_32F
        || answer.size[2] < height || answer.size[3] < width)
        return QStringLiteral("it answers with a tensor of unexpected shape");
    if (!cv::checkRange(answer))
        return QStringLiteral("it answers with values that are not numbers (NaN or infinite)");
    double lowest = 0, highest = 0;
    cv::minMaxIdx(answer, &lowest, &highest);
    if (highest - lowest < 1e-3)
        return QStringLiteral("it answers the same value everywhere for a varied picture");
    return {};
}

}  // namespace learned

namespace {

// A [1, C, H, W] blob of the tensor's planes, rows made contiguous, padded by reflection on the
// bottom and right to at least the minimum side.
cv::Mat blobOf(const MLMultiArray& tensor, int paddedHeight, int paddedWidth)
{
    const auto& shape = tensor.shape();
    const auto& strides = tensor.strides();
    const int channels = int(shape[1]), height = int(shape[2]), width = int(shape[3]);
    const int blobShape[] = {1, channels, paddedHeight, paddedWidth};
    cv::Mat blob(4, blobShape, CV_32F);
    for (int c = 0; c < channels; ++c) {
        const cv::Mat plane(height, width, CV_32F, tensor.dataPointer() + c * strides[1],
                            size_t(strides[2]) * sizeof(float));
        cv::Mat target(paddedHeight, paddedWidth, CV_32F, blob.ptr<float>(0, c));
        if (paddedHeight == height && paddedWidth == width)
            plane.copyTo(target);
        else
            cv::copyMakeBorder(plane, target, 0, paddedHeight - height, 0, paddedWidth - width, cv::BORDER_REFLECT);
    }
    return blob;
}

bool isValidInput(const MLMultiArray* tensor, std::int64_t channels)
{
    return tensor && tensor->dataPointer() && tensor->shape().size() == 4 && tensor->strides().size() == 4 &&
           tensor->shape()[0] == 1 && tensor->shape()[1] == channels && tensor->shape()[2] > 0 &&
           tensor->shape()[3] > 0 && tensor->strides()[3] == 1;
}

}  // namespace

bool LearnedRepairModel::registersOwnLayers = true;

struct LearnedRepairModel::Runtime
{
    cv::dnn::Net net;
    bool onAccelerator = false;
};

LearnedRepairModel::LearnedRepairModel(const Description& description, std::unique_ptr<Runtime> runtime)
    : m_description(description), m_runtime(std::move(runtime))
{
}

LearnedRepairModel::~LearnedRepairModel() = default;

namespace {

// OpenCV's ONNX reader warns about every node of our own domain ("missing dispatch map for
// domain='cvext'"), dozens of lines at every load: kept off the terminal unless the environment
// or the program (vellumo-cli --verbose) asked for OpenCV's log.
void keepOpenCvWarningsQuiet()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (qEnvironmentVariableIsEmpty("OPENCV_LOG_LEVEL")
            && cv::utils::logging::getLogLevel() == cv::utils::logging::LOG_LEVEL_WARNING)
            cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    });
}

// OpenCV's ONNX reader dies on some damaged files (a segmentation fault inside the parser) instead
// of throwing. Such a file is read once in a child process first: if the child dies, the file is
// refused with a message, and the program lives on. What goes wrong here (no child can be made)
// only skips the check. Empty when the child read the file and ended normally.
QString parserCrashInChild(const QByteArray& bytes)
{
    constexpr int kTimeoutMs = 120000;
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        // The child dies of the fault itself: a crash handler installed in this process (a
        // sanitizer's, a fuzzer's) must not turn it into an exit status or a report of its own.
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            ::signal(fault, SIG_DFL);
        try {
            (void)cv::dnn::readNetFromONNX(bytes.constData(), size_t(bytes.size()));
        } catch (...) {
            // A refusal is the parent's to report: it reads the file again and gets the message.
        }
        ::_exit(0);
    }
    int status = 0;
    for (int waited = 0;; waited += 5) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0)
            return {};
        if (waited >= kTimeoutMs) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return QStringLiteral("reading it did not finish");
        }
        const timespec pause{0, 5'000'000};
        ::nanosleep(&pause, nullptr);
    }
    if (WIFSIGNALED(status))
        return QStringLiteral("it makes the model reader fail (signal %1)").arg(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return QStringLiteral("it makes the model reader fail (exit status %1)").arg(WEXITSTATUS(status));
    return {};
}

}  // namespace

QString LearnedRepairModel::URLOfModelInThisBundle(const Description& description)
{
    const QString path = learned::locateModelFile(QString::fromLatin1(description.name));
    if (path.isEmpty())
        qCWarning(lcEngines).noquote()
            << QStringLiteral("Could not load %1.mlmodelc in the bundle resource").arg(description.name);
    return path;
}

std::shared_ptr<LearnedRepairModel> LearnedRepairModel::load(const Description& description, const QString& path,
                                                             learned::ModelConfiguration configuration, QString* error)
{
    const auto failWith = [&](const QString& message) {
        if (error)
            *error = message;
        return nullptr;
    };
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return failWith(QStringLiteral("The model file of %1 is not installed.").arg(description.name));
    keepOpenCvWarningsQuiet();

    // Inside the documents folder no link is followed; everywhere the size is examined on the
    // opened file before a byte is read, so a huge or sparse file costs nothing.
    const QString documents = platform::documentsDirectory();
    const bool inDocuments = platform::isBelow(documents, path);
    if (inDocuments && !platform::noLinkBelow(documents, QFileInfo(path).absolutePath()))
        return failWith(QStringLiteral("The model file %1 is reached through a link in the documents folder, which is "
                                       "not followed.")
                            .arg(QFileInfo(path).fileName()));
    QString unread;
    const std::optional<QByteArray> read = platform::readBoundedFile(path, learned::kMaxModelFileBytes, inDocuments, &unread);
    if (!read)
        return failWith(QStringLiteral("The model file %1 cannot be read: %2.").arg(QFileInfo(path).fileName(), unread));
    const QByteArray& bytes = *read;

    // DeepFill's attention and AOT-GAN's gate standardisation are node types of ours.
    if (registersOwnLayers) {
        registerContextualAttentionLayer();
        registerGateNormLayer();
    }
    // A file read safely once is not read in a child again while it stays as it was: every
    // editing run loads the networks anew.
    static QMutex readSafely;
    static QSet<QString> readSafelyFiles;
    const QFileInfo info(path);
    const QString identity = QStringLiteral("%1|%2|%3")
                                 .arg(info.canonicalFilePath())
                                 .arg(info.size())
                                 .arg(info.lastModified().toMSecsSinceEpoch());
    const bool knownSafe = [&] {
        const QMutexLocker lock(&readSafely);
        return readSafelyFiles.contains(identity);
    }();
    if (!knownSafe) {
        if (const QString crash = parserCrashInChild(bytes); !crash.isEmpty())
            return failWith(QStringLiteral("The model file %1 is damaged: %2.").arg(info.fileName(), crash));
        const QMutexLocker lock(&readSafely);
        readSafelyFiles.insert(identity);
    }

    const auto build = [&]() -> std::shared_ptr<LearnedRepairModel> {
        auto runtime = std::make_unique<Runtime>();
        try {
            runtime->net = cv::dnn::readNetFromONNX(bytes.constData(), size_t(bytes.size()));
        } catch (const cv::Exception& e) {
            return failWith(QStringLiteral("The model file %1 cannot be loaded: %2")
                                .arg(QFileInfo(path).fileName(), QString::fromStdString(e.err)));
        } catch (const std::exception& e) {
            return failWith(QStringLiteral("The model file %1 cannot be loaded: %2")
                                .arg(QFileInfo(path).fileName(), QString::fromUtf8(e.what())));
        }
        if (runtime->net.empty())
            return failWith(QStringLiteral("The model file %1 holds no network.").arg(QFileInfo(path).fileName()));
        if (runtime->net.getLayerId(description.outputFeature) < 0)
            return failWith(QStringLiteral("The model file %1 has no output \"%2\"; it is not a %3 model.")
                                .arg(QFileInfo(path).fileName(), description.outputFeature, description.name));

        runtime->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        if (configuration.computeUnits != learned::ComputeUnits::CpuOnly && cv::ocl::haveOpenCL()) {
            const auto targets = cv::dnn::getAvailableTargets(cv::dnn::DNN_BACKEND_OPENCV);
            if (std::find(targets.begin(), targets.end(), cv::dnn::DNN_TARGET_OPENCL) != targets.end()) {
                runtime->net.setPreferableTarget(cv::dnn::DNN_TARGET_OPENCL);
                runtime->onAccelerator = true;
            }
        }
        if (!runtime->onAccelerator)
            runtime->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        return std::shared_ptr<LearnedRepairModel>(new LearnedRepairModel(description, std::move(runtime)));
    };

    // A file can be damaged in its weights and still parse: it is tried once before it is trusted.
    // The trial runs on a copy of the network, since OpenCV's networks can answer wrongly when run
    // again at another input size (seen with AOT-GAN at 64 x 64, then 44 x 96).
    {
        const auto trial = build();
        if (!trial)
            return nullptr;
        if (const QString fault = trial->probe(); !fault.isEmpty())
            return failWith(QStringLiteral("The model file %1 loads but cannot be used: %2.")
                                .arg(QFileInfo(path).fileName(), fault));
    }
    return build();
}

QString LearnedRepairModel::probe()
{
    constexpr int side = learned::kProbeSide;
    cv::Mat image(3 * side, side, CV_32F);
    cv::Mat mask(side, side, CV_32F, cv::Scalar(0));
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.at<float>(c * side + y, x) = float((x * (c + 1) * 7 + y * (3 - c) * 5) % 251) / 255.0f;
    mask(cv::Rect(side * 3 / 8, side * 3 / 8, side / 4, side / 4)).setTo(1.0f);
    const MLMultiArray imageTensor(image.ptr<float>(), {1, 3, side, side}, {3 * side * side, side * side, side, 1}, {});
    const MLMultiArray maskTensor(mask.ptr<float>(), {1, 1, side, side}, {side * side, side * side, side, 1}, {});
    QString error;
    const cv::Mat answer = forward(&imageTensor, &maskTensor, &error);
    if (answer.empty())
        return QStringLiteral("it fails on a test picture (%1)").arg(error);
    return learned::probeAnswerFault(answer, side, side);
}

void LearnedRepairModel::loadContentsOfURL(const Description& description, const QString& path,
                                           learned::ModelConfiguration configuration, LoadHandler handler)
{
    platform::dispatchGlobal([description, path, configuration, handler = std::move(handler)] {
        QString error;
        auto model = load(description, path, configuration, &error);
        handler(std::move(model), error);
    });
}

cv::Mat LearnedRepairModel::forward(const MLMultiArray* inputImg, const MLMultiArray* inputMask, QString* error)
{
    const auto failWith = [&](const QString& message) {
        if (error)
            *error = message;
        return cv::Mat();
    };
    if (!isValidInput(inputImg, 3) || !isValidInput(inputMask, 1))
        return failWith(QStringLiteral("The input tensors are missing or malformed."));
    const int height = int(inputImg->shape()[2]), width = int(inputImg->shape()[3]);
    if (inputMask->shape()[2] != height || inputMask->shape()[3] != width)
        return failWith(QStringLiteral("The image and mask tensors differ in size."));

    const int paddedHeight = std::max(height, learned::kMinimumModelSide);
    const int paddedWidth = std::max(width, learned::kMinimumModelSide);
    cv::Mat answer;
    const auto run = [&] {
        m_runtime->net.setInput(blobOf(*inputImg, paddedHeight, paddedWidth), "input_img");
        m_runtime->net.setInput(blobOf(*inputMask, paddedHeight, paddedWidth), "input_mask");
        answer = m_runtime->net.forward(m_description.outputFeature);
    };
    try {
        try {
            run();
        } catch (const cv::Exception&) {
            if (!m_runtime->onAccelerator)
                throw;
            // The accelerator refused the network: the CPU always runs it.
            m_runtime->onAccelerator = false;
            m_runtime->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
            run();
        }
    } catch (const cv::Exception& e) {
        return failWith(QString::fromStdString(e.err));
    }
    return answer;
}

std::unique_ptr<LearnedRepairModel::Output>
LearnedRepairModel::predictionFromInput_img(const MLMultiArray* inputImg, const MLMultiArray* inputMask, QString* error)
{
    const auto failWith = [&](const QString& message) {
        if (error)
            *error = message;
        return nullptr;
    };
    cv::Mat answer = forward(inputImg, inputMask, error);
    if (answer.empty())
        return nullptr;
    const int height = int(inputImg->shape()[2]), width = int(inputImg->shape()[3]);
    if (answer.dims != 4 || answer.size[0] != 1 || answer.size[1] != 3 || answer.type() != CV_32F ||
        answer.size[2] < height || answer.size[3] < width)
        return failWith(QStringLiteral("The network answered with a tensor of unexpected shape."));
    // The answer as three planes [3, H, W], cropped back from any padding.
    const std::int64_t plane = std::int64_t(height) * width;
    auto* block = static_cast<float*>(std::malloc(size_t(plane * 3) * sizeof(float)));
    if (!block)
        return failWith(QStringLiteral("Out of memory for the network's answer."));
    for (int c = 0; c < 3; ++c) {
        const cv::Mat source(answer.size[2], answer.size[3], CV_32F, answer.ptr<float>(0, c));
        source(cv::Rect(0, 0, width, height)).copyTo(cv::Mat(height, width, CV_32F, block + c * plane));
    }
    auto value = std::make_shared<MLMultiArray>(block, std::vector<std::int64_t>{3, height, width},
                                                std::vector<std::int64_t>{plane, width, 1},
                                                [](float* data) { std::free(data); });
    return std::make_unique<Output>(m_description.outputFeature, std::move(value));
}

QStringList LearnedRepairModel::slowestLayers(int count) const
{
    std::vector<double> timings;
    m_runtime->net.getPerfProfile(timings);
    const std::vector<cv::String> names = m_runtime->net.getLayerNames();
    std::vector<std::pair<double, QString>> layers;
    const double msPerTick = 1000.0 / cv::getTickFrequency();
    for (size_t i = 0; i < timings.size() && i < names.size(); ++i)
        layers.emplace_back(timings[i] * msPerTick, QString::fromStdString(names[i]));
    std::sort(layers.begin(), layers.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList out;
    for (int i = 0; i < count && i < int(layers.size()); ++i)
        out << QStringLiteral("%1 ms %2").arg(layers[size_t(i)].first, 0, 'f', 1).arg(layers[size_t(i)].second);
    return out;
}
