/*
 * Chooses a device tier by matching a graphics device name against a fixed table, taking the name
 * from a user setting or, failing that, from the platform.
 */
#include "core/shell/DeviceTier.h"

#include "core/platform/UserDefaults.h"

#include <QStringList>

DeviceTier deviceTierForName(const QString& name)
{
    struct Row
    {
        QStringList names;
        DeviceTier tier;
    };
    static const Row table[] = {
        {{"A9", "A10"}, {512, 6000}},
        {{"A11", "A12"}, {768, 7000}},
        {{"A13", "A14", "A15", "A16"}, {1024, 9000}},
    };
    // Rows and their names are tried in order using substring matches, so "A12Z" contains "A12"
    // and gets 768 and 7000.
    for (const Row& row : table) {
        for (const QString& n : row.names) {
            if (name.contains(n))
                return row.tier;
        }
    }
    // An unmatched name gets the defaults: 512 and 6000.
    return {};
}

QString graphicsDeviceName(const QString& platformName)
{
    const QString configured = platform::UserDefaults::objectForKey(kGraphicsDeviceNameKey).toString();
    return configured.isEmpty() ? platformName : configured;
}
