#include "core/editor/RepairSession.h"

#include "core/editor/RepairComposition.h"
#include "core/editor/RepairRegion.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/platform/Dispatch.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"

#include <QPointer>

#include <algorithm>

using repairengines::RepairPhotoAlgorithmType;

namespace {

struct Crops
{
    QImage source;
    QImage mask;
    QPointF originInCrop;
    bool isNull() const { return source.isNull() || mask.isNull(); }
};

bool isKnownEngine(RepairPhotoAlgorithmType type)
{
    return type == RepairPhotoAlgorithmType::PatchMatch || repairengines::modelDescription(type);
}

Crops cropsFor(const QImage& photo, const QImage& mask, QRectF texture, double scaleFactor)
{
    Crops crops;
    crops.source = repairregion::getCroppedImage(photo, texture, scaleFactor, &crops.originInCrop);
    crops.mask = repairregion::getCroppedImage(mask, texture, scaleFactor, &crops.originInCrop);
    return crops;
}

}  // namespace

RepairSession::RepairSession(QObject* parent) : QObject(parent)
{
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &RepairSession::progressTick);
}

RepairSession::~RepairSession()
{
    // The hand-back is dropped with this object; the flag only spares the pool the rest of the work.
    if (m_running && m_cancel)
        m_cancel->store(true);
}

void RepairSession::setMaxResolution(std::uint64_t maxResolution)
{
    m_maxResolution = maxResolution;
    m_currentMaxResolution = maxResolution;
}

bool RepairSession::holdsModel(AlgorithmType type) const
{
    if (type == AlgorithmType::DeepFill)
        return bool(m_deepFillV2Model);
    if (type == AlgorithmType::AOTGAN)
        return bool(m_aotganModel);
    return false;
}

bool RepairSession::go(const QImage& photo, const QImage& mask, QRectF texture)
{
    AlgorithmType first = repairengines::firstInstalledEngine();
    // Its model failed before: the first engine that may still work, at the first factor.
    if (std::find(m_unloadable.begin(), m_unloadable.end(), first) != m_unloadable.end())
        first = nextUsableEngine(first, nullptr);
    return goWith(photo, mask, texture, first, kFirstScaleFactor);
}

bool RepairSession::goWith(const QImage& photo, const QImage& mask, QRectF texture, AlgorithmType type, int scaleFactor)
{
    if (m_running || photo.isNull() || mask.isNull() || texture.isEmpty() || !texture.isValid())
        return false;
    if (!isKnownEngine(type) || scaleFactor < 0 || scaleFactor > kFirstScaleFactor) {
        qCWarning(lcEditor) << "repair request refused: engine" << repairengines::storedValue(type) << "factor"
                            << scaleFactor;
        return false;
    }
    // Checked before anything is replaced, so that a refused request leaves the last one intact.
    if (cropsFor(photo, mask, texture, double(scaleFactor)).isNull())
        return false;
    m_sourceImage = photo;
    m_maskImage = mask;
    m_textureRect = texture;
    m_alternatives.clear();
    m_index = 0;
    m_type = type;
    m_scaleFactor = scaleFactor;
    return magicPerformProcessWithScaleFactor(double(scaleFactor), type);
}

RepairSession::Step RepairSession::tryAnother()
{
    if (m_running)
        return Step::None;
    const qint64 n = qint64(m_alternatives.size());
    const qint64 i = m_index;
    if (n <= kMaximumAlternatives - 1 && i == n - 1) {
        int factor = m_scaleFactor;
        const AlgorithmType next = nextUsableEngine(m_type, &factor);
        if (next == m_type && repairengines::storedValue(next) > repairengines::storedValue(AlgorithmType::PatchMatch))
            return Step::None;
        m_scaleFactor = factor;
        m_type = next;
        return magicPerformProcessWithScaleFactor(double(factor), next) ? Step::Started : Step::None;
    }
    if (n > 0 && i + 1 <= n - 1) {
        m_index = i + 1;
        return Step::Moved;
    }
    return Step::None;
}

RepairSession::Step RepairSession::previous()
{
    if (m_running)
        return Step::None;
    if (!m_alternatives.empty() && m_index >= 1) {
        --m_index;
        return Step::Moved;
    }
    return Step::None;
}

