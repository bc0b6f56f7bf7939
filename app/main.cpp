// The program: one application object whose InitInstance runs the main window modally.

#include <QApplication>

#include "app/CPellicorApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    pellicor::CPellicorApp app;
    return app.InitInstance();
}
