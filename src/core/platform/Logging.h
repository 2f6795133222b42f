#pragma once

#include <QLoggingCategory>

#include <cstdio>

// One category per subsystem. Fixed log texts are written with .noquote() so that they appear
// in the log exactly as they stand.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcHistory)
Q_DECLARE_LOGGING_CATEGORY(lcImaging)
Q_DECLARE_LOGGING_CATEGORY(lcLineDetect)
Q_DECLARE_LOGGING_CATEGORY(lcSmartMark)
Q_DECLARE_LOGGING_CATEGORY(lcEngines)
Q_DECLARE_LOGGING_CATEGORY(lcEditor)
Q_DECLARE_LOGGING_CATEGORY(lcShell)
// The cutout engine's debug lines, a trace of every stroke it segments.
Q_DECLARE_LOGGING_CATEGORY(lcCutoutTrace)

namespace platform {

// Where the cutout trace goes: each message as it stands plus a newline on stream (the window
// program: standard output, where these lines have always been), or nowhere when stream is null
// (the command line, whose standard output carries only results, unless asked for). Other
// categories keep the message handler that was installed before.
void setCutoutTraceOutput(std::FILE* stream);

// The program's own debug and info lines (every "vellumo." category but the cutout trace, which
// has its own switch above), on or off; warnings and errors always pass. Qt's logging rules from
// the environment (QT_LOGGING_RULES) still decide over these.
void setVerboseLogging(bool on);
// On when the environment's VELLUMO_DEBUG is set to anything but "0" or nothing.
bool verboseLoggingRequested();

}  // namespace platform