void RepairSession::done()
{
    if (m_running)
        return;
    m_alternatives.clear();
    m_index = 0;
    m_currentMaxResolution = m_maxResolution;
    m_sourceImage = QImage();
    m_maskImage = QImage();
}

QImage RepairSession::discard()
{
    if (m_running)
        return {};
    const QImage photo = m_sourceImage;
    done();
    return photo;
}

void RepairSession::cancel()
{
    if (!m_running)
        return;
    m_cancel->store(true);
    // A load or run already on its way back now carries a stale number and is dropped.
    ++m_run;
    endRun();
    emit runCancelled();
}

QImage RepairSession::recomposite(std::uint64_t index) const
{
    if (index >= m_alternatives.size())
        return {};
    return repairregion::recomposite(m_sourceImage, m_alternatives[index], m_textureRect, m_maskImage);
}

bool RepairSession::magicPerformProcessWithScaleFactor(double scaleFactor, AlgorithmType type)
{
    if (m_running || !isKnownEngine(type))
        return false;
    // Every run crops the same photo and mask, as GO set them, although the canvas is cleaned
    // after the first result.
    Crops crops = cropsFor(m_sourceImage, m_maskImage, m_textureRect, scaleFactor);
    if (crops.isNull())
        return false;
    m_croppedSource = crops.source;
    m_croppedMask = crops.mask;
    m_originInCrop = crops.originInCrop;
    m_lastCropSize = crops.source.size();

    m_running = true;
    ++m_run;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    emit runStarted();

    switch (type) {
    case AlgorithmType::PatchMatch:
        beginModelInference(type);
        break;
    case AlgorithmType::AOTGAN:
        if (m_aotganModel)
            beginModelInference(type);
        else
            loadModelAndBegin(type);
        break;
    case AlgorithmType::DeepFill:
        if (m_deepFillV2Model)
            beginModelInference(type);
        else
            loadModelAndBegin(type);
        break;
    }
    return true;
}

void RepairSession::loadModelAndBegin(AlgorithmType type)
{
    const LearnedRepairModel::Description& description = *repairengines::modelDescription(type);
    const QString path = LearnedRepairModel::URLOfModelInThisBundle(description);
    const QPointer<QObject> guard(this);
    auto* self = this;
    const std::uint64_t run = m_run;
    LearnedRepairModel::loadContentsOfURL(
        description, path, repairengines::modelConfiguration(type),
        [self, guard, run, type, path](std::shared_ptr<LearnedRepairModel> model, const QString& error) {
            platform::dispatchMainIfAlive(guard, [self, run, type, path, model, error] {
                if (run != self->m_run || !self->m_running)
                    return;  // cancelled meanwhile
                if (model) {
                    (type == AlgorithmType::DeepFill ? self->m_deepFillV2Model : self->m_aotganModel) = model;
                    self->beginModelInference(type);
                    return;
                }
                // The log keeps its fixed English line; the person reads it in their language.
                qCWarning(lcEngines).noquote()
                    << (error.isEmpty() ? QStringLiteral("Error loading model: %1").arg(path) : error);
                const QString message =
                    error.isEmpty() ? platform::localizedString("errorLoadingModel").arg(path) : error;
                // Where the cycle does not go on by itself the type stays the failed one: trying
                // again moves on.
                self->endRun();
                if (self->m_goesOnAfterFailedLoad)
                    self->m_unloadable.push_back(type);
                const QPointer<RepairSession> alive(self);
                emit self->runFailed(message);
                // The alert has said why; the person still gets a result from the next engine.
                if (!alive || !self->m_goesOnAfterFailedLoad || self->m_running || self->m_sourceImage.isNull())
                    return;
                int factor = self->m_scaleFactor;
                const AlgorithmType next = self->nextUsableEngine(type, &factor);
                self->m_scaleFactor = factor;
                self->m_type = next;
                self->magicPerformProcessWithScaleFactor(double(factor), next);
            });
        });
}

