#pragma once

#include <QString>
#include <QUrl>

// What the program says about itself: name, version (from the build), and the support and store
// addresses, which are settings ("SupportEmail", "StorePageUrl") with defaults.
namespace appinfo {

QString getAppDisplayName();
QString getCurrentVersionOfApp();
QString supportEmail();
QUrl storePageUrl();
// The store page with "action=write-review".
QUrl reviewUrl();

}  // namespace appinfo
