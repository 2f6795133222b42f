#include "cli/Commands.h"
#include "core/platform/ImageFiles.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using cli::Command;

// Each subsystem's command line joins this table.
const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        {"version", "print the program's version", [](const QStringList&) {
             QTextStream(stdout) << "vellumo-cli " << VELLUMO_VERSION << "\n";
             return EXIT_SUCCESS;
         }},
        cli::completeCommand(),
        cli::lineCommand(),
        cli::modelsCommand(),
        cli::repairCommand(),
        cli::batchCommand(),
        cli::smartMarkCommand(),
    };
    return table;
}

void printHelp(QTextStream& out)
{
    out << "Usage: vellumo-cli <command> [arguments]\n"
           "Erases unwanted things from photos, without a window.\n\n"
           "Commands:\n";
    for (const Command& command : commands())
        out << "  " << QString::fromLatin1(command.name).leftJustified(12) << command.summary << "\n";
    out << "\nA command given without its arguments prints its usage; 'vellumo-cli batch --help' explains the\n"
           "batch rules (which mask goes with which photo, what is written where).\n"
           "\nOptions:\n  -h, --help     show this help\n  -v, --version  print the program's version\n";
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The application's own data folder, so that both find the same installed models.
    QCoreApplication::setApplicationName(QStringLiteral("Vellumo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMO_VERSION));
    platform::setImageDecodingLimits();

    QStringList arguments = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    if (arguments.isEmpty() || arguments.first() == "-h" || arguments.first() == "--help" || arguments.first() == "help") {
        printHelp(out);
        return arguments.isEmpty() ? EXIT_FAILURE : EXIT_SUCCESS;
    }
    if (arguments.first() == "--version" || arguments.first() == "-v")
        arguments.first() = QStringLiteral("version");
    const QString name = arguments.takeFirst();
    for (const Command& command : commands()) {
        if (name == QLatin1String(command.name))
            return command.run(arguments);
    }
    QTextStream err(stderr);
    err << "vellumo-cli: unknown command '" << name << "'\n";
    printHelp(err);
    return EXIT_FAILURE;
}
