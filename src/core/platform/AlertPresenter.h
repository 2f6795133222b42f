#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace platform {

struct AlertAction
{
    enum class Style { Default, Cancel, Destructive };
    QString title;
    Style style = Style::Default;
    std::function<void()> handler;  // may be empty
};

// An alert (centred dialog) or an action sheet (a list of choices), with the actions in the
// order they are shown.
struct Alert
{
    QString title;
    QString message;
    std::vector<AlertAction> actions;
    bool actionSheet = false;
};

// Everything that asks the user a question goes through one presenter, so that tests can answer
// instead of a person. present() returns at once; the chosen action's handler runs later.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    virtual void present(const Alert& alert) = 0;
};

}  // namespace platform
