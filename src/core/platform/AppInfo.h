#pragma once

#include <QString>
#include <QUrl>

// What the program says about itself: name, version (from the build), and the support and store
// addresses, which are settings ("SupportEmail", "StorePageUrl") with defaults.
namespace appinfo {

QString getAppDisplayName();
QString getCurrentVersionOfApp();
// Major and minor of the same version ("2.0" of "2.0.0"): the name the release goes by.
QString releaseName();
// One line for an About box: the name, the version and what the program is for.
QString aboutText();
QString supportEmail();
QUrl storePageUrl();
// The store page with "action=write-review".
QUrl reviewUrl();

}  // namespace appinfo
