// pellicor-cli: the command line on the core. --help and --version are answered before the
// application object exists, so they start at once; every other command runs on a
// QCoreApplication's event loop (no GUI module is linked).

#include <QCoreApplication>
#include <QStringList>

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Output.h"

int main(int argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);

    const pellicor::cli::ParsedArguments parsed = pellicor::cli::ParseArguments(words);
    const pellicor::cli::Invocation& inv = parsed.invocation;
    if (inv.version) {
        pellicor::cli::PrintOut(
            QStringLiteral("pellicor-cli %1\n").arg(QStringLiteral(PELLICOR_VERSION)));
        return pellicor::cli::kExitDone;
    }
    if (inv.help) {
        pellicor::cli::PrintOut(inv.command.isEmpty() ? pellicor::cli::MainHelp()
                                                      : pellicor::cli::CommandHelp(inv.command));
        return pellicor::cli::kExitDone;
    }
    if (!parsed.error.isEmpty()) {
        pellicor::cli::PrintError(parsed.error);
        return pellicor::cli::kExitUsage;
    }

    QCoreApplication app(argc, argv);
    // The name only identifies the program to the system; the files are Manager.ini and
    // FileRecive.txt where the window keeps them (FileLocations).
    QCoreApplication::setApplicationName(QStringLiteral("Pellicor"));
    return pellicor::cli::RunCommand(inv);
}
