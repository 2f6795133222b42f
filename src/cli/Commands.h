/*
 * One entry per command (its name, a one-line summary and the function run on the arguments after
 * the name), built by the factory functions below.
 */
#pragma once

#include "cli/CliSupport.h"

#include <QStringList>

#include <functional>

namespace cli {

struct Command
{
    const char* name;
    const char* summary;
    // The arguments after the command's name.
    std::function<ExitStatus(const QStringList& arguments)> run;
};

Command smartMarkCommand();
Command completeCommand();
Command lineCommand();
Command modelsCommand();
Command repairCommand();
Command batchCommand();

}  // namespace cli
