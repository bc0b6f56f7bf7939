#include "app/Application.h"

#include <QApplication>
#include <QCoreApplication>

#include "app/Environment.h"
#include "app/MainWindow.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "nodes/FileLocations.h"
#include "ui/Prompts.h"
#include "ui/Resources.h"

namespace pellicor {

Application::Application() {
    // Names only identify the program to the system (window class, About texts); nothing is
    // stored under them: the program's one settings file is Manager.ini (see FileLocations).
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellicor"));
}

int Application::run(const QString& port) {
    QtPortProvider ports;
    RealClock clock;
    QtPrompts prompts;
    Environment env;
    env.ports = &ports;
    env.clock = &clock;
    env.prompts = &prompts;
    env.files = FileLocationsFor(QCoreApplication::applicationDirPath());

    QApplication::setWindowIcon(LoadIconResource(kIconApplication));

    MainWindow dlg(env);
    if (!port.isEmpty())
        dlg.PreselectPort(port);
    dlg.exec();  // the result is of no interest: the program ends when the window does
    return 0;
}

}  // namespace pellicor
