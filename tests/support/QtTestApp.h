#pragma once
// The one QApplication of a test executable, made on first use and kept to the end of the
// process (widgets need it; tests run with QT_QPA_PLATFORM=offscreen).

#include <QApplication>

namespace pellicor::test {

inline QApplication& QtTestApp() {
    static int argc = 1;
    static char name[] = "pellicor-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            return existing;
        }
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace pellicor::test
