#pragma once

#include <QStringList>

#include <functional>

namespace cli {

struct Command
{
    const char* name;
    const char* summary;
    std::function<int(const QStringList& arguments)> run;
};

Command smartMarkCommand();
Command completeCommand();
Command lineCommand();
Command modelsCommand();
Command repairCommand();
Command batchCommand();

}  // namespace cli
