#include "core/editor/RepairSession.h"

#include "core/editor/RepairComposition.h"
#include "core/editor/RepairRegion.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"

#include <QPointer>

#include <algorithm>

using repairengines::Engine;
using repairengines::RepairPhotoAlgorithmType;

namespace {

struct Crops
{
    QImage source;
    imaging::RepairMask mask;
    QPointF originInCrop;
    bool isNull() const { return source.isNull() || mask.isNull(); }
};

Crops cropsFor(const QImage& photo, const imaging::RepairMask& mask, QRectF texture, double scaleFactor)
{
    Crops crops;
    crops.source = repairregion::getCroppedImage(photo, texture, scaleFactor, &crops.originInCrop);
    crops.mask = repairregion::getCroppedMask(mask, texture, scaleFactor);
    return crops;
}

}  // namespace

RepairSession::RepairSession(QObject* parent) : QObject(parent)
{
    connect(&m_run, &BackgroundRun::progressChanged, this, &RepairSession::progressChanged);
}

RepairSession::~RepairSession() = default;

void RepairSession::setMaxResolution(std::uint64_t maxResolution)
{
    m_maxResolution = maxResolution;
    m_currentMaxResolution = maxResolution;
}

double RepairSession::progress() const
{
    return m_progressEstimate > 0 ? m_progressEstimate : m_run.reportedProgress();
}

bool RepairSession::go(const QImage& photo, const imaging::RepairMask& mask, QRectF texture)
{
    AlgorithmType first = repairengines::firstInstalledEngine();
    // Its model failed before: the first engine that may still work, at the first factor.
    if (std::find(m_unloadable.begin(), m_unloadable.end(), first) != m_unloadable.end())
        first = nextUsableEngine(first, nullptr);
    return goWith(photo, mask, texture, first, kFirstScaleFactor);
}

