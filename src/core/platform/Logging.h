#pragma once

#include <QLoggingCategory>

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
