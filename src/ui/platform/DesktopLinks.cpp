/*
 * Opens URLs through a launcher that can be replaced, and reports a failure in a message box. By
 * default the launcher is QDesktopServices. A replacement set with setUrlLauncher is used instead,
 * and an empty one restores the default.
 */
#include "ui/platform/DesktopLinks.h"

#include "core/platform/Localization.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>

namespace platform {
namespace {

UrlLauncher& launcher()
{
    // A function-local static, so an empty launcher exists before any call and may be replaced at
    // any time.
    static UrlLauncher installed;
    return installed;
}

}  // namespace

void setUrlLauncher(UrlLauncher replacement)
{
    launcher() = std::move(replacement);
}

bool openUrlOrSay(const QUrl& url, QWidget* parent)
{
    const bool opened = launcher() ? launcher()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        sayUrlNotOpened(url, parent);
    return opened;
}

void sayUrlNotOpened(const QUrl& url, QWidget* parent)
{
    const bool local = url.isLocalFile();
    const QString where = local ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    // Deleted on close and opened window-modal with open(), so this returns at once and does not
    // block.
    auto* box = new QMessageBox(parent ? parent : QApplication::activeWindow());
    box->setObjectName(QStringLiteral("urlNotOpened"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Information);
    const QString title = local ? localizedString("noProgramOpensFolderTitle")
                                : localizedString("noProgramOpensLinkTitle");
    const QString message = local ? localizedString("noProgramOpensFolder") : localizedString("noProgramOpensLink");
    box->setWindowTitle(title);
    // The path or address on a line of its own, in its own left-to-right order inside a
    // right-to-left sentence, selectable so that it can be copied.
    box->setText(message.arg(QChar(0x2068) + where + QChar(0x2069)));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The button has no handler; it only closes the box.
    box->addButton(localizedString("confirm"), QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

}  // namespace platform
