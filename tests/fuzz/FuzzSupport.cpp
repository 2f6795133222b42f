#include "FuzzSupport.h"

#include "core/platform/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void ensureApplication()
{
    // Never destroyed: at exit it would go after the statics of the libraries it uses.
    static QGuiApplication* app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vellumo-fuzz";
    static char* argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
    // The decoders' warnings on every broken input would drown the fuzzer's own output.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.debug=false\n*.info=false"));
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
    // The program's own limits, as at its start.
    platform::setImageDecodingLimits();
}

const QStringList& imageSuffixes()
{
    static const QStringList list = [] {
        QStringList found{QString()};
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            found << QLatin1Char('.') + QString::fromLatin1(format);
        return found;
    }();
    return list;
}

QString writeScratchFile(const QByteArray& bytes, const QString& suffix)
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vellumo-fuzz-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("input") + suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the scratch file");
    return path;
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

}  // namespace fuzz
