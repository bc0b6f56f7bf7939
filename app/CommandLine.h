#pragma once
// The program's command line: "--port PATH" puts a port into "COM Port:" preselected;
// "--help" and "--version" print their text and end the program before any window opens.

#include <QString>
#include <QStringList>

namespace pellicor {

struct CommandLine {
    QString port;  // the port to preselect; empty: none
    bool help = false;
    bool version = false;
    QString error;  // what was wrong with the arguments; empty when nothing
};

// Parses the arguments (the program's name first). Options of the window system that the
// application object has already taken out are not seen here.
CommandLine ParseCommandLine(const QStringList& arguments);

// True when the arguments ask for --help or --version: they are answered without a window, so
// they work where no display is.
bool WantsTextOnly(const QStringList& arguments);

QString HelpText();
// "Pellicor 1.06"
QString VersionText();

}  // namespace pellicor
