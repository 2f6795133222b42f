/*
 * Resolves the documents directory; a set but empty variable falls through to Qt's application
 * data location.
 */
#include "platform/Paths.h"

#include <QStandardPaths>

namespace platform {

QString documentsDirectory()
{
    const QString home = qEnvironmentVariable(kHomeEnvironmentVariable);
    if (!home.isEmpty())
        return home;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

}  // namespace platform
