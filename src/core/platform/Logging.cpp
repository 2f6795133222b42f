#include "core/platform/Logging.h"

#include <atomic>
#include <cstring>

Q_LOGGING_CATEGORY(lcPlatform, "vellumo.platform")
Q_LOGGING_CATEGORY(lcHistory, "vellumo.history")
Q_LOGGING_CATEGORY(lcImaging, "vellumo.imaging")
Q_LOGGING_CATEGORY(lcLineDetect, "vellumo.linedetect")
Q_LOGGING_CATEGORY(lcSmartMark, "vellumo.smartmark")
Q_LOGGING_CATEGORY(lcEngines, "vellumo.engines")
Q_LOGGING_CATEGORY(lcEditor, "vellumo.editor")
Q_LOGGING_CATEGORY(lcShell, "vellumo.shell")

namespace {
// By name: the filter runs under the logging registry's lock, where creating the category
// (its first lcCutoutTrace() call) would wait for that lock for ever.
const char* const kCutoutTraceName = "vellumo.smartmark.trace";
}  // namespace

Q_LOGGING_CATEGORY(lcCutoutTrace, kCutoutTraceName)

namespace platform {
namespace {

std::atomic<std::FILE*> g_traceStream{nullptr};
QtMessageHandler g_nextHandler = nullptr;
QLoggingCategory::CategoryFilter g_nextFilter = nullptr;

bool isTrace(const char* category)
{
    return category && std::strcmp(category, kCutoutTraceName) == 0;
}

void traceHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!isTrace(context.category)) {
        g_nextHandler(type, context, message);
        return;
    }
    if (std::FILE* stream = g_traceStream.load()) {
        // One write per line: the engine runs on worker threads.
        const QByteArray line = message.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    }
}

// The rules decide as for any category (QT_LOGGING_RULES can still silence the trace); without
// a stream, the trace is off, and its messages are not even formatted.
void traceFilter(QLoggingCategory* category)
{
    if (g_nextFilter)
        g_nextFilter(category);
    if (isTrace(category->categoryName()) && !g_traceStream.load()) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

}  // namespace

void setCutoutTraceOutput(std::FILE* stream)
{
    g_traceStream = stream;
    static const bool installed = [] {
        g_nextHandler = qInstallMessageHandler(traceHandler);
        g_nextFilter = QLoggingCategory::installFilter(traceFilter);
        return true;
    }();
    Q_UNUSED(installed)
    // The first install ran the filter before it knew the one behind it; either way every
    // category is filtered again, the trace with its new output.
    QLoggingCategory::installFilter(traceFilter);
}

void setVerboseLogging(bool on)
{
    QLoggingCategory::setFilterRules(on ? QString()
                                        : QStringLiteral("vellumo.*.debug=false\n"
                                                         "vellumo.*.info=false\n"
                                                         "vellumo.smartmark.trace.debug=true\n"
                                                         "vellumo.smartmark.trace.info=true"));
}

bool verboseLoggingRequested()
{
    const QByteArray value = qgetenv("VELLUMO_DEBUG");
    return !value.isEmpty() && value != "0";
}

}  // namespace platform