bool RepairSession::goWith(const QImage& photo, const imaging::RepairMask& mask, QRectF texture, AlgorithmType type,
                           int scaleFactor)
{
    if (isRunning() || photo.isNull() || mask.size() != photo.size() || texture.isEmpty() || !texture.isValid())
        return false;
    if (!repairengines::findEngine(type) || scaleFactor < 0 || scaleFactor > kFirstScaleFactor) {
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
    if (isRunning())
        return Step::None;
    const qint64 n = qint64(m_alternatives.size());
    const qint64 i = m_index;
    if (n <= kMaximumAlternatives - 1 && i == n - 1) {
        int factor = m_scaleFactor;
        const AlgorithmType next = nextUsableEngine(m_type, &factor);
        if (next == m_type && !repairengines::findEngine(next))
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
    if (isRunning())
        return Step::None;
    if (!m_alternatives.empty() && m_index >= 1) {
        --m_index;
        return Step::Moved;
    }
    return Step::None;
}

void RepairSession::done()
{
    if (isRunning())
        return;
    m_alternatives.clear();
    m_index = 0;
    m_currentMaxResolution = m_maxResolution;
    m_sourceImage = QImage();
    m_maskImage = imaging::RepairMask();
}

QImage RepairSession::discard()
{
    if (isRunning())
        return {};
    const QImage photo = m_sourceImage;
    done();
    return photo;
}

void RepairSession::cancel()
{
    if (!isRunning())
        return;
    m_run.cancel();
    m_croppedSource = QImage();
    m_croppedMask = imaging::RepairMask();
    m_progressEstimate = 0;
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
    const Engine* engine = repairengines::findEngine(type);
    if (isRunning() || !engine)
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
    if (engine->model && !holdsModel(type)) {
        loadModelAndBegin(*engine);
        emit runStarted();
        return true;
    }
    beginModelInference(*engine);
    emit runStarted();
    emit engineStarted();
    return true;
}

void RepairSession::loadModelAndBegin(const Engine& engine)
{
    const QString path = LearnedRepairModel::URLOfModelInThisBundle(*engine.model);
    const LearnedRepairModel::Description description = *engine.model;
    const learned::ModelConfiguration configuration = repairengines::modelConfiguration(engine.type);
    const Engine* entry = &engine;
    m_run.start<Loaded>(
        [description, path, configuration](const BackgroundRun::Control&) {
            Loaded loaded;
            loaded.model = LearnedRepairModel::load(description, path, configuration, &loaded.error);
            return loaded;
        },
        [this, entry, path](Loaded loaded) {
            if (!loaded.model) {
                modelLoadFailed(*entry, path, loaded.error);
                return;
            }
            m_model = std::move(loaded.model);
            m_modelType = entry->type;
            beginModelInference(*entry);
            emit engineStarted();
        });
}

void RepairSession::modelLoadFailed(const Engine& engine, const QString& path, const QString& error)
{
    // The log keeps its fixed English line; the person reads it in their language.
    qCWarning(lcEngines).noquote() << (error.isEmpty() ? QStringLiteral("Error loading model: %1").arg(path) : error);
    const QString message = error.isEmpty() ? platform::localizedString("errorLoadingModel").arg(path) : error;
    // Where the cycle does not go on by itself the type stays the failed one: trying again moves on.
    m_croppedSource = QImage();
    m_croppedMask = imaging::RepairMask();
    if (m_goesOnAfterFailedLoad)
        m_unloadable.push_back(engine.type);
    const QPointer<RepairSession> alive(this);
    emit runFailed(message);
    // The alert has said why; the person still gets a result from the next engine.
    if (!alive || !m_goesOnAfterFailedLoad || isRunning() || m_sourceImage.isNull())
        return;
    int factor = m_scaleFactor;
    const AlgorithmType next = nextUsableEngine(engine.type, &factor);
    m_scaleFactor = factor;
    m_type = next;
    magicPerformProcessWithScaleFactor(double(factor), next);
}

void RepairSession::beginModelInference(const Engine& engine)
{
    repairengines::EngineInput input;
    input.crop = std::exchange(m_croppedSource, QImage());
    input.mask = std::exchange(m_croppedMask, imaging::RepairMask());
    // The model goes with the run and is released right after its prediction, so that at most one
    // network is held at a time.
    if (engine.model)
        input.model = std::move(m_model);
    m_model.reset();
    input.maxResolution = m_currentMaxResolution;
    // Fixed per place among the request's results, so that a request gives the same results every
    // time and a run on the same crop as an earlier one still gives a different fill.
    input.seed = patchmatchrepair::seedForAlternative(int(m_alternatives.size()));
    const QImage base = m_sourceImage;
    const QPointF originInCrop = m_originInCrop;
    const QRectF texture = m_textureRect;
    const auto sharpening =
        engine.sharpensFill ? repaircomposition::Sharpening::Filled : repaircomposition::Sharpening::None;
    const auto run = engine.run;

    m_progressEstimate = engine.model ? repairengines::getProgressOnProcessImage(input.crop.size(),
                                                                                 m_currentMaxResolution, engine.type)
                                      : 0;
    m_run.start<Repaired>(
        [input = std::move(input), base, originInCrop, texture, sharpening, run](
            const BackgroundRun::Control& control) mutable {
            input.progress = control.progress();
            input.cancel = control.cancelFlag();
            const QImage repaired = run(input);
            input.model.reset();
            // A network cannot be stopped halfway: its answer is simply not used.
            Repaired result;
            if (control.isCancelled())
                return result;
            QImage patch;
            result.composed =
                composeRepairedPatch(base, repaired, input.mask, originInCrop, texture, &patch, sharpening);
            if (!patch.isNull() && !repaired.isNull())
                result.patch = repairregion::encodePatch(patch);
            return result;
        },
        [this](Repaired repaired) { handBack(repaired); });
    if (engine.model)
        m_run.showProgress(kProgressIntervalMs, m_progressEstimate);
    else
        m_run.showProgress(kProgressIntervalMs);
}

void RepairSession::handBack(const Repaired& repaired)
{
    // The alternative joins the list here, on the main thread, where the view reads it.
    if (!repaired.patch.isEmpty()) {
        m_alternatives.push_back(repaired.patch);
        m_index = qint64(m_alternatives.size()) - 1;
    }
    m_originInCrop = QPointF();
    m_progressEstimate = 0;
    emit resultReady(repaired.composed, !repaired.patch.isEmpty());
}

RepairSession::AlgorithmType RepairSession::nextUsableEngine(AlgorithmType current, int* scaleFactor) const
{
    AlgorithmType type = repairengines::nextEngine(current, scaleFactor);
    // PatchMatch never fails to load, so this ends within one round.
    for (int i = 0; i < 3 && std::find(m_unloadable.begin(), m_unloadable.end(), type) != m_unloadable.end(); ++i)
        type = repairengines::nextEngine(type, scaleFactor);
    return type;
}
