#pragma once

#include "core/engines/learned/MLMultiArray.h"

#include <QString>
#include <QStringList>

#include <opencv2/core/mat.hpp>

#include <functional>
#include <memory>
#include <string>

// Where the repair networks' model files are looked up, in order: $VELLUMO_MODEL_DIR, the
// "models" folder of the documents directory, the installed share folder.
namespace learned {

inline constexpr const char* kModelDirEnvironmentVariable = "VELLUMO_MODEL_DIR";

// 0: CPU only; 1: CPU and GPU; 2: every unit (the fastest target the runtime offers here).
enum class ComputeUnits { CpuOnly = 0, CpuAndGpu = 1, All = 2 };

struct ModelConfiguration
{
    ComputeUnits computeUnits = ComputeUnits::All;
};

QStringList modelSearchFolders();

// The first existing "<name>.onnx" of the search folders; empty when none. A file reached through
// a link inside the documents folder (a linked "models") is passed over with a log line. The
// first call of a process removes the temporary files an interrupted import left in the folders.
QString locateModelFile(const QString& name);

// The largest model file loaded: the published networks' files have 16 MB (DeepFill v2) and 60 MB
// (AOT-GAN). A larger one is refused before it is read.
inline constexpr qint64 kMaxModelFileBytes = qint64(512) << 20;
// The largest checkpoint `vellumo-cli models import` converts (the converter's own limit).
inline constexpr qint64 kMaxCheckpointBytes = qint64(1) << 30;

// Networks need this much on either side (reflect padding inside them); smaller inputs are padded
// by reflection and the answer cropped back.
inline constexpr int kMinimumModelSide = 36;

// The picture a network answers once when it is loaded: kProbeSide pixels square, shaded so that no
// two neighbours are alike, with a hole in the middle.
inline constexpr int kProbeSide = 64;

// What is wrong with a network's answer (a [1, 3, H, W] Float32 tensor, H and W at least those of
// the input) to a varied input of height x width pixels: a wrong shape, values that are not finite,
// or the same value everywhere. Empty when it is a plausible answer. A file that loads but answers
// like this is damaged, and would give broken repairs.
QString probeAnswerFault(const cv::Mat& answer, int height, int width);

}  // namespace learned

// One loaded repair network: inputs "input_img" [1, 3, H, W] and "input_mask" [1, 1, H, W],
// answering with three planes on the 0-255 scale under its output feature name.
class LearnedRepairModel
{
public:
    struct Description
    {
        const char* name;  // also the model file's base name
        const char* outputFeature;
    };

    // The output holder: the answer's planes as [3, H, W] under the output feature's name.
    class Output
    {
    public:
        Output(std::string feature, std::shared_ptr<MLMultiArray> value)
            : m_feature(std::move(feature)), m_value(std::move(value))
        {
        }
        QStringList featureNames() const { return {QString::fromStdString(m_feature)}; }
        std::shared_ptr<MLMultiArray> featureValueForName(const QString& name) const
        {
            return name.toStdString() == m_feature ? m_value : nullptr;
        }

    private:
        std::string m_feature;
        std::shared_ptr<MLMultiArray> m_value;
    };

    using LoadHandler = std::function<void(std::shared_ptr<LearnedRepairModel> model, const QString& error)>;

    ~LearnedRepairModel();

    const Description& description() const { return m_description; }

    // Whether loading registers the layers of ours that the models use (tests turn it off to see
    // a model that needs one fail cleanly).
    static bool registersOwnLayers;

    // The installed model file of this network, or empty (logged) when there is none.
    static QString URLOfModelInThisBundle(const Description& description);
    // Loads synchronously; null with *error set when the file is missing, larger than
    // learned::kMaxModelFileBytes (examined before reading), reached through a link inside the
    // documents folder, corrupt or not a model with the expected inputs and output, or when its
    // answer to the probe picture is not a plausible one (see learned::probeAnswerFault).
    static std::shared_ptr<LearnedRepairModel> load(const Description& description, const QString& path,
                                                    learned::ModelConfiguration configuration, QString* error);
    // Loads on the background pool; the handler runs there with the model or an error.
    static void loadContentsOfURL(const Description& description, const QString& path,
                                  learned::ModelConfiguration configuration, LoadHandler handler);

    // The slowest layers of the last prediction with their milliseconds, for benchmarks.
    QStringList slowestLayers(int count) const;

    // One prediction; null output and *error set on failure. Thread-compatible: one call at a time.
    std::unique_ptr<Output> predictionFromInput_img(const MLMultiArray* inputImg, const MLMultiArray* inputMask,
                                                    QString* error);

private:
    struct Runtime;
    LearnedRepairModel(const Description& description, std::unique_ptr<Runtime> runtime);
    // The network's raw answer to the two inputs, padded to the minimum side; empty with *error set
    // on failure.
    cv::Mat forward(const MLMultiArray* inputImg, const MLMultiArray* inputMask, QString* error);
    // The answer to the probe picture judged; empty when it is plausible.
    QString probe();

    Description m_description;
    std::unique_ptr<Runtime> m_runtime;
};

// The DeepFill v2 network; its contextual attention runs in a layer of ours.
struct DeepFillv2_NewOutput_quantized_fp16
{
    static constexpr LearnedRepairModel::Description kDescription{"DeepFillv2_NewOutput_quantized_fp16", "wholeimg"};
};

// The AOT-GAN network.
struct AOTGAN_ImageType_NewOutput_quantized_fp16
{
    static constexpr LearnedRepairModel::Description kDescription{"AOTGAN_ImageType_NewOutput_quantized_fp16",
                                                                  "var_858"};
};
