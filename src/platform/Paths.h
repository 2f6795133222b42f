#pragma once

#include <QString>

namespace platform {

// The environment variable that moves every file of the program (history, settings) to one
// folder: for tests, and for portable use.
inline constexpr const char* kHomeEnvironmentVariable = "VELLUMO_HOME";

// The program's documents directory: $VELLUMO_HOME when set, else the per-user application
// data folder. Not created here; writers create what they need below it.
QString documentsDirectory();

}  // namespace platform
