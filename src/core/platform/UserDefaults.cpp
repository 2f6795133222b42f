#include "core/platform/UserDefaults.h"

#include "core/platform/Logging.h"
#include "core/platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace platform {
namespace {

// A fresh QSettings per call: cheap, safe from any thread, and it follows a change of
// $VELLUMO_HOME between tests.
std::unique_ptr<QSettings> openSettings()
{
    const QString home = qEnvironmentVariable(kHomeEnvironmentVariable);
    if (!home.isEmpty()) {
        const QString path = QDir(home).filePath("defaults.ini");
        // QSettings reads through a link and rewrites its target as INI: the link goes, and the
        // settings start afresh in a file of our own.
        if (QFileInfo(path).isSymLink()) {
            qCWarning(lcPlatform) << "the settings file" << path << "was a link; it is replaced by a file of its own";
            QFile::remove(path);
        }
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    return std::make_unique<QSettings>();
}

}  // namespace

QVariant UserDefaults::objectForKey(const QString& key) { return openSettings()->value(key); }
bool UserDefaults::boolForKey(const QString& key) { return objectForKey(key).toBool(); }
qint64 UserDefaults::integerForKey(const QString& key) { return objectForKey(key).toLongLong(); }
void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    auto settings = openSettings();
    settings->setValue(key, value);
    settings->sync();
}
void UserDefaults::setBool(const QString& key, bool value) { setObject(key, value); }
void UserDefaults::setInteger(const QString& key, qint64 value) { setObject(key, value); }

}  // namespace platform
