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

// Where copies of a photo handed to other programs are kept: a folder of this user's only,
// "share" below $VELLUMO_HOME when set, else in the per-user runtime folder (the cache folder
// when there is none). Not created here.
QString shareDirectory();

}  // namespace platform
