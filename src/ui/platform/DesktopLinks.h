#pragma once

#include <QUrl>

#include <functional>

class QWidget;

// Handing a folder or a web address to the desktop. Where no program takes it (a desktop
// without a launcher, or none for that kind of address), a message says where it leads, with
// the path or address selectable, so that the person can go there by hand.
namespace platform {

// Asks the desktop to open url; false when nothing took it. QDesktopServices by default; tests
// replace it (an empty function restores the default).
using UrlLauncher = std::function<bool(const QUrl&)>;
void setUrlLauncher(UrlLauncher launcher);

// Opens url, or, when nothing takes it, shows the message over parent (the active window when
// null). Returns whether a program took it.
bool openUrlOrSay(const QUrl& url, QWidget* parent = nullptr);

// The message shown when nothing opened url: the folder's path for a local folder or file,
// else the address.
void sayUrlNotOpened(const QUrl& url, QWidget* parent = nullptr);

}  // namespace platform
