#pragma once

#include "core/platform/AlertPresenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

// Stands where the dialogs would: keeps every alert the program presents, and answers the newest
// as a person would, by its button's text.
struct RecordingAlerts : platform::AlertPresenter
{
    std::vector<platform::Alert> alerts;
    void present(const platform::Alert& alert) override { alerts.push_back(alert); }

    void choose(const QString& title)
    {
        ASSERT_FALSE(alerts.empty());
        for (const auto& action : alerts.back().actions)
            if (action.title == title) {
                if (action.handler)
                    action.handler();
                return;
            }
        FAIL() << "no button " << title.toStdString();
    }
};

}  // namespace testsupport
