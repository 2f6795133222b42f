#pragma once

#include "core/platform/AlertPresenter.h"

#include <QPointer>
#include <QWidget>

namespace platform {

// Shows alerts as window-modal message boxes over parent, and action sheets as a list of buttons.
class DialogAlertPresenter : public AlertPresenter
{
public:
    explicit DialogAlertPresenter(QWidget* parent) : m_parent(parent) {}
    void present(const Alert& alert) override;

private:
    QPointer<QWidget> m_parent;
};

}  // namespace platform
