#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// Small persistent key-value settings. Stored in "defaults.ini" inside $VELLUMO_HOME when that is
// set (so that each test has its own), else in the platform's usual settings store.
class UserDefaults
{
public:
    static bool boolForKey(const QString& key);
    static qint64 integerForKey(const QString& key);
    static QVariant objectForKey(const QString& key);

    static void setBool(const QString& key, bool value);
    static void setInteger(const QString& key, qint64 value);
    static void setObject(const QString& key, const QVariant& value);
};

}  // namespace platform
