#include "core/platform/Logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "vellumo.platform")
Q_LOGGING_CATEGORY(lcHistory, "vellumo.history")
Q_LOGGING_CATEGORY(lcImaging, "vellumo.imaging")
Q_LOGGING_CATEGORY(lcLineDetect, "vellumo.linedetect")
Q_LOGGING_CATEGORY(lcSmartMark, "vellumo.smartmark")
Q_LOGGING_CATEGORY(lcEngines, "vellumo.engines")
Q_LOGGING_CATEGORY(lcEditor, "vellumo.editor")
Q_LOGGING_CATEGORY(lcShell, "vellumo.shell")