void RepairSession::beginModelInference(AlgorithmType type)
{
    const QImage sourceCrop = m_croppedSource;
    const QImage maskCrop = m_croppedMask;
    const bool network = type != AlgorithmType::PatchMatch;
    m_progress = network ? repairengines::getProgressOnProcessImage(sourceCrop.size(), m_currentMaxResolution, type) : 0;
    m_progressAccumulates = network;
    m_shownProgress = 0;
    // Each run reports into its own value: a cancelled run may still report once before it stops.
    m_engineProgress = std::make_shared<std::atomic<double>>(0.0);
    m_progressTimer.start();
    emit engineStarted();

    // The run owns copies of what it reads; the model is handed over and released right after its
    // prediction, so that at most one network is held at a time.
    std::shared_ptr<LearnedRepairModel> model;
    if (type == AlgorithmType::DeepFill)
        model = std::move(m_deepFillV2Model);
    else if (type == AlgorithmType::AOTGAN)
        model = std::move(m_aotganModel);
    m_deepFillV2Model.reset();
    m_aotganModel.reset();
    m_croppedSource = QImage();
    m_croppedMask = QImage();

    const std::uint64_t maxResolution = m_currentMaxResolution;
    const QImage base = m_sourceImage;
    const QPointF originInCrop = m_originInCrop;
    const QRectF texture = m_textureRect;
    const std::uint64_t run = m_run;
    // Fixed per place among the request's results, so that a request gives the same results every
    // time and a run on the same crop as an earlier one still gives a different fill.
    const std::uint64_t seed = patchmatchrepair::seedForAlternative(int(m_alternatives.size()));
    auto engineProgress = m_engineProgress;
    auto cancel = m_cancel;
    const QPointer<QObject> guard(this);
    auto* self = this;
    platform::dispatchGlobal([=]() mutable {
        QImage repaired;
        if (type == AlgorithmType::PatchMatch)
            repaired = patchmatchrepair::performPatchmatchAlgorithm(sourceCrop, maskCrop, engineProgress.get(),
                                                                    cancel.get(), seed);
        else if (model && type == AlgorithmType::DeepFill)
            repaired = repairengines::performInferenceWithSourceImage(*model, sourceCrop, maskCrop, maxResolution);
        else if (model && type == AlgorithmType::AOTGAN)
            repaired = repairengines::performAotGanInferenceWithSourceImage(*model, sourceCrop, maskCrop);
        model.reset();
        // A network cannot be stopped halfway: its answer is simply not used.
        if (cancel->load())
            return;
        QImage patch;
        const QImage composed = composeRepairedPatch(base, repaired, maskCrop, originInCrop, texture, &patch,
                                                     network ? repaircomposition::Sharpening::Filled
                                                             : repaircomposition::Sharpening::None);
        const QByteArray encoded =
            patch.isNull() || repaired.isNull() ? QByteArray() : repairregion::encodePatch(patch);
        platform::dispatchMainIfAlive(guard, [self, run, composed, encoded] { self->handBack(run, composed, encoded); });
    });
}

void RepairSession::handBack(std::uint64_t run, const QImage& composed, const QByteArray& patch)
{
    if (run != m_run || !m_running)
        return;
    // The alternative joins the list here, on the main thread, where the view reads it.
    if (!patch.isEmpty()) {
        m_alternatives.push_back(patch);
        m_index = qint64(m_alternatives.size()) - 1;
    }
    m_originInCrop = QPointF();
    endRun();
    emit resultReady(composed, !patch.isEmpty());
}

void RepairSession::progressTick()
{
    if (m_progressAccumulates) {
        // The estimate: a fixed increment per tick, however long the run really takes.
        m_shownProgress = std::clamp(m_shownProgress + m_progress, 0.0, 1.0);
        emit progressChanged(m_shownProgress);
        if (m_shownProgress >= 1.0)
            m_progressTimer.stop();
        return;
    }
    m_progress = m_engineProgress->load();
    m_shownProgress = std::clamp(m_progress, 0.0, 1.0);
    emit progressChanged(m_shownProgress);
    if (m_progress >= 1.0)
        m_progressTimer.stop();
}

void RepairSession::endRun()
{
    m_progressTimer.stop();
    m_progress = 0;
    m_shownProgress = 0;
    m_croppedSource = QImage();
    m_croppedMask = QImage();
    m_running = false;
}

RepairSession::AlgorithmType RepairSession::nextUsableEngine(AlgorithmType current, int* scaleFactor) const
{
    AlgorithmType type = repairengines::nextEngine(current, scaleFactor);
    // PatchMatch never fails to load, so this ends within one round.
    for (int i = 0; i < 3 && std::find(m_unloadable.begin(), m_unloadable.end(), type) != m_unloadable.end(); ++i)
        type = repairengines::nextEngine(type, scaleFactor);
    return type;
}
