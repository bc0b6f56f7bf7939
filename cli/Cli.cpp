/*
 * Picks the function for a parsed command by its name and returns that function's result, which
 * becomes the exit code; ports, watch and history take the Invocation itself, the others a Runtime
 * made from it.
 */
#include <QCoreApplication>

#include "cli/Commands.h"
#include "cli/Runtime.h"

namespace pellicor::cli {

int RunCommand(const Invocation& inv) {
    if (inv.command == QLatin1String("ports"))
        return RunPorts(inv);
    if (inv.command == QLatin1String("watch"))
        return RunWatch(inv);
    if (inv.command == QLatin1String("history"))
        return RunHistory(inv);
    // Built only after the three commands above have been ruled out; it lives until the chosen
    // function has returned.
    Runtime rt(inv);
    if (inv.command == QLatin1String("discover"))
        return RunDiscover(rt);
    if (inv.command == QLatin1String("digital"))
        return RunDigital(rt);
    if (inv.command == QLatin1String("adc"))
        return RunAdc(rt);
    if (inv.command == QLatin1String("listen"))
        return RunListen(rt);
    if (inv.command == QLatin1String("send"))
        return RunSend(rt);
    if (inv.command == QLatin1String("set-node"))
        return RunSetNode(rt);
    if (inv.command == QLatin1String("identify"))
        return RunIdentify(rt);
    if (inv.command == QLatin1String("scan"))
        return RunScan(rt);
    if (inv.command == QLatin1String("configure"))
        return RunConfigure(rt);
    // Reached when a command that ParseArguments accepts has no branch here.
    PrintError(QStringLiteral("unknown command '%1'").arg(inv.command),
               QStringLiteral("see 'pellicor-cli --help'"));
    return kExitUsage;
}

}  // namespace pellicor::cli
