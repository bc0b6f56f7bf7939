#pragma once
// The commands of pellicor-cli. Each answers with its exit code; see Arguments.h for the codes.

#include "cli/Arguments.h"

namespace pellicor::cli {

class Runtime;

// Runs the parsed command line (the application object exists).
int RunCommand(const Invocation& invocation);

int RunPorts(const Invocation& invocation);
int RunDiscover(Runtime& rt);
int RunDigital(Runtime& rt);
int RunAdc(Runtime& rt);
int RunListen(Runtime& rt);
int RunSend(Runtime& rt);
int RunSetNode(Runtime& rt);
int RunIdentify(Runtime& rt);
int RunScan(Runtime& rt);
int RunConfigure(Runtime& rt);
// These read their settings (and files) before they make a Runtime, or make none.
int RunWatch(const Invocation& invocation);
int RunHistory(const Invocation& invocation);

}  // namespace pellicor::cli
