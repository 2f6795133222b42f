/*
 * Answers what the program says about itself: a fixed name, the version set by the build, a
 * release name cut from that version, an About line built from both, and support and store
 * addresses read from user settings with built-in defaults; the review link is built on the store
 * address, so it gets the same checks.
 */
#include "core/platform/AppInfo.h"

#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"

#include <QUrlQuery>
#include <QVersionNumber>

namespace appinfo {

QString getAppDisplayName()
{
    return QStringLiteral("Vellumo");
}

QString getCurrentVersionOfApp()
{
    return QStringLiteral(VELLUMO_VERSION);
}

QString releaseName()
{
    const QVersionNumber version = QVersionNumber::fromString(getCurrentVersionOfApp());
    // Only major and minor are kept, so "2.0.0" gives "2.0".
    return QStringLiteral("%1.%2").arg(version.majorVersion()).arg(version.minorVersion());
}

QString aboutText()
{
    return platform::localizedString("aboutText").arg(getAppDisplayName(), getCurrentVersionOfApp());
}

QString supportEmail()
{
    const QString value = platform::UserDefaults::objectForKey(QStringLiteral("SupportEmail")).toString();
    // A setting that is missing or empty falls back to the built-in address.
    return value.isEmpty() ? QStringLiteral("support@vellumo.app") : value;
}

QUrl storePageUrl()
{
    const QString value = platform::UserDefaults::objectForKey(QStringLiteral("StorePageUrl")).toString();
    const QUrl url(value, QUrl::StrictMode);
    // Only a web address: the setting is outside input and must not open anything else.
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;
    return QUrl(QStringLiteral("https://vellumo.app"));
}

QUrl reviewUrl()
{
    QUrl url = storePageUrl();
    QUrlQuery query(url);
    // addQueryItem keeps any query the store address already has and appends this item after it.
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("write-review"));
    url.setQuery(query);
    return url;
}

}  // namespace appinfo
