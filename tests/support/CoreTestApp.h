#pragma once
// The one QCoreApplication of a core test executable, made on first use and kept to the end of
// the process: the core's timers and queued calls need an event loop, never a GUI.

#include <QCoreApplication>

namespace pellicor::test {

inline QCoreApplication& CoreTestApp() {
    static int argc = 1;
    static char name[] = "pellicor-core-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        if (QCoreApplication* existing = QCoreApplication::instance())
            return existing;
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

}  // namespace pellicor::test
