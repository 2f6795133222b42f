#include "core/platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString documentsDirectory()
{
    const QString home = qEnvironmentVariable(kHomeEnvironmentVariable);
    if (!home.isEmpty())
        return home;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString shareDirectory()
{
    const QString home = qEnvironmentVariable(kHomeEnvironmentVariable);
    if (!home.isEmpty())
        return QDir(home).filePath(QStringLiteral("share"));
    // The runtime folder is the user's own (mode 0700) and emptied at logout; Qt falls back to a
    // folder of its own making when the session names none, and the cache folder is the last
    // resort.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return QDir(base).filePath(QStringLiteral("vellumo-share"));
}

}  // namespace platform
