#pragma once

#include "cli/CliSupport.h"
#include "core/engines/RepairEngines.h"
#include "core/engines/patchmatch/PatchMatchRepair.h"
#include "core/imaging/RepairMask.h"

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

// Adds --engine deepfill|aotgan|patchmatch (default patchmatch), --factor 2|1|0 (default 2) and
// --max-resolution 512|768|1024 (default 512), and the switches --structure and --one-vote-finish.
void addRepairOptions(CommandLine& line);
// Their values; nothing, with a message, for a value that is not one of theirs. PatchMatch's runs in
// this process take the two switches from here on.
std::optional<RepairOptions> repairOptions(const CommandLine& line, QString* error);
// The two switches alone: --structure continues the edges that cross a wide hole and keeps each part
// of it to the regions it borders; --one-vote-finish solves a photo of over 4 MP at the work size
// alone and finishes it by one vote at full size. `complete` has no work size and takes only the first.
void addFillOptions(CommandLine& line, bool withOneVoteFinish = true);
// Their values, for a line with both.
patchmatchrepair::FillOptions fillOptions(const CommandLine& line);

// Whether the engine can run: false, with a message, for a network whose model file is not installed.
bool engineInstalled(const RepairOptions& options, QString* error);

struct RepairInput
{
    QImage photo;  // upright, transparency composed over white
    QImage transparency;  // the photo's alpha; null when it is opaque
    imaging::RepairMask mask;  // the photo's size
    QRect marked;  // the bounding rectangle of the marked pixels, never empty
};

// Reads the photo and its mask (orientation metadata applied to both). Nothing, with a message,
// when either cannot be read, the sizes differ or the mask marks nothing.
std::optional<RepairInput> readRepairInput(const QString& photoPath, const QString& maskPath, QString* error);

}  // namespace cli
