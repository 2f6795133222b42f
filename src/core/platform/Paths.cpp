#include "core/platform/Paths.h"

#include "core/platform/Logging.h"
#include "core/platform/SafeFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace platform {

QString documentsDirectory()
{
    const QString home = qEnvironmentVariable(kHomeEnvironmentVariable);
    if (!home.isEmpty())
        return home;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString privateRuntimeDirectory(QString* reason)
{
    QStringList faults;
    // The session's own folder when it names one that is what it should be.
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session.isEmpty()) {
        QString fault;
        if (QFileInfo(session).isAbsolute() && isPrivateFolder(session, &fault))
            return QDir::cleanPath(session);
        faults << fault;
    }
    // Else one of our own making in the shared temporary folder, where anyone may have made a
    // folder or a socket of that name first: only a folder that is ours alone is taken.
    const QString fallback = QDir(QDir::tempPath()).filePath(QStringLiteral("vellumo-%1").arg(::geteuid()));
    QString fault;
    if (ensurePrivateFolder(fallback, false, &fault))
        return fallback;
    faults << fault;
    if (reason)
        *reason = faults.join(QStringLiteral("; "));
    return {};
}

QString shareDirectory()
{
    QStringList candidates;
    const QString home = qEnvironmentVariable(kHomeEnvironmentVariable);
    if (!home.isEmpty()) {
        candidates << QDir(home).filePath(QStringLiteral("share"));
    } else {
        // The runtime folder is emptied at logout; the cache folder is the last resort.
        if (const QString runtime = privateRuntimeDirectory(); !runtime.isEmpty())
            candidates << QDir(runtime).filePath(QStringLiteral("vellumo-share"));
        candidates << QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("vellumo-share"));
    }
    // Copies are written there and removed again by name: through a link in the folder's place
    // they would land in, and be removed from, a folder that is not ours.
    for (const QString& folder : std::as_const(candidates)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QString fault;
        if (ensurePrivateFolder(folder, true, &fault))
            return folder;
        qCWarning(lcPlatform) << "the folder for shared copies cannot be used:" << fault;
    }
    return candidates.last();
}

}  // namespace platform
