#pragma once

#include <QString>

namespace platform {

// The environment variable that moves every file of the program (history, settings) to one
// folder: for tests, and for portable use.
inline constexpr const char* kHomeEnvironmentVariable = "VELLUMO_HOME";

// The program's documents directory: $VELLUMO_HOME when set, else the per-user application
// data folder. Not created here; writers create what they need below it.
QString documentsDirectory();

// The photo being edited, as taken in, in the documents directory: what the editor saves
// beside the history and what a restart reopens.
inline constexpr const char* kCurrentOriginalImageName = "currentOriginalImage.jpg";

// This user's private runtime folder, for sockets: $XDG_RUNTIME_DIR when it is a real folder of
// this user's open to nobody else; else "vellumo-<uid>" in the temporary folder, made here with mode
// 0700 and checked the same way. Empty, with the reason, when neither can be trusted (another user
// made that folder first, or it is a link).
QString privateRuntimeDirectory(QString* reason = nullptr);

// Where copies of a photo handed to other programs are kept: a folder of this user's only,
// "share" below $VELLUMO_HOME when set, else in the private runtime folder (the cache folder when
// there is none). Made here; a link in its place is replaced by a real folder.
QString shareDirectory();

}  // namespace platform
