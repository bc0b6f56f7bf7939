#pragma once
// What the windows get from outside: the system's serial ports, the clock, the prompts and the
// directory of the executable (where Manager.ini and FileRecive.txt live). main() passes the
// real ones; tests pass fakes and a temporary directory.

#include <QString>

namespace pellicor {

class Clock;
class PortProvider;
class Prompts;

struct Environment {
    PortProvider* ports = nullptr;
    Clock* clock = nullptr;
    Prompts* prompts = nullptr;
    QString exeDir;  // no trailing separator
};

}  // namespace pellicor
