#pragma once
// What the windows get from outside: the system's serial ports, the clock, the prompts and where
// Manager.ini and FileRecive.txt live. main() passes the real ones; tests pass fakes and a
// temporary folder.

#include "nodes/FileLocations.h"

namespace pellicor {

class Clock;
class PortProvider;
class Prompts;

struct Environment {
    PortProvider* ports = nullptr;
    Clock* clock = nullptr;
    Prompts* prompts = nullptr;
    FileLocations files;  // a single folder: both files there (a portable copy)
};

}  // namespace pellicor
