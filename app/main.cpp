// The program: one application object whose run() runs the main window modally.
// The arguments are read first: "--help", "--version" and a wrong argument are answered before
// the application object (and with it a display) is needed.

#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "app/Application.h"
#include "app/CommandLine.h"

namespace {

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int main(int argc, char** argv) {
    const pellicor::CommandLine line = pellicor::ParseCommandLine(Arguments(argc, argv));
    if (!line.error.isEmpty()) {
        Print(stderr, QStringLiteral("pellicor: %1\nTry 'pellicor --help'.\n").arg(line.error));
        return 2;
    }
    if (line.help || line.version) {
        Print(stdout,
              line.help ? pellicor::HelpText() : pellicor::VersionText() + QLatin1Char('\n'));
        return 0;
    }

    // The application object takes the window system's own options (-platform, -style, ...) out
    // of argc and argv and acts on them.
    QApplication application(argc, argv);
    pellicor::Application app;
    return app.run(line.port);
}
