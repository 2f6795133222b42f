#pragma once

#include "cli/CliSupport.h"
#include "core/engines/RepairEngines.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

// What `repair` and `batch` share: their engine options, reading a photo with its mask, and
// writing the result. Both then run the editor's RepairSession, so a photo repaired in a batch
// is the photo `repair` would give.
namespace cli {

struct RepairOptions
{
    QString engineName = QStringLiteral("patchmatch");
    repairengines::RepairPhotoAlgorithmType type = repairengines::RepairPhotoAlgorithmType::PatchMatch;
    int scaleFactor = 2;
    std::uint64_t maxResolution = 512;
};

// The options' usage text: "[--engine ...] [--factor ...] [--max-resolution ...]".
QString repairOptionsUsage();
// The value options repairOptions reads, for Arguments::parse.
QStringList repairValueOptions();
// --engine deepfill|aotgan|patchmatch (default patchmatch), --factor 2|1|0 (default 2),
// --max-resolution 512|768|1024 (default 512). Nothing, with a message, for another value or
// a network whose model file is not installed.
std::optional<RepairOptions> repairOptions(const Arguments& args, QString* error);

struct RepairInput
{
    QImage photo;  // upright, transparency composed over white
    QImage transparency;  // the photo's alpha; null when it is opaque
    QImage mask;  // the photo's size; white = repair
    QRect marked;  // the bounding rectangle of the marked pixels, never empty
};

// Reads the photo and its mask (orientation metadata applied to both). Nothing, with a message,
// when either cannot be read, the sizes differ or the mask marks nothing.
std::optional<RepairInput> readRepairInput(const QString& photoPath, const QString& maskPath, QString* error);


}  // namespace cli
