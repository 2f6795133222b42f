/*
 * Shows an Alert as a window-modal message box whose buttons run the alert's handlers. Each
 * action's style chooses its button role, and a Cancel action also answers the Escape key. An
 * alert with no actions gets a single confirm button that runs nothing.
 */
#include "ui/platform/DialogAlertPresenter.h"

#include "core/platform/Localization.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <map>
#include <memory>

namespace platform {

void DialogAlertPresenter::present(const Alert& alert)
{
    auto* box = new QMessageBox(m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(alert.title);
    // The title serves as both window title and main text, with the message shown below it as
    // informative text.
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    box->setWindowModality(Qt::WindowModal);

    // Shared so that the click lambda keeps the map alive as long as the box, which deletes itself
    // on close.
    auto handlers = std::make_shared<std::map<QAbstractButton*, std::function<void()>>>();
    for (const AlertAction& action : alert.actions) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (action.style == AlertAction::Style::Cancel)
            role = QMessageBox::RejectRole;
        else if (action.style == AlertAction::Style::Destructive)
            role = QMessageBox::DestructiveRole;
        QPushButton* button = box->addButton(action.title, role);
        (*handlers)[button] = action.handler;
        if (action.style == AlertAction::Style::Cancel)
            box->setEscapeButton(button);
    }
    // Our own text rather than the standard button's, which would need the toolkit's own translations.
    if (alert.actions.empty())
        box->addButton(localizedString("confirm"), QMessageBox::AcceptRole);

    // A button with no entry, such as the default confirm button, or an empty handler does nothing
    // besides closing the box.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [handlers](QAbstractButton* button) {
        const auto it = handlers->find(button);
        if (it != handlers->end() && it->second)
            it->second();
    });
    box->open();
}

}  // namespace platform
